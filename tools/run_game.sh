#!/usr/bin/env bash
# Builds a release of the game, writes the sample installation into run/ and starts the game
# there in a 640 x 480 window. Extra arguments go to the game's command line (a course name, -1a
# for the demonstration races, -3s or -3g for the silver or gold class, ...).
#
# A first argument with a "/" after its first character (./run2, run2/, /home/me/kv, /tmp/) names
# another installation folder instead of run/, relative to the current folder: two folders side by
# side run two copies of the game, for a network game on one machine (they may be started at
# once: the second one's build waits for the first's). Any other word goes to the game, whose
# command line takes "/" as it takes "-" (/W is the windowed option, /tmp an option too: write
# /tmp/ for the folder). The folder is written only when it is new, empty or one that this
# command wrote (tools/prepare_run_folder.sh says how): any other folder, a file in its place and
# a folder the user may not list or write are refused before anything is built. Nothing in it is
# ever deleted but the temporary files of a run that was killed; the sample's files are replaced
# whole when the generator is newer, and every other file (tanksave.dat, NETPREFS.DAT, backups,
# RES.DAT as the launcher left it, links and what they point at) stays.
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
# Set-up, configure and build one run at a time, under the lock build-release/.run_game.lock: two
# copies started together (a network game on one machine) would otherwise install packages or
# build in one folder at once and break each other's work. The second waits, then finds nothing
# to do. The lock is let go before the game starts, so that both copies play at once. The commands
# run under it do not get its descriptor: a service that a package's installation starts would
# hold the lock for as long as it runs.
build=$top/build-release
mkdir -p -- "$build"
(
  flock 8
  "$top/tools/setup_deps.sh" 8>&-
  cmake -G Ninja -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null 8>&-
  cmake --build "$build" -j"$(nproc)" --target kravolt mksample 8>&-
) 8>"$build/.run_game.lock"
dir=$("$prepare" "$dir" "$build/tools/mksample")
cd "$dir"
exec "$build/kravolt" "$@"
