// The standings: one board (all time, a month or an ISO week) in pages of 50, read from the
// stored best scores, up to the closing date.
#include "server/Boards.h"
#include "server/Text.h"
#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {
constexpr size_t kPageRows = 50;
// Bounds the digits askedPage reads and so the offset standings() computes: at most 99,999 * 50 =
// 4,999,950 rows.
constexpr int64_t kMaxPage = 100000;

// The period packs the year and the month or week into one number: 202403 splits into 2024 and 3.
// The all-time board leaves the switch and gets its text from the last return, so its split values
// go unused.
std::string label(const Texts& t, const Board& b)
{
    const int year = static_cast<int>(b.period / 100);
    const auto n = static_cast<unsigned>(b.period % 100);
    switch (b.kind) {
    case BoardKind::AllTime: break;
    case BoardKind::Month: return views::monthLabel(t, year, n);
    case BoardKind::Week: return views::weekLabel(t, year, n);
    }
    return t.allTime.str();
}

// Page 1 is left out of the link, so the first page of a board has one address however it is
// reached. The page is joined with "?" on the all-time board, where no query precedes it, and with
// "&" after a month or week.
std::string hrefOf(const Board& b, int64_t page)
{
    std::string href = "/";
    if (b.kind == BoardKind::Month) href += "?month=" + boardName(b);
    if (b.kind == BoardKind::Week) href += "?week=" + boardName(b);
    if (page > 1) href += std::string(b.kind == BoardKind::AllTime ? "?" : "&") + "page=" + std::to_string(page);
    return href;
}

// The board a query asks for: nothing, ?month=YYYY-MM or ?week=YYYY-Www.
std::optional<Board> askedBoard(const Call& c)
{
    const std::string month = c.param("month"), week = c.param("week");
    if (month.empty() && week.empty()) return Board{};
    if (!month.empty() && !week.empty()) return std::nullopt;
    const auto b = parseBoard(month.empty() ? week : month);
    // The kind must fit the parameter it came by: a week's name under ?month= parses as a board
    // but is refused here, as is a month's name under ?week=.
    if (!b || (b->kind == BoardKind::Month) != !month.empty()) return std::nullopt;
    return b;
}

// A missing page means page 1; none means the text is no page from 1 to kMaxPage. Leading zeros
// pass, so "007" is page 7.
std::optional<int64_t> askedPage(const Call& c)
{
    const std::string text = c.param("page");
    if (text.empty()) return 1;
    int64_t page = 0;
    for (char ch : text) {
        // The size is tested before the next digit is added, so the value never exceeds 100,000 *
        // 10 + 9 and cannot overflow, however long the text is.
        if (ch < '0' || ch > '9' || page > kMaxPage) return std::nullopt;
        page = page * 10 + (ch - '0');
    }
    if (page < 1 || page > kMaxPage) return std::nullopt;
    return page;
}

// Settles board and page first and answers 404 if either is refused, before the store is read. The
// rest fills one view, which is shown at the very end; the early returns send their own page
// instead.
void standings(const WebContext& ctx, Call& c)
{
    const int64_t now = ctx.now();
    const auto closingAt = ctx.settings.closingAt;
    const auto board = askedBoard(c);
    const auto page = askedPage(c);
    if (!board || !page) return c.message(404, c.t.notFound, c.t.notFound, c.t.noStandingsForBoard);
    views::Standings s;
    s.now = now;
    s.closingAt = closingAt;
    s.playInBrowser = !ctx.settings.webRoot.empty();
    s.heading = label(c.t, *board);
    s.currentHref = hrefOf(*board, 1);
    s.page = *page;
    // The tabs: all time, this month and the two before, this week and the one before (or those
    // of the last day of a closed competition).
    const int64_t anchor = closingAt ? std::min(now, *closingAt - 1) : now;
    s.periods.emplace_back(c.t.allTime.str(), "/");
    Board month = monthBoardOf(anchor), week = weekBoardOf(anchor);
    // The loop's step moves on to the previous board after the tab is added, so the list starts
    // with the anchor's own month and runs backwards.
    for (int k = 0; k < 3; ++k, month = previousBoard(month))
        s.periods.emplace_back(label(c.t, month), hrefOf(month, 1));
    for (int k = 0; k < 2; ++k, week = previousBoard(week)) s.periods.emplace_back(label(c.t, week), hrefOf(week, 1));
    // One row more than a page tells whether another page follows.
    const size_t offset = static_cast<size_t>(*page - 1) * kPageRows;
    s.rows = ctx.store.boardPage(*board, !ctx.settings.acceptUnverified, offset, kPageRows + 1);
    // An empty first page is a valid board without games yet; an empty later page lies past the
    // end and is not found.
    if (s.rows.empty() && *page > 1) return c.message(404, c.t.notFound, c.t.notFound, c.t.noStandingsForBoard);
    // The extra row is taken off again before showing. A board with exactly 50 rows returns no
    // 51st and so gets no link to a second page.
    if (s.rows.size() > kPageRows) {
        s.rows.pop_back();
        s.nextHref = hrefOf(*board, *page + 1);
    }
    if (*page > 1) s.previousHref = hrefOf(*board, *page - 1);
    s.provenOnly = !ctx.settings.acceptUnverified;
    // The notice depends on who is signed in, so this answer must not be kept by a cache and shown
    // to others.
    if (const auto reader = signedInMember(ctx, c.req); reader && !reader->confirmed) {
        s.awaitingConfirmation = true;
        c.res.setHeader("Cache-Control", "no-store");
    }
    // The link carries only the place. The download route reads the same list of ten again, so a
    // place can lead to another game once the list has changed.
    if (*board == Board{} && *page == 1)
        for (const Store::ProvenGame& g : ctx.store.topProvenGames(10))
            s.provenGames.push_back({g.place, g.nickname, g.score, "/replay/game?place=" + std::to_string(g.place)});
    c.show(200, c.t.standingsTitle, s);
}
}  // namespace

void installStandingsRoutes(WebRoutes& routes)
{
    // The handler captures the context itself by reference, not the WebRoutes object, so the
    // context must live as long as the router can call the handler.
    const WebContext& ctx = routes.ctx;
    routes.get("/", [&ctx](Call& c) { standings(ctx, c); });
}
