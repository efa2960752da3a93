# shellcheck shell=bash
# A Debian root of another release than this machine's, for scripts/test --other-release: made
# once with debootstrap and kept, brought up to date with its security updates at each use, and
# entered in mount and process namespaces of its own, so that nothing mounted for it is ever seen
# outside and nothing started in it outlives the run. Brings common.sh along.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Where the roots are kept between runs, one folder a release.
debian_roots=/var/cache/skelvane

# Prints the first mirror of this machine's apt whose Release file is labelled LABEL, else DEFAULT:
#   apt_mirror LABEL DEFAULT
apt_mirror() {
    local mirror
    # $(REPO_URI) is apt's placeholder, not the shell's.
    # shellcheck disable=SC2016
    mirror=$(apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Component: main' | head -n 1)
    echo "${mirror:-$2}"
}

# Makes the root of RELEASE in ROOT once, as a minimal installed system has it: the release, its
# updates and its security suite: make_debian_root RELEASE ROOT
make_debian_root() {
    local release=$1 root=$2
    [ -e "$root/etc/apt/sources.list.d/debian.sources" ] && return 0
    ensure_packages debootstrap
    local mirror security partial=$root.partial
    mirror=$(apt_mirror Debian http://deb.debian.org/debian/)
    security=$(apt_mirror Debian-Security http://deb.debian.org/debian-security/)
    # What debootstrap left half made starts again; never across into another file system.
    rm -rf --one-file-system "$partial"
    mkdir -p "$debian_roots"
    echo "Making a Debian $release root in $root with debootstrap" >&2
    logged "$debian_roots/$release-debootstrap.log" debootstrap --variant=minbase \
        --include=ca-certificates,git "$release" "$partial" "$mirror"
    rm -f "$partial/etc/apt/sources.list"
    cat >"$partial/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $release-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    mv "$partial" "$root"
}

# The environment a run in the root starts with: a root login's, and what this machine's network
# needs (proxies, and where Node finds the machine's certificate authorities) and the tests' own.
root_environment() {
    local name value
    echo HOME=/root
    echo PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    echo LANG=C.UTF-8
    for name in CI SKELVANE_TEST_PATIENCE SKELVANE_DEBIAN_MIRROR http_proxy https_proxy no_proxy \
        HTTP_PROXY HTTPS_PROXY NO_PROXY NODE_EXTRA_CA_CERTS; do
        value=$(printenv "$name") && [ -n "$value" ] && echo "$name=$value"
    done
    return 0
}

# Runs COMMAND in ROOT, from /root, in mount and process namespaces of its own (enter_root):
#   in_debian_root ROOT COMMAND...
# The root gets this machine's name servers and certificate authorities.
in_debian_root() {
    local root=$1
    shift
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    if compgen -G "/usr/local/share/ca-certificates/*" >/dev/null; then
        cp /usr/local/share/ca-certificates/* "$root/usr/local/share/ca-certificates/"
    fi
    local environment=()
    mapfile -t environment < <(root_environment)
    local status=0
    # --kill-child: should this shell go, the namespace's first process is killed, and with it
    # every process of the namespace.
    # Its mounts' propagation is enter_root's to set, where it can say why it cannot.
    unshare --mount --propagation unchanged --pid --fork --kill-child -- \
        "$repo_root/scripts/lib/enter_root" "$root" \
        env -i -C /root "${environment[@]}" "$@" || status=$?
    end_processes_in "$root"
    return "$status"
}

# Kills, each by its id, every process whose root is ROOT or lies inside it: end_processes_in ROOT
end_processes_in() {
    local root proc pid left
    root=$(realpath "$1")
    for _ in 1 2 3; do
        left=0
        for proc in /proc/[0-9]*; do
            pid=${proc#/proc/}
            case $(readlink "$proc/root" 2>/dev/null) in
            "$root" | "$root"/*)
                kill -KILL "$pid" 2>/dev/null || true
                left=1
                ;;
            esac
        done
        [ "$left" = 0 ] && return 0
        sleep 1
    done
}
