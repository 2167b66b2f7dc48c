#!/usr/bin/env bash
# The run command's installation folder (tools/prepare_run_folder.sh, which tools/run_game.sh
# calls), with the real sample generator: a non-empty folder the command did not write, a file in
# its place and a folder the user may not list or write are refused with nothing changed; an empty
# or new one (relative to the current folder) is written and marked; a rewrite of its own folder
# writes the sample's files again and keeps every other file and every link; a rewrite killed
# halfway leaves no file cut short, and a hard link at a sample name is not written through; two
# rewrites at once keep RES.DAT; runs that wait for another judge the folder once they hold its
# lock. And which first argument of run_game.sh names a folder and which reaches the game, and two
# copies of run_game.sh at once, whose builds take turns.
# Arguments: the script, the generator, a scratch folder, and the group of rows to run (all when
# missing): "folders" (which folders are written, and run_game.sh), "rewrites" (rewrites killed
# part-way, temporary files, modes and refusals) or "together" (runs at once). Each group begins
# with the first write of a folder, and runs on its own beside the others.
set -uo pipefail
prepare=$1
generator=$2
scratch=$3
group=${4:-all}
in_group() { [ "$group" = all ] || [ "$group" = "$1" ]; }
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
# The number of processes waiting for a lock on the file or folder $1.
lock_waiters() { grep -cE -- "-> FLOCK .*:$(stat -c %i "$1") " /proc/locks; }
# wait_for WHAT COMMAND...: true once the command succeeds; false, saying what it waited for,
# after five minutes (what takes well under a second on a machine lightly loaded).
wait_for() {
  local what=$1 deadline=$((SECONDS + 300))
  shift
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then
      echo "gave up after 300 s waiting for $what" >&2
      return 1
    fi
    sleep 0.05
  done
}

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1
# A stand-in generator for the rows about the folder's name alone: it writes LANG.DAT and lists it
# (and leaves the marker to the real generator).
printf '#!/bin/sh\n[ "$1" != --marker ] || exec "%s" "$@"\necho English > "$2/LANG.DAT"\necho LANG.DAT\n' \
  "$generator" > "$scratch/standin"
chmod +x "$scratch/standin"
# The real generator, noting in runs each run that writes the sample.
printf '#!/bin/sh\n[ "$1" = --marker ] || echo run >> "%s/runs"\nexec "%s" "$@"\n' "$scratch" "$generator" > "$scratch/counting"
chmod +x "$scratch/counting"

if in_group folders; then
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

fi

# An empty folder named relative to the current folder: written and marked. A new one is made
# there (checked without the generator, which only checks the folder).
mkdir -p base/empty
out=$(cd base && "$prepare" ./empty "$generator")
check "an empty folder is written" [ -f base/empty/LANG.DAT ]
check "its path is printed" [ "$out" = "$scratch/base/empty" ]
check "it is marked" [ -f base/empty/.kravolt-sample ]
check "its RES.DAT is the sample's" holds base/empty/RES.DAT "6 W H"
check "the registry names it" grep -qxF "Path=$scratch/base/empty" base/empty/kravolt.reg
run=base/empty

if in_group folders; then
# The check alone creates nothing; the write makes the folder in the current folder.
out=$(cd base && "$prepare" ./run2)
check "the check of ./run2 prints its path" [ "$out" = "$scratch/base/run2" ]
check "and does not make it" [ ! -e base/run2 ]
out=$(cd base && "$prepare" ./run2 "$scratch/standin")
check "./run2 is made in the current folder" [ -f base/run2/LANG.DAT ]
check "and its path printed" [ "$out" = "$scratch/base/run2" ]

# Up to date: nothing is written.
echo "French" > base/empty/LANG.DAT
touch base/empty/.kravolt-sample
"$prepare" base/empty "$generator" >/dev/null
check "an up-to-date folder is left alone" holds base/empty/LANG.DAT French

# The generator newer than the marker: the sample's files are written again; the player's files,
# backups, RES.DAT as the launcher left it and anything else put there stay.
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

# Refused with a message of the command's own, and nothing changed or made: a file in place of the
# folder, a link to nothing, and a new folder under a file.
echo "a note" > afile
ln -s "$scratch/nowhere" deadlink
for args in "afile:is a file" "deadlink:link to nothing" "afile/sub:cannot be made"; do
  folder=${args%%:*}
  for gen in "" "$generator"; do
    err=$("$prepare" "$folder" ${gen:+"$gen"} 2>&1 >/dev/null)
    status=$?
    check "$folder ${gen:+(writing)} is refused" [ $status -eq 1 ]
    check "$folder: the refusal says why" grep -q "^run_game.sh: .*${args#*:}.*nothing was changed" <<<"$err"
  done
