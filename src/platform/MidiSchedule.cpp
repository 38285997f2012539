/*
 * Plays queued buffers of MIDI events against a count of samples: walk() splits a block where
 * events fall due, dispatchDue() sends those to the sink and finishFront() hands back each used-up
 * buffer. Playback needs open(), setTimeDivision() and restart(), and each buffer needs prepare()
 * before queue(). The position is eventIndex_ in the front buffer plus wait_, the samples left
 * until that event, and it carries over from one walk() to the next.
 */
#include "platform/MidiSchedule.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t DefaultTempo = 500000;
}  // namespace

bool MidiSchedule::open(MidiStream::Callback callback, void* instance)
{
    if (!callback || open_) return false;
    open_ = true;
    running_ = false;
    callback_ = callback;
    instance_ = instance;
    division_ = 0;
    rewind();
    return true;
}

bool MidiSchedule::setTimeDivision(uint16_t division)
{
    if (!open_ || division == 0) return false;
    // SMPTE divisions need a frame rate and ticks per frame.
    if ((division & 0x8000) && (smpteFps(division) <= 0 || (division & 0xFF) == 0)) return false;
    division_ = division;
    return true;
}

bool MidiSchedule::prepare(MidiStreamBuffer* b)
{
    if (!b || (b->bytesRecorded && !b->data) || b->bytesRecorded > b->bufferLength) return false;
    b->flags = (b->flags & ~MidiBufferFlag::Done) | MidiBufferFlag::Prepared;
    return true;
}

bool MidiSchedule::queue(MidiStreamBuffer* b)
{
    if (!open_ || !b || !(b->flags & MidiBufferFlag::Prepared) || (b->flags & MidiBufferFlag::InQueue)) return false;
    b->flags = (b->flags & ~MidiBufferFlag::Done) | MidiBufferFlag::InQueue;
    queue_.push_back(b);
    return true;
}

bool MidiSchedule::unprepare(MidiStreamBuffer* b)
{
    if (!b || (b->flags & MidiBufferFlag::InQueue)) return false;
    b->flags &= ~MidiBufferFlag::Prepared;
    return true;
}

bool MidiSchedule::restart()
{
    if (!open_ || division_ == 0) return false;
    running_ = true;
    return true;
}

bool MidiSchedule::stop()
{
    if (!open_) return false;
    running_ = false;
    sink_.silence();
    // Hand back what was queued when stop() began; a callback that queues again (it should not)
    // starts a new queue rather than an endless loop.
    std::deque<MidiStreamBuffer*> pending;
    pending.swap(queue_);
    // Rewinding before the callbacks makes anything they queue start from the first event at the
    // default tempo.
    rewind();
    for (MidiStreamBuffer* b : pending) {
        b->flags = (b->flags & ~MidiBufferFlag::InQueue) | MidiBufferFlag::Done;
        if (callback_) callback_(MidiMessage::Done, instance_, b);
    }
    return true;
}

void MidiSchedule::close()
{
    if (!open_) return;
    running_ = false;
    sink_.silence();
    // No callback runs and Done is not set; clearing InQueue is what lets unprepare() accept these
    // buffers afterwards.
    for (MidiStreamBuffer* b : queue_) b->flags &= ~MidiBufferFlag::InQueue;
    queue_.clear();
    open_ = false;
    callback_ = nullptr;
    instance_ = nullptr;
}

void MidiSchedule::walk(int frames, int rate, int maxPiece)
{
    rate_ = rate;
    for (int done = 0; done < frames;) {
        int piece = std::min(frames - done, maxPiece);
        if (running_) {
            dispatchDue(done);
            // A wait of 10.4 gives a piece of 10 and leaves 0.4, which counts as due on the next
            // turn. A wait of exactly 0.5 gives 0, so the minimum of 1 keeps the loop advancing.
            if (!queue_.empty()) piece = std::min(piece, std::max(1, int(std::ceil(wait_ - 0.5))));
        }
        sink_.render(done, piece);
        if (running_ && !queue_.empty()) wait_ -= piece;
        done += piece;
    }
}

double MidiSchedule::samplesPerTick() const
{
    // The high byte is the negated frame rate: 0xE728 means 25 frames of 40 ticks, so 44.1 samples
    // a tick at 44100 Hz, whatever the tempo.
    if (division_ & 0x8000) return double(rate_) / (double(smpteFps(division_)) * double(division_ & 0xFF));
    return double(tempo_) * 1e-6 * double(rate_) / double(division_);
}

void MidiSchedule::rewind()
{
    tempo_ = DefaultTempo;
    eventIndex_ = 0;
    wait_ = 0;
    waitSet_ = false;
}

void MidiSchedule::dispatchDue(int offset)
{
    while (!queue_.empty()) {
        MidiStreamBuffer* b = queue_.front();
        const size_t count = b->bytesRecorded / sizeof(MidiStreamEvent);
        if (eventIndex_ >= count) {
            finishFront();
            continue;
        }
        const MidiStreamEvent& e = b->data[eventIndex_];
        // Later pieces come back to the same event, so its delta must be added only once.
        if (!waitSet_) {
            // The fraction left over from the previous event carries on, so no drift builds up.
            wait_ += double(e.deltaTime) * samplesPerTick();
            waitSet_ = true;
        }
        if (wait_ >= 0.5) return;
        const uint32_t kind = e.event >> 24;
        // A new tempo counts from the next event's delta on; zero is ignored, as ticks would then
        // last no time.
        if (kind == MidiEventKind::Tempo && (e.event & 0xFFFFFF)) tempo_ = e.event & 0xFFFFFF;
        if (kind == MidiEventKind::ShortMessage)
            sink_.play(int(e.event & 0xFF), int(e.event >> 8 & 0x7F), int(e.event >> 16 & 0x7F), offset);
        waitSet_ = false;
        if (++eventIndex_ >= count) finishFront();
    }
}

// Reports the front buffer done; the callback may queue the next one right here.
void MidiSchedule::finishFront()
{
    MidiStreamBuffer* b = queue_.front();
    queue_.pop_front();
    eventIndex_ = 0;
    // InQueue is cleared before the callback because queue() refuses a buffer that still has it.
    b->flags = (b->flags & ~MidiBufferFlag::InQueue) | MidiBufferFlag::Done;
    if (callback_) callback_(MidiMessage::Done, instance_, b);
}
