// The unlock blurb: a tooltip-look panel with the unlocked thing's
// picture, a title, its name and description, shown in turn by the game
// view's unlock queue; it posts a chat line when it shows and fades out
// after its reading time.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/comm/comm.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cwchar>

namespace {

// One timer per blurb: StartShowing sets it, FadeOut kills it, and its firing ends the display.
constexpr uint32_t TIMER_SHOWN = 0;
constexpr uint32_t MSG_GET_SECONDS = 73; // result: float
constexpr float FADE_SECONDS = 1;
constexpr float PICTURE_GAP = 8;
constexpr float TITLE_GAP = 2;
constexpr uint32_t NAME_COLOR = 0xffffeab8;
constexpr unsigned CODED_NAME_CHARS = 128;

// Rows are indexed by the GM_UNLOCK_ type, so their order has to follow those constants. The
// picture's child id differs from type to type; Measure, Layout and the tick handler find the
// picture through this row.
struct TypeRow {
    uint32_t title;
    uint32_t chat;
    int32_t picture; // child id
    float pictureWidth;
};
const TypeRow s_types[GM_UNLOCK_TYPES] = {
    { 55785, 55786, 1, 64 },
    { 1154, 1157, 0, 52 },
    { 1155, 1158, 3, 64 },
    { 1156, 1159, 2, 64 },
};
constexpr float PICTURE_HEIGHT = 64;

// The hero unlock record (UI_MSG_HERO_UNLOCK_ADDED): the hero and its
// appearance.
struct HeroRecord {
    uint32_t heroId;
    uint32_t reserved;
    uint32_t appearance[2];
};

// The state of one blurb, allocated in FRAME_MSG_CREATE, kept in the frame's hdr.param and deleted
// in FRAME_MSG_DESTROY.
struct Blurb {
    FrameId frame;
    uint32_t type;
    // Showing needs both this time and the queue's show message, in either order. While it is 0
    // the show message does nothing and TimeKnown starts the display later.
    float seconds; // 0 until known
};

// Packs a plain number into the message pointer itself, for receivers that take the value and do
// not dereference it.
void * AsMsg (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

// A text left out (null or empty) leaves the child empty.
void SetCoded (FrameId blurb, int32_t child, const wchar_t coded[]) {
    if (!coded || !coded[0])
        return;
    if (const FrameId f = FrameGetChild(blurb, child))
        CtlTextMlSetCodedText(f, coded);
}

// Text id 0 means no text and becomes null, which SetCoded and the description check in Create
// both accept.
const wchar_t * Encoded (uint32_t textId) {
    return textId ? TextEncode(textId) : nullptr;
}

// Runs once the display time is known and the queue shows the blurb. Each call restarts the timer
// and the fade-in and posts the chat line, so it belongs only on those two paths.
void StartShowing (Blurb & b) {
    FrameKillTimer(b.frame, TIMER_SHOWN);
    FrameFade(b.frame, 0, 1, FADE_SECONDS, 0);
    // The fade-in is added on top of the reading time: a blurb with 8.5 seconds gets a timer of
    // 9.5, leaving the full 8.5 after it has become opaque.
    FrameSetTimer(b.frame, TIMER_SHOWN, b.seconds + FADE_SECONDS);
    // The name is read back from the child, which gives the four unlock types one path here and
    // spares Blurb a copy of its own.
    TArray<wchar_t> name;
    name.ArraySetAlloc(CODED_NAME_CHARS, 0);
    if (const FrameId f = FrameGetChild(b.frame, GM_UNLOCK_BLURB_CHILD_NAME))
        CtlTextMlGetCodedText(f, &name);
    // A name that is missing, empty or not valid coded text posts no chat line; the blurb itself
    // still shows.
    if (name.Count() && name[0] && TextValidateCoded(name.Ptr()))
        CommCliPostCodedText(GM_UNLOCK_BLURB_CHAT_CHANNEL, TextEncodeFormat(s_types[b.type].chat, 10, name.Ptr(), 0));
    FrameActivate(b.frame);
}

// Stores the time before testing the queue. A blurb still waiting its turn keeps it, and
// UI_FRAME_QUEUE_ITEM_SHOW then starts the display at once.
void TimeKnown (Blurb & b, float seconds) {
    b.seconds = seconds;
    if (GmQueueItemIsShown(b.frame) && FrameIsValid(b.frame))
        StartShowing(b);
}

// The type decides how data is read: a hero or account record, or just a leading id word for
// missions and skills. It also indexes s_types, so it must be below GM_UNLOCK_TYPES. When no
// picture child is made, Measure and Layout give the whole width to the texts.
void CreatePicture (Blurb & b, uint32_t type, const void * data) {
    const FrameId frame = b.frame;
    const uint32_t * words = static_cast<const uint32_t *>(data);
    switch (type) {
        case GM_UNLOCK_HERO: {
            const HeroRecord & hero = *static_cast<const HeroRecord *>(data);
            const FrameId doll = FrameCreate(frame, 0xd000, s_types[type].picture, GmDollProc, nullptr, nullptr);
            if (!doll)
                return;
            FrameAddClass(doll, UiCtlBackgroundProc, 1);
            const MathVec3 origin = { 0, 0, 0 };
            if (HComposite composite = CompositeCreateMonster(hero.appearance[0], hero.appearance[1], &origin, nullptr, nullptr)) {
                GmDollModel record = { composite, nullptr };
                FrameSendMessage(doll, GM_DOLL_MSG_SET_MODEL, &record, nullptr);
                // Gives up this function's own handle, which must stay open until the doll has
                // received the model message.
                HandleClose(composite);
            } else {
                // The doll child exists even without a model, so Measure and Layout still reserve
                // the picture's width.
                LogMsg(2, "Gm: hero %u unlocked without a model", hero.heroId);
            }
            // The doll is handed the blurb's opacity by message. The create handler has already
            // set that to 0, so the doll starts out unseen like the rest.
            const float opacity = FrameGetOpacity(frame);
            FrameSendMessage(doll, 78, const_cast<float *>(&opacity), nullptr);
            const uint32_t all[2] = { 0xffffffff, 1 };
            FrameSendMessage(doll, 72, const_cast<uint32_t *>(all), nullptr);
            const uint32_t look[3] = { 0, 0, 14 };
            FrameSendMessage(doll, 77, const_cast<uint32_t *>(look), nullptr);
            const uint32_t pose[2] = { 3, 1 };
            FrameSendMessage(doll, 82, const_cast<uint32_t *>(pose), nullptr);
            // The ticks let FRAME_MSG_TICK pass the changing opacity on to the doll during the
            // fades; the other picture types do not subscribe.
            FrameSubscribe(frame, FRAME_MSG_TICK);
            return;
        }
        case GM_UNLOCK_ACCOUNT: {
            const auto & record = *static_cast<const GmUnlockAccountRecord *>(data);
            // A record without a model file shows no picture.
            if (!record.modelFile) {
                LogMsg(2, "Gm: account unlock %u without a picture", record.row);
                return;
            }
            HGrTexture texture = CompositeLoadUiTextureFile(record.modelFile);
            // Returning before the picture child is created means that no width is reserved for
            // it.
            if (!texture) {
                LogMsg(2, "Gm: account unlock %u: model %u has no picture", record.row, record.modelFile);
                return;
            }
            const uint32_t texOp = 7, texFlags = 0x12;
            CtlImgImage image = {};
            image.material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3e0, 0);
            HandleClose(texture);
            image.texDims = { 1, 1 };
            image.texPos = { 0, 0 };
            image.size = { s_types[type].pictureWidth, PICTURE_HEIGHT };
            if (const FrameId picture = FrameCreate(frame, 0x2000, s_types[type].picture, CtlImgProc, nullptr, nullptr))
                FrameSendMessage(picture, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
            HandleCloseSafe(image.material);
            return;
        }
        case GM_UNLOCK_MISSION:
            // This message carries a pointer to the mission id, while the skill image below takes
            // the id itself in the pointer argument.
            if (const FrameId art = FrameCreate(frame, 0x2000, s_types[type].picture, UiMissionArtProc, nullptr, nullptr))
                FrameSendMessage(art, UI_MISSION_ART_MSG_SET_MISSION, const_cast<uint32_t *>(&words[0]), nullptr);
            return;
        case GM_UNLOCK_SKILL:
            if (const FrameId icon = FrameCreate(frame, 0, s_types[type].picture, GmCtlSkillImageProc, nullptr, nullptr))
                FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, AsMsg(words[0]), nullptr);
            return;
        default:
            return;
    }
}

// Builds the children first and fills in the texts afterwards, because SetCoded looks its target
// up by child id. create.data is read only during this call; nothing in Blurb points to it later.
void Create (Blurb & b, const GmUnlockBlurbCreate & create) {
    const FrameId frame = b.frame;
    const TypeRow & row = s_types[create.type];
    if (const FrameId title = FrameCreate(frame, 0x80300, GM_UNLOCK_BLURB_CHILD_TITLE, CtlTextMlProc, nullptr, nullptr)) {
        FrameSetTextStyle(title, 9);
        CtlTextMlSetCodedText(title, TextEncode(row.title));
    }
    if (const FrameId name = FrameCreate(frame, 0x80300, GM_UNLOCK_BLURB_CHILD_NAME, CtlTextMlProc, nullptr, nullptr)) {
        FrameSetTextStyle(name, 8);
        CtlTextMlSetTextColor(name, NAME_COLOR);
        FrameSetUserData(name, create.type);
    }
    if (const FrameId description = FrameCreate(frame, 0x300, GM_UNLOCK_BLURB_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr))
        FrameSetTextStyle(description, 0);
    for (int32_t child : { GM_UNLOCK_BLURB_CHILD_TITLE, GM_UNLOCK_BLURB_CHILD_NAME, GM_UNLOCK_BLURB_CHILD_DESCRIPTION }) {
        if (const FrameId f = FrameGetChild(frame, child))
            FrameSetMouseFlags(f, 0, 0xffffffff);
    }
    CreatePicture(b, create.type, create.data);
    const uint32_t * words = static_cast<const uint32_t *>(create.data);
    const wchar_t * name = nullptr;
    const wchar_t * description = nullptr;
    switch (create.type) {
        case GM_UNLOCK_HERO: {
            // The first word of the record is HeroRecord's heroId.
            const ConstHeroClientData & hero = ConstHeroGetClientData(words[0]);
            name = Encoded(hero.nameTextId);
            SetCoded(frame, GM_UNLOCK_BLURB_CHILD_NAME, name);
            description = Encoded(hero.descriptionTextId);
            break;
        }
        case GM_UNLOCK_ACCOUNT: {
            const auto & record = *static_cast<const GmUnlockAccountRecord *>(create.data);
            // The account record brings ready coded text instead of text ids, so it is validated
            // before use. Text that fails becomes null: an invalid name leaves its child empty, an
            // invalid description gives the shortest display time.
            name = record.name && TextValidateCoded(record.name) ? record.name : nullptr;
            SetCoded(frame, GM_UNLOCK_BLURB_CHILD_NAME, name);
            description = record.description && record.description[0] && TextValidateCoded(record.description) ? record.description : nullptr;
            break;
        }
        // Missions set no description, so they take the shortest display time below.
        case GM_UNLOCK_MISSION: {
            const MissionClientData & mission = ConstMissionGetClientData(words[0]);
            SetCoded(frame, GM_UNLOCK_BLURB_CHILD_NAME, Encoded(mission.nameTextId));
            break;
        }
        case GM_UNLOCK_SKILL: {
            SetCoded(frame, GM_UNLOCK_BLURB_CHILD_NAME, Encoded(ConstSkillGetData(words[0]).NameText()));
            description = GmSkillGetDescriptionRange(words[0]);
            break;
        }
        default:
            break;
    }
    // With a description, seconds stays 0 until the text control reports it decoded, as the time
    // depends on the decoded length. Without one no such report is awaited, so the time has to be
    // set here or the blurb would never start.
    if (description && description[0]) {
        SetCoded(frame, GM_UNLOCK_BLURB_CHILD_DESCRIPTION, description);
    } else {
        // Without a description the blurb shows for the shortest time.
        b.seconds = GM_UNLOCK_BLURB_MIN_SECONDS;
    }
}

// Returns the measured width and stores the whole size. A missing child gives zeros, so Measure
// can add heights without checking.
float Width (FrameId f, float width, MathVec2 * size) {
    *size = { 0, 0 };
    if (f)
        FrameMeasure(size, f, { width, 0 });
    return size->x;
}

// Title and name set the base width, the description may widen it, and the picture comes on top.
// With a title of 120, a name of 150 and enough room, the description is measured at 200; if it
// takes 190, a 64 wide picture makes the total 190 + 64 + 8 = 262.
MathVec2 Measure (const Blurb & b, float available) {
    MathVec2 title, name, description;
    float width = std::max(Width(FrameGetChild(b.frame, GM_UNLOCK_BLURB_CHILD_TITLE), available, &title), Width(FrameGetChild(b.frame, GM_UNLOCK_BLURB_CHILD_NAME), available, &name));
    float height = title.y + name.y + 4;
    // The description is measured last because its limit depends on the title and name; the floor
    // of 200 keeps short names from squeezing it into a narrow column.
    width = std::max(width, Width(FrameGetChild(b.frame, GM_UNLOCK_BLURB_CHILD_DESCRIPTION), std::max(width, 200.0f), &description));
    height += FrameGetTextHeight(b.frame) + description.y;
    if (FrameGetChild(b.frame, s_types[b.type].picture))
        width += s_types[b.type].pictureWidth + PICTURE_GAP;
    // The height never falls below the picture's, even when the texts are short or the picture is
    // absent.
    return { width, std::max(height, PICTURE_HEIGHT) };
}

// All children are placed in turn against the same shrinking margins, so the order of the calls is
// the order on screen: picture at the left, then title, name and description downwards.
void Layout (const Blurb & b, float w, float h) {
    MathRect margins = { 0, 0, w, h };
    if (const FrameId picture = FrameGetChild(b.frame, s_types[b.type].picture)) {
        FrameMarginsParams p = {};
        p.inputMask = 9;
        p.width = s_types[b.type].pictureWidth;
        p.height = PICTURE_HEIGHT;
        FrameMarginsPlace(picture, 0x94, &margins, &p);
        FrameMarginsConsume(PICTURE_GAP, FRAME_MARGINS_LEFT, &margins);
    }
    if (const FrameId f = FrameGetChild(b.frame, GM_UNLOCK_BLURB_CHILD_TITLE))
        FrameMarginsPlace(f, 0x130, &margins, nullptr);
    FrameMarginsConsume(TITLE_GAP, FRAME_MARGINS_TOP, &margins);
    if (const FrameId f = FrameGetChild(b.frame, GM_UNLOCK_BLURB_CHILD_NAME))
        FrameMarginsPlace(f, 0x130, &margins, nullptr);
    // One text line of space between name and description. Measure adds the same height, so the
    // two must change together.
    FrameMarginsConsume(FrameGetTextHeight(b.frame), FRAME_MARGINS_TOP, &margins);
    if (const FrameId f = FrameGetChild(b.frame, GM_UNLOCK_BLURB_CHILD_DESCRIPTION))
        FrameMarginsPlace(f, 0x60, &margins, nullptr);
}

// Used both when the time runs out and when the queue hides the blurb early. Killing the timer
// keeps an early hide from being followed by a second fade and a late notification.
void FadeOut (FrameId frame) {
    FrameKillTimer(frame, TIMER_SHOWN);
    FrameFade(frame, 1, 0, FADE_SECONDS, 1);
}

} // namespace

