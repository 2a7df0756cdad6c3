#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the whole suite in a normal build,
#   2. the whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the concurrency stress tests with ThreadSanitizer,
#   4. the chunk-reader fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
jobs=$(nproc)

./scripts/bootstrap.sh

# The editor's window tests need an X server: start a private Xvfb.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  fi
done
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

passed_total=0
skipped_total=0
# Runs CTest in a build directory and adds its counts to the totals. CTest counts a
# skipped test (one this machine cannot run, such as a generator kind its
# processor lacks) among the passed ones; here it is counted as skipped.
run_ctest() { # BUILD-DIR CTEST-ARGS...
  local dir=$1
  shift
  local log="$dir/ctest-summary.log"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") | tee "$log"
  local count skipped
  count=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  passed_total=$((passed_total + ${count:-0} - skipped))
  skipped_total=$((skipped_total + skipped))
}

build_and_test() { # NAME "CMAKE-ARGS" "TARGETS (empty: all)" CTEST-ARGS...
  local name=$1 cmake_args=$2 targets=$3
  shift 3
  echo "=== $name build"
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$root/build-$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo $cmake_args >/dev/null
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$root/build-$name" -j"$jobs" --target $targets
  else
    cmake --build "$root/build-$name" -j"$jobs"
  fi
  echo "=== $name tests"
  run_ctest "$root/build-$name" "$@"
}

# Test programs that hold stress tests.
stress_targets() {
  grep -l 'TEST[_F]*(.*Stress' -r tests --include='*.cpp' | xargs -n1 dirname | sort -u |
    sed 's|^tests/||; s|/|_|g; s|$|_tests|' | tr '\n' ' '
}

# The main build lives in build/, which run.sh shares.
echo "=== main build"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs"
echo "=== main tests"
run_ctest "$root/build"

# intercept_tls_get_addr=0: GCC 12's runtime takes the 16 bytes before a dynamic TLS
# block that starts 16 bytes into a page for a glibc 2.19 block header ("glibc >=2.19
# suspected" at verbosity=2); glibc 2.36 writes none there, so the leak check at exit
# scans a bogus range and crashes, or not, depending on where the plug-in's libraries'
# TLS happens to land. With the interception off, those blocks are plain heap to it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test sanitize "-DQUENMIRA_SANITIZE=address,undefined -DQUENMIRA_BENCH=OFF" ""

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The stress tests race host, audio and editor threads on the shared state.
build_and_test tsan "-DQUENMIRA_SANITIZE=thread -DQUENMIRA_BENCH=OFF" "$(stress_targets)" -R Stress

if [ -f tests/fuzz/CMakeLists.txt ]; then
  echo "=== fuzz build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DQUENMIRA_FUZZ=ON -DQUENMIRA_BENCH=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j"$jobs" --target fuzz_targets
  echo "=== fuzz runs"
  # New inputs go to the first (scratch) directory; the committed seeds stay as they are.
  for target in $(find "$root/build-fuzz" -type f -name '*_fuzzer' -perm -u+x | sort); do
    name=$(basename "$target")
    scratch="$root/build-fuzz/corpus-$name"
    mkdir -p "$scratch"
    echo "--- $name"
    "$target" -max_total_time=60 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/build-fuzz/$name-" "$scratch" "$root/tests/fuzz/corpus" 2>&1 | tail -n 6
  done
fi
echo "=== all tests passed (normal, sanitizer and ThreadSanitizer runs; fuzzing clean)"
echo "test.sh: $skipped_total skipped (listed above under \"did not run\")"
echo "test.sh: $passed_total passed, 0 failed"
