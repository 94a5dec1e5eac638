// The overlays a skill icon lays over itself: marks, glows, the charge
// sweep, the cast bar, the hot-key digit, the recharge clock, the
// download veil, the disabled wash and the requirement marks. Each kind
// shares one image list among all its frames, from the first frame of the
// kind to the end of the frame system.
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmclock.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/rand.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// As a blink time this means no blinking: SkillImageBlinkTick leaves an infinite time alone.
constexpr float INF = std::numeric_limits<float>::infinity();
// Sixteen images at this step make one full turn of an animation per second.
constexpr float ANIMATION_STEP = 1 / 16.0f;
constexpr unsigned ANIMATION_IMAGES = 16;
constexpr uint32_t MOUSE_ALL = 0xffffffff;

// The image size is that of one cell in the art: 64 by 64 cells in 256 by 256 art give the 16
// images of the charge and glow lists. The count may be less than the art could hold.
struct ListDef {
    uint32_t format;
    uint32_t blend;
    uint32_t flags;
    FrameDims image;
    FrameDims art;
    FileId file;
    unsigned count;
};

// The caller keeps the returned list in one of the statics below and gives it up through
// CloseList.
HFrameImageList CreateList (const ListDef & d) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(d.file, path);
    return FrameImageListCreate(d.format, d.blend, d.flags, d.image, d.art, path, d.count);
}

// The static marks by child id, with their image: children 0 and 10 show
// two images of one art in lists of their own.
struct MarkDef {
    int32_t child;
    ListDef list;
    unsigned image;
};
const MarkDef s_marks[] = {
    { GM_CTL_SKILL_IMAGE_CHILD_MARK_0, { GR_FORMAT_ARGB8888, 7, 0x19A, { 32, 32 }, { 64, 64 }, 157942, 4 }, 3 },
    { GM_CTL_SKILL_IMAGE_CHILD_MARK_5, { GR_FORMAT_ARGB4444, 7, 0x180, { 56, 56 }, { 64, 64 }, 265557, 1 }, 0 },
    { GM_CTL_SKILL_IMAGE_CHILD_HOVER, { GR_FORMAT_DXTL, 14, 0x100180, { 64, 64 }, { 64, 64 }, SKILL_IMAGE_HOVER_FILE, 1 }, 0 },
    { GM_CTL_SKILL_IMAGE_CHILD_MARK_10, { GR_FORMAT_ARGB8888, 7, 0x19A, { 32, 32 }, { 64, 64 }, 157942, 4 }, 1 },
    { GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT, { GR_FORMAT_DXTL, 14, 0x100180, { 64, 64 }, { 64, 64 }, SKILL_IMAGE_HIGHLIGHT_FILE, 1 }, 0 },
    { GM_CTL_SKILL_IMAGE_CHILD_SELECTED, { GR_FORMAT_ARGB4444, 7, 0x19A, { 56, 56 }, { 64, 64 }, 265562, 1 }, 0 },
};
constexpr unsigned MARK_KINDS = sizeof(s_marks) / sizeof(s_marks[0]);
// Runs parallel to s_marks: list k belongs to row k. Each stays null until a frame of its kind
// first draws.
HFrameImageList s_markLists[MARK_KINDS];

// The charge and glow lists must hold ANIMATION_IMAGES images, because Animate wraps at that
// number and its index goes straight to the list.
const ListDef s_chargeList = { GR_FORMAT_DXT1, 13, 0x18A, { 64, 64 }, { 256, 256 }, SKILL_IMAGE_CHARGE_FILE, 16 };
const ListDef s_glowList = { GR_FORMAT_DXTL, 14, 0x100180, { 64, 64 }, { 256, 256 }, SKILL_IMAGE_GLOW_FILE, 16 };
// The 22 images answer to the indices 0 to 21 that SkillImageHotKeyImage can return.
const ListDef s_hotKeyList = { GR_FORMAT_DXT3, 7, 0x0A, { 24, 24 }, { 128, 128 }, 143032, 22 };
const ListDef s_downloadList = { GR_FORMAT_DXT5, 7, 0x19A, { 56, 56 }, { 64, 64 }, 257172, 1 };
const ListDef s_providedList = { GR_FORMAT_ARGB8888, 7, 0x19A, { 32, 32 }, { 128, 64 }, 164476, 6 };
const ListDef s_requiredList = { GR_FORMAT_ARGB8888, 7, 0x19A, { 32, 32 }, { 128, 64 }, 164477, 6 };
const ListDef s_weaponList = { GR_FORMAT_DXT5, 7, 0x19A, { 21, 64 }, { 128, 128 }, 158160, 9 };
const ListDef s_failedList = { GR_FORMAT_ARGB8888, 7, 0x19A, { 56, 56 }, { 64, 64 }, 158162, 1 };
constexpr FileId UNAVAILABLE_FILE = 122685;
constexpr uint32_t UNAVAILABLE_TINT = 0x80FFFFFF;

// Shared by all frames of a kind, made at the first rebuild that needs them and closed on the
// class's end message. A list that could not be made stays null and is tried again at the next
// rebuild.
HFrameImageList s_chargeImages;
HFrameImageList s_glowImages;
HFrameImageList s_hotKeyImages;
HFrameImageList s_downloadImages;
HFrameImageList s_unavailableImages;
HFrameImageList sm_providedComboLinkImageList;
HFrameImageList sm_requiredComboLinkImageList;
HFrameImageList sm_requiredWeaponTypeImageList;
HFrameImageList sm_requirementsFailedImageList;

