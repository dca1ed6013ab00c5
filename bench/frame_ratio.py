#!/usr/bin/env python3
"""The frame goal from a JSON result of trevolia_bench: the main thread's CPU
time of the program's whole frame (BM_ProgramFrame) over that of the 26
cubelets through the effect (BM_FrameOf26CubeletsThroughTheEffect), both
from the same run. Usage: bench/frame_ratio.py <results.json>"""
import json
import sys

GOAL = 1.4
UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def cpu_ms(results, name):
    for b in results["benchmarks"]:
        if b["name"].split("/")[0] == name and b.get("run_type", "iteration") == "iteration":
            return b["cpu_time"] * UNITS[b["time_unit"]]
    return None


def main():
    with open(sys.argv[1]) as f:
        results = json.load(f)
    frame = cpu_ms(results, "BM_ProgramFrame")
    cubes = cpu_ms(results, "BM_FrameOf26CubeletsThroughTheEffect")
    if frame is None or cubes is None or cubes <= 0:
        print("frame: BM_ProgramFrame or BM_FrameOf26CubeletsThroughTheEffect did not run")
        return 1
    print(f"frame CPU: program {frame:.2f} ms, 26 cubelets through the effect {cubes:.2f} ms, "
          f"ratio {frame / cubes:.2f} (goal <= {GOAL})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
