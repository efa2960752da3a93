# shellcheck shell=bash disable=SC2034
# Shared by the scripts: where things are, and installing what a fresh Debian machine lacks. (The
# package lists are for the scripts that source it: SC2034 cannot see them used.)

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

build_packages=(cmake make g++ freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri)
headless_packages=(xvfb xauth x11-utils imagemagick)
# dpkg-buildpackage (dpkg-dev, which checks for build-essential) builds debian/ with debhelper;
# dpkg-shlibdeps (which needs file) works out the package's dependencies; lintian checks the result.
package_packages=(dpkg-dev build-essential debhelper file lintian)
test_packages=(libgtest-dev libx11-dev libxtst-dev libxdamage-dev xvfb xauth valgrind apitrace
    "${package_packages[@]}" groff-base desktop-file-utils clang clang-tidy shellcheck)
# The web build and its tests in Chromium.
web_packages=(emscripten chromium chromium-driver nlohmann-json3-dev)

# Installs, with apt-get, those of the named Debian packages that are not installed yet.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}; install them as root (sudo is not available)." >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Prints the repository's bash scripts, relative to its root: those in scripts/, .ci/ and tests/
# named *.sh or starting with a bash #! line.
shell_scripts() {
    local file
    (cd "$repo_root" && find scripts .ci tests -type f | sort) | while IFS= read -r file; do
        if [[ $file == *.sh ]] || head -n 1 "$repo_root/$file" | grep -q '^#!.*bash'; then
            echo "$file"
        fi
    done
}

# Runs a command with its output kept in a log, shown only if it fails: logged LOG COMMAND...
logged() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "Failed: $*; its output is above and in $log" >&2
        return 1
    fi
}

# Configures and builds one build tree, quietly unless it fails: build_tree DIR [cmake options...]
build_tree() {
    local dir=$1
    shift
    mkdir -p "$dir"
    logged "$dir/configure.log" cmake -S "$repo_root" -B "$dir" "$@"
    logged "$dir/build.log" cmake --build "$dir" --parallel "$(nproc)"
}

# -noreset: by default Xvfb resets whenever its last client leaves and drops the connections that
# arrive meanwhile, which on a busy machine were the next test's (or its program's) own.
xvfb_screen=(-s "-screen 0 1280x1024x24 -noreset")

# Runs a command in a fresh Xvfb: in_xvfb COMMAND [ARG]...
in_xvfb() {
    xvfb-run -a "${xvfb_screen[@]}" "$@"
}

# Prints the id of the program's window once it is on the display, waiting up to ten seconds.
wait_for_window() {
    local window
    for _ in $(seq 100); do
        window=$(xwininfo -name "QMV612 - Skelvane" 2>/dev/null | awk '/Window id:/ {print $4}')
        [ -n "$window" ] && echo "$window" && return 0
        sleep 0.1
    done
    return 1
}

artwork_packages=(xvfb xauth x11-utils xdotool imagemagick)

# Runs the program in Xvfb with its own frames written out as PPM files:
#   record_frames DIR EVERY LIMIT [KEY AT_FRAME]...
# keeps every EVERY-th frame up to LIMIT of them, and types each KEY once AT_FRAME have been kept.
record_frames() {
    local dir=$1 every=$2 limit=$3
    shift 3
    build_tree "$repo_root/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DSKELVANE_TOOLS=ON
    SKELVANE_FRAME_DIR=$dir SKELVANE_FRAME_EVERY=$every SKELVANE_FRAME_LIMIT=$limit \
        in_xvfb "$repo_root/scripts/lib/keep_frames" "$repo_root/build/release/tools/libframe_dump.so" \
        "$repo_root/build/release/skelvane" "$limit" "$@"
}
