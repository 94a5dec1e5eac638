// An entry of a PvP item list: the icon, name and description of a
// catalogue item or an upgrade, coloured and enabled by whether the agent
// can use it; row 0 is the list's special entry (the worn item, or no
// upgrade).
#include "zq/ui/game/pvpitem/pvpitem.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charattrib.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmitemhelpers.h"
#include "zq/ui/ui.h"
#include "zq/ui/uiart.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t ICON_FLAGS = 2;
constexpr uint32_t ICON_FLAGS_LOCKED = 0x202;
constexpr uint32_t LAYER_HIGHLIGHT = 1;
constexpr uint32_t NAME_FLAGS = 0x100;
// (1 << DECODE_NAME) | (1 << DECODE_DESCRIPTION), that is 2 + 4. Bit 0 is left free, and Decoded
// uses it to mark that the report was sent.
constexpr uint32_t DECODED_ALL = 6;
constexpr uint32_t DECODE_NAME = 1;
constexpr uint32_t DECODE_DESCRIPTION = 2;

// Shared body of both entry kinds. Create stores the parameters, builds the icon and two texts,
// and subscribes to changes; SetTexts picks texts, colours and the enabled state; Refresh follows
// changes of requirement and lock. The entry keeps no link to the list: it reports clicks and
// finished decoding by notification, and offers its unmet state for sorting through the frame's
// user data.
class CPvpEntry : public UiCtlInstance {
public:
    // Mirrored in the frame's user data, where PvpItemEntryUnmet reads it; the two must change
    // together.
    bool m_unmet = false;
    uint32_t m_agent = 0;
    // Index into the item catalogue or, for upgrades, into the unlock table; 0 is the special
    // entry.
    unsigned m_row = 0;
    // The worn item's id, used by row 0 of an item list; 0 when the slot is empty.
    unsigned m_item = 0;
    uint32_t m_decoded = 0;
    bool m_selected = false;
    unsigned m_equipSlot = PVP_EQUIP_SLOT_NONE;
    bool m_upgrade = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // Catalogue items and row 0 do not lock; an unmet requirement merely changes a colour.
    bool Locked () const { return m_upgrade && m_row != 0 && PvpItemIsLocked(m_row); }
    // Applies to catalogue items alone; one without a requirement counts as met. The level must
    // reach the value: 8 against 9 is unmet, 9 against 9 is met.
    bool ComputeUnmet () const {
        if (m_upgrade || m_row == 0)
            return false;
        unsigned attribute = 0, value = 0;
        if (!ItemCliGetPvpItemRequirement(m_row, &attribute, &value))
            return false;
        const CharAttrib a = CharCliAttribGet(m_agent, attribute);
        return a.level < (int32_t)value;
    }
    uint32_t IconFlags () const { return Locked() ? ICON_FLAGS_LOCKED : ICON_FLAGS; }

