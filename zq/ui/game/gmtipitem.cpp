// The item tooltips.
#include "zq/ui/game/gmtipitem.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t CHILD_STYLE = 0x300;
// The height offered when measuring a text, large enough that only the width limits it and the
// full height comes back.
constexpr float UNCONSTRAINED = 100000;

// The kind decides which create parameter is read, where the texts come from, which children exist
// and how they are stacked. It is fixed by the procedure the frame was created with.
enum class Kind {
    ELEMENT,
    ITEM,
    UNLOCK,
    PVP_ITEM,
    ITEM_KIND,
    COMPARE,
    STACK
};

// One record serves all the kinds, and the meaning of its fields depends on the kind.
struct TipItem {
    FrameId frame;
    Kind kind;
    // For ELEMENT this is an index into the element table, where 0 is valid; for the other kinds
    // it must not be 0.
    uint32_t itemId;
    // The other item for COMPARE, the stack size for STACK, and an extra argument to
    // ItemCliGetName for ITEM_KIND. It stays 0 for the rest.
    uint32_t second;
    uint32_t flags;
};

// The kinds that subscribe to UI_MSG_ITEM_UPDATED. The others set their texts once, at creation.
bool IsItemKind (Kind k) {
    return k == Kind::ITEM || k == Kind::ITEM_KIND || k == Kind::COMPARE || k == Kind::STACK;
}

FrameId Text (FrameId parent, int32_t childId) {
    const FrameId child = FrameCreate(parent, CHILD_STYLE, childId, CtlTextMlProc, nullptr, nullptr);
    if (child)
        FrameSetMouseFlags(child, 0, 0xffffffff);
    return child;
}

// A missing text is set to ITEM_TEXT_NONE and not skipped, so a refresh can't leave an earlier
// text standing. A child that does not exist is passed over.
void Fill (FrameId frame, int32_t titleChild, int32_t descriptionChild, const wchar_t * title, const wchar_t * description) {
    if (const FrameId t = FrameGetChild(frame, titleChild)) {
        FrameSetTextStyle(t, GM_TIP_ITEM_TITLE_STYLE);
        CtlTextMlSetCodedText(t, title ? title : TextEncode(ITEM_TEXT_NONE));
    }
    if (const FrameId d = FrameGetChild(frame, descriptionChild))
        CtlTextMlSetCodedText(d, description ? description : TextEncode(ITEM_TEXT_NONE));
}

// Runs at creation and again when a shown item changes, so it fetches the texts anew each time. A
// kind that finds none leaves both pointers null and Fill puts in the empty text.
void SetTexts (const TipItem & tip) {
    const wchar_t * title = nullptr;
    const wchar_t * description = nullptr;
    switch (tip.kind) {
        case Kind::ELEMENT:
            if (tip.itemId < ITEM_ELEMENT_COUNT) {
                title = ItemCliGetElementName(tip.itemId);
                description = TextEncode((ConstItemGetElement(tip.itemId).flags & 0x1) ? GM_TIP_ITEM_TEXT_ELEMENT_ALT : GM_TIP_ITEM_TEXT_ELEMENT);
            }
            break;
        case Kind::ITEM:
        case Kind::STACK:
            ItemCliGetName(tip.itemId, tip.flags, 0, 0, &title, &description);
            break;
        case Kind::ITEM_KIND:
            ItemCliGetName(tip.itemId, tip.flags, tip.second, 0, &title, &description);
            break;
        case Kind::COMPARE: {
            ItemCliGetName(tip.itemId, tip.flags, 0, 0, &title, &description);
            const wchar_t * title2 = nullptr;
            const wchar_t * description2 = nullptr;
            ItemCliGetName(tip.second, tip.flags, 0, 0, &title2, &description2);
            // The second pair is filled here because the call after the switch fills just the
            // first one.
            Fill(tip.frame, GM_TIP_ITEM_CHILD_SECOND_TITLE, GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION, title2, description2);
            break;
        }
        case Kind::UNLOCK:
            AccountCliUnlockGetText(tip.itemId, tip.flags, &title, &description);
            break;
        case Kind::PVP_ITEM:
            ItemCliGetPvpItemName(tip.itemId, tip.flags, &title, &description);
            break;
    }
    Fill(tip.frame, GM_TIP_ITEM_CHILD_TITLE, GM_TIP_ITEM_CHILD_DESCRIPTION, title, description);
    if (tip.kind == Kind::STACK) {
        if (const FrameId line = FrameGetChild(tip.frame, GM_TIP_ITEM_CHILD_STACK))
            CtlTextMlSetCodedText(line, GmTipItemStackText(tip.itemId, ItemCliGetQuantity(tip.itemId), tip.second, tip.flags));
    }
}

