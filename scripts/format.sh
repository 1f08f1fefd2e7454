#!/usr/bin/env bash
# Formats the project's C++ sources (every tracked .cpp and .h) with clang-format and .clang-format.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files that are not formatted and fails
#   scripts/format.sh FILE...   formats only these files
# The check leaves out the files named in scripts/format-pending.txt: sources from before the check
# that still await their one formatting pass. Every other file, and every new one, must be formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$FORMAT" >/dev/null || { echo "missing $FORMAT (scripts/deps.sh --test installs it)"; exit 1; }

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
if [[ $# -gt 0 ]]; then
  files=("$@")
elif [[ $check -eq 1 ]]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -vxF -f <(grep -v '^#' scripts/format-pending.txt) || true)
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
[[ ${#files[@]} -gt 0 ]] || exit 0

if [[ $check -eq 0 ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "${JOBS:-$(nproc)}" -n 32 "$FORMAT" -i
  exit 0
fi
# Each unformatted file is named once; xargs fails when any is.
export FORMAT
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "${JOBS:-$(nproc)}" -n 16 sh -c '
    status=0
    for f in "$@"; do
      if ! "$FORMAT" "$f" | cmp -s - "$f"; then echo "not formatted: $f"; status=1; fi
    done
    exit $status' sh; then
  echo "format: files above need scripts/format.sh FILE..."
  exit 1
fi
echo "format: ${#files[@]} files formatted"
