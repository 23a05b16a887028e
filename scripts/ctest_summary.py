#!/usr/bin/env python3
"""One stage's results from CTest's JUnit file: prints "PASSED FAILED SKIPPED" on the first line,
then one line per failed test and one per skipped test with the reason it gave."""
import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(output, fallback):
    lines = [line.strip() for line in output.splitlines()]
    for i, line in enumerate(lines):
        # GoogleTest: "file:line: Skipped" and the message below it.
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1]:
            return lines[i + 1]
    for line in reversed(lines):
        if "skip" in line.lower():
            return line
    return fallback


cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
passed, failed, skipped = [], [], []
for case in cases:
    name = case.get("name")
    status = case.get("status")
    output = case.findtext("system-out") or ""
    if case.find("skipped") is not None or status == "notrun":
        message = case.find("skipped").get("message", "") if case.find("skipped") is not None else ""
        skipped.append((name, skip_reason(output, message or "not run")))
    elif case.find("failure") is not None or status == "fail":
        failed.append(name)
    else:
        passed.append(name)
print(len(passed), len(failed), len(skipped))
for name in failed:
    print(f"  failed: {name}")
for name, reason in skipped:
    print(f"  skipped: {name}: {reason}")