done
check "the file in its place is unchanged" holds afile "a note"
check "the link stays a link to nothing" [ "$(readlink deadlink)" = "$scratch/nowhere" ]
check "and nothing is made where it points" [ ! -e nowhere ]

# A folder the player may write but not list, and one the player may list but not write (each
# with the player's files, with the command's marker and without): refused, nothing changed. They
# run as an unprivileged user; root may list and write every folder. Their folders and a copy of
# the command lie in a folder of their own under /tmp, which that user can reach wherever the
# checkout is.
player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the folders a player may not list or write (the test runs as root only)"
else
  outer=$scratch
  scratch=$(mktemp -d /tmp/kv-run-folder.XXXXXXXX)
  chmod 755 "$scratch"
  cp "$prepare" "$scratch/prepare_run_folder.sh"
  for row in "0300:cannot be listed" "0500:may not be written" "0555:may not be written"; do
    mode=${row%%:*}
    for marked in 0 1; do
      folder=$scratch/player-$mode-$marked
      mkdir "$folder"
      printf '2 F L\r\n' > "$folder/RES.DAT"
      echo Deutsch > "$folder/LANG.DAT"
      echo progress > "$folder/tanksave.dat"
      [ $marked -eq 0 ] || cp "$outer/base/empty/.kravolt-sample" "$folder/"
      chown -R 65534:65534 "$folder"
      chmod "$mode" "$folder"
      before=$(snapshot "$folder")
      for gen in "" "$generator"; do
        err=$(cd "$scratch" && "${player[@]}" "$scratch/prepare_run_folder.sh" "$folder" ${gen:+"$gen"} 2>&1 >/dev/null)
        status=$?
        check "mode $mode, marked $marked ${gen:+(writing)}: refused" [ $status -eq 1 ]
        check "mode $mode, marked $marked: the refusal says why" grep -q "${row#*:}.*nothing was changed" <<<"$err"
      done
      check "mode $mode, marked $marked: nothing changed" [ "$(snapshot "$folder")" = "$before" ]
    done
  done
  # A new folder in a folder the player may not write.
  err=$(cd "$scratch/player-0555-0" && "${player[@]}" "$scratch/prepare_run_folder.sh" ./run2 "$generator" 2>&1 >/dev/null)
  check "a new folder the player may not make is refused" grep -q "cannot be made.*nothing was changed" <<<"$err"
  rm -rf "$scratch"
  scratch=$outer
fi

# Links inside the command's own folder, at the sample's names: a folder (music, and a course's
# folder) and a file (LANG.DAT). A rewrite leaves each link as it is, writes nothing through it
# and names it; the course copies take nothing from the linked course folder.
mkdir -p player/music player/course
printf 'a short track here\n' > player/music/track02.wav
echo "my own tune" > player/music/mine.wav
echo "my course notes" > player/course/notes.txt
echo "notes of mine" > player/notes.txt
before_player=$(snapshot player)
rm -rf "$run/music" "$run/levels/england" "$run/LANG.DAT"
ln -s "$scratch/player/music" "$run/music"
ln -s "$scratch/player/course" "$run/levels/england"
ln -s "$scratch/player/notes.txt" "$run/LANG.DAT"
touch -d @1000 "$run/.kravolt-sample"
err=$("$prepare" "$run" "$generator" 2>&1 >/dev/null)
check "a folder with links is written again" [ "$run/.kravolt-sample" -nt "$generator" ]
check "the player's files behind the links are unchanged" [ "$(snapshot player)" = "$before_player" ]
for name in music levels/england LANG.DAT; do
  check "$name stays a link" [ -L "$run/$name" ]
  check "$name is named in the output" grep -q "$run/$name is a link" <<<"$err"
done
check "nothing of the linked course is copied" [ ! -e "$run/levels/theme/notes.txt" ]
rm "$run/music" "$run/levels/england" "$run/LANG.DAT"
touch -d @1000 "$run/.kravolt-sample"
"$prepare" "$run" "$generator" >/dev/null 2>&1
check "with the links gone the course is written again" [ -f "$run/levels/england/england.BSM" ]
check "and copied again" [ -f "$run/levels/theme/theme.BSM" ]
check "and LANG.DAT" holds "$run/LANG.DAT" English

fi

if in_group rewrites; then
# The player's own files, which links in the folder point at below.
mkdir -p player/music
[ -e player/notes.txt ] || echo "notes of mine" > player/notes.txt

