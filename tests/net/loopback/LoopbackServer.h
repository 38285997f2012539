// A one-thread HTTP server on 127.0.0.1 for tests: answers every request with a canned reply, or
// accepts connections and never answers.
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/LoopbackSocket.h"

// Accepts connections on its own thread, stores every request and then either answers with one
// fixed reply or keeps the socket open unanswered. The constructor opens the port before it starts
// the thread, so host() is valid and connectable as soon as the object exists. The test thread
// reads the stored requests through a locked copy, while open_ has no lock and is left to the
// server thread until the destructor has joined it.
class LoopbackServer {
public:
    struct Captured {
        std::string head;  // request line and headers
        std::string body;
    };

    // `silent`: accept and read, but never answer.
    LoopbackServer(std::string statusLine, std::string body, bool silent = false)
        : statusLine_(std::move(statusLine)), body_(std::move(body)), silent_(silent)
    {
        listen_ = loopback::listenOnFreePort(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        // The flag must be set before join(), which waits for serve() to return. The sockets are
        // closed after that, when the thread can no longer use listen_ or add to open_.
        stop_ = true;
        thread_.join();
        for (int fd : open_) close(fd);
        close(listen_);
    }

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<Captured> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // A port on which nothing listens (bound once, then released).
    static int closedPort()
    {
        // Port 0 in the zeroed address lets the system pick a free port, which getsockname() reads
        // back. Without a listen() call, connections to it are refused.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }

private:
    void serve()
    {
        loopback::acceptRequests(listen_, stop_, [this](int fd, const std::string& head, const std::string& body) {
            {
                // Stored before the reply goes out, so a client that has its answer also finds its
                // request in requests(). The inner block releases the lock before the sending
                // starts.
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(Captured{head, body});
            }
            if (silent_) {
                open_.push_back(fd);  // held open until the server stops
                return;
            }
            const std::string reply = "HTTP/1.1 " + statusLine_ + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                      std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            loopback::sendAll(fd, reply);
            close(fd);
        });
    }

    std::string statusLine_, body_;
    bool silent_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Captured> requests_;
    std::vector<int> open_;
};
