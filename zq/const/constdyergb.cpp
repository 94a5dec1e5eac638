// The item colours' RGB values in material 0.
#include "zq/const/const.h"

namespace {

const uint8_t s_rgb[][3] = {
    { 128, 128, 128 }, // none
    { 40, 70, 190 }, // blue
    { 40, 150, 60 }, // green
    { 120, 50, 160 }, // purple
    { 180, 30, 30 }, // red
    { 220, 200, 50 }, // yellow
    { 110, 70, 40 }, // brown
    { 220, 120, 30 }, // orange
    { 190, 190, 200 }, // silver
    { 25, 25, 25 }, // black
    { 100, 100, 100 }, // grey
    { 240, 240, 240 }, // white
    { 230, 130, 170 }, // pink
    { 60, 30, 20 }, // dark brown
};

} // namespace

bool ConstItemColorGetRgb (unsigned colorId, uint8_t rgb[3]) {
    if (colorId >= sizeof(s_rgb) / sizeof(s_rgb[0]))
        return false;
    rgb[0] = s_rgb[colorId][0];
    rgb[1] = s_rgb[colorId][1];
    rgb[2] = s_rgb[colorId][2];
    return true;
}
