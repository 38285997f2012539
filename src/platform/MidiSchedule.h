// What the MIDI stream backends share: the queue of buffers and their flags, the time division and
// tempo, and the walk through a block of samples that finds the sample each event falls due at.
// A backend supplies the synthesizer side (MidiSink) and its own locking.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/MidiStream.h"

// Where a schedule's events are played.
class MidiSink {
public:
    virtual ~MidiSink() = default;
    // A short message (status byte, data bytes masked to 7 bits), due `offset` samples into the
    // block being walked. System messages (status 0xF0 and up) are passed on as well.
    virtual void play(int status, int data1, int data2, int offset) = 0;
    // Samples [offset, offset + frames) of the block, after the events due at `offset`.
    virtual void render(int offset, int frames) = 0;
    // Every note cut at once, controllers back to their defaults.
    virtual void silence() = 0;
};

// The MidiStream calls keep their meaning (see MidiStream); stop() and close() silence the sink.
class MidiSchedule {
public:
    explicit MidiSchedule(MidiSink& sink) : sink_(sink) {}

    bool isOpen() const { return open_; }
    // Opens paused at the start; false without a callback or when open already.
    bool open(MidiStream::Callback callback, void* instance);
    bool setTimeDivision(uint16_t division);
    bool prepare(MidiStreamBuffer* buffer);
    bool queue(MidiStreamBuffer* buffer);
    bool unprepare(MidiStreamBuffer* buffer);
    bool restart();
    bool stop();
    void close();

    // Walks the next `frames` samples at `rate` in pieces of at most `maxPiece` (at least 1),
    // cut where events fall due: the due events go to the sink, then the piece is rendered. The
    // completion callback runs in here; it may queue the next buffer.
    void walk(int frames, int rate, int maxPiece);

private:
    static int smpteFps(uint16_t division) { return -int(int8_t(division >> 8)); }
    double samplesPerTick() const;
    void rewind();
    void dispatchDue(int offset);
    void finishFront();

    MidiSink& sink_;
    bool open_ = false;
    bool running_ = false;
    MidiStream::Callback callback_ = nullptr;
    void* instance_ = nullptr;
    uint16_t division_ = 0;
    uint32_t tempo_ = 500000;
    int rate_ = 44100;
    std::deque<MidiStreamBuffer*> queue_;
    size_t eventIndex_ = 0;  // in the front buffer
    double wait_ = 0;        // samples until the current event is due
    bool waitSet_ = false;   // wait_ includes the current event's delta
};
