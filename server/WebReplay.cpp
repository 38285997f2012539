// Recorded games: the program posts the game of a registered score as its proof; the standings
// offer the best proven games for download.
#include "server/WebRoutes.h"

#include "game/Recording.h"

void installReplayRoutes(WebRoutes& routes)
{
    ProofService& proofs = routes.ctx.proofs;
    routes.raw("POST", "/replay", [&proofs](const http::Request& req, http::Response& res) {
        const ProofService::Answer answer = proofs.handle(req.body);
        res.note = answer.logNote;
        res.status = 200;
        res.setContent(ProofService::reply(answer), "text/plain; charset=utf-8");
    });
    Store& store = routes.ctx.store;
    // ?place=N: the recording of the N-th place of the all-time board's proven games (1 to 10).
    routes.raw("GET", "/replay/game", [&store](const http::Request& req, http::Response& res) {
        const std::string place = req.param("place");
        const int n = place.size() == 1 && place[0] >= '1' && place[0] <= '9' ? place[0] - '0'
                      : place == "10"                                         ? 10
                                                                              : 0;
        const auto games = n > 0 ? store.topProvenGames(10) : std::vector<Store::ProvenGame>{};
        for (const Store::ProvenGame& g : games) {
            if (g.place != n) continue;
            const std::string bytes = PublishedRecording(g.recordingHex, g.nickname);
            if (bytes.empty()) break;
            res.status = 200;
            res.setHeader("Content-Disposition", "attachment; filename=\"place-" + std::to_string(n) + "-" +
                                                     std::to_string(g.score) + replay::kFileSuffix + "\"");
            res.setContent(bytes, replay::kMimeType);
            return;
        }
        res.status = 404;
        res.setContent("no such recording\n", "text/plain; charset=utf-8");
    });
}
