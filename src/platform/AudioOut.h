// One audio output stream that mixes the sources added to it: the effects and the synthesizer.
#pragma once
#include <cstdint>

// Why an output could not be opened, numbered as the wave-out results the probe reports.
enum class AudioOpenResult : int {
    Ok = 0,
    Other = 1,         // a failure the probe does not name
    BadDeviceId = 2,   // no such device
    Allocated = 4,     // the device is busy
    NoDriver = 6,      // no usable audio driver
    NoMemory = 7,
    BadFormat = 32,    // the sample format was refused
    Sync = 35,
};

// Something that sounds through the output. Runs on the audio thread.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds `frames` interleaved stereo frames (full scale +-1.0) at `rate` Hz to `out`.
    virtual void mix(float* out, int frames, int rate) = 0;
};

class AudioOut {
public:
    virtual ~AudioOut() = default;
    // Opens the output once (44,100 Hz stereo); later calls return the first result. A backend that
    // had to fall back to a silent output reports why the real one failed, and isOpen() is still true.
    virtual AudioOpenResult open() = 0;
    // True while some output (perhaps a silent one) runs the sources.
    virtual bool isOpen() const = 0;
    virtual int sampleRate() const = 0;    // Hz, once open
    virtual int periodFrames() const = 0;  // frames per audio callback, once open
    // Sources are mixed in the order added. On return from either call the audio thread is not
    // inside any source, so the caller may free what it removed.
    virtual void addSource(AudioSource* source) = 0;
    virtual void removeSource(AudioSource* source) = 0;
    // Holds the audio thread outside every source until resume(); the output plays silence meanwhile.
    virtual void pause() = 0;
    virtual void resume() = 0;
};
