#!/usr/bin/env bash
# The server program itself: --help, add-member (the password never printed), a bad command line,
# a backup taken while serving, one log line per request on a real port, and SIGTERM finishing a request in flight.
set -euo pipefail
server=$1
work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log" >&2; exit 1; }

# Read whole before grep: grep -q leaving early would break the pipe under pipefail.
"$server" --help >"$work/help" || fail "--help failed"
grep -q -- '--listen HOST:PORT' "$work/help" || fail "--help does not list --listen"
if "$server" --bogus 2>"$work/err"; then fail "an unknown option was accepted"; fi
grep -q 'unknown option --bogus' "$work/err" || fail "no message for an unknown option"
for bad in "--log-format xml" "--metrics-allow 10.0.0.0/33" "--metrics-allow 10.0.0.0/8,"; do
  # shellcheck disable=SC2086
  if "$server" $bad 2>"$work/err"; then fail "$bad was accepted"; fi
  grep -q -- "${bad%% *} wants" "$work/err" || fail "no message for $bad: $(cat "$work/err")"
done

db="$work/scores.db"
printf 'Geheim-Wort1\n' | "$server" add-member --db "$db" --nickname Wirtin anna@example.org >"$work/out" 2>&1 \
  || fail "add-member failed: $(cat "$work/out")"
grep -q 'a\*\*\*@e\*\*\*.org as Wirtin' "$work/out" || fail "add-member output: $(cat "$work/out")"
grep -q 'Geheim-Wort1' "$work/out" && fail "add-member printed the password"
if printf 'x\n' | "$server" add-member --db "$db" anna@example.org >/dev/null 2>"$work/err"; then
  fail "a second member with the same address was added"
fi
grep -q 'member already' "$work/err" || fail "no message for a taken address: $(cat "$work/err")"

# Slow hashes, so that a sign-up is still running when SIGTERM arrives.
"$server" --db "$db" --listen 127.0.0.1:0 --hash-ops 24 --hash-mem-mib 64 2>"$work/log" &
pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the server did not say where it listens"

curl -sf -o "$work/standings" "http://127.0.0.1:$port/" || fail "no standings page"
grep -q 'Standings' "$work/standings" || fail "the standings page has no heading"
curl -s -o /dev/null -w '%{http_code}' -X POST --data-binary 'garbage' "http://127.0.0.1:$port/r0005.asp" \
  >"$work/code"
[ "$(cat "$work/code")" = 200 ] || fail "score request answered $(cat "$work/code")"

# A backup while serving; the copy is a store of its own with the member in it.
"$server" backup --db "$db" "$work/copy.db" >"$work/backup" 2>&1 || fail "backup failed: $(cat "$work/backup")"
grep -q "written to $work/copy.db" "$work/backup" || fail "backup output: $(cat "$work/backup")"
printf 'x\n' | "$server" add-member --db "$work/copy.db" anna@example.org >/dev/null 2>"$work/err" \
  && fail "the backup has no member anna"
grep -q 'member already' "$work/err" || fail "the backup does not open as a store: $(cat "$work/err")"
if "$server" backup --db "postgresql://localhost/scores" "$work/pg.db" 2>"$work/err"; then fail "a PostgreSQL backup was tried"; fi
grep -q 'pg_dump' "$work/err" || fail "no pointer to pg_dump: $(cat "$work/err")"

# A form as the browser sends it back: the form cookie and the same token in a field.
form_token=$(printf 'a%.0s' {1..32})$(printf '7%.0s' {1..32})
curl -s -o "$work/signup" -w '%{http_code}' -H "Cookie: kruglauf_form=$form_token" \
  --data "email=bob%40example.org&nickname=Bob&password=geheim12&password2=geheim12&form_token=$form_token" \
  "http://127.0.0.1:$port/signup" >"$work/signup-code" &
curl_pid=$!
sleep 0.4
kill -TERM "$pid"
wait "$curl_pid" || true
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
[ "$(cat "$work/signup-code")" = 200 ] || fail "the sign-up in flight got $(cat "$work/signup-code")"
grep -q 'SIGTERM, stopping' "$work/log" || fail "no stop message"
grep -q 'kruglauf-server stopped' "$work/log" || fail "no stopped message"
grep -Eq '^[0-9T:-]+Z 127\.0\.0\.1 GET / 200 [0-9.]+ms$' "$work/log" || fail "no log line for GET /"
grep -q 'POST /r0005.asp 200 .* malformed' "$work/log" || fail "no log line for the score request"
grep -q 'POST /signup 200 .* signed up' "$work/log" || fail "no log line for the sign-up"
grep -q 'geheim12' "$work/log" && fail "a password reached the log"
echo "ok"
