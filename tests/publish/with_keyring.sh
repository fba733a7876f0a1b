#!/usr/bin/env bash
# Runs a program in a D-Bus session and a home folder of its own, with gnome-keyring's
# Secret Service unlocked by an empty password, or with no Secret Service at all:
#   with_keyring.sh [--no-keyring] PROGRAM [ARGS...]
# The program learns which from KUMORIAL_KEYRING (keyring or none), and the daemon's process
# from KUMORIAL_KEYRING_PID, so that a test can stop it to play a keyring that never answers
# (and must let it go on before it ends).
set -euo pipefail
export KUMORIAL_KEYRING=keyring
if [[ ${1:-} == --no-keyring ]]; then
    KUMORIAL_KEYRING=none
    shift
fi
home=$(mktemp -d /tmp/kkr.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
# A bus with no service folders: nothing is started on demand, so without the daemon below
# no Secret Service exists.
cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$home</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
timeout 120 dbus-run-session --config-file="$home/bus.conf" -- bash -c '
    keyring=
    if [[ $KUMORIAL_KEYRING == keyring ]]; then
        # An empty line is the password of the login keyring, made at once without a prompt.
        echo "" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
        keyring=$!
        for _ in $(seq 100); do
            [[ -f $XDG_DATA_HOME/keyrings/login.keyring ]] &&
                dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
                    grep -q "boolean true" && break
            sleep 0.1
        done
    fi
    export KUMORIAL_KEYRING_PID=$keyring
    status=0
    "$@" || status=$?
    [[ -n $keyring ]] && kill -CONT "$keyring" 2>/dev/null
    [[ -n $keyring ]] && kill "$keyring" 2>/dev/null
    exit $status' bash "$@"
