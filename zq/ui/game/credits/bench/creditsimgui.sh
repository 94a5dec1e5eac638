#!/bin/bash
# Builds and runs the native reference of the credits benchmark (needs
# libimgui-dev): bash zq/ui/game/credits/bench/creditsimgui.sh [output directory]
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp}
g++ -O2 -std=c++20 "$here/credits_imgui.cpp" -o "$out/credits_imgui" $(pkg-config --cflags --libs imgui)
"$out/credits_imgui"
