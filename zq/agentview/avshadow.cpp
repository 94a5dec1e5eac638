/*
 * Gives models a shadow on the ground, either projected, with the model drawn from the sun's side
 * into a render target of its own, or a plain blob texture, both shown through a map overlay. The
 * detail level sets how many render targets there are, and the shadows nearest a point hold them
 * as slots of a group. ShadowUpdate runs for each shadow in a frame: it fades, places and, for a
 * projected one, animates and draws the model. When the order by distance changes,
 * ShadowProximityStart fades the affected shadows out and ShadowProximityFinish swaps their slots
 * and fades them in. The lists, the shared target and the draw list are module state, so calls
 * must not overlap.
 */
#include "zq/agentview/avshadow.h"

#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/map/environment/env.h"
#include "engine/map/map.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct GroupConfig {
    unsigned count;
    unsigned width;
    unsigned height;
};
// The one group of each detail level (count 0: blobs only).
const GroupConfig s_detailGroup[SHADOW_DETAIL_MAX + 1] = {
    { 0, 0, 0 },
    { 0, 0, 0 },
    { 1, 128, 128 },
    { 9, 128, 128 },
    { 32, 256, 256 },
};

// A pool of equal render targets. A shadow's index counts within its group; the texture is found
// at base + index in s_targets.
struct Group {
    GroupConfig config;
    // The group's first render target in s_targets.
    size_t base = 0;
    // The slots no shadow holds. Each index is either here or in one shadow, so a slot must be
    // given back once only.
    std::vector<int> m_freeIndices;
    // Slots that shadows in transition will take when it finishes. A new shadow may use only the
    // free slots beyond this number.
    unsigned promised = 0;
};

constexpr uint32_t BLOB_TEXTURE_FLAGS = 32;
constexpr unsigned SHADOW_DEVICE_CAPS_METRIC = 19;
constexpr uint32_t SHADOW_DEVICE_CAP_TARGETS = 0x80000;
constexpr float SUN_DEFAULT = SHADOW_SUN_MIN;
// Everything renders white inside this fog.
constexpr float WHITE_FOG_START = 1.0f / 1024;
constexpr float WHITE_FOG_END = 1.0009766f;
constexpr float PROJECTION_DEPTH = 25000;
// Half of PROJECTION_DEPTH, so the point looked at lies in the middle of the depth range and the
// model has as much room before it as behind it.
constexpr float EYE_DISTANCE = 12500;
// Leaves about 1% of the target undrawn along each edge, so a cleared border surrounds the shadow.
constexpr MathRect TARGET_VIEWPORT = { 0.01015625f, 0.01015625f, 0.9898437f, 0.9898437f };
constexpr float QUAD_SIZE = 1.0f / 1024;
constexpr uint32_t QUAD_MATERIAL_FLAGS = 256;

int s_detail = 0;
bool s_initialized = false;
float s_sunCos = 0, s_sunSin = 0, s_sunCot = 0;
HGrTexture s_blobTexture = nullptr;
// One target with depth that projected shadows use in turn: each draws its models here and copies
// the result to its own target before the next begins.
HGrTexture s_sharedTarget = nullptr;
HGrModel s_quad = nullptr;
std::vector<HGrTexture> s_targets;
// Scratch for the models of the shadow at hand. Advance overwrites it, so its contents count only
// until the next call.
TArray<HGrModel> s_drawList;
std::vector<Group> s_groups;
// The shadows that compete for slots. The pointers are not owned, and large shadows are left out.
std::vector<ShadowObject *> s_shadows;
// The shadows whose slot is about to change. While it is not empty, ShadowFocusStep starts no new
// transition.
std::vector<ShadowObject *> s_transitionArray;

// Fills the gap with the last entry, so the list's order is not kept. A shadow that is not in the
// list, such as a large one, changes nothing.
void RemoveFrom (std::vector<ShadowObject *> * list, ShadowObject * shadow) {
    auto it = std::find(list->begin(), list->end(), shadow);
    if (it == list->end())
        return;
    *it = list->back();
    list->pop_back();
}

// Reads the shadow's group, so it must run before the group is changed. The index is cleared
// afterwards, which makes a second call do nothing.
void ShadowReturnIndex (ShadowObject * s) {
    if (s->group >= 0 && s->index >= 0)
        s_groups[(size_t)s->group].m_freeIndices.push_back(s->index);
    s->index = -1;
}

