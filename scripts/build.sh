#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [cmake options -D...] [targets...]
# Without targets everything is built. K29_JOBS limits the parallel jobs (default: all
# processors).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
options=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -D*) options+=("$arg") ;;
    *) targets+=(--target "$arg") ;;
  esac
done
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$dir" --parallel "${K29_JOBS:-$(nproc)}" "${targets[@]}"