// Nulling the static matters as much as closing it: the procedures make a list whenever they find
// null, and would otherwise draw with a closed handle.
void CloseList (HFrameImageList * list) {
    HandleCloseSafe(*list);
    *list = nullptr;
}

// The frame's record lives in the slot that hdr.param points to. Null comes back when there is no
// slot, before the create message and after the destroy message, and the procedures then pass the
// message to FrameDefProc.
template <class T>
T * Rec (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<T *>(*hdr.param) : nullptr;
}

// Fills the frame's empty slot with a copy of init. A second create on the same frame would lose
// the first record, hence the assert.
template <class T>
T * Allocate (const FrameMsgHdr & hdr, const T & init) {
    ASSERT(!*hdr.param);
    T * r = new (ALLOC(sizeof(T))) T(init);
    *hdr.param = r;
    return r;
}

// Clears the slot so that Rec finds nothing afterwards. It does not close handles kept inside the
// record; a procedure with such handles closes them first.
template <class T>
void Free (const FrameMsgHdr & hdr) {
    if (T * r = Rec<T>(hdr)) {
        r->~T();
        FREE(r);
        *hdr.param = nullptr;
    }
}

// Bit 0 of invalidLayers stands for content layer 0, where most of the overlays draw. Content
// added while that bit is clear would go to a layer that is not being rebuilt.
bool Layer0 (void * msg) {
    return (static_cast<const FrameMsgUpdateContent *>(msg)->invalidLayers & 1) != 0;
}

const MathRect & RectOf (void * msg) {
    return static_cast<const FrameMsgUpdateContent *>(msg)->rect;
}

// Together with a random first image this puts icons made at the same moment out of step with each
// other.
float RandomTimer () {
    return RandomFloat() * ANIMATION_STEP;
}

// An animated image: advances one image every sixteenth of a second.
struct Animation {
    unsigned image;
    float timer;
};

// Moves on by one image at most and drops any time left over, so a long tick does not skip images:
// an elapsed 0.2 seconds gives one new image, not three. Image 15 is followed by image 0. True
// tells the caller to redraw.
bool Animate (Animation * a, float elapsed) {
    a->timer += elapsed;
    if (a->timer < ANIMATION_STEP)
        return false;
    a->image = (a->image + 1) % ANIMATION_IMAGES;
    a->timer = 0;
    return true;
}

// A textured quad whose corners and texture rectangle change in place.
// The animated overlays keep theirs and add them to their content on each
// rebuild; an animation step rewrites the vertices and rebuilds nothing,
// so a steady frame makes no models.
struct Quad {
    // Both handles belong to the quad and are closed by QuadTerm.
    HGrDynaset geometry;
    HGrModel model;
    const HandleObject * material; // the model's, to see a page change
};

// The field order must match QUAD_FVF: three floats of position, then two of texture coordinates.
struct QuadVertex {
    float x, y, z;
    float u, v;
};
constexpr uint32_t QUAD_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
// The layer of the frames' own content models.
constexpr uint32_t QUAD_MODEL_LAYER = 6;

// Makes the quad's model over the material when missing, or moves it to
// a new material. False when the graphics core gives none (logged).
bool QuadPrepare (Quad * q, HGrMaterial material) {
    // Geometry and model are made once and kept. If the model fails after the geometry was made,
    // the geometry stays in the quad, and the next call goes on from there.
    if (!q->geometry) {
        q->geometry = GrDynasetCreate(QUAD_FVF, 0);
        if (!q->geometry) {
            LogMsg(2, "Controls: no geometry for a skill overlay");
            return false;
        }
        // Two triangles over the corners in the order QuadWrite fills them: 0 bottom left, 1
        // bottom right, 2 top left, 3 top right. Both run the same way round, so they face the
        // same side.
        static const uint16_t s_indices[6] = { 0, 2, 1, 1, 2, 3 };
        GrDynasetSetIndices(q->geometry, 6, s_indices);
    }
    // Images of one list may share a material, so the object behind the handle is compared and the
    // model is changed just when it differs. The pointer is kept for this comparison and holds no
    // reference.
    const HandleObject * object = HandleGet(material, GR_KEY_MATERIAL);
    if (!q->model) {
        HGrGeoset geoset = reinterpret_cast<HGrGeoset>(q->geometry);
        q->model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        if (!q->model) {
            LogMsg(2, "Controls: no model for a skill overlay");
            return false;
        }
        GrModelSetLayer(q->model, QUAD_MODEL_LAYER);
    } else if (object != q->material)
        GrModelSetMaterial(q->model, 0, material);
    q->material = object;
    return true;
}

