// The compass's models: the minimap disc with its sliding texture, the
// agent dots in one dynaset, the target highlight, the player's arrow and
// the quest arrow. The logic records (minimap window, targets) decide what
// shows; this file turns them into models each frame.
#include "zq/ui/game/compass/compasslocal.h"

#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "zq/agentview/av.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned PREF_FLAG_COMPASS_LOCK = 92;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t MODEL_LAYER = 6;
constexpr uint32_t DOT_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
// Quads one dynaset can index with 16-bit indices.
constexpr unsigned DOTS_MAX = 65536 / 4;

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
constexpr uint32_t HIGHLIGHT_COLOR = 0xffffff00;
constexpr uint32_t BLACK = 0xff000000;

struct DotVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct ArrowVertex {
    float x, y, z, u, v;
};

// The material of one art layer; a missing art file leaves the layer
// without a texture, so the model still draws in its colour.
HGrMaterial ArtMaterial (const Art & art) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(art.fileId).chars, art.texFlags);
    HGrMaterial material = GrMaterialCreate(1, &texture, &art.op, &art.layerFlags, nullptr, nullptr, MATERIAL_FLAGS, art.sortOrder);
    HandleCloseSafe(texture);
    return material;
}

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

HGrModel PlayerArrow (bool observing) {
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
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformSetBasis(GR_TRANSFORM_WORLD, r0, r1, s_z);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// Places a model at p scaled by s, turned by the angle about (0, 0, -1).
void Place (HGrModel model, const MathVec2 & p, float s, float angle) {
    const float c = std::cos(angle) * s, n = std::sin(angle) * s;
    const float r0[4] = { c, n, 0, p.x };
    const float r1[4] = { -n, c, 0, p.y };
    SetWorld(model, r0, r1);
}

// Texture transform 0: u' = su u + tu, v' = sv v + tv.
void SetTexture (HGrModel model, float tu, float tv, float su, float sv) {
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, { su, sv, 1 }, { tu, tv, 0 });
    GrModelSetTextureTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE);
}

float Side (const MathRect & r) {
    return std::fmin(r.x1 - r.x0, r.y1 - r.y0);
}

} // namespace

CompassGraphics * CompassGraphicsCreate () {
    auto * g = new CompassGraphics;
    const uint32_t black = BLACK;
    if (HGrMaterial solid = GrMaterialCreateSolidEx(&black, MATERIAL_FLAGS, 0)) {
        g->disc = GrModelCreateDisc({ 0, 0, 0 }, COMPASS_DISC_RADIUS, 16, 0, solid);
        HandleClose(solid);
    }
    if (g->disc)
        GrModelSetLayer(g->disc, MODEL_LAYER);
    g->dots = GrDynasetCreate(DOT_FVF, 0);
    if (g->dots) {
        if (HGrMaterial material = ArtMaterial(DOT_ART)) {
            HGrGeoset geoset = reinterpret_cast<HGrGeoset>(g->dots);
            g->dotModel = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
            HandleClose(material);
        }
    }
    if (g->dotModel)
        GrModelSetLayer(g->dotModel, MODEL_LAYER);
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
    g->highlight = ArtQuad(HIGHLIGHT_ART);
    if (g->highlight) {
        const uint32_t color = HIGHLIGHT_COLOR;
        GrModelSetColor(g->highlight, &color);
        GrModelSetVisible(g->highlight, false);
    }
    g->questArrow = ArtQuad(QUEST_ARROW_ART);
    if (g->questArrow)
        GrModelSetVisible(g->questArrow, false);
    g->observing = MissionCliIsObserver();
    g->playerArrow = PlayerArrow(g->observing);
    if (g->playerArrow)
        GrModelSetVisible(g->playerArrow, false);
    return g;
}

void CompassGraphicsDestroy (CompassGraphics * g) {
    if (!g)
        return;
    for (HGrModel * m : { &g->disc, &g->dotModel, &g->lineModel, &g->highlight, &g->questArrow, &g->playerArrow })
        HandleCloseSafe(*m);
    HandleCloseSafe(g->dots);
    HandleCloseSafe(g->lines);
    delete g;
}

