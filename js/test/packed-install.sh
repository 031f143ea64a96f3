#!/usr/bin/env bash
# The package as a user gets it: `npm pack` of the built package, installed offline into an empty
# folder, and the package's tests run there against the installed copy (found by its name).
#   packed-install.sh PACKAGE_DIR WORK_DIR TEST_FILE...
set -euo pipefail
package=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work/install/test"
# A cache of its own, empty: nothing can come from anywhere but the tarball.
npm_flags=(--offline --no-audit --no-fund --ignore-scripts --loglevel=error --cache "$work/npm-cache")
tarball=$(cd "$package" && npm pack --pack-destination "$work" "${npm_flags[@]}" | tail -n 1)
echo "packed: $tarball, $(stat -c %s "$work/$tarball") bytes"
cd "$work/install"
echo '{ "name": "packed-install-test", "private": true }' > package.json
npm install "${npm_flags[@]}" "$work/$tarball"
for file in "$@"; do
  cp "$file" test/
done
cp "$(dirname "$0")"/package.mjs "$(dirname "$0")"/csv.mjs test/
unset ASI_PACKAGE_DIR
exec node --test test/*.test.mjs
