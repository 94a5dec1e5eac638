// The compass's models: the agent dots in one dynaset, the target
// highlight, the player's arrow and the quest arrow, the flags, pings,
// drawings, markers, ring and dial. The logic records (targets, canvas,
// markers) decide what shows; this file turns them into models each frame.
#include "zq/ui/game/compass/compasslocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charquest.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr unsigned PREF_FLAG_COMPASS_LOCK = 92;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t MODEL_LAYER = 6;
// The flags have to match the layout of DotVertex: three position floats, a packed colour, then u
// and v. The dots, the drawn lines and the marker pages all copy that struct straight into
// dynasets made with this format.
constexpr uint32_t DOT_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
// Quads one dynaset can index with 16-bit indices.
constexpr unsigned DOTS_MAX = 65536 / 4;

// One single-layer material. ArtMaterial passes op and layerFlags by address as arrays of length
// one, and sortOrder goes to the material as a whole.
struct Art {
    uint32_t fileId;
    uint32_t texFlags; // of the texture file
    uint32_t op;
    uint32_t layerFlags;
    unsigned sortOrder;
};
constexpr Art DOT_ART = { 50465, 0x20, 7, 0x1e2, 10 };
constexpr Art HIGHLIGHT_ART = { 50466, 0x20, 4, 0x99a, 11 };
constexpr Art PLAYER_ARROW_ART = { 23867, 0x10, 7, 0x192, 0 };
constexpr Art OBSERVER_ARROW_ART = { 158487, 0x10, 7, 0x192, 0 };
constexpr Art QUEST_ARROW_ART = { 111829, 0x10, 7, 0x99a, 11 };
constexpr Art LINE_ART = { 50465, 0x10, 4, 0x1e2, 4 };
constexpr Art PING_RING_ART = { 50468, 0x20, 4, 0x19a, 0 };
constexpr Art PING_DISC_ART = { 49225, 0x20, 4, 0x99a, 0 };
// Image lists: format, texture operation and flags, image and page sizes.
constexpr uint32_t FLAG_IMAGES_ART = 256682;
constexpr uint32_t RING_IMAGES_ART = 256681;
// A fraction of the disc's width and height, measured from its middle: on a disc 200 units wide
// the circle lies 75 units from the centre.
constexpr float PING_RING_RADIUS = 0.375f;
// Marker icon pages: 16 icons of 32 by 32 on a 128 by 128 texture.
constexpr uint32_t MARKER_TEXTURE_FLAGS = 0x70;
constexpr unsigned MARKER_ICON = 32;
constexpr unsigned MARKER_PAGE = 128;
// The file id and texture flags are zero because MakeMarkerPage builds its texture in memory. It
// takes just the operation, the layer flags and the sort order from here.
constexpr Art MARKER_PAGE_ART = { 0, 0, 7, 0x1e2, 11 };
constexpr Art RING_ART = { 256680, 0x10, 7, 0x980, 15 };
constexpr Art EFFECT_ART = { 111831, 0, 4, 0x19a, 0 };
// The dial's three layers: the fixed face, the face turned with the
// direction, and the fixed glass.
constexpr uint32_t DIAL_FILES[3] = { 143016, 143015, 143017 };
constexpr uint32_t DIAL_OPS[3] = { 7, 7, 14 };
constexpr uint32_t DIAL_FLAGS[3] = { 0x980, 0x980, 0x100980 };
// The texture transform slot each layer reads. Layers 0 and 2 share slot 1 and stay fixed. Layer 1
// reads slot 0, the one CompassDialRotate rewrites, so changing one transform turns the middle
// layer alone.
constexpr int32_t DIAL_SLOTS[3] = { 1, 0, 1 };
constexpr unsigned DIAL_SORT = 15;
// Ring tooltip texts.
constexpr uint32_t TEXT_RING_CLEAR = 24;
constexpr uint32_t TEXT_RING_PLACED = 51741;
constexpr uint32_t TEXT_RING_PARTY = 50495;
constexpr uint32_t TEXT_RING_PARTY_ALL = 51766;
constexpr uint32_t TEXT_RING_HERO = 50496;
constexpr uint32_t TEXT_NO_NAME = 704;
// The ring's side in frame units. It goes into the world transform as it stands, so the ping rings
// keep their size when the compass is resized, unlike the flags and dots.
constexpr float PING_RING_SCALE = 19.2f;
constexpr uint32_t HIGHLIGHT_COLOR = 0xffffff00;
// The quest effect's square and the sound it starts with.
constexpr float QUEST_EFFECT_SIZE = 65.0f;
constexpr uint32_t QUEST_EFFECT_SOUND = 122702;

// The dots, ribbons and marker quads share one vertex: position, colour
// and one texture pair.
using DotVertex = CompassDrawVertex;
// A vertex without colour, for geosets made with the position and texture flags. The player's
// arrow and the command flags use it.
struct ArrowVertex {
    float x, y, z, u, v;
};

// The material of one art layer; a missing art file leaves the layer
// without a texture, so the model still draws in its colour.
HGrMaterial ArtMaterial (const Art & art) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(art.fileId).chars, art.texFlags);
    HGrMaterial material = GrMaterialCreate(1, &texture, &art.op, &art.layerFlags, nullptr, nullptr, MATERIAL_FLAGS, art.sortOrder);
    // The local texture handle is closed whether or not the material was made, so the caller has
    // one handle to close, the material's.
    HandleCloseSafe(texture);
    return material;
}

// The quad is one unit wide and centred on the origin. The scale given to Place or SetWorld is
// therefore its side in frame units, and the translation is its middle.
HGrModel ArtQuad (const Art & art) {
    HGrMaterial material = ArtMaterial(art);
    if (!material)
        return nullptr;
    HGrModel model = GrModelCreateQuad({ -0.5f, -0.5f, 0.5f, 0.5f }, 0, 0, material);
    HandleClose(material);
    if (model)
        GrModelSetLayer(model, MODEL_LAYER);
    return model;
}

// Builds the arrow with the art for one of the two modes. The art is fixed once the model exists,
// so CompassTargetsUpdate makes a new model when the observer state changes.
HGrModel PlayerArrow (bool observing) {
    // The quad is 32 by 32 but runs from -11.5 to 20.5 in y, so the origin it turns about lies 4.5
    // units below its middle. The texture coordinates stay 1/64 inside each edge.
    static const ArrowVertex s_vertices[4] = {
        { -16, 20.5f, 0, 0.015625f, 0.015625f },
        { 16, 20.5f, 0, 0.984375f, 0.015625f },
        { -16, -11.5f, 0, 0.015625f, 0.984375f },
        { 16, -11.5f, 0, 0.984375f, 0.984375f },
    };
    static const uint16_t s_indices[6] = { 0, 1, 2, 2, 1, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, s_vertices, 6, s_indices, 0);
    if (!geoset)
        return nullptr;
    HGrMaterial material = ArtMaterial(observing ? OBSERVER_ARROW_ART : PLAYER_ARROW_ART);
    HGrModel model = material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(material);
    HandleClose(geoset);
    return model;
}

