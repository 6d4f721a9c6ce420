#!/usr/bin/env bash
# One wine server for the Windows tests that run side by side (ctest starts and stops it as the
# fixture wine_server; $WINEPREFIX comes from the test preset).
#
# Left to itself, wine ends its server a few seconds after its last program and a program that
# connects during that ending fails with "wine client error:0: recvmsg: Connection reset by peer".
# Short tests, two at a time on a busy machine, meet that window now and then. A server started
# with -p stays up until "stop", so no test ever meets a server that is ending.
#
# start: ends any server an interrupted run left, starts the lasting one, and runs one program
#        on it. Both with their input and output on /dev/null: the server keeps the error output
#        it was started with, and wine's own services, which start with a server's first
#        program, inherit that program's; ctest waits for a test's output to close, so neither
#        may hold it.
# stop:  ends the programs still running, writes the registry out and ends the server (SIGINT,
#        which wine's server handles so; "wineserver -k" waits until it is gone).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the wine prefix of the tests}"
case "${1:-}" in
start)
    wineserver -k 2>/dev/null || true
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k 2>/dev/null || true
    ;;
*)
    echo "usage: wine_server.sh start|stop" >&2
    exit 2
    ;;
esac
