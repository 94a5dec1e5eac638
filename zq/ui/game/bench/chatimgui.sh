#!/bin/bash
# Builds and runs the native reference of the chat log benchmark (needs
# libimgui-dev): bash zq/ui/game/bench/chatimgui.sh [output directory]
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp}
g++ -O2 -std=c++20 "$here/gmchatlog_imgui.cpp" -o "$out/gmchatlog_imgui" $(pkg-config --cflags --libs imgui)
"$out/gmchatlog_imgui"
