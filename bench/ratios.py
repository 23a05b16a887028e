#!/usr/bin/env python3
"""Prints the ratio table of a benchmark run from Google Benchmark's JSON output.

Each benchmark is named "<scene>/<what>". For every scene the window manager's median time ("wm")
is divided by the median of each reference measured in the same run. The targets follow, each with
whether it holds."""
import json
import os
import sys
from collections import defaultdict


def medians(report):
    times = defaultdict(dict)
    for run in report["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run["run_name"] if "run_name" in run else run["name"]
        name = name.removesuffix("/real_time")
        scene, _, what = name.rpartition("/")
        # Without repetitions there is one plain run per benchmark; with them the median wins.
        if run.get("run_type") == "aggregate" or what not in times[scene]:
            times[scene][what] = run["real_time"] * {"us": 1.0, "ns": 1e-3, "ms": 1e3}[run["time_unit"]]
    return times


def machine():
    fields = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                fields.setdefault(key.strip(), value.strip())
    except OSError:
        pass
    model = fields.get("model name", "unknown CPU")
    return (f"{os.cpu_count()} CPUs, {model} (family {fields.get('cpu family', '?')}, "
            f"model {fields.get('model', '?')})")


def number(value):
    """Two decimals, or enough significant digits for the small ratios."""
    return f"{value:.2f}" if value >= 0.1 else f"{value:.2g}"


def zone_share(t):
    """Zone work over pixel work: wm_zone and the de-overlap at the start of wm_sync, against the
    rest of wm_fill and wm_sync."""
    if not all(k in t for k in ("zones", "deoverlap", "pixels")):
        return None
    return (t["zones"] + t["deoverlap"]) / (t["pixels"] - t["deoverlap"])


def main(path):
    with open(path) as f:
        report = json.load(f)
    times = medians(report)
    print(f"machine: {machine()}")
    print()
    references = ["memcpy", "pixman", "naive"]
    print("| scene | wm (µs) | " + " | ".join(f"÷ {r}" for r in references) +
          " | zones ÷ region | substract ÷ region | zone work ÷ pixel work |")
    print("|---|---:|" + "---:|" * (len(references) + 3))
    for scene in sorted(times):
        t = times[scene]
        if "wm" not in t:
            continue
        cells = [number(t["wm"] / t[r]) if r in t and t[r] > 0 else "" for r in references]
        # The zone scenes time the zone steps themselves; the frame scenes have them apart.
        zones = t["wm"] if scene.startswith("f_") else t.get("zones")
        against_region = number(zones / t["region"]) if zones and "region" in t else ""
        substract = number(t["substract"] / t["region"]) if "substract" in t and "region" in t else ""
        share = number(zone_share(t)) if zone_share(t) is not None else ""
        print(f"| {scene} | {t['wm']:.1f} | " + " | ".join(cells) +
              f" | {against_region} | {substract} | {share} |")

    def ratio(scene, reference):
        t = times.get(scene, {})
        return t["wm"] / t[reference] if "wm" in t and reference in t else None

    targets = [("wm_sync masked copy ≤ 1.1 × memcpy", ratio("g_sync_screen", "memcpy"), 1.1),
               ("wm_fill alpha 255 ≤ 1.3 × memcpy", ratio("g_fill_opaque", "memcpy"), 1.3),
               ("wm_fill alpha 0 ≤ 1.0 × memcpy", ratio("g_fill_clear", "memcpy"), 1.0),
               ("wm_fill mixed ≤ 1.0 × pixman OVER", ratio("g_fill_mixed", "pixman"), 1.0)]
    for scene in ["b_cursor_move", "c_drag_640x480", "d_resize_shade", "e_redraw_all_windows"]:
        t = times.get(scene, {})
        if zone_share(t) is not None:
            targets.append((f"{scene}: zone work ≤ 0.10 × pixel work", zone_share(t), 0.10))
        targets.append((f"{scene}: frame ≤ 0.2 × naive redraw", ratio(scene, "naive"), 0.2))
    crowd = times.get("b_cursor_move_61_windows", {})
    targets.append(("b_cursor_move_61_windows: frame ≤ 1.5 µs", crowd.get("wm"), 1.5))
    print()
    print("| target | measured | holds |")
    print("|---|---:|:---:|")
    for name, value, limit in targets:
        if value is None:
            print(f"| {name} | missing | |")
        else:
            print(f"| {name} | {number(value)} | {'yes' if value <= limit else 'no'} |")


if __name__ == "__main__":
    main(sys.argv[1])
