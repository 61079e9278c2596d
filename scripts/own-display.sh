#!/usr/bin/env bash
# Runs a command on a private Xvfb display of its own. Test cases that click, type, take the
# focus or look through the window tree go through this, so that the windows of cases running
# at the same time never cover or steal from theirs. Without Xvfb the command runs as it is.
set -uo pipefail
command -v Xvfb >/dev/null || exec "$@"
work=$(mktemp -d "${TMPDIR:-/tmp}/dorv-display.XXXXXX") || exit 1
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Xvfb picks a free display number itself and writes it: parallel cases never race for one.
# No reset when the last client leaves: a connection made during a reset is refused.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  cat "$work/log" >&2
  echo "own-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"
"$@"
