#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it. Without a real ECU (no
# K29_COM1 set and no /dev/ttyUSB0) it starts the simulated ECU first and points COM1
# at it, so the program has an ECU to talk to.
set -euo pipefail
cd "$(dirname "$0")/.."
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
