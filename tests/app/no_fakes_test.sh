#!/usr/bin/env bash
# Fails when the symbols of a program name a class of the fakes (src/platform/null): the shipped
# program must link only the real backends. Usage: no_fakes_test.sh NM PROGRAM NULL_DIR [--expect-fakes]
set -uo pipefail
nm=$1
program=$2
null_dir=$3
expect_fakes=${4:-}

names=$(grep -hoE '^(class|struct) [A-Za-z_][A-Za-z0-9_]*' "$null_dir"/*.h | awk '{print $2}' | sort -u)
if [ -z "$names" ]; then
  echo "no fake classes found in $null_dir"
  exit 2
fi
symbols=$("$nm" -C "$program") || { echo "cannot read the symbols of $program"; exit 2; }

found=()
for name in $names; do
  if grep -qE "(^|[^A-Za-z0-9_])$name(::|$| )" <<< "$symbols"; then found+=("$name"); fi
done

if [ -n "$expect_fakes" ]; then
  # The check must see fakes where they are linked (the headless runner).
  if [ ${#found[@]} -eq 0 ]; then
    echo "FAIL: no fake found in $program, which links them"
    exit 1
  fi
  echo "fakes seen in $program: ${found[*]}"
  exit 0
fi
if [ ${#found[@]} -gt 0 ]; then
  echo "FAIL: $program contains fakes: ${found[*]}"
  for name in "${found[@]}"; do grep -E "(^|[^A-Za-z0-9_])$name(::|$| )" <<< "$symbols" | head -3; done
  exit 1
fi
echo "no fake in $program"
