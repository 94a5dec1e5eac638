#!/usr/bin/python3
# The contour peer of the frontier benchmark: the zero line of each field
# worldmap_bench wrote, traced by contourpy (Debian's python3-contourpy).
#   python3 zq/ui/game/bench/frontier_contourpy.py <directory of the fields>
import sys
import time

import contourpy
import numpy

folder = sys.argv[1] if len(sys.argv) > 1 else "."
for count in (50, 200, 800):
    raw = numpy.fromfile(f"{folder}/frontier{count}.f32", dtype=numpy.uint32, count=2)
    cols, rows = int(raw[0]), int(raw[1])
    z = numpy.fromfile(f"{folder}/frontier{count}.f32", dtype=numpy.float32, offset=8).reshape(rows, cols).astype(numpy.float64)
    # Samples of no influence at all are exactly 0 and never cross, as in
    # the client: they are masked.
    z = numpy.ma.masked_equal(z, 0.0)
    best = None
    for _ in range(3):
        start = time.perf_counter()
        lines = contourpy.contour_generator(z=z, line_type="Separate").lines(0.0)
        elapsed = (time.perf_counter() - start) * 1000
        best = elapsed if best is None else min(best, elapsed)
    nodes = sum(len(line) for line in lines)
    print(f"contourpy {contourpy.__version__}, {count} control points: {cols} x {rows} samples; trace {best:.1f} ms (best of 3), {len(lines)} lines of {nodes} points")
