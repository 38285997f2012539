// A loopback HTTP peer for tests that misbehaves on purpose: reads each request, then hands the
// connection to a behaviour (huge, trickling, cut-off or garbage replies). Stops promptly.
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class HostileServer {
public:
    // What to do with an accepted connection once its request has been read; `stopping` turns true
    // when the test is over and the behaviour must return.
    using Behaviour = std::function<void(HostileServer& server, int fd)>;

    explicit HostileServer(Behaviour behaviour) : behaviour_(std::move(behaviour))
    {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 8);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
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
    static bool sendAll(int fd, const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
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
        while (!stopping_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            if (readRequest(fd)) {
                ++requests_;
                behaviour_(*this, fd);
            }
            close(fd);
        }
    }

    // Reads the head and a body of Content-Length bytes.
    bool readRequest(int fd)
    {
        std::string data;
        size_t headEnd = std::string::npos, length = 0;
        char buffer[4096];
        while (!stopping_) {
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) return true;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = data.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd) length = std::stoul(data.substr(at + 16));
            }
        }
        return false;
    }

    Behaviour behaviour_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};
