// The hint window: one tip from the server or the client in the hint
// balloon's look, an item of the game view's hint queue, with a picture or
// the icon of a skill-bar skill beside its text.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/ui.h"

namespace {

// State of one hint window, allocated zeroed in FRAME_MSG_CREATE, kept through hdr.param and freed
// in FRAME_MSG_DESTROY. The window becomes visible only when two things have both happened, in
// either order: the display time is known, and the queue has shown the item.
struct Hint {
    FrameId frame;
    float displayTime; // 0 until known
    uint32_t kind;
    // Zeroed at creation, so the image sits on the right until FRAME_MSG_RECT_CHANGED finds the
    // window's centre in the left half.
    bool leftHalf;
};

constexpr int32_t CHILD_TEXT = 0;
constexpr int32_t CHILD_PICTURE = 1;
constexpr int32_t CHILD_SKILL = 2;
constexpr uint32_t HINT_TEXT_STYLE = 7;
constexpr uint32_t HINT_CLASS_FLAGS = 0x20;
constexpr uint32_t TIMER_SHOWN = 0;
constexpr uint32_t MSG_GET_DISPLAY_TIME = 73; // result: float
constexpr float PICTURE_SIZE = 96.0f;
constexpr float SKILL_ICON_SIZE = 64.0f;
constexpr float IMAGE_GAP = 4.0f;
constexpr float MEASURE_HEIGHT = 100000.0f;
constexpr uint32_t HINT_KIND_SKILL_FIRST = 6;
constexpr uint32_t HINT_SKILL_SLOTS = 8;

// Fades the window in and starts its countdown. The timer gets the same extra 1 that the fade
// takes, so a hint of 5 seconds times out after 6. Callers make sure displayTime is not 0.
void Show (Hint & h) {
    // Drops a countdown left from an earlier show, so the hint gets its full time again.
    FrameKillTimer(h.frame, TIMER_SHOWN);
    FrameFade(h.frame, 0, 1, 1, 0);
    FrameSetTimer(h.frame, TIMER_SHOWN, h.displayTime + 1);
    // Receivers get the address of a local copy: they cannot change the hint through it and must
    // read it during the broadcast.
    uint32_t kind = h.kind;
    FrameBroadcast(UI_MSG_HINT_SHOWN, &kind, nullptr);
    FrameActivate(h.frame);
}

// Used for both the timeout and the queue's hide. The timer goes first so that a hide cannot be
// followed by a timeout of the same window while it fades.
void FadeOut (FrameId frame) {
    FrameKillTimer(frame, TIMER_SHOWN);
    FrameFade(frame, 1, 0, 1, FRAME_FADE_DESTROY);
}

// The picture of an image file, or none (logged) when the file gives no
// texture or material.
void MakePicture (FrameId frame, uint32_t fileId) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 16);
    if (!texture) {
        LogMsg(1, L"Game view: the picture 0x%x of a hint has no texture", fileId);
        return;
    }
    const uint32_t texOp = 7, texFlags = 18;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 992, 0);
    // Closed before the material is tested, so the failure path releases the texture too.
    HandleClose(texture);
    if (!material) {
        LogMsg(1, L"Game view: the picture 0x%x of a hint has no material", fileId);
        return;
    }
    const MathVec2 size = { PICTURE_SIZE, PICTURE_SIZE };
    // The whole texture over the picture's 96 x 96 units.
    CtlImgImage image = { material, { 1, 1 }, { 0, 0 }, size };
    FrameCreate(frame, CTL_IMG_STYLE_FIT, CHILD_PICTURE, CtlImgProc, &image, nullptr);
    // The material is released only after FrameCreate has received it in the image record.
    HandleClose(material);
}

