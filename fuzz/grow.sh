#!/usr/bin/env bash
# Grows the corpora of fuzz/corpus/ by a longer run of each target, then minimises them: what comes back
# is the named seeds (written by make_seeds) plus the fewest grown inputs that keep the coverage reached.
#   fuzz/grow.sh BIN_DIR SECONDS [WORKERS] [TARGET...]
# SECONDS is each target's run time, WORKERS the fuzzing processes per target (default 4); without
# targets every target is run. A crash, leak, timeout or failed invariant stops that target's run, leaves
# its corpus as it was, and keeps the input in BIN_DIR/../fuzz-crashes/<target>/.
set -euo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: fuzz/grow.sh BIN_DIR SECONDS [WORKERS] [TARGET...]" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
seconds=$2
workers=${3:-4}
shift $(( $# >= 3 ? 3 : 2 ))
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_program_plain fuzz_program_scrambled fuzz_vkt fuzz_vkf fuzz_pcx fuzz_formats fuzz_vkd fuzz_dxf)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crashes="$bin/../fuzz-crashes"
grown='^[0-9a-f]{40}$'   # libFuzzer names the inputs it keeps by the SHA-1 of their bytes

failed=0
for target in "${targets[@]}"; do
  corpus="$here/corpus/$target"
  if [[ ! -x "$bin/$target" || ! -d "$corpus" ]]; then
    echo "no target or corpus: $target" >&2
    exit 2
  fi
  run="$work/$target/run" min="$work/$target/min" artifacts="$crashes/$target"
  mkdir -p "$run" "$min" "$artifacts"
  cp "$corpus/"* "$run/"
  for f in "$corpus/"*; do
    [[ $(basename "$f") =~ $grown ]] || cp "$f" "$min/"
  done
  before=$(ls "$corpus" | wc -l)
  echo "-- $target: ${seconds}s on $workers workers from $before inputs"
  if ! (cd "$work" && "$bin/$target" -fork="$workers" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$run" >"$work/$target.log" 2>&1); then
    tail -n 40 "$work/$target.log"
    echo "FAILED: $target; the input is in $artifacts/" >&2
    failed=1
    continue
  fi
  # The seeds go first, so the merge keeps every one of them and adds only inputs of new coverage.
  if ! (cd "$work" && "$bin/$target" -merge=1 -timeout=10 -rss_limit_mb=2048 "$min" "$run" \
          >"$work/$target.merge.log" 2>&1); then
    tail -n 20 "$work/$target.merge.log"
    echo "FAILED: minimising $target" >&2
    failed=1
    continue
  fi
  for f in "$corpus/"*; do
    [[ $(basename "$f") =~ $grown ]] && rm "$f"
  done
  for f in "$min/"*; do
    [[ $(basename "$f") =~ $grown ]] && cp "$f" "$corpus/"
  done
  echo "   $(ls "$corpus" | wc -l) inputs kept ($(du -sk "$corpus" | cut -f1) KiB);" \
       "$(grep -E '^#[0-9]+.*(cov|ft):' "$work/$target.log" | tail -n 1 | sed -E 's/^.*(cov: [0-9]+ ft: [0-9]+).*$/\1/')"
done
exit $failed
