// The router on libmicrohttpd, driven by our own loop on epoll: MHD reads and writes every
// connection on the serving thread; a complete request is suspended there, answered by a worker
// of the pool and resumed. MHD's own timeout is inactivity in whole seconds, so the deadline for a
// whole request (a head sent one byte at a time never is inactive) is enforced here: the loop
// shuts a late connection's socket down, MHD then closes it.
#include "server/HttpServer.h"

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {
using SteadyClock = std::chrono::steady_clock;

// One connection, from accept to close (its socket context).
struct Connection {
    int fd = -1;
    // The address as text, which is also the key in perPeer. closed() looks the count up by it, so
    // it must not change while the connection is open.
    std::string peer;
    bool trustedPeer = false;
    bool receiving = true;  // a request (or the wait for the next one) is under the deadline
    // Set once a request on this connection has ended. From then on enforceDeadlines() closes a
    // late connection without sending a 408.
    bool answeredOne = false;
    // Start of the current deadline: set on accept and again whenever a request completes.
    SteadyClock::time_point since;
    // Keeps the deadline from firing twice, since the connection stays in the set until MHD
    // reports it closed.
    bool shutDown = false;
};

// One request on a connection (its request context).
struct Exchange {
    // Filled by the serving thread and moved out by the worker, so after dispatch nothing may be
    // read from it.
    http::Request request;
    std::string target;  // the raw request target, for the query
    bool headSeen = false;
    int refuse = 0;  // a status to answer with instead of routing (413, 429)
    // Tells the call that starts the work from the call after the resume, and marks the requests
    // that count in inFlight.
    bool dispatched = false;
    std::string countedClient;  // holds a place in the count of requests behind a proxy
    http::Response response;
};
}  // namespace

// Shared by the serving thread, which runs every MHD callback, and the workers, which only run
// handlers. An Exchange belongs to one side at a time: answer() gives it up by pushing it on jobs,
// and the worker gives it back with MHD_resume_connection. That is why its fields need no lock,
// while the job queue and perClient have one each.
struct HttpServer::Impl {
    const http::Router& router;
    HttpLimits limits;
    int listenFd = -1;
    MHD_Daemon* daemon = nullptr;
    int loopFd = -1;
    int wakeFd = -1;
    std::atomic<bool> stopRequested{false};
    // Atomic because openConnections() reads it while the serving thread counts.
    std::atomic<size_t> open{0};

    // Owned by the serving thread.
    std::unordered_set<Connection*> connections;
    std::unordered_map<std::string, size_t> perPeer;
    size_t inFlight = 0;   // requests between their last byte and the end of their answer
    size_t suspended = 0;  // of those, the ones a worker has

    // Requests behind a proxy per forwarded client; the workers release theirs.
    std::mutex clientsMutex;
    std::unordered_map<std::string, size_t> perClient;

    // The workers.
    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<std::pair<MHD_Connection*, Exchange*>> jobs;
    std::vector<std::thread> workers;
    bool workersStop = false;

    Impl(const http::Router& r, HttpLimits l) : router(r), limits(std::move(l)) {}

