// Command line, start-up, signal handling and the add-member command.
#include "server/ServerMain.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "BuildConfig.h"
#include "net/Config.h"
#include "platform/Latin1.h"
#include "server/Backup.h"
#include "server/Operations.h"
#include "server/Nickname.h"
#include "server/Operator.h"
#include "server/Proofs.h"
#include "server/Text.h"
#include "server/WebPlay.h"

namespace {
// Turns the arguments and the environment into one ServerOptions, then either runs a single
// command and returns its exit code or serves until a stop signal. runServerMain picks out verify
// and the operator commands before parseServerOptions, which knows only add-member and backup. For
// serving, ServerHost::start builds the store, mailer, application and HTTP server in that order,
// serve runs on the main thread, and a waiting thread calls stop when a signal comes. Code 2
// stands for unusable input and 1 for work that failed, in the functions here.
bool parseInt(const std::string& text, long long lo, long long hi, long long& value)
{
    // Eighteen characters always fit a long long, whose largest value has 19 digits, so overflow
    // is ruled out before the conversion.
    if (text.empty() || text.size() > 18) return false;
    size_t used = 0;
    try {
        value = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    // stoll stops at the first character that is no digit: "60x" uses 2 of 3 characters and is
    // refused here. The bounds themselves are allowed values.
    return used == text.size() && value >= lo && value <= hi;
}

// For the built-in addresses, which may be configured as a bare host; one that already names
// either scheme passes unchanged.
std::string withScheme(const std::string& url)
{
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return url;
    return "http://" + url;
}

// An absolute http(s) URL without blanks or control characters, safe in a Location header.
bool isSafeUrl(const std::string& url)
{
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    // The cast matters where char is signed: bytes from 0x80 on would otherwise be negative, fall
    // below 0x20 and be refused.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>') return false;
    return url.size() > 8;
}

// Request threads, the mailer and the signal thread all log, so the lock keeps each line and its
// flush together.
std::mutex logMutex;
void logLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(logMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
}  // namespace

// The built-in addresses are joined to the text by the compiler, so both macros must be string
// literals. runServerMain appends the operator commands' own usage; defaults named here are set
// elsewhere and have to be kept in step by hand.
std::string usageText()
{
    return "Usage: kruglauf-server [options]\n"
           "       kruglauf-server add-member [--db PATH|URL] [--nickname NAME] EMAIL   (password on standard input)\n"
           "       kruglauf-server backup [--db PATH] FILE   (a consistent copy of the SQLite store, also while serving)\n"
           "\n"
           "The score server of Kruglauf: the score requests of the game, the sign-up, password, member,\n"
           "send-the-game and version pages, and the standings at /. One address serves the score, web\n"
           "and redirect hosts of the game (KRUGLAUF_SCORE_HOST, KRUGLAUF_WEB_HOST, KRUGLAUF_REDIRECT_HOST).\n"
           "\n"
           "Options:\n"
           "  --listen HOST:PORT       address to serve (default 127.0.0.1:8080)\n"
           "  --db PATH|URL            SQLite file (default $XDG_DATA_HOME/kruglauf-server/scores.db) or a\n"
           "                           postgresql:// URL; the schema is created and migrated at start\n"
           "  --accept-unverified      rank scores whose game was not proven too (programs that send none)\n"
           "  --rate N                 requests per minute from one address (default 60; 0: no limit)\n"
           "  --mail-per-hour N        mails the server queues in an hour at most (default 200)\n"
           "  --threads N              request threads (default: one per processor, at least 4)\n"
           "  --trusted-proxy CIDR[,CIDR]  reverse proxies whose X-Forwarded-For names the client; the\n"
           "                           limits and the log use that address (e.g. 127.0.0.1/32,::1)\n"
           "  --per-address N          connections open at once from one address, requests at once\n"
           "                           from one client behind a trusted proxy (default 16)\n"
           "  --newest-version N       tell older games that version N exists (default 1: no notice)\n"
           "  --closing-date YYYY-MM-DD  last day (UTC) whose scores count in the standings\n"
           "  --publisher-url URL      where the publisher button leads (default http://" KRUGLAUF_PUBLISHER_URL ")\n"
           "  --client-url URL         the game's own site and download (default http://" KRUGLAUF_CLIENT_URL ")\n"
           "  --base-url URL           this server as seen from outside, for links in mails\n"
           "                           (default http://HOST:PORT of --listen)\n"
           "  --web-root DIR           serve the game's web page from DIR (`make web` writes build-web) at /play/\n"
           "  --smtp-url URL           mail relay, e.g. smtp://localhost:25; without one, mail stays in\n"
           "                           the outbox table\n"
           "  --mail-from ADDRESS      sender of the server's mails (default kruglauf@localhost)\n"
           "  --smtp-user NAME         relay login; its password from KRUGLAUF_SMTP_PASSWORD\n"
           "  --hash-ops N             Argon2id passes (default 3)\n"
           "  --hash-mem-mib N         Argon2id memory in MiB (default 64)\n"
           "  --log-format text|json   one text line a request (default), or one JSON object a line with\n"
           "                           a request id, also sent back as X-Request-Id\n"
           "  --metrics-allow CIDR[,CIDR]  who may read /metrics besides loopback (repeatable)\n"
           "  --help                   this text\n"
           "\n"
           "The score reports are unscrambled with KRUGLAUF_SCRAMBLE_KEY (16 hex digits), else the built-in\n"
           "key, the same setting the game reads. A deleted member's address is kept in the audit as a\n"
           "BLAKE2b hash keyed with KRUGLAUF_ADDRESS_KEY (64 hex digits; the operator commands read it too),\n"
           "else with a random key kept in the database. Stops cleanly on SIGTERM or SIGINT.\n";
}

// A relative or empty XDG_DATA_HOME is passed over in favour of HOME. With HOME missing or empty
// too, the path becomes "./.local/share/kruglauf-server/scores.db", below the working directory.
std::string defaultDatabasePath(const std::function<const char*(const char*)>& env)
{
    const char* data = env("XDG_DATA_HOME");
    std::string base;
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = env("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/kruglauf-server/scores.db";
}

// Works in three passes: the environment, then the arguments, which may override it, then the
// defaults that depend on both. On false, `error` holds the message and `o` may be partly filled,
// so it must not be used.
bool parseServerOptions(const std::vector<std::string>& args, const std::function<const char*(const char*)>& env,
                        ServerOptions& o, std::string& error)
{
    const Config config = loadConfig([&env](const char* name) { return env(name); });
    o.settings.scrambleKey = config.scrambleKey;
    // Only a check, so that a mistyped key stops the start instead of going unnoticed; `parsed` is
    // thrown away, and the key in use is the one loadConfig returned above. An empty variable
    // passes as if unset.
    if (const char* key = env("KRUGLAUF_SCRAMBLE_KEY")) {
        std::array<uint8_t, 8> parsed{};
        if (*key && !parseScrambleKey(key, parsed)) {
            error = "KRUGLAUF_SCRAMBLE_KEY must be 16 hexadecimal digits";
            return false;
        }
    }
    o.settings.publisherUrl = withScheme(KRUGLAUF_PUBLISHER_URL);
    o.settings.clientUrl = withScheme(KRUGLAUF_CLIENT_URL);
    o.mail.from = "kruglauf@localhost";
    if (const char* pw = env("KRUGLAUF_SMTP_PASSWORD")) o.mail.password = pw;
    if (const char* key = env("KRUGLAUF_ADDRESS_KEY"); key && *key) {
        if (!Store::isAddressKey(key)) {
            error = "KRUGLAUF_ADDRESS_KEY must be 64 hexadecimal digits";
            return false;
        }
        o.settings.addressKey = key;
    }

    size_t i = 0;
    // A command counts only as the first argument. Later on, the same word would reach the last
    // branch below and be refused as an unknown option.
    if (!args.empty() && (args[0] == "add-member" || args[0] == "backup")) {
        o.command = args[0];
        i = 1;
    }
    std::vector<std::string> positional;
    std::string metricsAllow;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, even one that begins with a dash, and
        // moves `i` past it, so the loop does not read it again as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--db") {
            if (!value(o.db)) return false;
        } else if (a == "--nickname" && o.command == "add-member") {
            // Tied to add-member: with backup the option falls to the next branch, and without a
            // command to the last one, and both refuse it.
            if (!value(o.nickname)) return false;
        } else if (!o.command.empty()) {
            // This branch has to stand before the server options. It stops a command from silently
            // accepting settings it does not use, such as --rate, and collects everything without
            // a leading dash for the count after the loop.
            if (!a.empty() && a[0] == '-') {
                error = "unknown option for " + o.command + ": " + a;
                return false;
            }
            positional.push_back(a);
        } else if (a == "--listen") {
            if (!value(v)) return false;
            // The last colon splits host from port, because an IPv6 host has colons of its own:
            // "[::1]:8080" gives "[::1]" and 8080. Port 0 is accepted, and start then takes the
            // port that bind reports.
            const size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0 || !parseInt(v.substr(colon + 1), 0, 65535, n)) {
                error = "--listen wants HOST:PORT, e.g. 127.0.0.1:8080";
                return false;
            }
            o.host = v.substr(0, colon);
            // The socket wants the address without brackets, "::1"; the default base URL below
            // puts them back.
            if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') o.host = o.host.substr(1, o.host.size() - 2);
            o.port = static_cast<int>(n);
        } else if (a == "--accept-unverified") {
            o.settings.acceptUnverified = true;
        } else if (a == "--rate") {
            // The comma operator sets the message and returns false in one statement, here and in
            // the branches below. When the value is missing, this message replaces the one from
            // `value`.
            if (!value(v) || !parseInt(v, 0, 1000000, n)) return error = "--rate wants a number of requests a minute", false;
            o.settings.ratePerMinute = static_cast<int>(n);
        } else if (a == "--trusted-proxy") {
            // Stays empty when the value itself is missing, as the parser is then not called, and
            // the message ends without a colon.
            std::string why;
            if (!value(v) || !AddressRanges::parse(v, o.settings.trustedProxies, why))
                return error = "--trusted-proxy wants CIDR[,CIDR], e.g. 10.0.0.0/8,::1" + (why.empty() ? "" : ": " + why), false;
        } else if (a == "--per-address") {
            if (!value(v) || !parseInt(v, 1, 100000, n)) return error = "--per-address wants a number from 1", false;
            o.settings.connectionsPerAddress = static_cast<size_t>(n);
        } else if (a == "--mail-per-hour") {
            if (!value(v) || !parseInt(v, 1, 1000000, n)) return error = "--mail-per-hour wants a number from 1", false;
            o.settings.mailPerHour = static_cast<int>(n);
        } else if (a == "--threads") {
            if (!value(v) || !parseInt(v, 1, 1024, n)) return error = "--threads wants a number from 1 to 1024", false;
            o.threads = static_cast<size_t>(n);
        } else if (a == "--newest-version") {
            if (!value(v) || !parseInt(v, 1, 1000000, n)) return error = "--newest-version wants a number from 1", false;
            o.settings.newestVersion = static_cast<int32_t>(n);
        } else if (a == "--closing-date") {
            if (!value(v)) return false;
            // The result is the moment the day ends and not its start. ScoreService reports a
            // score as closed from that moment on, so scores of the named day still count.
            const auto end = endOfDay(v);
            if (!end) return error = "--closing-date wants YYYY-MM-DD", false;
            o.settings.closingAt = *end;
        } else if (a == "--publisher-url" || a == "--client-url" || a == "--base-url") {
            // Slashes at the end of the base URL go before the check, so links can be appended
            // with their own slash. A value of only scheme and slashes shrinks to "http:" and is
            // then refused.
            if (!value(v)) return false;
            while (a == "--base-url" && !v.empty() && v.back() == '/') v.pop_back();
            if (!isSafeUrl(v)) return error = a + " wants an http:// or https:// URL", false;
            (a == "--publisher-url" ? o.settings.publisherUrl : a == "--client-url" ? o.settings.clientUrl
                                                                                     : o.settings.baseUrl) = v;
        } else if (a == "--web-root") {
            if (!value(o.settings.webRoot)) return false;
            // Checked while parsing, so a wrong folder ends the program before the database is
            // opened or an address bound.
            if (!isWebRoot(o.settings.webRoot))
                return error = "--web-root wants the folder `make web` wrote (with index.html and kruglauf.wasm)", false;
        } else if (a == "--smtp-url") {
            if (!value(o.mail.smtpUrl)) return false;
            if (o.mail.smtpUrl.rfind("smtp://", 0) != 0 && o.mail.smtpUrl.rfind("smtps://", 0) != 0)
                return error = "--smtp-url wants smtp://HOST:PORT or smtps://HOST:PORT", false;
        } else if (a == "--mail-from") {
            if (!value(v) || !isValidEmail(v)) return error = "--mail-from wants an e-mail address", false;
            o.mail.from = v;
        } else if (a == "--smtp-user") {
            if (!value(o.mail.user)) return false;
        } else if (a == "--hash-ops") {
            if (!value(v) || !parseInt(v, 1, 100, n)) return error = "--hash-ops wants a number from 1 to 100", false;
            o.settings.hash.ops = static_cast<unsigned long long>(n);
        } else if (a == "--hash-mem-mib") {
            if (!value(v) || !parseInt(v, 1, 4096, n)) return error = "--hash-mem-mib wants 1 to 4096", false;
            // Converted to size_t before the shift, so the arithmetic is done in that type: 64 MiB
            // becomes 64 << 20 = 67108864 bytes.
            o.settings.hash.memBytes = static_cast<size_t>(n) << 20;
        } else if (a == "--log-format") {
            if (!value(v)) return false;
            const auto format = parseLogFormat(v);
            if (!format) return error = "--log-format wants text or json", false;
            o.settings.logFormat = *format;
        } else if (a == "--metrics-allow") {
            // Repeated, the lists add up.
            std::string why;
            if (!value(v)) return false;
            // The texts are joined with a comma and the whole list is parsed again, so a later
            // wrong entry is reported even when the earlier ones were fine.
            metricsAllow += (metricsAllow.empty() ? "" : ",") + v;
            if (!AddressRanges::parse(metricsAllow, o.settings.metricsAllow, why))
                return error = "--metrics-allow wants CIDR[,CIDR], e.g. 10.0.0.0/8,fd00::/8: " + why, false;
        } else {
            error = "unknown option " + a + " (see --help)";
            return false;
        }
    }
    // Counted after the loop, so options may stand before or after the address. With --help the
    // count is skipped, and "add-member --help" works without one.
    if (o.command == "add-member" && !o.help) {
        if (positional.size() != 1) return error = "add-member wants one e-mail address", false;
        o.email = positional[0];
    }
    if (o.command == "backup" && !o.help) {
        if (positional.size() != 1) return error = "backup wants one file to write", false;
        o.backupFile = positional[0];
    }
    if (o.db.empty()) o.db = defaultDatabasePath(env);
    if (o.settings.baseUrl.empty()) {
        const bool v6 = o.host.find(':') != std::string::npos;
        o.settings.baseUrl = "http://" + (v6 ? "[" + o.host + "]" : o.host) + ":" + std::to_string(o.port);
    }
    return true;
}

