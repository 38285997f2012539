// One fetch per request; a failure without an HTTP status becomes the cannot-connect or timeout
// number, as the desktop's client reports them.
#include "platform/web/WebHttpClient.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

// Writes the status (or a negative failure: -1 cannot connect, -2 timeout) and returns a malloc'd
// body of *length bytes (Latin-1 bytes as the server sent them).
// clang-format off
EM_ASYNC_JS(char*, kr_fetch, (const char* method, const char* host, const char* path, const char* headers,
                              const char* body, int bodyLength, int maxBytes, int timeoutMs, int* status, int* length), {
    const r = await KR.fetch(UTF8ToString(method), UTF8ToString(host), UTF8ToString(path), UTF8ToString(headers),
                             HEAPU8.slice(body, body + bodyLength), maxBytes, timeoutMs);
    HEAP32[status >> 2] = r.status;
    HEAP32[length >> 2] = r.body.length;
    const p = _malloc(r.body.length + 1);
    HEAPU8.set(r.body, p);
    return p;
});
// clang-format on

HttpClient::Response WebHttpClient::send(const Request& request)
{
    Response response;
    std::string headers;
    for (const std::string& h : request.headers) headers += h + "\n";
    int status = 0, length = 0;
    char* body = kr_fetch(request.method.c_str(), request.host.c_str(), request.path.c_str(), headers.c_str(),
                          request.body.data(), int(request.body.size()), int(request.maxReplyBytes), timeoutMs,
                          &status, &length);
    if (status == -2) {
        response.error = HttpError::Timeout;
        response.errorText = "the server did not answer in time";
    } else if (status <= 0) {
        response.error = HttpError::CannotConnect;
        response.errorText = "the server could not be reached";
    } else {
        response.httpStatus = status;
        response.body.assign(body, size_t(length));
    }
    std::free(body);
    return response;
}
