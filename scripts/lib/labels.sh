# shellcheck shell=bash disable=SC2034
# What each label of the tests needs, in one table, for scripts/test; brings web.sh, windows.sh
# and common.sh along. (common.sh, which web.sh brings, is named here too for shellcheck, which
# reads one level of sources.)
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# shellcheck source=web.sh
source "$(dirname "${BASH_SOURCE[0]}")/web.sh"

# Every build of the tests, whichever compiler: the program's libraries, GoogleTest and the X
# libraries the harness links (cmake/test_dependencies.cmake), and Xvfb to run them in.
test_build_packages=(cmake make "${gl_packages[@]}" libgtest-dev libx11-dev libxtst-dev
    libxdamage-dev xvfb xauth)

# The labels of tests/README.md, one a row: the rooms of tests/ (folders, comma-separated) whose
# tests carry it, what they need installed beyond test_build_packages and a compiler (@NAME is
# the array NAME), and the function that makes what they test before they run (- for none).
# The quick label needs no browser: the web room is only built there (its JSON reader the one
# package it needs), and none of its tests runs.
test_label_table=(
    # label    rooms                          packages                                        made first
    "gl        gl                             -                                               -"
    "program   program                        -                                               -"
    "memcheck  program                        valgrind                                        -"
    "trace     trace                          apitrace                                        -"
    "packaging program,packaging              @package_packages,groff-base,desktop-file-utils -"
    "documents documents                      groff-base                                      -"
    "windows   program,windows                @windows_test_packages                          make_windows_zip"
    "web       program,web                    @web_test_packages                              make_web_page"
    "quick     gl,trace,documents,program,web groff-base,nlohmann-json3-dev                   -"
)

# Sets label_rooms, label_packages and label_made_first (empty for none) from LABEL's row of the
# table; fails if it has none: read_test_label LABEL
read_test_label() {
    local row label rooms packages made item items list
    for row in "${test_label_table[@]}"; do
        read -r label rooms packages made <<<"$row"
        [ "$label" = "$1" ] || continue
        IFS=, read -r -a label_rooms <<<"$rooms"
        label_packages=()
        [ "$packages" = - ] && packages=
        IFS=, read -r -a items <<<"$packages"
        for item in "${items[@]}"; do
            if [[ $item == @* ]]; then
                list="${item#@}[@]"
                label_packages+=("${!list}")
            else
                label_packages+=("$item")
            fi
        done
        label_made_first=${made#-}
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

# Prints the packages LABEL's tests need beyond test_build_packages and a compiler, one a line.
test_label_packages() {
    read_test_label "$1"
    [ ${#label_packages[@]} -eq 0 ] || printf '%s\n' "${label_packages[@]}"
}

# The quick stage: shellcheck, flake8 and ESLint, clang++'s build of every room it configures, clang-tidy
# over it, and the quick suites.
clang_packages=(clang clang-tidy)
mapfile -t quick_stage_packages < <({
    printf '%s\n' shellcheck flake8 "${lint_packages[@]}" "${clang_packages[@]}" "${test_build_packages[@]}"
    test_label_packages quick
} | awk '!seen[$0]++')

# What every suite of the Linux builds needs: the quick stage's, and every label's but the
# Windows zip's and the web page's.
mapfile -t test_packages < <({
    printf '%s\n' "${quick_stage_packages[@]}"
    for label in $(test_labels); do
        case $label in windows | web) ;; *) test_label_packages "$label" ;; esac
    done
} | awk '!seen[$0]++')
