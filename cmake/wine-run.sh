#!/bin/sh
# Runs a Windows program under Wine for the tests: wine-run.sh WINE_LOADER PROGRAM ARGS...
# Wine gets a prefix of its own (WINEPREFIX, by default one per user under the temporary folder),
# made once, quietly, with no display, no prompts for the .NET or HTML engines, and no debug output.
set -eu
loader=$1
shift
: "${WINEPREFIX:=${TMPDIR:-/tmp}/asi-wine-$(id -u)}"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # The first start makes the prefix; tests starting at once wait for it rather than race.
  mkdir -p "$WINEPREFIX"
  flock "$WINEPREFIX" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$0" wineboot --init' "$loader" \
    </dev/null >/dev/null 2>&1
fi
# Wine's server and its service processes start apart from this program, with no output of theirs:
# started by the program, they would hold its output pipes open for as long as they linger, and
# keep whoever reads the output waiting. With them running, this is quick.
WINESERVER_PERSIST=${WINESERVER_PERSIST:-10}
"$(dirname "$loader")/wineserver" -p"$WINESERVER_PERSIST" </dev/null >/dev/null 2>&1 || true
"$loader" wineboot </dev/null >/dev/null 2>&1 || true
exec "$loader" "$@"
