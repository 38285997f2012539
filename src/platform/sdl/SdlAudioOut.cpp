// SDL2 audio output with a fallback to the dummy driver.
#include "platform/sdl/SdlAudioOut.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Plays sound through one SDL audio device whose callback sums the registered sources into a float
// buffer and converts it to 16-bit stereo. The first open() starts the device, turning to the
// silent dummy driver on failure, and later calls return the remembered result. Sources may be
// added or removed at any time, since the source list is shared with the callback thread and
// changed only under the device lock.
constexpr int Rate = 44100;
constexpr int Period = 1024;

// SDL reports failures as text; sort them into the conditions the probe can name.
AudioOpenResult classify(const char* error)
{
    // A null error becomes an empty text, matches nothing and ends as NoDriver; the first matching
    // test wins.
    std::string e = error ? error : "";
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (e.find("busy") != std::string::npos || e.find("in use") != std::string::npos) return AudioOpenResult::Allocated;
    if (e.find("memory") != std::string::npos) return AudioOpenResult::NoMemory;
    if (e.find("format") != std::string::npos) return AudioOpenResult::BadFormat;
    return AudioOpenResult::NoDriver;
}

class SdlAudioOut : public AudioOut {
public:
    ~SdlAudioOut() override
    {
        // Closing the device first ends the callback, which still uses the sources and the mix
        // buffer.
        if (device_) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    AudioOpenResult open() override
    {
        if (tried_) return result_;
        tried_ = true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        result_ = start();
        if (result_ != AudioOpenResult::Ok) {
            // The game runs on a silent output rather than none.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            // The result is dropped on purpose: result_ keeps the first failure, so open() can
            // report an error while isOpen() is true.
            start();
        }
        return result_;
    }

    bool isOpen() const override { return device_ != 0; }
    int sampleRate() const override { return Rate; }
    int periodFrames() const override { return Period; }

    void addSource(AudioSource* source) override
    {
        Lock lock(device_);
        // A source listed twice would be mixed twice per period, so a repeated add does nothing.
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
    }

    void removeSource(AudioSource* source) override
    {
        // Once the lock is held no callback is running, so after the return the source is no
        // longer used.
        Lock lock(device_);
        sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
    }

    void pause() override
    {
        // Pauses nest, and are counted even without a device; start() applies the count later.
        if (pauseDepth_++ == 0 && device_) SDL_PauseAudioDevice(device_, 1);
    }

    void resume() override
    {
        if (pauseDepth_ > 0 && --pauseDepth_ == 0 && device_) SDL_PauseAudioDevice(device_, 0);
    }

private:
    struct Lock {
        explicit Lock(SDL_AudioDeviceID d) : device(d)
        {
            if (device) SDL_LockAudioDevice(device);
        }
        ~Lock()
        {
            if (device) SDL_UnlockAudioDevice(device);
        }
        SDL_AudioDeviceID device;
    };

    AudioOpenResult start()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return classify(SDL_GetError());
        SDL_AudioSpec want{};
        want.freq = Rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = Period;
        want.callback = &SdlAudioOut::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        mix_.assign(2 * Period, 0.0f);
        // No changes allowed: SDL converts if the hardware wants something else.
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            AudioOpenResult r = classify(SDL_GetError());
            // Undoes the init above, so that the second start() initialises audio afresh and picks
            // up the driver hint.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return r;
        }
        initialised_ = true;
        device_ = id;
        SDL_PauseAudioDevice(device_, pauseDepth_ > 0 ? 1 : 0);
        return AudioOpenResult::Ok;
    }

    static void callback(void* self, Uint8* stream, int length)
    {
        // A frame is two 16-bit samples, 4 bytes: 4096 bytes make 1024 frames.
        static_cast<SdlAudioOut*>(self)->fill(reinterpret_cast<int16_t*>(stream), length / 4);
    }

    void fill(int16_t* out, int frames)
    {
        while (frames > 0) {
            // The mix buffer holds one period, so longer requests go in pieces: 2500 frames as
            // 1024, 1024 and 452.
            const int n = std::min(frames, Period);
            std::fill(mix_.begin(), mix_.begin() + 2 * n, 0.0f);
            for (AudioSource* s : sources_) s->mix(mix_.data(), n, Rate);
            for (int i = 0; i < 2 * n; ++i) {
                // Summed sources can pass full scale: 1.5 is cut to 1.0 and written as 32767,
                // where unclamped it would not fit int16_t.
                const float v = std::clamp(mix_[i], -1.0f, 1.0f);
                out[i] = int16_t(v * 32767.0f);
            }
            out += 2 * n;
            frames -= n;
        }
    }

    bool tried_ = false;
    bool initialised_ = false;
    AudioOpenResult result_ = AudioOpenResult::Other;
    SDL_AudioDeviceID device_ = 0;
    int pauseDepth_ = 0;
    std::vector<AudioSource*> sources_;  // read by the callback; changed under the device lock
    std::vector<float> mix_;
};

}  // namespace

std::unique_ptr<AudioOut> createSdlAudioOut() { return std::make_unique<SdlAudioOut>(); }