    // The fields are copied first, because IconFlags, ComputeUnmet and SetTexts read them.
    void Create (const PvpEntryCreate & create, bool upgrade) {
        m_upgrade = upgrade;
        m_agent = create.agent;
        m_row = create.row;
        m_item = create.item;
        m_equipSlot = create.equipSlot;
        FrameCreate(m_frameId, 0x20300, PVP_ENTRY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x40300, PVP_ENTRY_CHILD_DESCRIPTION, CtlTextProc, nullptr, nullptr);
        GmCtlItemImageCreate icon = { IconFlags(), 0, 0, GM_CTL_ITEM_TYPE_PVP_UNLOCK };
        if (!upgrade) {
            // Row 0 shows the worn item by its item id, other rows show the catalogue record; the
            // icon type has to change along with the id.
            icon.itemId = m_row ? m_row : m_item;
            icon.type = m_row ? GM_CTL_ITEM_TYPE_PVP_ITEM : GM_CTL_ITEM_TYPE_ITEM;
        } else
            icon.itemId = m_row;
        FrameSetMouseFlags(FrameCreate(m_frameId, 0, PVP_ENTRY_CHILD_ICON, GmCtlItemImageProc, &icon, nullptr), 0, 0xffffffffu);
        // Before SetTexts, which colours the description by it.
        m_unmet = ComputeUnmet();
        FrameSetUserData(m_frameId, m_unmet);
        SetTexts();
        FrameSubscribe(m_frameId, UI_MSG_ACCOUNT_UNLOCK_UPDATED);
        if (!upgrade)
            for (const uint32_t id : { UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_REMOVED_FROM_BAG, UI_MSG_ITEM_UNEQUIPPED })
                FrameSubscribe(m_frameId, id);
    }
    // Sets texts, colours and enabled state, then starts a new round of decoding that ends in one
    // more PVP_ENTRY_NOTIFY_DECODED. Both texts may stay null; the "none" entry has just a name.
    void SetTexts () {
        const wchar_t * name = nullptr;
        const wchar_t * description = nullptr;
        if (m_row == 0 && (m_upgrade || !m_item))
            name = TextEncode(PVP_TEXT_NONE);
        else if (m_row == 0)
            ItemCliGetNameEx(m_item, NAME_FLAGS, 1, &name, &description);
        else if (m_upgrade)
            AccountCliUnlockGetText(m_row, 0, &name, &description);
        else
            ItemCliGetPvpItemName(m_row, 0, &name, &description);
        const bool locked = Locked();
        const FrameId nameText = Child(PVP_ENTRY_CHILD_NAME);
        const FrameId descText = Child(PVP_ENTRY_CHILD_DESCRIPTION);
        CtlTextSetColor(nameText, locked ? PVP_COLOR_LOCKED_NAME : PVP_COLOR_NAME);
        CtlTextSetColor(descText, locked ? PVP_COLOR_LOCKED_DESCRIPTION : m_unmet ? PVP_COLOR_UNMET
                                                                                  : PVP_COLOR_DESCRIPTION);
        // A locked upgrade is disabled as well as recoloured.
        FrameEnable(m_frameId, !locked);
        // Null, empty or invalid coded text becomes an empty string, so a text from an earlier
        // call does not remain.
        for (const auto & [frame, text] : { std::pair{ nameText, name }, std::pair{ descText, description } }) {
            if (text && text[0] && TextValidateCoded(text))
                CtlTextSetCodedText(frame, text);
            else
                CtlTextSetText(frame, L"");
        }
        // An empty or invalid text counts as decoded at once.
        m_decoded = 0;
        const wchar_t * texts[2] = { name, description };
        // Decodes again on the entry itself, just to learn when the texts are ready. For the
        // "none" entry the missing description sets bit 2 (value 4) at once, and the decoded name
        // later adds 2, which makes 6.
        for (const uint32_t code : { DECODE_NAME, DECODE_DESCRIPTION }) {
            const wchar_t * text = texts[code - DECODE_NAME];
            if (text && text[0] && TextValidateCoded(text))
                FrameDecodeText(m_frameId, text, code);
            else
                m_decoded |= 1u << code;
        }
        // Needed when neither text had to be decoded, as no OnDecodedText would follow.
        Decoded();
    }
    // Reports once per round: the report turns 6 into 7, so a repeated call no longer matches
    // until SetTexts resets the bits.
    void Decoded () {
        if (m_decoded == DECODED_ALL) {
            m_decoded |= 1;
            FrameNotifyParent(m_frameId, PVP_ENTRY_NOTIFY_DECODED, 0, nullptr);
        }
    }
    void OnDecodedText (const FrameMsgDecodedText & text) override {
        if (text.code == DECODE_NAME || text.code == DECODE_DESCRIPTION) {
            m_decoded |= 1u << text.code;
            Decoded();
        }
    }
    // Called by the list and on unlock changes. The texts are set again only if the unmet state
    // changed, which avoids needless decoding; the list must sort afterwards if the order matters.
    void Refresh () {
        FrameSendMessage(Child(PVP_ENTRY_CHILD_ICON), GM_CTL_ITEM_MSG_SET_FLAGS, reinterpret_cast<void *>((uintptr_t)IconFlags()), nullptr);
        FrameInvalidate(m_frameId);
        if (m_upgrade)
            return;
        const bool unmet = ComputeUnmet();
        if (unmet != m_unmet) {
            m_unmet = unmet;
            FrameSetUserData(m_frameId, m_unmet);
            SetTexts();
        }
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0 || !FrameIsMouseOver(m_frameId))
            return;
        UiPlaySound(UiArtPath(PVP_SOUND_CLICK).chars);
        // Passes the row, which the list takes as the code to select. The entry does not highlight
        // itself; it waits for PVP_ENTRY_MSG_SELECT.
        FrameNotifyParent(m_frameId, mouse.doubleClick ? PVP_ENTRY_NOTIFY_DOUBLE_CLICK : PVP_ENTRY_NOTIFY_CLICK, m_row, nullptr);
    }
    // The highlight depends on the mouse, so the entry must be painted again when it enters or
    // leaves.
    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if (!(update.invalidLayers & (1u << LAYER_HIGHLIGHT)))
            return;
        UiArtAddHighlight(m_frameId, update.rect, LAYER_HIGHLIGHT, m_selected, FrameIsMouseOver(m_frameId), nullptr);
    }
    // Keeps the special entry in step with the worn item. Other rows show catalogue records and
    // ignore these messages.
    void OnItem (uint32_t msgId, const void * msg) {
        if (m_row != 0 || !msg)
            return;
        if (msgId == UI_MSG_ITEM_EQUIPPED) {
            const auto & m = *static_cast<const UiMsgItemEquipChange *>(msg);
            // The message is raised for other equipment and slots too, so both must match this
            // entry's.
            if (m.owner != GmItemGetAgentEquip(m_agent) || m.equipSlot != m_equipSlot)
                return;
            m_item = m.itemId;
            const GmCtlItemImageSet set = { 0, m_item, GM_CTL_ITEM_TYPE_ITEM };
            FrameSendMessage(Child(PVP_ENTRY_CHILD_ICON), GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageSet *>(&set), nullptr);
            SetTexts();
            Refresh();
            return;
        }
        // The two remaining messages carry different structures, so the id has to be read through
        // the one that belongs to the message.
        const uint32_t item = msgId == UI_MSG_ITEM_UNEQUIPPED ? static_cast<const UiMsgItemEquipChange *>(msg)->itemId : static_cast<const UiMsgItemBagChange *>(msg)->itemId;
        // The zero test matters: with an empty slot m_item is 0 and would equal a message without
        // an item.
        if (item && item == m_item) {
            const GmCtlItemImageSet none = { 0, 0, GM_CTL_ITEM_TYPE_ITEM };
            FrameSendMessage(Child(PVP_ENTRY_CHILD_ICON), GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageSet *>(&none), nullptr);
        }
    }
    // Computes the layout for both measuring and placing, so the two cannot disagree; with place
    // false no frame is moved. With text height 16, an item entry 200 wide has its texts from 60
    // on, 140 wide. If they are 30 high together, the height is max(64, 30) + 8 = 72.
    MathVec2 Place (float width, float height, bool place) const {
        const float a = FrameGetTextHeight(m_frameId) / 2;
        const MathVec2 icon = m_upgrade ? MathVec2{ 26, 32 } : MathVec2{ 52, 64 };
        float top = height - a / 2;
        if (place)
            FrameSetRect(Child(PVP_ENTRY_CHILD_ICON), { 0, top - icon.y }, icon);
        const float left = icon.x + a;
        const float textWidth = std::max(0.0f, width - left);
        float texts = 0;
        // The name comes first and the description goes below it. y grows upward, so the used
        // height is subtracted from the top.
        for (const int32_t id : { PVP_ENTRY_CHILD_NAME, PVP_ENTRY_CHILD_DESCRIPTION }) {
            MathVec2 size{};
            FrameMeasure(&size, Child(id), { textWidth, std::max(0.0f, top - texts) });
            if (place)
                FrameSetRect(Child(id), { left, top - texts - size.y }, { textWidth, size.y });
            texts += size.y;
        }
        return { width, std::max(icon.y, texts) + a };
    }
    void OnLayout (const FrameMsgLayout & layout) override { Place(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = Place(measure.width, measure.height, false);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        auto * e = static_cast<CPvpEntry *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PVP_ENTRY_MSG_GET_ROW:
                if (result)
                    *static_cast<uint32_t *>(result) = e->m_row;
                break;
            case PVP_ENTRY_MSG_SELECT:
                // A locked entry ignores both select and deselect, so it does not take the
                // highlight.
                if (!e->Locked()) {
                    e->m_selected = msg != nullptr;
                    FrameInvalidate(hdr.frameId);
                }
                break;
            case PVP_ENTRY_MSG_REFRESH:
                e->Refresh();
                break;
            case UI_MSG_ACCOUNT_UNLOCK_UPDATED:
                // SetTexts updates colours and the enabled state, Refresh the icon's lock flag;
                // both are needed after an unlock. The list receives another decoded report from
                // this.
                e->SetTexts();
                e->Refresh();
                break;
            case UI_MSG_ITEM_EQUIPPED:
            case UI_MSG_ITEM_REMOVED_FROM_BAG:
            case UI_MSG_ITEM_UNEQUIPPED:
                e->OnItem(hdr.msgId, msg);
                break;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }
};

// Differs from the upgrade entry just in the flag passed to Create. Without a create parameter the
// entry stays empty and subscribes to nothing.
class CPvpItemEntry : public CPvpEntry {
public:
    void OnCreate (void * param) override {
        if (param)
            Create(*static_cast<const PvpEntryCreate *>(param), false);
    }
};
class CPvpUpgradeEntry : public CPvpEntry {
public:
    void OnCreate (void * param) override {
        if (param)
            Create(*static_cast<const PvpEntryCreate *>(param), true);
    }
};

} // namespace

bool PvpItemEntryUnmet (FrameId entry) {
    // An entry keeps its unmet requirement in its frame's user data.
    return FrameGetUserData(entry) != 0;
}

// Works from the frame alone and cannot tell the entry's kind, so use it for upgrade entries: the
// row of an item entry indexes another table.
bool PvpItemEntryLocked (FrameId entry) {
    const unsigned row = (unsigned)FrameGetChildId(entry);
    return row != 0 && PvpItemIsLocked(row);
}

int32_t PvpItemListEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPvpItemEntry>(hdr, msg, result);
}
int32_t PvpItemUpgradeEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPvpUpgradeEntry>(hdr, msg, result);
}
