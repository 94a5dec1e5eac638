#!/bin/bash
# Builds and runs the native reference of the camera clearance benchmark
# (needs libbullet-dev): bash zq/ui/game/bench/bullet.sh [output directory]
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp}
g++ -O2 -std=c++20 -I/usr/include/bullet "$here/gmcam_bullet.cpp" -o "$out/gmcam_bullet" -lBulletCollision -lLinearMath
"$out/gmcam_bullet"