# A fresh folder, the reference of the rows below: the generator writes each name once (it
# refuses a second write of one name, and says so), so it succeeds and says nothing.
err=$("$generator" --list "$scratch/reference" 2>&1 >"$scratch/reference.list")
status=$?
check "a fresh folder is written without a refusal ($status: $err)" [ $status -eq 0 ] && [ -z "$err" ]
# The sample's files in the run folder that differ from a fresh folder's, or are missing (RES.DAT
# is the player's, and the registry file names the folder it lies in).
differing() {
  local name
  while IFS= read -r name; do
    case $name in RES.DAT | kravolt.reg) continue ;; esac
    cmp -s "$run/$name" "$scratch/reference/$name" || printf ' %s' "$name"
  done <"$scratch/reference.list"
}

# A rewrite killed in the middle of a file, after the player removed LANG.DAT (the file size limit
# kills the generator at the first file larger than it; LANG.DAT, written before, is back by
# then): each name holds the old file or the new one whole, never a part. The killed generator's
# temporary file is removed by the next run and listed nowhere.
rm "$run/LANG.DAT"
(ulimit -c 0 -f 1 && "$prepare" "$run" "$generator" >/dev/null 2>&1)
check "the rewrite is killed" [ $? -ne 0 ]
"$prepare" "$run" "$generator" >/dev/null 2>&1
compared=0
damaged=
while IFS= read -r name; do
  compared=$((compared + 1))
  # The registry file names the folder it lies in.
  [ "$name" = kravolt.reg ] || cmp -s "$run/$name" "$scratch/reference/$name" || damaged+=" $name"
done < <(sed '1,/^Files:$/d' "$run/.kravolt-sample")
check "after the killed rewrite every sample file is whole (cut short:$damaged)" [ -z "$damaged" ]
check "the files compared are the sample's ($compared)" [ $compared -gt 100 ]
check "the killed generator's temporary file is removed" [ -z "$(find "$run" -name '*.kvsample.*')" ]
check "and not listed" bash -c "! grep -q kvsample '$run/.kravolt-sample'"

# Rewrites killed part-way, one after another, after the player removed LANG.DAT: the generator's
# hook kills it, as a Ctrl+C would, once a given number of files are in place (half of them, the
# glows among them; all but the last few, the weapons' sheets among these; the first two, LANG.DAT
# back). Each next run writes the folder again, and after the last kill every sample file is as a
# fresh folder has it.
total=$(wc -l <"$scratch/reference.list")
rm -f "$run/LANG.DAT" "$scratch/runs"
for point in $((total / 2)) $((total - 3)) 2 end; do
  if [ $point = end ]; then
    "$prepare" "$run" "$scratch/counting" >/dev/null 2>&1
    err=
  else
    err=$(MKSAMPLE_STOP_AFTER=$point "$prepare" "$run" "$scratch/counting" 2>&1 >/dev/null)
  fi
  check "after the player's change or a killed run, the next run writes the folder ($point)" [ -s "$scratch/runs" ]
  [ $point = end ] || check "killed after $point files: the run stopped there ($err)" grep -q "stopped after $point files" <<<"$err"
  rm -f "$scratch/runs"
done
damaged=$(differing)
check "after the killed runs every sample file is a fresh folder's (not:$damaged)" [ -z "$damaged" ]

# Temporary files of the generator in a course's folder, which the generator alone (run without
# the command, as the build runs it) meets: one whose writer is gone is removed, one whose writer
# still runs (this test's shell) stays; neither is copied to the other courses nor listed among
# the sample's files.
gone=$(sh -c 'echo $$')
touch "$run/levels/england/.england.BSM.kvsample.$gone.abcd1234" "$run/levels/england/.engB.DAT.kvsample.$$.abcd1234"
listed=$("$generator" --list "$run" 2>/dev/null)
check "a temporary file of a writer that is gone is removed" [ ! -e "$run/levels/england/.england.BSM.kvsample.$gone.abcd1234" ]
check "one of a writer that runs stays" [ -e "$run/levels/england/.engB.DAT.kvsample.$$.abcd1234" ]
check "no temporary file is copied to another course" [ -z "$(find "$run/levels" -name '*.kvsample.*' ! -path '*/england/*')" ]
check "none is listed" bash -c "! grep -q kvsample <<<'$listed'"
check "the list is the sample's" grep -qx levels/theme/theme.BSM <<<"$listed"
rm "$run/levels/england/.engB.DAT.kvsample.$$.abcd1234"

