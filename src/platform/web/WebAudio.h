// Sound in the page. WebAudioOut mixes its sources (the effect mixer, and the music stream's
// timing) a little ahead of the browser's audio clock whenever the page asks, and the page plays
// the mixed blocks in an AudioWorklet. The music is played by a synthesizer in an AudioWorklet of
// its own (FluidSynth built for the browser, with a General MIDI soundfont served beside the
// page): WebMidiStream keeps the buffers' timing as the desktop's stream does, sample by sample
// of the mixed blocks, and hands each event to that synthesizer with its time.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/AudioOut.h"
#include "platform/MidiSchedule.h"
#include "platform/MidiStream.h"

class WebAudioOut : public AudioOut {
public:
    AudioOpenResult open() override;
    bool isOpen() const override { return open_; }
    int sampleRate() const override { return rate_; }
    int periodFrames() const override { return 1024; }
    void addSource(AudioSource* source) override;
    void removeSource(AudioSource* source) override;
    void pause() override;
    void resume() override;

    // The next `frames` stereo frames of the mix (silence while paused); valid until the next call.
    const float* render(int frames);

private:
    bool opened_ = false, open_ = false, paused_ = false;
    AudioOpenResult result_ = AudioOpenResult::Ok;
    int rate_ = 44100;
    std::vector<AudioSource*> sources_;
    std::vector<float> mix_;
};

class WebMidiStream : public MidiStream, public AudioSource, private MidiSink {
public:
    explicit WebMidiStream(AudioOut& out) : out_(out), schedule_(*this) {}
    ~WebMidiStream() override;

    bool open(Callback callback, void* instance) override;
    bool setTimeDivision(uint16_t division) override;
    bool prepare(MidiStreamBuffer* buffer) override;
    bool queue(MidiStreamBuffer* buffer) override;
    bool unprepare(MidiStreamBuffer* buffer) override;
    bool restart() override;
    bool stop() override;
    void close() override;
    void setVolume(float gain) override;
    // Writes no samples: it moves the song on by `frames` and sends the events falling due in
    // them, each with its offset into the block.
    void mix(float* out, int frames, int rate) override;

private:
    void play(int status, int data1, int data2, int offset) override;
    void render(int, int) override {}
    void silence() override;

    AudioOut& out_;
    bool added_ = false;
    MidiSchedule schedule_;
};
