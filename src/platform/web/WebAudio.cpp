// The page's mix, pulled by the page's audio pump, and the music stream's timing.
#include "platform/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>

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
    if (!callback || schedule_.isOpen()) return false;
    out_.open();
    if (!out_.isOpen()) return false;
    if (!added_) {
        out_.addSource(this);
        added_ = true;
    }
    // The synthesizer and its soundfont load in the background; the song runs on meanwhile, and
    // is heard once they are there.
    kr_music_prepare();
    return schedule_.open(callback, instance);
}

bool WebMidiStream::setTimeDivision(uint16_t division) { return schedule_.setTimeDivision(division); }
bool WebMidiStream::prepare(MidiStreamBuffer* b) { return schedule_.prepare(b); }
bool WebMidiStream::queue(MidiStreamBuffer* b) { return schedule_.queue(b); }
bool WebMidiStream::unprepare(MidiStreamBuffer* b) { return schedule_.unprepare(b); }
bool WebMidiStream::restart() { return schedule_.restart(); }
bool WebMidiStream::stop() { return schedule_.stop(); }
void WebMidiStream::close() { schedule_.close(); }

void WebMidiStream::setVolume(float gain) { kr_music_volume(std::clamp(gain, 0.0f, 1.0f)); }

void WebMidiStream::mix(float*, int frames, int rate)
{
    // The same walk as a synthesizer rendering the block; no piece needs rendering here.
    if (schedule_.isOpen()) schedule_.walk(frames, rate, frames);
}

void WebMidiStream::play(int status, int data1, int data2, int offset) { kr_music_event(status, data1, data2, offset); }

void WebMidiStream::silence() { kr_music_silence(); }