// The rectangle (content units, y up) showing the texture from pos over
// dims (v down), as the frames' image content maps it; snapped to pixels
// as their material content is.
void QuadWrite (Quad * q, const MathRect & rect, const MathVec2 & pos, const MathVec2 & dims, bool snap) {
    // Needs the geometry, so QuadPrepare must have succeeded first. The corners are copied because
    // snapping changes them in place and the caller's rectangle must stay as it was.
    float r[4] = { rect.x0, rect.y0, rect.x1, rect.y1 };
    if (snap)
        FrameSnapRect(r);
    auto * v = static_cast<QuadVertex *>(GrDynasetLockVertices(q->geometry, 4));
    // The bottom corners take the larger v, since y runs up and v runs down. With pos.y 0.5 and
    // dims.y 0.25 the bottom edge reads v 0.75 and the top edge 0.5.
    v[0] = { r[0], r[1], 0, pos.x, pos.y + dims.y };
    v[1] = { r[2], r[1], 0, pos.x + dims.x, pos.y + dims.y };
    v[2] = { r[0], r[3], 0, pos.x, pos.y };
    v[3] = { r[2], r[3], 0, pos.x + dims.x, pos.y };
    // The bounds come from the corners after snapping, so they fit the vertices just written.
    GrDynasetUnlockVertices(q->geometry, { r[0], r[1], 0 }, { r[2], r[3], 0 });
}

// Adds the quad's model to the frame's content under rebuild. The frame
// gives each added model its opacity: the model starts opaque.
void QuadAdd (Quad * q, FrameId frame) {
    if (!q->model)
        return;
    GrModelSetAlpha(q->model, 255);
    // The vertices are already in content units. The world transform is reset before the model
    // takes it, or a scale left by other drawing, such as that of the recharge clock, would carry
    // over.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(q->model, 0);
    FrameAddModelContent(frame, 1, &q->model, 0);
}

// Leaves the quad empty, so a second call finds nothing to close and QuadPrepare could build it
// anew.
void QuadTerm (Quad * q) {
    HandleCloseSafe(q->model);
    HandleCloseSafe(q->geometry);
    *q = {};
}

// The fraction is kept within 0 to 1 by the set message; ChargeLayOut relies on that to keep both
// parts inside the rectangle.
struct ChargeSweep {
    FrameId frame;
    float fraction;
    Animation animation;
    SkillImageBlink blink;
    // The two parts of the sweep and the rectangle they were last laid
    // out in; empty until the first rebuild.
    Quad parts[2];
    MathRect rect;
};

struct HotKey {
    FrameId frame;
    uint32_t key;
};

struct Download {
    FrameId frame;
    FileId file;
};

// The rectangle is that of the last rebuild. Ticks bring none of their own, so the in-place layout
// reads it from here.
struct Glow {
    FrameId frame;
    Animation animation;
    Quad quad;
    MathRect rect;
};

// The clock and the model are both owned here and given up on the destroy message.
struct Recharge {
    FrameId frame;
    GmClock clock;
    HGrModel model;
    // True while the frame is subscribed to ticks. It stops new times from subscribing a second
    // time.
    bool ticking;
};

struct Requirements {
    FrameId frame;
    SkillImageRequirements marks;
};

// For overlays with no state of their own. That the record exists is what counts: it tells the
// procedure that the frame is between its create and destroy messages.
struct FrameOnly {
    FrameId frame;
};

// An image of a list drawn over the rectangle on a content layer.
void AddImage (FrameId frame, const MathRect & rect, HFrameImageList list, unsigned image, uint32_t layer) {
    if (list)
        FrameAddImageContent(frame, rect, list, image, layer, nullptr);
}

} // namespace

