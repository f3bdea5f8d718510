# Shared by the benchmark scripts: timing of one command and the side-by-side
# comparison of two, interleaved, with min and median. Source it; the caller
# sets runs, and may define before() (run ahead of every timed command).
stats_tmp=$(mktemp)
before() { :; }

# measure COMMAND...: "wall peak cpu" of one run: wall-clock seconds, the
# peak resident size in KiB (of the largest process in the command) and the
# CPU seconds (user + system), which a busy machine disturbs less.
measure() {
    before
    local t0=$EPOCHREALTIME
    if ! /usr/bin/time -f '%M %U %S' -o "$stats_tmp" "$@" > /dev/null; then
        echo "failed: $*" >&2
        return 1
    fi
    local t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'END { printf "%.3f %d %.2f", b - a, $1, $2 + $3 }' "$stats_tmp"
}

# min_median VALUES...: "min median".
min_median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f %.3f", v[1], m }'
}

# compare OURS THEIRS: runs the two commands (names of arrays) runs times
# each, in turns whose order alternates (ours first, then theirs first), so
# a busy machine or a warm cache weighs on both alike. Sets ours_min,
# ours_med, theirs_min, theirs_med, the median CPU seconds ours_cpu and
# theirs_cpu, and ours_peak (the largest peak in KiB).
compare() {
    local -n a=$1 b=$2
    local w p c r ours_all=() theirs_all=() ours_cpus=() theirs_cpus=()
    ours_peak=0
    run_ours() {
        read -r w p c <<< "$(measure "${a[@]}")"
        ours_all+=("$w") ours_cpus+=("$c")
        if ((p > ours_peak)); then ours_peak=$p; fi
    }
    run_theirs() {
        read -r w p c <<< "$(measure "${b[@]}")"
        theirs_all+=("$w") theirs_cpus+=("$c")
    }
    for ((r = 0; r < runs; r++)); do
        if ((r % 2 == 0)); then
            run_ours; run_theirs
        else
            run_theirs; run_ours
        fi
    done
    read -r ours_min ours_med <<< "$(min_median "${ours_all[@]}")"
    read -r theirs_min theirs_med <<< "$(min_median "${theirs_all[@]}")"
    read -r _ ours_cpu <<< "$(min_median "${ours_cpus[@]}")"
    read -r _ theirs_cpu <<< "$(min_median "${theirs_cpus[@]}")"
    true
}

ratio() { awk -v o="$1" -v t="$2" 'BEGIN { printf "%.2f", o / t }'; }
compare_header() {
    printf '%-22s %8s %8s %8s %8s %7s %7s %8s %8s %9s\n' case "ours min" "ours med" "thr min" "thr med" \
        "r(min)" "r(med)" "ours cpu" "thr cpu" "$1"
}
# compare_row LABEL EXTRA: one line of the last comparison.
compare_row() {
    printf '%-22s %8s %8s %8s %8s %7s %7s %8s %8s %9s\n' "$1" "$ours_min" "$ours_med" "$theirs_min" "$theirs_med" \
        "$(ratio "$ours_min" "$theirs_min")" "$(ratio "$ours_med" "$theirs_med")" "$ours_cpu" "$theirs_cpu" "$2"
}