// Takes the slot returned last; a fresh pool of nine hands out 8 first. -1 stands for no group as
// well as for an empty pool, and callers turn it into a blob.
int ShadowTakeIndex (int group) {
    if (group < 0)
        return -1;
    std::vector<int> & free = s_groups[(size_t)group].m_freeIndices;
    if (free.empty())
        return -1;
    int index = free.back();
    free.pop_back();
    return index;
}

// Whether the device draws into render targets (its capability word).
bool CanRenderTargets () {
    return GrDeviceExists() && (GrDeviceGetMetric(nullptr, SHADOW_DEVICE_CAPS_METRIC) & SHADOW_DEVICE_CAP_TARGETS) != 0;
}

HGrTexture TargetOf (const ShadowObject * s) {
    if (s->group < 0 || s->index < 0)
        return nullptr;
    const size_t at = s_groups[(size_t)s->group].base + (size_t)s->index;
    return at < s_targets.size() ? s_targets[at] : nullptr;
}

void CloseTargets () {
    for (HGrTexture t : s_targets)
        HandleCloseSafe(t);
    s_targets.clear();
}

// The render targets of every group, made resident, and the groups' free
// lists, once the module has started (before it, every shadow is a blob).
void ShadowAllocateGroups () {
    // Existing targets are kept, so a caller that wants other sizes must run CloseTargets first.
    if (!s_initialized || !s_targets.empty())
        return;
    for (Group & g : s_groups) {
        g.base = s_targets.size();
        g.m_freeIndices.clear();
        for (unsigned i = 0; i < g.config.count; ++i) {
            s_targets.push_back(GrTextureCreateRenderTarget({ g.config.width, g.config.height }, true));
            g.m_freeIndices.push_back((int)i);
        }
    }
    if (!s_targets.empty())
        GrDevicePreloadTextures(nullptr, (unsigned)s_targets.size(), s_targets.data());
}

// Call it after group and index are final: it shows the shadow's own target if there is one, else
// the blob.
void SetLayerTexture (const ShadowObject * s) {
    if (!s->overlay)
        return;
    HGrTexture t = TargetOf(s);
    MapOverlaySetLayerTexture(s->overlay, 0, t ? t : s_blobTexture);
}

// The shared target and the quad that copies it, at detail 2 and above.
void ShadowCreateTarget () {
    if (s_sharedTarget || !s_initialized)
        return;
    s_sharedTarget = GrTextureCreateRenderTarget({ SHADOW_SHARED_TARGET_SIZE, SHADOW_SHARED_TARGET_SIZE }, true);
    const uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &s_sharedTarget, &op, nullptr, nullptr, nullptr, QUAD_MATERIAL_FLAGS, 0);
    // Unit texture coordinates: the shared target maps onto the shadow's
    // own once (the other mode's run from -1 to 1 and tile it 2 x 2).
    s_quad = GrModelCreateQuad({ -QUAD_SIZE, -QUAD_SIZE, QUAD_SIZE, QUAD_SIZE }, QUAD_SIZE, GR_BUILD_TEXMODE_UNIT, material);
    HandleCloseSafe(material);
    // All three transforms are identity only while the quad is bound; the pops give the device
    // back the matrices it had.
    for (unsigned t : { GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW, GR_TRANSFORM_WORLD }) {
        GrTransformPush(t);
        GrTransformIdentity(t);
    }
    // The quad's one world slot takes the identity too: a quad bound
    // without it draws nothing.
    GrModelSetTransform(s_quad, 0);
    GrModelBindTransforms(1, &s_quad);
    for (unsigned t : { GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW, GR_TRANSFORM_WORLD })
        GrTransformPop(t);
}

// The quad goes first because its material uses the shared target.
void CloseSharedTarget () {
    HandleCloseSafe(s_quad);
    s_quad = nullptr;
    HandleCloseSafe(s_sharedTarget);
    s_sharedTarget = nullptr;
}

