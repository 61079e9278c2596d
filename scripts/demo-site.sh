#!/usr/bin/env bash
# The demo site: a camera stream made of the shared plate photographs and a project that reads it.
#   demo-site.sh prepare [build]   writes <build>/demo/clip.mkv and the project <build>/demo/demo/demo.dpj
#                                  with the program of <build>/bin
#   demo-site.sh serve [build]     serves the clip as multipart JPEG on http://127.0.0.1:<port>/demo.mjpg,
#                                  looping, until it is stopped; a new client gets a new stream
# DORV_DEMO_PORT sets the port (default 8090), DORV_DEMO_DIR the folder instead of <build>/demo,
# DORV_SHARED_DIR the shared data folder (default ../shared).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmd="${1:-}"
build="${2:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
port="${DORV_DEMO_PORT:-8090}"
shared="${DORV_SHARED_DIR:-$(cd "$root/.." && pwd)/shared}"
photos="$shared/data/plates/eu-dev"
demo="${DORV_DEMO_DIR:-$build/demo}"
clip="$demo/clip.mkv"
url="http://127.0.0.1:$port/demo.mjpg"

# Says what is missing and fails when the demo cannot run here.
check() {
  if ! command -v ffmpeg >/dev/null 2>&1; then
    echo "The demo needs ffmpeg, which is not installed (make deps installs it)." >&2
    exit 1
  fi
  if ! compgen -G "$photos/*.jpg" >/dev/null; then
    echo "The demo needs the plate photographs in $photos, which are not there." >&2
    exit 1
  fi
}

prepare() {
  check
  local writer="$build/tools-bin/demosite"
  if [ ! -x "$writer" ]; then
    echo "$writer is not built: run make build first." >&2
    exit 1
  fi
  mkdir -p "$demo"
  if [ ! -s "$clip" ]; then
    echo "Making the demo clip from $photos (two seconds a photograph)..."
    # Photographs keep their size (characters 10 to 30 pixels high), larger ones are brought
    # down to the frame, and every one stands on a grey 1024 x 768 frame.
    ffmpeg -nostdin -hide_banner -loglevel error -y -framerate 1/2 -pattern_type glob -i "$photos/*.jpg" \
      -vf "scale=w='min(iw,1024)':h='min(ih,768)':force_original_aspect_ratio=decrease,pad=1024:768:(ow-iw)/2:(oh-ih)/2:gray,format=yuvj420p" \
      -fps_mode cfr -r 4 -c:v mjpeg -q:v 3 "$clip.tmp.mkv"
    mv "$clip.tmp.mkv" "$clip"
  fi
  "$writer" "$build/bin" "$demo/demo" "$url" >/dev/null
  echo "Demo project: $demo/demo/demo.dpj (camera stream $url)"
}

serve() {
  check
  if [ ! -s "$clip" ]; then
    echo "No demo clip in $demo: run $0 prepare first." >&2
    exit 1
  fi
  local pid=""
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 0' INT TERM
  # ffmpeg's server takes one client and ends when it leaves: start it again for the next.
  while :; do
    ffmpeg -nostdin -hide_banner -loglevel fatal -re -stream_loop -1 -i "$clip" -c:v copy \
      -f mpjpeg -boundary_tag myboundary -listen 1 "$url" &
    pid=$!
    wait "$pid" || true
    pid=""
    sleep 0.2
  done
}

case "$cmd" in
  prepare) prepare ;;
  serve) serve ;;
  *) echo "usage: $0 prepare|serve [build folder]" >&2; exit 2 ;;
esac
