// The score server's decoder of a posted report, on hostile bytes: a decoded report encodes and
// decodes again to the same values, and the checks never read past what decoding produced.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/ScoreForm.h"

namespace {
const ScrambleKey kKey = {0x5B, 0x3A, 0x9C, 0x1D, 0x7E, 0x2F, 0x48, 0x60};

bool same(const ReportForm& a, const ReportForm& b)
{
    return a.loginName == b.loginName && a.gameId == b.gameId && a.password == b.password && a.score == b.score &&
           a.bestGamePlayTime == b.bestGamePlayTime && a.totalPlayTime == b.totalPlayTime && a.speed == b.speed &&
           a.system == b.system && a.checksum == b.checksum && a.fileSize == b.fileSize &&
           a.scoreAndName == b.scoreAndName && a.sizePlusScore == b.sizePlusScore && a.computerId == b.computerId &&
           a.reservedNumber == b.reservedNumber && a.counterWord == b.counterWord &&
           a.counterCheck == b.counterCheck && a.reservedText1 == b.reservedText1 &&
           a.reservedText2 == b.reservedText2 && a.reservedText3 == b.reservedText3;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    ReportForm form;
    if (DecodeReportForm(body, kKey, form) != FormFault::None) return 0;
    if (form.loginName.size() > kMaxFormText || form.system.size() > kMaxFormText) __builtin_trap();
    const FormFault fault = CheckReportForm(form, 28);
    ReportForm again;
    if (DecodeReportForm(EncodeReportForm(form, kKey), kKey, again) != FormFault::None || !same(form, again))
        __builtin_trap();
    if (CheckReportForm(again, 28) != fault) __builtin_trap();
    return 0;
}
