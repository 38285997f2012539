// SMTP through libcurl and the outbox worker.
#include "server/Mailer.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>

#include "server/Passwords.h"
#include "server/Text.h"

namespace {
// Builds mails, hands them to an SMTP server through libcurl, and runs a background thread that
// works off the stored outbox. Each pass of that thread claims due mails from the store, fills the
// link slots in a body, formats and sends the message, and records success or a retry time. The
// store carries the state of a mail between passes, while the mutex covers only the stop and wake
// flags. Links are made at sending time, so the store gets only a token's hash and the token
// itself appears only in the outgoing text.
struct Upload {
    const std::string* text;
    size_t offset = 0;
};

// libcurl calls this repeatedly until it returns 0, which marks the end of the message. The offset
// never passes the text's size, so the subtraction cannot wrap, and once everything is handed over
// the result is 0.
size_t readPayload(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t n = std::min(room, u->text->size() - u->offset);
    std::memcpy(buffer, u->text->data() + u->offset, n);
    u->offset += n;
    return n;
}

std::string rfc2822Date(int64_t t)
{
    static const char* days[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Rounds down for times before 1970 too, so the seconds left over stay within 0 to 86399. For
    // t = -1 the day is -1 and the rest 86399, which prints as 23:59:59.
    const int64_t day = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int y;
    unsigned m, d;
    civilFromDays(day, y, m, d);
    const int64_t s = t - day * 86400;
    char text[64];
    // Day 0 was a Thursday, hence the table's order. The double remainder keeps the index
    // positive: day -1 gives 6, Wed.
    std::snprintf(text, sizeof text, "%s, %u %s %d %02d:%02d:%02d +0000", days[((day % 7) + 7) % 7], d, months[m - 1],
                  y, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

// A header value that is not plain ASCII as an RFC 2047 encoded word.
std::string headerText(const std::string& value)
{
    bool plain = true;
    // A line break also forces encoding, so a subject cannot end its header line and begin
    // another; a line feed comes out as =0A.
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n') plain = false;
    if (plain) return value;
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "=?UTF-8?Q?";
    // Works byte by byte, so one UTF-8 letter may give several escapes: "Grün 1" becomes
    // "Gr=C3=BCn_1" between the markers.
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += ch;
        } else if (c == ' ') {
            out += '_';
        } else {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?=";
}

std::string domainOf(const std::string& address)
{
    const size_t at = address.find('@');
    return at == std::string::npos ? "localhost" : address.substr(at + 1);
}
}  // namespace

std::string formatMail(const std::string& from, const std::string& recipient, const std::string& subject,
                       const std::string& body, int64_t now, const std::string& messageId)
{
    std::string out;
    out += "Date: " + rfc2822Date(now) + "\r\n";
    out += "From: Kruglauf <" + from + ">\r\n";
    out += "To: <" + recipient + ">\r\n";
    out += "Message-ID: <" + messageId + "@" + domainOf(from) + ">\r\n";
    out += "Subject: " + headerText(subject) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Bare line feeds become CRLF; libcurl escapes lines that start with a dot.
    for (size_t i = 0; i < body.size(); ++i) {
        // A line feed that already follows a carriage return is left alone, so "a\nb" and "a\r\nb"
        // give the same text.
        if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) out += '\r';
        out += body[i];
    }
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    return out;
}

// Returns an empty string on success, otherwise the reason. It blocks the calling thread for up to
// the configured timeout.
std::string sendSmtp(const MailSettings& settings, const std::string& recipient, const std::string& subject,
                     const std::string& body, int64_t now)
{
    CURL* curl = curl_easy_init();
    if (!curl) return "cannot start libcurl";
    const std::string text = formatMail(settings.from, recipient, subject, body, now, randomToken().substr(0, 24));
    Upload upload{&text};
    // libcurl does not copy this list, nor the upload state and the error buffer set below, so all
    // three must outlive the transfer.
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + recipient + ">").c_str());
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, settings.smtpUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + settings.from + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals for its timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(settings.timeoutMs, 10000L));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    if (!settings.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
        // With a login configured, the transfer fails if TLS cannot be had, rather than sending
        // the password in the clear.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) return "";
    return std::string(curl_easy_strerror(rc)) + (error[0] ? std::string(": ") + error : "");
}