// One procedure serves all the static marks and tells them apart by child id, looked up in s_marks
// at each rebuild. A child id without a row draws nothing. Another mark needs just a new row, as
// s_markLists takes its size from the table.
int32_t GmCtlSkillImageMarkProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            // Comes for the class and not for one frame, so it returns before any record is looked
            // up.
            for (HFrameImageList & list : s_markLists)
                CloseList(&list);
            return 0;
        case FRAME_MSG_CREATE:
            Allocate<FrameOnly>(hdr, { hdr.frameId });
            break;
        case FRAME_MSG_DESTROY:
            Free<FrameOnly>(hdr);
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            if (!Rec<FrameOnly>(hdr) || !Layer0(msg))
                break;
            const int32_t child = FrameGetChildId(hdr.frameId);
            for (unsigned k = 0; k < MARK_KINDS; ++k) {
                if (s_marks[k].child != child)
                    continue;
                // Made on first need, so a kind of mark that is not shown costs no list.
                if (!s_markLists[k])
                    s_markLists[k] = CreateList(s_marks[k].list);
                AddImage(hdr.frameId, RectOf(msg), s_markLists[k], s_marks[k].image, 0);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// nextBlink is the time left at which the state next flips. A blink of 10 seconds stays off until
// 4 are left; one of 3 seconds flips on its first tick. Zero or less starts nothing, and infinity
// is kept as no blinking.
void SkillImageBlinkStart (SkillImageBlink * blink, float seconds) {
    blink->secondsLeft = std::max(0.0f, seconds);
    blink->nextBlink = std::min(seconds, 4.0f);
    blink->on = false;
}

// Returns true when the state may have changed and the caller must redraw. The blinking quickens
// as time runs out, and the state ends on and stays on until the next start.
bool SkillImageBlinkTick (SkillImageBlink * blink, float elapsed) {
    // Written as a negated comparison so that NaN stops here too. It also keeps a finished blink
    // from reporting its end again.
    if (!(blink->secondsLeft > 0) || std::isinf(blink->secondsLeft))
        return false;
    blink->secondsLeft -= elapsed;
    if (blink->secondsLeft <= 0) {
        blink->on = true;
        return true;
    }
    if (blink->secondsLeft > blink->nextBlink)
        return false;
    blink->on = !blink->on;
    // The next flip is an eighth of the remaining time away, kept between 1/16 and 1/3 of a
    // second. At 4 seconds left, 0.5 is cut to 1/3; at 1.6 the step is 0.2, so the next flip comes
    // at 1.4; at 0.4, 0.05 is raised to 1/16.
    const float step = std::max(blink->secondsLeft * 0.125f, ANIMATION_STEP);
    blink->nextBlink = std::max(0.0f, blink->secondsLeft - std::min(step, 1 / 3.0f));
    return true;
}

namespace {

// The sweep's two parts in its rectangle: the image over the charged
// fraction from the bottom, the image's first row stretched over the rest;
// while it blinks on, the whole of it the first row. A part with nothing
// to cover is empty.
bool ChargeLayOut (ChargeSweep * c) {
    // False means that nothing could be laid out, for want of the list, the image or the quads.
    // The caller then adds no content or asks for a rebuild.
    if (!s_chargeImages)
        return false;
    MathVec2 size, pos;
    HGrMaterial material = FrameImageListGetImage(s_chargeImages, c->animation.image, &size, &pos);
    if (!material)
        return false;
    // Both parts show the same image, so they share one material. Its handle is closed right
    // after, before the result is looked at, so that the failing path closes it too.
    const bool ready = QuadPrepare(&c->parts[0], material) && QuadPrepare(&c->parts[1], material);
    HandleClose(material);
    if (!ready)
        return false;
    const MathRect & r = c->rect;
    // The height of the charged part. For a rectangle 64 high from 0 and a fraction of 0.25, d is
    // 16: part 0 covers 0 to 16 with the first quarter of the image's rows, and part 1 covers 16
    // to 64.
    const float d = c->blink.on ? 0 : (r.y1 - r.y0) * c->fraction;
    QuadWrite(&c->parts[0], { r.x0, r.y0, r.x1, d > 0 ? r.y0 + d : r.y0 }, pos, { size.x, size.y * c->fraction }, true);
    // A texture height of 0 is what stretches the first row. At a fraction of 1, y0 + d reaches y1
    // and this part closes to no height; while the blink is on, d is 0 and it covers the whole
    // rectangle.
    QuadWrite(&c->parts[1], { r.x0, r.y0 + d, r.x1, r.y0 + d < r.y1 ? r.y1 : r.y0 + d }, pos, { size.x, 0 }, true);
    return true;
}

// A new image, blink state or fraction: laid out again in place once the
// sweep has its parts, else drawn by the next rebuild.
void ChargeRedraw (ChargeSweep * c) {
    // Before the first rebuild there are no models and no rectangle to lay out in, so the frame is
    // asked to rebuild layer 0. The same path serves when the in-place layout fails.
    if (!c->parts[0].model || !c->parts[1].model || !ChargeLayOut(c))
        FrameInvalidateLayers(c->frame, 1);
}

} // namespace

// The first switch handles the life of the class and the frame, the second the messages that need
// a record. The create message runs through both and still reaches FrameDefProc, as does the
// destroy message, by then without a record.
int32_t GmCtlSkillImageChargeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            CloseList(&s_chargeImages);
            return 0;
        case FRAME_MSG_CREATE:
            // A new sweep is fully charged, with no blink running, and starts at a random image.
            Allocate<ChargeSweep>(hdr, { hdr.frameId, 1, { RandomRange(0, ANIMATION_IMAGES), RandomTimer() }, { INF, 0, false }, {}, {} });
            FrameSubscribe(hdr.frameId, FRAME_MSG_TICK);
            break;
        case FRAME_MSG_DESTROY:
            // The parts are closed while the record still exists; Free gives back the memory
            // alone.
            if (ChargeSweep * c = Rec<ChargeSweep>(hdr))
                for (Quad & part : c->parts)
                    QuadTerm(&part);
            Free<ChargeSweep>(hdr);
            break;
        default:
            break;
    }
    ChargeSweep * c = Rec<ChargeSweep>(hdr);
    if (!c)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_OVERLAY_MSG_SET: {
            // Values out of range are clamped before the comparison, so 1.2 sent to a full sweep
            // changes nothing and causes no redraw.
            const float fraction = std::clamp(*static_cast<const float *>(msg), 0.0f, 1.0f);
            if (fraction != c->fraction) {
                c->fraction = fraction;
                ChargeRedraw(c);
            }
            return 0;
        }
        case GM_CTL_SKILL_OVERLAY_MSG_SET2:
            ASSERT(msg);
            SkillImageBlinkStart(&c->blink, *static_cast<const float *>(msg));
            return 0;
        case FRAME_MSG_TICK: {
            const float elapsed = static_cast<const FrameMsgTick *>(msg)->smoothed;
            // Both clocks must move on every tick, so the blink is advanced even when the
            // animation already asks for a redraw. One redraw then shows both changes.
            bool redraw = Animate(&c->animation, elapsed);
            redraw |= SkillImageBlinkTick(&c->blink, elapsed);
            if (redraw)
                ChargeRedraw(c);
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            if (!Layer0(msg))
                return 0;
            if (!s_chargeImages)
                s_chargeImages = CreateList(s_chargeList);
            if (!s_chargeImages)
                return 0;
            // Kept for the ticks that follow, which lay out the sweep again without a rebuild.
            c->rect = RectOf(msg);
            if (!ChargeLayOut(c))
                return 0;
            // A rebuild starts from empty content, so the kept models are added again each time.
            for (Quad & part : c->parts)
                QuadAdd(&part, hdr.frameId);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The value to show now and its change per second. With 1.5 of 2 seconds left and a maximum of
// 10000, the value is 7500 and the rate -5000, which empties the bar in the 1.5 seconds that
// remain.
SkillImageCastBar SkillImageCastBarFor (float remaining, float total, uint32_t maximum) {
    // Tested ahead of the total, so an endless cast shows a full, still bar whatever its total is.
    if (std::isinf(remaining) && remaining > 0)
        return { maximum, 0 };
    // Turns away zero, negative, NaN and infinite totals before the division below.
    if (!(total > 0) || !std::isfinite(total))
        return { 0, 0 };
    const double value = std::floor((double)remaining / total * maximum);
    // The clamp comes before the conversion to unsigned: a negative time left gives 0, and more
    // time left than the total gives the maximum.
    return { (uint32_t)std::clamp(value, 0.0, (double)maximum), -(float)maximum / total };
}

// The overlay draws nothing itself. It owns a progress bar as its child and turns the cast times
// into a value and a rate, and the bar then moves by itself until the next times arrive.
int32_t GmCtlSkillImageCastBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    constexpr uint32_t CAST_BAR_MAXIMUM = 10000;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            Allocate<FrameOnly>(hdr, { hdr.frameId });
            const FrameId bar = FrameCreate(hdr.frameId, FRAME_STYLE_PARENT_RELAYOUT, 0, UiCtlProgressRectProc, nullptr, nullptr);
            if (FrameIsValid(bar)) {
                FrameSetMouseFlags(bar, 0, MOUSE_ALL);
                // Numbers travel in the message pointer itself, not behind it, so the null pointer
                // in the next message sets the current value to 0.
                FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, reinterpret_cast<void *>((uintptr_t)CAST_BAR_MAXIMUM), nullptr);
                FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURR, nullptr, nullptr);
            }
            break;
        }
        case FRAME_MSG_DESTROY:
            Free<FrameOnly>(hdr);
            break;
        default:
            break;
    }
    if (!Rec<FrameOnly>(hdr))
        return FrameDefProc(hdr, msg, result);
    // Looked up for each message instead of being stored. If the bar could not be made this is
    // null, and the handlers below do nothing.
    const FrameId bar = FrameGetChild(hdr.frameId, 0);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_OVERLAY_MSG_SET:
            if (bar && msg)
                FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t) * static_cast<const uint32_t *>(msg)), nullptr);
            return 0;
        case GM_CTL_SKILL_OVERLAY_MSG_SET2: {
            if (!bar || !msg)
                return 0;
            const auto * t = static_cast<const GmCtlSkillImageTimes *>(msg);
            uint32_t current = 0, maximum = 0;
            FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURR, nullptr, &current);
            FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_MAX, nullptr, &maximum);
            const SkillImageCastBar target = SkillImageCastBarFor(t->remaining, t->total, maximum);
            // A finite time left without a usable total means there is no cast to show: the bar is
            // emptied and stopped, without a flash.
            if (!std::isinf(t->remaining) && !(t->total > 0)) {
                FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURR, nullptr, nullptr);
                CtlProgressSetRate(bar, 0);
                return 0;
            }
            // A running cast only falls, so a target above the current value means a new or
            // extended cast. The flash must be decided before the new value is set.
            if (current < target.value)
                FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_FLASH, nullptr, nullptr);
            FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURR, reinterpret_cast<void *>((uintptr_t)target.value), nullptr);
            // The message takes a pointer to a writable float, which a member of the const target
            // cannot give.
            float rate = target.rate;
            FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_RATE, &rate, nullptr);
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            if (!bar)
                return 0;
            MathVec2 pos, size;
            FrameGetRects(hdr.frameId, &pos, &size, nullptr, nullptr);
            MathVec2 measured;
            FrameMeasure(&measured, bar, { 0, 0 });
            const float pixel = FrameGetPixelScale();
            const float width = 0.85f * size.x;
            // The bar sits 4 percent up from the bottom, rounded down to a whole pixel: a height
            // of 56 at a pixel scale of 1 gives 2.24, so 2. A scale of 0 would divide by zero, so
            // y is then 0.
            const float y = pixel > 0 ? std::floor(size.y * 0.04f / pixel) * pixel : 0;
            // Centred across 85 percent of the width, as high as the bar measures itself.
            FrameSetRect(bar, { (size.x - width) * 0.5f, y }, { width, measured.y });
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmCtlSkillImageUnavailableProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            CloseList(&s_unavailableImages);
            return 0;
        case FRAME_MSG_CREATE:
            Allocate<FrameOnly>(hdr, { hdr.frameId });
            break;
        case FRAME_MSG_DESTROY:
            Free<FrameOnly>(hdr);
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            if (!Rec<FrameOnly>(hdr) || !Layer0(msg))
                break;
            if (!s_unavailableImages) {
                // This list starts blank and is filled from a texture, unlike those of CreateList.
                // One image is allocated in its life, which is the image 0 that the draw below
                // asks for.
                s_unavailableImages = FrameImageListCreateBlank(GR_FORMAT_DXT1, 7, 0x19A, { 56, 56 });
                if (s_unavailableImages) {
                    const unsigned image = FrameImageListAllocImage(s_unavailableImages);
                    wchar_t path[FILE_ID_PATH_CHARS];
                    FileMakeIdPath(UNAVAILABLE_FILE, path);
                    if (HGrTexture texture = GrTextureCreateFromFile(path, 16)) {
                        FrameImageListUpdateImage(s_unavailableImages, image, texture, { 0, 0 }, 0, 0);
                        HandleClose(texture);
                    }
                }
            }
            if (!s_unavailableImages)
                return 0;
            HGrModel model = nullptr;
            // Called directly and not through AddImage, because the model is needed for the tint.
            FrameAddImageContent(hdr.frameId, RectOf(msg), s_unavailableImages, 0, 0, &model);
            if (model) {
                const uint32_t tint = UNAVAILABLE_TINT;
                GrModelSetColor(model, &tint);
                // Closes the handle handed out above; the frame's content goes on drawing the
                // model.
                HandleClose(model);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Keys 49 to 57 and 96 to 104 share images 0 to 8, keys 48 and 95 share image 9, and keys 32 to 43
// take images 10 to 21. So 50 and 97 both give 1, and 43 gives 21. Any other key gives -1, which
// the caller must test before using it as an index.
int32_t SkillImageHotKeyImage (uint32_t key) {
    if (key >= 49 && key <= 57)
        return (int32_t)(key - 49);
    if (key >= 96 && key <= 104)
        return (int32_t)(key - 96);
    if (key == 48 || key == 95)
        return 9;
    if (key >= 32 && key <= 43)
        return (int32_t)(key - 32 + 10);
    return -1;
}

int32_t GmCtlSkillImageHotKeyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            CloseList(&s_hotKeyImages);
            return 0;
        case FRAME_MSG_CREATE:
            Allocate<HotKey>(hdr, { hdr.frameId, GM_CTL_SKILL_IMAGE_NO_KEY });
            break;
        case FRAME_MSG_DESTROY:
            Free<HotKey>(hdr);
            break;
        default:
            break;
    }
    HotKey * k = Rec<HotKey>(hdr);
    if (!k)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_OVERLAY_MSG_SET: {
            // The key is the pointer's own value, so a null msg is key 0.
            const uint32_t key = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            ASSERT(key <= GM_CTL_SKILL_IMAGE_NO_KEY);
            if (key != k->key) {
                k->key = key;
                // Reached on a real change alone; sending the same key again costs no rebuild.
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        }
        // Asks for the size of one image, or less where less is offered: 40 by 16 gives 24 by 16.
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = { std::min(m->width, 24.0f), std::min(m->height, 24.0f) };
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            if (!Layer0(msg))
                return 0;
            // Tested before the list is made, so a frame whose key has no image neither draws nor
            // loads anything.
            const int32_t image = SkillImageHotKeyImage(k->key);
            if (image < 0)
                return 0;
            if (!s_hotKeyImages)
                s_hotKeyImages = CreateList(s_hotKeyList);
            AddImage(hdr.frameId, RectOf(msg), s_hotKeyImages, (unsigned)image, 0);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Covers an icon until its file is in the archive. The timer asks for the file again and again,
// and the fade that follows the file's arrival also ends the frame.
int32_t GmCtlSkillImageDownloadProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    constexpr uint32_t TIMER_CHECK = 0;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            CloseList(&s_downloadImages);
            return 0;
        case FRAME_MSG_CREATE: {
            // The create message points to the creation parameter, and that parameter's pointer
            // value is the file id itself.
            const FileId file = (FileId) reinterpret_cast<uintptr_t>(*static_cast<void **>(msg));
            ASSERT(file);
            Allocate<Download>(hdr, { hdr.frameId, file });
            FrameSetTimer(hdr.frameId, TIMER_CHECK, 1);
            break;
        }
        case FRAME_MSG_DESTROY:
            Free<Download>(hdr);
            break;
        default:
            break;
    }
    Download * d = Rec<Download>(hdr);
    if (!d)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_TIMER:
            // A timer is set anew after each miss. Once the file is there none is set, so the fade
            // is started a single time, and FRAME_FADE_DESTROY removes the frame at its end.
            if (ArchiveHasFile(nullptr, d->file, 0))
                FrameFade(hdr.frameId, 1, 0, 1.5f, FRAME_FADE_DESTROY);
            else
                FrameSetTimer(hdr.frameId, TIMER_CHECK, 1);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (!Layer0(msg))
                return 0;
            if (!s_downloadImages)
                s_downloadImages = CreateList(s_downloadList);
            AddImage(hdr.frameId, RectOf(msg), s_downloadImages, 0, 0);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

