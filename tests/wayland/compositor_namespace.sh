#!/usr/bin/env bash
# The first process of a mount and a network namespace of the Wayland tests' own (unshare --mount
# --net): gives them a /tmp of their own, where Xwayland takes :0 whichever displays the
# machine's X servers hold, with the folders named kept there as they are, and runs sway in them
# headless as an unprivileged user, dying with its parent:
#   compositor_namespace.sh USER GROUP CONFIG RUNTIME_DIR HOME KEPT_FOLDER...
set -euo pipefail
user=$1 group=$2 config=$3 runtime=$4 home=$5
shift 5
# Nothing mounted below may reach the machine's own mounts: every mount made private, or, in a
# root whose / is no mount point of its own (a chroot), none shared to begin with.
if ! mount --make-rprivate / 2>/dev/null && grep -q ' shared:' /proc/self/mountinfo; then
    echo "compositor_namespace.sh: / is no mount point here and mounts are shared, so the" \
        "session's /tmp could reach the machine's" >&2
    exit 1
fi
# Each kept folder, opened before the new /tmp hides it, goes back in its place.
descriptors=()
for kept in "$@"; do
    exec {fd}<"$kept"
    descriptors+=("$fd")
done
mount -t tmpfs -o mode=1777 tmpfs /tmp
for i in "${!descriptors[@]}"; do
    mkdir -p "${@:i+1:1}"
    fd=${descriptors[i]}
    mount --no-canonicalize --bind "/proc/self/fd/$fd" "${@:i+1:1}"
    exec {fd}<&-
done
mkdir -m 1777 /tmp/.X11-unix
# setpriv, not the uid change, gives sway its parent-death signal: a new uid clears one.
exec setpriv --reuid="$user" --regid="$group" --init-groups --pdeathsig KILL -- \
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway --config "$config"
