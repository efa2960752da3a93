# shellcheck shell=bash disable=SC2034
# What each label of the tests needs, in one table, for scripts/test; brings web.sh, windows.sh
# and common.sh along. (common.sh, which web.sh brings, is named here too for shellcheck, which
# reads one level of sources.) Which rooms of tests/ a label's build takes is CMake's to know
# (tests/rooms.cmake); the scripts name the label alone.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# shellcheck source=web.sh
source "$(dirname "${BASH_SOURCE[0]}")/web.sh"

# Every build of the tests, whichever compiler: the program's libraries, GoogleTest and the X
# libraries the harness links (cmake/test_dependencies.cmake), Xvfb to run them in, and
# ImageMagick, which reads the artwork the windows' icons are held to.
package_groups[test_build]="cmake make gl_libraries libgtest-dev libx11-dev libxtst-dev
    libxdamage-dev xvfb xauth imagemagick"
# What the package's tests need installed: its build, and what checks its manual page and entry.
package_groups[package_tests]="package_build groff-base desktop-file-utils"

# The labels of tests/README.md, one a row: what their tests need installed beyond test_build and
# a compiler (packages and groups, comma-separated; - for nothing), and what is made before they
# run: the condition of the stage that makes it (stages.sh: windows for the zip, web for the page;
# - for nothing). The quick label opens no page: of the web room only the engine table's suite
# runs there, needing the room's JSON reader.
test_label_table=(
    # label    packages                          made first
    "gl        -                                 -"
    "program   -                                 -"
    "memcheck  valgrind                          -"
    "trace     apitrace                          -"
    "packaging package_tests                     -"
    "wayland   package_tests,wayland_session     -"
    "documents groff-base                        -"
    "scripts   -                                 -"
    "windows   windows_tests                     windows"
    "web       web_tests                         web"
    "quick     groff-base,nlohmann-json3-dev     -"
)

# Sets label_packages (an array) and label_made_first (- for nothing) from LABEL's row of the
# table; fails if it has none: read_test_label LABEL
read_test_label() {
    local row label packages
    for row in "${test_label_table[@]}"; do
        read -r label packages label_made_first <<<"$row"
        [ "$label" = "$1" ] || continue
        IFS=, read -r -a label_packages <<<"${packages#-}"
        return 0
    done
    return 1
}

# Prints the labels of the table, one a line.
test_labels() {
    local row
    for row in "${test_label_table[@]}"; do
        echo "${row%% *}"
    done
}

# Prints the labels of the Linux build's own rooms (not the Windows zip's and the page's, nor quick,
# whose suites are theirs too), one a line.
native_labels() {
    test_labels | grep -vxE 'windows|web|quick'
}

# Prints what the tests of the LABELs need installed, the tests' build among it, each package
# once, one a line: packages_of_labels LABEL...
packages_of_labels() {
    local label words=()
    for label in "$@"; do
        read_test_label "$label"
        words+=(test_build "${label_packages[@]}")
    done
    packages_in "${words[@]}"
}
