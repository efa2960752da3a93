# shellcheck shell=bash disable=SC2034
# scripts/test's stages in one table, and what runs them: plan_run reads the options into the
# conditions the table's rows run under, planned_packages prints what the planned stages need
# installed, and run_stages runs each as soon as the stages it comes after have passed. The stages
# themselves are scripts/test's functions. Brings labels.sh (and with it web.sh, windows.sh and
# common.sh) along.
# shellcheck source=labels.sh
source "$(dirname "${BASH_SOURCE[0]}")/labels.sh"

# The stages, one a row: the function that runs it; the stages it starts after (of those that
# run); the conditions under any of which it runs (plan_run's); its builds' priority (low: nice -n
# 10, for what goes on beside the release suites, taking what their tests leave of the cores; the
# tests of every stage run at the run's own, lest a wait run out on a machine busy with other
# work); whether its output is shown as it goes (else kept in build/logs/STAGE.log, and shown if
# it fails); and what it needs installed (packages and groups of package_groups, comma-separated;
# - for nothing). The groups of the release's, --only's and the quick suites are plan_run's.
test_stage_table=(
    # stage                after                                        when        priority output packages
    "lint                  -                                            lint        own      shown  shellcheck,flake8,lint_tools"
    "fetch_freeglut_source -                                            windows,web own      kept   -"
    "build_release         lint                                         release     own      kept   program_build,test_build"
    "make_windows_zip      lint,fetch_freeglut_source                   windows     own      kept   windows_build"
    "make_web_page         lint,fetch_freeglut_source                   web         own      kept   web_build"
    "release_suites        build_release,make_windows_zip,make_web_page release     own      shown  release_suites"
    "build_only            -                                            only        own      kept   program_build,test_build"
    "only_suites           build_only,make_windows_zip,make_web_page    only        own      shown  only_suites"
    "check_with_clang      lint                                         clang       low      kept   clang_build,test_build,quick_suites"
    "check_with_sanitizers lint                                         sanitize    low      kept   program_build,test_build"
)

# The quick stage's compiler, and clang-tidy.
package_groups[clang_build]="clang clang-tidy libbenchmark-dev"

# The conditions of a run, from scripts/test's options: plan_run [OPTION]...; planned holds the
# conditions the table's rows run under (lint, release, only, windows, web, clang, sanitize), each
# yes or no; only_label is --only's label, and other says --other-release; windows_tests and
# web_tests, yes or no, say whether the release's build has the Windows zip's and the page's
# rooms. Fails with a message (status 2) for an option it does not know, a label it does not have,
# or --quick with --no-clang; --help sets help=yes.
plan_run() {
    quick=no windows=yes web=yes sanitize=yes clang=yes only=no only_label="" other=no help=no
    forwarded=()
    while [ $# -gt 0 ]; do
        [ "$1" = --other-release ] || forwarded+=("$1")
        case $1 in
        --quick) quick=yes ;;
        --no-windows) windows=no ;;
        --no-web) web=no ;;
        --no-sanitize) sanitize=no ;;
        --no-clang) clang=no ;;
        --other-release) other=yes ;;
        --only=*) only=yes only_label=${1#--only=} ;;
        --only)
            only=yes only_label=${2-}
            [ $# -gt 1 ] && forwarded+=("$2")
            shift $(($# > 1))
            ;;
        -h | --help) help=yes ;;
        *)
            echo "scripts/test: unknown option $1" >&2
            return 2
            ;;
        esac
        shift
    done
    if [ "$only" = yes ] && ! read_test_label "$only_label"; then
        echo "scripts/test: --only takes one of the labels $(test_labels | paste -sd ' '), not" \
            "'$only_label'" >&2
        return 2
    fi
    if [ "$quick" = yes ] && [ "$clang" = no ]; then
        echo "scripts/test: the quick stage is clang's: --quick and --no-clang exclude each other" >&2
        return 2
    fi
    lint=yes release=yes
    if [ "$quick" = yes ]; then
        release=no windows=no web=no sanitize=no
    fi
    windows_tests=$windows web_tests=$web
    local native=() release_labels=()
    mapfile -t native < <(native_labels)
    release_labels=("${native[@]}")
    [ "$windows" = yes ] && release_labels+=(windows)
    [ "$web" = yes ] && release_labels+=(web)
    package_groups[release_suites]=$(packages_of_labels "${release_labels[@]}")
    package_groups[quick_suites]=$(packages_of_labels quick)
    package_groups[only_suites]=""
    # --only: the label's build alone, and the zip or the page made first for its tests.
    if [ "$only" = yes ]; then
        lint=no release=no clang=no sanitize=no windows=no web=no
        package_groups[only_suites]=$(packages_of_labels "$only_label")
    fi
    declare -gA planned=([lint]=$lint [release]=$release [only]=$only [windows]=$windows
        [web]=$web [clang]=$clang [sanitize]=$sanitize)
    if [ "$only" = yes ] && [ "$label_made_first" != - ]; then
        planned[$label_made_first]=yes
    fi
}

