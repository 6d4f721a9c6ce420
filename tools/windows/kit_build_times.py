#!/usr/bin/env python3
"""Sums the Qt kit build's step times by part, from ninja's own step log.

  kit_build_times.py LOG [OTHER_LOG]

LOG is the .ninja_log that tools/windows/build_qt_kit.sh keeps in ~/.cache/korvath/qt-kit-ninja.log.
Each step's time is its end less its start: on a machine that runs nothing else beside ninja -j2,
about the CPU time of a step, since every step is one single-threaded compiler or tool. A step
with several outputs is logged once per output with the same times; it is counted once. With a
second log, the two are printed side by side (before, after) with the change.
"""

import collections
import re
import sys

# Parts of the build by the start of a step's output path, most specific first.
PARTS = (
    ("src/plugins/platforms/direct2d/", "platform plugin: direct2d"),
    ("src/plugins/platforms/windows/", "platform plugin: windows"),
    ("src/plugins/platforms/offscreen/", "platform plugin: offscreen"),
    ("src/plugins/platforms/minimal/", "platform plugin: minimal"),
    ("src/plugins/styles/", "style plugins"),
    ("src/plugins/imageformats/", "image format plugins"),
    ("src/platformsupport/", "platform support (fb, device discovery)"),
    ("src/3rdparty/harfbuzz-ng/", "3rd party: HarfBuzz"),
    ("src/3rdparty/freetype/", "3rd party: FreeType"),
    ("src/3rdparty/pcre2/", "3rd party: PCRE2"),
    ("src/3rdparty/libpng/", "3rd party: libpng"),
    ("src/3rdparty/zlib/", "3rd party: zlib"),
    ("src/3rdparty/md4c/", "3rd party: md4c (Markdown)"),
    ("src/widgets/graphicsview/", "Widgets: graphics view"),
    ("src/widgets/", "Widgets: the rest"),
    ("src/gui/rhi/", "Gui: RHI"),
    ("src/gui/", "Gui: the rest"),
    ("src/corelib/", "Core"),
    ("src/testlib/", "Test"),
    ("src/entrypoint/", "entry point"),
)
MOC = "moc and rcc (autogen)"


def part_of(output):
    # "src/gui/CMakeFiles/Gui.dir/rhi/qrhi.cpp.obj" is of the folder src/gui/rhi.
    output = re.sub(r"CMakeFiles/[^/]+\.dir/", "", output)
    if "_autogen/" in output and "mocs_compilation.cpp.obj" not in output:
        return MOC
    if output.endswith("_autogen") or "/timestamp" in output:
        return MOC
    for prefix, name in PARTS:
        if output.startswith(prefix) or f"/{prefix}" in output:
            return name
    return "other (headers, .prl, .pri, archives)"


def read(path):
    """Seconds and steps by part, and in all."""
    lines = open(path, encoding="utf-8").read().splitlines()
    if not lines or not lines[0].startswith("# ninja log"):
        raise SystemExit(f"kit_build_times: {path} is not a ninja log")
    last = {}
    for line in lines[1:]:
        start, end, _, output, command_hash = line.split("\t")
        last[output] = (int(start), int(end), command_hash)
    seconds = collections.Counter()
    steps = collections.Counter()
    seen = set()
    for output, (start, end, command_hash) in sorted(last.items()):
        if (start, end, command_hash) in seen:
            continue
        seen.add((start, end, command_hash))
        part = part_of(output)
        seconds[part] += (end - start) / 1000
        steps[part] += 1
    return seconds, steps


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    logs = [read(path) for path in sys.argv[1:]]
    parts = sorted({p for seconds, _ in logs for p in seconds}, key=lambda p: -logs[0][0][p])
    if len(logs) == 1:
        seconds, steps = logs[0]
        print("| Part | Steps | Seconds |\n|---|---:|---:|")
        for part in parts:
            print(f"| {part} | {steps[part]} | {seconds[part]:.0f} |")
        print(f"| **all** | **{sum(steps.values())}** | **{sum(seconds.values()):.0f}** |")
        return
    (before, before_steps), (after, after_steps) = logs
    print("| Part | Steps before | Steps after | Seconds before | Seconds after |")
    print("|---|---:|---:|---:|---:|")
    for part in parts:
        print(f"| {part} | {before_steps[part]} | {after_steps[part]} | {before[part]:.0f} | "
              f"{after[part]:.0f} |")
    total_before, total_after = sum(before.values()), sum(after.values())
    print(f"| **all** | **{sum(before_steps.values())}** | **{sum(after_steps.values())}** | "
          f"**{total_before:.0f}** | **{total_after:.0f}** ({100 * (total_after / total_before - 1):+.0f} %) |")


if __name__ == "__main__":
    main()
