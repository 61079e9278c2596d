#!/usr/bin/env bash
# Each plug-in .so may export only the factory of its kind among the project's own symbols.
# Symbols of the C++ runtime and of wxWidgets/OpenCV templates instantiated in the plug-in
# (weak, vague-linkage symbols) are not ours and are ignored.
set -euo pipefail
status=0
count=0
for tree in "$@"; do
  [ -d "$tree" ] || continue
  while IFS= read -r so; do
    count=$((count + 1))
    own=$(nm -D --defined-only "$so" | awk '$2 ~ /^[TDBR]$/ {print $3}' \
          | grep -vE '^(_init|_fini|_edata|_end|__bss_start)$' || true)
    bad=$(printf '%s\n' "$own" | grep -vE '^Create(Camera|LPR|Trigger|Integrator|Processor|Board)Plugin$' | grep -v '^$' || true)
    factories=$(printf '%s\n' "$own" | grep -cE '^Create(Camera|LPR|Trigger|Integrator|Processor|Board)Plugin$' || true)
    if [ -n "$bad" ] || [ "$factories" -ne 1 ]; then
      echo "FAIL $so exports:"; printf '  %s\n' $own
      status=1
    fi
  done < <(find "$tree" -name '*.so' -path '*plugin/*' ; [ -f "$tree/LocalUplink.so" ] && echo "$tree/LocalUplink.so")
done
[ "$count" -gt 0 ] || { echo "no plug-ins found in $*"; exit 1; }
echo "checked $count plug-ins"
exit $status