# What the removal of temporary files and the replacement of the sample's files leave alone:
# names that are not a temporary file's, a link, a folder or another user's file with one, such a
# file behind a link to a folder (the player's music), and a temporary marker that is a link; and
# a FIFO at one of the sample's names, which is not replaced (the run fails and says so).
mkdir -p "$run/.x.kvsample.$gone.abcd1234"
echo mine > "$run/.notes.kvsample.txt"
echo mine > "$run/.LANG.DAT.kvsample.$gone.ABCD1234"
echo mine > "$run/.LANG.DAT.kvsample.0$gone.abcd1234"
ln -s "$scratch/player/notes.txt" "$run/.LANG.DAT.kvsample.$gone.abcd1234"
ln -s "$scratch/player/notes.txt" "$run/.kravolt-sample.AbCd1234"
echo mine > "$scratch/player/music/.track.kvsample.$gone.abcd1234"
rm -rf "$run/music"
ln -s "$scratch/player/music" "$run/music"
if [ "$(id -u)" -eq 0 ]; then
  echo theirs > "$run/.GUI.kvsample.$gone.abcd1234"
  chown 65534:65534 "$run/.GUI.kvsample.$gone.abcd1234"
fi
before_others=$(snapshot "$run" | grep -e kvsample -e 'kravolt-sample\.')
before_player=$(snapshot player)
touch -d @1000 "$run/.kravolt-sample"
"$prepare" "$run" "$generator" >/dev/null 2>&1
check "a rewrite keeps every other name with kvsample in it" \
  [ "$(snapshot "$run" | grep -e kvsample -e 'kravolt-sample\.')" = "$before_others" ]
check "and the files behind links" [ "$(snapshot player)" = "$before_player" ]
rm -rf "$run/music" "$run"/.*kvsample* "$run/.kravolt-sample.AbCd1234" "$scratch/player/music/.track.kvsample.$gone.abcd1234"
rm "$run/GUI/bar.SUR"
mkfifo "$run/GUI/bar.SUR"
touch -d @1000 "$run/.kravolt-sample"
err=$("$prepare" "$run" "$generator" 2>&1 >/dev/null)
check "a FIFO at a sample name fails the rewrite" grep -q "could not write" <<<"$err"
check "and stays a FIFO" [ -p "$run/GUI/bar.SUR" ]
rm "$run/GUI/bar.SUR"
"$prepare" "$run" "$generator" >/dev/null 2>&1
check "with the FIFO gone the rewrite writes the file" cmp -s "$run/GUI/bar.SUR" "$scratch/reference/GUI/bar.SUR"

