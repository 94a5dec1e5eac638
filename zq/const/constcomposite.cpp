// Composite components, texture sizes and the rectangles of components.
#include "zq/const/const.h"

namespace {

const uint8_t s_components[CONST_COMPOSITE_CLASSES] = { 8, 8, 8, 3, 6, 4, 5, 7, 7, 7, 0, 0, 2, 2, 6, 3, 4, 2, 5, 1 };

const ConstCompositeDims s_dims[CONST_COMPOSITE_BLIT_IDS] = { { 512, 256 }, { 512, 512 }, { 256, 128 }, { 0, 0 }, { 0, 0 }, { 0, 0 } };
const uint32_t s_formats[CONST_COMPOSITE_BLIT_IDS] = { 15, 19, 19, 23, 23, 23 };

// Every profession and sex shares one layout. Blit 0 (the skin, 512 x 256)
// has a 128 x 128 cell per component in four columns, the face's in two
// halves and none for component 1; blit 1 (the armour, 512 x 512) a
// 128 x 256 cell per component; blit 2 (the tabard) only the emblem.
struct ComponentRects {
    unsigned count;
    ConstCompositeRect rects[2];
};

constexpr ComponentRects Cell (uint32_t width, uint32_t height, unsigned component) {
    const uint32_t x = (component % 4) * width;
    const uint32_t y = (component / 4) * height;
    return { 1, { { x, y, x + width, y + height }, {} } };
}

const ComponentRects s_rects[3][CONST_COMPOSITE_COMPONENTS] = {
    {
        { 2, { { 0, 0, 64, 128 }, { 64, 0, 128, 128 } } },
        { 0, {} },
        Cell(128, 128, 2),
        Cell(128, 128, 3),
        Cell(128, 128, 4),
        Cell(128, 128, 5),
        Cell(128, 128, 6),
        Cell(128, 128, 7),
    },
    { Cell(128, 256, 0), Cell(128, 256, 1), Cell(128, 256, 2), Cell(128, 256, 3), Cell(128, 256, 4), Cell(128, 256, 5), Cell(128, 256, 6), Cell(128, 256, 7) },
    { { 0, {} }, { 0, {} }, { 0, {} }, { 0, {} }, { 0, {} }, { 0, {} }, { 0, {} }, { 1, { { 0, 0, 256, 128 }, {} } } },
};

} // namespace

unsigned ConstCompositeGetComponent (unsigned compositeClass) {
    return compositeClass < CONST_COMPOSITE_CLASSES ? s_components[compositeClass] : CONST_COMPOSITE_NO_COMPONENT;
}

ConstCompositeDims ConstCompositeGetDims (unsigned blitId) {
    return blitId < CONST_COMPOSITE_BLIT_IDS ? s_dims[blitId] : ConstCompositeDims{ 0, 0 };
}

uint32_t ConstCompositeGetFormat (unsigned blitId) {
    return blitId < CONST_COMPOSITE_BLIT_IDS ? s_formats[blitId] : 23;
}

const ConstCompositeRect * ConstCompositeGetRects (unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned * count) {
    *count = 0;
    if (profession >= CONST_PROFESSIONS || sex >= CONST_SEXES || blitId >= 3 || component >= CONST_COMPOSITE_COMPONENTS)
        return nullptr;
    const ComponentRects & r = s_rects[blitId][component];
    *count = r.count;
    return r.count ? r.rects : nullptr;
}
