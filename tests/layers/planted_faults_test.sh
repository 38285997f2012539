#!/usr/bin/env bash
# Plants one fault at a time into a copy of src/, tests/ and the folders beside them and expects check-layers to refuse it
# with a line naming the file; the unchanged copy must pass.
set -uo pipefail
root=$1
work=$2
check=$root/scripts/check-layers

fresh() {
  rm -rf "$work"
  mkdir -p "$work"
  cp -r "$root/src" "$work/src"
  for dir in server tools bench fuzz; do
    (cd "$root" && find "$dir" \( -name '*.h' -o -name '*.cpp' \) -exec cp --parents -t "$work" {} +)
  done
  (cd "$root" && find tests \( -name '*.h' -o -name '*.cpp' \) -exec cp --parents -t "$work" {} +)
}
append() { printf '%s\n' "$2" >> "$work/$1"; }

failures=0
# name | how to plant | text the refusal must contain
cases=(
  "upward include|append src/gfx/Image.cpp '#include \"app/Shell.h\"'|src/gfx/Image.cpp: gfx includes app/Shell.h"
  "sibling layer|append src/ui/StringTable.cpp '#include \"audio/SoundDevice.h\"'|src/ui/StringTable.cpp: ui includes audio/SoundDevice.h"
  "backend outside the entry point|append src/game/Glass.cpp '#include \"platform/null/NullWindowSystem.h\"'|src/game/Glass.cpp: game includes platform/null/NullWindowSystem.h"
  "fake in the program|append src/app/main.cpp '#include \"platform/null/ManualClock.h\"'|src/app/main.cpp: app includes platform/null/ManualClock.h"
  "interface includes a backend|append src/platform/Clock.h '#include \"platform/posix/FileKeyValueStore.h\"'|src/platform/Clock.h: platform includes platform/posix/FileKeyValueStore.h"
  "toolkit header in the core|append src/engine/Sprite.cpp '#include <wx/frame.h>'|src/engine/Sprite.cpp: includes <wx/frame.h> outside its backend"
  "test reaches above its layer|append tests/engine/StageTest.cpp '#include \"game/BarGame.h\"'|tests/engine/StageTest.cpp: engine includes game/BarGame.h"
  "relative include out of a folder|append src/gfx/Image.cpp '#include \"../app/Shell.h\"'|src/gfx/Image.cpp: includes \"../app/Shell.h\", which climbs out of its folder"
  "relative include out of a tool's folder|append tools/headless/KeyScript.cpp '#include \"../resgen/Canvas.h\"'|tools/headless/KeyScript.cpp: includes \"../resgen/Canvas.h\", which climbs"
  "server includes a layer with a window|append server/WebApp.cpp '#include \"app/Shell.h\"'|server/WebApp.cpp: server includes app/Shell.h"
  "server includes a fake|append server/Store.cpp '#include \"platform/null/ManualClock.h\"'|server/Store.cpp: server includes platform/null/ManualClock.h"
  "server includes a toolkit|append server/Mailer.cpp '#include <wx/frame.h>'|server/Mailer.cpp: includes <wx/frame.h> outside its backend"
  "program includes the server|append src/app/Shell.cpp '#include \"server/Store.h\"'|src/app/Shell.cpp: src includes server/Store.h (server)"
  "tool includes the server|append tools/headless/KeyScript.cpp '#include \"server/Html.h\"'|tools/headless/KeyScript.cpp: tools includes server/Html.h (server)"
  "fuzz target includes a test fixture|append fuzz/fuzz_reply.cpp '#include \"server/ServerFixture.h\"'|fuzz/fuzz_reply.cpp: fuzz includes server/ServerFixture.h (tests)"
  "link list names an unused layer|sed -i 's/kr_library(kr_net DEPS/kr_library(kr_net DEPS kr_game/' $work/src/net/CMakeLists.txt|kr_net links"
  "link list misses a used layer|sed -i 's/kr_library(kr_gfx DEPS kr_res)/kr_library(kr_gfx)/' $work/src/gfx/CMakeLists.txt|kr_gfx links"
)

fresh
if ! out=$(bash "$check" "$work"); then
  echo "FAIL: the unchanged tree is refused:"
  echo "$out"
  failures=$((failures + 1))
fi

for c in "${cases[@]}"; do
  IFS='|' read -r name plant expected <<< "$c"
  fresh
  eval "$plant"
  out=$(bash "$check" "$work")
  status=$?
  if [ $status -ne 1 ]; then
    echo "FAIL: $name: exit $status, expected 1"
    failures=$((failures + 1))
  elif ! grep -qF -- "$expected" <<< "$out"; then
    echo "FAIL: $name: no line containing '$expected' in:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
rm -rf "$work"
exit $((failures > 0))
