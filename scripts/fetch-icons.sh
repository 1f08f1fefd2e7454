#!/usr/bin/env bash
# Fetches the pinned lucide-static icon package from the npm registry, checks it against its recorded
# sha512 integrity and unpacks its icons and licence into the dependency folder the build reads:
#   scripts/fetch-icons.sh [folder]      default: <repo>/.deps
# Does nothing when that version is already there. Needs npm (scripts/deps.sh installs it).
set -euo pipefail

VERSION=1.94.0
INTEGRITY='sha512-g/BZwgqPboPZwtf7CUJgHCK//zBBzVB4xbFRSBEgY6vad5fFY+YkgIWvRtsxQHnW8QM1WlAkrL/wD48xk8QmuQ=='

repo="$(cd "$(dirname "$0")/.." && pwd)"
deps="${1:-$repo/.deps}"
dest="$deps/lucide-static-$VERSION"
[[ -f "$dest/.complete" ]] && exit 0

command -v npm >/dev/null || { echo "fetch-icons: npm is missing (run scripts/deps.sh)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack --silent --no-fund --no-audit "lucide-static@$VERSION" >/dev/null)
tarball="$tmp/lucide-static-$VERSION.tgz"
actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [[ "$actual" != "$INTEGRITY" ]]; then
  echo "fetch-icons: lucide-static $VERSION does not match its recorded integrity" >&2
  echo "  expected $INTEGRITY" >&2
  echo "  got      $actual" >&2
  exit 1
fi
mkdir -p "$tmp/out"
tar -xzf "$tarball" -C "$tmp/out" package/icons package/LICENSE
rm -rf "$dest"
mkdir -p "$deps"
mv "$tmp/out/package" "$dest"
touch "$dest/.complete"
echo "fetch-icons: lucide-static $VERSION in $dest"
