// Checks in the order that reveals the least: the form and its integrity first (refused without
// saying why), then the member, then the password.
#include "server/ScoreService.h"

#include "net/ScoreReport.h"
#include "platform/Latin1.h"
#include "server/Text.h"

static_assert(reply_status::Closed == kClosedStatus, "the program reads the closed reply by this number");

ScoreOutcome ScoreService::handle(std::string_view body, const std::string& client)
{
    ScoreOutcome out;
    ReportForm form;
    FormFault fault = DecodeReportForm(body, key_, form);
    if (fault == FormFault::None) fault = CheckReportForm(form, gameId_);
    if (fault != FormFault::None) {
        out.logNote = FormFaultName(fault);
        return out;
    }
    // Plausibility, proven or not: no level gives its guests' time bonus and its own bonus in
    // less than about three seconds of play, far below this rate even on the fullest level.
    constexpr int64_t kMaxPointsPerSecond = 1000;
    if (form.bestGamePlayTime < 0 || form.totalPlayTime < form.bestGamePlayTime) {
        out.logNote = "the game's play time is beyond the total";
        return out;
    }
    if (int64_t{form.score} > kMaxPointsPerSecond * (int64_t{form.bestGamePlayTime} / 1000 + 1)) {
        out.logNote = "more points than the rules give in " + std::to_string(form.bestGamePlayTime) + " ms";
        return out;
    }
    const std::string email = normalizeEmail(latin1ToUtf8(form.loginName));
    const auto member = store_.memberByEmail(email);
    if (!member) {
        out.status = reply_status::NewMember;
        out.logNote = "unknown member";
        return out;
    }
    if (const int64_t wait = throttle_.waitSeconds(email, client)) {
        // Not checked at all, so that guessing gains nothing; the game lets its player try again.
        out.logNote = "password tries for member " + std::to_string(member->id) + " paused " + std::to_string(wait) + "s";
        return out;
    }
    // The game's texts are Latin-1; passwords chosen on the web are hashed as UTF-8.
    const std::string password = latin1ToUtf8(form.password);
    if (!hasher_.verify(member->passwordHash, password)) {
        throttle_.failed(email, client);
        out.status = reply_status::Password;
        out.logNote = "wrong password for member " + std::to_string(member->id);
        return out;
    }
    throttle_.succeeded(email, client);
    if (hasher_.needsRehash(member->passwordHash)) {
        if (auto fresh = hasher_.hash(password)) store_.setPasswordHash(member->id, *fresh);
    }
    ScoreRecord record;
    record.memberId = member->id;
    record.score = form.score;
    record.computerId = latin1ToUtf8(form.computerId);
    record.system = latin1ToUtf8(form.system);
    record.playTimeMs = form.bestGamePlayTime;
    record.totalPlayTimeMs = form.totalPlayTime;
    record.speed = form.speed;
    record.checksum = form.checksum;
    record.fileSize = form.fileSize;
    record.createdAt = now_();
    out.scoreId = store_.addScore(record);
    const auto end = store_.rankingEnd();
    out.status = end && record.createdAt >= *end ? reply_status::Closed : reply_status::Registered;
    out.logNote = "member " + std::to_string(member->id) + " score " + std::to_string(form.score);
    return out;
}

std::string ScoreService::reply(int status) const
{
    return std::to_string(status) + "\r\n" + std::to_string(newestVersion_) + "\r\n";
}