// The glow's current image over its rectangle, in place.
bool GlowLayOut (Glow * g) {
    // Works as ChargeLayOut does with a single quad, and without snapping. The material handle is
    // closed on both outcomes, since the quad's model was given the material in QuadPrepare.
    if (!s_glowImages)
        return false;
    MathVec2 size, pos;
    HGrMaterial material = FrameImageListGetImage(s_glowImages, g->animation.image, &size, &pos);
    if (!material)
        return false;
    const bool ready = QuadPrepare(&g->quad, material);
    HandleClose(material);
    if (ready)
        QuadWrite(&g->quad, g->rect, pos, size, false);
    return ready;
}

} // namespace

int32_t GmCtlSkillImageGlowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            CloseList(&s_glowImages);
            return 0;
        case FRAME_MSG_CREATE:
            Allocate<Glow>(hdr, { hdr.frameId, { RandomRange(0, ANIMATION_IMAGES), RandomTimer() }, {}, {} });
            FrameSubscribe(hdr.frameId, FRAME_MSG_TICK);
            break;
        case FRAME_MSG_DESTROY:
            // The quad's handles must go before Free takes the record that holds them.
            if (Glow * g = Rec<Glow>(hdr))
                QuadTerm(&g->quad);
            Free<Glow>(hdr);
            break;
        default:
            break;
    }
    Glow * g = Rec<Glow>(hdr);
    if (!g)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_TICK:
            // The order of the tests carries the work: Animate runs on every tick, the layout
            // follows on a new image if a model exists, and a rebuild is asked for when there is
            // no model yet or the layout fails.
            if (Animate(&g->animation, static_cast<const FrameMsgTick *>(msg)->smoothed) && (!g->quad.model || !GlowLayOut(g)))
                FrameInvalidateLayers(hdr.frameId, 1);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (!Layer0(msg))
                return 0;
            if (!s_glowImages)
                s_glowImages = CreateList(s_glowList);
            // Must be set before GlowLayOut, which reads it.
            g->rect = RectOf(msg);
            if (GlowLayOut(g))
                QuadAdd(&g->quad, hdr.frameId);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Uses no image list, so it has no class message to handle. The clock's model belongs to the
