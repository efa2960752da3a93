#!/usr/bin/env bash
# The CTest fixtures around the Windows tests, with WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES set:
#   session.sh unpack ZIP DIR   unpacks the zip afresh into DIR
#   session.sh start            boots the prefix the test processes copy, and lets its wineserver go
#   session.sh stop             fails if any process of that prefix is left
set -euo pipefail
# As for every Wine process of the tests (wine_launcher.cpp): the server folder under /tmp, and
# Debian 13's Wine 10 aborts whenever TMPDIR is set.
unset TMPDIR

# The Wine processes that belong to this prefix, as "pid command" lines.
wine_processes() {
    local proc pid
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        case $(readlink "$proc/exe" 2>/dev/null) in
        /usr/lib/wine/*) ;;
        *) continue ;;
        esac
        if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            echo "$pid $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)"
        fi
    done
}

case $1 in
unpack)
    zip=$2 dir=$3
    if [ ! -f "$zip" ]; then
        echo "$zip is missing: scripts/package-windows makes it." >&2
        exit 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    cd "$dir"
    cmake -E tar xf "$zip"
    ;;
start)
    # Whatever an interrupted run left behind goes first.
    wineserver -k 2>/dev/null || true
    wineserver -w
    mkdir -p "$WINEPREFIX"
    # Wine's helper processes keep the descriptors they were started with, and CTest would wait
    # for them to let go of its output pipe: they get a log file instead. The tests copy the
    # prefix, so its wineserver must have ended and written the registry out first.
    log=$WINEPREFIX.log
    if ! { wine wineboot -i && wineserver -w; } >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
    echo "Wine prefix $WINEPREFIX booted, for the test processes to copy"
    ;;
stop)
    # Every test ends the program it started; a skelvane.exe still here was not ended.
    stray=$(wine_processes | grep -i 'skelvane\.exe' || true)
    wineserver -k 2>/dev/null || true
    wineserver -w
    # wineserver -k ends its clients; give them a moment to be gone from the process table.
    for _ in $(seq 50); do
        left=$(wine_processes)
        [ -z "$left" ] && break
        sleep 0.1
    done
    if [ -n "$stray" ]; then
        echo "skelvane.exe was still running after the tests:" >&2
        echo "$stray" >&2
    fi
    if [ -n "$left" ]; then
        echo "Wine processes outlived wineserver -k:" >&2
        echo "$left" >&2
    fi
    [ -z "$stray" ] && [ -z "$left" ] || exit 1
    echo "No Wine process of $WINEPREFIX is left"
    ;;
*)
    echo "usage: $0 unpack ZIP DIR | start | stop" >&2
    exit 2
    ;;
esac