# Hard links at the sample's names: the player's own lang.txt linked at LANG.DAT, and a backup of
# the whole folder made with cp -al. A rewrite puts a new file at each sample name; the other
# names keep what they held, their times too.
timed_snapshot() {
  (cd "$1" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}
echo Deutsch > player/lang.txt
rm "$run/LANG.DAT"
ln player/lang.txt "$run/LANG.DAT"
touch -d @1000 "$run/.kravolt-sample"
cp -al "$run" backup
before_backup=$(timed_snapshot backup)
"$prepare" "$run" "$generator" >/dev/null 2>&1
check "the player's lang.txt keeps its text" holds player/lang.txt Deutsch
check "LANG.DAT is the sample's" holds "$run/LANG.DAT" English
check "the backup is unchanged, times included" [ "$(timed_snapshot backup)" = "$before_backup" ]
shared=$(sed '1,/^Files:$/d' "$run/.kravolt-sample" | while IFS= read -r name; do
  [ "$(stat -c %h "$run/$name")" -eq 1 ] || echo "$name"
done)
check "every sample file is a file of its own (linked: ${shared//$'\n'/ })" [ -z "$shared" ]
rm -rf backup player/lang.txt

# The generator's temporary files, the marker's among them, seen before their first byte (a file
# size limit of 0 stops the writer there): readable and writable by this user alone. The files
# they become have the mode 0666 less the umask; the marker 0644 whatever the umask.
mode_of() { stat -c %a "$@" 2>&1; }
mkdir modes
{ (umask 022 && ulimit -c 0 -f 0 && exec "$generator" modes) >/dev/null 2>&1; } 2>/dev/null
temp=$(find modes -name '.RES.DAT.kvsample.*')
check "a sample file's temporary file is 600 before its first byte (${temp:-none}: $(mode_of $temp))" \
  [ "$(mode_of $temp)" = 600 ]
{ (umask 022 && ulimit -c 0 -f 0 && echo marker | exec "$generator" --marker modes) >/dev/null 2>&1; } 2>/dev/null
temp=$(find modes -name '..kravolt-sample.kvsample.*')
check "the marker's temporary file is 600 before its first byte (${temp:-none}: $(mode_of $temp))" \
  [ "$(mode_of $temp)" = 600 ]
{ (umask 027 && MKSAMPLE_STOP_AFTER=2 exec "$generator" modes) >/dev/null 2>&1; } 2>/dev/null
check "a sample file gets 0666 less the umask 027" [ "$(mode_of modes/LANG.DAT)" = 640 ]
(umask 077 && echo marker | exec "$generator" --marker modes) >/dev/null 2>&1
check "the marker gets 0644 under the umask 077" [ "$(mode_of modes/.kravolt-sample)" = 644 ]
check "and holds the text given" holds modes/.kravolt-sample marker
check "no temporary file is left beside them" [ -z "$(find modes -name '*kvsample*' ! -name '.RES.DAT.*')" ]

# The marker's creation with a link planted where it is written: a stand-in mktemp on the PATH
# puts a link to another user's 0600 file in place of each name it makes, as someone who may write
# the run folder could between the steps of a write by the shell. Nothing is written through the
# link: the file keeps its text and mode, and the marker is a plain file of mode 0644.
mkdir -p planted/bin
echo secret > planted/victim
chmod 600 planted/victim
[ "$(id -u)" -ne 0 ] || chown 65534:65534 planted/victim
cat > planted/bin/mktemp <<STANDIN
#!/bin/sh
name=\$("$(command -v mktemp)" "\$@") || exit
ln -sf "$scratch/planted/victim" "\$name"
echo "\$name"
STANDIN
chmod +x planted/bin/mktemp
PATH="$scratch/planted/bin:$PATH" "$prepare" planted/run "$scratch/standin" >/dev/null 2>&1
check "a planted link: the file it points at keeps its text" holds planted/victim secret
check "and its mode" [ "$(mode_of planted/victim)" = 600 ]
check "the marker is a plain file" bash -c "[ -f planted/run/.kravolt-sample ] && [ ! -L planted/run/.kravolt-sample ]"
check "of mode 644" [ "$(mode_of planted/run/.kravolt-sample)" = 644 ]

# The generator's refusals name the entry and the system's reason, and say how to recover: a
# folder or a FIFO at a sample file's name, a file no one may write (refused for root too, as a
# save of the game is), a music folder on a read-only mount, and, as a player who is not root, a
# read-only file of the player's and the file and folder an earlier run as root left. Each
# refusal ends the writing at once; the entry stays as it was. Each row: a name, how the entry is
# made in the folder r, the entry, who runs the generator, and what its output says. The folder
# and a copy of the generator lie in a folder of their own under /tmp, which the player can reach
# wherever the checkout is.
player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
rdir=$(mktemp -d /tmp/kv-run-folder.XXXXXXXX)
chmod 755 "$rdir"
cp "$generator" "$rdir/mksample"
refusals=(
  "folder|mkdir r/LANG.DAT|LANG.DAT||r/LANG.DAT: Is a directory; a folder stands at the name of one of the sample's files: move it away, then run again"
  "FIFO|mkfifo r/LANG.DAT|LANG.DAT||r/LANG.DAT: it is not a regular file (a FIFO, socket or device); remove it, then run again"
  "0444 file|echo mine > r/LANG.DAT; chmod 444 r/LANG.DAT|LANG.DAT||r/LANG.DAT: Permission denied (the file is read-only, mode 0444); make it writable (chmod u+w $rdir/r/LANG.DAT) or remove it, then run again"
  "0444 file of a player|echo mine > r/LANG.DAT; chmod 444 r/LANG.DAT; chown -R 65534:65534 r|LANG.DAT|player|r/LANG.DAT: Permission denied (the file is read-only, mode 0444); make it writable"
  "root's file|chown -R 65534:65534 r; echo mine > r/LANG.DAT|LANG.DAT|player|r/LANG.DAT: Permission denied: it belongs to root; a run as root wrote it: give the folder back with sudo chown -R nobody $rdir/r, then run again"
  "root's folder|chown -R 65534:65534 r; mkdir r/GUI|GUI|player|r/GUI/[^:]*: Permission denied: its folder belongs to root; a run as root wrote it: give the folder back with sudo chown -R nobody"
  "read-only mount|mkdir r/music; echo mine > r/music/mine.wav|music|ro-music|r/music/[^:]*: Read-only file system; the folder lies on a read-only mount: mount it writable, or name another folder, then run again"
)
# An entry with its kind, size, mode, owner and content digest.
entry_state() { find "$1" -printf '%p %y %s %m %u\n' | sort && find "$1" -type f -exec md5sum {} + | sort; }
cd "$rdir" || exit 1
for row in "${refusals[@]}"; do
  IFS='|' read -r what make entry who says <<<"$row"
  rm -rf r
  mkdir r
  bash -c "$make"
  before=$(entry_state "r/$entry")
  case $who in
    player)
      if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: the refusal of a $what (the test runs as root only)"
        continue
      fi
      err=$("${player[@]}" "$rdir/mksample" "$rdir/r" 2>&1 >/dev/null) ;;
    ro-music)
      if ! unshare -m true 2>/dev/null; then
        echo "skipped: the refusal of a $what (no mount namespace here)"
        continue
      fi
      err=$(unshare -m sh -c 'mount --bind r/music r/music && mount -o remount,bind,ro r/music && exec "$1" "$2"' \
        - "$rdir/mksample" "$rdir/r" 2>&1 >/dev/null) ;;
    *) err=$("$rdir/mksample" "$rdir/r" 2>&1 >/dev/null) ;;
  esac
  status=$?
  check "a $what: the generator fails ($status)" [ $status -eq 1 ]
  check "a $what: it says what and why ($err)" grep -q "^mksample: could not write $rdir/$says" <<<"$err"
  check "a $what: one refusal, and the run's end ($err)" [ "$(grep -c 'could not write' <<<"$err")" -eq 2 ]
  check "a $what: the entry stays" [ "$(entry_state "r/$entry")" = "$before" ]
