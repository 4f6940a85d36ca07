#!/bin/bash
# Runs a test program on an X server of its own (Xvfb), for the tests that
# need real X input handling: the engine treats some keys differently there.
# The server picks a free display itself, so several runs can start at once.
set -eu
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r display <"$fifo"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
