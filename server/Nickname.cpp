// The Unicode work is ICU's: its NFKC case folding, its character properties and its spoof
// checker's skeletons.
#include "server/Nickname.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>
#include <unicode/uversion.h>

#include <memory>

#include "server/Text.h"

namespace {
struct SpoofCloser {
    void operator()(USpoofChecker* c) const { uspoof_close(c); }
};

// One checker for the process; ICU allows skeletons from several threads on a checker that is
// not changed after it is opened.
const USpoofChecker* spoofChecker()
{
    static const std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, SpoofCloser> c(uspoof_open(&status));
        if (U_FAILURE(status)) c.reset();
        return c;
    }();
    return checker.get();
}

bool isRefusedCodePoint(UChar32 c)
{
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    default: return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}
}  // namespace

bool isAcceptableNickname(std::string_view nickname)
{
    if (!isValidNickname(nickname)) return false;
    const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(nickname.data(), static_cast<int32_t>(nickname.size())));
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        if (isRefusedCodePoint(text.char32At(i))) return false;
    return true;
}

NicknameForms nicknameForms(std::string_view nickname)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const USpoofChecker* checker = spoofChecker();
    if (U_FAILURE(status) || !checker) return {};
    const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(nickname.data(), static_cast<int32_t>(nickname.size())));
    const icu::UnicodeString key = fold->normalize(text, status);
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker, 0, key, skeleton, &status);
    if (U_FAILURE(status)) return {};
    // The skeleton of a folded key can hold capitals again (a confusable's prototype); fold once
    // more so that case never tells two skeletons apart.
    const icu::UnicodeString foldedSkeleton = fold->normalize(skeleton, status);
    if (U_FAILURE(status)) return {};
    return NicknameForms{toUtf8(key), toUtf8(foldedSkeleton)};
}

std::string nicknameFormsVersion()
{
    UVersionInfo icu, unicode;
    u_getVersion(icu);
    u_getUnicodeVersion(unicode);
    char icuText[U_MAX_VERSION_STRING_LENGTH], unicodeText[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(icu, icuText);
    u_versionToString(unicode, unicodeText);
    return std::string("icu ") + icuText + " unicode " + unicodeText;
}
