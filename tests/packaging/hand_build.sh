#!/usr/bin/env bash
# The build by hand, as a newcomer or another distribution's packager does it, on a machine without
# the tests' dependencies: hand_build.sh SOURCE_DIR CXX_COMPILER
# Find modules of its own, absent/, answer for them as they would where nothing is installed.
# The program configures, builds and installs, to a prefix and through DESTDIR; asking for the
# tests stops at once and names the Debian packages that bring what they need.
set -euo pipefail
source_dir=$1 compiler=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hidden=(-DCMAKE_MODULE_PATH="$(cd "$(dirname "$0")" && pwd)/absent" -DCMAKE_CXX_COMPILER="$compiler")
log=$work/log

fail() {
    echo "FAILED: $*" >&2
    [ -s "$log" ] && cat "$log" >&2
    exit 1
}

# expect_installed ROOT: what an install puts under ROOT (a prefix).
expect_installed() {
    local file
    for file in bin/skelvane share/man/man6/skelvane.6 share/applications/skelvane.desktop \
        share/icons/hicolor/{16x16,32x32,48x48,128x128,256x256}/apps/skelvane.png \
        share/metainfo/example.skelvane.Skelvane.metainfo.xml; do
        [ -s "$1/$file" ] || fail "$file is not installed under $1"
    done
    [ -x "$1/bin/skelvane" ] || fail "$1/bin/skelvane is not executable"
}

echo "The README's route: configure, build, install --prefix"
cmake -S "$source_dir" -B "$work/build" "${hidden[@]}" >"$log" 2>&1 || fail "plain configure"
cmake --build "$work/build" --parallel "$(nproc)" >"$log" 2>&1 || fail "build"
cmake --install "$work/build" --prefix "$work/prefix" >"$log" 2>&1 || fail "install --prefix"
expect_installed "$work/prefix"
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$work/build/CMakeCache.txt" ||
    fail "a build type not given is not Release"

echo "A packager's: -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE -DBUILD_TESTING=OFF, DESTDIR"
cmake -S "$source_dir" -B "$work/build" "${hidden[@]}" -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >"$log" 2>&1 || fail "packager's configure"
grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$work/build/CMakeCache.txt" ||
    fail "the build type given is not kept"
cmake --build "$work/build" --parallel "$(nproc)" >"$log" 2>&1 || fail "packager's build"
DESTDIR=$work/stage cmake --install "$work/build" >"$log" 2>&1 || fail "install to DESTDIR"
expect_installed "$work/stage/usr"
outside=$(cd "$work/stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

echo "The tests asked for without their dependencies"
if cmake -S "$source_dir" -B "$work/with-tests" "${hidden[@]}" -DBUILD_TESTING=ON >"$log" 2>&1; then
    fail "the configure with -DBUILD_TESTING=ON succeeded without GoogleTest and X's extensions"
fi
if grep -A1 '^CMake Error' "$log" | grep -q 'Could NOT find'; then
    fail "the configure stops at a bare \"Could NOT find\""
fi
grep -qF 'sudo apt-get install libgtest-dev libxtst-dev libxdamage-dev' "$log" ||
    fail "the configure's error does not name the Debian packages to install"
echo "It stops with:"
sed -n "/^CMake Error/,/^Call Stack/p" "$log" | grep -v "^Call Stack"
