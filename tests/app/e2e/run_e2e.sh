#!/bin/sh
# Runs the end-to-end scenarios beside this script against the Quillmark
# program given as the first argument, on a virtual X server, as a person
# would use it (see qm.py). E2E_FILTER=pattern runs
# only the scenarios whose names contain it. Exits 77 (skipped) when the
# tools are missing outside CI; in CI a missing tool is a failure, since
# scripts/setup installs them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$1
python=/usr/bin/python3
missing=
for tool in xvfb-run xdotool xclip openbox setxkbmap; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
"$python" -c 'import PIL.ImageGrab, Xlib' 2>/dev/null || missing="$missing python3-pil/python3-xlib"
if [ -n "$missing" ]; then
  echo "end-to-end scenarios need:$missing"
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
fi
# Qt's xcb plugin and the X libraries keep allocations until exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QT_QPA_PLATFORM=xcb
export QUILLMARK="$program"
export PYTHONDONTWRITEBYTECODE=1
export E2E_OUTPUT="${E2E_OUTPUT:-$PWD/e2e-output}"
# A settled user setting: English text, no desktop theme plug-ins.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
mkdir -p "$E2E_OUTPUT"
# -noreset: the server keeps running and its settings (keyboard layout)
# while no program is connected between two scenarios.
exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" \
  "$python" -m unittest discover -s "$here" -p "test_*.py" -v ${E2E_FILTER:+-k "$E2E_FILTER"} 2>&1