// Sets the model's world transform to rows r0, r1 (x and y) with z kept.
void SetWorld (HGrModel model, const float r0[4], const float r1[4]) {
    static const float s_z[4] = { 0, 0, 1, 0 };
    // GrModelSetTransform is given no matrix and takes the one on top of the stack, so it has to
    // run before the pop. The pop then gives back the world transform the caller had.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformSetBasis(GR_TRANSFORM_WORLD, r0, r1, s_z);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// Places a model at p scaled by s, turned by the angle about (0, 0, -1).
void Place (HGrModel model, const MathVec2 & p, float s, float angle) {
    // At angle 0 the rows are (s, 0) and (0, s), a plain scale. At a quarter turn c is 0 and n is
    // s, so the model's up vector (0, 1) lands on (s, 0) and points right.
    const float c = std::cos(angle) * s, n = std::sin(angle) * s;
    const float r0[4] = { c, n, 0, p.x };
    const float r1[4] = { -n, c, 0, p.y };
    SetWorld(model, r0, r1);
}

// Texture transform 0: u' = su u + tu, v' = sv v + tv.
void SetTexture (HGrModel model, float tu, float tv, float su, float sv) {
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    // The quest arrow, for example, passes tu 0.5 and su 0.5, which maps u from 0..1 onto 0.5..1,
    // the right half of the texture.
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { su, sv, 1 }, { tu, tv, 0 });
    GrModelSetTextureTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE);
}

// The shorter side, so that sizes stay in proportion on a rectangle that is not square. Callers
// multiply it by n / 256, which gives n units on a compass of 256.
float Side (const MathRect & r) {
    return std::fmin(r.x1 - r.x0, r.y1 - r.y0);
}

// The frame point of a world point, moved onto the circle of the radius
// when it lies outside it; relative to the disc rectangle's top left.
MathVec2 ProjectInside (const MathRect & disc, const MathVec2 & world, const MathVec2 & centre, const MathVec2 & dir, float radius) {
    MathVec2 p;
    // This relies on CompassProject writing p when it returns false too, since the code below
    // starts from that outside point.
    if (CompassProject(disc, world, centre, dir, radius, &p))
        return p;
    const float w = disc.x1 - disc.x0, h = disc.y1 - disc.y0;
    // The point is made relative to the middle as a fraction of the disc, cut to unit length and
    // set back out at the radius. With a 200 by 200 disc and radius 0.375, the point (200, 100)
    // gives (0.5, 0), then (1, 0), and ends at (175, 100).
    float nx = p.x / w - 0.5f, ny = p.y / h - 0.5f;
    const float len = std::sqrt(nx * nx + ny * ny);
    // A point exactly at the middle has no direction. The test avoids dividing zero by zero, and
    // the middle itself is returned.
    if (len > 0) {
        nx /= len;
        ny /= len;
    }
    return { (nx * radius + 0.5f) * w, (ny * radius + 0.5f) * h };
}

// A shown command flag: image i of the flag list as a unit quad.
HGrModel FlagModel (HFrameImageList images, unsigned image) {
    if (!images)
        return nullptr;
    MathVec2 dims = {}, pos = {};
    HGrMaterial material = FrameImageListGetImage(images, image, &dims, &pos);
    if (!material)
        return nullptr;
    // The list keeps many images on one texture page. pos and dims are this image's corner and
    // size in texture coordinates, and they become the quad's corners.
    const float u0 = pos.x, v0 = pos.y, u1 = pos.x + dims.x, v1 = pos.y + dims.y;
    const ArrowVertex vertices[4] = {
        { -0.5f, 0.5f, 0, u0, v0 },
        { -0.5f, -0.5f, 0, u0, v1 },
        { 0.5f, 0.5f, 0, u1, v0 },
        { 0.5f, -0.5f, 0, u1, v1 },
    };
    static const uint16_t s_indices[6] = { 0, 2, 3, 0, 3, 1 };
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6, s_indices, 0);
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    // The material handle from the image list is closed here on both outcomes, so the caller is
    // left owning the model alone.
    HandleClose(material);
    if (model)
        GrModelSetLayer(model, MODEL_LAYER);
    return model;
}

// The image of flag f: its own for the first four, the hero flag's for
// the others, from the second row when it stands on a marker.
int32_t FlagImage (unsigned flag, bool onMarker) {
    // The page is 128 by 64 with images of 32 by 32, four to a row, so adding 4 moves one row
    // down. Flag 2 away from a marker gives image 2, and flag 5 on a marker gives 1 + 4 = 5.
    return (int32_t)((flag < 4 ? flag : 1) + (onMarker ? 4 : 0));
}

// Writes a dynaset's indices into the storage it keeps between frames.
void WriteIndices (HGrDynaset dynaset, unsigned count, const uint16_t indices[]) {
    // A count of 0 still locks, so the dynaset is told it is empty, but the copy is skipped
    // because the source pointer of an empty vector may be null.
    if (uint16_t * out = GrDynasetLockIndices(dynaset, count))
        if (count)
            std::memcpy(out, indices, count * sizeof(uint16_t));
    GrDynasetUnlockIndices(dynaset);
}

// Writes the quads' vertices and indices into a dynaset.
void WriteQuads (HGrDynaset dynaset, const std::vector<DotVertex> & vertices, std::vector<uint16_t> * indices) {
    // Each quad is four vertices in a row: top left, top right, bottom left, bottom right. The
    // index pattern below depends on that order.
    const unsigned quads = (unsigned)vertices.size() / 4;
    if (void * v = GrDynasetLockVertices(dynaset, 4 * quads))
        if (quads)
            std::memcpy(v, vertices.data(), 4 * quads * sizeof(DotVertex));
    GrDynasetUnlockVertices(dynaset, { 0, 0, 0 }, { 256, 256, 256 });
    // The indices of quad q depend on q alone, so the list only has to grow and can be shared by
    // the marker pages and kept between frames. A smaller count just uses the front of it.
    if (indices->size() < 6 * (size_t)quads) {
        const unsigned had = (unsigned)indices->size() / 6;
        indices->resize(6 * (size_t)quads);
        for (unsigned q = had; q < quads; ++q) {
            // Quad 2 starts at vertex 8 and gets the indices 8, 9, 10, 10, 9, 11, two triangles
            // that share the edge from top right to bottom left.
            const uint16_t b = (uint16_t)(4 * q);
            const uint16_t quad[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
            std::copy(quad, quad + 6, indices->data() + 6 * (size_t)q);
        }
    }
    WriteIndices(dynaset, 6 * quads, indices->data());
}

// Makes a page's blank texture, its dynaset and the model that draws both. On false the page may
// hold some of these handles, and the caller has to pass it to FreeMarkerPage.
bool MakeMarkerPage (CompassMarkerPage * page) {
    page->texture = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { MARKER_PAGE, MARKER_PAGE }, 0, MARKER_TEXTURE_FLAGS);
    page->dynaset = GrDynasetCreate(DOT_FVF, 0);
    if (!page->texture || !page->dynaset)
        return false;
    HGrMaterial material = GrMaterialCreate(1, &page->texture, &MARKER_PAGE_ART.op, &MARKER_PAGE_ART.layerFlags, nullptr, nullptr, MATERIAL_FLAGS, MARKER_PAGE_ART.sortOrder);
    if (!material)
        return false;
    // GrModelCreate takes geosets, so the dynaset is handed over under that type. The model then
    // draws whatever the dynaset holds, and refilling it each frame needs no new model. The lines
    // and the dots use the same cast.
    HGrGeoset geoset = reinterpret_cast<HGrGeoset>(page->dynaset);
    page->model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(material);
    if (!page->model)
        return false;
    GrModelSetLayer(page->model, MODEL_LAYER);
    GrTransformPush(GR_TRANSFORM_WORLD);
    // The identity is enough because the page's quads are written in frame units, not as unit
    // quads to be placed later.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(page->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
    return true;
}

