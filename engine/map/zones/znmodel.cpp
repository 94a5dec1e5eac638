// The zones' shared registry of model files: the ground-cover entries with
// their texture sizes, and the prop entries read from their model files'
// collision data.
#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The collision shapes' kinds: a bounding cylinder, and the prop's own
// radius and height.
constexpr uint32_t SHAPE_CYLINDER = 0;
// Its values replace a height that came from a cylinder, see ReadShapes.
constexpr uint32_t SHAPE_SIZE = 1;
// The draw distance of a cylinder's larger extent.
constexpr float DRAW_SCALE = 5.2083335f / 0.767327f;

// Each entry owns its name. Pointers from ZoneModelsFindGroundCover do not survive this.
void FreeGroundCover (ZoneModels * models) {
    for (ZoneGroundCover & entry : models->groundCover)
        FREE(entry.name);
    models->groundCover.ArrayTruncate(0);
}

// A size that is no size reads 0.
float Size (float value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// Fills the entry from the model's collision file. Without a file the entry keeps the defaults
// ZoneModelsFindProp gave it.
void ReadShapes (ZoneModels * models, ZonePropEntry * entry) {
    HFile file = ModelOpenCollisionFile(entry->name, nullptr);
    if (!file)
        return;
    uint32_t classFlags = 0;
    models->scratch.ArrayTruncate(0);
    ModelReadCollisionShapes(file, nullptr, &classFlags, nullptr, &models->scratch);
    (void)FileClose(file);
    for (const ModelCollisionRecord & shape : models->scratch) {
        uint32_t kind;
        float values[2];
        // A record starts with a 32-bit kind followed by two floats; copying them out avoids any
        // demand on the alignment of the bytes.
        std::memcpy(&kind, shape.bytes, sizeof(kind));
        std::memcpy(values, shape.bytes + 4, sizeof(values));
        const float first = Size(values[0]), second = Size(values[1]);
        if (kind == SHAPE_CYLINDER) {
            // A cylinder only fills in a missing height, so a nonzero height from a size record
            // holds in either order of the records.
            if (entry->height == 0)
                entry->height = second;
            // The first value is doubled to compare a diameter with the height: 50 and 80 give
            // 100, or about 679 before clamping. With several cylinders the last one decides.
            entry->drawDistance = std::clamp(std::max(2 * first, second) * DRAW_SCALE, ZONE_PROP_DRAW_MIN, ZONE_PROP_DRAW_MAX);
        } else if (kind == SHAPE_SIZE) {
            entry->radius = first;
            entry->height = second;
        }
    }
    models->scratch.ArrayTruncate(0);
    entry->noFade = (classFlags & ZONE_PROP_CLASS_NO_FADE) != 0;
}

} // namespace

void ZoneModelsInit (ZoneModels *) {}

void ZoneModelsFree (ZoneModels * models) {
    FreeGroundCover(models);
    for (ZonePropEntry * entry : models->props) {
        FREE(entry->name);
        delete entry;
    }
    models->props.ArrayTruncate(0);
    models->scratch.ArrayTruncate(0);
}

// Odd classes are twice as wide as high and even ones are square, each with double the area of the
// one before: class 4 is 32 x 32 and class 5 is 64 x 32. ZoneAtlasPack relies on this for its
// halving.
void ZoneSizeClass (unsigned sizeClass, unsigned * width, unsigned * height) {
    *width = 8u << ((sizeClass + 1) / 2);
    *height = 8u << (sizeClass / 2);
}

// Replaces the whole list. Numbers count from 1 without gaps, and a repeated name, compared
// without case, is dropped: a, b, A, c become a = 1, b = 2, c = 3.
void ZoneModelsSetGroundCover (ZoneModels * models, unsigned count, const wchar_t * const names[], const uint8_t sizeClasses[]) {
    FreeGroundCover(models);
    for (unsigned i = 0; i < count; ++i) {
        if (ZoneModelsFindGroundCover(models, names[i]))
            continue;
        ZoneGroundCover entry;
        entry.name = StrDup(names[i]);
        entry.number = models->groundCover.Count() + 1;
        // Only the low four bits of the byte are the size class.
        ZoneSizeClass(sizeClasses[i] & 15, &entry.width, &entry.height);
        models->groundCover.ArrayAdd(entry);
    }
}

const ZoneGroundCover * ZoneModelsFindGroundCover (const ZoneModels * models, const wchar_t name[]) {
    for (const ZoneGroundCover & entry : models->groundCover)
        if (!StrCmpI(entry.name, name))
            return &entry;
    return nullptr;
}

bool ZoneModelsGetTextureSizes (const ZoneModels * models, unsigned count, const wchar_t * const names[], unsigned sizes[][2]) {
    bool all = true;
    for (unsigned i = 0; i < count; ++i) {
        if (const ZoneGroundCover * entry = ZoneModelsFindGroundCover(models, names[i])) {
            sizes[i][0] = entry->width;
            sizes[i][1] = entry->height;
            continue;
        }
        LogMsg(2, L"Zones: ground cover '%s' is not in the model list", names[i]);
        // An unknown name still gets a size, 8 x 8, so the whole array is filled even when the
        // result is false.
        ZoneSizeClass(0, &sizes[i][0], &sizes[i][1]);
        all = false;
    }
    return all;
}