# Reads ROW of the table into stage_name, stage_after and stage_when (as arrays), stage_priority,
# stage_output and stage_packages (the column as it stands): read_stage_row ROW
read_stage_row() {
    local after when
    read -r stage_name after when stage_priority stage_output stage_packages <<<"$1"
    IFS=, read -r -a stage_after <<<"${after#-}"
    IFS=, read -r -a stage_when <<<"$when"
}

# Whether the stage read last runs under the planned conditions.
stage_is_planned() {
    local condition
    for condition in "${stage_when[@]}"; do
        [ "${planned[$condition]-no}" = yes ] && return 0
    done
    return 1
}

# Prints the planned stages, one a line, in the table's order.
planned_stages() {
    local row
    for row in "${test_stage_table[@]}"; do
        read_stage_row "$row"
        if stage_is_planned; then echo "$stage_name"; fi
    done
}

# Prints what the planned stages need installed, each package once, one a line.
planned_packages() {
    local row words
    for row in "${test_stage_table[@]}"; do
        read_stage_row "$row"
        if stage_is_planned; then
            IFS=, read -r -a words <<<"${stage_packages#-}"
            packages_in "${words[@]}"
        fi
    done | awk '!seen[$0]++'
}

# Each heading of the run, with the minutes and seconds it has taken so far.
stage() {
    printf '== [%d:%02d] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"
}

# Minutes and seconds since SECONDS was START: took START
took() {
    local seconds=$((SECONDS - $1))
    printf '%d:%02d' $((seconds / 60)) $((seconds % 60))
}

# Runs the planned stages, each in the background as soon as every planned stage it comes after
# has passed, with its output in LOGS/STAGE.log: run_stages LOGS. Once one fails, no more start;
# those running are waited for, and the run fails after showing the output of each that failed.
# A stage coming after one the table does not have fails the run before any starts. A stage that
# ran tests ends with their summary (CTest's, and the skips with their reasons).
run_stages() {
    local logs=$1 row name pid status ready after afters
    local -A state=() after_of=() priority_of=() output_of=() started=() stage_of=()
    local waiting=() failed=()
    local -A is_stage=()
    mkdir -p "$logs"
    for row in "${test_stage_table[@]}"; do
        read_stage_row "$row"
        is_stage[$stage_name]=yes
    done
    for row in "${test_stage_table[@]}"; do
        read_stage_row "$row"
        for after in "${stage_after[@]}"; do
            if [ -z "${is_stage[$after]-}" ]; then
                echo "scripts/test: $stage_name comes after $after, which is no stage" >&2
                return 2
            fi
        done
        stage_is_planned || continue
        waiting+=("$stage_name")
        state[$stage_name]=waiting
        after_of[$stage_name]=${stage_after[*]}
        priority_of[$stage_name]=$stage_priority
        output_of[$stage_name]=$stage_output
    done
    while :; do
        local still=()
        for name in "${waiting[@]}"; do
            ready=yes
            read -r -a afters <<<"${after_of[$name]}"
            for after in "${afters[@]}"; do
                case ${state[$after]-none} in none | passed) ;; *) ready=no ;; esac
            done
            if [ "$ready" = no ] || [ ${#failed[@]} -gt 0 ]; then
                still+=("$name")
                continue
            fi
            start_stage "$name" "${priority_of[$name]}" "${output_of[$name]}" "$logs/$name.log"
            stage_of[$!]=$name
            started[$name]=$SECONDS
            state[$name]=running
        done
        waiting=("${still[@]}")
        [ ${#stage_of[@]} -eq 0 ] && break
        status=0
        wait -n -p pid "${!stage_of[@]}" || status=$?
        name=${stage_of[$pid]}
        unset "stage_of[$pid]"
        if [ "$status" -eq 0 ]; then
            state[$name]=passed
            stage "$name passed, in $(took "${started[$name]}")"
            [ "${output_of[$name]}" = shown ] || sed -n '/tests passed, /,$p' "$logs/$name.log"
        else
            state[$name]=failed
            failed+=("$name")
            stage "$name failed, in $(took "${started[$name]}")"
            [ "${output_of[$name]}" = shown ] || cat "$logs/$name.log" >&2
        fi
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "Failed: ${failed[*]}; the output of each is above and in $logs/" >&2
        [ ${#waiting[@]} -eq 0 ] || echo "Not started: ${waiting[*]}" >&2
        return 1
    fi
}

# Starts one stage in the background: start_stage NAME PRIORITY OUTPUT LOG
start_stage() {
    local name=$1 niceness=0
    [ "$2" = low ] && niceness=10
    stage "$name started"
    if [ "$3" = shown ]; then
        (build_niceness=$niceness "$name" 2>&1 | tee "$4") &
    else
        (build_niceness=$niceness "$name" >"$4" 2>&1) &
    fi
}