Mailer::Mailer(Store& store, MailSettings settings, std::function<int64_t()> now,
               std::function<void(const std::string&)> log)
    : store_(store), settings_(std::move(settings)), now_(std::move(now)), log_(std::move(log))
{
}

Mailer::~Mailer() { stop(); }

void Mailer::start()
{
    // The worker also prunes what is kept no longer than needed, so it runs without a relay too.
    if (worker_.joinable()) return;
    worker_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            // Sending and pruning run without the lock, so poke() and stop() need not wait for the
            // network to set their flags.
            lock.unlock();
            try {
                sendDue();
                if (const int64_t now = now_(); now >= nextPrune_) {
                    store_.prune(now);
                    nextPrune_ = now + 3600;
                }
            } catch (const std::exception& e) {
                // A failed pass is logged and the thread lives on. As the prune time moves only
                // after a successful prune, a failed one is tried again on the next pass.
                log_(std::string("mail: ") + e.what());
            }
            lock.lock();
            // A poke that arrives during a pass leaves its flag set, so this wait returns at once
            // and the wake-up is not lost. Without one, the outbox is looked at every five
            // seconds.
            wake_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_ || poked_; });
            poked_ = false;
        }
    });
}

void Mailer::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits for the pass in progress, since the flag is read only between passes. A second call,
    // such as the destructor's, finds nothing to join.
    if (worker_.joinable()) worker_.join();
}

void Mailer::poke()
{
    ++counts_.queued;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        poked_ = true;
    }
    wake_.notify_all();
}

int Mailer::sendDue()
{
    if (!enabled()) return 0;
    int sent = 0;
    const int64_t now = now_();
    // Held for longer than one send can take, so that a second process leaves them alone.
    for (const auto& mail : store_.claimMail(now, 120, 20)) {
        const std::string failure = sendSmtp(settings_, mail.recipient, mail.subject, bodyToSend(mail, now), now);
        if (failure.empty()) {
            store_.markMailSent(mail.id, now_());
            ++sent;
            ++counts_.sent;
            log_("mail " + std::to_string(mail.id) + " sent");
        } else {
            // Retries back off: 1, 2, 4 ... minutes, at most an hour apart.
            const int64_t wait = std::min<int64_t>(3600, int64_t{60} << std::min<int64_t>(mail.attempts - 1, 6));
            store_.markMailFailed(mail.id, failure, now_() + wait);
            ++counts_.failed;
            log_("mail " + std::to_string(mail.id) + " not sent: " + failure);
        }
    }
    return sent;
}

// The address is hashed exactly as given, so a different spelling or letter case yields another
// key.
std::string addressKey(const std::string& address) { return sha256Hex("do-not-mail:" + address); }

std::string Mailer::bodyToSend(const OutgoingMail& mail, int64_t now)
{
    std::string body = mail.body;
    auto fill = [&body](std::string_view slot, const std::string& value) {
        // The search resumes after the inserted value, so a value that contains the slot's own
        // text cannot cause an endless loop.
        for (size_t p = body.find(slot); p != std::string::npos; p = body.find(slot, p + value.size()))
            body.replace(p, slot.size(), value);
    };
    if (body.find(kResetLinkSlot) != std::string::npos) {
        std::string link = settings_.baseUrl + "/getpass.asp";  // no member: the page to ask again
        if (mail.linkMember) {
            // Works on a copy of the body, so a retried mail still has its slots and gets a fresh
            // token with a new expiry. The hash is stored before sending, so the link works as
            // soon as the mail arrives.
            const std::string token = randomToken();
            store_.createReset(tokenHash(token), mail.linkMember, now + settings_.resetSeconds);
            link = settings_.baseUrl + "/reset?token=" + token;
        }
        fill(kResetLinkSlot, link);
    }
    if (body.find(kConfirmLinkSlot) != std::string::npos && mail.linkMember) {
        const std::string token = randomToken();
        store_.createAddressLink(tokenHash(token), mail.linkMember, mail.recipient, now + settings_.resetSeconds);
        fill(kConfirmLinkSlot, settings_.baseUrl + "/confirm?token=" + token);
    }
    if (body.find(kDoNotMailSlot) != std::string::npos) {
        const std::string token = randomToken();
        store_.createDoNotMailLink(tokenHash(token), addressKey(mail.recipient), now + settings_.doNotMailSeconds);
        fill(kDoNotMailSlot, settings_.baseUrl + "/do-not-mail?token=" + token);
    }
    return body;
}
