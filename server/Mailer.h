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
    // Links are made as a mail is sent, so the outbox never holds one that works.
    std::string baseUrl;
    int64_t resetSeconds = 3600;  // also how long an address link works
    int64_t doNotMailSeconds = 90 * 86400;
};

// Where a queued body takes its links: a reset link for the mail's member, the link that proves
// the recipient's address is the mail's member's, and the link that puts the recipient's address
// on the do-not-mail list.
constexpr const char* kResetLinkSlot = "{reset-link}";
constexpr const char* kConfirmLinkSlot = "{confirm-link}";
constexpr const char* kDoNotMailSlot = "{do-not-mail-link}";
// The do-not-mail list's key for an address.
std::string addressKey(const std::string& address);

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
    // The body with its links made for this sending (their tokens are stored hashed).
    std::string bodyToSend(const OutgoingMail& mail, int64_t now);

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
    int64_t nextPrune_ = 0;
    Counts counts_;
};
