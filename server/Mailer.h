// Mail: messages are queued in the store's outbox; with a relay configured, a background worker
// sends them through SMTP (libcurl) and retries failures later. Without one they stay queued.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/Store.h"

struct MailSettings {
    std::string smtpUrl;   // smtp://host:port or smtps://...; empty: keep mail in the outbox
    std::string from;      // envelope and header sender
    std::string user;      // SMTP login, optional
    std::string password;  // from the environment only; never logged
    long timeoutMs = 20000;
};

// One message through SMTP; empty on success, else the failure's text.
std::string sendSmtp(const MailSettings& settings, const std::string& recipient, const std::string& subject,
                     const std::string& body, int64_t now);
// The message as it goes over the wire (CRLF lines).
std::string formatMail(const std::string& from, const std::string& recipient, const std::string& subject,
                       const std::string& body, int64_t now, const std::string& messageId);

class Mailer {
public:
    Mailer(Store& store, MailSettings settings, std::function<int64_t()> now,
           std::function<void(const std::string&)> log);
    ~Mailer();
    bool enabled() const { return !settings_.smtpUrl.empty(); }
    void start();
    void stop();
    // Wakes the worker: a mail was queued.
    void poke();
    // Sends what is due; the number sent.
    int sendDue();

    // Since the start of this process, for the metrics.
    struct Counts {
        std::atomic<uint64_t> queued{0}, sent{0}, failed{0};
    };
    const Counts& counts() const { return counts_; }

private:
    Store& store_;
    MailSettings settings_;
    std::function<int64_t()> now_;
    std::function<void(const std::string&)> log_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool poked_ = false;
    Counts counts_;
};
