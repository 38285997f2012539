// libcurl's version for the program's --version text.
#include <curl/curl.h>

#include "platform/curl/CurlHttpClient.h"

std::string curlLibraryVersion()
{
    // Fixed at compile time, while curl_version_info() answers for the library loaded at run time.
    const std::string built = LIBCURL_VERSION;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // Without run-time information the built version stands in, so no suffix is added.
    const std::string loaded = info && info->version ? info->version : built;
    std::string text = "libcurl " + built;
    if (loaded != built) text += " (running " + loaded + ")";
    return text;
}
