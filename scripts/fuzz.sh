#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz (or $FUZZ_DIR) and runs
# each for SECONDS (default 20), all at once. The corpora grow in
# build-fuzz/corpus/NAME from run to run; the seeds are made afresh by
# make_seeds. A crashing input is kept as build-fuzz/artifacts/NAME-crash-*,
# and the script then fails.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]    targets: log_scan makewild store_ops
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(log_scan makewild store_ops)
dir=${FUZZ_DIR:-build-fuzz}

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DGRPAUDIT_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target make_seeds "${targets[@]/%/_fuzzer}" >/dev/null
rm -rf "$dir/seeds"
"$dir/fuzz/make_seeds" "$dir/seeds"
mkdir -p "$dir/artifacts" "$dir/logs"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t-")
  case $t in
    log_scan) options+=(-max_len=16384 -dict=fuzz/log_scan.dict) ;;
    *) options+=(-max_len=4096) ;;
  esac
  "$dir/fuzz/${t}_fuzzer" "${options[@]}" "$dir/corpus/$t" "$dir/seeds/$t" \
    >"$dir/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$t.log")
    line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$dir/logs/$t.log" | tail -1 | tr -s ' \t' ' ')
    echo "fuzz $t: ${runs:-?} runs, clean (${line:-no summary})"
  else
    failed=1
    echo "fuzz $t: FAILED, see $dir/logs/$t.log and $dir/artifacts/" >&2
    tail -n 30 "$dir/logs/$t.log" >&2
  fi
done
exit $failed
