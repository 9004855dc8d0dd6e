#!/bin/bash
# Every window of the frame is in the accessibility tree as it opens, however many are open,
# read over AT-SPI as a screen reader reads it: ui_demo on a virtual display with its own
# session bus and accessibility bus, games windows opened from File > Games one after another
# (windows_in_tree.py checks the tree and the reader's notices after each).
#
#   windows_in_tree.sh UI_DEMO [COUNT]
set -euo pipefail
demo=$1
count=${2:-12}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${PLATEBOARD_ATSPI_INSIDE:-}" ]; then
  export PLATEBOARD_ATSPI_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 1
# The demo shows on the virtual display, whatever platform the other tests run on (./test
# exports QT_QPA_PLATFORM=offscreen, under which no window would reach the display).
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$demo" >/dev/null 2>&1 &
app=$!
trap 'kill $app $bus 2>/dev/null || true' EXIT
frame=$(timeout 30 xdotool search --sync --onlyvisible --name '^Plateboard$' | head -1)
if [ -z "$frame" ]; then
  echo "windows_in_tree: the demo's frame did not show on the display within 30 seconds" >&2
  exit 1
fi
sleep 1
"$here/windows_in_tree.py" Plateboard "$frame" "$count" "$app"
