#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL cluster of the server tests: initdb and pg_ctl of the
# Debian package, a Unix socket in a temporary folder, no TCP port. PostgreSQL refuses to run as
# root, so under root the cluster belongs to an unprivileged user (nobody).
#   pg_cluster.sh start STATE_DIR   writes STATE_DIR/status: "ready SOCKET_DIR" or "unavailable WHY"
#   pg_cluster.sh restart STATE_DIR  a fast shutdown and start again, on the same socket
#   pg_cluster.sh stop STATE_DIR
set -u
action=$1 state=$2
mkdir -p "$state"
status="$state/status"

unavailable() { echo "unavailable $*" >"$status"; echo "pg_cluster: $*" >&2; exit 0; }

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

case "$action" in
start)
  [ -n "$bindir" ] && [ -x "$bindir/initdb" ] || unavailable "no initdb (install the postgresql package)"
  if [ -f "$state/root" ] && [ -d "$(cat "$state/root")" ]; then "$0" stop "$state"; fi
  root=$(mktemp -d /tmp/kr-pg.XXXXXX) || unavailable "no temporary folder"
  echo "$root" >"$state/root"
  as=()
  if [ "$(id -u)" -eq 0 ]; then
    command -v runuser >/dev/null || unavailable "running as root without runuser"
    chown nobody "$root" || unavailable "cannot hand $root to nobody"
    as=(runuser -u nobody --)
  fi
  chmod 700 "$root"
  "${as[@]}" "$bindir/initdb" -D "$root/data" -U kruglauf --auth=trust -E UTF8 --locale=C.UTF-8 \
    >"$root/initdb.log" 2>&1 || unavailable "initdb failed: $(tail -n 2 "$root/initdb.log" | tr '\n' ' ')"
  "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 30 \
    -o "-c listen_addresses='' -k $root -c fsync=off -c max_connections=400 -c shared_buffers=32MB" start \
    >/dev/null 2>&1 || unavailable "pg_ctl start failed: $(tail -n 2 "$root/server.log" 2>/dev/null | tr '\n' ' ')"
  echo "ready $root" >"$status"
  ;;
restart)
  root=$(cat "$state/root" 2>/dev/null) && [ -d "$root/data" ] || { echo "pg_cluster: nothing to restart" >&2; exit 1; }
  as=()
  [ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
  "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -m fast -w -t 30 restart >/dev/null 2>&1 ||
    { echo "pg_cluster: restart failed: $(tail -n 2 "$root/server.log" 2>/dev/null | tr '\n' ' ')" >&2; exit 1; }
  ;;
stop)
  if [ -f "$state/root" ]; then
    root=$(cat "$state/root")
    if [ -d "$root/data" ]; then
      as=()
      [ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
      "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    case "$root" in /tmp/kr-pg.*) rm -rf "$root" ;; esac
    rm -f "$state/root"
  fi
  echo "unavailable stopped" >"$status"
  ;;
esac