// frame, is kept through its life and is added to the content at each rebuild.
int32_t GmCtlSkillImageRechargeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            Recharge * r = Allocate<Recharge>(hdr, { hdr.frameId, {}, nullptr, false });
            GmClockInit(&r->clock, 0);
            // Made in a unit square, so one model fits every frame size; the rebuild scales it to
            // the rectangle.
            r->model = GmClockCreateModel(&r->clock, { 0, 0, 1, 1 });
            break;
        }
        case FRAME_MSG_DESTROY:
            if (Recharge * r = Rec<Recharge>(hdr)) {
                HandleCloseSafe(r->model);
                GmClockTerm(&r->clock);
            }
            Free<Recharge>(hdr);
            break;
        default:
            break;
    }
    Recharge * r = Rec<Recharge>(hdr);
    if (!r)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_OVERLAY_MSG_SET: {
            const auto * t = static_cast<const GmCtlSkillImageTimes *>(msg);
            if (!t)
                return 0;
            // With a total of 8 and 3 left, 5 have elapsed. More time left than the total would be
            // negative and becomes 0; two infinite times give NaN, which fails the comparison and
            // becomes 0 as well.
            float elapsed = t->total - t->remaining;
            if (!(elapsed > 0) || t->total == t->remaining)
                elapsed = 0;
            // The upper bound serves a negative time left: a total of 8 with -1 left gives 9, cut
            // to 8.
            GmClockSetTimes(&r->clock, std::min(elapsed, t->total), t->total);
            if (!r->ticking) {
                r->ticking = true;
                FrameSubscribe(hdr.frameId, FRAME_MSG_TICK);
            }
            return 0;
        }
        case FRAME_MSG_TICK:
            if (!GmClockAdvance(&r->clock, static_cast<const FrameMsgTick *>(msg)->smoothed)) {
                // The flag and the subscription are settled before the parent hears of the end. A
                // parent that answers with new times then starts the ticks again, which a flag
                // still set would prevent.
                r->ticking = false;
                FrameUnsubscribe(hdr.frameId, FRAME_MSG_TICK);
                FrameNotifyParent(hdr.frameId, GM_CTL_SKILL_OVERLAY_NOTIFY_DONE, 0, nullptr);
            }
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const MathRect & rect = RectOf(msg);
            // An empty rectangle would scale the clock to nothing, so no content is added. The
            // negated comparisons catch NaN too.
            if (!Layer0(msg) || !r->model || !(rect.x1 > rect.x0) || !(rect.y1 > rect.y0))
                return 0;
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            // The unit square takes the rectangle's size through the world transform, which must
            // be set before the model takes it: a rectangle of 64 by 48 scales by 64 and 48.
            GrTransformScale3(GR_TRANSFORM_WORLD, { rect.x1 - rect.x0, rect.y1 - rect.y0, 1 });
            GrModelSetTransform(r->model, 0);
            HGrModel model = r->model;
            FrameAddModelContent(hdr.frameId, 1, &model, 0);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Draws up to four marks, on two layers: the failed wash on layer 0, the combo and weapon marks on
