// The standings' boards: all time, a calendar month or an ISO week, all in UTC. A board is named
// in addresses as "" (all time), "2026-12" (a month) or "2026-W51" (a week).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/Store.h"

enum class BoardKind : int64_t { AllTime = 0, Month = 1, Week = 2 };

struct Board {
    BoardKind kind = BoardKind::AllTime;
    int64_t period = 0;  // 0; year * 100 + month; ISO year * 100 + ISO week
    bool operator==(const Board&) const = default;
};

Board monthBoardOf(int64_t unixSeconds);
Board weekBoardOf(int64_t unixSeconds);
std::optional<Board> parseBoard(std::string_view name);
std::string boardName(Board board);
TimeRange boardRange(Board board);
// The board of the same kind just before this one (all time has none: itself).
Board previousBoard(Board board);
