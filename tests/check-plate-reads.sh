#!/usr/bin/env bash
# The demo terminal's plate lines from a lane log that reads the same car's plate and a stray
# read of its grille in every frame: each printed once while in view, again after a gap.
set -euo pipefail
script="$1"
log='TIME;PLATE;HCAR;NUMROW;PLATE_TEMPL;BEST_TEMPL;LIST_TEMPL;FF;FF_BEST;PERC;COUNTRY
17-12-2026 23:20:32;M5XSX;30;1;CN..CCC;CN..CCC;CC..NNN.CC;643;550;43;HRV
17-12-2026 23:20:33;M5XSX;30;1;CN..CCC;CN..CCC;CC..NNN.CC;643;550;43;HRV
17-12-2026 23:20:33;WA56660;12;1;CC.NNNNN;CC.NNNNN;CC.NNNNN;628;550;98;POL
17-12-2026 23:20:33;IIHFHIHIII;15;2;C.CCCC#CCCC.C;-;#;818;0;0;UNDEF
17-12-2026 23:20:34;WA56660;12;1;CC.NNNNN;CC.NNNNN;CC.NNNNN;628;550;98;POL
17-12-2026 23:20:34;IIHFHIHIII;15;2;C.CCCC#CCCC.C;-;#;818;0;0;UNDEF
17-12-2026 23:20:37;WA56660;13;1;CC.NNNNN;CC.NNNNN;CC.NNNNN;628;550;98;POL
17-12-2026 23:20:39;BS47040;20;1;CC.NNNNN;CC.NNNNN;CC.NNNNN;628;550;98;POL
17-12-2026 23:20:41;WA56660;12;1;CC.NNNNN;CC.NNNNN;CC.NNNNN;628;550;98;POL
17-12-2026 23:20:48;WA56660;11;1;CC.NNNNN;CC.NNNNN;CC.NNNNN;628;550;98;POL
31-12-2026 23:59:58;XY123;16;1;CC.NNN;CC.NNN;CC.NNN;628;550;98;POL
01-01-2027 00:00:01;XY123;16;1;CC.NNN;CC.NNN;CC.NNN;628;550;98;POL'
expected='read: M5XSX  (at 17-12-2026 23:20:32, characters 30 pixels high)
read: WA56660  (at 17-12-2026 23:20:33, characters 12 pixels high)
read: IIHFHIHIII  (at 17-12-2026 23:20:33, characters 15 pixels high)
read: BS47040  (at 17-12-2026 23:20:39, characters 20 pixels high)
read: WA56660  (at 17-12-2026 23:20:48, characters 11 pixels high)
read: XY123  (at 31-12-2026 23:59:58, characters 16 pixels high)'
got=$(printf '%s\n' "$log" | bash "$script" 5)
if [ "$got" != "$expected" ]; then
  echo "FAIL: printed"; echo "$got"; echo "expected"; echo "$expected"
  exit 1
fi
# Lines arriving one at a time are printed as they come, not when the input ends.
fifo=$(mktemp -u); mkfifo "$fifo"
trap 'rm -f "$fifo"' EXIT
bash "$script" 5 <"$fifo" >"$fifo.out" &
exec 3>"$fifo"
printf '%s\n' "17-12-2026 23:20:32;M5XSX;30;1" >&3
for _ in $(seq 400); do [ -s "$fifo.out" ] && break; sleep 0.05; done
out=$(cat "$fifo.out")
exec 3>&-
wait
rm -f "$fifo.out"
[ "$out" = "read: M5XSX  (at 17-12-2026 23:20:32, characters 30 pixels high)" ] || { echo "FAIL: not printed while the input stays open: '$out'"; exit 1; }
echo "ok"
