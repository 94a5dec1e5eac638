// The vendor item cell (an item's icon, name, selection and, in detail
// style, its description) and the quantity control of the buying and
// selling pages.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmtipitem.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charstat.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cstdio>

namespace {

// Frame messages carry their argument as a void pointer. A small number travels in the pointer
// value itself, so the receiver must turn it back with WordOf and must not follow it.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
// The reverse of Word: keeps the low 32 bits, and a null message reads as 0. Whether a message
// carries a number or an address depends on its id: UI_MSG_ITEM_ICON_READY holds the item id
// itself, UI_MSG_ITEM_UPDATED points at it.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// Needs a frame whose create message has been handled and whose destroy message has not, so
// callers test the slot first.
CVnItem * ItemOf (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<CVnItem *>(*hdr.param);
}

} // namespace

bool CVnItem::IsDetail() const {
    return FrameTestStyles(m_frameId, VN_ITEM_STYLE_DETAIL) != 0;
}

// The default leaves the flags as VnItemUpdate set them. A change made here reaches the name but
// not the description.
void CVnItem::VnItemGetShowFlags(uint32_t * flags) {
    ASSERT(flags);
}

// Reads the name and, in detail style, the description again from the item client. Works for an
// empty cell too: with an id of 0 the fetched texts are passed over for the fixed "none" and "no
// description" texts.
void CVnItem::VnItemUpdate(bool) {
    VnItemUpdateImageFlags();
    const uint32_t defaults = m_quantityOverride ? VN_ITEM_NAME_FLAGS_QUANTITY : VN_ITEM_NAME_FLAGS;
    uint32_t flags = defaults;
    VnItemGetShowFlags(&flags);
    const wchar_t * name = nullptr;
    const wchar_t * description = nullptr;
    ItemCliGetNameEx(m_itemId, flags, m_quantityOverride, &name, &description);
    CtlTextMlSetCodedText(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), m_itemId ? name : TextEncode(VN_TEXT_NONE));
    if (!IsDetail())
        return;
    // The first call used flags that VnItemGetShowFlags changed, so the description is fetched
    // again with the defaults; the null name argument leaves the name already shown alone.
    if (flags != defaults)
        ItemCliGetNameEx(m_itemId, defaults, m_quantityOverride, nullptr, &description);
    if (!m_itemId || !description)
        description = TextEncode(VN_TEXT_NO_DESCRIPTION);
    if (const FrameId view = FrameGetChild(m_frameId, VN_ITEM_CHILD_DESCRIPTION))
        CtlTextMlSetCodedText(CtlViewGetPage(view), description);
}

const wchar_t * CVnItem::FormName() const {
    return IsDetail() ? L"VnItem-Detail" : L"VnItem";
}

void CVnItem::VnItemSetTooltip() {
    const GmTipItemCreate tip = { m_itemId, VN_ITEM_TIP_SECTIONS };
    FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
}

void CVnItem::VnItemRefreshImage() {
    VnItemUpdateImageFlags();
    FrameInvalidate(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE));
}

// Works out anew whether the icon is drawn as in use. That takes an item in the inventory that
// either has a non-zero bag slot or is equipped; ITEM_EQUIP_SLOTS as the slot stands for not
// equipped. An empty cell is drawn plain.
void CVnItem::VnItemUpdateImageFlags() {
    uint32_t flags = VN_ITEM_IMAGE_PLAIN;
    if (m_itemId && ItemCliIsInInventory(m_itemId) && (ItemCliGetSlotInBag(m_itemId) || ItemCliGetEquippedSlot(m_itemId) != ITEM_EQUIP_SLOTS))
        flags = VN_ITEM_IMAGE_IN_USE;
    FrameSendMessage(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE), GM_CTL_ITEM_MSG_SET_FLAGS, Word(flags), nullptr);
}

// The id is stored first because the tooltip and VnItemUpdate both read m_itemId. Detail cells get
// no tooltip. An id of 0 empties the cell and, unlike VN_ITEM_MSG_CLEAR, also redraws it.
void CVnItem::VnItemSetItem(uint32_t itemId) {
    m_itemId = itemId;
    GmCtlItemImageSet image = { 0, itemId, GM_CTL_ITEM_TYPE_ITEM };
    FrameSendMessage(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE), GM_CTL_ITEM_MSG_SET_ITEM, &image, nullptr);
    if (!IsDetail())
        VnItemSetTooltip();
    VnItemUpdate(true);
}

