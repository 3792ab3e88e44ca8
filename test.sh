#!/usr/bin/env bash
# Checks that includes follow the layers, then builds Vektrina and runs every test: the unit and script
# tests, the same under AddressSanitizer and UndefinedBehaviorSanitizer, the drawing-file tests under
# valgrind (no uninitialised byte reaches a file), short smoke runs of the fuzz targets, and the
# interpreter, drawing, editing, drawing-file, DXF import, block purge, DXF block chain, drawing-area event
# (headless and in the window) and start-up benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev pkg-config clang python3 tcl valgrind librecad-data libdxflib-dev python3-ezdxf
jobs=$(nproc)

echo "== includes follow the layers"
python3 tools/check_includes.py --self-test
python3 tools/check_includes.py

echo "== build and test"
cmake -S . -B build -DVK_TESTS=ON -DVK_BENCH=ON -DVK_SANITIZE=OFF >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DVK_SANITIZE=ON -DVK_TESTS=ON -DVK_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== saved drawings hold no uninitialised bytes (valgrind over the drawing-file tests)"
valgrind -q --error-exitcode=1 --suppressions=tests/valgrind.supp build/bin/vektrina-tests --gtest_filter='Vkd*' >/dev/null

echo "== fuzz smoke runs"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVK_FUZZ=ON -DVK_TESTS=OFF -DVK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
fuzz/smoke.sh build-fuzz/bin

echo "== interpreter benchmark"
build/bin/vk-bench-interp --quick

echo "== drawing benchmark"
build/bin/vk-bench-draw --quick

echo "== editing benchmark"
build/bin/vk-bench-edit --quick

echo "== drawing-file benchmark"
build/bin/vk-bench-files --quick

echo "== DXF import benchmark"
build/bin/vk-bench-dxf --quick

echo "== block purge benchmark"
build/bin/vk-bench-blocks --quick

echo "== DXF block chain benchmark"
build/bin/vk-bench-dxf-blocks --quick

echo "== drawing-area event benchmark"
build/bin/vk-bench-interaction --quick

echo "== start-up benchmark"
build/bin/vk-bench-startup --quick

if [[ -x build/bin/vk-bench-window ]]; then
  echo "== drawing-area event benchmark in the window on a virtual display"
  xvfb-run -a -s "-screen 0 2400x1400x24" build/bin/vk-bench-window --quick
fi

echo "== all tests passed"
