// The salvage window and its options.
#include "zq/ui/game/inventory/invsalvage.h"

#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/chartitle.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <string>

namespace {

// Runs the choice of what to salvage and sends the result to the item client. CSalvage is the
// window and COption one row of its list; the window adds a row for each option that IsOption
// allows. A selected row comes back through OnChildNotify to Select, which stores it in
// m_selected, and the Salvage button then acts on that value. Taking a component, taking materials
// and giving up each send a different request. The window copies its create record and works from
// that copy until it is destroyed.
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t TEXT_MATERIALS_NAME = 44176;
constexpr uint32_t CONFIRM_STYLE = 0x254030;
// Either bit alone is enough to rule materials out; InvSalvageHasMaterials tests them together.
constexpr uint32_t ITEM_FLAG_NO_MATERIALS = 0x100 | 0x1000;
constexpr uint32_t ITEM_FLAG_QUANTITY_NAMED = 0x80000;
constexpr unsigned TITLE_A = 45, TITLE_B = 46;
constexpr unsigned OWN_ARMOR_FIRST = 2, OWN_ARMOR_LAST = 8;

// Turns a null name into an empty string and gives the caller its own copy, which stays valid
// through later calls to the item client or the text code.
std::wstring Held (const wchar_t * coded) {
    return coded ? coded : L"";
}

// The rank is 0 when the character lacks the title or no tier is found for it, so InvSalvageChance
// then takes nothing off.
unsigned TitleRank (unsigned title) {
    const CharTitle * t = CharCliTitleGet(title);
    CharTitleTier tier = {};
    if (!t || !CharCliTitleTierGet(t->id, &tier))
        return 0;
    return tier.rank;
}

// An option: the item it stands for (0: the materials as such).
class COption : public UiCtlInstance {
public:
    uint32_t m_id = 0;
    bool m_selected = false;

    void OnCreate (void * param) override {
        // The id is copied at once, because CSalvage::OnCreate passes the address of a local
        // variable that is gone after its loop step.
        if (param)
            m_id = *static_cast<const uint32_t *>(param);
        // The materials row with id 0 has no icon, so later code must allow for child 0 being
        // absent.
        if (m_id) {
            GmCtlItemImageCreate icon = { 0, 0, m_id, 0 };
            FrameCreate(m_frameId, 0x300, 0, GmCtlItemImageProc, &icon, L"Icon");
        }
        const FrameId name = FrameCreate(m_frameId, 0x300, 2, CtlTextMlProc, nullptr, L"Name");
        if (!name)
            return;
        FrameSetTextStyle(name, 7);
        FrameSetMouseFlags(name, 0, ~0u);
        // Id 0 is tested first, so no item data is asked for it. An item flagged as named by
        // quantity also gets the materials text, but keeps its icon.
        if (!m_id || (ItemCliGetData(m_id).flags & ITEM_FLAG_QUANTITY_NAMED))
            CtlTextMlSetCodedText(name, TextEncode(TEXT_MATERIALS_NAME));
        else {
            const std::wstring title = Held(ItemCliGetNameSimple(m_id, 1));
            if (!title.empty())
                CtlTextMlSetCodedText(name, title.c_str());
        }
    }
    void OnMouseDown (const FrameMsgMouse &) override { FrameNotifyParent(m_frameId, 7, 0, nullptr); }
    void OnLayout (const FrameMsgLayout & layout) override {
        MathRect m = { 0, 0, layout.width, layout.height };
        // The icon is placed first and the name gets what is left of m; without an icon the name
        // has the whole row.
        if (const FrameId icon = FrameGetChild(m_frameId, 0)) {
            FrameMarginsParams p = { 1 | 8, 52, 64, 0, 0, 0, 0 };
            FrameMarginsPlace(icon, 0x94, &m, &p);
        }
        if (const FrameId name = FrameGetChild(m_frameId, 2)) {
            FrameMarginsParams p = {};
            FrameMarginsPlace(name, 0x114, &m, &p);
        }
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        // The row takes the width it is offered and a fixed height of 68, however long its name
        // is.
        if (measure.size)
            *measure.size = { measure.width, 68 };
    }
    // Handles the list's selected and deselected messages and returns false for others, leaving
    // them to the shared handling. The icon is told of the state as flag 1 or 0.
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t * answer) {
        auto * o = static_cast<COption *>(UiCtlInstance::Ptr(hdr));
        if (hdr.msgId != CTL_FRAMELIST_ITEM_MSG_DESELECTED && hdr.msgId != CTL_FRAMELIST_ITEM_MSG_SELECTED)
            return false;
        o->m_selected = hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED;
        if (const FrameId icon = FrameGetChild(o->m_frameId, 0))
            FrameSendMessage(icon, GM_CTL_ITEM_MSG_SET_FLAGS, reinterpret_cast<void *>((uintptr_t)(o->m_selected ? 1 : 0)), nullptr);
        FrameInvalidate(o->m_frameId);
        *answer = 0;
        return true;
    }
};