void Create (TipItem & tip) {
    FrameSetMouseFlags(tip.frame, 0, 0xffffffff);
    Text(tip.frame, GM_TIP_ITEM_CHILD_TITLE);
    Text(tip.frame, GM_TIP_ITEM_CHILD_DESCRIPTION);
    if (tip.kind == Kind::COMPARE) {
        Text(tip.frame, GM_TIP_ITEM_CHILD_SECOND_TITLE);
        Text(tip.frame, GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION);
    } else if (tip.kind == Kind::STACK) {
        Text(tip.frame, GM_TIP_ITEM_CHILD_STACK);
    }
    // The children have to exist by now, because SetTexts finds them by id and skips those it
    // can't find.
    SetTexts(tip);
    if (IsItemKind(tip.kind))
        FrameSubscribe(tip.frame, UI_MSG_ITEM_UPDATED);
}

// A child that does not exist measures as { 0, 0 }, so it adds nothing to the sums.
MathVec2 MeasureChild (FrameId frame, int32_t childId, float width) {
    MathVec2 size = { 0, 0 };
    if (const FrameId child = FrameGetChild(frame, childId))
        FrameMeasure(&size, child, { width, UNCONSTRAINED });
    return size;
}

// A title over its description, 5 units apart when there is one.
MathVec2 MeasurePair (FrameId frame, int32_t titleChild, int32_t descriptionChild, float width) {
    const MathVec2 title = MeasureChild(frame, titleChild, width);
    const MathVec2 description = MeasureChild(frame, descriptionChild, width);
    MathVec2 size = { std::max(title.x, description.x), title.y };
    // With a title of 120 x 14 and a description of 200 x 30, the pair measures 200 x (14 + 5 +
    // 30) = 200 x 49.
    if (description.y > 0)
        size.y += GM_TIP_ITEM_GAP + description.y;
    return size;
}

// Adds up the same gaps that Layout consumes. A change to the spacing in one must be made in the
// other, or the texts won't fit the measured frame.
void Measure (const TipItem & tip, const FrameMsgMeasure & m) {
    const float width = std::min(m.width, GM_TIP_ITEM_MAX_WIDTH);
    MathVec2 size = MeasurePair(tip.frame, GM_TIP_ITEM_CHILD_TITLE, GM_TIP_ITEM_CHILD_DESCRIPTION, width);
    const float line = FrameGetTextHeight(tip.frame);
    if (tip.kind == Kind::COMPARE) {
        const MathVec2 second = MeasurePair(tip.frame, GM_TIP_ITEM_CHILD_SECOND_TITLE, GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION, width);
        size.x = std::max(size.x, second.x);
        // With a line height of 12, pairs of 49 and 35 give 49 + 6 + 35 = 90. A stack line stands
        // a whole line below instead of half.
        size.y += 0.5f * line + second.y;
    } else if (tip.kind == Kind::STACK) {
        const MathVec2 stack = MeasureChild(tip.frame, GM_TIP_ITEM_CHILD_STACK, width);
        size.x = std::max(size.x, stack.x);
        size.y += line + stack.y;
    }
    // Width was already limited to GM_TIP_ITEM_MAX_WIDTH for wrapping; here the result is also
    // held within the space offered.
    if (m.size)
        *m.size = { std::min(size.x, m.width), std::min(size.y, m.height) };
}

// Places the pair at the top left of the margins and moves the top edge down past what it placed.
// The caller's rectangle is changed, so whatever comes next starts below.
void PlacePair (FrameId frame, int32_t titleChild, int32_t descriptionChild, MathRect * margins) {
    if (const FrameId title = FrameGetChild(frame, titleChild)) {
        FrameMarginsParams p = {};
        FrameMarginsPlace(title, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, margins, &p);
        FrameMarginsConsume(p.outHeight, FRAME_MARGINS_TOP, margins);
    }
    if (const FrameId description = FrameGetChild(frame, descriptionChild)) {
        // The gap only stands before a description that shows.
        if (MeasureChild(frame, descriptionChild, margins->x1 - margins->x0).y > 0)
            FrameMarginsConsume(GM_TIP_ITEM_GAP, FRAME_MARGINS_TOP, margins);
        FrameMarginsParams p = {};
        FrameMarginsPlace(description, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, margins, &p);
        FrameMarginsConsume(p.outHeight, FRAME_MARGINS_TOP, margins);
    }
}

void Layout (const TipItem & tip, const FrameMsgLayout & l) {
    // A copy, because the message is const and the placing steps shrink the rectangle.
    MathRect margins = l.rect;
    PlacePair(tip.frame, GM_TIP_ITEM_CHILD_TITLE, GM_TIP_ITEM_CHILD_DESCRIPTION, &margins);
    const float line = FrameGetTextHeight(tip.frame);
    if (tip.kind == Kind::COMPARE) {
        FrameMarginsConsume(0.5f * line, FRAME_MARGINS_TOP, &margins);
        PlacePair(tip.frame, GM_TIP_ITEM_CHILD_SECOND_TITLE, GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION, &margins);
    } else if (tip.kind == Kind::STACK) {
        FrameMarginsConsume(line, FRAME_MARGINS_TOP, &margins);
        if (const FrameId stack = FrameGetChild(tip.frame, GM_TIP_ITEM_CHILD_STACK)) {
            FrameMarginsParams p = {};
            // The height is not consumed afterwards, since nothing is placed below the stack line.
            FrameMarginsPlace(stack, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, &margins, &p);
        }
    }
}

