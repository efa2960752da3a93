# shellcheck shell=bash disable=SC2034
# Freeglut for Windows from Debian's own source, and the cross-built zip; brings common.sh along.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# dpkg-source (dpkg-dev) unpacks Debian's source package with its patches; icoutils' icotool makes
# the exe's icon, and its wrestool shows the tests the exe's resources; zip makes the zip, and
# unzip's zipinfo shows the tests its entries.
package_groups[windows_build]="cmake make g++-mingw-w64-x86-64-posix dpkg-dev icoutils zip unzip"
# Without recommends, as ensure_packages installs everything: Wine's would bring ~90 packages that
# a run in Xvfb does not need.
package_groups[wine_run]="wine64 wine"
# What the windows tests need beyond the tests' own build (whose ImageMagick decodes the exe's
# icon and the artwork it is held to): the zip's, and Wine to run its exe.
package_groups[windows_tests]="windows_build wine_run"

freeglut_debian_version=3.4.0-1
windows_toolchain=$repo_root/cmake/x86_64-w64-mingw32.cmake
windows_deps=$repo_root/build/windows-deps
freeglut_prefix=$windows_deps/freeglut-$freeglut_debian_version
windows_build=$repo_root/build/windows

# The Debian mirrors to take freeglut's source from, one a line: SKELVANE_DEBIAN_MIRROR if set,
# else every mirror of Debian's main archive in this machine's apt configuration, whatever
# release it serves (a mirror's pool holds every release's files), then deb.debian.org.
debian_mirrors() {
    if [ -n "${SKELVANE_DEBIAN_MIRROR:-}" ]; then
        echo "${SKELVANE_DEBIAN_MIRROR%/}/"
        return
    fi
    # $(REPO_URI) is apt's placeholder, not the shell's.
    # shellcheck disable=SC2016
    {
        apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 'Component: main'
        echo http://deb.debian.org/debian/
    } | awk '!seen[$0]++'
}

# Downloads Debian's freeglut source package once, from the pool of the first mirror that has it,
# each file checked by apt against the sums kept in the repository as it arrives.
fetch_freeglut_source() {
    local download=$windows_deps/download
    local sums=$repo_root/cmake/freeglut-$freeglut_debian_version.sha256
    mkdir -p "$download"
    if (cd "$download" && sha256sum --check --status "$sums" 2>/dev/null); then
        return 0
    fi
    local mirror sum file
    while IFS= read -r mirror; do
        echo "Fetching Debian's freeglut $freeglut_debian_version source from $mirror" >&2
        while read -r sum file; do
            # apt would hand the download to its _apt user, who cannot write under build/.
            /usr/lib/apt/apt-helper -o APT::Sandbox::User="$(id -un)" -qq download-file \
                "${mirror}pool/main/f/freeglut/$file" "$download/$file" "SHA256:$sum" \
                >"$download/fetch.log" 2>&1 || break
        done <"$sums"
        if (cd "$download" && sha256sum --check --status "$sums" 2>/dev/null); then
            rm -f "$download/fetch.log"
            return 0
        fi
        sed 's/^/  /' "$download/fetch.log" >&2
    done < <(debian_mirrors)
    echo "No mirror had Debian's freeglut $freeglut_debian_version source with its sums;" \
        "set SKELVANE_DEBIAN_MIRROR to a Debian mirror that keeps it." >&2
    exit 1
}

# Cross-builds freeglut as a static library for Windows into $freeglut_prefix, once.
build_freeglut() {
    local stamp=$freeglut_prefix/.built
    if [ ! -f "$stamp" ]; then
        compile_freeglut
        touch "$stamp"
    fi
    install_freeglut_notices
}

# Cross-builds and installs freeglut into $freeglut_prefix.
compile_freeglut() {
    fetch_freeglut_source
    local source=$windows_deps/freeglut-source
    local build=$windows_deps/freeglut-build log=$windows_deps/freeglut-build.log
    rm -rf "$source" "$build" "$freeglut_prefix"
    echo "Cross-building freeglut $freeglut_debian_version for Windows" >&2
    # The sums were checked above; dpkg-source would only miss Debian's keyring for the signature.
    logged "$log" dpkg-source --no-check --no-copy -x \
        "$windows_deps/download/freeglut_$freeglut_debian_version.dsc" "$source"
    # FREEGLUT_REPLACE_GLUT installs GL/glut.h and names the library glut, as FindGLUT expects.
    logged "$log" cmake -S "$source" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$freeglut_prefix" \
        -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
        -DFREEGLUT_REPLACE_GLUT=ON -DFREEGLUT_BUILD_DEMOS=OFF
    # Its own warnings are freeglut's business: they stay in the log.
    logged "$log" cmake --build "$build" --parallel "$(nproc)"
    logged "$log" cmake --install "$build"
}

# freeglut's licence, and the notice of the X code it copies into src/util/xparsegeometry_repl.c
# (the comment from its copyright line), ask to go with every copy: the zip carries both.
install_freeglut_notices() {
    local source=$windows_deps/freeglut-source docs=$freeglut_prefix/share/doc/freeglut
    [ -f "$docs/COPYING" ] && [ -f "$docs/NOTICE-xparsegeometry" ] && return 0
    install -D -m 644 "$source/COPYING" "$docs/COPYING"
    sed -n '/^Copyright 1985/,/^\*\//p' "$source/src/util/xparsegeometry_repl.c" | sed '$d' \
        >"$docs/NOTICE-xparsegeometry"
}

# Cross-builds skelvane.exe (statically linked, warnings fatal) and makes
# skelvane-<version>-win64.zip from it, the same bytes from one commit wherever and whenever it
# is built; prints the zip's path: package_windows SOURCE_DIR BUILD_DIR OUTPUT_DIR
package_windows() {
    local source=$1 build=$2 out=$3
    build_freeglut
    build_source_tree "$source" "$build" -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" \
        -DCMAKE_FIND_ROOT_PATH="$freeglut_prefix" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DSKELVANE_WARNINGS_AS_ERRORS=ON
    local version stage
    version=$(built_version "$build")
    stage=$(mktemp -d)
    # strip stamps this time into the PE header, where the link leaves none.
    SOURCE_DATE_EPOCH=$(source_date_epoch) logged "$build/install.log" \
        cmake --install "$build" --strip --prefix "$stage/skelvane-$version-win64"
    rm -f "$out"/skelvane-*-win64.zip
    make_reproducible_zip "$stage" "$out/skelvane-$version-win64.zip"
    rm -rf "$stage"
    echo "$out/skelvane-$version-win64.zip"
}

# Makes the zip the windows tests check, where they look for it (build/).
make_windows_zip() {
    package_windows "$repo_root" "$windows_build" "$repo_root/build" >/dev/null
}