// The page is reset as well as closed, so it can stay in the list with null handles. Code that
// walks the pages tests those handles and passes over it.
void FreeMarkerPage (CompassMarkerPage * page) {
    HandleCloseSafe(page->model);
    HandleCloseSafe(page->dynaset);
    HandleCloseSafe(page->texture);
    *page = {};
}

// Draws the marker's icon, in its team colour, into its slot.
void DrawMarkerIcon (CompassMarkerPage * page, unsigned slot, const CharMarker & marker) {
    HGrTexture icon = marker.iconFileId ? GrTextureCreateFromFile(UiArtPath(marker.iconFileId).chars, MARKER_TEXTURE_FLAGS) : nullptr;
    if (!icon)
        return;
    // The tint goes on the loaded icon before the copy, so the page holds coloured pixels and the
    // quads can be drawn in white with just their alpha.
    if (marker.teamColor)
        UiArtAdjustForTeam(icon, marker.teamColor);
    // Slot 21 is cell 5 of its page, which is column 1 and row 1, so the icon is copied to pixel
    // (32, 32).
    const unsigned cell = slot % COMPASS_MARKER_ICONS_PER_PAGE;
    GrTextureCopy(page->texture, { (int32_t)((cell % 4) * MARKER_ICON), (int32_t)((cell / 4) * MARKER_ICON) }, icon, 0);
    HandleClose(icon);
}

// Texture transform slot of a model: the quad's unit square onto the
// texture's middle, turned by the direction (0, 1 upright).
void SetTurned (HGrModel model, unsigned slot, const MathVec2 & d) {
    // The components of d go in as the rotation, so d has to be of unit length; any other length
    // would also zoom the image. The direction (0, 1) gives the rows (1, 0) and (0, -1), both
    // around 0.5.
    const float r0[4] = { d.y, d.x, 0, 0.5f };
    const float r1[4] = { d.x, -d.y, 0, 0.5f };
    const float r2[4] = { 0, 0, 1, 0 };
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformSetBasis(GR_TRANSFORM_TEXTURE, r0, r1, r2);
    GrTransformScale(GR_TRANSFORM_TEXTURE, 0.5f);
    GrModelSetTextureTransform(model, slot);
    GrTransformPop(GR_TRANSFORM_TEXTURE);
}

// Makes one quad with a three-layer material. The textures, operations, flags and slots are
// parallel arrays, so entry i of each describes layer i and they must be reordered together.
HGrModel DialModel () {
    HGrTexture textures[3] = {};
    for (unsigned i = 0; i < 3; ++i)
        textures[i] = GrTextureCreateFromFile(UiArtPath(DIAL_FILES[i]).chars, 0x10);
    HGrMaterial material = GrMaterialCreate(3, textures, DIAL_OPS, DIAL_FLAGS, nullptr, DIAL_SLOTS, MATERIAL_FLAGS, DIAL_SORT);
    for (HGrTexture t : textures)
        HandleCloseSafe(t);
    if (!material)
        return nullptr;
    // This quad starts at the origin instead of being centred on it, because CompassDialResize
    // scales it by the width and then moves its corner to the rectangle's corner. RingModel does
    // the same.
    HGrModel model = GrModelCreateQuad({ 0, 0, 1, 1 }, 0, 0, material);
    HandleClose(material);
    if (!model)
        return nullptr;
    GrModelSetLayer(model, MODEL_LAYER);
    // Both slots need a first value. Slot 1 is set here and nowhere else, while slot 0 is a
    // starting direction until CompassDialRotate replaces it.
    SetTurned(model, 1, { 0, 1 });
    SetTurned(model, 0, { 0, 1 });
    return model;
}

HGrModel RingModel () {
    HGrMaterial material = ArtMaterial(RING_ART);
    if (!material)
        return nullptr;
    HGrModel model = GrModelCreateQuad({ 0, 0, 1, 1 }, 0, 0, material);
    HandleClose(material);
    if (!model)
        return nullptr;
    GrModelSetLayer(model, MODEL_LAYER);
    SetTurned(model, 0, { 0, 1 });
    return model;
}


} // namespace

// A piece that cannot be made is left null, and the other functions test each handle before use.
// The ping discs are not made here because their geometry needs the size of the disc, which comes
// with CompassGraphicsResize.
CompassGraphics * CompassGraphicsCreate () {
    auto * g = new CompassGraphics;
    g->lines = GrDynasetCreate(DOT_FVF, 0);
    if (g->lines) {
        if (HGrMaterial material = ArtMaterial(LINE_ART)) {
            HGrGeoset geoset = reinterpret_cast<HGrGeoset>(g->lines);
            g->lineModel = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
            HandleClose(material);
        }
    }
    if (g->lineModel)
        GrModelSetLayer(g->lineModel, MODEL_LAYER);
    g->flagImages = FrameImageListCreate(17, 7, 18, { 32, 32 }, { 128, 64 }, UiArtPath(FLAG_IMAGES_ART).chars, AI_COMMAND_FLAGS);
    // -1 means that no model is built for the flag. Image 0 is a real image, so it could not serve
    // as the empty value.
    for (int32_t & image : g->flagImage)
        image = -1;
    // There is one ring per ping slot, made once and hidden. CompassGraphicsUpdateCanvas then
    // shows and moves it, so a new ping needs no new model.
    for (HGrModel & ring : g->pingRings) {
        ring = ArtQuad(PING_RING_ART);
        if (ring)
            GrModelSetVisible(ring, false);
    }
    return g;
}

void CompassGraphicsDestroy (CompassGraphics * g) {
    if (!g)
        return;
    for (HGrModel * m : { &g->lineModel })
        HandleCloseSafe(*m);
    HandleCloseSafe(g->lines);
    for (unsigned i = 0; i < COMPASS_PINGS_MAX; ++i) {
        HandleCloseSafe(g->pingRings[i]);
        HandleCloseSafe(g->pingDiscs[i]);
    }
    for (HGrModel m : g->flagModels)
        HandleCloseSafe(m);
    HandleCloseSafe(g->flagImages);
    delete g;
}

