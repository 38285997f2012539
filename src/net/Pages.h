// The publisher's pages opened in the browser: their URLs, sending the game to a friend, and the
// member page.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "net/OnlineServices.h"

// Unescaped URLs. Typed values are placed with ProtectQueryValue, so that a '&', '#', '+' or '%'
// in them stays part of the value; the whole URL is escaped by openPage.
std::string publisherPageUrl(const Config& config, bool client);
std::string newMemberPageUrl(const Config& config);
std::string passwordPageUrl(const Config& config, const std::string& loginName);
std::string libraryPageUrl(const Config& config);
std::string versionPageUrl(const Config& config, int32_t versionCode);
std::string sendGameUrl(const Config& config, const std::string& computerIdText, int32_t gameNumber,
                        const std::string& sender, const std::string& recipient);
// The member page signed in by a one-time code; without a code, the page's own sign-in.
std::string memberPageUrl(const Config& config, const std::string& computerIdText, int32_t gameNumber,
                          const std::string& signinCode);

// Asks the score host, by a POST on a connection of its own, for a code that signs the member in
// once within a minute. None when the server cannot be reached, refuses the login or answers
// anything but a code.
std::optional<std::string> RequestSigninCode(const OnlineServices& online, const std::string& loginName,
                                             const std::string& password);

// The URL with the page's language asked for ("de" or "en"; any other code leaves it as it is).
std::string inLanguage(const std::string& url, const std::string& code);

// Adds the game's language (the table's "[lang_code]"), escapes the URL (CanonicalizeUrl) and
// opens it in the browser; should the escaped form not fit the URL buffer, the URL is opened as
// it is.
void openPage(const OnlineServices& online, const std::string& url);

// Identity first, then the send-game URL on webHost in the browser. The answer is never read.
void SendGameToFriend(const OnlineServices& online, int32_t gameNumber, const std::string& sender,
                      const std::string& recipient);
// Identity first, then the member page on webHost in the browser, signed in by a one-time code:
// the password never goes into an address.
void OpenMemberPage(const OnlineServices& online, int32_t gameNumber, const std::string& loginName,
                    const std::string& password);
