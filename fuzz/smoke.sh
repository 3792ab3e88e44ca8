#!/usr/bin/env bash
# Short runs of every fuzz target on a copy of its corpus (the corpus in the repository stays as it
# is). Exits non-zero when a target crashes, leaks, times out or fails an invariant.
#   fuzz/smoke.sh BIN_DIR [SECONDS]
# Crash inputs are kept in BIN_DIR/../fuzz-crashes/<target>/.
set -euo pipefail
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: fuzz/smoke.sh BIN_DIR [SECONDS]" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crashes="$bin/../fuzz-crashes"

failed=0
for target in fuzz_program_plain fuzz_program_scrambled fuzz_vkt fuzz_vkf fuzz_pcx fuzz_formats fuzz_vkd fuzz_dxf; do
  corpus="$work/$target"
  artifacts="$crashes/$target"
  mkdir -p "$corpus" "$artifacts"
  cp "$here/corpus/$target/"* "$corpus/"
  echo "-- $target (${seconds}s)"
  if ! (cd "$work" && "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$work/$target.log" 2>&1); then
    tail -n 40 "$work/$target.log"
    echo "FAILED: $target; the input is in $artifacts/" >&2
    failed=1
  else
    grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
  fi
done
exit $failed
