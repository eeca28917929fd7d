#!/usr/bin/env bash
# Runs the libFuzzer targets (clang, ASan, UBSan) of the sanitizer build,
# build-asan/ (built here when scripts/sanitize.sh has not built it), each over
# its seed corpus for a bounded time; a crash, a hang, a leak or a failed check
# fails the run with a reproducer under build-asan/findings/. As many targets
# run at once as there are cores, each on one core for its full time.
#   scripts/fuzz.sh                 every target, FUZZ_SECONDS (60) each
#   FUZZ_SECONDS=3600 scripts/fuzz.sh fuzz_image_walk
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing_packages

dir="$DISKORRA_ROOT/build-asan"
seconds="${FUZZ_SECONDS:-60}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_image_walk fuzz_codec fuzz_containers)

configure_sanitized >/dev/null
cmake --build "$dir" --target "${targets[@]}" -j "$(nproc)"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Scratch images and extractions live in memory where /dev/shm exists (every
# input writes and removes files), in a folder removed on exit, even when a
# target dies on a finding and cannot tidy up itself.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent="$dir"
export TMPDIR="$(mktemp -d "$scratch_parent/diskorra-fuzz.XXXXXX")"
trap 'rm -rf "$TMPDIR"' EXIT
mkdir -p "$dir/findings"

# One target's run; its lines are printed together when it ends.
fuzz_target() {
  local target="$1"
  local seeds="$DISKORRA_ROOT/fuzz/corpus/$target"
  local work="$dir/corpus/$target"   # what the fuzzer adds; the committed seeds stay untouched
  mkdir -p "$work"
  # -timeout: one input may take at most 10 s (a hang); -rss_limit_mb: memory that grows without bound.
  if ! "$dir/fuzz/$target" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" 2>"$dir/$target.log"; then
    printf '== %s: %ss\n%s\n%s: FAILED (reproducer in %s/findings/)\n' "$target" "$seconds" \
      "$(tail -n 60 "$dir/$target.log")" "$target" "$dir"
    return 1
  fi
  printf '== %s: %ss\n%s\n' "$target" "$seconds" \
    "$(grep -E '^stat::number_of_executed_units|^Done' "$dir/$target.log" || true)"
}

status=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_target "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit "$status"