    // Ends the serving loop's epoll_wait early. A failed write can be ignored: it means that the
    // counter is full, and then the descriptor is readable anyway.
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(wakeFd, &one, sizeof one);
    }

    void work()
    {
        for (;;) {
            std::pair<MHD_Connection*, Exchange*> job;
            {
                std::unique_lock<std::mutex> lock(jobsMutex);
                jobsReady.wait(lock, [this] { return workersStop || !jobs.empty(); });
                // The stop flag alone does not end a worker. It leaves only when the queue is
                // empty too, so jobs already queued still get their answer.
                if (jobs.empty()) return;
                job = jobs.front();
                jobs.pop_front();
            }
            Exchange& ex = *job.second;
            // Runs outside jobsMutex, so that a slow handler does not keep the other workers from
            // taking jobs.
            ex.response = ex.refuse ? router.fail(std::move(ex.request), ex.refuse) : router.dispatch(std::move(ex.request));
            // The place is given back before the resume, because afterwards the exchange may be
            // gone. The key is the copy in countedClient, as the request has been moved away.
            // Entries that reach zero are erased, so the map holds only clients with a request
            // under way.
            if (!ex.countedClient.empty()) {
                std::lock_guard<std::mutex> lock(clientsMutex);
                if (--perClient[ex.countedClient] == 0) perClient.erase(ex.countedClient);
            }
            // From here the serving thread may send the answer and delete the exchange at once, so
            // nothing below may touch ex.
            MHD_resume_connection(job.first);
            wake();
        }
    }

    // Turns what MHD holds into our own Request. It runs when the body is complete, because the
    // form fields come from it, and before the limit per client, because it works out the client
    // address.
    void buildRequest(MHD_Connection* c, Exchange& ex, const char* url, const char* method)
    {
        http::Request& r = ex.request;
        r.method = method;
        r.path = url;
        const size_t q = ex.target.find('?');
        // MHD's url has no query, so it is cut from the raw target: in "/list?page=2" the mark is
        // at 5 and "page=2" is parsed.
        if (q != std::string::npos) r.params = http::parseUrlEncoded(std::string_view(ex.target).substr(q + 1));
        MHD_get_connection_values_n(
            c, MHD_HEADER_KIND,
            [](void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value, size_t valueSize) {
                // A header may come without a value, which MHD passes as null; it is kept as an
                // empty string.
                static_cast<http::Fields*>(cls)->emplace_back(std::string(key, keySize),
                                                              value ? std::string(value, valueSize) : std::string());
                return MHD_YES;
            },
            &r.headers);
        const std::string type = r.header("Content-Type");
        // Only the first 33 characters are compared, the length of the media type, so a suffix
        // such as "; charset=utf-8" does not matter. The min covers shorter or absent headers.
        if (http::equalsIgnoreCase(std::string_view(type).substr(0, std::min<size_t>(type.size(), 33)),
                                   "application/x-www-form-urlencoded")) {
            auto form = http::parseUrlEncoded(r.body);
            r.params.insert(r.params.end(), form.begin(), form.end());
        }
        const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        const auto* conn = info ? static_cast<Connection*>(info->socket_context) : nullptr;
        r.peer = conn ? conn->peer : "";
        // X-Forwarded-For is believed only when the peer is one of our proxies; from anyone else
        // it is merely text the client chose. The header may repeat, so all its values are
        // collected in the order sent.
        if (conn && conn->trustedPeer) {
            std::vector<std::string> forwarded;
            for (const auto& [name, value] : r.headers)
                if (http::equalsIgnoreCase(name, "X-Forwarded-For")) forwarded.push_back(value);
            r.client = clientAddress(r.peer, forwarded, limits.trustedProxies);
        } else {
            r.client = r.peer;
        }
    }

    // The body is copied into the MHD response, so the transfer does not depend on the exchange's
    // buffer. Returning MHD_NO makes MHD drop the connection.
    MHD_Result queue(MHD_Connection* c, const http::Response& res)
    {
        MHD_Response* out =
            MHD_create_response_from_buffer(res.body.size(), const_cast<char*>(res.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!out) return MHD_NO;
        for (const auto& [name, value] : res.headers) MHD_add_response_header(out, name.c_str(), value.c_str());
        if (!res.contentType.empty()) MHD_add_response_header(out, MHD_HTTP_HEADER_CONTENT_TYPE, res.contentType.c_str());
        const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(res.status), out);
        // Gives up only our own reference; a queued response is kept by MHD until it is sent.
        MHD_destroy_response(out);
        return ok;
    }

    // MHD calls this several times per request: once with the head, once for each piece of the
    // body, once with an upload size of 0 at the end, and again after the resume. The exchange's
    // flags tell these apart. The resumed call must be tested first, as it also comes with size 0
    // and would otherwise queue the job again.
    MHD_Result answer(MHD_Connection* c, const char* url, const char* method, const char* upload, size_t* uploadSize,
                      void** context)
    {
        auto* ex = static_cast<Exchange*>(*context);
        if (!ex) return MHD_NO;  // the URI callback always makes one
        if (ex->dispatched) {  // resumed: the worker's answer is ready
            --suspended;
            return queue(c, ex->response);
        }
        if (!ex->headSeen) {  // the first call has the head only
            ex->headSeen = true;
            // An announced length over the limit is refused before any of the body is stored. A
            // chunked body announces none and is caught by the running total below.
            const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (length && std::strtoull(length, nullptr, 10) > limits.bodyLimitFor(url)) ex->refuse = 413;
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            // Tested before the append, so the stored body never passes the limit. With a limit of
            // 16384, 16000 bytes held and 500 arriving make 16500, hence 413. The refusal stays
            // set, so later, smaller pieces are dropped as well.
            if (ex->request.body.size() + *uploadSize > limits.bodyLimitFor(url)) ex->refuse = 413;
            if (!ex->refuse) ex->request.body.append(upload, *uploadSize);  // else read and dropped, then answered
            *uploadSize = 0;
            return MHD_YES;
        }
        // The whole request is here: off the deadline, on to a worker.
        const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (auto* conn = info ? static_cast<Connection*>(info->socket_context) : nullptr) conn->receiving = false;
        buildRequest(c, *ex, url, method);
        ++inFlight;
        // Direct clients are already limited by connection in accept(). Behind a trusted proxy
        // many clients share one peer, so their requests are counted instead. A request that is
        // already refused takes no place.
        if (!ex->refuse && ex->request.client != ex->request.peer) {
            std::lock_guard<std::mutex> lock(clientsMutex);
            size_t& n = perClient[ex->request.client];
            // With perAddress at 16, the seventeenth simultaneous request of one client gets 429.
            // It leaves countedClient empty, so the worker releases nothing for it.
            if (n >= limits.perAddress) {
                ex->refuse = 429;
            } else {
                ++n;
                ex->countedClient = ex->request.client;
            }
        }
        // All changes to the exchange end here, and the suspension comes before the push. A worker
        // may take the job the moment it is queued, and its resume must find the connection
        // already suspended.
        ex->dispatched = true;
        ++suspended;
        MHD_suspend_connection(c);
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            jobs.emplace_back(c, ex);
        }
        jobsReady.notify_one();
        return MHD_YES;
    }

    void started(MHD_Connection* c, void** socketContext)
    {
        auto* conn = new Connection;
        const auto* fdInfo = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        conn->fd = fdInfo ? fdInfo->connect_fd : -1;
        const auto* addrInfo = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const auto address = IpAddress::fromSockaddr(addrInfo ? addrInfo->client_addr : nullptr);
        conn->peer = address ? address->str() : "";
        // Decided once for the whole connection, since the peer address cannot change.
        conn->trustedPeer = address && limits.trustedProxies.contains(*address);
        conn->since = SteadyClock::now();
        connections.insert(conn);
        ++perPeer[conn->peer];
        ++open;
        *socketContext = conn;
    }

    void closed(void** socketContext)
    {
        auto* conn = static_cast<Connection*>(*socketContext);
        if (!conn) return;
        connections.erase(conn);
        // The entry goes with its last connection, so the map does not grow with every address
        // ever seen.
        if (--perPeer[conn->peer] == 0) perPeer.erase(conn->peer);
        --open;
        delete conn;
        *socketContext = nullptr;
    }

    void completed(MHD_Connection* c, void** context)
    {
        auto* ex = static_cast<Exchange*>(*context);
        // A request broken off while being read was never added to inFlight, so only dispatched
        // ones are subtracted.
        if (ex && ex->dispatched) --inFlight;
        delete ex;
        *context = nullptr;
        // The next request on this connection starts its own deadline.
        const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (auto* conn = info ? static_cast<Connection*>(info->socket_context) : nullptr) {
            conn->receiving = true;
            conn->answeredOne = true;
            conn->since = SteadyClock::now();
        }
    }

    // Asked before started() counts the connection, so the count holds only the others: with
    // perAddress at 16, the sixteenth still gets in and the seventeenth does not. An address that
    // cannot be read is refused.
    bool accept(const sockaddr* address)
    {
        const auto a = IpAddress::fromSockaddr(address);
        if (!a) return false;
        if (limits.trustedProxies.contains(*a)) return true;
        const auto it = perPeer.find(a->str());
        return it == perPeer.end() || it->second < limits.perAddress;
    }

    void enforceDeadlines()
    {
        // With requestSeconds at 10, a connection whose deadline began 12 seconds ago is late. One
        // whose request a worker has is not receiving and is passed over, however long the handler
        // takes.
        const auto late = SteadyClock::now() - std::chrono::seconds(limits.requestSeconds);
        for (Connection* conn : connections) {
            if (conn->receiving && !conn->shutDown && conn->since < late && conn->fd >= 0) {
                // MHD writes nothing before a request is whole, so the refusal cannot interleave.
                // A kept-alive connection may have sent nothing of a next request: it is closed
                // without a word, as a client would otherwise read the refusal as its next answer.
                static const char kLate[] =
                    "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
                if (!conn->answeredOne) {
                    // Must neither block the serving thread nor raise SIGPIPE when the client has
                    // gone. The length leaves out the string's final zero byte.
                    [[maybe_unused]] const ssize_t ignored = send(conn->fd, kLate, sizeof kLate - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                // Only shut down, not closed: the descriptor is MHD's, and closing it here could
                // let its number be reused while MHD still holds it.
                shutdown(conn->fd, SHUT_RDWR);
                conn->shutDown = true;
            }
        }
    }
};

HttpServer::HttpServer(const http::Router& router, HttpLimits limits) : impl_(std::make_unique<Impl>(router, std::move(limits)))
{
    impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl_->loopFd = epoll_create1(EPOLL_CLOEXEC);
    // At least one worker even when 0 is configured, as a request without a worker would stay
    // suspended for good.
    const size_t workers = std::max<size_t>(1, impl_->limits.workers);
    for (size_t i = 0; i < workers; ++i) impl_->workers.emplace_back([this] { impl_->work(); });
}

HttpServer::~HttpServer()
{
    // serve() must have returned before this, since stop() only asks and does not wait. The daemon
    // goes first because its callbacks still use Impl; the workers are joined next, and the
    // descriptors they write to are closed last.
    stop();
    if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
    {
        std::lock_guard<std::mutex> lock(impl_->jobsMutex);
        impl_->workersStop = true;
    }
    impl_->jobsReady.notify_all();
    for (auto& t : impl_->workers) t.join();
    // Set only when serve() has quiesced the daemon; until then the listening socket belongs to
    // MHD, which closes it itself.
    if (impl_->listenFd >= 0) close(impl_->listenFd);
    close(impl_->loopFd);
    close(impl_->wakeFd);
}

int HttpServer::bind(const std::string& host, int port, std::string& error)
{
    const std::string where = port == 0 ? host : host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return error = "cannot listen on " + where, 0;
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int yes = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool bound = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, 1024) == 0;
    freeaddrinfo(found);
    if (!bound) {
        if (fd >= 0) close(fd);
        return error = "cannot listen on " + where, 0;
    }
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // With port 0 the kernel picks the port, so the real one is read back from the socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    const int actual = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                                   : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);

    Impl* impl = impl_.get();
    const auto acceptPolicy = [](void* cls, const sockaddr* address, socklen_t) {
        return static_cast<Impl*>(cls)->accept(address) ? MHD_YES : MHD_NO;
    };
    const auto handler = [](void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                            const char* upload, size_t* uploadSize, void** context) {
        return static_cast<Impl*>(cls)->answer(c, url, method, upload, uploadSize, context);
    };
    using UriCallback = void* (*)(void*, const char*, MHD_Connection*);
    // Runs before answer() sees the request and makes its exchange, which completed() deletes. The
    // raw target is kept here because answer() gets only the path.
    const UriCallback uriLog = [](void*, const char* uri, MHD_Connection*) -> void* {
        auto* ex = new Exchange;
        ex->target = uri ? uri : "";
        return ex;
    };
    const auto notifyConnection = [](void* cls, MHD_Connection* c, void** socketContext,
                                     MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED)
            static_cast<Impl*>(cls)->started(c, socketContext);
        else
            static_cast<Impl*>(cls)->closed(socketContext);
    };
    const auto notifyCompleted = [](void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
        static_cast<Impl*>(cls)->completed(c, context);
    };
    // No flag asks for a thread of MHD's own, so nothing happens unless serve() calls MHD_run. The
    // port argument is 0 because the bound socket is handed over.
    impl->daemon = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC | MHD_USE_TURBO, 0, acceptPolicy, impl, handler, impl,
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(impl->limits.idleSeconds),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(impl->limits.connections), MHD_OPTION_URI_LOG_CALLBACK,
        uriLog, impl, MHD_OPTION_NOTIFY_CONNECTION,
        static_cast<MHD_NotifyConnectionCallback>(notifyConnection), impl, MHD_OPTION_NOTIFY_COMPLETED,
        static_cast<MHD_RequestCompletedCallback>(notifyCompleted), impl, MHD_OPTION_END);
    if (!impl->daemon) {
        close(fd);
        return error = "cannot serve on " + where, 0;
    }
    // MHD's epoll descriptor is itself watched by our epoll, next to wakeFd, so one wait covers
    // both network traffic and wake().
    const auto* info = MHD_get_daemon_info(impl->daemon, MHD_DAEMON_INFO_EPOLL_FD);
    epoll_event ev{};
    ev.events = EPOLLIN;
    epoll_ctl(impl->loopFd, EPOLL_CTL_ADD, info->epoll_fd, &ev);
    epoll_ctl(impl->loopFd, EPOLL_CTL_ADD, impl->wakeFd, &ev);
    return actual;
}

