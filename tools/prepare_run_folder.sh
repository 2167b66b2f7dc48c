#!/usr/bin/env bash
# prepare_run_folder.sh FOLDER [GENERATOR]: makes FOLDER (relative to the current folder, created
# when missing) the sample installation that tools/run_game.sh starts the game in, and prints its
# absolute path. Without GENERATOR it only checks that the folder may be used.
#
# Only a folder this script wrote is ever written again: it holds the marker file
# .kravolt-sample. A non-empty folder without the marker is refused, with nothing changed; an
# empty or new folder is written and marked. Nothing is ever deleted: the sample is written again
# (when the generator is newer than the marker) over its own files only, so every other file stays
# as it was: the player's tanksave.dat, NETPREFS.DAT and their backups, anything else put there,
# and RES.DAT (any spelling), which the launcher rewrites and which is put back after the
# generator wrote its own.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: prepare_run_folder.sh FOLDER [GENERATOR]" >&2
  exit 2
fi
mkdir -p -- "$1"
dir=$(cd -- "$1" && pwd)
generator=${2:-}
marker="$dir/.kravolt-sample"

# A folder the earlier form of this script wrote: its own marker .complete, and the registry file
# the generator writes naming this very folder.
earlier_form() {
  [ -f "$dir/.complete" ] && [ -f "$dir/kravolt.reg" ] && [ ! -L "$dir/kravolt.reg" ] &&
    grep -qxF "Path=$dir" "$dir/kravolt.reg"
}

if [ ! -f "$marker" ] && ! earlier_form && [ -n "$(ls -A -- "$dir")" ]; then
  cat >&2 <<EOF
run_game.sh: $dir holds files that run_game.sh did not write (it has no .kravolt-sample):
nothing was changed. Name an empty or new folder for the sample installation instead, for
instance: tools/run_game.sh ./run2 (a folder relative to the current one).
EOF
  exit 1
fi
if [ -z "$generator" ] || { [ -f "$marker" ] && [ ! "$generator" -nt "$marker" ]; }; then
  echo "$dir"
  exit 0
fi

# The marker goes first, dated long ago: a write cut short leaves a folder that is still this
# script's, and older than the generator, so the next run writes it again.
cat > "$marker" <<EOF
The sample installation that tools/run_game.sh wrote. It writes the sample's files again when
its generator is newer than this file, and keeps every other file here.
EOF
touch -d @0 -- "$marker"

# The player's RES.DAT (whatever the spelling, a file or a link) steps aside, by renaming, while
# the generator writes its own; then it comes back and the generator's goes.
put_back() {
  if [ ${#kept[@]} -eq 0 ]; then return; fi
  local name own=1
  for name in "${kept[@]}"; do
    if [ "$name" = "RES.DAT" ]; then own=0; fi
  done
  # The generator's RES.DAT, when the player's had another spelling (an exact name wins).
  if [ $own -eq 1 ] && [ -f "$dir/RES.DAT" ] && [ ! -L "$dir/RES.DAT" ]; then rm -f -- "$dir/RES.DAT"; fi
  for name in "${kept[@]}"; do
    mv -T -f -- "$dir/.kravolt-sample.keep.$name" "$dir/$name"
  done
  kept=()
}
kept=()
trap put_back EXIT
# One that a run killed midway left aside comes back first.
for entry in "$dir"/.kravolt-sample.keep.*; do
  if [ -e "$entry" ] || [ -L "$entry" ]; then mv -T -f -- "$entry" "$dir/${entry##*/.kravolt-sample.keep.}"; fi
done
for entry in "$dir"/*; do
  name=${entry##*/}
  if [ "${name,,}" = "res.dat" ] && { [ -e "$entry" ] || [ -L "$entry" ]; }; then
    mv -T -- "$entry" "$dir/.kravolt-sample.keep.$name"
    kept+=("$name")
  fi
done
"$generator" "$dir" >&2
put_back
touch -- "$marker"
echo "$dir"
