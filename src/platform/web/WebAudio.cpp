// The page's mix, pulled by the page's audio pump, and the music stream's timing.
#include "platform/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace {
// Mixes stereo blocks when the page asks and uses those same blocks as the clock for the music.
// The page calls kr_audio_render, which has the output in pumped clear its buffer and let each
// source mix into it. WebMidiStream is such a source: its mix counts frames, and dispatchDue sends
// the events that fall due to the page's synthesizer. Song buffers go through prepare and queue,
// are played from the front and return through the callback marked Done. A song moves only after
// open, setTimeDivision and restart, in that order.
WebAudioOut* pumped = nullptr;  // the output the page's pump renders; one per page
}  // namespace

// clang-format off
EM_ASYNC_JS(int, kr_audio_open, (), { return await KR.audio.open(); });
EM_JS(void, kr_audio_hold, (int on), { KR.audio.hold(on !== 0); });
EM_JS(void, kr_music_prepare, (), { KR.audio.prepareMusic(); });
EM_JS(void, kr_music_event, (int status, int data1, int data2, int offset), {
    KR.audio.musicEvent(status, data1, data2, offset);
});
EM_JS(void, kr_music_silence, (), { KR.audio.musicSilence(); });
EM_JS(void, kr_music_volume, (float gain), { KR.audio.musicVolume(gain); });
// clang-format on

// Called by the page while the program waits (it never sleeps itself).
extern "C" EMSCRIPTEN_KEEPALIVE const float* kr_audio_render(int frames)
{
    return pumped ? pumped->render(frames) : nullptr;
}

AudioOpenResult WebAudioOut::open()
{
    // The page is asked only once; later calls get the first result again, a failure included.
    if (opened_) return result_;
    opened_ = true;
    rate_ = kr_audio_open();
    open_ = rate_ > 0;
    if (!open_) {
        // The page's zero or negative answer must not stay in rate_, which sampleRate hands out.
        rate_ = 44100;
        result_ = AudioOpenResult::NoDriver;
        return result_;
    }
    pumped = this;
    return result_;
}