// Only stores its arguments; nothing is opened before start. An empty clock is replaced by
// unixNow, so the other code can call now_ without a test.
ServerHost::ServerHost(ServerOptions options, WebApp::Log log, WebApp::Clock now)
    : options_(std::move(options)), log_(std::move(log)), now_(now ? std::move(now) : WebApp::Clock(unixNow))
{
}

// Ends serving first, then the mailer, while the store it refers to still exists. After a normal
// run both have been stopped already, so their stop functions have to bear a second call.
ServerHost::~ServerHost()
{
    stop();
    if (mailer_) mailer_->stop();
}

// Each object refers to ones built before it, so the order is fixed: the mailer and application
// need the store, and the HTTP server needs the router with its routes installed. On false,
// `error` is set and the host may be half built, which serve, stop and the destructor allow for by
// testing the pointers.
bool ServerHost::start(std::string& error)
{
    if (!initCrypto()) return error = "libsodium cannot start", false;
    size_t threads = options_.threads;
    // hardware_concurrency may return 0 when the number is unknown; the maximum turns that, or 2
    // processors, into 4 threads, while 16 processors give 16. The store and the HTTP server below
    // both get this resolved number, not the option.
    if (threads == 0) threads = std::max<size_t>(4, std::thread::hardware_concurrency());
    try {
        // Opening and migrating report failure by exceptions, which end here as a message, so the
        // caller needs to look only at the result.
        store_ = std::make_unique<Store>(std::shared_ptr<Database>(openDatabase(options_.db)), threads + 4);
        store_->migrate();
        store_->setRankingEnd(options_.settings.closingAt);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const LogFormat format = options_.settings.logFormat;
    // Copied before the mailer is built from these options, so that links in mails lead to this
    // server's address and the lifetime they state is the one in the settings.
    options_.mail.baseUrl = options_.settings.baseUrl;
    options_.mail.resetSeconds = options_.settings.resetSeconds;
    // The callback holds copies of the log function and the format, not a pointer to this host, so
    // it does not depend on the host's members.
    mailer_ = std::make_unique<Mailer>(*store_, options_.mail, now_,
                                       [log = log_, format](const std::string& m) { log(formatMessageLog(format, m)); });
    app_ = std::make_unique<WebApp>(*store_, options_.settings, mailer_.get(), log_, now_);
    router_ = std::make_unique<http::Router>();
    app_->install(*router_);
    const ServerSettings& s = options_.settings;
    // The limits are filled by position, so this order has to follow the fields of HttpLimits. The
    // path near the end goes with the larger or smaller body size given for recordings after it.
    http_ = std::make_unique<HttpServer>(*router_, HttpLimits{s.maxBodyBytes, s.requestSeconds, s.idleSeconds,
                                                              s.connectionsPerAddress, s.maxConnections, threads,
                                                              s.trustedProxies, "/replay", s.maxReplayBytes});
    // Port 0 means failure, and bind has then written `error`. The mailer is started only after
    // this point, so an address already in use ends the start before any mail goes out.
    port_ = http_->bind(options_.host, options_.port, error);
    if (port_ == 0) return false;
    watchServer(app_->metrics(), *http_, *store_, *mailer_);
    mailer_->start();
    return true;
}

void ServerHost::serve()
{
    if (http_) http_->serve();
}

// Called from the signal thread while serve runs on the main thread, and again by the destructor;
// before start it does nothing.
void ServerHost::stop()
{
    if (http_) http_->stop();
}

// Checks everything it can before the database is opened, so bad input changes nothing. It returns
// 2 for such input and 1 when hashing, the store or a taken address or nickname ends the attempt.
int addMember(const ServerOptions& o, std::istream& in, std::ostream& out, std::ostream& err)
{
    const std::string email = normalizeEmail(o.email);
    if (!isValidEmail(email)) {
        err << "kruglauf-server: not a valid e-mail address (at most 64 characters)\n";
        return 2;
    }
    std::string password;
    std::getline(in, password);
    // Input with Windows line ends leaves a carriage return after getline, which would otherwise
    // become part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty() || password.size() > 16) {
        err << "kruglauf-server: the password on standard input must have 1 to 16 characters\n";
        return 2;
    }
    // Has to agree with ScoreService, which converts the game's Latin-1 password to UTF-8 before
    // verifying. A lone byte E9 is not valid UTF-8 and becomes C3 A9, while valid UTF-8 is hashed
    // as it is.
    if (!isValidUtf8(password)) password = latin1ToUtf8(password);
    // Four hex digits allow 65536 generated names. One that is in use already is not drawn again
    // but ends below as a taken nickname.
    std::string nickname = o.nickname.empty() ? "Player-" + randomToken().substr(0, 4) : o.nickname;
    if (!isAcceptableNickname(nickname)) {
        err << "kruglauf-server: a nickname has 2 to 24 characters, without @, <, > or &\n";
        return 2;
    }
    if (!initCrypto()) {
        err << "kruglauf-server: libsodium cannot start\n";
        return 1;
    }
    try {
        Store store(std::shared_ptr<Database>(openDatabase(o.db)), 2);
        // Brings the schema up to date, so a member can be added before the server has ever run on
        // this database.
        store.migrate();
        // The hash options are refused with a command, so the default limits apply. A server with
        // other limits renews the hash when the member's next score report passes the password
        // check.
        const auto hash = PasswordHasher(o.settings.hash).hash(password);
        if (!hash) {
            err << "kruglauf-server: not enough memory for the password hash\n";
            return 1;
        }
        int64_t id = 0;
        // Every case returns, so a new AddResult without a case here would end in the plain 1 at
        // the bottom, with no message.
        switch (store.addMember(email, nickname, *hash, unixNow(), &id)) {
        case Store::AddResult::Added: out << "member " << id << " added: " << maskEmail(email) << " as " << nickname << "\n"; return 0;
        case Store::AddResult::EmailTaken: err << "kruglauf-server: that address is a member already\n"; return 1;
        case Store::AddResult::NicknameTaken: err << "kruglauf-server: that nickname is taken\n"; return 1;
        }
    } catch (const std::exception& e) {
        err << "kruglauf-server: " << e.what() << "\n";
        return 1;
    }
    return 1;
}

