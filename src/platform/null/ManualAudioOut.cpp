// Device-less audio output driven by render().
#include "platform/null/ManualAudioOut.h"

#include <algorithm>

// Mixes the registered sources into the caller's buffer, on the caller's thread, whenever render()
// runs. Sources are borrowed pointers, so each must be removed before it is destroyed. render()
// holds the mutex while mixing, so a removeSource() from another thread returns only after a
// running mix is over.
ManualAudioOut::ManualAudioOut(AudioOpenResult result, bool opens, int rate, int period)
    : result_(result), opens_(opens), rate_(rate), period_(period)
{
}

AudioOpenResult ManualAudioOut::open()
{
    ++openCalls;
    open_ = opens_;
    return result_;
}

void ManualAudioOut::addSource(AudioSource* source)
{
    std::lock_guard lock(mutex_);
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void ManualAudioOut::removeSource(AudioSource* source)
{
    std::lock_guard lock(mutex_);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void ManualAudioOut::pause()
{
    std::lock_guard lock(mutex_);
    ++paused_;
}

void ManualAudioOut::resume()
{
    std::lock_guard lock(mutex_);
    // Pauses nest: after two pause() calls one resume() leaves depth 1, still silent. A surplus
    // resume() is ignored.
    if (paused_ > 0) --paused_;
}

void ManualAudioOut::render(float* out, int frames)
{
    std::fill(out, out + 2 * frames, 0.0f);
    std::lock_guard lock(mutex_);
    if (paused_ > 0) return;
    for (AudioSource* s : sources_) s->mix(out, frames, rate_);
}