void WebAudioOut::addSource(AudioSource* source)
{
    // A source listed twice would be mixed twice in a block, and the music stream would run at
    // double speed.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void WebAudioOut::removeSource(AudioSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void WebAudioOut::pause()
{
    paused_ = true;
    kr_audio_hold(1);
}

void WebAudioOut::resume()
{
    paused_ = false;
    kr_audio_hold(0);
}

const float* WebAudioOut::render(int frames)
{
    frames = std::clamp(frames, 0, 1 << 16);
    mix_.assign(size_t(frames) * 2, 0.0f);
    // Paused sources are not called at all, so the song's position stands still with the sound.
    if (!paused_)
        for (AudioSource* s : sources_) s->mix(mix_.data(), frames, rate_);
    return mix_.data();
}

WebMidiStream::~WebMidiStream()
{
    close();
    if (added_) out_.removeSource(this);
}

bool WebMidiStream::open(Callback callback, void* instance)
{
    if (!callback || open_) return false;
    out_.open();
    if (!out_.isOpen()) return false;
    if (!added_) {
        out_.addSource(this);
        added_ = true;
    }
    // The synthesizer and its soundfont load in the background; the song runs on meanwhile, and
    // is heard once they are there.
    kr_music_prepare();
    open_ = true;
    running_ = false;
    callback_ = callback;
    instance_ = instance;
    division_ = 0;
    rewind();
    return true;
}

bool WebMidiStream::setTimeDivision(uint16_t division)
{
    if (!open_ || division == 0) return false;
    // With the top bit set, the high byte is a negated frame rate and the low byte the ticks per
    // frame: 0xE728 is 25 frames of 40 ticks. With it clear, the whole number is ticks per quarter
    // note and fps is ignored.
    const int fps = -int(int8_t(division >> 8));
    if ((division & 0x8000) && (fps <= 0 || (division & 0xFF) == 0)) return false;
    division_ = division;
    return true;
}

bool WebMidiStream::prepare(MidiStreamBuffer* b)
{
    if (!b || (b->bytesRecorded && !b->data) || b->bytesRecorded > b->bufferLength) return false;
    b->flags = (b->flags & ~MidiBufferFlag::Done) | MidiBufferFlag::Prepared;
    return true;
}

bool WebMidiStream::queue(MidiStreamBuffer* b)
{
    if (!open_ || !b || !(b->flags & MidiBufferFlag::Prepared) || (b->flags & MidiBufferFlag::InQueue)) return false;
    b->flags = (b->flags & ~MidiBufferFlag::Done) | MidiBufferFlag::InQueue;
    queue_.push_back(b);
    return true;
}

bool WebMidiStream::unprepare(MidiStreamBuffer* b)
{
    if (!b || (b->flags & MidiBufferFlag::InQueue)) return false;
    b->flags &= ~MidiBufferFlag::Prepared;
    return true;
}

bool WebMidiStream::restart()
{
    if (!open_ || division_ == 0) return false;
    running_ = true;
    return true;
}

bool WebMidiStream::stop()
{
    if (!open_) return false;
    running_ = false;
    kr_music_silence();
    std::deque<MidiStreamBuffer*> pending;
    // The queue is emptied before any callback runs, so a callback may queue a buffer again
    // without disturbing this loop.
    pending.swap(queue_);
    rewind();
    for (MidiStreamBuffer* b : pending) {
        b->flags = (b->flags & ~MidiBufferFlag::InQueue) | MidiBufferFlag::Done;
        if (callback_) callback_(MidiMessage::Done, instance_, b);
    }
    return true;
}

void WebMidiStream::close()
{
    if (!open_) return;
    running_ = false;
    kr_music_silence();
    // Unlike stop, closing gives the buffers back without the Done flag and without a callback.
    for (MidiStreamBuffer* b : queue_) b->flags &= ~MidiBufferFlag::InQueue;
    queue_.clear();
    open_ = false;
    callback_ = nullptr;
    instance_ = nullptr;
}

void WebMidiStream::setVolume(float gain) { kr_music_volume(std::clamp(gain, 0.0f, 1.0f)); }

void WebMidiStream::rewind()
{
    // Microseconds per quarter note: MIDI's default of 120 beats a minute, until a tempo event
    // changes it.
    tempo_ = 500000;
    eventIndex_ = 0;
    wait_ = 0;
    waitSet_ = false;
}

double WebMidiStream::samplesPerTick() const
{
    if (division_ & 0x8000) return double(rate_) / (double(-int(int8_t(division_ >> 8))) * double(division_ & 0xFF));
    // At tempo 500000, rate 44100 and division 480 a tick lasts 22050 / 480 = 45.9375 samples.
    return double(tempo_) * 1e-6 * double(rate_) / double(division_);
}

void WebMidiStream::mix(float*, int frames, int rate)
{
    if (!open_ || !running_) return;
    rate_ = rate;
    // The same walk as a synthesizer rendering the block: each event sounds at the sample where
    // its delta runs out, the fraction carried on so that no drift builds up.
    for (int done = 0; done < frames && running_;) {
        dispatchDue(done);
        if (queue_.empty()) break;
        // A wait of 45.9375 gives a piece of 46 and leaves -0.0625, which the next delta is added
        // to. A wait of exactly 0.5 would round to a piece of 0, so the minimum of 1 keeps the
        // loop moving.
        const int piece = std::min(frames - done, std::max(1, int(std::ceil(wait_ - 0.5))));
        wait_ -= piece;
        done += piece;
    }
}

void WebMidiStream::dispatchDue(int offset)
{
    while (!queue_.empty()) {
        MidiStreamBuffer* b = queue_.front();
        const size_t count = b->bytesRecorded / sizeof(MidiStreamEvent);
        if (eventIndex_ >= count) {
            finishFront();
            continue;
        }
        const MidiStreamEvent& e = b->data[eventIndex_];
        if (!waitSet_) {
            // The delta is added once per event, at the tempo in force now; a tempo event
            // therefore affects only the events after it.
            wait_ += double(e.deltaTime) * samplesPerTick();
            waitSet_ = true;
        }
        if (wait_ >= 0.5) return;
        const uint32_t kind = e.event >> 24;
        if (kind == MidiEventKind::Tempo && (e.event & 0xFFFFFF)) tempo_ = e.event & 0xFFFFFF;
        // The low 24 bits hold status, first and second data byte from the bottom up: 0x643C90 is
        // sent as 0x90, 60, 100.
        if (kind == MidiEventKind::ShortMessage)
            kr_music_event(int(e.event & 0xFF), int(e.event >> 8 & 0x7F), int(e.event >> 16 & 0x7F), offset);
        waitSet_ = false;
        if (++eventIndex_ >= count) finishFront();
    }
}

void WebMidiStream::finishFront()
{
    MidiStreamBuffer* b = queue_.front();
    queue_.pop_front();
    eventIndex_ = 0;
    // The buffer is already off the queue and its flags are settled before the callback, which can
    // therefore queue it again at once.
    b->flags = (b->flags & ~MidiBufferFlag::InQueue) | MidiBufferFlag::Done;
    if (callback_) callback_(MidiMessage::Done, instance_, b);
}
