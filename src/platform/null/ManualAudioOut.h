// An audio output without a device: the sources run only when render() is called. Serves as the
// silent fallback and lets tests render audio offline.
#pragma once
#include <mutex>
#include <vector>

#include "platform/AudioOut.h"

class ManualAudioOut : public AudioOut {
public:
    // `result` is what open() reports; the output counts as open unless `opens` is false.
    explicit ManualAudioOut(AudioOpenResult result = AudioOpenResult::Ok, bool opens = true, int rate = 44100,
                            int period = 1024);

    AudioOpenResult open() override;
    bool isOpen() const override { return open_; }
    int sampleRate() const override { return rate_; }
    int periodFrames() const override { return period_; }
    void addSource(AudioSource* source) override;
    void removeSource(AudioSource* source) override;
    void pause() override;
    void resume() override;

    // Fills `out` with `frames` interleaved stereo frames: silence plus every source, unless paused.
    void render(float* out, int frames);

    int openCalls = 0;
    int pauseDepth() const { return paused_; }

private:
    AudioOpenResult result_;
    bool opens_;
    bool open_ = false;
    int rate_;
    int period_;
    int paused_ = 0;
    std::recursive_mutex mutex_;
    std::vector<AudioSource*> sources_;
};
