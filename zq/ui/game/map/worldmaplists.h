// The location icons' image lists: the art file of each list, how it is
// cut into images and where an image's anchor lies. The world map's icons
// load them; the data set draws their art to the same sizes.
#pragma once

#include "base/rtl/exe/file.h"
#include "engine/gr/img/img.h"

#include <cstdint>

constexpr unsigned MAP_LOCATION_IMAGE_LISTS = 58;

// The pictures' sizes: art, one image, images in the art, margins (left,
// top, right, bottom) and the anchor that lies on the icon's centre.
struct MapLocationListParams {
    uint32_t artW, artH, imageW, imageH, count;
    uint32_t margins[4];
    uint32_t anchorX, anchorY;
};
inline constexpr MapLocationListParams MAP_LOCATION_LIST_PARAMS[] = {
    { 64, 32, 32, 32, 2, { 4, 4, 4, 4 }, 16, 16 },
    { 128, 64, 64, 64, 2, { 8, 2, 8, 2 }, 30, 40 },
    { 128, 128, 32, 32, 16, { 2, 0, 2, 0 }, 16, 2 },
    { 128, 64, 64, 64, 2, { 8, 8, 8, 8 }, 32, 32 },
    { 64, 32, 32, 32, 2, { 2, 2, 2, 2 }, 16, 16 },
    { 256, 128, 128, 128, 2, { 24, 24, 24, 24 }, 64, 64 },
    { 128, 64, 64, 64, 2, { 16, 13, 16, 13 }, 32, 32 },
    { 128, 64, 64, 64, 2, { 12, 12, 12, 12 }, 32, 32 },
    { 128, 64, 64, 64, 2, { 14, 10, 14, 18 }, 32, 40 },
    { 256, 128, 128, 128, 2, { 32, 32, 32, 32 }, 64, 64 },
    { 64, 32, 32, 32, 2, { 6, 6, 6, 6 }, 16, 16 },
    { 128, 64, 64, 64, 2, { 4, 4, 4, 4 }, 32, 32 },
    { 128, 128, 128, 128, 1, { 18, 18, 18, 18 }, 64, 64 },
    { 128, 64, 64, 64, 2, { 10, 6, 10, 6 }, 32, 28 },
    { 256, 128, 128, 128, 2, { 40, 40, 40, 40 }, 64, 64 },
    { 128, 64, 64, 64, 2, { 16, 16, 16, 16 }, 32, 32 },
    { 64, 32, 32, 32, 2, { 0, 0, 0, 0 }, 16, 16 },
    { 128, 64, 64, 64, 2, { 0, 0, 0, 0 }, 32, 32 },
    { 512, 256, 256, 256, 2, { 64, 64, 64, 64 }, 128, 128 },
    { 128, 64, 64, 64, 2, { 20, 20, 20, 20 }, 32, 32 },
    { 256, 128, 128, 128, 2, { 16, 16, 16, 16 }, 64, 64 },
    { 128, 64, 64, 64, 2, { 8, 4, 8, 12 }, 32, 36 },
    { 64, 32, 32, 32, 2, { 8, 8, 8, 8 }, 16, 16 },
};
static_assert(sizeof(MAP_LOCATION_LIST_PARAMS) / sizeof(MAP_LOCATION_LIST_PARAMS[0]) == 23);

