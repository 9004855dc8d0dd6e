#!/bin/bash
# Every window of the frame is in the accessibility tree as it opens, however many are open,
# read over AT-SPI as a screen reader reads it: ui_demo on a virtual display with its own
# session bus and accessibility bus, a games window opened from File > Games one after another,
# the tree read after each.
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
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$demo" >/dev/null 2>&1 &
app=$!
trap 'kill $app $bus 2>/dev/null || true' EXIT
sleep 2
frame=$(xdotool search --sync --onlyvisible --name '^Plateboard$' | head -1)
status=0
"$here/windows_in_tree.py" Plateboard 1 || status=1
for n in $(seq 2 "$count"); do
  xdotool windowfocus --sync "$frame" key alt+f
  sleep 0.3
  xdotool key g
  "$here/windows_in_tree.py" Plateboard "$n" || status=1
done
exit $status
