#!/usr/bin/env python3
"""Functions of a Windows program by their share of a perf profile.

  tools/profsym.py PROGRAM.exe PERF.DATA [TOP] [--skip-threads NAME,NAME]
                   [--frame-ms HZ FRAMES]

Wine maps a program's image as memory perf cannot name, so the samples in
it are named here from the program's own symbols (i686-w64-mingw32-nm; the
program must be linked with them). The threads named by --skip-threads
(their comm, without a trailing -N) are left out of the shares, as the
world benchmark leaves out Wine's command stream and Mesa's rasteriser.
Prints each function's share of the samples kept, then the shares of the
libraries outside the program. With --frame-ms (perf's sampling rate and
the frames drawn while it sampled), also the processor time a frame of the
threads kept, split into the program's own code, Wine's Direct3D on those
threads (d3d9 and wined3d, which waits there for its command stream), the
C library and Wine's system libraries, and the kernel.
"""
import bisect
import collections
import re
import subprocess
import sys


def main(argv):
    argv = list(argv)
    skip = set()
    frame_ms = None
    if "--skip-threads" in argv:
        i = argv.index("--skip-threads")
        skip = set(argv[i + 1].split(","))
        del argv[i:i + 2]
    if "--frame-ms" in argv:
        i = argv.index("--frame-ms")
        frame_ms = (float(argv[i + 1]), float(argv[i + 2]))
        del argv[i:i + 3]
    args = argv[1:]
    if len(args) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe, data = args[0], args[1]
    top = int(args[2]) if len(args) > 2 else 40
    nm = subprocess.run(["i686-w64-mingw32-nm", "-C", "-n", exe], capture_output=True, text=True)
    syms = []
    for line in nm.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1] in ("t", "T", "w", "W"):
            syms.append((int(parts[0], 16), parts[2]))
    if not syms:
        print(f"{exe} has no symbols to name the samples by", file=sys.stderr)
        return 1
    addrs = [a for a, _ in syms]
    end = addrs[-1] + 0x10000
    script = subprocess.run(["perf", "script", "-i", data, "-F", "comm,ip,dso"], capture_output=True, text=True)
    inside = collections.Counter()
    outside = collections.Counter()
    total = 0
    for line in script.stdout.splitlines():
        m = re.match(r"\s*(.*?)\s+([0-9a-f]+)\s+\((.*)\)\s*$", line)
        if not m:
            continue
        comm, ip, dso = m.group(1), int(m.group(2), 16), m.group(3)
        if re.sub(r"-[0-9]+$", "", comm) in skip:
            continue
        total += 1
        i = bisect.bisect_right(addrs, ip) - 1
        if i >= 0 and ip < end and ("perf-" in dso or "unknown" in dso or "JIT" in dso):
            inside[syms[i][1]] += 1
        else:
            outside[dso.rsplit("/", 1)[-1]] += 1
    if not total:
        print("no samples", file=sys.stderr)
        return 1
    print(f"{total} samples; the program's own functions:")
    for name, n in inside.most_common(top):
        print(f"{100.0 * n / total:6.2f}%  {name[:160]}")
    print("outside the program:")
    for name, n in outside.most_common(10):
        print(f"{100.0 * n / total:6.2f}%  {name}")
    if frame_ms and frame_ms[0] > 0 and frame_ms[1] > 0:
        groups = collections.Counter()
        groups["the program's code"] = sum(inside.values())
        for name, n in outside.items():
            if name in ("wined3d.dll", "d3d9.dll"):
                groups["Wine's Direct3D"] += n
            elif name.startswith("[kernel"):
                groups["the kernel"] += n
            else:
                groups["system libraries"] += n
        per = 1000.0 / frame_ms[0] / frame_ms[1]
        parts = ", ".join(f"{name} {n * per:.2f}" for name, n in groups.most_common())
        print(f"ms a frame: {total * per:.2f} ({parts})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
