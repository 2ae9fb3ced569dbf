#!/bin/sh
# Runs a program of the Windows build under Wine, in a Wine setup of its own
# inside the build directory: DIR/prefix is the Windows side and DIR/home
# stands in for the home directory, so nothing is written outside the build
# directory, nothing is downloaded and no window opens.
#
#   wine-run.sh DIR --start       create the prefix once, start a lasting server
#   wine-run.sh DIR --stop        stop that server
#   wine-run.sh DIR COMMAND ...   run COMMAND (wine PROGRAM ARGS, wineserver ...)
#
# Without the lasting server every run waits some seconds for Wine to shut
# down; with it a run takes a fraction of a second.
set -eu
mkdir -p "$1"
dir=$(cd "$1" && pwd)  # Wine takes only an absolute prefix
shift
WINEPREFIX=$dir/prefix
HOME=$dir/home
XDG_CACHE_HOME=$dir/home/.cache
XDG_CONFIG_HOME=$dir/home/.config
XDG_DATA_HOME=$dir/home/.local/share
WINEDEBUG=-all
DISPLAY=
WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d'
export WINEPREFIX HOME XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME WINEDEBUG DISPLAY WINEDLLOVERRIDES
unset WAYLAND_DISPLAY

case $1 in
--start)
    mkdir -p "$WINEPREFIX" "$HOME"
    # The server leaves the foreground once it is ready; with its standard
    # streams detached, the caller does not wait for it to end.
    wineserver -p </dev/null >/dev/null 2>&1 || true  # 2: one is running already
    if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
        echo | wineboot -i >/dev/null 2>&1
    fi
    # The first program run under a new server starts Wine's background
    # services, which keep the standard streams they were given; here they
    # get none that a test waits on.
    echo | wine cmd /c exit >/dev/null 2>&1
    ;;
--stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    exec "$@"
    ;;
esac