class CSalvage : public UiCtlInstance {
public:
    InvSalvageCreate m_record = {};
    // NONE is 4, which IsOption refuses, so until a choice is made the Salvage button stays
    // disabled and Salvage() does nothing.
    unsigned m_selected = INV_SALVAGE_OPTION_NONE;
    // Whether the pending item was a stack of more than one, read once at creation. It picks the
    // prompt, keeps the window open after materials are taken without a question, and suppresses
    // the broadcast in OnDestroy.
    bool m_stack = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    bool HasComponent () const { return m_record.components[0] || m_record.components[1] || m_record.components[2]; }
    // Options 0 to 2 are the component places and 3 is the materials. Places may have gaps:
    // components {0, 812, 0} offer option 1 and, if the item and kit allow it, option 3.
    bool IsOption (unsigned option) const {
        if (option < 3)
            return m_record.components[option] != 0;
        return option == INV_SALVAGE_OPTION_MATERIALS && InvSalvageHasMaterials(m_record.salvagedId, m_record.kitId);
    }

    void OnCreate (void * param) override {
        if (param)
            m_record = *static_cast<const InvSalvageCreate *>(param);
        m_stack = ItemCliGetQuantity(m_record.itemId) > 1;
        // A stack takes precedence over components, and the materials prompt is used when neither
        // applies.
        const uint32_t promptText = m_stack ? INV_SALVAGE_TEXT_PROMPT_STACK : HasComponent() ? INV_SALVAGE_TEXT_PROMPT_COMPONENTS
                                                                                             : INV_SALVAGE_TEXT_PROMPT_MATERIALS;
        const std::wstring name = Held(ItemCliGetNameSimple(m_record.salvagedId, 255));
        if (const FrameId prompt = FrameCreate(m_frameId, 0x300, INV_SALVAGE_CHILD_PROMPT, CtlTextMlProc, nullptr, L"Prompt"))
            CtlTextMlSetCodedText(prompt, TextEncodeFormat(promptText, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
        const FrameId list = FrameCreate(m_frameId, 0x18300, INV_SALVAGE_CHILD_OPTIONS, CtlFrameListSelectProc, nullptr, L"Options");
        for (unsigned option = 0; option <= INV_SALVAGE_OPTION_MATERIALS; ++option) {
            if (!IsOption(option))
                continue;
            // Materials normally use id 0, a row without an icon; an item named by quantity passes
            // its own id so that its icon is shown.
            uint32_t id = option < 3 ? m_record.components[option] : (ItemCliGetData(m_record.itemId).flags & ITEM_FLAG_QUANTITY_NAMED) ? m_record.itemId
                                                                                                                                        : 0;
            // The option number is the row's id in the list. It returns as the value of the
            // selected notification, so Select can use it without translation.
            const CtlFrameListItem item = { 0x200, (int32_t)option, SalvageOptionProc, &id };
            FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD_ITEM, const_cast<CtlFrameListItem *>(&item), nullptr);
        }
        if (const FrameId picture = FrameCreate(m_frameId, 0x300, INV_SALVAGE_CHILD_PICTURE, CtlImgProc, nullptr, L"Picture"))
            FrameShow(picture, false);
        // For armor worn by another the chance text is not created at all, which is why Select and
        // OnLayout test for it.
        if (!IsWornByAnother())
            FrameCreate(m_frameId, 0x300, INV_SALVAGE_CHILD_CHANCE, CtlTextMlProc, nullptr, L"Chance");
        // One buffer serves both buttons: it holds the Cancel text only until the second
        // TextEncodeTo fills it again.
        TArray<wchar_t> label;
        TextEncodeTo(&label, TEXT_CANCEL);
        FrameCreate(m_frameId, 0x20000, INV_SALVAGE_CHILD_CANCEL, UiCtlBtnProc, label.Ptr(), L"BtnCancel");
        TextEncodeTo(&label, INV_SALVAGE_TEXT_SALVAGE);
        FrameCreate(m_frameId, 0x20300, INV_SALVAGE_CHILD_SALVAGE, UiCtlBtnProc, label.Ptr(), L"BtnSalvage");
        // SalvageProcOf, not the class, answers this broadcast.
        FrameSubscribe(m_frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
        // The first component offered is chosen; with none nothing is.
        for (unsigned option = 0; option < 3; ++option)
            if (IsOption(option)) {
                FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)option), nullptr);
                // Called directly so that m_selected, the chance text and the button are set even
                // if the list sends no notification for a selection made by message; a repeated
                // call does no harm.
                Select(option);
                break;
            }
        if (const FrameId salvage = Child(INV_SALVAGE_CHILD_SALVAGE))
            FrameEnable(salvage, IsOption(m_selected));
    }

    // True for an item of equip slots 2 to 8 that lies in some inventory other than the
    // character's own. A chest piece, slot 2, in a hero's inventory qualifies; a weapon, slot 0,
    // does not, nor does an item with no inventory.
    bool IsWornByAnother () const {
        const unsigned slot = ItemCliTypeGetEquipSlot(ItemCliGetData(m_record.itemId).type);
        return slot >= OWN_ARMOR_FIRST && slot <= OWN_ARMOR_LAST && ItemCliGetItemInventoryId(m_record.itemId) != ItemCliGetInventory() && ItemCliGetItemInventoryId(m_record.itemId) != 0;
    }

    void Select (unsigned option) {
        // An option that is not offered is ignored and the earlier choice stands.
        if (!IsOption(option))
            return;
        m_selected = option;
        const FrameId chance = Child(INV_SALVAGE_CHILD_CHANCE);
        if (const FrameId picture = Child(INV_SALVAGE_CHILD_PICTURE))
            FrameShow(picture, option == INV_SALVAGE_OPTION_MATERIALS);
        if (chance) {
            if (option == INV_SALVAGE_OPTION_MATERIALS)
                CtlTextMlSetCodedText(chance, TextEncode(INV_SALVAGE_TEXT_MATERIALS));
            else {
                const std::wstring name = Held(ItemCliGetNameSimple(m_record.itemId, 1));
                CtlTextMlSetCodedText(chance, TextEncodeFormat(INV_SALVAGE_TEXT_CHANCE, TEXT_PARAM_NUMBER_FIRST, InvSalvageChance(m_record.kitId), TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
            }
        }
        if (const FrameId salvage = Child(INV_SALVAGE_CHILD_SALVAGE))
            FrameEnable(salvage, true);
        // Showing or hiding the picture changes the room left for the chance text, so the window
        // must be laid out again.
        FrameInvalidateLayout(m_frameId);
    }

    void Salvage () {
        if (!IsOption(m_selected))
            return;
        // Disabled first, so a second click cannot send another request while this one or its
        // question is under way. The stack case below and the No answer enable it again.
        FrameEnable(m_frameId, false);
        if (m_selected < 3) {
            // The option number is also the index of the component to take.
            ItemCliSalvageComponent(m_selected);
            FrameDestroy(m_frameId);
            return;
        }
        // A component was on offer as well, so the materials request waits for the Yes that
        // OnChildNotify receives.
        if (HasComponent()) {
            const FrameId box = FrameCreate(m_frameId, CONFIRM_STYLE, INV_SALVAGE_CHILD_CONFIRM, UiCtlDlgMsgProc, const_cast<wchar_t *>(TextEncode(INV_SALVAGE_TEXT_CONFIRM)), nullptr);
            if (box) {
                FrameAddClass(box, UiCtlDlgProc, 0);
                FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
                FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
            }
            return;
        }
        ItemCliSendRequest129();
        // With a stack the window stays open and usable for another round; a single item is done.
        if (!m_stack)
            FrameDestroy(m_frameId);
        else
            FrameEnable(m_frameId, true);
    }

    // Sets the veto to stop the ordinary close, then gives the salvage up and destroys the window
    // itself, exactly as Cancel does.
    void OnCloseQuery (uint32_t * veto) override {
        if (veto)
            *veto = 1;
        ItemCliSendRequest127();
        FrameDestroy(m_frameId);
    }

    // Runs however the window ends, and for a single item tells listeners with a pair of zeros
    // that no salvage is pending.
    void OnDestroy () override {
        if (!m_stack) {
            uint32_t none[2] = { 0, 0 };
            FrameBroadcast(UI_MSG_SALVAGE_PENDING, none, nullptr);
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case INV_SALVAGE_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                    ItemCliSendRequest127();
                    FrameDestroy(m_frameId);
                }
                break;
            case INV_SALVAGE_CHILD_SALVAGE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Salvage();
                break;
            case INV_SALVAGE_CHILD_CONFIRM:
                if (n.notifyId == DLG_MSG_NOTIFY_YES) {
                    ItemCliSendRequest129();
                    FrameDestroy(m_frameId);
                } else if (n.notifyId == DLG_MSG_NOTIFY_NO) {
                    // Only the question box goes; the window comes back with its selection
                    // unchanged.
                    FrameDestroy(n.frameId);
                    FrameEnable(m_frameId, true);
                }
                break;
            case INV_SALVAGE_CHILD_OPTIONS:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
                    Select(n.value);
                break;
            default:
                break;
        }
    }

    // Places the children one after another in m, the space still free: prompt, buttons, list,
    // then picture and chance text side by side. The order of the calls therefore decides the
    // layout.
    void OnLayout (const FrameMsgLayout & layout) override {
        if (layout.width <= 0 || layout.height <= 0)
            return;
        const float h = FrameGetTextHeight(m_frameId);
        MathRect m = { 0, 0, layout.width, layout.height };
        FrameMarginsParams p = {};
        if (const FrameId prompt = Child(INV_SALVAGE_CHILD_PROMPT))
            FrameMarginsPlace(prompt, 0x114, &m, &p);
        FrameMarginsConsume(h / 2, FRAME_MARGINS_TOP, &m);
        // Placing the buttons narrows m from the sides. The edges are saved here and put back
        // afterwards so the list gets the full width again, while the height taken by the button
        // row stays taken.
        const float left = m.x0, right = m.x1;
        if (const FrameId cancel = Child(INV_SALVAGE_CHILD_CANCEL)) {
            p = { 4, 100, 0, 0, 0, 0, 0 };
            FrameMarginsPlace(cancel, 0x89, &m, &p);
        }
        if (const FrameId salvage = Child(INV_SALVAGE_CHILD_SALVAGE)) {
            p = { 4, 100, 0, 0, 0, 0, 0 };
            FrameMarginsPlace(salvage, 0x109, &m, &p);
        }
        m.x0 = left;
        m.x1 = right;
        FrameMarginsConsume(h / 2, FRAME_MARGINS_BOTTOM, &m);
        if (const FrameId list = Child(INV_SALVAGE_CHILD_OPTIONS)) {
            p = {};
            FrameMarginsPlace(list, 0x130, &m, &p);
        }
        FrameMarginsConsume(h / 2, FRAME_MARGINS_TOP, &m);
        // A hidden picture takes no room, and the chance text then starts at the left edge.
        if (const FrameId picture = Child(INV_SALVAGE_CHILD_PICTURE); picture && FrameIsShown(picture)) {
            FrameMarginsConsume(h / 2, FRAME_MARGINS_LEFT, &m);
            p = { 1 | 8, 64, 64, 0, 0, 0, 0 };
            FrameMarginsPlace(picture, 0x94, &m, &p);
            FrameMarginsConsume(h / 2, FRAME_MARGINS_LEFT, &m);
        }
        if (const FrameId chance = Child(INV_SALVAGE_CHILD_CHANCE)) {
            // Scaled by the text height: h = 16 gives 56, or three and a half lines.
            p = { 0x20, 0, 3.5f * h, 0, 0, 0, 0 };
            FrameMarginsPlace(chance, 0x114, &m, &p);
        }
    }

    // Answers the query for the selected option, which is 4 while nothing is chosen; a null result
    // is allowed.
    static bool Private (const FrameMsgHdr & hdr, void *, void * result, int32_t * answer) {
        if (hdr.msgId != INV_SALVAGE_MSG_GET_SELECTED)
            return false;
        if (result)
            *static_cast<uint32_t *>(result) = static_cast<CSalvage *>(UiCtlInstance::Ptr(hdr))->m_selected;
        *answer = 0;
        return true;
    }
};

