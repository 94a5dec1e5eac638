#!/bin/bash
# Builds and runs the native reference of the deck builder benchmark
# (needs libimgui-dev): bash zq/ui/game/bench/deckimgui.sh [output directory]
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp}
g++ -O2 -std=c++20 "$here/deckbuilder_imgui.cpp" -o "$out/deckbuilder_imgui" $(pkg-config --cflags --libs imgui)
"$out/deckbuilder_imgui"
