#!/bin/bash
# Builds and runs the native reference of the HUD benchmark (needs
# libimgui-dev): bash zq/ui/game/bench/hudimgui.sh [output directory]
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp}
g++ -O2 -std=c++20 "$here/hud_imgui.cpp" -o "$out/hud_imgui" $(pkg-config --cflags --libs imgui)
"$out/hud_imgui"
