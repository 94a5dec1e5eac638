#!/usr/bin/env python3
# Reads the message-of-the-day files that actmotd_bench wrote (10, 100 and
# 1,000 sections, in the temporary folder of the Wine prefix or the one
# given) with configparser, for the comparison. Not a test.
#   motd_configparser.py [folder]
import configparser
import glob
import os
import sys
import time

folder = sys.argv[1] if len(sys.argv) > 1 else None
if folder is None:
    found = glob.glob(os.path.join("build", "wineprefix", "drive_c", "users", "*", "AppData", "Local", "Temp"))
    found += glob.glob(os.path.join("build", "wineprefix", "drive_c", "users", "*", "Temp"))
    folder = found[0] if found else "."
print("sections  read ms")
for sections in (10, 100, 1000):
    path = os.path.join(folder, "zq-motd-%d.ini" % sections)
    rounds = 50
    start = time.perf_counter()
    for _ in range(rounds):
        parser = configparser.ConfigParser(interpolation=None)
        parser.read(path, encoding="latin-1")
        listed = [s for s in parser.sections() if s.lower() != "chatfilter"]
    ms = (time.perf_counter() - start) * 1000 / rounds
    print("%8d  %7.3f" % (sections, ms))
