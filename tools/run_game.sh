#!/usr/bin/env bash
# Builds a release of the game, writes the sample installation into run/ and starts the game
# there in a 640 x 480 window. Extra arguments go to the game's command line (a course name, -1a
# for the demonstration races, -3s or -3g for the silver or gold class, ...).
#
# The installation is written only when it is missing or older than the sample generator; the
# player's tanksave.dat and NETPREFS.DAT are kept across a rewrite. A first argument that is a path
# (it holds a "/", e.g. ./run2) names another installation folder instead of run/: two folders
# side by side run two copies of the game, for a network game on one machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/run"
if [ $# -gt 0 ] && [[ "$1" == */* ]]; then
  dir=$(mkdir -p "$1" && cd "$1" && pwd)
  shift
fi
"$top/tools/setup_deps.sh"
cmake -G Ninja -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$top/build-release" -j"$(nproc)" --target kravolt mksample
generator="$top/build-release/tools/mksample"
if [ ! -f "$dir/.complete" ] || [ "$generator" -nt "$dir/.complete" ]; then
  keep=$(mktemp -d)
  for f in tanksave.dat NETPREFS.DAT; do
    if [ -f "$dir/$f" ]; then cp -p "$dir/$f" "$keep/"; fi
  done
  rm -rf "$dir"
  "$generator" "$dir"
  printf '6 W H\n' > "$dir/RES.DAT"
  cp -p "$keep"/* "$dir/" 2>/dev/null || true
  rm -rf "$keep"
  touch "$dir/.complete"
fi
cd "$dir"
exec "$top/build-release/kravolt" "$@"
