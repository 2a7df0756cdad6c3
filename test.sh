#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests, in four phases:
#   main      the whole suite in the normal build (build/, which run.sh shares),
#             with warnings as errors,
#   sanitize  the whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer,
#   tsan      the concurrency stress tests with ThreadSanitizer,
#   fuzz      the fuzz targets, for a bounded time.
# With no arguments every phase runs; with names, only those, in the order given,
# each with the same environment (packages, private X server, sanitizer options).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
jobs=$(nproc)

all_phases=(main sanitize tsan fuzz)
usage() { echo "usage: ./test.sh [main|sanitize|tsan|fuzz]..." >&2; exit 2; }
phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=("${all_phases[@]}")
for phase in "${phases[@]}"; do
  case $phase in main | sanitize | tsan | fuzz) ;; *) usage ;; esac
done

./scripts/bootstrap.sh

# The editor's window tests need an X server: a private Xvfb, which writes its
# display number to a file once it takes connections (-displayfd).
xvfb_pid=""
ready_file=$(mktemp)
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$ready_file"
}
trap cleanup EXIT
start_xvfb() {
  local n waited
  for n in $(seq 90 130); do
    [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] || continue
    : >"$ready_file"
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -displayfd 3 3>"$ready_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for waited in $(seq 300); do # 30 s
      if [ -s "$ready_file" ]; then
        export DISPLAY=":$n"
        return
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break # the number was taken meanwhile: try the next
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "test.sh: Xvfb :$n did not become ready within 30 s" >&2
      exit 1
    fi
    xvfb_pid=""
  done
  echo "test.sh: could not start Xvfb on any display from :90 to :130" >&2
  exit 1
}
start_xvfb

# intercept_tls_get_addr=0: GCC 12's runtime takes the 16 bytes before a dynamic TLS
# block that starts 16 bytes into a page for a glibc 2.19 block header ("glibc >=2.19
# suspected" at verbosity=2); glibc 2.36 writes none there, so the leak check at exit
# scans a bogus range and crashes, or not, depending on where the plug-in's libraries'
# TLS happens to land. With the interception off, those blocks are plain heap to it.
# The tests whose leaks must be matched to suppressions through stacks in libraries
# built without frame pointers add fast_unwind_on_malloc=0 themselves (CTest
# ENVIRONMENT_MODIFICATION, tests/CMakeLists.txt): it makes allocations 3-15 times
# slower, so only they pay for it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# The sanitizer builds: less optimisation and line tables only, which halves their
# compile time and keeps every report's file and line. In the ASan build the test
# programs themselves (instrumented all the same) are not optimised at all, which
# halves their compile time again for a little more run time.
sanitizer_flags="-O1 -g1 -DNDEBUG"

passed_total=0
skipped_total=0
# Runs CTest in a build directory and adds its counts to the totals. CTest counts a
# skipped test (one this machine cannot run, such as a generator kind its
# processor lacks) among the passed ones; here it is counted as skipped.
run_ctest() { # BUILD-DIR TIMEOUT CTEST-ARGS...
  local dir=$1 timeout=$2
  shift 2
  local log="$dir/ctest-summary.log"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout "$timeout" "$@") | tee "$log"
  local count skipped
  count=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  passed_total=$((passed_total + ${count:-0} - skipped))
  skipped_total=$((skipped_total + skipped))
}

# Configures and builds one build directory; the test timeout (seconds) is also
# each test's TIMEOUT property there.
build() { # NAME DIR TIMEOUT "TARGETS (empty: all)" CMAKE-ARGS...
  local name=$1 dir=$2 timeout=$3 targets=$4
  shift 4
  echo "=== $name build"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENMIRA_TEST_TIMEOUT="$timeout" "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" ${targets:+--target $targets}
}

# Test programs that hold stress tests.
stress_targets() {
  grep -l 'TEST[_F]*(.*Stress' -r tests --include='*.cpp' | xargs -n1 dirname | sort -u |
    sed 's|^tests/||; s|/|_|g; s|$|_tests|' | tr '\n' ' '
}

phase_main() {
  # The main build lives in build/, which run.sh shares.
  build main "$root/build" 120 "" -DQUENMIRA_WERROR=ON
  echo "=== main tests"
  run_ctest "$root/build" 120
}

phase_sanitize() {
  build sanitize "$root/build-sanitize" 600 "" -DQUENMIRA_SANITIZE=address,undefined -DQUENMIRA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
    -DQUENMIRA_TEST_COMPILE_OPTIONS="-O0;-g1"
  echo "=== sanitize tests"
  run_ctest "$root/build-sanitize" 600
}

phase_tsan() {
  # The stress tests race host, audio and editor threads on the shared state.
  build tsan "$root/build-tsan" 600 "$(stress_targets)" -DQUENMIRA_SANITIZE=thread -DQUENMIRA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags"
  echo "=== tsan tests"
  run_ctest "$root/build-tsan" 600 -R Stress
}

# Every fuzz target fuzzes at most 60 s, and all of them together at most 120
# CPU-seconds, however many there are: a new target shortens the others' share
# instead of lengthening the run. They run $jobs at a time. NAME_fuzzer starts from
# the committed seeds in tests/fuzz/corpus/NAME/ (none if there is no such folder);
# new inputs go to a scratch folder, so the seeds stay as they are.
fuzz_budget=120
fuzz_target_limit=60
phase_fuzz() {
  [ -f tests/fuzz/CMakeLists.txt ] || return 0
  echo "=== fuzz build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DQUENMIRA_FUZZ=ON -DQUENMIRA_BENCH=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j"$jobs" --target fuzz_targets
  echo "=== fuzz runs"
  local targets
  mapfile -t targets < <(find "$root/build-fuzz" -type f -name '*_fuzzer' -perm -u+x | sort)
  [ ${#targets[@]} -gt 0 ] || return 0
  local seconds=$((fuzz_budget / ${#targets[@]}))
  [ "$seconds" -le "$fuzz_target_limit" ] || seconds=$fuzz_target_limit
  local target name seeds scratch
  local -a pids=() names=()
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    seeds="$root/tests/fuzz/corpus/${name%_fuzzer}"
    scratch="$root/build-fuzz/corpus-$name"
    mkdir -p "$scratch"
    [ -d "$seeds" ] || seeds=""
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    echo "--- $name: ${seconds} s${seeds:+, seeds from ${seeds#"$root"/}}"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/build-fuzz/$name-" "$scratch" ${seeds:+"$seeds"} >"$root/build-fuzz/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
  done
  local i failed=0
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "--- ${names[$i]}"
      tail -n 6 "$root/build-fuzz/${names[$i]}.log"
    else
      echo "--- ${names[$i]} FAILED (artifacts: build-fuzz/${names[$i]}-*)"
      tail -n 60 "$root/build-fuzz/${names[$i]}.log"
      failed=1
    fi
  done
  [ "$failed" -eq 0 ]
}

timings=()
for phase in "${phases[@]}"; do
  started=$SECONDS
  "phase_$phase"
  timings+=("$phase $((SECONDS - started)) s")
done
echo "=== all tests passed (phases: ${phases[*]})"
echo "test.sh: took $(IFS=,; echo "${timings[*]}" | sed 's/,/, /g')"
echo "test.sh: $skipped_total skipped (listed above under \"did not run\")"
echo "test.sh: $passed_total passed, 0 failed"
