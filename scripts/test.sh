#!/usr/bin/env bash
# Fresh machine to test summary: install, build with warnings as errors, run every test.
#
#   scripts/test.sh [--sanitize] [ctest arguments]
#
# --sanitize builds in build-asan with AddressSanitizer and UndefinedBehaviorSanitizer and
# stops each test program at its first report. Other arguments go to ctest (`-L unit`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
cmake_args=(-DTESSARON_WERROR=ON -DTESSARON_SANITIZE=OFF)
if [ "${1:-}" = --sanitize ]; then
  shift
  build="$root/build-asan"
  # Warnings are the normal build's to enforce: with the sanitizers GCC warns of things
  # that are not there (maybe-uninitialized inside std::regex).
  cmake_args=(-DTESSARON_WERROR=OFF -DTESSARON_SANITIZE=ON)
  # Set before the build as well: test discovery runs the test programs. Leaks are looked
  # for (the default) except in the programs on an X display, which turn it off themselves.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
fi
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja "${cmake_args[@]}"
cmake --build "$build"

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
export LIBGL_ALWAYS_SOFTWARE=1
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# A virtual X server of this run's own, whatever DISPLAY says. Xvfb takes the first free
# display number itself and writes it to -displayfd once it accepts connections, so runs
# side by side never pick the same number, and no test starts before the server is up.
# -noreset: by default the server resets when its last client leaves, and a test program
# that connects during the reset is refused ("failed to open display"); every test is a
# program of its own, so that moment comes between any two of them.
xdir=$(mktemp -d)
xvfb_pid=
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$xdir"
}
trap stop_xvfb EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 120 -nolisten tcp -noreset \
  3>"$xdir/display" 2>"$xdir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
  grep -q . "$xdir/display" && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$xdir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q . "$xdir/display"; then
  echo "Xvfb gave no display within 30 s" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$xdir/display")"
echo "Tests on the virtual display $DISPLAY"

cd "$build"
ctest --output-on-failure --timeout 600 "$@"