// The body shared by the seven tooltip procedures. It keeps the record behind *hdr.param and
// passes what it does not finish itself to FrameDefProc.
int32_t Proc (Kind kind, const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered before hdr.param is looked at, because naming the base class needs no record.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * tip = static_cast<TipItem *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!tip && "!obj");
            // The message holds a pointer to the create parameter, hence the double step. What the
            // parameter points to depends on the kind: a single number, a GmTipItemCreate or a
            // GmTipItemPairCreate.
            const void * param = msg ? *static_cast<void **>(msg) : nullptr;
            ASSERT(param && "msg.createParam");
            TipItem record = { hdr.frameId, kind, 0, 0, 0 };
            if (kind == Kind::ELEMENT) {
                record.itemId = *static_cast<const uint32_t *>(param);
                // The tooltip is still created; SetTexts makes the same range test and leaves the
                // texts empty.
                if (record.itemId >= ITEM_ELEMENT_COUNT)
                    LogMsg(1, L"Item tooltip: element %u is past the element table; no texts show", record.itemId);
            } else if (kind == Kind::ITEM || kind == Kind::UNLOCK || kind == Kind::PVP_ITEM) {
                const auto * c = static_cast<const GmTipItemCreate *>(param);
                record.itemId = c->itemId;
                record.flags = c->flags;
            } else {
                const auto * c = static_cast<const GmTipItemPairCreate *>(param);
                record.itemId = c->itemId;
                record.second = c->second;
                record.flags = c->flags;
            }
            ASSERT((kind == Kind::ELEMENT || record.itemId) && "itemId");
            if (kind == Kind::STACK && !record.second) {
                // Owners pass the stack sizes of their rows: one of 0 is
                // read as single items.
                LogMsg(1, L"Item tooltip: item %u has a stack size of 0; 1 is shown", record.itemId);
                record.second = 1;
            }
            // The record is stored before Create runs, so a message that reaches this frame while
            // its children are being made finds it. It is built in memory from ALLOC, which is why
            // FRAME_MSG_DESTROY calls the destructor itself and then FREE.
            tip = new (ALLOC(sizeof(TipItem))) TipItem(record);
            *hdr.param = tip;
            Create(*tip);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (tip) {
                tip->~TipItem();
                FREE(tip);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_MEASURE:
            if (tip && msg) {
                Measure(*tip, *static_cast<const FrameMsgMeasure *>(msg));
                return 1;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (tip && msg) {
                Layout(*tip, *static_cast<const FrameMsgLayout *>(msg));
                return 1;
            }
            break;
        case UI_MSG_ITEM_UPDATED: {
            const auto * item = static_cast<const uint32_t *>(msg);
            // A comparison refreshes when either of its items changes, and SetTexts then fills
            // both pairs again.
            if (tip && item && (*item == tip->itemId || (tip->kind == Kind::COMPARE && *item == tip->second)))
                SetTexts(*tip);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

const wchar_t * GmTipItemStackText (unsigned itemId, uint32_t quantity, uint32_t stackSize, uint32_t flags) {
    // Keeps the division below from dividing by zero when a caller passes a size of 0.
    if (!stackSize)
        stackSize = 1;
    const wchar_t * name = ItemCliGetNameSimple(itemId, flags);
    // Whole stacks are counted by integer division: 700 items in stacks of 250 show as 2 stacks.
    // With fewer than one full stack, say 100 of 250, the other text names the stack size alone.
    if (quantity >= stackSize)
        return TextEncodeFormat(GM_TIP_ITEM_TEXT_STACKS, TEXT_PARAM_CODED_FIRST, name, 1, quantity / stackSize, 2, stackSize, 0);
    return TextEncodeFormat(GM_TIP_ITEM_TEXT_STACK, TEXT_PARAM_CODED_FIRST, name, 1, stackSize, 0);
}

// This and the procedures below just bind a kind, since a frame procedure's signature has no room
// for one.
int32_t GmTipElementProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(Kind::ELEMENT, hdr, msg, result);
}
int32_t GmTipItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(Kind::ITEM, hdr, msg, result);
}
int32_t GmTipUnlockProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(Kind::UNLOCK, hdr, msg, result);
}
int32_t GmTipPvpItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(Kind::PVP_ITEM, hdr, msg, result);
}
int32_t GmTipItemKindProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(Kind::ITEM_KIND, hdr, msg, result);
}
int32_t GmTipItemCompareProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(Kind::COMPARE, hdr, msg, result);
}
int32_t GmTipItemStackProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Proc(Kind::STACK, hdr, msg, result);
}
