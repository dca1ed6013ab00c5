#!/bin/sh
# Time from starting the program to the end of its first frame, as the median
# of several runs: "-quitafterframe:1" ends the program after its first
# presented frame, so a run's wall time covers start-up, the window, the
# device, the data, the first frame and shutting down.
# Usage: bench/startup.sh [build folder] [runs]
set -eu
BUILD=${1:-build}
RUNS=${2:-11}
PROGRAM="$BUILD/trevolia"
[ -x "$PROGRAM" ] || { echo "startup: $PROGRAM is not built" >&2; exit 1; }
times=""
i=0
while [ "$i" -lt "$RUNS" ]; do
    start=$(date +%s%N)
    "$PROGRAM" -quitafterframe:1 -noerrormsgboxes >/dev/null 2>&1 || { echo "startup: the program failed" >&2; exit 1; }
    end=$(date +%s%N)
    times="$times $(( (end - start) / 1000000 ))"
    i=$((i + 1))
done
median=$(printf '%s\n' $times | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start-up to first frame and exit: median ${median} ms over $RUNS runs (all: $times )"
