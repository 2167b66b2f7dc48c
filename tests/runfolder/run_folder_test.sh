#!/usr/bin/env bash
# The run command's installation folder (tools/prepare_run_folder.sh, which tools/run_game.sh
# calls), with the real sample generator: a non-empty folder the command did not write is refused
# with nothing changed; an empty or new one (relative to the current folder) is written and
# marked; a rewrite of its own folder writes the sample's files again and keeps every other file.
# Arguments: the script, the generator, a scratch folder.
set -uo pipefail
prepare=$1
generator=$2
scratch=$3
failures=0
check() {  # check WHAT COMMAND...: counts a failure when the command fails
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
# Every entry under a folder with its kind, size, content digest and link target.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}
holds() { [ "$(cat "$1")" = "$2" ]; }

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1

# A folder like a checkout or a games folder: refused whether named by "./" from inside it, by a
# relative path or absolutely, and nothing in it changes (a marker of another program, .complete,
# does not make it ours).
mkdir -p checkout/tools checkout/.git games/Other
echo "# readme" > checkout/README.md
echo "echo hi" > checkout/tools/run.sh
echo "ref: refs/heads/main" > checkout/.git/HEAD
touch checkout/.complete
echo "saved game" > games/Other/save.dat
before_checkout=$(snapshot checkout)
before_games=$(snapshot games)
for args in "./ in checkout" "checkout/ in ." "$scratch/games in ." "games/ in ."; do
  folder=${args% in *}
  where=${args##* in }
  err=$(cd "$where" && "$prepare" "$folder" "$generator" 2>&1 >/dev/null)
  status=$?
  check "$folder from $where is refused" [ $status -ne 0 ]
  check "$folder from $where: the refusal says why" grep -q "did not write" <<<"$err"
done
check "the checkout is unchanged" [ "$(snapshot checkout)" = "$before_checkout" ]
check "the games folder is unchanged" [ "$(snapshot games)" = "$before_games" ]
# A folder holding only hidden files is not empty either.
mkdir hidden && echo x > hidden/.profile
check "a folder of hidden files is refused" bash -c "! '$prepare' hidden '$generator' 2>/dev/null"
check "its file stays" holds hidden/.profile x

# An empty folder named relative to the current folder: written and marked. A new one is made
# there (checked without the generator, which only checks the folder).
mkdir -p base/empty
out=$(cd base && "$prepare" ./empty "$generator")
check "an empty folder is written" [ -f base/empty/LANG.DAT ]
check "its path is printed" [ "$out" = "$scratch/base/empty" ]
check "it is marked" [ -f base/empty/.kravolt-sample ]
check "its RES.DAT is the sample's" holds base/empty/RES.DAT "6 W H"
check "the registry names it" grep -qxF "Path=$scratch/base/empty" base/empty/kravolt.reg
out=$(cd base && "$prepare" ./run2)
check "./run2 is made in the current folder" [ -d base/run2 ]
check "and its path printed" [ "$out" = "$scratch/base/run2" ]

# Up to date: nothing is written.
echo "French" > base/empty/LANG.DAT
touch base/empty/.kravolt-sample
"$prepare" base/empty "$generator" >/dev/null
check "an up-to-date folder is left alone" holds base/empty/LANG.DAT French

# The generator newer than the marker: the sample's files are written again; the player's files,
# backups, RES.DAT as the launcher left it and anything else put there stay.
run=base/empty
touch -d @1000 "$run/.kravolt-sample"
printf '8 F L\r\n' > "$run/RES.DAT"
echo "progress" > "$run/tanksave.dat"
echo "progress of December" > "$run/tanksave.dat.20261215"
echo 'PLAYER_NAME="Ann"' > "$run/NETPREFS.DAT"
echo "mine" > "$run/levels/my_notes.txt"
ln -s /nonexistent/kravolt "$run/kravolt"
"$prepare" "$run" "$generator" >/dev/null
check "the sample's LANG.DAT is written again" holds "$run/LANG.DAT" English
check "RES.DAT is kept" [ "$(cat "$run/RES.DAT")" = "$(printf '8 F L\r')" ]
check "tanksave.dat is kept" holds "$run/tanksave.dat" progress
check "its backup is kept" holds "$run/tanksave.dat.20261215" "progress of December"
check "NETPREFS.DAT is kept" holds "$run/NETPREFS.DAT" 'PLAYER_NAME="Ann"'
check "a file in a sample folder is kept" holds "$run/levels/my_notes.txt" mine
check "a link is kept" [ "$(readlink "$run/kravolt")" = /nonexistent/kravolt ]
check "the marker is renewed" [ "$run/.kravolt-sample" -nt "$generator" ]
check "nothing is left aside" bash -c "! ls -A '$run' | grep -q keep"

# RES.DAT as a link, and the launcher's res.dat in lower case: the link is neither followed nor
# replaced, and no RES.DAT of the generator's hides the player's res.dat.
echo "elsewhere" > outside
touch -d @1000 "$run/.kravolt-sample"
rm "$run/RES.DAT"
ln -s "$scratch/outside" "$run/RES.DAT"
"$prepare" "$run" "$generator" >/dev/null
check "a RES.DAT link stays a link" [ "$(readlink "$run/RES.DAT")" = "$scratch/outside" ]
check "what it points at is not written" holds outside elsewhere
touch -d @1000 "$run/.kravolt-sample"
rm "$run/RES.DAT"
printf '1 W H\r\n' > "$run/res.dat"
"$prepare" "$run" "$generator" >/dev/null
check "res.dat is kept" [ "$(cat "$run/res.dat")" = "$(printf '1 W H\r')" ]
check "no RES.DAT beside it" [ ! -e "$run/RES.DAT" ]

# A folder that the earlier form of the command wrote (its .complete, and the registry file
# naming this folder) is taken as its own; one whose registry file names another folder is not.
mkdir earlier copied
for f in earlier copied; do
  touch "$f/.complete"
  printf '# Registry\nPath=%s\n' "$scratch/earlier" > "$f/kravolt.reg"
done
check "the earlier form is taken" "$prepare" earlier
check "a copy of it is not" bash -c "! '$prepare' copied 2>/dev/null"

cd /
rm -rf "$scratch"
if [ $failures -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "run folder: every check passed"