void SetSun (float elevation) {
    // A value that is not finite is replaced before the clamp, since NaN would pass through it.
    // The division below relies on SHADOW_SUN_MIN being above 0.
    const float e = ShadowClampSunElevation(std::isfinite(elevation) ? elevation : SUN_DEFAULT);
    s_sunCos = std::cos(e);
    s_sunSin = std::sin(e);
    s_sunCot = s_sunCos / s_sunSin;
}

void ShadowSetBlob (ShadowObject * s, HModel model) {
    float width = 0, top = 0, bottom = 0;
    if (model)
        ModelGetAxisBounds(model, 1, &width, &top, &bottom);
    // A model 40 wide at scale 1 gets a radius of 30, if the limit allows it. Without a model the
    // width is 0, so an existing overlay shrinks to nothing and a new one is not made.
    const float radius = std::min(0.75f * width * (model ? ModelGetScale(model) : 1), SHADOW_BLOB_MAX_RADIUS);
    if (s->overlay) {
        MapOverlaySetSize(s->overlay, radius);
        return;
    }
    if (!MapIsCreated() || !(radius > 0))
        return;
    s->overlay = MapOverlayCreateSized(radius, 1, &s_blobTexture, &SHADOW_OVERLAY_LAYER_FLAGS);
}

void Place (const ShadowObject * s, uint32_t plane) {
    if (s->overlay)
        MapOverlaySetPosition(s->overlay, { s->position.x, s->position.y, plane, 0 }, { 0, 1 });
}

// The extent of the drawn model around the position; the overlay's
// rectangle follows every change.
void ShadowTrackExtent (ShadowObject * s) {
    // The extent grows at once but shrinks slowly, so the overlay does not change size with each
    // pose of an animation.
    float r = 0, z[2] = {};
    if (s_drawList.Count())
        GrModelCalcBounds(s_drawList.Count(), s_drawList.Ptr(), { s->position.x, s->position.y }, &r, z);
    if (s->reset) {
        s->extentRadius = s->extentDepth = 0;
        s->runningRadius = s->runningDepth = 0;
        s->samples = 0;
        s->reset = false;
    }
    // Nothing measurable was drawn: the extent stays, but a reset asked for has already been
    // carried out above.
    if (!(r > 0))
        return;
    r = std::min(r, SHADOW_EXTENT_MAX_RADIUS);
    const float d = std::clamp(s->position.z - z[0], 0.0f, SHADOW_EXTENT_MAX_DEPTH);
    bool changed = false;
    // Growth adds a margin, so a slightly larger pose in the next frame does not change the
    // overlay again.
    if (r > s->extentRadius) {
        s->extentRadius = r + SHADOW_EXTENT_MARGIN;
        changed = true;
    }
    if (d > s->extentDepth) {
        s->extentDepth = d + SHADOW_EXTENT_MARGIN;
        changed = true;
    }
    // Only measurements without growth count. After SHADOW_EXTENT_SAMPLES of them the extent drops
    // to the largest seen among them; any growth starts the count afresh.
    if (!changed) {
        s->runningRadius = std::max(s->runningRadius, r);
        s->runningDepth = std::max(s->runningDepth, d);
        if (++s->samples >= SHADOW_EXTENT_SAMPLES) {
            s->extentRadius = s->runningRadius;
            s->extentDepth = s->runningDepth;
            changed = true;
        }
    }
    if (!changed)
        return;
    s->runningRadius = s->runningDepth = 0;
    s->samples = 0;
    const float R = s->extentRadius, D = s->extentDepth;
    // The light comes from the negative x side, so the rectangle is drawn out towards positive x
    // by the shadow's length. With R 50, D 100 and a cotangent of 1 it runs from -50 to 150 in x
    // and from -50 to 50 in y.
    const MathRect rect = { -R, -R, R + D * s_sunCot, R };
    if (s->overlay)
        MapOverlaySetRect(s->overlay, rect);
    else if (R > 0 && MapIsCreated()) {
        HGrTexture t = TargetOf(s);
        s->overlay = MapOverlayCreateRect(rect, 1, &t, &SHADOW_OVERLAY_LAYER_FLAGS);
    }
}

// Steps the animation and collects the models to draw in one call. With 0 seconds it only collects
// them, which ShadowInit uses to measure.
void Advance (HModel model, float seconds) {
    s_drawList.ArraySetCount(0);
    if (model)
        ModelUpdate(model, seconds, &s_drawList, 0);
}