// The picture or the skill icon against the side nearer the screen's
// edge, then the text across the rest of the area; measuring reports what
// they take.
void Place (FrameId frame, const Hint & h, MathRect area, MathVec2 * occupied) {
    // Layout and measuring share this path so that the reported size matches the placement: a
    // non-null occupied picks the measuring calls, which gather into taken. The area is a copy,
    // narrowed step by step. Creation makes a picture or a skill icon, not both.
    const FrameId picture = FrameGetChild(frame, CHILD_PICTURE);
    const FrameId image = picture ? picture : FrameGetChild(frame, CHILD_SKILL);
    MathVec2 taken = { 0, 0 };
    if (image) {
        const float size = picture ? PICTURE_SIZE : SKILL_ICON_SIZE;
        // Done when measuring as well, so the image has its size before either margins call.
        FrameSetRect(image, { 0, 0 }, { size, size });
        const uint32_t side = h.leftHalf ? FRAME_MARGINS_LEFT : FRAME_MARGINS_RIGHT;
        if (occupied)
            FrameMarginsPlaceMeasure(image, FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_TOP | side, &area, &taken, nullptr);
        else
            FrameMarginsPlace(image, FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_TOP | side, &area, nullptr);
        // The gap comes off the same side as the image. An area 300 wide leaves the text 300 - 96
        // - 4 = 200 beside a picture and 300 - 64 - 4 = 232 beside a skill icon.
        if (occupied)
            FrameMarginsConsumeMeasure(IMAGE_GAP, side, &area, &taken);
        else
            FrameMarginsConsume(IMAGE_GAP, side, &area);
    }
    if (const FrameId text = FrameGetChild(frame, CHILD_TEXT)) {
        if (occupied)
            FrameMarginsPlaceMeasure(text, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, &area, &taken, nullptr);
        else
            FrameMarginsPlace(text, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, &area, nullptr);
    }
    if (occupied)
        *occupied = taken;
}

// Maps the window's centre to root coordinates and compares it with half the root's width. A
// centre exactly in the middle, such as 960 of 1920, counts as right.
bool LeftHalf (FrameId frame) {
    MathVec2 pos = {}, size = {}, parentSize = {};
    uint32_t align = 0;
    FrameGetRects(frame, &pos, &size, &parentSize, &align);
    MathVec2 centre = {};
    FrameMapPoint(&centre, frame, { size.x / 2.0f, size.y / 2.0f }, 0);
    MathVec2 root = {};
    FrameGetRootSize(&root);
    return centre.x < root.x / 2.0f;
}

} // namespace

// Asks the window by message, since its state is private to GmHintProc. The result stays 0 while
// the time is unknown, which is the case until a text without a given duration has been decoded.
float GmHintGetDisplayTime (FrameId hint) {
    float seconds = 0;
    FrameSendMessage(hint, MSG_GET_DISPLAY_TIME, nullptr, &seconds);
    return seconds;
}

