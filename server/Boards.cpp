/*
 * Turns UTC times and address names into standings periods and back. A Board packs its period as
 * year * 100 + n, which boardName and boardRange split again. parseBoard checks a week by sending
 * it through boardRange and weekBoardOf, and previousBoard asks for the board one second before a
 * range begins.
 */
#include "server/Boards.h"

#include <cstdio>

#include "server/Text.h"

namespace {
// Rounds down where plain division rounds toward zero, so times before 1970 land on the right day:
// -1 / 86400 is 0, and the remainder with differing signs takes it to -1.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Monday is 0; 1970-01-01 was a Thursday.
int64_t weekday(int64_t day) { return ((day + 3) % 7 + 7) % 7; }

// The sum is not checked for overflow, so text must be short; parseBoard passes at most four
// characters.
bool digits(std::string_view text, int& value)
{
    value = 0;
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The Monday that starts week 1 of an ISO year: the week that holds 4 January.
int64_t firstIsoMonday(int year)
{
    const int64_t jan4 = daysFromCivil(year, 1, 4);
    return jan4 - weekday(jan4);
}
}  // namespace

Board monthBoardOf(int64_t t)
{
    int y;
    unsigned m, d;
    civilFromDays(floorDiv(t, 86400), y, m, d);
    return Board{BoardKind::Month, int64_t{y} * 100 + m};
}

Board weekBoardOf(int64_t t)
{
    const int64_t day = floorDiv(t, 86400);
    // 1 January 2027 is a Friday: its Thursday is 31 December 2026, 364 days after 1 January, so
    // 364 / 7 + 1 gives 2026-W53.
    const int64_t thursday = day - weekday(day) + 3;  // its year is the week's ISO year
    int y;
    unsigned m, d;
    civilFromDays(thursday, y, m, d);
    const int64_t week = (thursday - daysFromCivil(y, 1, 1)) / 7 + 1;
    return Board{BoardKind::Week, int64_t{y} * 100 + week};
}

std::optional<Board> parseBoard(std::string_view name)
{
    if (name.empty()) return Board{};
    int year = 0, n = 0;
    if (name.size() == 7 && name[4] == '-' && digits(name.substr(0, 4), year) && digits(name.substr(5, 2), n) &&
        n >= 1 && n <= 12 && year >= 1970)
        return Board{BoardKind::Month, int64_t{year} * 100 + n};
    if (name.size() == 8 && name[4] == '-' && name[5] == 'W' && digits(name.substr(0, 4), year) &&
        digits(name.substr(6, 2), n) && n >= 1 && year >= 1970) {
        // The start of 2025-W53 would be 29 December 2025, which weekBoardOf puts in 2026-W01, so
        // the round trip refuses it. Numbers 54 to 99 fail the same way.
        const Board b{BoardKind::Week, int64_t{year} * 100 + n};
        // Week 53 exists only in some years.
        if (weekBoardOf(boardRange(b).from) == b) return b;
    }
    return std::nullopt;
}

std::string boardName(Board b)
{
    const int year = static_cast<int>(b.period / 100), n = static_cast<int>(b.period % 100);
    switch (b.kind) {
    case BoardKind::AllTime: return "";
    case BoardKind::Month: return formatMonth(year, static_cast<unsigned>(n));
    case BoardKind::Week: {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-W%02d", year, n);
        return text;
    }
    }
    return "";
}

TimeRange boardRange(Board b)
{
    const int year = static_cast<int>(b.period / 100), n = static_cast<int>(b.period % 100);
    switch (b.kind) {
    case BoardKind::AllTime: return TimeRange{};
    case BoardKind::Month: return *monthRange(formatMonth(year, static_cast<unsigned>(n)));
    case BoardKind::Week: {
        const int64_t monday = firstIsoMonday(year) + 7 * (n - 1);
        return TimeRange{monday * 86400, (monday + 7) * 86400};
    }
    }
    return TimeRange{};
}

Board previousBoard(Board b)
{
    if (b.kind == BoardKind::Month) return monthBoardOf(boardRange(b).from - 1);
    if (b.kind == BoardKind::Week) return weekBoardOf(boardRange(b).from - 1);
    return b;
}
