#!/usr/bin/env bash
# Installs what is needed, builds the program normally and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
# use_tls=0: the leak checker's walk of dynamically loaded libraries' thread-local
# storage crashes at exit once the printer library (CUPS) has put its per-thread state
# there; that state is the one allocation held only from TLS and is suppressed by name.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs="${K29_JOBS:-$(nproc)}"

bash scripts/build.sh build -DK29_BUILD_TESTS=ON -DK29_BUILD_BENCH=ON
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 300)

bash scripts/build.sh build-asan -DK29_SANITIZE=ON -DK29_BUILD_TESTS=ON -DK29_BUILD_BENCH=OFF
(cd build-asan && ctest --output-on-failure --parallel "$jobs" --timeout 600)