// Rebuilds the ping discs when the size changes, and moves the discs and the ribbons on every
// call, so a compass that is only moved keeps its models.
void CompassGraphicsResize (CompassGraphics * g, const MathRect & disc) {
    const float w = disc.x1 - disc.x0, h = disc.y1 - disc.y0;
    // Despite its name this is true when the size is unchanged. It has to be worked out before
    // g->rect takes the new rectangle.
    const bool sized = g->rect.x1 - g->rect.x0 == disc.x1 - disc.x0 && g->rect.y1 - g->rect.y0 == disc.y1 - disc.y0;
    g->rect = disc;
    // A ping's disc covers the compass's disc, its texture growing from
    // the ping's place.
    if (!sized || !g->pingDiscs[0]) {
        for (HGrModel & d : g->pingDiscs) {
            HandleCloseSafe(d);
            d = nullptr;
            if (HGrMaterial material = ArtMaterial(PING_DISC_ART)) {
                // The disc is built in frame units, with its centre and radius in the geometry, so
                // a new size needs new geometry and not just another transform.
                d = GrModelCreateDisc({ w / 2, h / 2, 0 }, Side(disc) * COMPASS_DISC_RADIUS, 16, 1, material);
                HandleClose(material);
            }
            if (d) {
                GrModelSetLayer(d, MODEL_LAYER);
                GrModelSetVisible(d, false);
            }
        }
        // The frame was given the old disc models, which are closed now, so its content has to be
        // added again.
        g->contentStale = true;
    }
    for (HGrModel d : g->pingDiscs) {
        if (!d)
            continue;
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // The geometry is already laid out from the disc's top left, so the transform adds just
        // the distance down to the disc.
        GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, disc.y0, 0 });
        GrModelSetTransform(d, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
    }
    if (g->lineModel) {
        // The ribbons are made in the disc's square from its top.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, disc.y0, 0 });
        GrModelSetTransform(g->lineModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
    }
}

// Pings come and go by visibility, so their slots are added once and stay. Flag models are made
// and closed as flags change, which is why CompassGraphicsUpdateCanvas sets contentStale for them.
void CompassGraphicsAddCanvasContent (CompassGraphics * g, FrameId frameId) {
    if (g->lineModel)
        FrameAddModelContent(frameId, 1, &g->lineModel, 4);
    // Every ping slot, disc first; unused slots are hidden.
    for (unsigned i = 0; i < COMPASS_PINGS_MAX; ++i) {
        if (g->pingDiscs[i])
            FrameAddModelContent(frameId, 1, &g->pingDiscs[i], 8);
        if (g->pingRings[i])
            FrameAddModelContent(frameId, 1, &g->pingRings[i], 8);
    }
    for (HGrModel & flag : g->flagModels)
        if (flag)
            FrameAddModelContent(frameId, 1, &flag, 8);
}

void CompassGraphicsUpdateCanvas (CompassGraphics * g, const CompassCanvas & canvas, const MathVec2 & centre, const MathVec2 & dir) {
    const MathRect & disc = g->rect;
    const float m = Side(disc);
    // Command flags: a model per shown flag, on the rim when outside.
    for (unsigned f = 0; f < AI_COMMAND_FLAGS; ++f) {
        const CompassShownFlag & shown = canvas.flags[f];
        // The wanted image doubles as the state of the flag: -1 for hidden, otherwise the picture.
        // One comparison with flagImage then covers showing, hiding and stepping onto or off a
        // marker.
        const int32_t image = shown.shown ? FlagImage(f, shown.onMarker) : -1;
        if (image != g->flagImage[f]) {
            HandleCloseSafe(g->flagModels[f]);
            g->flagModels[f] = image >= 0 ? FlagModel(g->flagImages, (unsigned)image) : nullptr;
            // The image is recorded even when FlagModel returned null, so a flag that cannot be
            // built is not tried again on every frame.
            g->flagImage[f] = image;
            g->contentStale = true;
        }
        if (!g->flagModels[f])
            continue;
        const MathVec2 p = ProjectInside(disc, { shown.x, shown.y }, centre, dir, COMPASS_DISC_RADIUS);
        // 32 units on a compass of 256, so 16 on one of 128. The rows hold no rotation, which
        // keeps the flags upright however the compass is turned.
        const float k = m * 32 / 256;
        const float r0[4] = { k, 0, 0, p.x };
        // ProjectInside measures from the disc's top left, so the disc's y0 is added back. x0 is
        // not added here or for the ping rings, which means the disc has to start at x 0.
        const float r1[4] = { 0, k, 0, disc.y0 + p.y };
        SetWorld(g->flagModels[f], r0, r1);
    }
    // Pings: the disc's texture grows from the ping's place every second,
    // the ring marks it (on the 0.375 circle when outside).
    for (unsigned i = 0; i < COMPASS_PINGS_MAX; ++i) {
        HGrModel ring = g->pingRings[i], pingDisc = g->pingDiscs[i];
        // Ping i uses slot i. Slots past the end of the list are hidden, and pings past
        // COMPASS_PINGS_MAX have no slot to be drawn in.
        const bool live = i < canvas.pings.size();
        if (ring)
            GrModelSetVisible(ring, live);
        if (pingDisc)
            GrModelSetVisible(pingDisc, live);
        if (!live)
            continue;
        const CompassPing & ping = canvas.pings[i];
        const float phase = std::fmod(ping.time, 1.0f);
        // z is the size the image has grown to. In the first second it runs up to 1, and in later
        // seconds up to 0.4: a time of 0.5 gives 0.5, and 2.5 gives 0.2. The floor of 0.001 keeps
        // f / z finite when a second starts at phase 0.
        const float z = std::fmax(ping.time > 1 ? phase * 0.4f : phase, 0.001f);
        // Kind 1 doubles the texture scale, so its image reaches half the size of the other kinds
        // at the same time.
        const float f = ping.kind == 1 ? 2.0f : 1.0f;
        if (pingDisc) {
            const uint32_t color = CompassPingDiscColor(ping.color, ping.time);
            GrModelSetColor(pingDisc, &color);
            // The ping's offset from the centre in units of the compass's range. The last
            // translation below turns it with dir and halves it, because the range runs from the
            // middle of the texture to its edge.
            const float kx = (ping.x - centre.x) / COMPASS_RANGE, ky = (ping.y - centre.y) / COMPASS_RANGE;
            GrTransformPush(GR_TRANSFORM_TEXTURE);
            GrTransformIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 0.5f, 0.5f, 0 });
            // Scaling the coordinates up shrinks the picture: with f 1 and z 0.5 they are doubled
            // and the image covers half the width. The translations by 0.5 around it keep the
            // scaling about the texture's middle.
            GrTransformScale(GR_TRANSFORM_TEXTURE, f / z);
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { -0.5f, -0.5f, 0 });
            // With dir (0, 1), a ping half a range away in x gives kx 0.5 and shifts u by -0.25,
            // so the middle of the image falls at u 0.75, on the ping's side of the disc.
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 0.5f * (ky * dir.x - kx * dir.y), 0.5f * (kx * dir.x + ky * dir.y), 0 });
            GrModelSetTextureTransform(pingDisc, 0);
            GrTransformPop(GR_TRANSFORM_TEXTURE);
        }
        if (ring) {
            const uint32_t color = CompassPingRingColor(ping.color, ping.time);
            GrModelSetColor(ring, &color);
            const MathVec2 p = ProjectInside(disc, { ping.x, ping.y }, centre, dir, PING_RING_RADIUS);
            const float r0[4] = { PING_RING_SCALE, 0, 0, p.x };
            const float r1[4] = { 0, PING_RING_SCALE, 0, disc.y0 + p.y };
            SetWorld(ring, r0, r1);
        }
    }
}