struct MapLocationListRow {
    FileId art;
    bool single;
    uint32_t format;
    unsigned params;
    uint32_t texOp;
};
inline constexpr MapLocationListRow MAP_LOCATION_LISTS[] = {
    { 55410, false, GR_FORMAT_DXT3, 1, 7 }, // 0 outpost
    { 79517, false, GR_FORMAT_DXT3, 2, 7 }, // 1 compact marks
    { 79518, false, GR_FORMAT_DXT3, 2, 7 }, // 2 compact pulse
    { 79519, false, GR_FORMAT_DXT3, 3, 7 }, // 3 sea route
    { 79520, false, GR_FORMAT_DXT3, 4, 7 }, // 4 sea route, compact
    { 79521, false, GR_FORMAT_DXT3, 1, 7 }, // 5
    { 79522, false, GR_FORMAT_DXT3, 1, 7 }, // 6
    { 80201, false, GR_FORMAT_DXT3, 7, 7 }, // 7 mission
    { 80202, false, GR_FORMAT_DXT3, 7, 4 }, // 8 mission pulse
    { 80203, false, GR_FORMAT_DXT3, 7, 7 }, // 9 mission done
    { 80204, false, GR_FORMAT_DXT3, 7, 7 }, // 10 mission bonus
    { 80205, false, GR_FORMAT_DXT3, 1, 7 }, // 11 town
    { 80206, false, GR_FORMAT_DXT3, 1, 7 }, // 12
    { 80207, false, GR_FORMAT_DXT3, 8, 7 }, // 13
    { 175153, false, GR_FORMAT_DXT5, 6, 7 }, // 14 territory fill
    { 175154, false, GR_FORMAT_DXT3, 3, 7 }, // 15
    { 175155, false, GR_FORMAT_DXT3, 6, 7 }, // 16
    { 175156, false, GR_FORMAT_DXT3, 6, 4 }, // 17
    { 175157, false, GR_FORMAT_DXT3, 6, 7 }, // 18
    { 175158, false, GR_FORMAT_DXT3, 6, 7 }, // 19
    { 175159, false, GR_FORMAT_DXT3, 6, 7 }, // 20
    { 175160, false, GR_FORMAT_DXT3, 1, 7 }, // 21
    { 175161, false, GR_FORMAT_DXT3, 1, 7 }, // 22
    { 175162, false, GR_FORMAT_DXT3, 8, 7 }, // 23
    { 265592, true, GR_FORMAT_DXTL, 12, 4 }, // 24 pulse of worlds 4 and 5
    { 265593, false, GR_FORMAT_DXT3, 5, 7 }, // 25 special, ground
    { 265594, false, GR_FORMAT_DXT3, 5, 7 }, // 26 special
    { 265595, false, GR_FORMAT_DXT3, 3, 7 }, // 27 special, ground, compact
    { 265596, false, GR_FORMAT_DXT3, 3, 7 }, // 28 special, compact
    { 283011, false, GR_FORMAT_DXT3, 9, 7 }, // 29
    { 283012, false, GR_FORMAT_DXT3, 13, 7 }, // 30
    { 283013, false, GR_FORMAT_DXT3, 13, 7 }, // 31
    { 283014, false, GR_FORMAT_DXT3, 13, 7 }, // 32
    { 283015, false, GR_FORMAT_DXT3, 13, 7 }, // 33
    { 283016, false, GR_FORMAT_DXT3, 1, 7 }, // 34
    { 283017, false, GR_FORMAT_DXT3, 1, 7 }, // 35
    { 283018, false, GR_FORMAT_DXT3, 8, 7 }, // 36
    { 301777, false, GR_FORMAT_DXT3, 1, 7 }, // 37
    { 301778, false, GR_FORMAT_DXT3, 9, 7 }, // 38
    { 301779, false, GR_FORMAT_DXT3, 21, 7 }, // 39
    { 301780, false, GR_FORMAT_DXT3, 21, 7 }, // 40
    { 301781, false, GR_FORMAT_DXT3, 21, 7 }, // 41
    { 301782, false, GR_FORMAT_DXT3, 21, 7 }, // 42
    { 301783, false, GR_FORMAT_DXT3, 1, 7 }, // 43
    { 301784, false, GR_FORMAT_DXT3, 8, 7 }, // 44
    { 329775, false, GR_FORMAT_ARGB8888, 17, 7 }, // 45 special
    { 329776, false, GR_FORMAT_ARGB8888, 16, 7 }, // 46 special, compact
    { 329777, false, GR_FORMAT_DXT3, 11, 7 }, // 47
    { 329778, false, GR_FORMAT_DXT3, 11, 7 }, // 48
    { 337380, false, GR_FORMAT_DXT5, 19, 7 }, // 49 kind 2 in party mode
    { 337381, false, GR_FORMAT_DXT5, 15, 7 }, // 50 party mode base
    { 337382, false, GR_FORMAT_DXT5, 15, 4 }, // 51 party mode pulse
    { 337383, false, GR_FORMAT_DXT5, 15, 7 }, // 52 party mode marks
    { 337384, false, GR_FORMAT_DXT5, 15, 7 }, // 53
    { 337385, false, GR_FORMAT_DXT5, 15, 7 }, // 54
    { 337386, false, GR_FORMAT_DXT5, 15, 7 }, // 55 party mode, all done
    { 337387, false, GR_FORMAT_DXT5, 11, 7 }, // 56
    { 337393, false, GR_FORMAT_DXT5, 11, 7 }, // 57
};
static_assert(sizeof(MAP_LOCATION_LISTS) / sizeof(MAP_LOCATION_LISTS[0]) == MAP_LOCATION_IMAGE_LISTS);
