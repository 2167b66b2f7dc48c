#!/usr/bin/env bash
# prepare_run_folder.sh FOLDER [GENERATOR]: makes FOLDER (relative to the current folder, created
# when missing) the sample installation that tools/run_game.sh starts the game in, and prints its
# absolute path. Without GENERATOR it only checks that the folder may be used: it creates nothing,
# and waits while another run writes the folder.
# prepare_run_folder.sh --names-folder WORD: succeeds when run_game.sh takes WORD, its first
# argument, for a folder: a word with a "/" after its first character (./run2, run2/, /srv/kv,
# /tmp/). Any other word goes to the game's command line, where "-" or "/" starts an option
# (/W, /1a, /tmp) and a word without either is a course name (., ..).
#
# Only a folder this script wrote is ever written again: it holds the marker file
# .kravolt-sample, which lists the sample's files. A non-empty folder without the marker is
# refused, with nothing changed; so are a file or link in place of the folder, and a folder the
# user may not list or may not write. An empty or new folder is written and marked. Nothing is
# ever deleted but the temporary files of a killed run (below): the sample is written again (when
# the generator is newer than the marker, or a listed file is missing) over its own files only.
# Every other file stays as it was: the player's tanksave.dat, NETPREFS.DAT and their backups,
# anything else put there, RES.DAT in any spelling (the launcher's), and every link, with what it
# points at: the generator writes none of them. A file hard-linked at one of the sample's names is
# not written through: the name gets a new file, and the other names keep what they held.
# One run writes a folder at a time: another one waits, then finds the folder up to date. Every
# run judges the folder while it holds the folder's lock, so that it never sees one half-marked.
# The generator replaces each of its files whole (a run killed while it writes leaves the old file
# or the new one at each name), and writes each name once. Before it writes, the marker is
# written again without its list, and the list comes back only once the generator has ended: a
# run killed halfway leaves a folder that is this script's and not up to date, which the next run
# given a GENERATOR writes whole. The generator writes the marker too (GENERATOR --marker FOLDER),
# as it writes its own files: a new temporary file beside it, created exclusively, through no
# link and readable by this user alone, given mode 0644 and renamed over the marker. The
# temporary files of a run killed halfway (the generator's .NAME.kvsample.PID.xxxxxxxx, the
# marker's among them, and the .kravolt-sample.XXXXXXXX of earlier forms of this script) are
# removed by the next run given a GENERATOR; until then they neither make the folder another's
# nor count among the sample's files.
set -euo pipefail
unset CDPATH
if [ $# -eq 2 ] && [ "$1" = --names-folder ]; then
  [[ "${2:1}" == */* ]]
  exit
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: prepare_run_folder.sh FOLDER [GENERATOR] | --names-folder WORD" >&2
  exit 2
fi
folder=$1
generator=${2:-}

refuse() {
  echo "run_game.sh: $1: nothing was changed." >&2
  exit 1
}

# The folder itself: a folder the user may list and write, or a new one whose nearest existing
# folder the user may write.
if [ -L "$folder" ] && [ ! -e "$folder" ]; then
  refuse "$folder is a link to nothing, not a folder"
elif [ -e "$folder" ] && [ ! -d "$folder" ]; then
  refuse "$folder is a file, not a folder"
elif [ -d "$folder" ]; then
  if ! ls -A -- "$folder" >/dev/null 2>&1; then refuse "$folder cannot be listed (no permission to read it)"; fi
  if [ ! -w "$folder" ] || [ ! -x "$folder" ]; then refuse "$folder may not be written (no permission)"; fi
  dir=$(cd -- "$folder" && pwd)
else
  if [[ "$folder" == /* ]]; then dir=$(realpath -m -s -- "$folder"); else dir=$(realpath -m -s -- "$PWD/$folder"); fi
  parent=$dir
  while [ ! -e "$parent" ] && [ ! -L "$parent" ]; do parent=$(dirname -- "$parent"); done
  if [ ! -d "$parent" ] || [ ! -w "$parent" ] || [ ! -x "$parent" ]; then
    refuse "$folder cannot be made: $parent is no folder this user may write"
  fi
fi
marker="$dir/.kravolt-sample"

# A folder the earlier form of this script wrote: its own marker .complete, and the registry file
# the generator writes naming this very folder.
earlier_form() {
  [ -f "$dir/.complete" ] && [ ! -L "$dir/.complete" ] && [ -f "$dir/kravolt.reg" ] && [ ! -L "$dir/kravolt.reg" ] &&
    grep -qxF "Path=$dir" "$dir/kravolt.reg"
}
has_marker() { [ -f "$marker" ] && [ ! -L "$marker" ]; }
# The names of the marker's temporary file: the generator's (write_marker below), and the
# marker's name, a dot and the eight letters or digits of mktemp that earlier forms wrote.
marker_temp_pattern='\.kravolt-sample\.[A-Za-z0-9]{8}|\.\.kravolt-sample\.kvsample\.[1-9][0-9]{0,9}\.[a-z0-9]{8}'
# A folder is this script's when it is marked, or written by the earlier form, or holds nothing
# but temporary markers (left by a run killed as it marked the folder).
ours() {
  local names
  [ -d "$dir" ] || return 0
  names=$(ls -A -- "$dir") || refuse "$dir cannot be listed"
  has_marker || earlier_form || [ -z "$names" ] || ! grep -qvxE "($marker_temp_pattern)" <<<"$names"
}
# Up to date: the marker is newer than the generator and every file it lists stands.
up_to_date() {
  local name listed=0
  has_marker && [ ! "$generator" -nt "$marker" ] || return 1
  while IFS= read -r name; do
    if [ $listed -eq 0 ]; then
      [ "$name" = "Files:" ] && listed=1
      continue
    fi
    [ -f "$dir/$name" ] && [ ! -L "$dir/$name" ] || return 1
  done <"$marker"
  [ $listed -eq 1 ]
}
not_ours() {
  cat >&2 <<EOF
run_game.sh: $dir holds files that run_game.sh did not write (it has no .kravolt-sample):
nothing was changed. Name an empty or new folder for the sample installation instead, for
instance: tools/run_game.sh ./run2 (a folder relative to the current one).
EOF
  exit 1
}

# The folder is judged under its lock, which a run writing it holds (from its marker's first
# write to its last): a check shares it with other checks and waits for a writer. A folder not
# made yet is new, and stays unmade.
if [ -z "$generator" ]; then
  if [ -d "$dir" ]; then
    exec 9<"$dir"
    flock -s 9
  fi
  if ! ours; then not_ours; fi
  echo "$dir"
  exit 0
fi

# From here on one run at a time: the second waits for the first and then finds the folder up to
# date. The lock goes with this process and the generator.
mkdir -p -- "$dir"
exec 9<"$dir"
flock 9
if ! ours; then not_ours; fi
# Temporary markers of runs killed as they wrote them (no other run writes one now): this user's
# plain files of that name only.
for entry in "$dir"/.kravolt-sample.*; do
  if [[ "${entry##*/}" =~ ^(${marker_temp_pattern})$ ]] && [ -f "$entry" ] && [ ! -L "$entry" ] && [ -O "$entry" ]; then
    rm -f -- "$entry"
  fi
done
# The generator's temporary files that runs killed as it wrote left (.NAME.kvsample.PID.xxxxxxxx,
# as tools/sample/sample_files.cpp names them): this user's plain files of that name whose writer
# is gone, anywhere under the folder but behind a link. They go whether or not the sample is
# written again.
while IFS= read -r -d '' entry; do
  if [[ "${entry##*/}" =~ ^\..+\.kvsample\.([1-9][0-9]{0,9})\.[a-z0-9]{8}$ ]] && [ ! -e "/proc/${BASH_REMATCH[1]}" ]; then
    rm -f -- "$dir/$entry"
  fi
done < <(cd -- "$dir" && find . -name '.*.kvsample.*' -type f -user "$(id -u)" -print0 2>/dev/null)
if up_to_date; then
  echo "$dir"
  exit 0
fi

# The marker is written whole beside its name and then renamed over it, by the generator: it
# never goes through a link, and a cut-short write leaves no marker that lists files. The marker
# without a list comes first, so that a rewrite cut short leaves a folder that is this script's
# and is written again by the next run.
write_marker() {
  {
    cat <<EOF
The sample installation that tools/run_game.sh wrote. It writes the sample's files again when
its generator is newer than this file or one of the files below is missing, and keeps every other
file here.
EOF
    if [ $# -gt 0 ]; then printf 'Files:\n%s\n' "$1"; fi
  } | "$generator" --marker "$dir"
}
write_marker
files=$("$generator" --list "$dir")
write_marker "$files"
echo "$dir"
