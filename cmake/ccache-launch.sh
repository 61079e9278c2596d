#!/bin/sh
# Compiler launcher: ccache with paths taken relative to the source root ($1), so that a clone in
# another folder (CI's) reuses the objects of the developer's tree.
#
# A precompiled header is compiled with "-include <header>", so GCC, and ccache's hash with it,
# would take in the header's previous .gch when one is there: the object would be stored under a
# key no fresh folder computes, and every file using the header would miss in every other folder.
# The old one goes first, so the header is always compiled as in a fresh folder.
root=$1
shift
if [ "$1" = "--ccache" ]; then ccache=$2; shift 2; fi
pch=false out=
for a in "$@"; do
  case $a in c++-header | c-header) pch=true ;; esac
  if [ "$prev" = "-o" ]; then out=$a; fi
  prev=$a
done
if $pch && [ -n "$out" ]; then rm -f "$out"; fi
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 \
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
exec "$ccache" "$@"
