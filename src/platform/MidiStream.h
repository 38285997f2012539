// A MIDI stream service: timed buffers of events played against a time division, reported back
// one by one through a completion callback.
#pragma once
#include <cstdint>

// One stream event, 12 bytes, in the form the stream consumes directly.
struct MidiStreamEvent {
    uint32_t deltaTime = 0;  // ticks since the previous event (the first: since the start)
    uint32_t streamId = 0;   // always 0
    uint32_t event = 0;      // bits 24-31 the kind, bits 0-23 the message or the tempo
};
static_assert(sizeof(MidiStreamEvent) == 12);

namespace MidiEventKind {
constexpr uint32_t ShortMessage = 0;  // bits 0-7 status, 8-15 first data byte, 16-23 second
constexpr uint32_t Tempo = 1;         // bits 0-23 microseconds per quarter note
}  // namespace MidiEventKind

// Buffer header: a block of caller-owned events. The stream only reads the events, and only
// between queue() and the completion of the buffer.
struct MidiStreamBuffer {
    const MidiStreamEvent* data = nullptr;
    uint32_t bufferLength = 0;   // bytes
    uint32_t bytesRecorded = 0;  // bytes of whole events to play
    uintptr_t user = 0;
    uint32_t flags = 0;          // MidiBufferFlag, kept by the stream
};

namespace MidiBufferFlag {
constexpr uint32_t Done = 1;
constexpr uint32_t Prepared = 2;
constexpr uint32_t InQueue = 4;
}  // namespace MidiBufferFlag

// Completion messages, with the Windows values.
namespace MidiMessage {
constexpr uint32_t Open = 0x3C7;
constexpr uint32_t Close = 0x3C8;
constexpr uint32_t Done = 0x3C9;
}  // namespace MidiMessage

// One stream at a time; open() again after close() makes a fresh one.
class MidiStream {
public:
    // Called with MidiMessage::Done and the buffer once its last event has sounded, or when stop()
    // hands it back unplayed. Runs on the service's thread (or inside stop() on the caller's);
    // it may call queue().
    using Callback = void (*)(uint32_t message, void* instance, MidiStreamBuffer* buffer);

    virtual ~MidiStream() = default;
    // Opens the stream paused. False when there is no output or no instrument to play with.
    virtual bool open(Callback callback, void* instance) = 0;
    // Ticks per quarter note (or SMPTE frames and ticks when bit 15 is set); 0 is refused.
    virtual bool setTimeDivision(uint16_t division) = 0;
    virtual bool prepare(MidiStreamBuffer* buffer) = 0;
    // Appends a prepared buffer to the play queue.
    virtual bool queue(MidiStreamBuffer* buffer) = 0;
    // False while the buffer is still queued.
    virtual bool unprepare(MidiStreamBuffer* buffer) = 0;
    // Starts (or resumes) playback; a new stream waits for this.
    virtual bool restart() = 0;
    // Pauses, silences every note at once, hands every queued buffer back as done and sets the
    // position back to the start.
    virtual bool stop() = 0;
    // Silences and closes the stream; no callback runs after it returns.
    virtual void close() = 0;
    // Output volume, 0 (silent) .. 1 (full), open or not; heard within one audio period. The
    // stream keeps playing while silent.
    virtual void setVolume(float gain) = 0;
};