void ShadowRenderProjected (ShadowObject * s, HModel model, uint32_t plane, float seconds, float scale) {
    Place(s, plane);
    GrDevicePushFog(nullptr);
    const uint32_t white = 0xffffffff;
    GrDeviceSetFog(nullptr, &white, WHITE_FOG_START, WHITE_FOG_END);
    Advance(model, seconds * scale);
    ShadowTrackExtent(s);
    HGrTexture own = TargetOf(s);
    // Without an overlay, a target or anything to draw, the model has still been advanced and its
    // own target keeps the earlier picture.
    if (s->overlay && own && s_sharedTarget && s_drawList.Count()) {
        const float R = s->extentRadius, D = s->extentDepth;
        // Half the height of the view across the light. With R 50, D 100, sine 0.6 and cosine 0.8
        // it is 30 + 40 = 70. The ground rectangle is then 233.3 long, and 0.6 of that is 140,
        // twice g: the picture fits the overlay without stretching. Change one formula only
        // together with the other.
        const float g = R * s_sunSin + D / 2 * s_sunCos;
        // Half the depth above the position, as z falls upwards. The light through this point
        // meets the ground at the middle of the overlay's rectangle, which keeps picture and
        // ground in line.
        const MathVec3 target = { s->position.x, s->position.y, s->position.z - D / 2 };
        const MathVec3 eye = { target.x - EYE_DISTANCE * s_sunCos, target.y, target.z - EYE_DISTANCE * s_sunSin };
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, { -g, -R, g, R }, PROJECTION_DEPTH);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, { 0, 1, 0 });
        // The matrices are bound to the models here, so the pops that follow do not affect the
        // later draw.
        GrModelBindTransforms(s_drawList.Count(), s_drawList.Ptr());
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        const uint32_t clear = 0;
        // The models need the depth buffer; the copy further down is a single quad and goes
        // without.
        if (GrDeviceSetRenderTarget(nullptr, s_sharedTarget, true)) {
            GrDeviceSetViewport(nullptr, TARGET_VIEWPORT);
            GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
            GrDeviceRenderModels(nullptr, s_drawList.Count(), s_drawList.Ptr(), 0);
            (void)GrDeviceFlush(nullptr);
            // The copy covers the whole target. With the inset viewport still set, the picture
            // would shrink a second time.
            GrDeviceSetViewport(nullptr, { 0, 0, 1, 1 });
            MapOverlaySetLayerTexture(s->overlay, 0, own);
            if (GrDeviceSetRenderTarget(nullptr, own, false)) {
                GrDeviceRenderModels(nullptr, 1, &s_quad, 0);
                (void)GrDeviceFlush(nullptr);
            }
            (void)GrDeviceSetRenderTarget(nullptr, nullptr, true);
        }
    }
    // There is no early return above, so the fog pushed at the start is popped on each path.
    GrDevicePopFog(nullptr);
}

// Calls off a transition half way: the shadows keep the slots they hold and return to full
// strength, and the promises made for them lapse.
void ShadowClearTransitions () {
    for (ShadowObject * s : s_transitionArray) {
        s->pendingGroup = -1;
        s->m_inProximityTransition = false;
        s->alpha = 1;
        s->fadeRate = 0;
    }
    s_transitionArray.clear();
    for (Group & g : s_groups)
        g.promised = 0;
}

// The groups of a detail level. Unchanged, or on a device that cannot draw
// into render targets, nothing happens; otherwise every projected shadow
// becomes a blob and the render targets are made again.
void ShadowSetGroups (const GroupConfig & config) {
    const GroupConfig current = s_groups.empty() ? GroupConfig{ 0, 0, 0 } : s_groups.front().config;
    // Two levels without targets count as equal whatever their sizes. The first group stands for
    // all because a level has one group at most.
    const bool unchanged = current.count == config.count && (config.count == 0 || (current.width == config.width && current.height == config.height));
    if (unchanged || !CanRenderTargets())
        return;
    // Each overlay is switched to the blob texture before the targets are closed below, so none
    // still shows a closed one. The reset makes the next update size the blob.
    for (ShadowObject * s : s_shadows) {
        if (s->group < 0)
            continue;
        ShadowReturnIndex(s);
        s->group = -1;
        s->reset = true;
        SetLayerTexture(s);
    }
    ShadowClearTransitions();
    s_groups.clear();
    // Besides freeing memory this empties s_targets, without which ShadowAllocateGroups would
    // return at once.
    CloseTargets();
    if (config.count) {
        Group g;
        g.config = config;
        s_groups.push_back(g);
    }
    ShadowAllocateGroups();
}

