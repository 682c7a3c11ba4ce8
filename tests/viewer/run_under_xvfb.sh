#!/bin/sh
# Runs the given test program on a real X server (Xvfb) through xvfb-run;
# exits 77 (skipped) when xvfb-run is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: the check on a real X server is skipped"
  exit 77
fi
# Qt's xcb plugin and the X libraries keep allocations until exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
