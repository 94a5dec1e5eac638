/*
 * Loads shore chains from a map chunk and keeps models of their strips for the map cells around
 * the camera. The import checks and copies the chains; the first update then places the window and
 * builds its cells, and later ones rebuild only what a move to another chunk brings in. Each cell
 * holds a model and a clone, whose waves the update runs half a period apart from one clock.
 * Rendering picks the cells the visibility mask shows, so it relies on the window and camera left
 * by the last update.
 */
#include "engine/map/shore/shore.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/mspathpack.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/recread.h"

#include <cmath>
#include <new>

namespace {

// Has to describe the layout of ShoreVertex, whose array goes to GrGeosetCreate as it is.
constexpr uint32_t SHORE_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | 0x100;
constexpr uint32_t LAYER_TEX_OP = 7;
constexpr uint32_t LAYER_FLAGS = 0x2962;
constexpr uint32_t MATERIAL_FLAGS = 0x40;
constexpr unsigned SORT_ORDER = 6;
constexpr unsigned TEX_DEFAULT = 128;
// The pass material: one pass of two stages, the texture modulated by the
// vertex colour.
constexpr uint32_t PASS_BUFFER_OP = 7;
constexpr uint32_t PASS_STAGE_ARGS[2] = { 0x0C03, 0x0C };
constexpr uint32_t PASS_STAGE_OP = 13;
constexpr uint32_t PASS_STAGE_FLAGS = 0x2900;
// Sideways shift of the clone's texture against the model's, so the two waves do not lie on the
// same part of the texture.
constexpr float CLONE_OFFSET = -0.65f;

// The texture is still null for a chain the import drops before naming it.
void FreeChain (ShoreChain * chain) {
    FREE(chain->texture);
    delete chain;
}

// Maps a chunk of the window to its grid slot: with the origin at (2, 2), chunk (5, 7) is slot 3 +
// 11 * 5 = 58. A chunk left of or below the origin turns into a huge unsigned number, so the same
// asserts catch it.
ShoreCell & Cell (Shores * shore, int32_t cx, int32_t cy) {
    const uint32_t ox = (uint32_t)(cx - shore->originX);
    const uint32_t oy = (uint32_t)(cy - shore->originY);
    ASSERT(ox < SHORE_GRID);
    ASSERT(oy < SHORE_GRID);
    return shore->grid[ox + SHORE_GRID * oy];
}

// Leaves the slot empty, with null handles, which is how the update and the render know a cell
// without strips.
void ReleaseCell (ShoreCell & cell) {
    HandleCloseSafe(cell.model);
    HandleCloseSafe(cell.clone);
    cell.model = nullptr;
    cell.clone = nullptr;
    cell.periods.ArrayTruncate(0);
}

// A nonzero width marks the size as known, so each chain's image is asked for its size once. A
// failure stores the default for both sides and is not tried again either.
void TextureSize (ShoreChain * chain) {
    if (chain->texWidth)
        return;
    GrDims dims = {};
    if (!GrImageLoadFile(chain->texture, nullptr, nullptr, nullptr, &dims, nullptr) || !dims.x) {
        LogMsg(2, "Could not get texture dimensions for shore texture.\n");
        dims = { TEX_DEFAULT, TEX_DEFAULT };
    }
    chain->texWidth = dims.x;
    chain->texHeight = dims.y;
}

// A chain's bounds meet the cell with positive area on an axis, or, for a
// chain straight along that axis, its line lies in the cell.
bool AxisMeets (float b0, float b1, float r0, float r1) {
    // A line at 500 against a cell from 0 to 3072 would fail the test below, as 500 < 500 is
    // false. The half-open range gives a line on the border between two cells to the upper one
    // only.
    if (b0 == b1)
        return b0 >= r0 && b0 < r1;
    return std::fmax(b0, r0) < std::fmin(b1, r1);
}

// The strip's two-stage pass material while the device takes it: tried
// on the device once per shore, its outcome kept for every later strip.
// Null: the layer material instead.
HGrMaterial PassMaterial (Shores * shore, HGrTexture texture, int32_t transform) {
    if (!shore->materialFlags)
        return nullptr;
    const uint32_t bufferOp = PASS_BUFFER_OP;
    const unsigned stages = 2;
    const uint32_t args[2] = { PASS_STAGE_ARGS[0], PASS_STAGE_ARGS[1] };
    const HGrTexture textures[2] = { texture, nullptr };
    const uint32_t colorOps[2] = { PASS_STAGE_OP, PASS_STAGE_OP };
    const uint32_t alphaOps[2] = { PASS_STAGE_OP, PASS_STAGE_OP };
    const uint32_t flags[2] = { PASS_STAGE_FLAGS, 0 };
    const int32_t arrays[2] = { 0, 0 };
    // The first stage moves with the strip's own texture transform; the second, which has no
    // texture, names none.
    const int32_t transforms[2] = { transform, -1 };
    HGrMaterial material = GrMaterialCreatePasses(1, &bufferOp, &stages, 2, args, textures, colorOps, alphaOps, flags, arrays, transforms, MATERIAL_FLAGS, SORT_ORDER);
    if (shore->materialFlags & SHORE_MATERIAL_TEST) {
        // Cleared before the outcome is known, so the try happens once. Failure leaves the flags
        // at 0, and later calls return null at the top.
        shore->materialFlags &= ~SHORE_MATERIAL_TEST;
        if (material && GrDeviceValidateMaterial(nullptr, material)) {
            shore->materialFlags |= SHORE_MATERIAL_PASSES;
        } else {
            HandleCloseSafe(material);
            material = nullptr;
            shore->materialFlags &= ~SHORE_MATERIAL_PASSES;
        }
    }
    return material;
}

// Builds one cell from scratch: a strip for each chain that crosses it, all joined in one model. A
// cell that no chain crosses stays empty.
void BuildCell (Shores * shore, int32_t cx, int32_t cy) {
    ShoreCell & cell = Cell(shore, cx, cy);
    ReleaseCell(cell);
    const MathRect r = { shore->rect.x0 + SHORE_CHUNK * (float)cx, shore->rect.y0 + SHORE_CHUNK * (float)cy, shore->rect.x0 + SHORE_CHUNK * (float)(cx + 1), shore->rect.y0 + SHORE_CHUNK * (float)(cy + 1) };
    TArray<HGrGeoset> geosets;
    TArray<HGrMaterial> materials;
    for (ShoreChain * chain : shore->chains) {
        const MathRect & b = chain->bounds;
        // A cheap test on the bounds first; a chain that passes may still have no segment in the
        // cell, and then gives a null geoset.
        if (!AxisMeets(b.x0, b.x1, r.x0, r.x1) || !AxisMeets(b.y0, b.y1, r.y0, r.y1))
            continue;
        TextureSize(chain);
        const HGrGeoset geoset = ShoreBuildGeoset(r, chain->points.Count(), chain->points.Ptr(), chain->height, chain->loop, chain->texWidth, chain->texHeight, chain->opacity);
        if (!geoset)
            continue;
        const HGrTexture texture = GrTextureCreateFromFile(chain->texture, 0);
        // The strip's number in this model. Skipped chains take none, so geosets, materials and
        // periods stay in step, and ShoreUpdate can use the index of a period as the strip number.
        const int32_t transform = (int32_t)geosets.Count();
        HGrMaterial material = PassMaterial(shore, texture, transform);
        if (!material) {
            const uint32_t op = LAYER_TEX_OP;
            const uint32_t flags = LAYER_FLAGS;
            const int32_t array = 0;
            material = GrMaterialCreate(1, &texture, &op, &flags, &array, &transform, MATERIAL_FLAGS, SORT_ORDER);
        }
        HandleCloseSafe(texture);
        geosets.ArrayAdd(geoset);
        materials.ArrayAdd(material);
        // A rate of 0.25 gives a period of 4 on the shore's clock. A rate of 0 is stored as period
        // 0, which ShoreUpdate takes as a wave that stands still.
        cell.periods.ArrayAdd(chain->waveRate != 0 ? 1 / chain->waveRate : 0);
    }
    if (!geosets.Count())
        return;
    cell.model = GrModelCreate(geosets.Count(), geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
    cell.clone = cell.model ? GrModelClone(cell.model) : nullptr;
    // These handles are closed only after the model has been created from them, and also when that
    // failed.
    for (unsigned i = 0; i < geosets.Count(); ++i) {
        HandleCloseSafe(geosets.Ptr()[i]);
        HandleCloseSafe(materials.Ptr()[i]);
    }
    // Only a starting transform: the ShoreUpdate that led here sets the water level on the cell
    // before it returns.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    if (cell.model)
        GrModelSetTransform(cell.model, 0);
    if (cell.clone)
        GrModelSetTransform(cell.clone, 0);
}

// Half-open like the window itself: a chunk at x = a[2] is outside.
bool Overlaps (const int32_t a[4], int32_t x, int32_t y) {
    return x >= a[0] && x < a[2] && y >= a[1] && y < a[3];
}

// Places the window 5 chunks to each side of the camera's chunk, cut off at the map: chunk 7 of 20
// gives 2 to 12, chunk 0 gives 0 to 5. At most 10 chunks a side come out, which fits the grid of
// 11.
void MoveWindow (Shores * shore, int32_t cx, int32_t cy) {
    int32_t w[4] = { std::max(cx - SHORE_WINDOW_HALF, 0), std::max(cy - SHORE_WINDOW_HALF, 0), std::min(cx + SHORE_WINDOW_HALF, shore->bounds[2]), std::min(cy + SHORE_WINDOW_HALF, shore->bounds[3]) };
    // A window without area becomes all zeros, so that the loops below run over nothing.
    if (w[2] <= w[0] || w[3] <= w[1])
        w[0] = w[1] = w[2] = w[3] = 0;
    int32_t * old = shore->window;
    if (w[0] == old[0] && w[1] == old[1] && w[2] == old[2] && w[3] == old[3])
        return;
    // Cells that stay keep their contents in a new slot.
    ShoreCell kept[SHORE_GRID * SHORE_GRID];
    // Goes by the old window and needs the old origin in Cell, so it must finish before the origin
    // changes.
    for (int32_t y = old[1]; y < old[3]; ++y) {
        for (int32_t x = old[0]; x < old[2]; ++x) {
            ShoreCell & cell = Cell(shore, x, y);
            if (Overlaps(w, x, y)) {
                ShoreCell & to = kept[(x - w[0]) + SHORE_GRID * (y - w[1])];
                to.model = cell.model;
                to.clone = cell.clone;
                to.periods.ArrayAssign(cell.periods.Ptr(), cell.periods.Count());
                // The handles now belong to the kept slot; without this the release below would
                // close them.
                cell.model = cell.clone = nullptr;
            }
            ReleaseCell(cell);
        }
    }
    shore->originX = w[0];
    shore->originY = w[1];
    // Overwrites all slots, emptying those that got nothing. A ShoreCell does not close its
    // handles when destroyed, so they outlive the kept array.
    for (unsigned i = 0; i < SHORE_GRID * SHORE_GRID; ++i) {
        ShoreCell & cell = shore->grid[i];
        cell.model = kept[i].model;
        cell.clone = kept[i].clone;
        cell.periods.ArrayAssign(kept[i].periods.Ptr(), kept[i].periods.Count());
    }
    // Builds only the chunks the old window lacked: from 2..12 to 3..13 that is column 12 alone.
    // The old window must stay unchanged until this is done.
    for (int32_t y = w[1]; y < w[3]; ++y)
        for (int32_t x = w[0]; x < w[2]; ++x)
            if (!Overlaps(old, x, y))
                BuildCell(shore, x, y);
    for (unsigned i = 0; i < 4; ++i)
        old[i] = w[i];
}

// Sets one strip's wave for this frame: its texture offset and its colour, with the wave's alpha
// in the top byte.
void SetWave (HGrModel model, unsigned strip, float phase, float xOffset, const uint8_t color[3]) {
    float alpha, v;
    ShoreWave(phase, &alpha, &v);
    // The offset reaches the model through the current texture transform, so these calls must keep
    // their order.
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { xOffset, v, 0 });
    GrModelSetTextureTransform(model, strip);
    float a = alpha * 255;
    // Kept within a byte before the shift; an alpha of 0.5 gives 127.
    a = a < 0 ? 0 : a > 255 ? 255
                            : a;
    const uint32_t c = (uint32_t)MathFloorPositive(a) << 24 | (uint32_t)color[0] << 16 | (uint32_t)color[1] << 8 | color[2];
    GrModelSetSubmodelColor(model, strip, &c);
}

float Frac (float v) {
    return v - std::floor(v);
}

} // namespace