done
cd "$scratch" || exit 1
rm -rf "$rdir"

fi

if in_group together; then
# A new folder that another run holds, with only its marker's temporary file in it (a run that
# has begun to mark it, or was killed doing so; here the test holds the lock): a run that would
# write the folder and one that only checks it both wait for the lock and then take the folder
# as new; the one that writes removes the temporary marker.
mkdir fresh
echo "The sample installation" > fresh/.kravolt-sample.AbCd1234
rm -f held release
flock fresh sh -c 'touch held && until [ -e release ]; do sleep 0.05; done' &
holder=$!
wait_for "the test's hold of the folder's lock" [ -e held ]
"$prepare" fresh "$scratch/standin" >out-writer 2>err-writer &
writer=$!
"$prepare" fresh >out-checker 2>err-checker &
checker=$!
both_wait_or_one_ended() { [ "$(lock_waiters fresh)" -ge 2 ] || ! kill -0 $writer 2>/dev/null || ! kill -0 $checker 2>/dev/null; }
wait_for "both runs to wait for the lock" both_wait_or_one_ended
check "both runs wait for the lock" [ "$(lock_waiters fresh)" -eq 2 ]
touch release
wait $holder
wait $writer
status=$?
check "the writing run takes the folder ($(cat err-writer))" [ $status -eq 0 ]
wait $checker
status=$?
check "the checking run takes it ($(cat err-checker))" [ $status -eq 0 ]
check "the folder is written" [ -f fresh/LANG.DAT ]
check "and marked" [ -f fresh/.kravolt-sample ]
check "the temporary marker is removed" [ ! -e fresh/.kravolt-sample.AbCd1234 ]
# A new folder holding only the temporary marker of a generator killed as it marked the folder:
# the folder is this script's, and the temporary file goes.
gone=$(sh -c 'echo $$')
mkdir fresh2
echo "The sample installation" > "fresh2/..kravolt-sample.kvsample.$gone.abcd1234"
check "a folder holding only the generator's temporary marker is taken" \
  bash -c "'$prepare' fresh2 '$scratch/standin' >/dev/null"
check "and written" [ -f fresh2/LANG.DAT ]
check "and its temporary marker removed" [ ! -e "fresh2/..kravolt-sample.kvsample.$gone.abcd1234" ]

# Three runs at once on a new folder, a fixed number of rounds: all three succeed and the
# generator runs once.
printf '#!/bin/sh\n[ "$1" = --marker ] || echo run >> "%s/runs"\nexec "%s" "$@"\n' "$scratch" "$scratch/standin" \
  > "$scratch/counting-standin"
chmod +x "$scratch/counting-standin"
for round in $(seq 10); do
  rm -rf three "$scratch/runs"
  pids=()
  for i in 1 2 3; do
    "$prepare" three "$scratch/counting-standin" >/dev/null 2>"$scratch/err$i" &
    pids+=($!)
  done
  statuses=
  for pid in "${pids[@]}"; do
    wait "$pid"
    statuses+=" $?"
  done
  check "three at once, round $round: all succeed ($statuses: $(cat "$scratch"/err[123]))" [ "$statuses" = " 0 0 0" ]
  check "three at once, round $round: the generator ran once" [ "$(cat "$scratch/runs")" = run ]
done

