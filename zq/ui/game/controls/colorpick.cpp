// The colour picker and its swatches.
#include "zq/ui/game/controls/colorpick.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Runs a grid of swatch buttons through two frame procedures, one for the picker and one for its
// swatches. The picker allocates one image per swatch in a list of its own, tints a copy of the
// shared shape into each and tells the swatches where to find the art and the list. A click on a
// swatch comes back to the picker as a child notification, which stores the index and passes it on
// to the parent. Each swatch picks its target scale while drawing and moves towards it on ticks,
// which ask for the next drawing.
constexpr FileId SWATCH_ART = GM_CTL_COLOR_PICK_ART;
constexpr unsigned SWATCH_IMAGES = 4;
constexpr unsigned SWATCH_SIDE = 32;
constexpr unsigned IMAGE_FRAME = 0;
constexpr unsigned IMAGE_FRAME_HIGHLIGHT = 2;
constexpr unsigned IMAGE_SHAPE = 3;
constexpr uint32_t SWATCH_BUTTON_STYLE = CTL_BTN_STYLE_CLICK_ON_PRESS | CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_RADIO;
// Messages 81 and 83 pass between picker and swatch only; 82 is taken by
// GM_CTL_COLOR_SWATCH_MSG_GET_LOOK in the header.
constexpr uint32_t SWATCH_MSG_SET = 81;
constexpr uint32_t SWATCH_MSG_GET_IMAGE = 83; // out unsigned
constexpr int32_t SWATCH_CHILD_HIGHLIGHT = 0;

// One image list shared by the pickers, loaded by the first class init and closed by the last
// class term. Swatches keep the address of this variable, not the handle, so they see null once it
// is closed.
HFrameImageList s_art;
unsigned s_artUsers;

// State of one picker. The colour count is fixed at creation and equals the number of children
// created, whose ids are the colour indexes 0 to count - 1. The selection is such an index or
// GM_CTL_COLOR_PICK_NONE. The picker owns the image list and closes it on destroy.
struct Picker {
    FrameId m_frame;
    uint32_t m_selection;
    uint32_t m_colorCount;
    HFrameImageList m_imageList;
    bool m_noneFirst;
    bool m_guildColors;
    uint32_t m_rows;
};

// Message 81's record.
struct SwatchSet {
    // Address of s_art; list below is the address of the picker's m_imageList. The swatch reads
    // both handles when it draws and skips those that are null.
    HFrameImageList * art;
    uint32_t unused;
    HFrameImageList * list;
    uint32_t none;
};

// State of one swatch. m_image is its index in the picker's list and stays the same for life; a
// new colour is painted into that image. Scale, target and velocity belong to the spring, and
// m_frameImage remembers the frame chosen by the last drawing.
struct Swatch {
    FrameId m_frame;
    HFrameImageList * m_art;
    unsigned m_image;
    HFrameImageList * m_list;
    bool m_none;
    float m_scale;
    float m_target;
    float m_velocity;
    unsigned m_frameImage;
};

// Guild colours are unpacked from the whole word. For an item dye, 0x051234 gives colour word
// 0x1234 and dye byte 5.
ConstColorAdjust Adjustment (const Picker & p, uint32_t color) {
    if (p.m_guildColors)
        return ConstColorUnpackGuild(color);
    return ConstItemColorUnpack(color & 0xffff, CONST_ITEM_FLAG_ALT_DYE, (color >> 16) & 0xff);
}

// Callers check the result, since a child may be absent.
FrameId SwatchOf (const Picker & p, uint32_t index) {
    return FrameGetChild(p.m_frame, (int32_t)index);
}