// The class query is answered before any state is looked at; it names UiCtlHintProc as the base.
// Cases that break pass the message on to FrameDefProc as well, while those that return 0 keep it
// from the base.
int32_t GmHintProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        FrameClassQuery * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = UiCtlHintProc;
        *query->baseFlags = HINT_CLASS_FLAGS;
        return FrameDefProc(hdr, msg, result);
    }
    // Without a slot there is nowhere to keep state. Past this test the slot can still hold null,
    // so the cases below check h themselves.
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Hint * h = static_cast<Hint *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The message holds a pointer to the record, hence the double indirection.
            const UiMsgHint * record = msg ? static_cast<const UiMsgHint *>(*static_cast<void **>(msg)) : nullptr;
            h = static_cast<Hint *>(ALLOCZERO(sizeof(Hint)));
            h->frame = hdr.frameId;
            *hdr.param = h;
            FrameSetTextStyle(hdr.frameId, HINT_TEXT_STYLE);
            // Invisible until Show fades it in; a hint still waiting for its time must not be
            // seen.
            FrameSetOpacity(hdr.frameId, 0);
            // A window without a record keeps a display time of 0 and gets no children, so a show
            // request leaves it invisible.
            if (!record)
                break;
            h->kind = record->kind;
            // Set before the text child gets its text, so a decode notification arriving during
            // that call already sees it. 7500 ms gives 7.5; 0 leaves the time to be worked out
            // from the decoded text.
            h->displayTime = (float)record->durationMs / 1000.0f;
            // Kinds 6 .. 13 show the skill in skill-bar slot kind - 6 of
            // the controlled character; an empty slot leaves the text alone.
            const bool skillKind = record->kind >= HINT_KIND_SKILL_FIRST && record->kind < HINT_KIND_SKILL_FIRST + HINT_SKILL_SLOTS;
            // A skill kind ignores the record's picture even when the slot is empty. Kind 8, for
            // example, reads slot 8 - 6 = 2.
            if (skillKind) {
                uint32_t skill = 0, copy = 0;
                CharCliSkillGetHotKeyState(CharCliAgentGetControlled(), record->kind - HINT_KIND_SKILL_FIRST, &skill, &copy);
                if (skill)
                    if (const FrameId icon = FrameCreate(hdr.frameId, 0, CHILD_SKILL, GmCtlSkillImageProc, nullptr, nullptr)) {
                        FrameSetMouseFlags(icon, 0, 0xffffffff);
                        // The skill id travels as the pointer value itself, not as an address.
                        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)skill), nullptr);
                    }
            } else if (record->imageFileId) {
                MakePicture(hdr.frameId, record->imageFileId);
            }
            if (record->codedText && record->codedText[0]) {
                if (const FrameId text = FrameCreate(hdr.frameId, 0x300, CHILD_TEXT, CtlTextMlProc, nullptr, nullptr)) {
                    FrameSetMouseFlags(text, 0, 0xffffffff);
                    FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(record->codedText), nullptr);
                }
            }
            break;
        }
        case FRAME_MSG_DESTROY:
            FREE(h);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            if (h && note && note->childId == CHILD_TEXT && note->notifyId == CTL_TEXTML_NOTIFY_DECODED) {
                // A duration given by the record wins; the text decides only when there was none.
                if (h->displayTime == 0) {
                    TArray<wchar_t> decoded;
                    FrameSendMessage(note->frameId, CTL_TEXTML_MSG_GET_DECODED_TEXT, nullptr, &decoded);
                    // GmTextGetDisplayTime receives a bare pointer without a length, so the text
                    // needs a terminator.
                    decoded.ArrayAdd(L'\0');
                    h->displayTime = GmTextGetDisplayTime(decoded.Ptr());
                    // The queue may have shown this item while its time was unknown, and that
                    // request did nothing, so the show is made up for here. Otherwise the queue's
                    // later request does it.
                    if (GmQueueItemIsShown(hdr.frameId))
                        Show(*h);
                }
                return 0;
            }
            break;
        }
        case UI_FRAME_QUEUE_ITEM_SHOW:
            if (h && h->displayTime != 0)
                Show(*h);
            return 0;
        case UI_FRAME_QUEUE_ITEM_HIDE:
            if (msg)
                *static_cast<uint32_t *>(msg) = 0;
            FadeOut(hdr.frameId);
            return 0;
        case MSG_GET_DISPLAY_TIME:
            if (h && result)
                *static_cast<float *>(result) = h->displayTime;
            return 0;
        case FRAME_MSG_TIMER:
            if (msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_SHOWN) {
                FadeOut(hdr.frameId);
                // Only a timeout is reported to the parent; a hide is the queue's own request.
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
                return 0;
            }
            break;
        case FRAME_MSG_RECT_CHANGED:
            if (h) {
                const bool left = LeftHalf(hdr.frameId);
                // A move within the same half changes nothing inside the window, so the layout is
                // redone only when the image has to switch sides.
                if (left != h->leftHalf) {
                    h->leftHalf = left;
                    FrameInvalidateLayout(hdr.frameId);
                }
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (h)
                if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                    Place(hdr.frameId, *h, { 0, 0, layout->width, layout->height }, nullptr);
            return 0;
        case FRAME_MSG_MEASURE:
            if (h) {
                if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg)) {
                    // Measured with no bound on the height.
                    MathVec2 occupied = {};
                    Place(hdr.frameId, *h, { 0, 0, measure->width, MEASURE_HEIGHT }, &occupied);
                    if (measure->size)
                        *measure->size = occupied;
                }
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// True only when the queue made an item. A hidden hint display, a missing queue, a hint already
// queued and a failed add all give false.
bool GmViewAddHint (FrameId view, const UiMsgHint & hint) {
    if (GmViewGetHideByte(CONTROL_HINT) & (1u << SHOW_TYPE_HUD_PREF))
        return false;
    const FrameId queue = FrameGetChild(view, CONTROL_HINT);
    if (!queue) {
        LogMsg(1, L"Game view: hint %u has no hint queue to go to", hint.hintId);
        return false;
    }
    // The hint id serves as the item's code in the queue; GmViewRemoveHint finds it by the same
    // id. A hint already queued is left as it is, neither restarted nor updated.
    uint32_t code = hint.hintId;
    FrameId queued = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_FIND, &code, &queued);
    if (queued)
        return false;
    // The record goes by address and GmHintProc only reads it, which is why the const can be cast
    // away.
    UiFrameQueueAdd add{ 0, hint.hintId, GmHintProc, const_cast<UiMsgHint *>(&hint) };
    FrameId item = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &add, &item);
    return item != 0;
}

void GmViewRemoveHint (FrameId view, uint32_t hintId) {
    if (GmViewGetHideByte(CONTROL_HINT) & (1u << SHOW_TYPE_HUD_PREF))
        return;
    if (const FrameId queue = FrameGetChild(view, CONTROL_HINT))
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_REMOVE, &hintId, nullptr);
}