HGrGeoset ShoreBuildGeoset (const MathRect & cell, unsigned count, const MathVec2 points[], float height, bool loop, unsigned texWidth, unsigned texHeight, float opacity) {
    TArray<ShoreVertex> vertices;
    TArray<uint16_t> indices;
    // A strip without vertices counts as none, and BuildCell passes over the chain.
    if (!ShoreBuildStrip(cell, count, points, height, loop, texWidth, texHeight, opacity, &vertices, &indices) || !vertices.Count())
        return nullptr;
    return GrGeosetCreate(vertices.Count(), SHORE_FVF, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
}

Shores * ShoreCreate (const MathRect & rect) {
    // The parentheses zero the window, the origin and the clock, so the first move finds no old
    // cells to carry over.
    Shores * shore = new Shores();
    shore->rect = rect;
    // A whole map width left of the map and a height above it. The clamped camera of the first
    // update can't lie in that chunk, so that update places the window.
    shore->camera = { 2 * rect.x0 - rect.x1, 2 * rect.y1 - rect.y0, 0 };
    shore->bounds[0] = shore->bounds[1] = 0;
    // The map's size in whole chunks: 30720 / 3072 = 10.
    shore->bounds[2] = MathRound((rect.x1 - rect.x0) / SHORE_CHUNK);
    shore->bounds[3] = MathRound((rect.y1 - rect.y0) / SHORE_CHUNK);
    for (uint8_t & c : shore->color)
        c = 255;
    shore->materialFlags = SHORE_MATERIAL_TEST;
    return shore;
}

Shores * ShoreDataImport (const MathRect & rect, unsigned bytes, const void * data, const wchar_t names[]) {
    // Null data is allowed only with no bytes, and is then refused like a corrupt chunk.
    ASSERT(!bytes || data);
    Shores * shore = ShoreCreate(rect);
    TArray<uint32_t> charIndex;
    MsPathPackIndex(&charIndex, names);
    TArray<const wchar_t *> nameList;
    for (uint32_t at : charIndex)
        nameList.ArrayAdd(names + at);
    const uint8_t * start = static_cast<const uint8_t *>(data);
    RecordReader r = { start, start + bytes };
    uint32_t signature = 0, version = 0, count = 0;
    bool ok = data && r.Get(&signature) && r.Get(&version) && signature == SHORE_SIGNATURE && version == SHORE_VERSION && r.Get(&count);
    // Once ok turns false it stays so, which ends the loop and leads to the refusal at the end.
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t flags, points, texture;
        float height, opacity, rate;
        ok = r.Get(&flags) && r.Get(&height) && r.Get(&opacity) && r.Get(&rate) && r.Get(&points);
        // A point takes 8 bytes, so a count larger than the rest of the data is refused before
        // room is made for it. This is also why the reads of the points need no check. An opacity
        // that is not a number fails the comparisons.
        ok = ok && opacity >= 0 && opacity <= 1 && std::isfinite(height) && std::isfinite(rate) && points <= (uint32_t)(r.end - r.at) / 8;
        if (!ok)
            break;
        ShoreChain * chain = new ShoreChain();
        chain->points.ArraySetCount(points);
        for (uint32_t p = 0; p < points; ++p) {
            MathVec2 & v = chain->points.Ptr()[p];
            (void)r.Get(&v.x);
            (void)r.Get(&v.y);
            ok = ok && std::isfinite(v.x) && std::isfinite(v.y);
        }
        ok = ok && r.Get(&texture) && texture < nameList.Count();
        // The texture index has been checked by now, so a bad one refuses the whole chunk even
        // when the chain is too short to keep.
        if (!ok || points < 2) {
            // A chain of one point makes no strip: it is dropped.
            FreeChain(chain);
            if (ok)
                LogMsg(2, "Shore chain of %u points skipped", points);
            continue;
        }
        chain->waveRate = rate;
        chain->height = height;
        chain->loop = flags & 1;
        chain->opacity = opacity;
        chain->texture = StrDup(nameList.Ptr()[texture]);
        MathRect & b = chain->bounds;
        // Starts from the first point, which exists because shorter chains are gone, and grows to
        // hold the others.
        b = { chain->points.Ptr()[0].x, chain->points.Ptr()[0].y, chain->points.Ptr()[0].x, chain->points.Ptr()[0].y };
        for (const MathVec2 & p : chain->points) {
            b.x0 = std::fmin(b.x0, p.x);
            b.y0 = std::fmin(b.y0, p.y);
            b.x1 = std::fmax(b.x1, p.x);
            b.y1 = std::fmax(b.y1, p.y);
        }
        shore->chains.ArrayAdd(chain);
    }
    unsigned endBytes = 0;
    // The chains must be followed by a closing record with tag 255; a chunk cut off before it is
    // refused.
    if (!ok || !MsChunkRead(MAP_STAGE_BLOAT, &r.at, r.end, 255, &endBytes)) {
        LogMsg(2, "Shore data corrupt");
        // Also frees the chains added before the fault was found.
        ShoreDestroy(shore);
        return nullptr;
    }
    return shore;
}

