// Sending a kept proof at start-up.
#include "app/PendingProof.h"

#include "app/OnlineCommands.h"
#include "app/SystemServices.h"

void PendingProof::start()
{
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the kept proof waits for a program that has them.
    return;
#endif
    const OnlineServices online = onlineServices(services_);
    if (worker_.joinable() || !online.http || !online.config.online()) return;
    std::optional<replay::Recording> recording = proof::Pending(online.settings);
    if (!recording) return;
    done_ = false;
    worker_ = std::thread([this, online, r = std::move(*recording)] {
        result_ = proof::Post(r, online, &cancel_);
        done_ = true;
    });
}

void PendingProof::poll()
{
    if (worker_.joinable() && done_) finish();
}

void PendingProof::wait()
{
    if (worker_.joinable()) finish();
}

void PendingProof::finish()
{
    worker_.join();
    // A refusal is final too: the same game would be refused again.
    if (result_.sent != proof::Sent::Failed) proof::Forget(onlineServices(services_).settings);
}

void PendingProof::stop()
{
    cancel_ = true;
    wait();
}
