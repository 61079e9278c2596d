#!/usr/bin/env bash
# Turns the lines of a lane's CSV log (on stdin, as the log gains them) into one terminal line
# per plate in view: a plate read again within a few seconds of its last read (other plates'
# lines between or not) is the same plate still in view and is not printed again.
# The first argument is that gap in seconds (default 5).
set -uo pipefail
gap="${1:-5}"
declare -A seen=()
while IFS=';' read -r time plate height _; do
  [ "$time" = "TIME" ] || [ -z "$plate" ] && continue
  # "dd-mm-yyyy hh:mm:ss", counted from the date on so that a new day compares too; a time of
  # another form counts as a new sighting.
  if [[ "$time" =~ ^([0-9]{2})-([0-9]{2})-([0-9]{4})\ ([0-9]{2}):([0-9]{2}):([0-9]{2})$ ]]; then
    r=("${BASH_REMATCH[@]}")
    now=$(( ((10#${r[3]} * 12 + 10#${r[2]}) * 31 + 10#${r[1]}) * 86400 + 10#${r[4]} * 3600 + 10#${r[5]} * 60 + 10#${r[6]} ))
  else
    now=""
  fi
  last="${seen[$plate]:-}"
  seen[$plate]=$now
  if [ -n "$now" ] && [ -n "$last" ] && [ "$now" -ge "$last" ] && [ $((now - last)) -lt "$gap" ]; then continue; fi
  echo "read: $plate  (at $time, characters $height pixels high)"
done