# Two rewrites at once (two copies of run_game.sh on one folder after the generator changed), a
# fixed number of rounds: both succeed, the generator runs once (the second run waits, then finds
# the folder up to date), RES.DAT stays the player's, nothing is left aside.
printf '2 F L\r\n' > "$run/RES.DAT"
for round in 1 2 3; do
  touch -d @1000 "$run/.kravolt-sample"
  rm -f "$scratch/runs"
  "$prepare" "$run" "$scratch/counting" >/dev/null 2>"$scratch/err1" &
  first=$!
  "$prepare" "$run" "$scratch/counting" >/dev/null 2>"$scratch/err2" &
  second=$!
  wait $first
  status1=$?
  wait $second
  status2=$?
  check "round $round: both runs succeed ($status1, $status2: $(cat "$scratch/err1" "$scratch/err2"))" \
    [ $((status1 + status2)) -eq 0 ]
  check "round $round: RES.DAT is the player's" [ "$(cat "$run/RES.DAT")" = "$(printf '2 F L\r')" ]
  check "round $round: the generator ran once" [ "$(cat "$scratch/runs")" = run ]
done
check "nothing is left aside by them" bash -c "! ls -A '$run' | grep -q 'keep\\|kravolt-sample\\.'"

# A rewrite killed while the generator runs: RES.DAT never left its place, so the one the
# launcher writes next is what the next run keeps.
cat > "$scratch/stuck" <<STUCK
#!/usr/bin/env bash
[ "\$1" != --marker ] || exec "$generator" "\$@"
touch "$scratch/stuck-ready"
exec sleep 600
STUCK
chmod +x "$scratch/stuck"
touch -d @1000 "$run/.kravolt-sample"
setsid "$prepare" "$run" "$scratch/stuck" >/dev/null 2>&1 &
stuck=$!
wait_for "the stuck generator to start" [ -e "$scratch/stuck-ready" ]
check "the stuck generator started" [ -e "$scratch/stuck-ready" ]
kill -KILL -- -$stuck
wait $stuck 2>/dev/null
check "RES.DAT stays in place while the generator runs" [ "$(cat "$run/RES.DAT")" = "$(printf '2 F L\r')" ]
check "the kill leaves no temporary marker" bash -c "! ls -A '$run' | grep -q 'kravolt-sample\\.'"
printf '3 W H\r\n' > "$run/RES.DAT"
"$prepare" "$run" "$generator" >/dev/null
check "the launcher's newer RES.DAT is kept after the kill" [ "$(cat "$run/RES.DAT")" = "$(printf '3 W H\r')" ]

# A marker alone (copied from another folder, newer than the generator): the sample is written,
# and the player's file beside it stays.
mkdir copiedmarker
cp -p "$run/.kravolt-sample" copiedmarker/
echo progress > copiedmarker/tanksave.dat
"$prepare" copiedmarker "$generator" >/dev/null
check "a marker without the sample's files gets them" [ -f copiedmarker/GUI/guipceng.gui ]
check "LANG.DAT among them" holds copiedmarker/LANG.DAT English
check "and the player's file stays" holds copiedmarker/tanksave.dat progress

fi

if in_group folders; then
# CDPATH in the environment: the folder is the one in the current folder, its path printed once
# (the stand-in generator writes it).
mkdir -p elsewhere/run3 here
out=$(cd here && CDPATH="$scratch/elsewhere" "$prepare" run3 "$scratch/standin")
check "CDPATH: the path is printed once" [ "$out" = "$scratch/here/run3" ]
check "CDPATH: the folder in the current folder is written" [ -f here/run3/LANG.DAT ]
check "CDPATH: the one in CDPATH is left alone" [ -z "$(ls -A elsewhere/run3)" ]

