#!/usr/bin/env python3
"""Prints the ratio table of one or more benchmark runs from Google Benchmark's JSON output.

Each benchmark is named "<scene>/<what>". For every scene the window manager's median time ("wm")
is divided by the median of each reference measured in the same run. With several runs, each cell
is the median of the runs' ratios, and a target holds only when it holds in every run. The targets
follow the table."""
import statistics
import datetime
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


def scene_order(scene):
    """Scenes by name, with a trailing count in numeric order (10 before 30 before 100)."""
    name, _, count = scene.rpartition("_")
    return (name, int(count), "") if count.isdigit() else (scene, 0, "")


def number(value):
    """Two decimals, or enough significant digits for the small ratios."""
    return f"{value:.2f}" if value >= 0.1 else f"{value:.2g}"


def zone_share(t):
    """Zone work over pixel work: wm_zone and the de-overlap at the start of wm_sync, against the
    rest of wm_fill and wm_sync."""
    if not all(k in t for k in ("zones", "deoverlap", "pixels")):
        return None
    return (t["zones"] + t["deoverlap"]) / (t["pixels"] - t["deoverlap"])


def table_cells(t):
    """The ratios of one scene in one run, by column."""
    cells = {r: t["wm"] / t[r] for r in REFERENCES if r in t and t[r] > 0}
    # The zone scenes time the zone steps themselves; the frame scenes have them apart.
    zones = t["wm"] if "substract" in t else t.get("zones")
    if zones and "region" in t:
        cells["zones ÷ region"] = zones / t["region"]
    if "substract" in t and "region" in t:
        cells["substract ÷ region"] = t["substract"] / t["region"]
    if zone_share(t) is not None:
        cells["zone work ÷ pixel work"] = zone_share(t)
    return cells


REFERENCES = ["memcpy", "pixman", "naive"]
COLUMNS = [f"÷ {r}" for r in REFERENCES] + ["zones ÷ region", "substract ÷ region",
                                             "zone work ÷ pixel work"]


def targets_of(times):
    def ratio(scene, reference):
        t = times.get(scene, {})
        return t["wm"] / t[reference] if "wm" in t and reference in t else None

    targets = [("wm_sync masked copy ≤ 1.15 × memcpy", ratio("g_sync_screen", "memcpy"), 1.15),
               ("wm_fill alpha 255 ≤ 1.15 × memcpy", ratio("g_fill_opaque", "memcpy"), 1.15),
               ("wm_fill alpha 0 ≤ 1.0 × memcpy", ratio("g_fill_clear", "memcpy"), 1.0),
               ("wm_fill mixed ≤ 0.6 × pixman OVER", ratio("g_fill_mixed", "pixman"), 0.6),
               ("wm_fill cursor zone ≤ 1.0 × pixman OVER", ratio("g_fill_cursor", "pixman"), 1.0),
               ("d_resize_shade frame ≤ 1.0 × pixman", ratio("d_resize_shade", "pixman"), 1.0)]
    for count, limit in [(1000, 0.5), (3000, 1.0), (10000, 1.0)]:
        scene = f"h_frame_rects_{count}"
        targets.append((f"{scene}: frame ≤ {limit} × pixman region + composite",
                        ratio(scene, "pixman"), limit))
    for scene in sorted(times, key=scene_order):
        if zone_share(times[scene]) is not None:
            targets.append((f"{scene}: zone work ≤ 0.10 × pixel work", zone_share(times[scene]),
                            0.10))
    for scene in ["b_cursor_move", "c_drag_640x480", "d_resize_shade", "e_redraw_all_windows"]:
        targets.append((f"{scene}: frame ≤ 0.2 × naive redraw", ratio(scene, "naive"), 0.2))
    crowd = times.get("b_cursor_move_61_windows", {})
    targets.append(("b_cursor_move_61_windows: frame ≤ 1.5 µs", crowd.get("wm"), 1.5))
    return targets


def main(paths):
    runs, dates = [], []
    for path in paths:
        with open(path) as f:
            report = json.load(f)
        runs.append(medians(report))
        dates.append(report.get("context", {}).get("date", datetime.date.today().isoformat()))
    print(f"machine: {machine()}")
    print(f"runs: {len(runs)}, " + ", ".join(dates))
    print()
    print("| scene | wm (µs) | " + " | ".join(COLUMNS) + " |")
    print("|---|---:|" + "---:|" * len(COLUMNS))
    scenes = sorted({scene for times in runs for scene in times if "wm" in times[scene]},
                    key=scene_order)
    for scene in scenes:
        present = [times[scene] for times in runs if "wm" in times.get(scene, {})]
        per_run = [table_cells(t) for t in present]
        wm = statistics.median(t["wm"] for t in present)
        cells = []
        for column in COLUMNS:
            key = column.removeprefix("÷ ")
            values = [c[key] for c in per_run if key in c]
            cells.append(number(statistics.median(values)) if values else "")
        print(f"| {scene} | {wm:.1f} | " + " | ".join(cells) + " |")

    print()
    print("| target | measured | holds |")
    print("|---|---:|:---:|")
    per_run = [targets_of(times) for times in runs]
    for index, (name, _, limit) in enumerate(per_run[0]):
        values = [targets[index][1] for targets in per_run if index < len(targets)]
        values = [v for v in values if v is not None]
        if not values:
            print(f"| {name} | missing | |")
            continue
        holds = all(v <= limit for v in values) and len(values) == len(runs)
        print(f"| {name} | {number(statistics.median(values))} | {'yes' if holds else 'no'} |")


if __name__ == "__main__":
    main(sys.argv[1:])
