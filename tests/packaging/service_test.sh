#!/usr/bin/env bash
# The server's systemd unit: systemd-analyze finds nothing to say about it, rates its sandbox as
# well shut, keeps the database inside the unit's state folder, and the command line the unit
# starts (with its own defaults) runs the real server as a user other than root, making no system
# call the unit's filter forbids.
# Usage: service_test.sh UNIT SERVER
set -u
unit=$1
server=$(realpath "$2")
fail() { echo "FAIL (service): $*"; [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log"; exit 1; }
command -v systemd-analyze >/dev/null || { echo "SKIP: systemd-analyze is not installed"; exit 77; }
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill $(pgrep -P "$pid") "$pid" 2>/dev/null; rm -rf "$work"' EXIT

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
mkdir -p "$work/state"
# As the unit runs it: never as root (SQLite, for one, changes file owners only for root), and
# under strace when it is there, so that every system call it makes can be held against the
# unit's filter.
runner=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work" && chmod 777 "$work/state"
  touch "$work/trace" && chmod 666 "$work/trace"
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # The build may sit below a folder only root can enter (a mktemp checkout): that user runs a copy.
  cp "$server" "$work/kruglauf-server" && chmod 755 "$work/kruglauf-server"
  argv[0]=$work/kruglauf-server
fi
traced=no
# A sanitizer build makes calls of its own, and its leak check does not run under ptrace.
if grep -q __asan_init "$server"; then
  echo "a sanitizer build: its system calls are not held against the filter"
elif command -v strace >/dev/null && "${runner[@]}" strace -o /dev/null true 2>/dev/null; then
  runner+=(strace -f -qq -o "$work/trace")
  traced=yes
fi
"${runner[@]}" "${argv[@]}" 2>"$work/log" &
pid=$!
port=""
for _ in $(seq 200); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/log")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the unit's command line did not start the server"
  sleep 0.05
done
[ -n "$port" ] || fail "the server did not say where it listens"
base=http://127.0.0.1:$port
curl -sf "$base/" >/dev/null || fail "the server started by the unit's command line does not answer"
[ "$(curl -s "$base/healthz")" = ok ] || fail "no health from the unit's command line"
curl -sf "$base/metrics" | grep -q '^kruglauf_connections_open ' || fail "no metrics on loopback"
form_token=$(printf 'a%.0s' {1..32})$(printf '7%.0s' {1..32})  # the form cookie's token, sent back as a browser does
curl -s -o /dev/null -H "Cookie: kruglauf_form=$form_token" \
  --data "email=bob%40example.org&nickname=Bob&password=geheim12&password2=geheim12&form_token=$form_token" "$base/signup"
curl -s -o /dev/null --data-binary garbage "$base/r0005.asp"
server_pid=$pid
[ "$traced" = yes ] && server_pid=$(pgrep -P "$pid" | head -1)
kill -TERM "$server_pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status on SIGTERM (systemd's stop)"
[ -f "$work/state/$(basename "$db")" ] || fail "no database in the state folder"

if [ "$traced" = yes ]; then
  # The system calls SystemCallFilter= lets through: the groups of its allow list, less those of
  # its ~ lists, each group expanded as systemd-analyze lists it.
  expand() {
    systemd-analyze syscall-filter "$1" | sed 's/^ *//' | grep -vE '^(#|$)' | tail -n +2 | while read -r name; do
      case "$name" in @*) expand "$name" ;; *) echo "$name" ;; esac
    done
  }
  : >"$work/allowed"
  : >"$work/denied"
  while read -r filter; do
    case "$filter" in
      "~"*) for g in ${filter#\~}; do case "$g" in @*) expand "$g" ;; *) echo "$g" ;; esac; done >>"$work/denied" ;;
      *) for g in $filter; do case "$g" in @*) expand "$g" ;; *) echo "$g" ;; esac; done >>"$work/allowed" ;;
    esac
  done < <(sed -n 's/^SystemCallFilter=//p' "$unit")
  sort -u "$work/allowed" -o "$work/allowed"
  sort -u "$work/denied" -o "$work/denied"
  sed -E 's/^[0-9]+ +//' "$work/trace" | grep -oE '^[a-z_0-9]+\(' | tr -d '(' | sort -u >"$work/used"
  [ -s "$work/used" ] || fail "strace recorded no system calls"
  refused=$(comm -23 "$work/used" <(comm -23 "$work/allowed" "$work/denied") | tr '\n' ' ')
  [ -z "$refused" ] || fail "the server makes system calls the unit's filter kills it for: $refused"
  echo "system calls made: $(wc -l <"$work/used"), all allowed by the unit's filter"
fi
echo "PASS (service)"