# run_game.sh's first argument: a word with a "/" after its first character names the folder; any
# other word (an option of "/" or "-", a course name) reaches the game's command line. Run on a
# copy of the command whose build, game and generator are stand-ins that say where the game ran
# and with what.
fake=$scratch/fake
mkdir -p "$fake/tools" "$fake/build-release/tools" "$fake/bin"
cp "$(dirname "$prepare")/run_game.sh" "$prepare" "$fake/tools/"
# The set-up and the build note in lock-held when they hold the build's lock open, as a service
# that a package's installation starts would go on holding it.
cat > "$fake/tools/setup_deps.sh" <<STANDIN
#!/bin/sh
for fd in /proc/\$\$/fd/*; do
  case \$(readlink "\$fd") in *.run_game.lock) echo "\$0 \$*" >> "$scratch/lock-held" ;; esac
done
STANDIN
cp "$fake/tools/setup_deps.sh" "$fake/bin/cmake"
cp "$scratch/standin" "$fake/build-release/tools/mksample"
printf '#!/bin/sh\n{ pwd; printf "%%s\\n" "$@"; } > "%s/game"\n' "$scratch" > "$fake/build-release/kravolt"
chmod +x "$fake/tools/setup_deps.sh" "$fake/bin/cmake" "$fake/build-release/tools/mksample" "$fake/build-release/kravolt"
mkdir -p words
for row in "/W:run" "/1a:run" "/tmp:run" ".:run" "..:run" "-W:run" "swamp:run" \
  "./run2:words/run2" "run4/:words/run4" "$scratch/words/run5:words/run5" "$scratch/words/run6/:words/run6"; do
  word=${row%:*}
  where=$scratch/${row##*:}
  [ "${row##*:}" = run ] && where=$fake/run
  rm -f "$scratch/game"
  (cd words && PATH="$fake/bin:$PATH" "$fake/tools/run_game.sh" "$word" -3s >/dev/null 2>&1)
  if [ "$where" = "$fake/run" ]; then
    check "$word reaches the game's command line" [ "$(cat "$scratch/game" 2>/dev/null)" = "$(printf '%s\n' "$where" "$word" -3s)" ]
  else
    check "$word names the folder the game runs in" [ "$(cat "$scratch/game" 2>/dev/null)" = "$(printf '%s\n' "$where" -3s)" ]
  fi
done
check "the set-up and the build do not hold the build's lock ($(cat "$scratch/lock-held" 2>/dev/null))" \
  [ ! -e "$scratch/lock-held" ]
for name in words/W words/1a /W /1a; do
  check "no folder $name was made for an option" [ ! -e "$name" ]
done
for word in /W /1a /tmp /; do
  check "$word is no folder" bash -c "! '$prepare' --names-folder '$word'"
done
for word in ./run2 run2/ /home/me/kv /srv/ /tmp/; do
  check "$word is a folder" "$prepare" --names-folder "$word"
done

# Two runs at once on one checkout (a network game on one machine, in run/ and ./run7): the second
# run's set-up and build wait for the first's, and no game holds the build's lock, so that both
# copies play at once. The stand-in build says when it runs and lasts until the test ends it; each
# stand-in game waits for the other to start.
lock=$fake/build-release/.run_game.lock
cat > "$fake/bin/cmake" <<STANDIN
#!/bin/sh
[ "\$1" = --build ] || exit 0
mkdir "$scratch/building" 2>/dev/null || touch "$scratch/overlap"
until [ -e "$scratch/finish" ]; do sleep 0.05; done
rmdir "$scratch/building" 2>/dev/null
echo build >> "$scratch/builds"
STANDIN
cat > "$fake/build-release/kravolt" <<STANDIN
#!/bin/sh
touch "$scratch/playing.\$\$"
deadline=\$((\$(date +%s) + 300))
until [ \$(ls "$scratch" | grep -c '^playing\.') -ge 2 ]; do
  if [ \$(date +%s) -ge \$deadline ]; then
    echo "gave up after 300 s waiting for the other copy of the game to start" >&2
    exit 1
  fi
  sleep 0.05
done
STANDIN
rm -rf "$scratch/building" "$scratch/overlap" "$scratch/finish" "$scratch/builds" "$scratch"/playing.*
(cd words && PATH="$fake/bin:$PATH" "$fake/tools/run_game.sh" >/dev/null 2>"$scratch/err1") &
first=$!
(cd words && PATH="$fake/bin:$PATH" "$fake/tools/run_game.sh" ./run7 >/dev/null 2>"$scratch/err2") &
second=$!
one_builds_other_waits() {
  [ -e "$scratch/overlap" ] || { [ -d "$scratch/building" ] && [ -e "$lock" ] && [ "$(lock_waiters "$lock")" -ge 1 ]; }
}
wait_for "one build to run and the other to wait for the lock" one_builds_other_waits
check "two runs at once: the second build does not run beside the first" [ ! -e "$scratch/overlap" ]
check "two runs at once: it waits on the build's lock" bash -c "[ -e '$lock' ] && grep -qE -- '-> FLOCK .*:$(stat -c %i "$lock" 2>/dev/null) ' /proc/locks"
touch "$scratch/finish"
wait $first
status1=$?
wait $second
status2=$?
check "two runs at once: both copies play at once ($status1, $status2: $(cat "$scratch/err1" "$scratch/err2"))" \
  [ $((status1 + status2)) -eq 0 ]
check "two runs at once: each builds" [ "$(cat "$scratch/builds")" = "$(printf 'build\nbuild')" ]
fi

cd /
rm -rf "$scratch"
if [ $failures -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "run folder ($group): every check passed"