// Builds the children, then applies the form, then sets the first item. The item has to come last,
// since VnItemSetItem sends to the image and writes into the text children created here.
void CVnItem::VnItemInit(const void * createParam) {
    FrameSubscribe(m_frameId, UI_MSG_ITEM_ICON_READY);
    FrameSubscribe(m_frameId, UI_MSG_ITEM_UPDATED);
    const bool detail = IsDetail();
    // The icon's create record: draw flags, no item yet.
    GmCtlItemImageCreate icon = { VN_ITEM_IMAGE_PLAIN, 0, 0, GM_CTL_ITEM_TYPE_ITEM };
    FrameCreate(m_frameId, 0x300, VN_ITEM_CHILD_IMAGE, GmCtlItemImageProc, &icon, L"ImgItem");
    const FrameId name = FrameCreate(m_frameId, 0x300, VN_ITEM_CHILD_NAME, CtlTextMlProc, nullptr, L"TxtName");
    FrameSetMouseFlags(name, 0, ~0u);
    CtlTextMlSetFlags(name, 16);
    if (detail)
        FrameSetTextStyle(name, 7);
    const FrameId selection = FrameCreate(m_frameId, 0x300, VN_ITEM_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection");
    FrameSetLayer(selection, -1);
    // The description sits in a view, so its text belongs to the view's page; VnItemUpdate reaches
    // it through CtlViewGetPage and not through the child itself.
    if (detail) {
        CtlViewFrameDef page = { 0x40000, CtlTextMlProc, nullptr };
        FrameCreate(m_frameId, 0x20000, VN_ITEM_CHILD_DESCRIPTION, UiCtlViewProc, &page, L"TxtDesc");
    }
    // Runs before the first VnItemUpdate, so children added by this hook already exist when an
    // item is shown.
    CreateChildren();
    if (FrameTestStyles(m_frameId, VN_ITEM_STYLE_FORM))
        FrameApplyForm(m_frameId, FormName());
    // The parameter points at an item id. Both a null pointer and an id of 0 leave the cell empty,
    // with no texts set yet.
    const auto * record = static_cast<const uint32_t *>(createParam);
    if (record && *record)
        VnItemSetItem(*record);
}

// The message procedure shared by the cell kinds; make decides which object a frame gets. The
// object is created and deleted here, and its pointer lives in the frame's parameter slot between
// the two messages.
int32_t VnItemProcOf (CVnItem * (*make)(), const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            CVnItem * cell = make();
            // The frame id and the slot are filled before VnItemInit, which needs the id to create
            // children. A message that arrives while they are being built then finds its cell.
            cell->m_frameId = hdr.frameId;
            *hdr.param = cell;
            // On creation the message points at the create parameter, itself a pointer, hence one
            // extra step of indirection before the item id.
            cell->VnItemInit(msg ? *static_cast<void * const *>(msg) : nullptr);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_DESTROY:
            // The slot may be empty. It is nulled after the delete so that a later message takes
            // the default path below and does not touch the freed cell.
            if (hdr.param && *hdr.param) {
                delete ItemOf(hdr);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    if (!hdr.param || !*hdr.param)
        return FrameDefProc(hdr, msg, result);
    CVnItem * cell = ItemOf(hdr);
    // The cell's own handler goes first and can replace any case below by returning true; it must
    // then have filled the result itself. Create and destroy do not pass through it.
    if (cell->OnMessage(hdr, msg, result))
        return 0;
    switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            // Only a press of button 0 is reported, as either a click or a double click, not both.
            // The message still goes on to the default procedure.
            if (m && m->button == 0 && m->buttonState)
                FrameNotifyParent(hdr.frameId, (m->doubleClick & 1) ? VN_ITEM_NOTIFY_DOUBLE_CLICK : VN_ITEM_NOTIFY_CLICK, 0, nullptr);
            break;
        }
        // The message is a number, not an address; any non-zero value turns the highlight on.
        case FRAME_MSG_MOUSE_OVER:
            if (!cell->IsDetail())
                FrameSendMessage(FrameGetChild(hdr.frameId, VN_ITEM_CHILD_SELECTION), GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, Word(WordOf(msg) ? 1 : 0), nullptr);
            break;
        // Picks the tooltip's side by the half of the root frame that holds the cell's centre.
        // With a root 1000 wide, a centre at 700 takes the first placement; one at 500 or less
        // takes the second. Detail cells have no tooltip to place.
        case FRAME_MSG_RECT_CHANGED: {
            const auto * m = static_cast<const FrameMsgRectChanged *>(msg);
            if (!m || cell->IsDetail())
                break;
            MathVec2 centre;
            FrameMapPoint(&centre, hdr.frameId, { m->width / 2, m->height / 2 }, 0);
            MathVec2 rootSize = {};
            FrameGetRects(0, nullptr, &rootSize, nullptr, nullptr);
            if (centre.x > rootSize.x / 2)
                FrameSetTooltipPlacement(hdr.frameId, 3, 12, { 0, 0 });
            else
                FrameSetTooltipPlacement(hdr.frameId, 5, 10, { 0, 0 });
            break;
        }
        case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
        case CTL_FRAMELIST_ITEM_MSG_SELECTED:
            FrameSendMessage(FrameGetChild(hdr.frameId, VN_ITEM_CHILD_SELECTION), GM_CTL_SELECTION_MSG_SET_SELECTED, Word(hdr.msgId == VN_ITEM_MSG_SELECT ? 1 : 0), nullptr);
            return 0;
        // Forgets the id only: the icon and texts stay as they were until the next item is set.
        case VN_ITEM_MSG_CLEAR:
            cell->m_itemId = 0;
            return 0;
        case VN_ITEM_MSG_GET_INFO:
        case VN_ITEM_MSG_GET_ITEM:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = cell->m_itemId;
            return 0;
        case VN_ITEM_MSG_SET_ITEM:
            cell->VnItemSetItem(msg ? *static_cast<const uint32_t *>(msg) : 0);
            return 0;
        case VN_ITEM_MSG_SET_QUANTITY_OVERRIDE:
            // An unchanged override is dropped here, which saves fetching and setting the texts
            // again.
            if (WordOf(msg) != cell->m_quantityOverride) {
                cell->m_quantityOverride = WordOf(msg);
                cell->VnItemUpdate(false);
            }
            return 0;
        case UI_MSG_ITEM_UPDATED:
            // An empty cell is ruled out first, so an update that names id 0 cannot match it.
            if (msg && cell->m_itemId && *static_cast<const uint32_t *>(msg) == cell->m_itemId)
                cell->VnItemUpdate(false);
            return 0;
        case UI_MSG_ITEM_ICON_READY:
            if (cell->m_itemId && WordOf(msg) == cell->m_itemId) {
                cell->VnItemRefreshImage();
                FrameInvalidate(FrameGetChild(hdr.frameId, VN_ITEM_CHILD_IMAGE));
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t VnItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CVnItem>(hdr, msg, result);
}

// Starts from 0, so a frame that leaves the result alone reads as holding no item.
uint32_t VnItemGetItemId (FrameId cell) {
    uint32_t itemId = 0;
    FrameSendMessage(cell, VN_ITEM_MSG_GET_ITEM, nullptr, &itemId);
    return itemId;
}

void VnItemGetInfo (FrameId cell, uint32_t * itemId) {
    ASSERT(itemId);
    FrameSendMessage(cell, VN_ITEM_MSG_GET_INFO, nullptr, itemId);
}

// ---------------------------------------------------------------------------
// The quantity control.

namespace {

// The state behind one quantity frame. The step is at least 1, which keeps the remainders below
// from dividing by zero, and the value does not exceed the maximum. The value need not be a
// multiple of the step: it is 23 when a step of 5 meets a maximum of 23.
struct Quantity {
    FrameId frame;
    uint32_t step = 1;
    uint32_t maximum = 1;
    uint32_t value = 1;
};

Quantity * QuantityOf (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Quantity *>(*hdr.param);
}

// The buffer has room for VN_QUANTITY_CHARS digits and the terminator. A longer number makes
// swprintf return a negative count and trips the assert, so maximums must fit the box.
void ShowValue (const Quantity & q) {
    wchar_t text[VN_QUANTITY_CHARS + 1];
    const int chars = swprintf(text, VN_QUANTITY_CHARS + 1, L"%u", q.value);
    ASSERT(chars >= 0);
    CtlEditSetText(FrameGetChild(q.frame, VN_QUANTITY_CHILD_EDIT), text);
}

// The user's change: stored, and the parent told.
void Change (Quantity * q, uint32_t value, bool show) {
    // A change that comes to nothing is silent: spinning up at the maximum neither notifies the
    // parent nor rewrites the box.
    if (value == q->value)
        return;
    // Stored before the parent is told, so a parent that asks for the value from its handler gets
    // the new one.
    q->value = value;
    if (show)
        ShowValue(*q);
    FrameNotifyParent(q->frame, VN_QUANTITY_NOTIFY_CHANGED, value, nullptr);
}

} // namespace

// Brings a value within the rules. With a step of 5 and a maximum of 23, 99 gives 23, 22 gives 20
// and 3 gives 5; with a maximum of 3, 1 gives 3. The maximum is tested first and returned
// unrounded, so the whole stock can be chosen even when it is no multiple.
uint32_t VnQuantityClamp (uint32_t value, uint32_t step, uint32_t maximum) {
    if (!step)
        step = 1;
    if (value > maximum)
        return maximum;
    if (value < step)
        return maximum < step ? maximum : step;
    // The value is at least one step here, so rounding down cannot reach 0.
    return value - value % step;
}

// Keeps the number in a Quantity and treats the edit box as a view of it. Changes by the player go
// through Change and notify the parent; those made by messages update the box silently.
int32_t VnQuantityProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            // Step, maximum and value keep their defaults of 1 when no create parameter is given.
            auto * q = new Quantity{ hdr.frameId };
            *hdr.param = q;
            FrameCreate(hdr.frameId, 0x28000, VN_QUANTITY_CHILD_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_QUANTITY)), L"TxtLabel");
            const FrameId edit = FrameCreate(hdr.frameId, CTL_EDIT_STYLE_NUMERIC, VN_QUANTITY_CHILD_EDIT, UiCtlEditProc, nullptr, L"Edit");
            FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, Word(VN_QUANTITY_CHARS), nullptr);
            const FrameId spinner = FrameCreate(hdr.frameId, 0x8000, VN_QUANTITY_CHILD_SPINNER, UiCtlScrollProc, nullptr, L"Spinner");
            // The spinner's own position is not used; only its next and previous notifications
            // count.
            CtlScrollRange range = { 0, 1 };
            FrameSendMessage(spinner, CTL_SCROLL_MSG_SET_RANGE, &range, nullptr);
            FrameApplyForm(hdr.frameId, L"VnQuantity");
            const auto * create = msg ? *static_cast<const VnQuantityCreate * const *>(msg) : nullptr;
            if (create) {
                q->step = create->step ? create->step : 1;
                q->maximum = create->maximum;
                // Clamped against the step and maximum stored just above, so those must be set
                // first.
                q->value = VnQuantityClamp(create->initial, q->step, q->maximum);
            }
            ShowValue(*q);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_DESTROY:
            if (hdr.param && *hdr.param) {
                delete QuantityOf(hdr);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    if (!hdr.param || !*hdr.param)
        return FrameDefProc(hdr, msg, result);
    Quantity * q = QuantityOf(hdr);
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n)
                break;
            if (n->childId == VN_QUANTITY_CHILD_SPINNER && (n->notifyId == CTL_SCROLL_NOTIFY_NEXT || n->notifyId == CTL_SCROLL_NOTIFY_PREV)) {
                uint32_t candidate;
                // Next lowers and previous raises. Both guard against unsigned wrap: a value below
                // the step goes to the step, and a sum that overflows becomes the maximum. At 23
                // with a step of 5, down gives 18, which the clamp rounds to 15.
                if (n->notifyId == CTL_SCROLL_NOTIFY_NEXT)
                    candidate = q->value >= q->step ? q->value - q->step : q->step;
                else
                    candidate = q->value + q->step >= q->value ? q->value + q->step : q->maximum;
                Change(q, VnQuantityClamp(candidate, q->step, q->maximum), true);
            } else if (n->childId == VN_QUANTITY_CHILD_EDIT) {
                const FrameId edit = FrameGetChild(hdr.frameId, VN_QUANTITY_CHILD_EDIT);
                // Typing stores the clamped value but leaves the text alone, so a typed 7 with a
                // step of 5 counts as 5 while the box still reads 7. Losing the focus writes the
                // stored value back. Enter, Escape and Tab give the focus up.
                if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                    wchar_t text[VN_QUANTITY_CHARS + 1] = {};
                    CtlEditGetText(edit, VN_QUANTITY_CHARS + 1, text);
                    Change(q, VnQuantityClamp(StrToUnsigned(text, nullptr, 10), q->step, q->maximum), false);
                } else if (n->notifyId == CTL_EDIT_NOTIFY_FOCUS_LOST)
                    ShowValue(*q);
                else if (n->notifyId == CTL_EDIT_NOTIFY_ENTER || n->notifyId == CTL_EDIT_NOTIFY_ESCAPE || n->notifyId == CTL_EDIT_NOTIFY_TAB)
                    FrameSetFocus(0);
            }
            return 0;
        }
        case VN_QUANTITY_MSG_GET_VALUE:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = q->value;
            return 0;
        case VN_QUANTITY_MSG_SET_STEP:
            // The current value is not fitted to the new step here; the next spin, edit, set value
            // or set maximum does that.
            q->step = WordOf(msg) ? WordOf(msg) : 1;
            return 0;
        case VN_QUANTITY_MSG_SET_MAX: {
            q->maximum = WordOf(msg);
            // Unlike a typed or spun value, the value cut down to a new
            // maximum also keeps to the step: a maximum of 23 leaves 20 of
            // a step of 5. A maximum below the step still wins over it.
            uint32_t value = std::min(q->value, q->maximum);
            if (value < q->step)
                value = std::min(q->step, q->maximum);
            // Skipped when the maximum is below the step: a step of 5 and a maximum of 3 leave 3.
            // Otherwise rounding happens on a raised maximum too, so 23 becomes 20 when the
            // maximum goes from 23 to 40.
            if (value >= q->step)
                value -= value % q->step;
            if (value != q->value) {
                q->value = value;
                ShowValue(*q);
            }
            return 0;
        }
        case VN_QUANTITY_MSG_SET_VALUE: {
            const uint32_t value = VnQuantityClamp(WordOf(msg), q->step, q->maximum);
            if (value != q->value) {
                q->value = value;
                ShowValue(*q);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

uint32_t VnQuantityGetValue (FrameId quantity) {
    uint32_t value = 0;
    FrameSendMessage(quantity, VN_QUANTITY_MSG_GET_VALUE, nullptr, &value);
    return value;
}

// Appends the price to the text, skill points first and then gold, and returns whether both can be
// paid. The answer does not depend on warn, which only governs the colour markup. Holding exactly
// the price is enough.
bool VnAppendCostText (TArray<wchar_t> * codedText, uint32_t gold, uint32_t skillPoints, bool warn) {
    constexpr uint32_t SEPARATOR = 9;
    constexpr uint32_t LITERAL = 8;
    constexpr uint32_t SKILL_POINTS = 2507;
    // Starts true so that a price without skill points is decided by the gold alone.
    bool pointsPaid = true;
    if (skillPoints) {
        pointsPaid = CharCliGetStat(CHAR_STAT_SKILL_POINTS) >= skillPoints;
        if (!pointsPaid && warn)
            TextAppendFormat(codedText, LITERAL, TEXT_PARAM_LITERAL_FIRST, L"<c=@Warning>", 0);
        TextAppendFormat(codedText, SKILL_POINTS, TEXT_PARAM_NUMBER_FIRST, skillPoints, 0);
        if (!pointsPaid && warn)
            TextAppendFormat(codedText, LITERAL, TEXT_PARAM_LITERAL_FIRST, L"</c>", 0);
        // Written only after a skill point part; the gold part follows in every case, even for 0
        // gold.
        TextAppendFormat(codedText, SEPARATOR, 0);
    }
    const bool goldPaid = ItemCliGetGold() >= gold;
    // The opening and closing markup hang on the same condition, which keeps the tags paired.
    if (!goldPaid && warn)
        TextAppendFormat(codedText, LITERAL, TEXT_PARAM_LITERAL_FIRST, L"<c=@Warning>", 0);
    TextAppendCoded(codedText, ItemCliFormatGold(gold, ITEM_GOLD_FORMAT_PLAIN));
    if (!goldPaid && warn)
        TextAppendFormat(codedText, LITERAL, TEXT_PARAM_LITERAL_FIRST, L"</c>", 0);
    return goldPaid && pointsPaid;
}