// The shadow list, nearest first (focus shadows count 0; equal distances
// keep the list's order). Asked every frame: the lists are kept and reused,
// so a steady frame allocates nothing here.
struct KeyedShadow {
    float key;
    ShadowObject * shadow;
};
std::vector<KeyedShadow> s_keyed;
std::vector<KeyedShadow> s_keyedScratch;
std::vector<ShadowObject *> s_sorted;
std::vector<int> s_handedOut;

// The result refers to a list that the next call overwrites; a caller that needs it longer must
// copy it.
const std::vector<ShadowObject *> & SortedByDistance (const MathVec3 & point) {
    s_keyed.clear();
    for (ShadowObject * s : s_shadows) {
        const MathVec3 d = MathSub3(s->position, point);
        // Squared distances are enough for sorting. The small addition puts a shadow exactly at
        // the point behind a focus shadow, whose key is 0.
        s_keyed.push_back({ s->focus ? 0 : d.x * d.x + d.y * d.y + d.z * d.z + 0.0001f, s });
    }
    // A stable merge sort, bottom up, through a scratch list of its own.
    const size_t n = s_keyed.size();
    s_keyedScratch.resize(n);
    KeyedShadow * from = s_keyed.data();
    KeyedShadow * to = s_keyedScratch.data();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // The limits cut the last runs short when the length is no power of two; a run without
            // a partner is copied as it is.
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t a = lo, b = mid, out = lo;
            // The strict comparison takes the left entry on equal keys, which makes the sort
            // stable.
            while (a < mid && b < hi)
                to[out++] = from[b].key < from[a].key ? from[b++] : from[a++];
            while (a < mid)
                to[out++] = from[a++];
            while (b < hi)
                to[out++] = from[b++];
        }
        // The lists change roles after each pass, so the result is in from, whichever list that
        // is: five shadows take three passes and end in the scratch list.
        std::swap(from, to);
    }
    s_sorted.clear();
    for (size_t i = 0; i < n; ++i)
        s_sorted.push_back(from[i].shadow);
    return s_sorted;
}

// The group each sorted shadow is handed (-1: none).
const std::vector<int> & HandOut (const std::vector<ShadowObject *> & sorted) {
    // The nearest shadows fill the slots: at detail 3 the first nine get group 0 and the rest keep
    // -1.
    s_handedOut.assign(sorted.size(), -1);
    size_t next = 0;
    for (size_t g = 0; g < s_groups.size(); ++g)
        for (unsigned n = 0; n < s_groups[g].config.count && next < sorted.size(); ++n)
            s_handedOut[next++] = (int)g;
    return s_handedOut;
}

} // namespace

void ShadowInitialize () {
    EnvLighting light = {};
    light.sunAngle = SUN_DEFAULT;
    if (MapIsCreated())
        MapGetLighting(MAP_LIGHTING_GLOBAL, &light);
    // The sun is read here only; the factors keep their values until the next ShadowInitialize.
    SetSun(light.sunAngle);
    if (!s_blobTexture) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(SHADOW_BLOB_FILE, path);
        s_blobTexture = GrTextureCreateFromFile(path, BLOB_TEXTURE_FLAGS);
    }
    // Must come before the two calls below, as both return while the module is not started. They
    // make up for a detail level set earlier, which could not create its targets yet.
    s_initialized = true;
    if (s_detail >= 2)
        ShadowCreateTarget();
    ShadowAllocateGroups();
}

void ShadowGetSunFactors (float factors[3]) {
    factors[0] = s_sunCos;
    factors[1] = s_sunSin;
    factors[2] = s_sunCot;
}

// Null for a blob, as it holds no slot.
HGrTexture ShadowGetTarget (HShadow shadow) {
    return TargetOf(shadow);
}

