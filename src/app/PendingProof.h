// The proof that could not be sent after its registration, sent at the next start off the window
// thread; kept until the score server has answered it.
#pragma once
#include <atomic>
#include <thread>

#include "net/ProofPost.h"

class SystemServices;

class PendingProof {
public:
    explicit PendingProof(SystemServices& services) : services_(services) {}
    ~PendingProof() { stop(); }
    PendingProof(const PendingProof&) = delete;
    PendingProof& operator=(const PendingProof&) = delete;

    // Starts sending the kept recording, if there is one and a web library.
    void start();
    // On the window thread each pass: once answered (proven or refused) it is kept no longer.
    void poll();
    // Waits for the exchange (before anything else uses the web library).
    void wait();
    // Gives the exchange up and waits for it.
    void stop();

private:
    void finish();
    SystemServices& services_;
    std::thread worker_;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancel_{false};
    proof::Result result_;
};
