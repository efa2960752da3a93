# shellcheck shell=bash disable=SC2034
# The web build with Debian's emscripten, the page and its zip; brings windows.sh (for freeglut's
# source) and common.sh along.
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"

# dpkg-source (dpkg-dev) unpacks freeglut's source, whose geometry code draws the solids; zip
# makes the download.
web_packages=(cmake make emscripten dpkg-dev zip)

web_deps=$repo_root/build/web-deps
web_build=$repo_root/build/web-build
# The files a host serves: nothing else is needed.
web_files=(index.html skelvane.js skelvane.wasm)

# The web tests' page driver: its package files, and where npm ci installs puppeteer-core.
web_driver_source=$repo_root/tests/web/driver
web_driver=$repo_root/build/web-driver

# emcc's JavaScript optimiser needs Debian's acorn, which a node from elsewhere does not look for.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

# Unpacks Debian's freeglut source (fetched and checked once, as for Windows) for its
# fg_geometry.c, into $web_deps/freeglut-source.
unpack_freeglut_for_web() {
    local source=$web_deps/freeglut-source
    [ -f "$source/src/fg_geometry.c" ] && return 0
    fetch_freeglut_source
    rm -rf "$source"
    mkdir -p "$web_deps"
    # The sums were checked by fetch_freeglut_source.
    logged "$web_deps/unpack.log" dpkg-source --no-check --no-copy -x \
        "$windows_deps/download/freeglut_$freeglut_debian_version.dsc" "$source"
}

# Builds skelvane.js and skelvane.wasm from SOURCE_DIR in BUILD_DIR (warnings fatal), puts the
# page together in OUTPUT_DIR/web and zips it as OUTPUT_DIR/skelvane-<version>-web.zip, the same
# bytes from one commit wherever and whenever it is built; prints the zip's path:
#   package_web SOURCE_DIR BUILD_DIR OUTPUT_DIR
package_web() {
    local source=$1 build=$2 out=$3
    unpack_freeglut_for_web
    local toolchain
    toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
    build_source_tree "$source" "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DSKELVANE_WARNINGS_AS_ERRORS=ON \
        -DSKELVANE_FREEGLUT_SOURCE_DIR="$web_deps/freeglut-source"
    local version page=$out/web file
    version=$(built_version "$build")
    rm -rf "$page"
    mkdir -p "$page"
    for file in "${web_files[@]}"; do
        install -m 644 "$build/$file" "$page/$file"
    done
    local zip_file=$out/skelvane-$version-web.zip
    make_reproducible_zip "$page" "$zip_file"
    echo "$zip_file"
}

# Installs the page driver's Node packages (puppeteer-core, pinned by its lock file) with npm ci
# into $web_driver/node_modules, where the web tests look; again only when the lock file changed.
# No browser is downloaded: puppeteer-core fetches none, and PUPPETEER_SKIP_DOWNLOAD says so too.
install_web_driver() {
    # A Node from elsewhere brings its own npm, which Debian's npm package would conflict with.
    command -v npm >/dev/null || ensure_packages npm
    mkdir -p "$web_driver"
    if [ -f "$web_driver/node_modules/.package-lock.json" ] &&
        cmp -s "$web_driver_source/package-lock.json" "$web_driver/package-lock.json"; then
        return 0
    fi
    install -m 644 "$web_driver_source/package.json" "$web_driver_source/package-lock.json" \
        "$web_driver/"
    (cd "$web_driver" && PUPPETEER_SKIP_DOWNLOAD=1 logged "$web_driver/npm.log" \
        npm ci --no-audit --no-fund --ignore-scripts)
}
