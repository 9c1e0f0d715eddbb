#!/usr/bin/env bash
# Fresh machine to a running program: install, build, start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tessaron
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run)." >&2
  # Qt ignores the virtual server's density; give it the 120 ppi of the layouts.
  export QT_FONT_DPI=${QT_FONT_DPI:-120}
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 120" "$build/src/tessaron"
fi
exec "$build/src/tessaron"
