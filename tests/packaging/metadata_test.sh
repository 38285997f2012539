#!/usr/bin/env bash
# The menu entry and the software-centre metadata pass their validators, and the metadata's newest
# release is the program's version.
# Usage: metadata_test.sh PACKAGING-DIR VERSION
set -u
dir=$1
version=$2
fail() { echo "FAIL (metadata): $*"; exit 1; }
missing=""
command -v desktop-file-validate >/dev/null || missing+=" desktop-file-validate"
command -v appstreamcli >/dev/null || missing+=" appstreamcli"
[ -z "$missing" ] || { echo "SKIP: not installed:$missing"; exit 77; }

report=$(desktop-file-validate "$dir/kruglauf.desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

metainfo=$dir/example.brewco.kruglauf.metainfo.xml
# Errors and warnings fail; infos (the reserved .example domain in the id) are shown.
report=$(appstreamcli validate --no-net --pedantic --explain "$metainfo" 2>&1)
status=$?
echo "$report"
[ "$status" -eq 0 ] || fail "appstreamcli validate failed"
grep -qE '^[EW]:' <<<"$report" && fail "appstreamcli reports errors or warnings"

newest=$(grep -oE '<release version="[^"]+"' "$metainfo" | head -1 | grep -oE '"[^"]+"' | tr -d '"')
[ "$newest" = "$version" ] || fail "the newest release is $newest, the program is $version"
grep -q "<launchable type=\"desktop-id\">kruglauf.desktop</launchable>" "$metainfo" || fail "the metadata names another menu entry"
echo "PASS (metadata)"