HGrTexture ShadowGetBlobTexture () {
    return s_blobTexture;
}

float ShadowClampSunElevation (float radians) {
    return std::clamp(radians, SHADOW_SUN_MIN, SHADOW_SUN_MAX);
}

void ShadowSetDetail (int level) {
    if (level < 0 || level > SHADOW_DETAIL_MAX) {
        AvLog(2, "Shadow detail %d outside 0..%d: clamped", level, SHADOW_DETAIL_MAX);
        level = std::clamp(level, 0, SHADOW_DETAIL_MAX);
    }
    if (level == s_detail)
        return;
    s_detail = level;
    // The shared target is settled before the groups, so it exists by the time a shadow can
    // receive a slot of its own.
    if (level < 2)
        CloseSharedTarget();
    else
        ShadowCreateTarget();
    ShadowSetGroups(s_detailGroup[level]);
}

int ShadowGetDetail () {
    return s_detail;
}

float ShadowGetDistanceMax () {
    return s_detail == SHADOW_DETAIL_MAX ? SHADOW_RANGE_FULL : SHADOW_RANGE;
}

unsigned ShadowGetGroupCapacity () {
    unsigned n = 0;
    for (const Group & g : s_groups)
        n += g.config.count;
    return n;
}

namespace {

// A new shadow: a blob for a large model (kept out of the shadow list) or
// when no group has a free slot, else projected, measured at once.
void ShadowInit (ShadowObject * s, HModel model, const MathVec3 & position, bool focus) {
    s->position = position;
    s->focus = focus;
    float width = 0, top = 0, bottom = 0;
    ModelGetAxisBounds(model, 0, &width, &top, &bottom);
    const float scale = ModelGetScale(model);
    // Either measure is enough. A large shadow returns before it enters s_shadows, so it takes no
    // slot and stays a blob through later changes of distance.
    s->large = width * scale >= SHADOW_LARGE_WIDTH || (top - bottom) * scale >= SHADOW_LARGE_HEIGHT;
    if (s->large) {
        ShadowSetBlob(s, model);
        return;
    }
    for (size_t g = 0; g < s_groups.size(); ++g) {
        // With two slots free and two promised, a new shadow gets none; taking one would leave a
        // shadow in transition without its slot.
        if (s_groups[g].m_freeIndices.size() > s_groups[g].promised) {
            s->group = (int)g;
            s->index = ShadowTakeIndex((int)g);
            break;
        }
    }
    if (s->index < 0) {
        s->group = -1;
        ShadowSetBlob(s, model);
    } else {
        // Measured with 0 seconds, so the overlay can exist before the first update and the
        // animation has not moved.
        Advance(model, 0);
        ShadowTrackExtent(s);
    }
    s_shadows.push_back(s);
    // The focus agent's shadow should not wait for a transition, so the slots are dealt out again
    // at once, without a fade.
    if (focus)
        ShadowAssignGroups(position);
}

} // namespace

HShadow ShadowCreate (HModel model, const MathVec3 & position, bool focus) {
    ShadowObject * s = new ShadowObject;
    ShadowInit(s, model, position, focus);
    return s;
}

void ShadowDestroy (HShadow shadow) {
    if (!shadow)
        return;
    // The slot goes back before the shadow is deleted, as does the promise of a slot in a
    // transition; otherwise the pool would count them as taken.
    ShadowReturnIndex(shadow);
    if (shadow->m_inProximityTransition && shadow->pendingGroup >= 0 && s_groups[(size_t)shadow->pendingGroup].promised)
        --s_groups[(size_t)shadow->pendingGroup].promised;
    // Both lists hold plain pointers, so the shadow must leave them before the delete.
    RemoveFrom(&s_shadows, shadow);
    RemoveFrom(&s_transitionArray, shadow);
    HandleCloseSafe(shadow->overlay);
    delete shadow;
}