// Null is accepted, so the result of a failed import can be passed on.
void ShoreDestroy (Shores * shore) {
    if (!shore)
        return;
    for (unsigned i = SHORE_GRID * SHORE_GRID; i-- > 0;)
        ReleaseCell(shore->grid[i]);
    for (ShoreChain * chain : shore->chains)
        FreeChain(chain);
    delete shore;
}

void ShoreUpdate (Shores * shore, float dt, float waterLevel, const MathVec3 & camera) {
    ASSERT(shore);
    const MathRect & m = shore->rect;
    // A camera beyond the map counts as standing on its edge. On the far edge of a 10-chunk map
    // its chunk is 10, and the window becomes 5 to 10.
    const float x = std::fmin(std::fmax(camera.x, m.x0), m.x1);
    const float y = std::fmin(std::fmax(camera.y, m.y0), m.y1);
    if (x != shore->camera.x || y != shore->camera.y) {
        // Taken from the stored camera before it is replaced, to tell whether the chunk has
        // changed.
        const int32_t ocx = (int32_t)std::floor((shore->camera.x - m.x0) / SHORE_CHUNK);
        const int32_t ocy = (int32_t)std::floor((shore->camera.y - m.y0) / SHORE_CHUNK);
        shore->camera = { x, y, camera.z };
        const int32_t cx = (int32_t)std::floor((x - m.x0) / SHORE_CHUNK);
        const int32_t cy = (int32_t)std::floor((y - m.y0) / SHORE_CHUNK);
        if (cx != ocx || cy != ocy)
            MoveWindow(shore, cx, cy);
    }
    shore->clock += dt;
    // Goes over all grid slots, not just the window; those outside it are empty.
    for (ShoreCell & cell : shore->grid) {
        if (!cell.model)
            continue;
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // The strips follow the water down but not up: a level of -20 lowers them by 20, one above
        // 0 leaves them in place.
        GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, waterLevel > 0 ? 0 : waterLevel });
        GrModelSetTransform(cell.model, 0);
        if (cell.clone)
            GrModelSetTransform(cell.clone, 0);
        for (unsigned j = 0; j < cell.periods.Count(); ++j) {
            const float p = cell.periods.Ptr()[j];
            // With period 4 and clock 5 the model's phase is the fraction of 1.25, 0.25, and the
            // clone's that of (2 + 5) / 4, 0.75. A still wave holds phase 0.5 on both.
            SetWave(cell.model, j, p == 0 ? 0.5f : Frac(shore->clock / p), 0, shore->color);
            if (cell.clone)
                SetWave(cell.clone, j, p == 0 ? 0.5f : Frac((p / 2 + shore->clock) / p), CLONE_OFFSET, shore->color);
        }
    }
}

