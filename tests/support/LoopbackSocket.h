// Socket plumbing shared by the tests' loopback HTTP peers.
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

// A socket listening on 127.0.0.1 at a free port, which goes to `port`.
inline int listenOnFreePort(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 8);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// Reads one request: the head and a body of Content-Length bytes. False when the peer goes away
// or `stop` turns true before the request is complete.
inline bool readRequest(int fd, const std::atomic<bool>& stop, std::string& head, std::string& body)
{
    std::string data;
    size_t headEnd = std::string::npos, length = 0;
    char buffer[4096];
    while (!stop) {
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) {
            head = data.substr(0, headEnd + 2);
            body = data.substr(headEnd + 4, length);
            return true;
        }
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

// Sends all of `bytes`; false when the peer has gone.
inline bool sendAll(int fd, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Until `stop` turns true: accepts each connection on `listenFd` and hands it, with the request it
// sent, to serve(fd, head, body), which closes it or keeps it. A connection whose request never
// completes is closed here.
template <typename Serve>
void acceptRequests(int listenFd, const std::atomic<bool>& stop, Serve serve)
{
    while (!stop) {
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        std::string head, body;
        if (readRequest(fd, stop, head, body))
            serve(fd, head, body);
        else
            close(fd);
    }
}

}  // namespace loopback
