#!/bin/bash
# Builds and runs the native reference of the all-bags benchmark (needs
# libimgui-dev): bash zq/ui/game/bench/inventoryimgui.sh [output directory]
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp}
g++ -O2 -std=c++20 "$here/inventory_imgui.cpp" -o "$out/inventory_imgui" $(pkg-config --cflags --libs imgui)
"$out/inventory_imgui"