namespace {

// The fade and the strength by distance; the overlay takes the ambient
// light's shade at that strength.
float ShadowUpdateFade (ShadowObject * s, float seconds, float cameraDistance) {
    float strength = 1;
    if (cameraDistance > SHADOW_FADE_START) {
        const float range = ShadowGetDistanceMax();
        // Falls in a straight line from 1 at SHADOW_FADE_START to 0 at the largest distance; half
        // way it is 0.5.
        strength = std::max(0.0f, (range - cameraDistance) / (range - SHADOW_FADE_START));
    }
    if (s->fadeRate != 0) {
        // A positive rate fades out, a negative one fades in. The clamp makes alpha reach exactly
        // 0 or 1, on which the comparisons below depend.
        s->alpha = std::clamp(s->alpha - s->fadeRate * seconds, 0.0f, 1.0f);
        if (s->alpha == 0 || s->alpha == 1)
            s->fadeRate = 0;
        // Clearing the flag at alpha 0 is the signal ShadowProximityFinish waits for.
        if (s->m_inProximityTransition && s->alpha == 0)
            s->m_inProximityTransition = false;
    }
    // A shadow faded out stays out once its fade is over (a dead body's
    // shadow does not come back).
    strength = std::min(strength, s->alpha);
    if (s->overlay && MapIsCreated()) {
        EnvLighting light = {};
        MapGetLighting(MAP_LIGHTING_BLENDED, &light);
        // The weights add up to 1, so a white sun at intensity 1 gives 255. Darkness is then just
        // the secondary intensity, up to 0.75.
        const float luminance = (0.212671f * light.sunColor.r + 0.71516f * light.sunColor.g + 0.072169f * light.sunColor.b) * light.sunIntensity;
        const float darkness = std::min(light.secondaryIntensity + 1 - luminance / 255, 0.75f);
        const float key[5] = { (float)light.secondaryColor.r, (float)light.secondaryColor.g, (float)light.secondaryColor.b, darkness, strength };
        // The colour is set only when the light, the strength or the overlay itself has changed; a
        // new overlay needs it even under the same light.
        if (s->overlay != s->m_shadedOverlay || memcmp(key, s->m_shadeKey, sizeof(key)) != 0) {
            // With a component of 110 and darkness 0.5 the shade is 200 at full strength and 100
            // at half.
            auto shade = [&] (uint8_t c) { return (uint8_t)std::clamp(std::lround((255 - c * darkness) * strength), 0L, 255L); };
            const uint8_t rgba[4] = { shade(light.secondaryColor.r), shade(light.secondaryColor.g), shade(light.secondaryColor.b), 255 };
            MapOverlaySetColour(s->overlay, rgba);
            s->m_shadedOverlay = s->overlay;
            memcpy(s->m_shadeKey, key, sizeof(key));
        }
    }
    return strength;
}

} // namespace

float ShadowUpdate (HShadow s, HModel model, const MathVec3 & position, uint32_t plane, float seconds, float scale, float cameraDistance, bool * drawn) {
    // Set at the start so that the early returns report false. True means the model was advanced
    // here, so the caller must not step its animation again in this frame.
    if (drawn)
        *drawn = false;
    s->position = position;
    const float strength = ShadowUpdateFade(s, seconds, cameraDistance);
    // The fade has already set the overlay's colour for strength 0, so placing and drawing are
    // left out, and the model is not advanced.
    if (strength == 0)
        return 0;
    if (s->index < 0) {
        // A shadow that has become a blob still has the projected one's rectangle; the reset gives
        // the overlay its round size once.
        if (s->reset) {
            ShadowSetBlob(s, model);
            s->reset = false;
        }
        Place(s, plane);
        return strength;
    }
    ShadowRenderProjected(s, model, plane, seconds, scale);
    if (drawn)
        *drawn = true;
    return strength;
}

void ShadowFadeOut (HShadow s, float seconds) {
    s->alpha = 1;
    // A rate per second: a fade over 2 seconds lowers alpha by 0.5 each second. The test avoids a
    // division by 0.
    s->fadeRate = seconds > 0 ? 1 / seconds : 0;
}

void ShadowFocusStep (AgentId focus) {
    MathVec3 point = {};
    // Without a record for the focus agent the distances are taken from the origin.
    if (const AvAgent * record = ManagerFindAgent(focus))
        point = record->GetPosition();
    if (!s_shadows.empty() && s_transitionArray.empty())
        ShadowProximityStart(point);
}