// Copies the ribbons as CompassDrawings built them. The indices refer to the vertices of the same
// record, so both are replaced in one call.
void CompassGraphicsUpdateDrawings (CompassGraphics * g, const CompassDrawings & d) {
    if (!g->lines)
        return;
    // There is no early return at 0. Writing empty counts is what takes the previous ribbons off
    // the compass once the drawings are gone.
    const unsigned count = (unsigned)d.vertices.size();
    if (void * v = GrDynasetLockVertices(g->lines, count)) {
        if (count)
            std::memcpy(v, d.vertices.data(), count * sizeof(CompassDrawVertex));
    }
    if (count)
        GrDynasetUnlockVertices(g->lines, { 0, 0, 0 }, { 256, 256, 256 });
    else
        GrDynasetUnlockVertices(g->lines, { 0, 0, 0 }, { 0, 0, 0 });
    WriteIndices(g->lines, (unsigned)d.indices.size(), d.indices.data());
}

// The flag ring.

namespace {

void RingTooltip (CompassFlagRing * ring, FrameId frameId);

} // namespace

CompassFlagRing * CompassFlagRingCreate (const MathVec2 & size, float top) {
    auto * r = new CompassFlagRing;
    r->images = FrameImageListCreate(2, 7, 18, { 64, 64 }, { 256, 512 }, UiArtPath(RING_IMAGES_ART).chars, 27);
    // The model is made before the resize below, because that call also sets the model's
    // transform.
    r->model = RingModel();
    CompassFlagRingResize(r, size, top);
    return r;
}

void CompassFlagRingDestroy (CompassFlagRing * r) {
    if (!r)
        return;
    HandleCloseSafe(r->model);
    HandleCloseSafe(r->images);
    delete r;
}

