// The game's song: the MIDI file reader and the looping player that feeds it to a MIDI stream.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/MidiStream.h"

// What the reader remembers between tracks and between songs.
struct MidiReaderState {
    uint32_t runningTime = 0;   // absolute tick of the last event; 0 again after an end of track
    uint8_t runningStatus = 0;  // the last status byte seen; never cleared
};

class MidiPlayer {
public:
    enum State : int32_t { Empty = 0, Loaded = 1, Failed = 2, Playing = 3, Stopped = 4 };

    // `stream` may be null: the first Play then fails to open and the player stays silent.
    explicit MidiPlayer(MidiStream* stream);
    virtual ~MidiPlayer();
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // Reads a Standard MIDI File image (never past `size`) into the song; returns the new state
    // (Loaded or Failed). A player that failed once keeps Failed and ignores further songs.
    State Load(const uint8_t* bytes, size_t size);
    // Starts the song from its first event when Loaded or Stopped; otherwise nothing.
    void Play();
    // Stops the song when Playing; releases what a failed start opened; otherwise nothing.
    void Stop();
    State state() const { return static_cast<State>(playerState.load()); }

    // The stream's completion callback: queues the next buffer (wrapping to the first) while Playing.
    static void OnBufferDone(uint32_t message, void* player, MidiStreamBuffer* buffer);

    uint16_t timeDivision = 0;
    // The merged song in playing order, deltas in ticks. Must not change while buffers exist.
    std::vector<MidiStreamEvent> events;
    // One header per group of up to 100 events, pointing into `events`.
    std::vector<MidiStreamBuffer> buffers;

    static constexpr size_t EventsPerBuffer = 100;
    // Shared by every track of every song this player loads.
    MidiReaderState readerState;

private:
    bool ReadTrackEvent(const uint8_t* bytes, size_t size, size_t& position);
    bool OpenStream();
    void PrepareBuffers();
    void UnprepareBuffers();
    void ReleaseStream();

    MidiStream* stream_;
    bool streamOpen_ = false;  // the stream handle: opened and not yet closed
    uint32_t nextBuffer = 0;
    std::atomic<int32_t> playerState{Empty};
};
