#!/usr/bin/env bash
# The Debian package as a user of this system installs it: `apt install
# ./PACKAGE.deb`, then the program started from the path its installed
# desktop entry names, on a virtual X display; its window must appear, and a
# close request must end it with 0. The package is removed again afterwards.
# Needs root. scripts/test-release runs it in a chroot of another release on
# the package built on this machine.
# Usage: tests/package/install_deb.sh PACKAGE.deb TOOLS_DIR
set -euo pipefail
deb=$(realpath "$1")
tools=$2
entry=/usr/share/applications/com.brivolt.clicker.desktop
title="Brivolt鼠标自动点击器"

work=$(mktemp -d)
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq \
        brivolt-clicker >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

wait_for() { # wait_for SECONDS WHAT COMMAND...
    local deadline=$((SECONDS + $1)) what=$2
    shift 2
    until "$@" >/dev/null 2>&1; do
        if [ $SECONDS -ge $deadline ]; then
            echo "install-deb: gave up waiting for $what" >&2
            return 1
        fi
        sleep 0.05
    done
}

echo "install-deb: apt install $(basename "$deb") on $(. /etc/os-release && echo "$PRETTY_NAME")"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    exit 1
}
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
echo "install-deb: the desktop entry starts $program"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.err" &
pids+=($!)
wait_for 10 "Xvfb" test -s "$work/display"
display=$(head -n1 "$work/display")
export DISPLAY=":$display"

# A program that did not end after the close request ends with 124.
timeout 30 "$program" >"$work/clicker.log" 2>&1 &
clicker=$!
pids+=("$clicker")
wait_for 20 "the window titled $title" "$tools/x-probe" find "$title" || {
    cat "$work/clicker.log" >&2
    exit 1
}
window=$("$tools/x-probe" find "$title" | head -n1)
"$tools/x-close" --id "$window" >/dev/null
status=0
wait "$clicker" || status=$?
echo "install-deb: the window $window appeared; after a close request the program ended with $status"
[ "$status" -eq 0 ] || {
    cat "$work/clicker.log" >&2
    exit 1
}