// Works out the colour that the next ShoreUpdate puts on the strips. Only the light's z counts:
// with z 0.5, full diffuse 255 and no ambient, a channel is 0.5 * 255 = 127.5, stored as 127.
void ShoreSetLight (Shores * shore, const MathVec3 & light, const uint8_t diffuse[3], float diffuseIntensity, const uint8_t ambient[3], float ambientIntensity) {
    ASSERT(shore);
    shore->light = light;
    for (unsigned c = 0; c < 3; ++c) {
        const float value = light.z * ((float)diffuse[c] / 255 * diffuseIntensity) + (float)ambient[c] / 255 * ambientIntensity;
        const float byte = value * 255;
        // Limited before the cast, as a negative or too large float has no defined value in a
        // byte.
        shore->color[c] = (uint8_t)(byte <= 0 ? 0 : byte >= 255 ? 255
                                                                : (unsigned)byte);
    }
}

void ShoreRender (Shores * shore, TArray<HGrModel> * drawList) {
    ASSERT(shore);
    shore->visible.ArrayTruncate(0);
    // The main view's level-4 mask holds one bit per map chunk in a 25 x 25
    // window round the camera's chunk, rows counted from the map's top
    // edge; each row is one word.
    const uint32_t * end = nullptr;
    const uint32_t * rows = MapGetVisList(0, 4, &end);
    // Without a mask there are no rows, and nothing is drawn.
    const int64_t rowCount = rows ? end - rows : 0;
    const MathRect & m = shore->rect;
    // The rows are about the window the map placed, whose first cell is
    // the chunk it names; before it has one, about the camera's chunk.
    int32_t originColumn = 0, originRow = 0;
    if (!MapVisGetOrigin(&originColumn, &originRow)) {
        // Puts the camera's chunk on bit 12: a camera in column 8 makes the first column -4, and
        // chunk 3 is then bit 7.
        originColumn = (int32_t)std::floor(((double)shore->camera.x - m.x0) / SHORE_CHUNK) - SHORE_VIS_CENTRE;
        originRow = (int32_t)std::floor(((double)m.y1 - shore->camera.y) / SHORE_CHUNK) - SHORE_VIS_CENTRE;
    }
    for (int32_t y = shore->window[1]; y < shore->window[3]; ++y) {
        // Window rows count up from y0 but mask rows down from y1: on a 20-chunk map row 7 has its
        // centre at 7.5, which is 12.5 from the top, so row 12. The centre is half a chunk from
        // either edge, so rounding can't tip it into a neighbour.
        const double centreY = m.y0 + ((double)y + 0.5) * SHORE_CHUNK;
        const int64_t r = (int64_t)std::floor(((double)m.y1 - centreY) / SHORE_CHUNK) - originRow;
        if (r < 0 || r >= rowCount)
            continue;
        for (int32_t x = shore->window[0]; x < shore->window[2]; ++x) {
            const int64_t b = (int64_t)x - originColumn;
            // A row is one 32-bit word, and a shift by 32 or more would be undefined.
            if (b < 0 || b >= 32 || !((rows[r] >> b) & 1))
                continue;
            const ShoreCell & cell = Cell(shore, x, y);
            if (cell.model)
                shore->visible.ArrayAdd(cell.model);
            if (cell.clone)
                shore->visible.ArrayAdd(cell.clone);
        }
    }
    // Added behind what the list already holds.
    drawList->ArrayAppend(shore->visible.Ptr(), shore->visible.Count());
}
