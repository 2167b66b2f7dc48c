#!/usr/bin/env bash
# Builds a release of the game, writes the sample installation into run/ and starts the game
# there in a 640 x 480 window. Extra arguments go to the game's command line (a course name, -1a
# for the demonstration races, -3s or -3g for the silver or gold class, ...).
#
# A first argument with a "/" after its first character (./run2, run2/, /home/me/kv, /tmp/) names
# another installation folder instead of run/, relative to the current folder: two folders side by
# side run two copies of the game, for a network game on one machine. Any other word goes to the
# game, whose command line takes "/" as it takes "-" (/W is the windowed option, /tmp an option
# too: write /tmp/ for the folder). The folder is written only when it is new, empty or one that
# this command wrote (tools/prepare_run_folder.sh says how): any other folder, a file in its place
# and a folder the user may not list or write are refused before anything is built. Nothing in it
# is ever deleted; the sample's files are written again when the generator is newer, and every
# other file (tanksave.dat, NETPREFS.DAT, backups, RES.DAT as the launcher left it, links and what
# they point at) stays.
set -euo pipefail
unset CDPATH
top=$(cd "$(dirname "$0")/.." && pwd)
prepare=$top/tools/prepare_run_folder.sh
dir="$top/run"
if [ $# -gt 0 ] && "$prepare" --names-folder "$1"; then
  dir=$1
  shift
fi
"$prepare" "$dir" >/dev/null
"$top/tools/setup_deps.sh"
cmake -G Ninja -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$top/build-release" -j"$(nproc)" --target kravolt mksample
dir=$("$prepare" "$dir" "$top/build-release/tools/mksample")
cd "$dir"
exec "$top/build-release/kravolt" "$@"
