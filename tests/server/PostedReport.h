// A score report form as the program posts it, shared by the server's tests and its benchmark.
#pragma once
#include <climits>
#include <cstdint>
#include <string>

#include "engine/CounterWords.h"
#include "net/ScoreForm.h"
#include "net/ScoreReport.h"

// The form body of a valid report of `score` for the member `email`, scrambled with `key`.
// Without play times given, one the score is plausible for.
inline std::string postedReport(const std::string& email, const std::string& password, int32_t score,
                                const ScrambleKey& key, const std::string& machine = "", int32_t playMs = -1,
                                int32_t totalMs = -1)
{
    ScoreReport r;
    r.loginName = email;
    r.password = password;
    r.gameId = 28;
    r.score = score;
    // A play time the score is plausible for, as the program's own stopwatch gives it.
    r.bestGamePlayTime = score > 0 ? score : 0;
    r.totalPlayTime = r.bestGamePlayTime < INT32_MAX - 1000 ? r.bestGamePlayTime + 1000 : INT32_MAX;
    if (playMs >= 0) r.bestGamePlayTime = playMs;
    if (totalMs >= 0) r.totalPlayTime = totalMs;
    r.counterWord = counter_words::Encode(score);
    r.counterCheck = counter_words::CheckOf(r.counterWord);
    MachineFacts m;
    m.description = machine;
    return BuildReportForm(r, m, "12345678-1234-5678-0123-456789ABCDEF", key);
}

// The machine line the program sends on a typical player's computer.
inline const std::string kPostedMachine = "CPU INTEL PENTIUM Ver 6.1 Build 0";
