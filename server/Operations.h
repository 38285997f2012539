// What operators and their monitoring use: /healthz (a database round trip), /metrics (answered
// only to loopback and the configured ranges), and the counting of every request. These are
// middleware, so that the health check and the scrape never count against the rate limit.
#pragma once
#include "server/Http.h"
#include "server/HttpServer.h"
#include "server/Mailer.h"
#include "server/Metrics.h"
#include "server/Network.h"
#include "server/Store.h"

// Counts every request by route and status with its time; outermost, so nothing escapes it.
http::Middleware countRequests(Metrics& metrics);
// Answers GET /healthz and, to allowed clients, GET /metrics; passes everything else on (a
// stranger's /metrics then finds no page).
http::Middleware operationsPages(Store& store, const Metrics& metrics, AddressRanges metricsAllow);
// The values read at each scrape: connections, the database pool, the mail counts and outbox.
void watchServer(Metrics& metrics, const HttpServer& http, Store& store, const Mailer& mailer);
