#!/usr/bin/env bash
# Starts build/bin/Dorvane-Designer on the demo site: prepares the demo project, serves its camera
# stream, opens the project and starts its camera, and stops the stream when the designer ends.
# Without a display the designer runs under Xvfb, whose screen x11vnc serves on 127.0.0.1:5900.
# Every plate the demo lane reads is printed here as the lane's log gains it, once while in view.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
prog="$build/bin/Dorvane-Designer"
if [ ! -x "$prog" ]; then
  echo "The designer program is not part of this build yet; the plug-ins and libraries are in $build/bin."
  exit 0
fi
project="${DORV_DEMO_DIR:-$build/demo}/demo/demo.dpj"
logs="$build/bin/LPR_Logs"
lane="DemoLane"

if ! bash "$root/scripts/demo-site.sh" prepare "$build"; then
  echo "The demo cannot run here: the designer is not started." >&2
  exit 1
fi

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -- "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The stream server in a process group of its own, so that its ffmpeg goes with it.
setsid bash "$root/scripts/demo-site.sh" serve "$build" &
pids+=("-$!")

# The lane's log of the day: each line added after the start is one read, handed on as it comes.
new_reads() {
  local file last="" seen=0 n
  while sleep 1; do
    file="$logs/${lane}_$(date +%d_%m_%Y).csv"
    if [ "$file" != "$last" ]; then
      # Reads already there before the start are not shown; a new day's file is read whole.
      if [ -z "$last" ] && [ -f "$file" ]; then seen=$(wc -l <"$file"); else seen=0; fi
      last="$file"
    fi
    [ -f "$file" ] || continue
    n=$(wc -l <"$file")
    if [ "$n" -gt "$seen" ]; then
      sed -n "$((seen + 1)),${n}p" "$file"
      seen=$n
    fi
  done
}

if [ -z "${DISPLAY:-}" ]; then
  # A private X server; it writes its display number once it takes clients.
  numberfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 200); do [ -s "$numberfile" ] && break; sleep 0.05; done
  number=$(tr -d '[:space:]' <"$numberfile")
  rm -f "$numberfile"
  if [ -z "$number" ]; then
    echo "Xvfb did not start: the designer is not started." >&2
    exit 1
  fi
  export DISPLAY=":$number"
  # A window manager gives the windows titles and borders, lets them be moved and resized, and
  # centres dialogs on their parent; the designer starts once it has taken the screen.
  if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=("$!")
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.05
    done
  fi
  if command -v x11vnc >/dev/null 2>&1; then
    x11vnc -display "$DISPLAY" -localhost -rfbport 5900 -nopw -forever -shared -quiet >/dev/null 2>&1 &
    pids+=("$!")
    echo "No display: the designer runs on the X server $DISPLAY, which VNC serves on 127.0.0.1:5900."
    echo "Look at it with any VNC viewer (from another machine: ssh -L 5900:127.0.0.1:5900 <this host>,"
    echo "then the viewer on localhost:5900) and log in there: user admin, password tervakol."
  else
    echo "No display and no x11vnc (make deps installs it): the designer runs unseen on $DISPLAY."
  fi
fi
echo "The reads of the demo lane are printed below; Ctrl-C ends the demo."
# A plate is printed once while it stays in view, however many frames read it.
# (The printer reads from the watcher, so ending the watcher ends it too.)
new_reads > >(bash "$root/scripts/plate-reads.sh") &
pids+=("$!")

status=0
"$prog" --open "$project" --start-sampling || status=$?
exit "$status"
