#!/bin/sh
# Start-up to the first presented frame, against a bare SDL2 + OpenGL program
# that opens the same 640 x 480 window and presents one cleared frame: for
# each, the median over several runs (taken in turns) of the time from the
# process's start to its first SDL_GL_SwapWindow (measured by the preloaded
# libtrevolia_first_swap.so), and their ratio.
# Usage: bench/startup.sh [build folder] [runs]
set -eu
BUILD=${1:-build}
RUNS=${2:-11}
PROGRAM="$BUILD/trevolia"
BARE="$BUILD/bench/trevolia_bare_window"
PRELOAD="$BUILD/bench/libtrevolia_first_swap.so"
for p in "$PROGRAM" "$BARE" "$PRELOAD"; do [ -e "$p" ] || { echo "startup: $p is not built" >&2; exit 1; }; done
PRELOAD=$(cd "$(dirname "$PRELOAD")" && pwd)/$(basename "$PRELOAD")

first_swap() { LD_PRELOAD="$PRELOAD" "$@" 2>&1 >/dev/null | awk '/^first_swap_ms/ {print $2}'; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

program_times=""
bare_times=""
i=0
while [ "$i" -lt "$RUNS" ]; do
    bare_times="$bare_times $(first_swap "$BARE")"
    program_times="$program_times $(first_swap "$PROGRAM" -quitafterframe:1 -noerrormsgboxes)"
    i=$((i + 1))
done
p=$(median $program_times)
b=$(median $bare_times)
echo "start-up to the first presented frame: program ${p} ms, bare SDL2 + OpenGL ${b} ms (medians of $RUNS), ratio $(awk "BEGIN {printf \"%.2f\", $p / $b}")"
echo "bare program resident memory: $("$BARE" | awk '/rss_kb/ {printf "%.1f MB", $2 / 1024}')"
