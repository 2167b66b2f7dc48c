#!/usr/bin/env bash
# First checks that no function or global is declared in two headers (tools/check_declarations),
# that the C++ files are formatted as .clang-format says (tools/check_format) and that no fuzz
# run's artifact is committed (tools/check_artifacts). Builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc) and runs every test with ctest, headless (SDL's dummy video and
# audio drivers). Then builds the game, its tools and the fuzz targets again with clang and
# libFuzzer (the README's fuzz build, unoptimised and without debug information so that it
# compiles fast; the tests, built and run above, and the benchmarks left out), so that clang keeps
# building them, and checks that undefined behaviour ends a run of that build; the fuzz targets'
# seeds already replay under ctest above. Every ctest run is held to loopback (see loopback_only).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# One line as each phase ends: its own wall time and the time since the start.
started=$SECONDS
last=$SECONDS
phase() {
  echo "run_tests.sh: $1 took $((SECONDS - last)) s ($((SECONDS - started)) s in all)"
  last=$SECONDS
}
# A job or two beyond the cores: a core that another program shares still gives the build and
# the tests their share of it, and a test that waits on a child process leaves its core free.
cores=$(nproc)
"$top/tools/setup_deps.sh"
"$top/tools/check_declarations"
"$top/tools/check_format"
"$top/tools/check_artifacts"
phase "set-up and checks"
build="$top/build-asan"
# Line tables only (-g1): the sanitizers' stack traces keep their files and lines, and the build
# takes a good deal less time than with full debug information.
cmake -G Ninja -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
      -DKV_SANITIZE=ON -DKV_BENCH=ON >/dev/null
cmake --build "$build" -j$((cores + 2))
phase "sanitizer build"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Runs its arguments in a network namespace of their own whose one interface, loopback, is up:
# the tests send nothing past this machine, and a send to any other address fails (the game logs
# a session query it could not send, and the tests that run it look for that). As root a network
# namespace alone; otherwise one inside a user namespace, where a second user namespace maps this
# user back to its own ids, so that the tests still see who they run as (some change user when
# they are root). Where neither can be made, the command runs as it is, with one line saying so.
in_user_namespace() {
  unshare -rn sh -c 'u=$1 g=$2; shift 2; ip link set lo up && exec unshare --map-user="$u" --map-group="$g" "$@"' \
    sh "$(id -u)" "$(id -g)" "$@"
}
loopback_only() {
  if [ "$(id -u)" -eq 0 ] && unshare -n ip link set lo up 2>/dev/null; then
    unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
  elif in_user_namespace true 2>/dev/null; then
    in_user_namespace "$@"
  else
    echo "run_tests.sh: the network was not isolated (no network namespace could be made): the tests run on this machine's own network"
    "$@"
  fi
}
(cd "$build" && loopback_only ctest --output-on-failure -j$((cores + 1)) "$@")
phase "tests"

clang_build="$top/build-clang"
cmake -G Ninja -S "$top" -B "$clang_build" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DKV_FUZZ=ON -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$clang_build" -j$((cores + 2))
# The libFuzzer build stops on undefined behaviour too: its stand-in target's one bad input.
(cd "$clang_build" && loopback_only ctest -R fuzz_ub_check_stops --output-on-failure)
phase "clang build"
