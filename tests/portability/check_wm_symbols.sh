#!/usr/bin/env bash
# Lists the symbols the window manager's objects leave undefined and fails on any that is neither
# one of its own nor a platform call. Compilers may emit the four memory builtins; sanitizer builds
# add their runtime's hooks.
set -euo pipefail
archive=$1

symbols() { nm "$@" --format=posix "$archive" | awk '$1 !~ /:$/ {print $1}' | sort -u; }
defined=$(symbols --defined-only)
undefined=$(symbols --undefined-only)

allowed='^(std_[a-z_]+|lib_[a-z_]+|libstd_(malloc|free|calloc|fopen|fread|fclose|exit|sleep)|memcpy|memset|memmove|memcmp|_GLOBAL_OFFSET_TABLE_|__(asan|ubsan|tsan|sanitizer|lsan)_[A-Za-z0-9_]+|__tls_get_addr)$'

bad=0
while read -r symbol; do
  [ -z "$symbol" ] && continue
  grep -qxF "$symbol" <<<"$defined" && continue
  if ! grep -qE "$allowed" <<<"$symbol"; then
    echo "wm references a symbol outside the platform interfaces: $symbol"
    bad=1
  fi
done <<<"$undefined"

[ "$bad" -eq 0 ] && echo "wm references only platform interfaces ($(wc -l <<<"$undefined") undefined symbols checked)"
exit "$bad"
