#!/usr/bin/env bash
# Builds a release of the game, writes the sample installation into run/ and starts the game
# there in a 640 x 480 window. Extra arguments go to the game's command line.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup_deps.sh"
cmake -G Ninja -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$top/build-release" -j"$(nproc)" --target kravolt mksample
rm -rf "$top/run"
"$top/build-release/tools/mksample" "$top/run"
printf '6 W H\n' > "$top/run/RES.DAT"
cd "$top/run"
exec "$top/build-release/kravolt" "$@"
