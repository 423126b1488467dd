#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it. Without a real ECU (no
# K29_COM1 set and no /dev/ttyUSB0) it starts the simulated ECU first and points COM1
# at it, so the program has an ECU to talk to.
set -euo pipefail
cd "$(dirname "$0")/.."

# The program needs a display for its windows, unless the platform chosen by -platform or
# QT_QPA_PLATFORM needs none (offscreen, minimal ...): without one, say so before building.
# The same rule as the program's own check (src/platform/toolkit_environment.h).
display_missing() {
  local choice="${QT_QPA_PLATFORM:-}" x="${DISPLAY:-}" prev="" arg entry name
  for arg in "$@"; do
    case "$prev" in
      -platform|--platform) choice="$arg" ;;
      -display|--display) x="$arg" ;;
    esac
    prev="$arg"
  done
  if [ -z "$choice" ]; then
    [ -z "$x" ] && [ -z "${WAYLAND_DISPLAY:-}" ]
    return
  fi
  local named=0
  IFS=';' read -ra entries <<<"$choice"
  for entry in "${entries[@]}"; do
    name="${entry%%:*}"
    name="${name,,}"
    case "$name" in
      "") continue ;;
      xcb) [ -n "$x" ] && return 1 ;;
      wayland*) [ -n "${WAYLAND_DISPLAY:-}" ] && return 1 ;;
      *) return 1 ;;
    esac
    named=1
  done
  [ "$named" = 1 ]
}
if display_missing "$@"; then
  echo "run.sh: no display to show the windows on: start it in a desktop session, set DISPLAY (e.g. DISPLAY=:0) or WAYLAND_DISPLAY, or run it under xvfb-run (bash scripts/setup.sh installs it; then xvfb-run -a bash scripts/run.sh)" >&2
  exit 1
fi

bash scripts/setup.sh
# Only what runs here: the program and the simulated ECU, not the tests.
bash scripts/build.sh build k29 ecu-sim

if [ -z "${K29_COM1:-}" ] && [ ! -e /dev/ttyUSB0 ]; then
  link="$(mktemp -u /tmp/k29-ecu-sim.XXXXXX)"
  ./build/ecu-sim --link "$link" >/dev/null &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do [ -e "$link" ] && break; sleep 0.1; done
  export K29_COM1="$link"
  echo "No ECU found at /dev/ttyUSB0: started the simulated ECU on $link as COM1."
fi
./build/k29 "$@"