void ShadowProximityStart (const MathVec3 & point) {
    const std::vector<ShadowObject *> & sorted = SortedByDistance(point);
    const std::vector<int> & target = HandOut(sorted);
    for (size_t i = 0; i < sorted.size(); ++i) {
        ShadowObject * s = sorted[i];
        // Only shadows whose group changes fade. If one at detail 3 moves up from tenth to ninth
        // place, two are affected: it and the one it displaces.
        if (s->group == target[i])
            continue;
        s->m_inProximityTransition = true;
        s->alpha = 1;
        s->fadeRate = SHADOW_TRANSITION_RATE;
        s->pendingGroup = target[i];
        // The slot is only promised here. The shadow that holds it keeps drawing into it until its
        // fade is over.
        if (target[i] >= 0)
            ++s_groups[(size_t)target[i]].promised;
        s_transitionArray.push_back(s);
    }
}

void ShadowProximityFinish () {
    // The first entry speaks for the rest, as they started together at alpha 1 with the same rate.
    if (s_transitionArray.empty() || s_transitionArray.front()->m_inProximityTransition)
        return;
    // All slots go back before any is taken. With nine of nine in use, the shadow moving in could
    // otherwise find the pool empty.
    for (ShadowObject * s : s_transitionArray) {
        ShadowReturnIndex(s);
        s->reset = true;
    }
    for (ShadowObject * s : s_transitionArray) {
        s->index = ShadowTakeIndex(s->pendingGroup);
        // If the pool runs out after all, the shadow becomes a blob and does not keep a group
        // without a slot.
        s->group = s->index >= 0 ? s->pendingGroup : -1;
        s->pendingGroup = -1;
        // Starts from nothing with a negative rate, so the following updates raise alpha to 1.
        s->alpha = 0;
        s->fadeRate = -SHADOW_TRANSITION_RATE;
        // Either kind starts afresh: a blob is rebuilt, a projected shadow
        // measured again (the extent it had before would keep its overlay
        // round).
        s->reset = true;
        s->m_inProximityTransition = false;
        SetLayerTexture(s);
    }
    s_transitionArray.clear();
    for (Group & g : s_groups)
        g.promised = 0;
}

void ShadowAssignGroups (const MathVec3 & point) {
    // The new order replaces any transition under way; its promises must be gone before slots are
    // dealt out here.
    ShadowClearTransitions();
    // Copies: setting a layer's texture below may ask for the lists again.
    const std::vector<ShadowObject *> sorted = SortedByDistance(point);
    const std::vector<int> target = HandOut(sorted);
    std::vector<std::pair<ShadowObject *, int>> moved;
    for (size_t i = 0; i < sorted.size(); ++i) {
        ShadowObject * s = sorted[i];
        if (s->group == target[i])
            continue;
        // A blob has no measured extent, so the reset makes its first projected update measure
        // from zero. The reset further down does the reverse and has the blob sized.
        if (s->group < 0)
            s->reset = true;
        ShadowReturnIndex(s);
        s->group = -1;
        if (target[i] < 0)
            s->reset = true;
        else
            moved.push_back({ s, target[i] });
    }
    // A second pass for the same reason as in ShadowProximityFinish: slots given up by later
    // entries must be back in the pool before one is taken.
    for (auto & [s, group] : moved) {
        s->index = ShadowTakeIndex(group);
        s->group = s->index >= 0 ? group : -1;
    }
    for (ShadowObject * s : sorted)
        SetLayerTexture(s);
}

bool ShadowIsProjected (HShadow shadow) {
    return shadow->index >= 0;
}

void ShadowShutdown () {
    ShadowClearTransitions();
    // The shadows stay their owners' to destroy.
    s_shadows.clear();
    // Swapping with an empty list gives back the memory, which clear would keep for reuse.
    std::vector<KeyedShadow>().swap(s_keyed);
    std::vector<KeyedShadow>().swap(s_keyedScratch);
    std::vector<ShadowObject *>().swap(s_sorted);
    std::vector<int>().swap(s_handedOut);
    s_groups.clear();
    CloseTargets();
    CloseSharedTarget();
    HandleCloseSafe(s_blobTexture);
    s_blobTexture = nullptr;
    s_drawList.ArraySetCount(0);
    s_initialized = false;
    // Matches the empty group list, so the next ShadowSetDetail above 0 counts as a change and
    // builds the groups again.
    s_detail = 0;
}
