#!/bin/sh
# Start-up to the first frame, against a bare SDL2 + OpenGL program that
# opens the same window and presents one cleared frame: the median wall time
# of several runs of each, taken in turns, and their ratio. "-quitafterframe:1"
# ends the program after its first presented frame, so a run covers start-up,
# the window, the device, the data, the first frame and the way out.
# Usage: bench/startup.sh [build folder] [runs]
set -eu
BUILD=${1:-build}
RUNS=${2:-11}
PROGRAM="$BUILD/trevolia"
BARE="$BUILD/bench/trevolia_bare_window"
for p in "$PROGRAM" "$BARE"; do [ -x "$p" ] || { echo "startup: $p is not built" >&2; exit 1; }; done

ms() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

program_times=""
bare_times=""
i=0
while [ "$i" -lt "$RUNS" ]; do
    start=$(ms)
    "$BARE" >/dev/null 2>&1 || { echo "startup: the bare program failed" >&2; exit 1; }
    bare_times="$bare_times $(( ($(ms) - start) / 1000000 ))"
    start=$(ms)
    "$PROGRAM" -quitafterframe:1 -noerrormsgboxes >/dev/null 2>&1 || { echo "startup: the program failed" >&2; exit 1; }
    program_times="$program_times $(( ($(ms) - start) / 1000000 ))"
    i=$((i + 1))
done
p=$(median $program_times)
b=$(median $bare_times)
echo "start-up to first frame: program ${p} ms, bare SDL2 + OpenGL ${b} ms (medians of $RUNS), ratio $(awk "BEGIN {printf \"%.2f\", $p / $b}")"
echo "bare program resident memory: $("$BARE" | awk '/rss_kb/ {printf "%.1f MB", $2 / 1024}')"
