// libcurl backend of HttpClient: one request at a time on a reused easy handle.
#include "platform/curl/CurlHttpClient.h"

#include <curl/curl.h>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
struct Sink {
    std::string* body;
    size_t limit;
    bool cut = false;
};

// Notes whether the last header block arrived whole: libcurl reports a connection closed in the
// middle of the headers as a complete exchange with the status line's code and an empty body.
size_t headerLine(char* data, size_t size, size_t count, void* user)
{
    bool& complete = *static_cast<bool*>(user);
    const size_t n = size * count;
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) complete = false;  // a new (final or interim) block
    if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n')) complete = true;
    return n;
}

size_t collect(char* data, size_t size, size_t count, void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    const size_t n = size * count;
    const size_t room = sink.limit - sink.body->size();
    if (n > room) {
        // Enough read: keep what fits and end the transfer here.
        sink.body->append(data, room);
        sink.cut = true;
        return 0;
    }
    sink.body->append(data, n);
    return n;
}

bool globalInit()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}
}  // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Timeouts{}) {}

CurlHttpClient::CurlHttpClient(Timeouts timeouts) : timeouts_(timeouts)
{
    if (globalInit()) handle_ = curl_easy_init();
}

CurlHttpClient::~CurlHttpClient()
{
    if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

namespace {
// Progress calls come several times a second also while nothing moves; a non-zero answer ends
// the exchange.
int progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}
}  // namespace

int CurlHttpClient::failureNumber(int curlCode)
{
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return HttpError::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Timeout;
    default:
        return HttpError::OtherBase + curlCode;
    }
}

HttpClient::Response CurlHttpClient::send(const Request& request)
{
    Response response;
    CURL* curl = static_cast<CURL*>(handle_);
    if (!curl) {
        response.error = HttpError::OtherBase + CURLE_FAILED_INIT;
        response.errorText = "the HTTP library could not be started";
        return response;
    }
    curl_easy_reset(curl);

    // "https://name[:port]" asks for TLS: the certificate is checked against the system's store, or
    // against the file KRUGLAUF_CA_FILE names (a private or test authority).
    const bool tls = request.host.rfind("https://", 0) == 0;
    const std::string url = (tls ? request.host : "http://" + request.host) + request.path;
    char errorBuffer[CURL_ERROR_SIZE] = "";
    Sink sink{&response.body, request.maxReplyBytes};

    curl_slist* headers = nullptr;
    for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    // No "Expect: 100-continue" round trip and no accept types: the request carries only what we give it.
    headers = curl_slist_append(headers, "Expect:");
    headers = curl_slist_append(headers, "Accept:");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
    if (tls) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (const char* ca = std::getenv("KRUGLAUF_CA_FILE"); ca && *ca) curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     request.timeoutMs > 0 ? std::min(request.timeoutMs, timeouts_.totalMs) : timeouts_.totalMs);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VaveDava");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    bool headComplete = false;
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headComplete);
    if (request.cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
    }
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);

    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.cut)) {
        response.error = failureNumber(rc);
        response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        response.body.clear();
        return response;
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code <= 0 || !headComplete) {
        response.error = HttpError::InvalidResponse;
        response.errorText = code <= 0 ? "no HTTP status in the reply" : "the reply ended inside its headers";
        response.body.clear();
        return response;
    }
    response.httpStatus = static_cast<int>(code);
    return response;
}

HttpClient::Response CurlHttpClient::reach(const std::string& host, long timeoutMs)
{
    Response response;
    // A handle of its own, cleaned up at once, so that the connection is closed and never
    // taken for the report's exchange.
    CURL* curl = handle_ ? curl_easy_init() : nullptr;
    if (!curl) return response;  // cannot tell; the exchange itself will say
    const bool tls = host.rfind("https://", 0) == 0;
    const std::string url = (tls ? host : "http://" + host) + "/";
    char errorBuffer[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
    // Nothing is sent on this connection: the exchange that follows checks the certificate.
    if (tls) curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, timeouts_.connectMs));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
        response.error = failureNumber(rc);
        response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
    }
    curl_easy_cleanup(curl);
    return response;
}

std::unique_ptr<HttpClient> createCurlHttpClient()
{
    auto client = std::make_unique<CurlHttpClient>();
    if (!client->usable()) return nullptr;
    return client;
}