// layer 5. Each of the four has its own list, made when that mark is first drawn.
int32_t GmCtlSkillImageRequirementsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_TERM:
            CloseList(&sm_providedComboLinkImageList);
            CloseList(&sm_requiredComboLinkImageList);
            CloseList(&sm_requiredWeaponTypeImageList);
            CloseList(&sm_requirementsFailedImageList);
            return 0;
        case FRAME_MSG_CREATE:
            // SKILL_COMBO_NONE for a combo and the number of weapon types for the weapon mean no
            // mark, so a new frame shows none of these three.
            Allocate<Requirements>(hdr, { hdr.frameId, { SKILL_COMBO_NONE, SKILL_COMBO_NONE, SKILL_STIPULATIONS_WEAPON_TYPES, 1 } });
            break;
        case FRAME_MSG_DESTROY:
            Free<Requirements>(hdr);
            break;
        default:
            break;
    }
    Requirements * q = Rec<Requirements>(hdr);
    if (!q)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        // Here the set message reads: it reports the failed state through result and changes
        // nothing.
        case GM_CTL_SKILL_OVERLAY_MSG_SET:
            if (result)
                *static_cast<uint32_t *>(result) = q->marks.failed;
            return 0;
        case GM_CTL_SKILL_OVERLAY_MSG_SET2: {
            const auto * m = static_cast<const SkillImageRequirements *>(msg);
            ASSERT(m);
            ASSERT(m->weapon <= SKILL_STIPULATIONS_WEAPON_TYPES);
            // Tells the sender whether the marks differed from those shown. Equal marks leave the
            // content alone.
            uint32_t changed = 0;
            if (m->provided != q->marks.provided || m->requiredCombo != q->marks.requiredCombo || m->weapon != q->marks.weapon || m->failed != q->marks.failed) {
                q->marks = *m;
                FrameInvalidate(hdr.frameId);
                changed = 1;
            }
            if (result)
                *static_cast<uint32_t *>(result) = changed;
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            const MathRect & r = u->rect;
            ASSERT(r.x1 >= r.x0 && r.y1 >= r.y0);
            const float w = r.x1 - r.x0, h = r.y1 - r.y0;
            // The two layers are tested separately, as either may be rebuilt without the other. A
            // return on a clear bit 0 would lose the marks on layer 5.
            if ((u->invalidLayers & 1) && q->marks.failed) {
                if (!sm_requirementsFailedImageList)
                    sm_requirementsFailedImageList = CreateList(s_failedList);
                AddImage(hdr.frameId, r, sm_requirementsFailedImageList, 0, 0);
            }
            if (!(u->invalidLayers & (1u << 5)))
                return 0;
            const SkillImageRequirements & m = q->marks;
            // These bounds protect the table lookups below, which take the marks as indices
            // without a further check.
            ASSERT(m.provided <= SKILL_COMBO_NONE);
            ASSERT(m.requiredCombo < 5 || m.requiredCombo == SKILL_COMBO_NONE);
            ASSERT(m.weapon <= SKILL_STIPULATIONS_WEAPON_TYPES);
            if (m.provided < SKILL_COMBO_NONE) {
                // Maps the combo value to its place in the art: value 0 shows image 3, value 1
                // image 0. It needs an entry for each value below SKILL_COMBO_NONE.
                static const unsigned s_provided[6] = { 3, 0, 1, 2, 4, 5 };
                if (!sm_providedComboLinkImageList)
                    sm_providedComboLinkImageList = CreateList(s_providedList);
                // The top right corner, four sevenths of each side. In a frame of 56 by 56 that is
                // 24 to 56 both ways, 32 units, the size of the image.
                AddImage(hdr.frameId, { r.x1 - 4 * w / 7, r.y1 - 4 * h / 7, r.x1, r.y1 }, sm_providedComboLinkImageList, s_provided[m.provided], 5);
            }
            if (m.weapon < SKILL_STIPULATIONS_WEAPON_TYPES) {
                // Indexed by weapon type, so a new type needs an entry here as well as an image in
                // the list.
                static const unsigned s_weapon[9] = { 3, 0, 4, 2, 5, 7, 8, 6, 1 };
                if (!sm_requiredWeaponTypeImageList)
                    sm_requiredWeaponTypeImageList = CreateList(s_weaponList);
                // Along the left edge and taller than the frame: at 56 by 56 it is 21 wide and
                // runs from -8 to 56, which is the 21 by 64 of the image. It reaches below the
                // frame's bottom edge by a seventh of the height.
                AddImage(hdr.frameId, { 0, r.y1 - 8 * h / 7, 0.375f * w, r.y1 }, sm_requiredWeaponTypeImageList, s_weapon[m.weapon], 5);
            }
            // One value fewer than for the provided combo: 5 has no image here and the assert
            // above refuses it.
            if (m.requiredCombo < 5) {
                static const unsigned s_required[5] = { 3, 0, 1, 2, 4 };
                if (!sm_requiredComboLinkImageList)
                    sm_requiredComboLinkImageList = CreateList(s_requiredList);
                // The top left corner, mirroring the provided mark. It is added after the weapon
                // mark, whose rectangle it overlaps.
                AddImage(hdr.frameId, { 0, r.y1 - 4 * h / 7, 4 * w / 7, r.y1 }, sm_requiredComboLinkImageList, s_required[m.requiredCombo], 5);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
