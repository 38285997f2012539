// A loopback HTTP peer for tests that misbehaves on purpose: reads each request, then hands the
// connection to a behaviour (huge, trickling, cut-off or garbage replies). Stops promptly.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/LoopbackSocket.h"

class HostileServer {
public:
    // What to do with an accepted connection once its request has been read; `stopping` turns true
    // when the test is over and the behaviour must return.
    using Behaviour = std::function<void(HostileServer& server, int fd)>;

    explicit HostileServer(Behaviour behaviour) : behaviour_(std::move(behaviour))
    {
        listen_ = loopback::listenOnFreePort(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~HostileServer()
    {
        stopping_ = true;
        thread_.join();
        close(listen_);
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    bool stopping() const { return stopping_; }
    int requests() const { return requests_; }

    // Sends all of `bytes`; false when the peer has gone.
    static bool sendAll(int fd, const std::string& bytes) { return loopback::sendAll(fd, bytes); }
    // Sleeps up to `ms`, returning early (false) when the server is stopping.
    bool pause(int ms) const
    {
        for (int waited = 0; waited < ms; waited += 10) {
            if (stopping_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !stopping_;
    }

private:
    void serve()
    {
        loopback::acceptRequests(listen_, stopping_, [this](int fd, const std::string&, const std::string&) {
            ++requests_;
            behaviour_(*this, fd);
            close(fd);
        });
    }

    Behaviour behaviour_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};
