# shellcheck shell=bash disable=SC2034
# What each label of the tests needs, in one table, for scripts/test; brings web.sh, windows.sh
# and common.sh along. (common.sh, which web.sh brings, is named here too for shellcheck, which
# reads one level of sources.)
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# shellcheck source=web.sh
source "$(dirname "${BASH_SOURCE[0]}")/web.sh"

# Every build of the tests, whichever compiler: the program's libraries, GoogleTest and the X
# libraries the harness links (cmake/test_dependencies.cmake), Xvfb to run them in, and
# ImageMagick, which reads the artwork the windows' icons are held to.
test_build_packages=(cmake make "${gl_packages[@]}" libgtest-dev libx11-dev libxtst-dev
    libxdamage-dev xvfb xauth imagemagick)
# What the package's tests need installed: its build, and what checks its manual page and entry.
packaging_test_packages=("${package_packages[@]}" groff-base desktop-file-utils)

# The labels of tests/README.md, one a row: the rooms of tests/ (folders, comma-separated) whose
# tests carry it; what they need installed beyond test_build_packages and a compiler (@NAME is the
# array NAME, - for nothing); and what is made before they run: the condition of the stage that
# makes it (stages.sh: windows for the zip, web for the page; - for nothing). The quick label
# needs no browser: the web room is built there (its JSON reader the one package it needs), and
# of its tests only the engine table's runs.
test_label_table=(
    # label    rooms                                  packages                                        made first
    "gl        gl                                     -                                               -"
    "program   program                                -                                               -"
    "memcheck  program                                valgrind                                        -"
    "trace     trace                                  apitrace                                        -"
    "packaging program,packaging                      @packaging_test_packages                        -"
    "wayland   packaging,wayland                      @packaging_test_packages,@wayland_packages      -"
    "documents documents                              groff-base                                      -"
    "scripts   scripts                                -                                               -"
    "windows   program,windows                        @windows_test_packages                          windows"
    "web       program,web                            @web_test_packages                              web"
    "quick     gl,trace,documents,scripts,program,web groff-base,nlohmann-json3-dev                   -"
)

# Sets label_rooms, label_packages and label_made_first (- for nothing) from LABEL's row of the
# table; fails if it has none: read_test_label LABEL
read_test_label() {
    local row label rooms packages
    for row in "${test_label_table[@]}"; do
        read -r label rooms packages label_made_first <<<"$row"
        [ "$label" = "$1" ] || continue
        IFS=, read -r -a label_rooms <<<"$rooms"
        mapfile -t label_packages < <(packages_in "$packages")
        return 0
    done
    return 1
}

# Prints the packages a table's column names, one a line: packages_in LIST, where LIST is
# comma-separated package names and @NAME for the array NAME, or - for nothing.
packages_in() {
    local items item list
    IFS=, read -r -a items <<<"${1#-}"
    for item in "${items[@]}"; do
        if [[ $item == @* ]]; then
            list="${item#@}[@]"
            printf '%s\n' "${!list}"
        else
            echo "$item"
        fi
    done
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
    local label
    for label in "$@"; do
        read_test_label "$label"
        printf '%s\n' "${test_build_packages[@]}" "${label_packages[@]}"
    done | awk '!seen[$0]++'
}