void CompassFlagRingResize (CompassFlagRing * r, const MathVec2 & size, float top) {
    if (!r)
        return;
    // The size is kept even without a ring model, because CompassFlagRingAddContent still lays out
    // the buttons from it.
    r->size = size;
    r->top = top;
    if (!r->model)
        return;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    const float s = std::fmin(size.x, size.y);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { s, s, 1 }, { 0, top, 0 });
    GrModelSetTransform(r->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// Hover, placement, use and mode are all read while the content is being added. A change in any of
// them shows once the frame's content is added again.
void CompassFlagRingAddContent (CompassFlagRing * r, FrameId frameId) {
    if (!r)
        return;
    if (r->model)
        FrameAddModelContent(frameId, 1, &r->model, 4);
    if (r->images) {
        // Preset so that the mode matches none of the four buttons unless the frame's reply fills
        // it in.
        int32_t mode = COMPASS_MODE_NONE;
        FrameSendMessage(frameId, COMPASS_MSG_GET_MODE, nullptr, &mode);
        const float k = r->size.x / 256, top = r->top;
        bool anyPlaced = false;
        for (int32_t i = 0; i < 4; ++i) {
            const bool placed = CompassFlagIsPlaced(i);
            anyPlaced = anyPlaced || placed;
            const unsigned image = CompassRingImage(i, CompassFlagIsUsable(i), r->hover == i, placed, mode == i);
            // At a width of 256, k is 1 and the buttons start at x 53, 85, 117 and 149. Each image
            // is 64 wide but the step is 32, so neighbours overlap by half.
            const float x0 = 32 * k * (float)i + 53 * k, y0 = top - k;
            FrameAddImageContent(frameId, { x0, y0, x0 + 64 * k, y0 + 64 * k }, r->images, image, 5, nullptr);
        }
        // The clear button continues the row at x 165 for a width of 256 and sits 15 units further
        // along y than the flags. Its image depends on whether at least one of the four flags is
        // placed.
        const float cx = 165 * k, cy = top + 14 * k;
        FrameAddImageContent(frameId, { cx, cy, cx + 64 * k, cy + 64 * k }, r->images, CompassRingClearImage(anyPlaced, r->clearHover), 2, nullptr);
    }
    RingTooltip(r, frameId);
}

namespace {

void RingTooltip (CompassFlagRing * r, FrameId frameId) {
    const CompassFlagRing & ring = *r;
    MathVec2 origin = {}, screen = {};
    // The frame's origin is mapped to the screen to choose the side for the tip. On a screen 1920
    // wide, a frame starting past x 480 takes the first placement and any other takes the one with
    // the x offset mirrored.
    FrameMapPoint(&origin, frameId, { 0, 0 }, 0);
    FrameGetRootSize(&screen);
    if (origin.x > screen.x / 4)
        FrameSetTooltipPlacement(frameId, 3, 12, { ring.size.x / 4, ring.size.y / 10 });
    else
        FrameSetTooltipPlacement(frameId, 5, 10, { -ring.size.x / 4, ring.size.y / 10 });
    // The state names the text: 0 for the clear button, 1 for a placed flag, 2 or 3 for flag 0
    // while it is not placed, and 4 to 6 for flags 1 to 3. The clear button is tested first, then
    // placement, so a placed hero flag gets the text of state 1.
    int32_t state = COMPASS_TIP_NONE;
    if (ring.clearHover)
        state = 0;
    else if (ring.hover >= 0 && ring.hover < 4) {
        if (CompassFlagIsPlaced(ring.hover))
            state = 1;
        else if (ring.hover == 0)
            state = PartyCliIsFlag80() ? 3 : 2;
        else
            state = 3 + ring.hover;
    }
    if (state == COMPASS_TIP_NONE) {
        r->tipState = state;
        FrameClearTooltip(frameId);
        return;
    }
    // The text is rebuilt when the state changes. The second test covers a tip that has gone from
    // the frame in the meantime while the state stayed the same.
    if (state == r->tipState && FrameHasTooltip(frameId))
        return;
    r->tipState = state;
    TArray<wchar_t> text;
    switch (state) {
        case 0:
            TextEncodeTo(&text, TEXT_RING_CLEAR);
            break;
        case 1:
            TextEncodeTo(&text, TEXT_RING_PLACED);
            break;
        case 2:
            TextEncodeTo(&text, TEXT_RING_PARTY);
            break;
        case 3:
            TextEncodeTo(&text, TEXT_RING_PARTY_ALL);
            break;
        default: {
            // The hero's name as a coded parameter; a hero without a
            // usable name shows the text for none.
            const unsigned agent = CompassFlagHeroAgent(ring.hover);
            const wchar_t * name = agent ? CharCliAgentGetName(agent) : nullptr;
            // Declared outside the if because name may point into its storage, which has to last
            // until TextEncodeFormatTo has used it.
            TArray<wchar_t> none;
            if (!name || !name[0] || !TextValidateCoded(name))
                name = TextEncodeTo(&none, TEXT_NO_NAME);
            TextEncodeFormatTo(&text, TEXT_RING_HERO, TEXT_PARAM_CODED_FIRST, name, 0);
            break;
        }
    }
    // The tip's size is given in bytes, hence the factor. If no text came out, the tip is cleared
    // so that the one for the previous state does not stay up.
    if (text.Count())
        FrameSetTooltip(frameId, 0, UiTipProc, text.Ptr(), (unsigned)(text.Count() * sizeof(wchar_t)));
    else
        FrameClearTooltip(frameId);
}

} // namespace

// The dial.

CompassDial * CompassDialCreate (const MathRect & rect) {
    auto * d = new CompassDial;
    d->model = DialModel();
    CompassDialResize(d, rect);
    return d;
}

void CompassDialDestroy (CompassDial * d) {
    if (!d)
        return;
    HandleCloseSafe(d->model);
    delete d;
}

// The rectangle is stored even without a model. The direction lives in the texture transform, so a
// resize does not disturb it.
void CompassDialResize (CompassDial * d, const MathRect & rect) {
    if (!d)
        return;
    d->rect = rect;
    if (!d->model)
        return;
    const float w = rect.x1 - rect.x0;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    // The width scales both axes, so the dial is drawn square whatever the height of the
    // rectangle.
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { w, w, 1 }, { rect.x0, rect.y0, 0 });
    GrModelSetTransform(d->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

void CompassDialAddContent (CompassDial * d, FrameId frameId) {
    if (d && d->model)
        FrameAddModelContent(frameId, 1, &d->model, 5);
}

void CompassDialRotate (CompassDial * d, const MathVec2 & dir) {
    // Turns the image inside the quad, not the quad itself, so the outline and the two fixed
    // layers stay where they are. dir must be of unit length, as SetTurned requires.
    if (d && d->model)
        SetTurned(d->model, 0, dir);
}

// Puts two squares in one geoset and one model. The group number in each vertex, 0 or 1, selects
// the world transform slot, which lets CompassQuestEffectPlace turn and scale the squares
// separately.
HGrModel CompassQuestEffectModel () {
    struct Vertex {
        float x, y, z;
        uint32_t group;
        float u, v;
    };
    // The corners lie at -1 and 1, so the scale is half the side, where for an ArtQuad it is the
    // whole side.
    const Vertex vertices[8] = {
        { -1, 1, 0, 0, 0, 0 },
        { 1, 1, 0, 0, 1, 0 },
        { 1, -1, 0, 0, 1, 1 },
        { -1, -1, 0, 0, 0, 1 },
        { -1, 1, 0, 1, 0, 0 },
        { 1, 1, 0, 1, 1, 0 },
        { 1, -1, 0, 1, 1, 1 },
        { -1, -1, 0, 1, 0, 1 },
    };
    static const uint16_t s_indices[12] = { 0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6 };
    static const uint32_t s_counts[2] = { 1, 1 };
    static const uint32_t s_slots[2] = { 0, 1 };
    HGrGeoset geoset = GrGeosetCreateGrouped(8, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TEXCOORD0, vertices, 12, s_indices, 2, s_counts, 2, s_slots, 0);
    if (!geoset)
        return nullptr;
    HGrMaterial material = ArtMaterial(EFFECT_ART);
    HGrModel model = material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(material);
    HandleClose(geoset);
    return model;
}

void CompassQuestEffectPlace (HGrModel model, const CompassQuestEffect & e, uint32_t color, const MathVec2 & frameSize) {
    if (!model)
        return;
    GrModelSetColor(model, &color);
    // The time is capped at one second, after which the turn holds. The two squares turn opposite
    // ways, to -162 and 270 degrees; at half a second they stand at -81 and 135.
    const float p = std::fmin(e.time, 1.0f);
    const MathVec2 centre = { frameSize.x / 2, frameSize.y / 2 };
    const float angles[2] = { -0.9f * PI * p, 1.5f * PI * p };
    // The second square is 1.65 times the first. With size 10 and scale 1 they measure 20 and 33
    // units across, because the scale is a half side.
    const float scales[2] = { e.size * e.scale, e.size * e.scale * 1.65f };
    for (unsigned ringIndex = 0; ringIndex < 2; ++ringIndex) {
        const float c = std::cos(angles[ringIndex]) * scales[ringIndex], n = std::sin(angles[ringIndex]) * scales[ringIndex];
        const float r0[4] = { c, n, 0, centre.x };
        const float r1[4] = { -n, c, 0, centre.y };
        const float r2[4] = { 0, 0, scales[ringIndex], 0 };
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformSetBasis(GR_TRANSFORM_WORLD, r0, r1, r2);
        GrModelSetTransform(model, ringIndex);
        GrTransformPop(GR_TRANSFORM_WORLD);
    }
}

// The markers' icon pages.

void CompassMarkersAddContent (CompassMarkers * m, FrameId frameId) {
    if (!m)
        return;
    for (CompassMarkerPage & page : m->iconPages)
        if (page.model)
            FrameAddModelContent(frameId, 1, &page.model, 9);
}

// Marks the slot as holding no marker, so the next CompassMarkersUpdatePages draws the icon again.
// An unknown id or a marker without a slot needs nothing, and a slot that was never drawn is still
// due anyway.
void CompassMarkersIconChanged (CompassMarkers * m, uint32_t id) {
    if (!m)
        return;
    const auto it = m->entries.find(id);
    if (it != m->entries.end() && it->second.slot >= 0 && (size_t)it->second.slot < m->slotMarker.size())
        m->slotMarker[(size_t)it->second.slot] = 0;
}

// Returns true when pages were added. Their models are new to the frame, so the caller then has to
// add the content again.
bool CompassMarkersUpdatePages (CompassMarkers * m) {
    if (!m)
        return false;
    const CompassMarkers & markers = *m;
    bool added = false;
    // Icons are drawn into their slots once, and again when the marker
    // changed.
    for (uint32_t id : markers.order) {
        // at throws for an id that is missing, so every id in order must have an entry.
        const CompassMarkerEntry & e = markers.entries.at(id);
        if (e.slot < 0)
            continue;
        const unsigned slot = (unsigned)e.slot;
        const unsigned page = slot / COMPASS_MARKER_ICONS_PER_PAGE;
        // Pages are made up to the one needed, so a slot's page is found by division alone. A page
        // that could not be made stays as an empty entry, which keeps later page numbers right and
        // logs the failure once instead of on each frame.
        while (m->iconPages.size() <= page) {
            m->iconPages.emplace_back();
            if (!MakeMarkerPage(&m->iconPages.back())) {
                LogMsg(2, "Compass: a marker icon page could not be made");
                FreeMarkerPage(&m->iconPages.back());
            }
            added = true;
        }
        // New slots start at 0, the value for nothing drawn, which makes their markers due below.
        if (m->slotMarker.size() <= slot)
            m->slotMarker.resize(slot + 1, 0);
        CharMarker marker;
        // A slot is drawn when it holds another id, which also covers a slot passed on to a new
        // marker. If the marker's record is not available the slot stays unmarked and is tried
        // again on the next call.
        if (m->slotMarker[slot] == id || !CharCliMarkerGet(id, &marker))
            continue;
        if (m->iconPages[page].texture)
            DrawMarkerIcon(&m->iconPages[page], slot, marker);
        m->slotMarker[slot] = id;
    }
    // This frame's quads, page by page.
    for (CompassMarkerPage & page : m->iconPages)
        page.vertices.clear();
    for (const CompassMarkerQuad & q : markers.quads) {
        if (q.page >= m->iconPages.size())
            continue;
        std::vector<DotVertex> & v = m->iconPages[q.page].vertices;
        // The alpha goes into the top byte over white, so 128 gives 0x80ffffff. It has to stay
        // within 0 to 255, as higher bits are shifted out.
        const uint32_t color = q.alpha << 24 | 0xffffff;
        const float x = q.point.x, y = q.point.y, i = q.half;
        // The corner order is the one WriteQuads expects. half is half the side, so the quad is
        // centred on its point.
        v.push_back({ x - i, y + i, 0, color, q.uv.x0, q.uv.y0 });
        v.push_back({ x + i, y + i, 0, color, q.uv.x1, q.uv.y0 });
        v.push_back({ x - i, y - i, 0, color, q.uv.x0, q.uv.y1 });
        v.push_back({ x + i, y - i, 0, color, q.uv.x1, q.uv.y1 });
    }
    // Pages without quads are written too, otherwise they would go on showing the previous frame's
    // icons.
    for (CompassMarkerPage & page : m->iconPages)
        if (page.dynaset)
            WriteQuads(page.dynaset, page.vertices, &m->indices);
    return added;
}

// The compass's agents and quest target.

CompassTargets * CompassTargetsCreate (FrameId frameId, const MathRect & rect) {
    auto * t = new CompassTargets;
    t->frameId = frameId;
    t->dotSet = GrDynasetCreate(DOT_FVF, 0);
    if (t->dotSet) {
        if (HGrMaterial material = ArtMaterial(DOT_ART)) {
            HGrGeoset geoset = reinterpret_cast<HGrGeoset>(t->dotSet);
            t->dotModel = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
            HandleClose(material);
        }
    }
    if (t->dotModel) {
        GrModelSetLayer(t->dotModel, MODEL_LAYER);
        // The dots are written in the frame's own units.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(t->dotModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
    }
    t->highlight = ArtQuad(HIGHLIGHT_ART);
    if (t->highlight) {
        const uint32_t color = HIGHLIGHT_COLOR;
        GrModelSetColor(t->highlight, &color);
        GrModelSetVisible(t->highlight, false);
    }
    t->questArrow = ArtQuad(QUEST_ARROW_ART);
    if (t->questArrow)
        GrModelSetVisible(t->questArrow, false);
    // Remembered because the arrow's art depends on it; CompassTargetsUpdate compares it with the
    // current state to know when to replace the model.
    t->observing = MissionCliIsObserver();
    t->playerArrow = PlayerArrow(t->observing);
    if (t->playerArrow)
        GrModelSetVisible(t->playerArrow, false);
    CompassTargetsResize(t, rect);
    uint32_t quest;
    float pos[2];
    // An infinite x means the active quest has no place to point at. The last argument is false,
    // so a quest that was already active gets its arrow without the effect and its sound.
    if (CharCliQuestGetActive(&quest, pos) && !std::isinf(pos[0]))
        CompassTargetsSetQuest(t, quest, { pos[0], pos[1] }, false);
    else
        CompassTargetsClearQuest(t);
    return t;
}

void CompassTargetsDestroy (CompassTargets * t) {
    if (!t)
        return;
    for (HGrModel m : { t->dotModel, t->highlight, t->questArrow, t->playerArrow })
        HandleCloseSafe(m);
    HandleCloseSafe(t->dotSet);
    delete t;
}

void CompassTargetsResize (CompassTargets * t, const MathRect & rect) {
    // Storing the rectangle is enough, since CompassTargetsUpdate works out every size and place
    // from it on each call.
    if (t)
        t->rect = rect;
}

void CompassTargetsAddContent (CompassTargets * t, FrameId frameId) {
    if (!t)
        return;
    if (t->dotModel)
        FrameAddModelContent(frameId, 1, &t->dotModel, 4);
    if (t->questArrow)
        FrameAddModelContent(frameId, 1, &t->questArrow, 8);
    if (t->highlight)
        FrameAddModelContent(frameId, 1, &t->highlight, 4);
    if (t->playerArrow)
        FrameAddModelContent(frameId, 1, &t->playerArrow, 8);
}

void CompassTargetsSetQuest (CompassTargets * t, uint32_t questId, const MathVec2 & pos, bool effect) {
    if (!t)
        return;
    // Positions that are infinite or not a number are turned away before they are stored, so they
    // cannot reach the arrow's transform.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) {
        LogMsg(2, "Compass: quest %u at a position that is not a point clears the arrow", questId);
        CompassTargetsClearQuest(t);
        return;
    }
    t->questId = (int32_t)questId;
    t->questPos = pos;
    t->hasQuest = true;
    if (t->questArrow)
        GrModelSetVisible(t->questArrow, true);
    if (!effect)
        return;
    // An effect still playing for an earlier quest is removed first, because the new frame takes
    // the same child id.
    if (const FrameId old = FrameGetChild(t->frameId, COMPASS_CHILD_QUEST_EFFECT))
        FrameDestroy(old);
    // A local passed by address, so CompassQuestEffectProc has to read it while FrameCreate is
    // running and must not keep the pointer.
    float size = QUEST_EFFECT_SIZE;
    const FrameId child = FrameCreate(t->frameId, 0, COMPASS_CHILD_QUEST_EFFECT, CompassQuestEffectProc, &size, nullptr);
    if (FrameIsValid(child)) {
        FrameSetLayer(child, 1);
        FrameSetSize(child, { QUEST_EFFECT_SIZE, QUEST_EFFECT_SIZE });
    }
    wchar_t sound[FILE_ID_PATH_CHARS];
    FileMakeIdPath(QUEST_EFFECT_SOUND, sound);
    UiPlaySound(sound);
}

void CompassTargetsClearQuest (CompassTargets * t) {
    if (!t)
        return;
    t->hasQuest = false;
    if (t->questArrow)
        GrModelSetVisible(t->questArrow, false);
    // An effect that is still playing goes away with the arrow it surrounds.
    if (t->frameId)
        if (const FrameId effect = FrameGetChild(t->frameId, COMPASS_CHILD_QUEST_EFFECT))
            FrameDestroy(effect);
}

int32_t CompassTargetsGetQuest (const CompassTargets * t) {
    return t ? t->questId : -1;
}

void CompassTargetsUpdate (CompassTargets * t, const MathVec2 & centre, const MathVec2 & dir, const MathVec2 & heading, float seconds) {
    if (!t)
        return;
    const float m = Side(t->rect);
    const bool locked = PrefGetFlag(PREF_FLAG_COMPASS_LOCK) != 0;
    const bool observing = MissionCliIsObserver();
    const AgentId focus = AvGetFocusAgent();
    // An observer has the watched agent highlighted, a player the current target. Either may be 0
    // for none.
    const AgentId highlighted = observing ? focus : AvGetTarget();
    // Hidden first and shown again in the dot loop, so the highlight disappears when its agent has
    // no dot this frame.
    if (t->highlight)
        GrModelSetVisible(t->highlight, false);

    // Dots: one quad per agent in drawing order, later groups over
    // earlier ones.
    CompassTargetsCollect(t, centre, dir, locked ? focus : 0);
    // Half the side of a dot: 6 on a compass of 256, which makes the dot 12 across. The highlight
    // is a unit quad scaled by 3 * s, so it is 18 across.
    const float s = m * 6 / 256;
    // The cap keeps the indices within 16 bits: the last quad, 16383, starts at vertex 65532 and
    // ends at 65535. dotsCut limits the message to once per CompassTargets.
    const unsigned count = (unsigned)std::min<size_t>(t->dots.size(), DOTS_MAX);
    if (count < t->dots.size() && !t->dotsCut) {
        LogMsg(2, "Compass: %u agents in range; the dots past %u are left out", (unsigned)t->dots.size(), DOTS_MAX);
        t->dotsCut = true;
    }
    if (t->dotSet) {
        auto * v = static_cast<DotVertex *>(GrDynasetLockVertices(t->dotSet, 4 * count));
        for (unsigned i = 0; i < count && v; ++i) {
            const CompassDot & d = t->dots[i];
            // White is the colour left when AvGetNameColor supplies none.
            uint32_t color = 0xffffffff;
            (void)AvGetNameColor(&color, d.agent);
            if (d.drawFlags & 1)
                color = (color & 0xff000000) | ((color >> 1) & 0x007f7f7f);
            // Flag 2 takes the right half of the texture instead of the left. The v below stops at
            // 31/64, just short of the lower half.
            const float ua = (d.drawFlags & 2) ? 0.5f : 0.0f, ub = ua + 0.5f;
            const float x = d.point.x, y = d.point.y;
            v[4 * i + 0] = { x - s, y + s, 0, color, ua, 0 };
            v[4 * i + 1] = { x + s, y + s, 0, color, ub, 0 };
            v[4 * i + 2] = { x - s, y - s, 0, color, ua, 0.484375f };
            v[4 * i + 3] = { x + s, y - s, 0, color, ub, 0.484375f };
            // The second test is needed because highlighted is 0 when there is no target. The
            // highlight uses the same half of its own texture as the dot.
            if (d.agent == highlighted && highlighted && t->highlight) {
                Place(t->highlight, d.point, 3 * s, 0);
                SetTexture(t->highlight, ua, 0, 0.5f, 0.5f);
                GrModelSetVisible(t->highlight, true);
            }
        }
        GrDynasetUnlockVertices(t->dotSet, { 0, 0, 0 }, { 256, 256, 256 });
        if (t->indices.size() < 6 * (size_t)count) {
            const unsigned had = (unsigned)t->indices.size() / 6;
            t->indices.resize(6 * (size_t)count);
            for (unsigned q = had; q < count; ++q) {
                const uint16_t b = (uint16_t)(4 * q);
                const uint16_t quad[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
                std::copy(quad, quad + 6, t->indices.data() + 6 * (size_t)q);
            }
        }
        WriteIndices(t->dotSet, 6 * count, t->indices.data());
    }

    // The player's arrow while the compass is locked north-up; a new art
    // when the observing changed (the frame's content is due again).
    if (observing != t->observing && t->playerArrow) {
        // The old arrow is closed after the new one exists, so a failed build leaves the old art
        // in place and observing unchanged, and the next update tries again.
        HGrModel arrow = PlayerArrow(observing);
        if (arrow) {
            HandleClose(t->playerArrow);
            t->playerArrow = arrow;
            t->observing = observing;
            if (t->frameId)
                FrameInvalidate(t->frameId);
        }
    }
    if (t->playerArrow) {
        bool shown = false;
        // The focus agent may no longer exist, so it is validated before its position is read. If
        // any of these tests fails the arrow is hidden below.
        if (locked && focus && AvValidate(focus)) {
            float pos[3];
            AvGetPosition(focus, pos);
            MathVec2 p;
            (void)CompassProject(t->rect, { pos[0], pos[1] }, centre, dir, COMPASS_DISC_RADIUS, &p);
            p.y += t->rect.y0;
            // The arrow's quad is 32 units wide, so a compass of 256 shows it 19.2 across.
            const float k = m * 0.6f / 256;
            // heading acts as the rotation and has to be of unit length. With (0, 1) the arrow
            // stands upright, and with (1, 0) its tip points along x.
            const float r0[4] = { heading.y * k, heading.x * k, 0, p.x };
            const float r1[4] = { -heading.x * k, heading.y * k, 0, p.y };
            SetWorld(t->playerArrow, r0, r1);
            shown = true;
        }
        GrModelSetVisible(t->playerArrow, shown);
    }

    // The quest arrow: the texture's left half spinning over a target
    // inside the disc, its right half on the rim for one outside; the
    // quest effect stays over it.
    if (CompassTargetsUpdateQuest(t, centre, dir, seconds) && t->frameId)
        if (const FrameId effect = FrameGetChild(t->frameId, COMPASS_CHILD_QUEST_EFFECT))
            FrameSetPos(effect, { t->arrow.point.x - QUEST_EFFECT_SIZE / 2, t->arrow.point.y - QUEST_EFFECT_SIZE / 2 });
    // This comes after CompassTargetsUpdateQuest, which brings t->arrow up to date for the place,
    // angle, pulse and alpha used here.
    if (t->questArrow) {
        GrModelSetVisible(t->questArrow, t->hasQuest);
        if (t->hasQuest) {
            const CompassQuestArrow & a = t->arrow;
            SetTexture(t->questArrow, a.inside ? 0.0f : 0.5f, 0, 0.5f, 1);
            const uint32_t color = a.alpha << 24 | 0xffffff;
            GrModelSetColor(t->questArrow, &color);
            // A pulse of 1 gives a side of 16 on a compass of 256, and a pulse of 1.5 on one of
            // 128 gives 12.
            Place(t->questArrow, a.point, a.pulse * 16 * m / 256, a.angle);
        }
    }
}
