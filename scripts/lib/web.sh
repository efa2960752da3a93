# shellcheck shell=bash disable=SC2034
# The web build with Debian's emscripten, the page and its zip; brings windows.sh (for freeglut's
# source) and common.sh along.
# shellcheck source=windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"

# dpkg-source (dpkg-dev) unpacks freeglut's source, whose geometry code draws the solids;
# python3 runs the link and writes the notices of what went into it; zip makes the download, and
# unzip unpacks it for the tests; npm installs the closure compiler, which shrinks the page's
# JavaScript.
package_groups[web_build]="cmake make emscripten dpkg-dev zip unzip python3 nodejs debian_npm"
# What the web tests need beyond the tests' own build: the page's and the browsers'.
package_groups[web_tests]="web_build page_readers"

web_deps=$repo_root/build/web-deps
web_build=$repo_root/build/web-build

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

# Installs the closure compiler that web/closure/package-lock.json pins, once, into
# $web_deps/closure (npm ci: the lock file's versions and sums, nothing newer).
install_closure_compiler() {
    local closure=$web_deps/closure
    if [ -x "$closure/node_modules/.bin/google-closure-compiler" ] &&
        cmp -s "$repo_root/web/closure/package-lock.json" "$closure/package-lock.json"; then
        return 0
    fi
    rm -rf "$closure"
    mkdir -p "$closure"
    cp "$repo_root/web/closure/package.json" "$repo_root/web/closure/package-lock.json" "$closure/"
    logged "$web_deps/closure.log" npm ci --prefix "$closure" --no-audit --no-fund
}

# Builds skelvane.js and skelvane.wasm from SOURCE_DIR in BUILD_DIR (warnings fatal), puts the
# page together in OUTPUT_DIR/web with its README.txt and licence texts (the files the link named
# in page-files.txt) and zips that as the folder skelvane-<version>-web of
# OUTPUT_DIR/skelvane-<version>-web.zip, the same bytes from one commit wherever and whenever it
# is built; prints the zip's path:
#   package_web SOURCE_DIR BUILD_DIR OUTPUT_DIR
package_web() {
    local source=$1 build=$2 out=$3
    unpack_freeglut_for_web
    install_closure_compiler
    local toolchain
    toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
    build_source_tree "$source" "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DSKELVANE_WARNINGS_AS_ERRORS=ON \
        -DSKELVANE_FREEGLUT_SOURCE_DIR="$web_deps/freeglut-source" \
        -DSKELVANE_CLOSURE_COMPILER="$web_deps/closure/node_modules/.bin/google-closure-compiler"
    local version page=$out/web file stage
    version=$(built_version "$build")
    rm -rf "$page"
    mkdir -p "$page"
    while IFS= read -r file; do
        install -m 644 "$build/$file" "$page/$file"
    done <"$build/page-files.txt"
    stage=$(mktemp -d)
    cp -R "$page" "$stage/skelvane-$version-web"
    local zip_file=$out/skelvane-$version-web.zip
    rm -f "$out"/skelvane-*-web.zip
    make_reproducible_zip "$stage" "$zip_file"
    rm -rf "$stage"
    echo "$zip_file"
}

# Installs the page driver's Node packages (puppeteer-core, pinned by its lock file) with npm ci
# into $web_driver/node_modules, where the web tests look; again only when the lock file changed.
# No browser is downloaded: puppeteer-core fetches none, and PUPPETEER_SKIP_DOWNLOAD says so too.
install_web_driver() {
    ensure_packages nodejs debian_npm
    PUPPETEER_SKIP_DOWNLOAD=1 npm_ci_once "$web_driver_source" "$web_driver"
}

# Makes the page the web tests open, where they look for it (build/web), and installs the page
# driver they open it with.
make_web_page() {
    package_web "$repo_root" "$web_build" "$repo_root/build" >/dev/null
    install_web_driver
}
