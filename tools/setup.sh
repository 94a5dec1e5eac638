#!/usr/bin/env bash
# Installs the packages that building and testing Zq need, when missing.
set -euo pipefail

packages=(
    g++-mingw-w64-i686 mingw-w64-i686-dev cmake make googletest clang-format
    wine wine32:i386 xvfb xauth x11-apps x11-utils
    libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 libasound2-plugins:i386
    imagemagick python3-pil libjpeg-turbo-progs lame mpg123 sox libglm-dev
    python3 tesseract-ocr tesseract-ocr-eng
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