// Tints every swatch from the colours and checks the selection.
void Tint (Picker & p, const uint32_t * colors, uint32_t selection) {
    // A blank texture that receives the shape once and then serves as the master for all swatches.
    HGrTexture shape = GrTextureCreateModifiable(GR_FORMAT_DXT3, { SWATCH_SIDE, SWATCH_SIDE }, 0, 0);
    if (shape && s_art) {
        MathVec2 dims = {}, pos = {};
        if (HGrTexture bits = FrameImageListGetImageBits(s_art, IMAGE_SHAPE, &dims, &pos)) {
            const uint32_t rect[4] = { 0, 0, SWATCH_SIDE, SWATCH_SIDE };
            GrTextureBlt(shape, { 0, 0 }, bits, rect, 0, 0);
            HandleClose(bits);
        }
    }
    // The old swatch is unchecked before the new one is checked, so choosing the same index again
    // still ends checked.
    if (p.m_selection != GM_CTL_COLOR_PICK_NONE && p.m_selection < p.m_colorCount)
        if (const FrameId previous = SwatchOf(p, p.m_selection))
            CtlBtnSetChecked(previous, false);
    for (uint32_t i = 0; i < p.m_colorCount; ++i) {
        const FrameId swatch = SwatchOf(p, i);
        if (!swatch)
            continue;
        // Without colours the swatches keep the images they have, but still get the message below.
        if (shape && colors && p.m_imageList) {
            // The adjustment changes the texture it is given, so each swatch needs a fresh copy;
            // otherwise the second colour would be applied on top of the first.
            HGrTexture tinted = GrTextureDuplicate(shape);
            const ConstColorAdjust a = Adjustment(p, colors[i]);
            GrTextureAdjustColor(tinted, a.brightness, a.contrast, a.hue, a.saturation, a.value);
            unsigned image = 0;
            // The picker keeps no record of which image belongs to which swatch, so it asks.
            FrameSendMessage(swatch, SWATCH_MSG_GET_IMAGE, nullptr, &image);
            const uint32_t rect[4] = { 0, 0, SWATCH_SIDE, SWATCH_SIDE };
            FrameImageListUpdateRect(p.m_imageList, image, { 0, 0 }, tinted, rect, 0, 0);
            HandleClose(tinted);
        }
        // With noneFirst, swatch 0 is tinted like the others, but this flag stops it from drawing
        // the colour.
        SwatchSet set = { &s_art, 0, &p.m_imageList, p.m_noneFirst && i == 0 };
        FrameSendMessage(swatch, SWATCH_MSG_SET, &set, nullptr);
        // GM_CTL_COLOR_PICK_NONE is larger than any index, so it leaves every swatch unchecked.
        if (i == selection)
            CtlBtnSetChecked(swatch, true);
    }
    HandleCloseSafe(shape);
    p.m_selection = selection;
}

void Layout (const Picker & p, const FrameMsgLayout & l) {
    // Without a positive size or a colour there is nothing to place, and the children keep their
    // rectangles.
    if (l.width <= 0 || l.height <= 0 || !p.m_colorCount)
        return;
    uint32_t columns = 1;
    const float s = GmCtlColorPickCell(p.m_colorCount, p.m_rows, l.width, l.height, &columns);
    for (uint32_t j = 0; j < p.m_colorCount; ++j) {
        const FrameId swatch = SwatchOf(p, j);
        if (!swatch)
            continue;
        const float x = s * (float)(j % columns);
        // The first row gets the highest y. Seven colours in 2 rows on 300 x 200 make 4 columns of
        // side 75; swatch 5 is in column 1 of the second row, at x = 75 and y = 200 - 150 = 50.
        const float y = l.height - s * (float)(j / columns + 1);
        FrameSetRect(swatch, { x, y }, { s, s });
    }
}