void CompassGraphicsResize (CompassGraphics * g, const MathRect & disc) {
    g->rect = disc;
    if (g->lineModel) {
        // The ribbons are made in the disc's square from its top.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, disc.y0, 0 });
        GrModelSetTransform(g->lineModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
    }
    if (!g->disc)
        return;
    const float m = Side(disc);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, { m, m, 1 }, { (disc.x0 + disc.x1) * 0.5f, (disc.y0 + disc.y1) * 0.5f, 0 });
    GrModelSetTransform(g->disc, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

void CompassGraphicsAddCanvasContent (CompassGraphics * g, FrameId frameId) {
    if (g->lineModel)
        FrameAddModelContent(frameId, 1, &g->lineModel, 4);
}

void CompassGraphicsUpdateDrawings (CompassGraphics * g, const CompassDrawings & d) {
    if (!g->lines)
        return;
    static_assert(sizeof(CompassDrawVertex) == sizeof(DotVertex));
    const unsigned count = (unsigned)d.vertices.size();
    if (void * v = GrDynasetLockVertices(g->lines, count)) {
        if (count)
            std::memcpy(v, d.vertices.data(), count * sizeof(CompassDrawVertex));
    }
    if (count)
        GrDynasetUnlockVertices(g->lines, { 0, 0, 0 }, { 256, 256, 256 });
    else
        GrDynasetUnlockVertices(g->lines, { 0, 0, 0 }, { 0, 0, 0 });
    GrDynasetSetIndices(g->lines, (unsigned)d.indices.size(), d.indices.data());
}

void CompassGraphicsAddMinimapContent (CompassGraphics * g, FrameId frameId) {
    if (g->disc)
        FrameAddModelContent(frameId, 1, &g->disc, 4);
}

void CompassGraphicsAddTargetsContent (CompassGraphics * g, FrameId frameId) {
    if (g->dotModel)
        FrameAddModelContent(frameId, 1, &g->dotModel, 4);
    if (g->questArrow)
        FrameAddModelContent(frameId, 1, &g->questArrow, 8);
    if (g->highlight)
        FrameAddModelContent(frameId, 1, &g->highlight, 4);
    if (g->playerArrow)
        FrameAddModelContent(frameId, 1, &g->playerArrow, 8);
}

void CompassGraphicsUpdateMinimap (CompassGraphics * g, const CompassMinimap & minimap, bool newTexture, const MathVec2 & centre, const MathVec2 & dir) {
    if (!g->disc || !minimap.size)
        return;
    if (newTexture) {
        const void * levels[1] = { minimap.blocks.data() };
        const GrTextureCreateInfo info = { levels, GR_FORMAT_DXT1, { minimap.size, minimap.size }, 1, GR_TEXTURE_SINGLE_LEVEL_DEVICE };
        HGrTexture texture = GrTextureCreate(info);
        if (texture) {
            const uint32_t op = 0, flags = 0xe00;
            HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
            HandleClose(texture);
            if (material) {
                GrModelSetMaterial(g->disc, 0, material);
                HandleClose(material);
            }
        } else {
            LogMsg(2, "Compass: the minimap texture could not be made");
        }
    }
    // A texture coordinate on the rim lands 4500 world units from the
    // centre, turned by the direction.
    const float w = (float)minimap.size * COMPASS_TEXEL_WORLD;
    const float u0 = (centre.x - minimap.source.mapRect.x0) / w;
    const float v0 = (minimap.source.mapRect.y1 - centre.y) / w;
    const float r0[4] = { dir.y, dir.x, 0, u0 };
    const float r1[4] = { dir.x, -dir.y, 0, v0 };
    const float r2[4] = { 0, 0, 1, 0 };
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformSetBasis(GR_TRANSFORM_TEXTURE, r0, r1, r2);
    GrTransformScale(GR_TRANSFORM_TEXTURE, COMPASS_RANGE / w);
    GrModelSetTextureTransform(g->disc, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE);
}

void CompassGraphicsUpdateTargets (CompassGraphics * g, const CompassTargets & t, const MathVec2 & centre, const MathVec2 & dir, const MathVec2 & heading) {
    const float m = Side(t.rect);
    const float w = t.rect.x1 - t.rect.x0, h = t.rect.y1 - t.rect.y0;
    const bool locked = PrefGetFlag(PREF_FLAG_COMPASS_LOCK) != 0;
    const bool observing = MissionCliIsObserver();
    const AgentId focus = AvGetFocusAgent();
    const AgentId highlighted = observing ? focus : AvGetTarget();
    if (g->highlight)
        GrModelSetVisible(g->highlight, false);

    // Dots: one quad per agent in drawing order, later groups over
    // earlier ones.
    const float s = m * 6 / 256;
    const unsigned count = (unsigned)std::min<size_t>(t.dots.size(), DOTS_MAX);
    if (count < t.dots.size() && !g->dotsCut) {
        LogMsg(2, "Compass: %u agents in range; the dots past %u are left out", (unsigned)t.dots.size(), DOTS_MAX);
        g->dotsCut = true;
    }
    if (g->dots) {
        auto * v = static_cast<DotVertex *>(GrDynasetLockVertices(g->dots, 4 * count));
        for (unsigned i = 0; i < count && v; ++i) {
            const CompassDot & d = t.dots[i];
            uint32_t color = 0xffffffff;
            (void)AvGetNameColor(&color, d.agent);
            if (d.drawFlags & 1)
                color = (color & 0xff000000) | ((color >> 1) & 0x007f7f7f);
            const float ua = (d.drawFlags & 2) ? 0.5f : 0.0f, ub = ua + 0.5f;
            const float x = d.point.x, y = d.point.y;
            v[4 * i + 0] = { x - s, y + s, 0, color, ua, 0 };
            v[4 * i + 1] = { x + s, y + s, 0, color, ub, 0 };
            v[4 * i + 2] = { x - s, y - s, 0, color, ua, 0.484375f };
            v[4 * i + 3] = { x + s, y - s, 0, color, ub, 0.484375f };
            if (d.agent == highlighted && highlighted && g->highlight) {
                Place(g->highlight, d.point, 3 * s, 0);
                SetTexture(g->highlight, ua, 0, 0.5f, 0.5f);
                GrModelSetVisible(g->highlight, true);
            }
        }
        GrDynasetUnlockVertices(g->dots, { 0, 0, 0 }, { 256, 256, 256 });
        if (g->indices.size() < 6 * (size_t)count) {
            const unsigned had = (unsigned)g->indices.size() / 6;
            g->indices.resize(6 * (size_t)count);
            for (unsigned q = had; q < count; ++q) {
                const uint16_t b = (uint16_t)(4 * q);
                const uint16_t quad[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
                std::copy(quad, quad + 6, g->indices.data() + 6 * (size_t)q);
            }
        }
        GrDynasetSetIndices(g->dots, 6 * count, g->indices.data());
    }

    // The player's arrow while the compass is locked north-up.
    if (observing != g->observing && g->playerArrow) {
        HGrModel arrow = PlayerArrow(observing);
        if (arrow) {
            HandleClose(g->playerArrow);
            g->playerArrow = arrow;
            g->observing = observing;
            g->contentStale = true;
        }
    }
    if (g->playerArrow) {
        bool shown = false;
        if (locked && focus && AvValidate(focus)) {
            float pos[3];
            AvGetPosition(focus, pos);
            const float ox = (pos[0] - centre.x) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
            const float oy = (pos[1] - centre.y) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
            const float u = ox * dir.y - oy * dir.x, v = ox * dir.x + oy * dir.y;
            const MathVec2 p = { (u + 0.5f) * w, t.rect.y0 + (v + 0.5f) * h };
            const float k = m * 0.6f / 256;
            const float r0[4] = { heading.y * k, heading.x * k, 0, p.x };
            const float r1[4] = { -heading.x * k, heading.y * k, 0, p.y };
            SetWorld(g->playerArrow, r0, r1);
            shown = true;
        }
        GrModelSetVisible(g->playerArrow, shown);
    }

    // The quest arrow: the texture's left half spinning over a target
    // inside the disc, its right half on the rim for one outside.
    if (g->questArrow) {
        GrModelSetVisible(g->questArrow, t.hasQuest);
        if (t.hasQuest) {
            const CompassQuestArrow & a = t.arrow;
            SetTexture(g->questArrow, a.inside ? 0.0f : 0.5f, 0, 0.5f, 1);
            const uint32_t color = a.alpha << 24 | 0xffffff;
            GrModelSetColor(g->questArrow, &color);
            Place(g->questArrow, a.point, a.pulse * 16 * m / 256, a.angle);
        }
    }
}