int32_t SalvageProcOf (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The kit used up or moved away ends the window.
    if (hdr.msgId == UI_MSG_ITEM_REMOVED_FROM_BAG && hdr.param && *hdr.param && msg) {
        auto * s = static_cast<CSalvage *>(UiCtlInstance::Ptr(hdr));
        if (static_cast<const UiMsgItemBagChange *>(msg)->itemId == s->m_record.kitId) {
            // The instance may be gone after this call, so the function returns at once instead of
            // passing the message on.
            FrameDestroy(hdr.frameId);
            return 0;
        }
    }
    return UiCtlInstanceProc<CSalvage>(hdr, msg, result);
}

} // namespace

unsigned InvSalvageChance (uint32_t kitId) {
    if (ItemCliGetModifier25e(kitId) == INV_SALVAGE_KIT_PLAIN)
        return 0;
    // Ranks 2 and 1 give 0.5 - 0.09, shown as 41. The cast cuts off decimals, so the tiny addition
    // keeps a product just under 41 from becoming 40. Ranks adding up to 17 fall below zero and
    // are returned as 0.
    const int chance = (int)((0.5 - (double)(TitleRank(TITLE_A) + TitleRank(TITLE_B)) * 0.03) * 100 + 1e-9);
    return chance > 0 ? (unsigned)chance : 0;
}

// All three must hold: the item has a formula, where ITEM_FORMULAS stands for none, neither
// blocking flag is set, and the kit is not the plain one.
bool InvSalvageHasMaterials (uint32_t salvagedId, uint32_t kitId) {
    return ItemCliGetFormula(salvagedId) != ITEM_FORMULAS && !(ItemCliGetData(salvagedId).flags & ITEM_FLAG_NO_MATERIALS) && ItemCliGetModifier25e(kitId) != INV_SALVAGE_KIT_PLAIN;
}

int32_t InvSalvageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return SalvageProcOf(hdr, msg, result);
}

// Lies outside the unnamed namespace because the header declares it, which also lets
// CSalvage::OnCreate use it before this point.
int32_t SalvageOptionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<COption>(hdr, msg, result);
}