float GmUnlockBlurbDisplaySeconds (unsigned chars) {
    return std::max(1.0f + 0.075f * (float)chars, GM_UNLOCK_BLURB_MIN_SECONDS);
}

// Returns 0 for a frame that is no blurb and for a blurb whose time is not known yet. The class is
// checked first because private message numbers overlap between classes: 73 is also the trade
// cart's GM_TRADE_CART_MSG_REJECT.
float GmUnlockBlurbGetSeconds (FrameId blurb) {
    float seconds = 0;
    if (FrameIsValid(blurb) && FrameHasClass(blurb, GmUnlockBlurbProc))
        FrameSendMessage(blurb, MSG_GET_SECONDS, nullptr, &seconds);
    return seconds;
}

int32_t GmUnlockBlurbProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        FrameClassQuery * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = UiCtlTipProc;
        *query->baseFlags = 0x20;
        *query->baseParam = AsMsg(1);
        return FrameDefProc(hdr, msg, result);
    }
    Blurb * b = GmInstanceOf<Blurb>(hdr);
    // A refused blurb has no instance, so its later messages end here. The cases below other than
    // FRAME_MSG_CREATE can therefore use b without a null check.
    if (!b && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // For this message msg points to the creation parameter, itself a pointer, hence the
            // double indirection.
            const auto * create = msg ? static_cast<const GmUnlockBlurbCreate *>(*static_cast<void * const *>(msg)) : nullptr;
            if (!hdr.param)
                break;
            // GmViewQueueUnlockBlurb makes blurbs of known types only; one
            // made otherwise stays an empty, unseen frame.
            if (!create || !create->data || create->type >= GM_UNLOCK_TYPES) {
                LogMsg(2, "Gm: unlock blurb of type %u refused", create ? create->type : 0xffffffffu);
                FrameSetOpacity(hdr.frameId, 0);
                return 0;
            }
            // The instance is stored before Create runs, so that a child's notification arriving
            // during creation can already find it.
            b = new Blurb{ hdr.frameId, create->type, 0 };
            *hdr.param = b;
            // Hidden until StartShowing fades it in; this must precede Create, which copies the
            // opacity to a hero's doll.
            FrameSetOpacity(hdr.frameId, 0);
            Create(*b, *create);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete b;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            if (m && m->button == 0 && (m->doubleClick & 1) && m->underMouse) {
                // Destroying the frame also deletes b, so nothing may touch it afterwards.
                FrameDestroy(hdr.frameId);
                return 0;
            }
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // Only the first decoding counts: once seconds is set, a later one neither changes the
            // time nor restarts the display.
            if (n && n->childId == GM_UNLOCK_BLURB_CHILD_DESCRIPTION && n->notifyId == CTL_TEXTML_NOTIFY_DECODED && b->seconds == 0) {
                TArray<wchar_t> decoded;
                CtlTextMlGetDecodedText(n->frameId, &decoded);
                // The time follows the decoded text the player reads, not its coded form. The
                // length is taken up to the terminator, and an empty array counts as 0 characters
                // without touching its pointer.
                TimeKnown(*b, GmUnlockBlurbDisplaySeconds(decoded.Count() ? (unsigned)std::wcslen(decoded.Ptr()) : 0));
                return 0;
            }
            break;
        }
        case UI_FRAME_QUEUE_ITEM_SHOW:
            // With the time still unknown nothing starts here; the decoded notification does it
            // through TimeKnown.
            if (b->seconds != 0)
                StartShowing(*b);
            return 0;
        case UI_FRAME_QUEUE_ITEM_HIDE:
            if (msg)
                *static_cast<uint32_t *>(msg) = 0;
            FadeOut(hdr.frameId);
            return 0;
        case FRAME_MSG_TIMER:
            if (msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_SHOWN) {
                FadeOut(hdr.frameId);
                // The blurb ends its display by itself here, so the parent has to be told; in the
                // hide case above the request came from outside and no notification is sent.
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
                return 0;
            }
            break;
        case FRAME_MSG_TICK:
            if (const FrameId doll = FrameGetChild(hdr.frameId, s_types[b->type].picture); doll && b->type == GM_UNLOCK_HERO) {
                const float opacity = FrameGetOpacity(hdr.frameId);
                FrameSendMessage(doll, 78, const_cast<float *>(&opacity), nullptr);
            }
            break;
        case MSG_GET_SECONDS:
            if (result)
                *static_cast<float *>(result) = b->seconds;
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * m = static_cast<const FrameMsgLayout *>(msg);
            Layout(*b, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            if (m && m->size)
                *m->size = Measure(*b, m->width);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Turns an unlock message into a blurb type and adds a blurb to the view's queue. Returns false
// when nothing was queued: no record, an unlock being cleared, another message, no queue child or
// no item made.
bool GmViewQueueUnlockBlurb (FrameId view, uint32_t msgId, const void * record) {
    if (!record)
        return false;
    const uint32_t * words = static_cast<const uint32_t *>(record);
    uint32_t type;
    switch (msgId) {
        case UI_MSG_HERO_UNLOCK_ADDED:
            type = GM_UNLOCK_HERO;
            break;
        case UI_MSG_ACCOUNT_UNLOCK_UPDATED:
            type = GM_UNLOCK_ACCOUNT;
            break;
        case UI_MSG_CHAR_UNLOCK_SET:
            // {bit, value}: only an unlock being set is announced.
            if (words[1] == 0)
                return false;
            type = GM_UNLOCK_MISSION;
            break;
        case UI_MSG_ACCOUNT_UNLOCK_ADDED:
            type = GM_UNLOCK_SKILL;
            break;
        default:
            return false;
    }
    const FrameId queue = FrameGetChild(view, GM_UNLOCK_BLURB_VIEW_CHILD);
    if (!queue)
        return false;
    // Gives each queued blurb its own code, starting at 1.
    static uint32_t s_code;
    // Both this local and the record it points to are needed only while the blurb handles its
    // creation; the blurb keeps just the type.
    GmUnlockBlurbCreate create = { type, record };
    UiFrameQueueAdd add{ 0, ++s_code, GmUnlockBlurbProc, &create };
    FrameId item = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &add, &item);
    return item != 0;
}
