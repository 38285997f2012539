// Pages the game opens for its own sake: its web buttons (the publisher's redirect page), the
// page for a missing web library, and the version check.
#include "server/WebApp.h"
#include "server/WebRoutes.h"

void installGamePageRoutes(WebRoutes& routes)
{
    const WebContext& ctx = routes.ctx;

    routes.get("/redirect.asp", [&ctx](Call& c) {
        const std::string button = c.param("button");
        if (c.param("gameid") != std::to_string(ctx.settings.gameId))
            c.message(404, c.t.notFound, c.t.notFound, c.t.noPageForGame);
        else if (button == "new_user")
            c.redirect("/signup");
        else if (button == "brewco")
            c.redirect(ctx.settings.publisherUrl, 302);
        else if (button == "client")
            c.redirect(ctx.settings.clientUrl, 302);
        else
            c.message(404, c.t.notFound, c.t.notFound, c.t.noPageForButton);
    });

    routes.get("/dll/", [](Call& c) { c.show(200, c.t.libraryTitle, views::Library{}); });

    routes.get("/version.asp", [&ctx](Call& c) {
        // The game asks with the version code the server gave it as "gameid".
        const std::string asked = c.param("gameid");
        int32_t code = 0;
        for (char ch : asked) {
            if (ch < '0' || ch > '9' || code > 100000) {
                code = 0;
                break;
            }
            code = code * 10 + (ch - '0');
        }
        c.show(200, c.t.versionTitle, views::Version{code, ctx.settings.newestVersion, ctx.settings.clientUrl});
    });
}
