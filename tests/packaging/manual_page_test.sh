#!/usr/bin/env bash
# A manual page formats without a warning and documents exactly the options its program's --help lists.
# Usage: manual_page_test.sh PAGE PROGRAM
set -u
page=$1
program=$2
fail() { echo "FAIL (manual page): $*"; exit 1; }
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
if command -v man >/dev/null; then
    warnings=$(man -l --warnings=w "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns: $warnings"
fi

# Long options named in each, sorted and without repeats.
from_help=$(env -u DISPLAY "$program" --help | grep -oE '^ +(-h, )?--[a-z][a-z-]*' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
from_page=$(grep -A1 '^\.TP' "$page" | grep -E '^\.B[IR]? ' | sed 's/\\//g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$from_help" ] || fail "found no options in --help"
[ "$from_help" = "$from_page" ] || fail "options differ: --help has [$(echo $from_help)], the page [$(echo $from_page)]"
echo "PASS (manual page)"