void HttpServer::serve()
{
    Impl& s = *impl_;
    if (!s.daemon) return;
    bool quiesced = false;
    SteadyClock::time_point giveUp{};
    for (;;) {
        if (s.stopRequested && !quiesced) {
            // No new connections; requests already read are answered, then the rest are closed.
            s.listenFd = MHD_quiesce_daemon(s.daemon);
            quiesced = true;
            // After this moment serve() no longer waits for clients that are slow to read their
            // answers, only for requests a worker still has.
            giveUp = SteadyClock::now() + std::chrono::seconds(s.limits.idleSeconds);
        }
        // A suspended connection must be resumed before MHD may stop, so a worker's request is
        // always waited for.
        if (quiesced && (s.inFlight == 0 || (SteadyClock::now() > giveUp && s.suspended == 0))) break;
        // An upper bound on each wait, so the deadlines are checked about five times a second even
        // when nothing happens.
        int timeout = 200;
        MHD_UNSIGNED_LONG_LONG mhdTimeout = 0;
        if (MHD_get_timeout(s.daemon, &mhdTimeout) == MHD_YES)
            timeout = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(mhdTimeout, 200));
        epoll_event events[2];
        epoll_wait(s.loopFd, events, 2, timeout);
        uint64_t drained;
        // Relies on the eventfd being non-blocking: the first read resets the counter and the next
        // one fails, which ends the loop. Left undrained, it would make every later epoll_wait
        // return at once.
        while (read(s.wakeFd, &drained, sizeof drained) > 0) {
        }
        MHD_run(s.daemon);
        s.enforceDeadlines();
    }
}

void HttpServer::stop()
{
    // The flag is set before the wake, so the loop finds it when it comes round. Set before
    // serve() starts, it is seen in the first round.
    impl_->stopRequested = true;
    impl_->wake();
}

size_t HttpServer::openConnections() const { return impl_->open; }