// Replays a file without a store: it shows that the recording follows the rules and what it
// scores, but not that any registration matches it. The arguments still include the word "verify",
// hence the count of 2.
int verifyRecording(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2) {
        err << "usage: kruglauf-server verify FILE\n";
        return 2;
    }
    std::string error;
    const auto recording = replay::ReadFile(args[1], error);
    if (!recording) {
        err << "kruglauf-server: " << args[1] << ": " << error << "\n";
        return 1;
    }
    const ReplayVerdict v = ReplayForProof(*recording);
    if (!v.outcome.error.empty()) {
        err << "kruglauf-server: " << args[1] << ": " << v.outcome.error << "\n";
        return 1;
    }
    out << "score " << v.outcome.score << " level " << v.outcome.level << " frames " << v.outcome.frames << "\n";
    return 0;
}

int runServerMain(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // These commands have their own arguments, which parseServerOptions would refuse, so they are
    // sorted out first.
    if (!args.empty() && args[0] == "verify") return verifyRecording(args, std::cout, std::cerr);
    if (!args.empty() && isOperatorCommand(args[0]))
        return runOperatorCommand(args, [](const char* n) { return std::getenv(n); }, std::cout, std::cerr);
    ServerOptions options;
    std::string error;
    if (!parseServerOptions(args, [](const char* n) { return std::getenv(n); }, options, error)) {
        std::fprintf(stderr, "kruglauf-server: %s\n", error.c_str());
        return 2;
    }
    // Tested before the commands, so asking for help neither waits for a password nor writes a
    // backup. Help goes to standard output with code 0, a parsing error to standard error with 2.
    if (options.help) {
        std::fputs((usageText() + "\n" + operatorUsage()).c_str(), stdout);
        return 0;
    }
    if (options.command == "add-member") return addMember(options, std::cin, std::cout, std::cerr);
    if (options.command == "backup") return backupDatabase(options.db, options.backupFile, std::cout, std::cerr);

    // Every thread started from here on inherits the blocked signals; one thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before host.start, which starts the mailer. In a thread without the block, SIGTERM
    // would take its default action and end the process at once, instead of waiting for sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error, where the signal
    // would end the whole server.
    signal(SIGPIPE, SIG_IGN);

    const auto say = [format = options.settings.logFormat](const std::string& m) { logLine(formatMessageLog(format, m)); };
    // The host gets a copy of the options, so the originals can still be read for the message
    // below.
    ServerHost host(options, logLine);
    if (!host.start(error)) {
        std::fprintf(stderr, "kruglauf-server: %s\n", error.c_str());
        return 1;
    }
    // The port comes from the host and not from the options, so with port 0 the line names the one
    // really bound.
    say("kruglauf-server listening on " + options.host + ":" + std::to_string(host.port()) + " with " +
            openDatabase(options.db)->describe() +
            (options.mail.smtpUrl.empty() ? ", mail kept in the outbox" : ", mail through " + options.mail.smtpUrl));
    // Refers to `host` and `say` on this stack, so it must be joined before the function returns.
    // Its call of stop is what lets serve return after a signal.
    std::thread waiter([&host, &say, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        say(std::string("kruglauf-server: ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT") + ", stopping");
        host.stop();
    });
    host.serve();
    // serve() can also end on its own (a failed accept); the waiter is then woken by hand.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // If a signal had already ended serve, the extra SIGTERM finds the waiter past sigwait and,
    // being blocked there, does no harm. If serve ended on its own, it wakes the waiter, which
    // logs SIGTERM although none came from outside.
    waiter.join();
    // Stopped before the last line is logged and while the host still exists, so that messages
    // from the mailer's shutdown come ahead of "stopped".
    if (host.mailer()) host.mailer()->stop();
    say("kruglauf-server stopped");
    return 0;
}
