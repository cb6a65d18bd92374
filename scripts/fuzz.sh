#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#
#   scripts/fuzz.sh [SECONDS-PER-TARGET] [TARGET...]
#
# SECONDS defaults to 30. Without TARGETs every target runs. Each target
# first replays its saved inputs in fuzz/regressions/<target>/, then fuzzes
# a copy of fuzz/corpus/<target>/ in a temporary directory, so the committed
# corpus stays as it is. Any finding (crash, sanitizer report, leak, timeout,
# out-of-memory) makes the script fail; the input that caused it is kept in
# build-fuzz/findings/<target>/.
#
# Environment: BUILD_DIR (default build-fuzz), CC and CXX (default clang and
# clang++), FUZZ_JOBS (parallel build jobs, default the number of CPUs).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 2
root=$PWD

seconds=${1:-30}
shift || true
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: scripts/fuzz.sh [SECONDS-PER-TARGET] [TARGET...]" >&2
  exit 2
fi
all_targets=(tag_line index_line binary_tag_list binary_index work_record command_line conversion check)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "unknown target: $t (known: ${all_targets[*]})" >&2; exit 2; }
done

build=${BUILD_DIR:-build-fuzz}
# An absolute BUILD_DIR stands as it is; a relative one is below the top of the tree.
[[ $build == /* ]] && build_path=$build || build_path=$root/$build
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Build (configured once; later runs only rebuild what changed).
if [[ ! -f $build/CMakeCache.txt ]]; then
  mkdir -p "$build"
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -DQEV_FUZZ=ON -DQEV_TESTS=OFF -DQEV_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build/fuzz-configure.log" 2>&1 || {
    cat "$build/fuzz-configure.log" >&2
    echo "fuzz: configuring $build failed" >&2
    exit 2
  }
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
if ! cmake --build "$build" -j "$jobs" "${build_targets[@]}" > "$build/fuzz-build.log" 2>&1; then
  tail -n 40 "$build/fuzz-build.log" >&2
  echo "fuzz: building the targets failed" >&2
  exit 2
fi

# Scratch space in memory when the machine has it.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  work=$(mktemp -d -p /dev/shm qev-fuzz-run.XXXXXX)
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
export QEV_FUZZ_SCRATCH=$work
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}

failed=()
summary=()
for t in "${targets[@]}"; do
  bin=$build_path/fuzz/fuzz_$t
  findings=$build_path/findings/$t
  mkdir -p "$findings"
  echo "=== $t"

  # Replay the saved inputs of earlier findings.
  regressions=()
  if [[ -d fuzz/regressions/$t ]]; then
    while IFS= read -r -d '' f; do regressions+=("$f"); done \
      < <(find "fuzz/regressions/$t" -type f ! -name '*.md' ! -name '.*' -print0 | sort -z)
  fi
  if ((${#regressions[@]})); then
    if "$bin" -timeout=10 -rss_limit_mb=2048 "${regressions[@]}" > "$work/$t.replay.log" 2>&1; then
      echo "    replayed ${#regressions[@]} regression input(s): pass"
    else
      grep -E "ERROR|SUMMARY|Running:" "$work/$t.replay.log" | tail -n 20
      cp "$work/$t.replay.log" "$findings/replay.log"
      echo "    regression replay FAILED (log in $build/findings/$t/replay.log)"
      failed+=("$t(regression)")
    fi
  fi

  corpus=$work/corpus-$t
  mkdir -p "$corpus"
  [[ -d fuzz/corpus/$t ]] && cp -r "fuzz/corpus/$t/." "$corpus/"
  log=$work/$t.log
  "$bin" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" > "$log" 2>&1
  status=$?

  done_line=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [[ -n $execs ]] || execs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<< "$done_line")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$done_line")
  line=$(printf '%-16s execs %-10s cov %-6s ft %-6s' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}")
  if ((status != 0)); then
    grep -E "ERROR|SUMMARY|Test unit written|runtime error" "$log" | head -n 20
    cp "$log" "$findings/fuzz.log"
    echo "    FINDING (exit $status); input and log in $build/findings/$t/"
    failed+=("$t")
    line+="  FINDING"
  else
    line+="  ok"
  fi
  echo "    $line"
  summary+=("$line")
done

echo
echo "fuzz summary (${seconds}s per target):"
printf '  %s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzz: findings in: ${failed[*]}"
  exit 1
fi
echo "fuzz: no findings"
