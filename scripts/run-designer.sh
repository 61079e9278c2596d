#!/usr/bin/env bash
# Starts build/bin/Dorvane-Designer on the demo project (under Xvfb when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
prog="$build/bin/Dorvane-Designer"
if [ ! -x "$prog" ]; then
  echo "The designer program is not part of this build yet; the plug-ins and libraries are in $build/bin."
  exit 0
fi
args=("$@"); args=("${args[@]:1}")
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: starting the designer under Xvfb (close it with Ctrl-C)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$prog" "${args[@]}"
fi
exec "$prog" "${args[@]}"
