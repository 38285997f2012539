// Test MIDI stream that plays nothing and completes buffers on request.
#include "platform/null/ScriptedMidiStream.h"

// Stands in for a MIDI output stream in tests: buffers wait in a first-in, first-out queue, and
// their flags tell where each one stands. A buffer must be prepared on an open stream before it
// can be queued. It comes back through finishBuffer() or stop(), which mark it Done and invoke the
// callback given to open(). Except for finishBuffer(), the methods here log their name before any
// check, so refused calls show up too.
bool ScriptedMidiStream::open(Callback callback, void* instance)
{
    calls.push_back("open");
    if (failOpen || isOpen) return false;
    ++opens;
    isOpen = true;
    running = false;
    callback_ = callback;
    instance_ = instance;
    return true;
}

bool ScriptedMidiStream::setTimeDivision(uint16_t d)
{
    calls.push_back("division");
    if (!isOpen || failTimeDivision || d == 0) return false;
    division = d;
    return true;
}

bool ScriptedMidiStream::prepare(MidiStreamBuffer* b)
{
    calls.push_back("prepare");
    if (!isOpen) return false;
    // Assigned rather than OR-ed in, so a Done left from an earlier round is wiped.
    b->flags = MidiBufferFlag::Prepared;
    return true;
}

bool ScriptedMidiStream::queue(MidiStreamBuffer* b)
{
    calls.push_back("queue");
    if (!isOpen || !(b->flags & MidiBufferFlag::Prepared)) return false;
    b->flags = (b->flags & ~MidiBufferFlag::Done) | MidiBufferFlag::InQueue;
    queued.push_back(b);
    queueLog.push_back(b);
    return true;
}

bool ScriptedMidiStream::unprepare(MidiStreamBuffer* b)
{
    calls.push_back("unprepare");
    // A buffer still queued is refused; stop() or finishBuffer() has to return it first.
    if (b->flags & MidiBufferFlag::InQueue) return false;
    b->flags &= ~MidiBufferFlag::Prepared;
    return true;
}

bool ScriptedMidiStream::restart()
{
    calls.push_back("restart");
    if (!isOpen) return false;
    running = true;
    return true;
}

bool ScriptedMidiStream::stop()
{
    calls.push_back("stop");
    if (!isOpen) return false;
    running = false;
    // Like the real service: every queued buffer comes back done, unplayed.
    while (!queued.empty()) {
        MidiStreamBuffer* b = queued.front();
        // Popped and re-flagged before the callback, which may therefore unprepare or requeue this
        // very buffer.
        queued.pop_front();
        b->flags = (b->flags & ~MidiBufferFlag::InQueue) | MidiBufferFlag::Done;
        callback_(MidiMessage::Done, instance_, b);
    }
    return true;
}

void ScriptedMidiStream::close()
{
    calls.push_back("close");
    isOpen = false;
    running = false;
    // No callback runs and the buffers' flags stay untouched, so stop() must come first to get
    // them back.
    queued.clear();
    callback_ = nullptr;
}

bool ScriptedMidiStream::finishBuffer()
{
    // A stream that was opened but not restarted keeps its buffers queued.
    if (!isOpen || !running || queued.empty()) return false;
    MidiStreamBuffer* b = queued.front();
    queued.pop_front();
    b->flags = (b->flags & ~MidiBufferFlag::InQueue) | MidiBufferFlag::Done;
    callback_(MidiMessage::Done, instance_, b);
    return true;
}