// Handles the messages that need the picker's state; those not answered here go on to the default
// procedure.
int32_t PickerProc (Picker * p, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case GM_CTL_COLOR_PICK_MSG_GET:
            if (result)
                *static_cast<uint32_t *>(result) = p->m_selection;
            return 0;
        case GM_CTL_COLOR_PICK_MSG_SELECT: {
            const uint32_t index = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            // An index out of range leaves the selection alone, whereas
            // GM_CTL_COLOR_PICK_MSG_SET_COLORS turns one into no selection.
            if (index >= p->m_colorCount) {
                // Owners select from the server's colour ids.
                LogMsg(1, L"Colour picker: colour %u of %u; the selection stays", index, p->m_colorCount);
                return 0;
            }
            // Goes through the button's own click, so a click notification it sends takes the same
            // path as the player's and reaches the parent too.
            if (const FrameId swatch = SwatchOf(*p, index))
                FrameSendMessage(swatch, CTL_BTN_MSG_CLICK, nullptr, nullptr);
            // Stored here as well, so the index holds even when there is no swatch to click.
            p->m_selection = index;
            return 0;
        }
        case GM_CTL_COLOR_PICK_MSG_SET_COLORS: {
            const auto * c = static_cast<const GmCtlColorPickColors *>(msg);
            ASSERT(c);
            // Tint reads as many colours as there were at creation (at most 256), so the new array
            // must be at least that long.
            Tint(*p, c->colors, c->selection < p->m_colorCount ? c->selection : GM_CTL_COLOR_PICK_NONE);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // Child ids are colour indexes, so the id of the clicked swatch is the new selection.
            if (n && n->notifyId == CTL_BTN_NOTIFY_CLICK && n->childId >= 0 && (uint32_t)n->childId < p->m_colorCount) {
                p->m_selection = (uint32_t)n->childId;
                FrameNotifyParent(hdr.frameId, GM_CTL_COLOR_PICK_NOTIFY_SELECT, p->m_selection, nullptr);
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (msg)
                Layout(*p, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Picks the look from the button's present state, then draws the layers that are invalid. After
// creation the target scale changes only here, so a change of hover, focus or check starts the
// spring at the next drawing.
void SwatchDraw (Swatch & s, const FrameMsgUpdateContent & u) {
    const bool chosen = CtlBtnIsChecked(s.m_frame) || CtlBtnIsPushed(s.m_frame);
    const FrameId highlight = FrameGetChild(s.m_frame, SWATCH_CHILD_HIGHLIGHT);
    if (chosen || FrameIsMouseOver(s.m_frame) || FrameHasFocus(s.m_frame)) {
        FrameSetLayer(s.m_frame, 1);
        s.m_frameImage = IMAGE_FRAME_HIGHLIGHT;
        s.m_target = 1;
    } else {
        FrameSetLayer(s.m_frame, 0);
        s.m_frameImage = IMAGE_FRAME;
        s.m_target = GM_CTL_COLOR_SWATCH_SMALL;
    }
    if (highlight)
        FrameShow(highlight, chosen);
    // Scales about the centre of the rectangle: 40 wide at 0.85 gives 34, with 3 left free on each
    // side.
    const float w = (u.rect.x1 - u.rect.x0) * s.m_scale, h = (u.rect.y1 - u.rect.y0) * s.m_scale;
    const float cx = (u.rect.x0 + u.rect.x1) / 2, cy = (u.rect.y0 + u.rect.y1) / 2;
    const MathRect rect = { cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2 };
    // Bit 0x2 stands for content layer 1, the frame, and bit 0x1 for layer 0, the colour; each is
    // added only when its layer is invalid.
    if ((u.invalidLayers & 0x2) && s.m_art && *s.m_art)
        FrameAddImageContent(s.m_frame, rect, *s.m_art, s.m_frameImage, 1, nullptr);
    if ((u.invalidLayers & 0x1) && !s.m_none && s.m_list && *s.m_list)
        FrameAddImageContent(s.m_frame, rect, *s.m_list, s.m_image, 0, nullptr);
}

} // namespace

// For target 1, current 0.85, velocity 0 and t = 0.0375, x is 1 and k is 0.375; current becomes 1
// + 0.375 * (-0.15 - 0.15) = 0.8875 and velocity 1.5. A step of 0 seconds changes nothing.
void GmCtlColorSwatchSpring (float target, float t, float * current, float * velocity) {
    const float omega = 2 / GM_CTL_COLOR_SWATCH_SPRING;
    const float x = omega * t;
    // Approximates exp(-x); for a long step it falls towards 0, so the value settles at the target
    // instead of flying off.
    const float k = 1 / (1 + x + 0.5f * x * x + 0.16666667f * x * x * x);
    const float d = *current - target;
    // Taken from the old position and velocity, so it must be computed before either is written.
    const float b = (*velocity + omega * d) * t;
    *current = target + k * (d + b);
    *velocity = k * (*velocity - omega * b);
}

float GmCtlColorPickCell (uint32_t count, uint32_t rows, float width, float height, uint32_t * columns) {
    if (!rows)
        rows = 1;
    // Rounds up, so 7 colours in 2 rows need (7 + 1) / 2 = 4 columns. No colours still count as
    // one column, which keeps the division below valid.
    const uint32_t c = count ? (count + rows - 1) / rows : 1;
    if (columns)
        *columns = c;
    // Every row fits: the side is bounded by the height shared by the rows.
    return std::min(width / (float)c, height / (float)rows);
}

int32_t GmCtlColorPickProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // Only the first user loads the art; later ones just raise the count.
            if (!s_artUsers++) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(SWATCH_ART, path);
                s_art = FrameImageListCreate(17, 7, 0x192, { SWATCH_SIDE, SWATCH_SIDE }, { 128, 32 }, path, SWATCH_IMAGES);
            }
            return 0;
        case FRAME_MSG_CLASS_TERM:
            // The first test keeps an unmatched term from wrapping the count below zero.
            if (s_artUsers && !--s_artUsers) {
                HandleCloseSafe(s_art);
                s_art = nullptr;
            }
            return 0;
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            // msg points to the slot that holds the create parameter, hence the double
            // indirection.
            const auto * c = msg ? static_cast<const GmCtlColorPickCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(c && "msg.createParam");
            // Placement new on zeroed memory, so destroying it takes an explicit destructor call
            // and FREE, not delete.
            Picker * p = new (ALLOCZERO(sizeof(Picker))) Picker{};
            p->m_frame = hdr.frameId;
            p->m_selection = GM_CTL_COLOR_PICK_NONE;
            // A null colour array counts as no colours, so no swatches are made and nothing reads
            // through it.
            p->m_colorCount = c->colors ? c->count : 0;
            // The limit applies before the children are made, so the count, the child ids and the
            // check of the selection below all agree.
            if (p->m_colorCount > GM_CTL_COLOR_PICK_MAX_COLORS) {
                LogMsg(1, L"Colour picker: %u colours; the first %u show", p->m_colorCount, GM_CTL_COLOR_PICK_MAX_COLORS);
                p->m_colorCount = GM_CTL_COLOR_PICK_MAX_COLORS;
            }
            p->m_noneFirst = c->noneFirst != 0;
            p->m_guildColors = c->guildColors != 0;
            p->m_rows = c->rows ? c->rows : 1;
            *hdr.param = p;
            // The picker is already stored in the frame's parameter, so messages that arrive while
            // the children are created find it.
            p->m_imageList = FrameImageListCreateBlank(GR_FORMAT_DXT3, 7, 0x192, { SWATCH_SIDE, SWATCH_SIDE });
            for (uint32_t i = 0; i < p->m_colorCount; ++i) {
                // The image index itself travels as the pointer value; the swatch casts it back
                // when it is created. Without a list it is 0.
                void * image = reinterpret_cast<void *>((uintptr_t)(p->m_imageList ? FrameImageListAllocImage(p->m_imageList) : 0));
                FrameCreate(hdr.frameId, 0, (int32_t)i, GmCtlColorSwatchProc, image, nullptr);
            }
            // Has to follow the loop, because it reaches the images through the swatches.
            Tint(*p, c->colors, c->selection < p->m_colorCount ? c->selection : GM_CTL_COLOR_PICK_NONE);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_DESTROY:
            if (auto * p = static_cast<Picker *>(*hdr.param)) {
                HandleCloseSafe(p->m_imageList);
                p->~Picker();
                FREE(p);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    // Before creation and after destroy there is no picker, and messages take the default path.
    auto * p = hdr.param ? static_cast<Picker *>(*hdr.param) : nullptr;
    if (!p)
        return FrameDefProc(hdr, msg, result);
    return PickerProc(p, hdr, msg, result);
}

int32_t GmCtlColorSwatchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * q = static_cast<FrameClassQuery *>(msg);
            *q->baseProc = CtlBtnProc;
            // Added to the style, so bits already set there stay.
            if (q->style)
                *q->style |= SWATCH_BUTTON_STYLE;
            // The button has no label: the create parameter is the image.
            if (q->baseParam)
                *q->baseParam = nullptr;
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            const unsigned image = msg ? (unsigned)reinterpret_cast<uintptr_t>(*static_cast<void **>(msg)) : 0;
            Swatch * s = new (ALLOCZERO(sizeof(Swatch))) Swatch{};
            s->m_frame = hdr.frameId;
            s->m_image = image;
            // Scale and target start equal with no velocity, so ticks do nothing until a drawing
            // changes the target.
            s->m_scale = s->m_target = GM_CTL_COLOR_SWATCH_SMALL;
            *hdr.param = s;
            const FrameId highlight = FrameCreate(hdr.frameId, 0, SWATCH_CHILD_HIGHLIGHT, UiCtlAnimSelectionProc, nullptr, nullptr);
            if (highlight) {
                // Hidden until a drawing finds the swatch checked or pushed.
                FrameShow(highlight, false);
                FrameSetLayer(highlight, 2);
                FrameSetMouseFlags(highlight, 0, 0xffffffff);
            }
            // The spring advances only on ticks, so without this the swatch would never change
            // size.
            FrameSubscribe(hdr.frameId, FRAME_MSG_TICK);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_DESTROY:
            // The image goes with the picker's list.
            if (auto * s = static_cast<Swatch *>(*hdr.param)) {
                s->~Swatch();
                FREE(s);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        // This message and the margins below are answered here and do not reach the button's
        // procedure.
        case FRAME_MSG_ADD_ELEMENT:
            return 0;
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        default:
            break;
    }
    auto * s = hdr.param ? static_cast<Swatch *>(*hdr.param) : nullptr;
    if (!s)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case SWATCH_MSG_SET: {
            const auto * set = static_cast<const SwatchSet *>(msg);
            ASSERT(set);
            s->m_art = set->art;
            s->m_list = set->list;
            s->m_none = set->none != 0;
            // The images may have been repainted under the same index, so the swatch is redrawn
            // even if the pointers are unchanged.
            FrameInvalidate(hdr.frameId);
            return 0;
        }
        case GM_CTL_COLOR_SWATCH_MSG_GET_LOOK:
            if (result) {
                const FrameId highlight = FrameGetChild(hdr.frameId, SWATCH_CHILD_HIGHLIGHT);
                *static_cast<GmCtlColorSwatchLook *>(result) = { s->m_scale, s->m_target, s->m_frameImage, !s->m_none, highlight && FrameIsShown(highlight) };
            }
            return 0;
        case SWATCH_MSG_GET_IMAGE:
            if (result)
                *static_cast<unsigned *>(result) = s->m_image;
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            // Leaves the switch instead of returning, so the default procedure gets the message as
            // well.
            SwatchDraw(*s, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_LAYOUT:
            if (const FrameId highlight = FrameGetChild(hdr.frameId, SWATCH_CHILD_HIGHLIGHT)) {
                const auto * l = static_cast<const FrameMsgLayout *>(msg);
                // The highlight covers the swatch's whole frame, whatever the current scale.
                FrameSetRect(highlight, { 0, 0 }, { l->width, l->height });
            }
            break;
        case FRAME_MSG_TICK: {
            const float t = msg ? static_cast<const FrameMsgTick *>(msg)->smoothed : 0;
            // Velocity counts too: a swatch passing exactly through its target is still moving.
            if (s->m_scale != s->m_target || s->m_velocity != 0) {
                GmCtlColorSwatchSpring(s->m_target, t, &s->m_scale, &s->m_velocity);
                // The spring only creeps closer, so near the target it is set to the exact value;
                // this ends the redraws, after one last drawing at the final size.
                if (std::abs(s->m_scale - s->m_target) < 1e-4f && std::abs(s->m_velocity) < 1e-3f) {
                    s->m_scale = s->m_target;
                    s->m_velocity = 0;
                }
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