// Finds a prop by name without regard to case, or adds it. The entry is kept even if its file
// cannot be opened, so the file is tried only once. Entries are allocated singly, so returned
// pointers stay good while the list grows, until ZoneModelsFree.
const ZonePropEntry * ZoneModelsFindProp (ZoneModels * models, const wchar_t name[]) {
    for (const ZonePropEntry * entry : models->props)
        if (!StrCmpI(entry->name, name))
            return entry;
    ZonePropEntry * entry = new ZonePropEntry{ StrDup(name), 0, 0, ZONE_PROP_DRAW_MIN, false };
    models->props.ArrayAdd(entry);
    ReadShapes(models, entry);
    return entry;
}

namespace {

// The size class of a ground-cover texture; sizes the atlas does not take
// count as the smallest.
unsigned AtlasClass (unsigned w, unsigned h) {
    if (h > 512 || w < 8 || h < 8 || w < h || w > 2 * h)
        return 0;
    // The inverse of ZoneSizeClass: 8 x 8 is 64, bit 6, class 0, and 64 x 32 is 2048, bit 11,
    // class 5.
    const unsigned c = MathHighBitPos(w * h);
    return c < 6 ? 0 : std::min(c - 6, ZONE_ATLAS_CLASSES - 1);
}

} // namespace

// Packs by halving blocks. One 16 x 16 and three 8 x 8 textures need 3, 2, 2 and 1 blocks of
// classes 0 to 3, so the atlas is 32 x 16: the large one goes to (0, 0), the small ones to (16,
// 0), (24, 0) and (16, 8).
bool ZoneAtlasPack (unsigned count, const unsigned sizes[][2], unsigned atlas[2], unsigned positions[][2]) {
    unsigned classes[ZONE_ATLAS_CLASSES] = {};
    unsigned blocks[ZONE_ATLAS_CLASSES] = {};
    std::vector<unsigned> classOf;
    for (unsigned i = 0; i < count; ++i) {
        classOf.push_back(AtlasClass(sizes[i][0], sizes[i][1]));
        ++classes[classOf[i]];
    }
    // Two blocks of a class make one of the next; an odd one left over
    // takes a whole block.
    for (unsigned k = 0; k < ZONE_ATLAS_CLASSES; ++k)
        blocks[k] = classes[k] + (k ? (blocks[k - 1] + 1) / 2 : 0);
    if (blocks[ZONE_ATLAS_CLASSES - 1] > 1) {
        LogMsg(2, "Maximum groundcover texture budget exceeded");
        // The outputs are set on failure too, with every texture at the origin.
        atlas[0] = atlas[1] = ZONE_ATLAS_MAX;
        for (unsigned i = 0; i < count; ++i)
            positions[i][0] = positions[i][1] = 0;
        return false;
    }
    unsigned top = ZONE_ATLAS_CLASSES - 1;
    // While a single block of the class below holds everything, the larger class is not needed.
    while (top > 0 && blocks[top - 1] == 1)
        --top;
    ZoneSizeClass(top, &atlas[0], &atlas[1]);
    // The textures by class, then index, both descending.
    std::vector<unsigned> order;
    for (unsigned i = 0; i < count; ++i)
        order.push_back(i);
    // Descending classes match the loop below, so taking textures in sequence always gives one of
    // class k.
    std::sort(order.begin(), order.end(), [&] (unsigned a, unsigned b) { return classOf[a] != classOf[b] ? classOf[a] > classOf[b] : a > b; });
    // From the top block down: at each class its textures take the first
    // blocks, the next are split in two for the class below.
    std::vector<std::pair<unsigned, unsigned>> level = { { 0u, 0u } }, below;
    unsigned next = 0;
    for (unsigned k = top + 1; k-- > 0;) {
        unsigned w, h;
        ZoneSizeClass(k, &w, &h);
        unsigned b = 0;
        for (; b < classes[k] && b < level.size(); ++b) {
            const unsigned i = order[next++];
            positions[i][0] = level[b].first;
            positions[i][1] = level[b].second;
        }
        below.clear();
        if (k) {
            // Half the blocks needed below, rounded up, so the next level has at least as many as
            // it needs.
            const unsigned splits = (blocks[k - 1] + 1) / 2;
            for (unsigned s = 0; s < splits && b < level.size(); ++s, ++b) {
                const auto [x, y] = level[b];
                below.push_back({ x, y });
                // Odd classes split into left and right, even ones into top and bottom; either way
                // both halves have exactly the size of class k - 1.
                below.push_back(k % 2 ? std::pair<unsigned, unsigned>{ x + w / 2, y } : std::pair<unsigned, unsigned>{ x, y + h / 2 });
            }
        }
        std::swap(level, below);
    }
    return true;
}
