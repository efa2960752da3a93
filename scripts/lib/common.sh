# shellcheck shell=bash disable=SC2034
# Shared by the scripts: where things are, and installing what a fresh Debian machine lacks. (The
# package lists are for the scripts that source it: SC2034 cannot see them used.)

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The Debian releases the scripts are made for and tested on, by code name: 12 and 13.
debian_releases=(bookworm trixie)

# Prints the code name of the release this machine runs.
own_debian_release() {
    (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# Prints the supported release that this machine does not run: the first of debian_releases.
other_debian_release() {
    local own release
    own=$(own_debian_release)
    for release in "${debian_releases[@]}"; do
        [ "$release" != "$own" ] && echo "$release" && return 0
    done
    return 1
}

# Whether both are supported releases and the first comes before the second:
#   release_is_earlier RELEASE RELEASE
release_is_earlier() {
    local release seen=no
    for release in "${debian_releases[@]}"; do
        [ "$release" = "$2" ] && [ "$seen" = yes ] && return 0
        [ "$release" = "$1" ] && seen=yes
    done
    return 1
}

# Prints the value of every line of the engine table (tests/web/engines.txt) whose key is KEY, one
# a line, in the table's order: engine_facts KEY
engine_facts() {
    local key value
    while read -r key value; do
        [ "$key" = "$1" ] && echo "$value"
    done <"$repo_root/tests/web/engines.txt"
    return 0
}

# What the scripts install, in groups: in a list of packages, a word with an underscore names a
# group of this table (Debian's package names have none), any other word is a Debian package.
declare -gA package_groups=(
    # The program's libraries, and Mesa's drivers, which draw in Xvfb.
    [gl_libraries]="freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev"
    [program_build]="cmake make g++ gl_libraries"
    [headless_display]="xvfb xauth x11-utils imagemagick"
    # What makes the artwork: the program run in Xvfb, typed at, its frames put together.
    [artwork_tools]="headless_display xdotool"
    # dpkg-buildpackage (dpkg-dev, which checks for build-essential) builds debian/ with
    # debhelper; dpkg-shlibdeps (which needs file) works out the package's dependencies; lintian
    # checks the result, appstreamcli its metadata.
    [package_build]="dpkg-dev build-essential debhelper file lintian appstream"
    # A Wayland session of the tests' own: sway, headless, with Xwayland, its screenshots by grim,
    # keys typed through Xwayland by xdotool, and its tree read with nlohmann-json.
    [wayland_session]="sway xwayland grim xdotool nlohmann-json3-dev"
    # Debian's npm, unless a node from elsewhere brought its own npm: that nodejs conflicts with it.
    [debian_npm]=$(command -v npm >/dev/null || echo npm)
    # The linters beside shellcheck and flake8: cmake-lint, and ESLint under Node.
    [lint_tools]="nodejs cmake-format debian_npm"
    # The web suites open the page in every engine of the engine table, each from its own
    # packages, driven under Debian's Node; they read the driver's JSON with nlohmann-json; the
    # page is served by Debian's python3 (scripts/serve-web); npm installs puppeteer-core
    # (install_web_driver). Orca reads the page through AT-SPI (at-spi2-core's buses, on a session
    # bus of dbus's), speaking to speech-dispatcher's dummy module.
    [page_readers]="$(engine_facts packages | tr '\n' ' ')nodejs nlohmann-json3-dev python3 orca
        speech-dispatcher at-spi2-core dbus debian_npm"
)

# Prints the packages the WORDs name (package_groups), each once, one a line: packages_in WORD...
packages_in() {
    local word words
    for word in "$@"; do
        if [[ $word != *_* ]]; then
            echo "$word"
        elif [ -n "${package_groups[$word]+named}" ]; then
            read -r -a words <<<"${package_groups[$word]//$'\n'/ }"
            packages_in "${words[@]}"
        else
            echo "scripts: no group of packages is named $word" >&2
            return 1
        fi
    done | awk '!seen[$0]++'
}

# How long an install waits for another one (unattended upgrades at boot, a second scripts/test)
# to let go of apt's and dpkg's locks, in seconds.
apt_lock_timeout=600

# Installs, with apt-get, those of the packages the WORDs name (packages_in) that are not
# installed yet: ensure_packages WORD...
ensure_packages() {
    local missing=() package packages
    mapfile -t packages < <(packages_in "$@")
    for package in "${packages[@]}"; do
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
    update_package_lists "${as_root[@]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout="$apt_lock_timeout" install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# apt-get update, run through the command prefix given (sudo or none), waiting for the lists lock
# as install waits for dpkg's: apt 2.6's update fails at once on it, DPkg::Lock::Timeout or not.
update_package_lists() {
    local deadline=$((SECONDS + apt_lock_timeout)) log said=no
    log=$(mktemp)
    # In English, to tell the lock from other failures.
    until "$@" env LC_ALL=C apt-get -o DPkg::Lock::Timeout="$apt_lock_timeout" update -qq \
        2>"$log"; do
        if ! grep -q '^E: Could not get lock' "$log" || [ "$SECONDS" -ge "$deadline" ]; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        if [ "$said" = no ]; then
            echo "Waiting up to ${apt_lock_timeout} s: $(sed -n '1s/^E: //p' "$log")" >&2
            said=yes
        fi
        sleep 2
    done
    cat "$log" >&2
    rm -f "$log"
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

# Installs the packages that SOURCE's package-lock.json pins with npm ci into DEST/node_modules,
# running none of their scripts; again only when the lock file changed: npm_ci_once SOURCE DEST
npm_ci_once() {
    local source=$1 dest=$2
    mkdir -p "$dest"
    if [ -f "$dest/node_modules/.package-lock.json" ] &&
        cmp -s "$source/package-lock.json" "$dest/package-lock.json"; then
        return 0
    fi
    install -m 644 "$source/package.json" "$source/package-lock.json" "$dest/"
    (cd "$dest" && logged "$dest/npm.log" npm ci --no-audit --no-fund --ignore-scripts)
}

# Prints the repository's Python scripts, relative to its root.
python_scripts() {
    (cd "$repo_root" && find scripts .ci tests -type f -name '*.py' | sort)
}

# Every CMake file of the tree, from its top.
cmake_files() {
    (cd "$repo_root" && find CMakeLists.txt cmake src tests bench tools web -type f \
        \( -name CMakeLists.txt -o -name '*.cmake' \) | sort)
}

# ESLint and its rules, pinned by scripts/lint/package-lock.json, installed with npm ci into
# build/lint/, never into the source tree.
lint_source=$repo_root/scripts/lint
lint_modules=$repo_root/build/lint

install_linters() {
    npm_ci_once "$lint_source" "$lint_modules"
}

# ESLint over every JavaScript file of the tree, the page's own script in index.html among them.
run_eslint() {
    (cd "$repo_root" && NODE_PATH=$lint_modules/node_modules \
        "$lint_modules/node_modules/.bin/eslint" --config scripts/lint/eslint.config.cjs \
        scripts tests web)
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

# The time a build of this tree stamps on what it makes: the last commit's, or outside git the
# latest entry of debian/changelog, so one commit gives the same bytes wherever and whenever.
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif [ -e "$repo_root/.git" ] && command -v git >/dev/null; then
        git -C "$repo_root" log -1 --format=%ct
    else
        dpkg-parsechangelog -l "$repo_root/debian/changelog" -STimestamp
    fi
}

# Copies this source tree to DEST, leaving out OUTPUT_DIR should it lie inside:
#   copy_source_tree DEST OUTPUT_DIR
# in a git checkout, the files git tracks or would (as they are in the working tree); elsewhere,
# everything but the build folder.
copy_source_tree() {
    local dest=$1 out=$2 inside=
    mkdir -p "$dest"
    case $out/ in "$repo_root"/*) inside=${out#"$repo_root"/}/ ;; esac
    if [ -e "$repo_root/.git" ] && command -v git >/dev/null; then
        git -C "$repo_root" ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do
                # Not what is deleted but not yet committed, nor the output folder.
                if [ -e "$repo_root/$file" ] &&
                    { [ -z "$inside" ] || [ "${file#"$inside"}" = "$file" ]; }; then
                    printf '%s\0' "$file"
                fi
            done | tar -C "$repo_root" --null --files-from=- -cf -
    else
        local excludes=(--exclude=./.git --exclude=./build)
        [ -n "$inside" ] && excludes+=("--exclude=./${inside%/}")
        tar -C "$repo_root" "${excludes[@]}" -cf - .
    fi | tar -C "$dest" -xf -
}

# Zips what SOURCE_DIR holds (paths relative to it) into ZIP_FILE, the same bytes from the same
# files wherever and whenever it runs: make_reproducible_zip SOURCE_DIR ZIP_FILE
# Entries in byte order of their paths, all dated $(source_date_epoch), modes 755 for folders and
# executables and 644 for the rest, no owner or extra time fields.
make_reproducible_zip() {
    local source=$1 zip_file=$2 stage epoch
    ensure_packages zip
    epoch=$(source_date_epoch)
    mkdir -p "$(dirname "$zip_file")"
    zip_file=$(cd "$(dirname "$zip_file")" && pwd)/$(basename "$zip_file")
    stage=$(mktemp -d)
    cp -R "$source/." "$stage/"
    find "$stage" -type d -exec chmod 755 {} +
    find "$stage" -type f -perm -u+x -exec chmod 755 {} +
    find "$stage" -type f ! -perm -u+x -exec chmod 644 {} +
    find "$stage" -exec touch -h -d "@$epoch" {} +
    rm -f "$zip_file"
    # zip writes local time in its DOS dates; -X leaves out owners and extra times.
    (cd "$stage" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort |
        TZ=UTC0 zip -X -q -@ "$zip_file")
    rm -rf "$stage"
}

# Configures and builds a build tree of some copy of the sources, quietly unless it fails:
#   build_source_tree SOURCE_DIR DIR [cmake options...]
# with build_niceness set, the build runs at that lower priority (nice).
build_source_tree() {
    configure_source_tree "$@"
    build_configured_tree "$2"
}

# Configures a build tree of some copy of the sources, quietly unless it fails:
#   configure_source_tree SOURCE_DIR DIR [cmake options...]
configure_source_tree() {
    local source=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    logged "$dir/configure.log" cmake -S "$source" -B "$dir" "$@"
}

# Builds a configured build tree, quietly unless it fails, at build_niceness (nice):
#   build_configured_tree DIR
build_configured_tree() {
    logged "$1/build.log" nice -n "${build_niceness:-0}" cmake --build "$1" --parallel "$(nproc)"
}

# Configures and builds one build tree of this tree: build_tree DIR [cmake options...]
build_tree() {
    build_source_tree "$repo_root" "$@"
}

# The project's version, as a configured build tree has it: built_version DIR
built_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# -noreset: by default Xvfb resets whenever its last client leaves and drops the connections that
# arrive meanwhile, which on a busy machine were the next test's (or its program's) own.
xvfb_screen=(-s "-screen 0 1280x1024x24 -noreset")

# Runs a command in a fresh Xvfb: in_xvfb COMMAND [ARG]...
in_xvfb() {
    xvfb-run -a "${xvfb_screen[@]}" "$@"
}

# Prints the id of the program's window once it is on the display, waiting up to ten seconds. On
# a display of its own, the one named top-level window is the program's: freeglut sets neither
# WM_CLASS nor _NET_WM_PID to tell it by, and its title is the program's to say.
wait_for_window() {
    local window
    for _ in $(seq 100); do
        window=$(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ && $2 ~ /^"/ {print $1; exit}')
        [ -n "$window" ] && echo "$window" && return 0
        sleep 0.1
    done
    return 1
}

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
