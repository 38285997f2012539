// The standings: the best score of each member, all time or one month, up to the closing date.
#include "server/Text.h"
#include "server/WebApp.h"
#include "server/WebRoutes.h"

namespace {
void standings(const WebContext& ctx, Call& c)
{
    const int64_t now = ctx.now();
    const auto closingAt = ctx.settings.closingAt;
    views::Standings s;
    s.now = now;
    s.closingAt = closingAt;
    TimeRange range;
    const std::string month = c.param("month");
    s.heading = c.t.allTime.str();
    s.currentHref = "/";
    if (!month.empty()) {
        const auto r = monthRange(month);
        if (!r) return c.message(404, c.t.notFound, c.t.notFound, c.t.noStandingsForMonth);
        range = *r;
        int y;
        unsigned mo, d;
        civilFromDays(r->from / 86400, y, mo, d);
        s.heading = views::monthLabel(c.t, y, mo);
        s.currentHref = "/?month=" + month;
    }
    if (closingAt) range.to = std::min(range.to, *closingAt);
    s.periods.emplace_back(c.t.allTime.str(), "/");
    // This month and the two before it (or the last three months of a closed competition).
    int64_t anchor = closingAt ? std::min(now, *closingAt - 1) : now;
    for (int k = 0; k < 3; ++k) {
        const TimeRange m = monthOf(anchor);
        int y;
        unsigned mo, d;
        civilFromDays(m.from / 86400, y, mo, d);
        s.periods.emplace_back(views::monthLabel(c.t, y, mo), "/?month=" + formatMonth(y, mo));
        anchor = m.from - 1;
    }
    s.rows = range.from < range.to ? ctx.store.standings(range, 100) : std::vector<StandingRow>{};
    c.show(200, c.t.standingsTitle, s);
}
}  // namespace

void installStandingsRoutes(WebRoutes& routes)
{
    const WebContext& ctx = routes.ctx;
    routes.get("/", [&ctx](Call& c) { standings(ctx, c); });
}
