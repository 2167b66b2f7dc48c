#!/usr/bin/env bash
# Installs the Debian packages the build needs (clang and its libFuzzer runtime for the fuzz
# build, clang-format for the format check, LLVM's linker, iproute2's ip for the loopback of the
# tests' own network namespace), when any is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libsdl2-mixer-dev libenet-dev
          libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
          libgtk-3-dev clang libclang-rt-dev clang-format lld iproute2)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
