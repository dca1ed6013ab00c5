#!/bin/sh
# Start-up and memory against a bare SDL2 + OpenGL program that opens the
# same 640 x 480 window and presents one cleared frame. Both run with the
# preloaded libtrevolia_first_swap.so, which reports the time from the
# process's start to its first SDL_GL_SwapWindow and the peak resident memory
# of the process.
# - start-up: medians over several runs (taken in turns) and their ratio;
# - memory at start: the peak of a program run of one frame, less the bare
#   program's peak (medians of the same runs);
# - memory after many frames: the peak of one program run of that many
#   frames, less the bare program's peak; its growth over the peak at start.
# Usage: bench/startup.sh [build folder] [runs] [frames of the long run, 0: none]
set -eu
BUILD=${1:-build}
RUNS=${2:-11}
FRAMES=${3:-10000}
PROGRAM="$BUILD/trevolia"
BARE="$BUILD/bench/trevolia_bare_window"
PRELOAD="$BUILD/bench/libtrevolia_first_swap.so"
for p in "$PROGRAM" "$BARE" "$PRELOAD"; do [ -e "$p" ] || { echo "startup: $p is not built" >&2; exit 1; }; done
PRELOAD=$(cd "$(dirname "$PRELOAD")" && pwd)/$(basename "$PRELOAD")

# One run: "<ms to the first frame> <peak resident KiB>".
measure() { LD_PRELOAD="$PRELOAD" "$@" 2>&1 >/dev/null | awk '/^first_swap_ms/ {t = $2} /^peak_rss_kb/ {m = $2} END {print t, m}'; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mib() { awk "BEGIN {printf \"%.1f\", ($1) / 1024}"; }

program_times="" program_peaks="" bare_times="" bare_peaks=""
i=0
while [ "$i" -lt "$RUNS" ]; do
    set -- $(measure "$BARE")
    bare_times="$bare_times $1"
    bare_peaks="$bare_peaks $2"
    set -- $(measure "$PROGRAM" -quitafterframe:1 -noerrormsgboxes)
    program_times="$program_times $1"
    program_peaks="$program_peaks $2"
    i=$((i + 1))
done
p=$(median $program_times)
b=$(median $bare_times)
pm=$(median $program_peaks)
bm=$(median $bare_peaks)
echo "start-up to the first presented frame: program ${p} ms, bare SDL2 + OpenGL ${b} ms (medians of $RUNS)," \
     "ratio $(awk "BEGIN {printf \"%.2f\", $p / $b}") (goal <= 1.5)"
echo "peak resident memory at start: program $(mib "$pm") MiB, bare $(mib "$bm") MiB," \
     "program - bare $(mib "$pm - $bm") MiB (goal <= 20)"
if [ "$FRAMES" -gt 0 ]; then
    set -- $(measure "$PROGRAM" -quitafterframe:"$FRAMES" -noerrormsgboxes)
    echo "peak resident memory after $FRAMES frames: program $(mib "$2") MiB, program - bare $(mib "$2 - $bm") MiB" \
         "(goal <= 20), growth since the start $(mib "$2 - $pm") MiB (goal: none)"
fi
