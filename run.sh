#!/usr/bin/env bash
# Builds Vektrina and starts it on the default application, with its window (headless, saying so, where
# there is no display). Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh cmake g++ make
cmake -S . -B build -DVK_TESTS=OFF -DVK_BENCH=OFF -DVK_SANITIZE=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/bin/vektrina "$@"
