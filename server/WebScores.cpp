// The game's score request: the reply is the short status text the program reads, never a page.
#include "server/WebRoutes.h"

void installScoreRoutes(WebRoutes& routes)
{
    ScoreService& scores = routes.ctx.scores;
    Metrics& metrics = routes.ctx.metrics;
    routes.raw("POST", "/r0005.asp", [&scores, &metrics](const http::Request& req, http::Response& res) {
        const ScoreOutcome outcome = scores.handle(req.body, req.client);
        metrics.registration(outcome.status);
        res.note = outcome.logNote;
        res.status = 200;
        res.setContent(scores.reply(outcome.status), "text/plain; charset=us-ascii");
    });
}
