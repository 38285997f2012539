#!/usr/bin/env bash
# The server's systemd unit: systemd-analyze finds nothing to say about it, rates its sandbox as
# well shut, keeps the database inside the unit's state folder, and the command line the unit
# starts (with its own defaults) runs the real server.
# Usage: service_test.sh UNIT SERVER
set -u
unit=$1
server=$(realpath "$2")
fail() { echo "FAIL (service): $*"; [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log"; exit 1; }
command -v systemd-analyze >/dev/null || { echo "SKIP: systemd-analyze is not installed"; exit 77; }
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# verify checks that ExecStart's program exists: point it at the build's.
name=$(basename "$unit")
sed "s|/usr/bin/kruglauf-server|$server|" "$unit" >"$work/$name"
report=$(systemd-analyze verify --man=no "$work/$name" 2>&1) || fail "systemd-analyze verify: $report"
[ -z "$report" ] && echo "verify: nothing to report" || fail "systemd-analyze verify: $report"

security=$(systemd-analyze security --offline=yes "$work/$name" 2>&1) || fail "systemd-analyze security: $security"
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$security")
echo "exposure: $exposure"
[ -n "$exposure" ] || fail "no exposure level in: $security"
awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }' || fail "the sandbox is too open ($exposure): $(grep '✗' <<<"$security")"

# What the security rating does not weigh.
value() { sed -n "s/^$1=//p" "$unit" | tail -1; }
[ "$(value LimitNOFILE)" = 65536 ] || fail "LimitNOFILE is '$(value LimitNOFILE)', not 65536"
[ "$(value NoNewPrivileges)" = yes ] || fail "NoNewPrivileges is not yes"
[ "$(value ProtectSystem)" = strict ] || fail "ProtectSystem is not strict"
state=/var/lib/$(value StateDirectory)
db=$(sed -n 's/^Environment=KRUGLAUF_DB=//p' "$unit")
case "$db" in "$state"/*) ;; *) fail "the database $db is outside the state folder $state (read-only there)";; esac

# The unit's own command line, its variables expanded from the unit's defaults, with the state
# folder moved here and any free port.
listen=127.0.0.1:0
options=$(sed -n 's/^Environment=KRUGLAUF_OPTIONS=//p' "$unit")
exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
exec_line=${exec_line//'${KRUGLAUF_LISTEN}'/$listen}
exec_line=${exec_line//'${KRUGLAUF_DB}'/${db/#$state/$work/state}}
exec_line=${exec_line//'$KRUGLAUF_OPTIONS'/$options}
exec_line=${exec_line/#\/usr\/bin\/kruglauf-server/$server}
grep -q '\$' <<<"$exec_line" && fail "a variable of ExecStart has no default in the unit: $exec_line"
read -r -a argv <<<"$exec_line"
"${argv[@]}" 2>"$work/log" &
pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/log")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the unit's command line did not start the server"
  sleep 0.05
done
[ -n "$port" ] || fail "the server did not say where it listens"
curl -sf "http://127.0.0.1:$port/" >/dev/null || fail "the server started by the unit's command line does not answer"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status on SIGTERM (systemd's stop)"
[ -f "$work/state/$(basename "$db")" ] || fail "no database in the state folder"
echo "PASS (service)"
