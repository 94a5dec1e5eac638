// The game view's floating dialogs: the table of rows and their opening,
// closing and placement.
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/autotourn/atn.h"
#include "zq/ui/game/feat/feat.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmdeckbuilder.h"
#include "zq/ui/game/gmdye.h"
#include "zq/ui/game/gmfriendslist.h"
#include "zq/ui/game/gmhairstyle.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmercenary.h"
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmskoffer.h"
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmtrade.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/inventory/invaccount.h"
#include "zq/ui/game/inventory/invsalvage.h"
#include "zq/ui/game/inventory/invupgrade.h"
#include "zq/ui/game/map/map.h"
#include "zq/ui/game/observe/observe.h"
#include "zq/ui/game/party/ps.h"
#include "zq/ui/game/party/ptbattle.h"
#include "zq/ui/game/pvpitem/pvpitem.h"
#include "zq/ui/game/quest/quest.h"
#include "zq/ui/game/score/score.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/vendor/vendor.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Holds the fixed table of floating dialogs and runs their life from it: a row's index gives the
// child id of its frame under the view, and a dialog counts as open when that child exists.
// Toggling, reopening, the close notification and the NPC and upgrade paths go through
// GmViewOpenDialog, which creates or destroys the frame, updates the remembered open state and
// tells the inventory about the all-bags window. Placement comes from the dialog form first and
// then from the saved window preference, which GmViewOnDialogMoved writes. The upgrade dialog also
// needs a record gathered over three messages before it opens.
constexpr uint32_t N = GM_TEXT_ID_NONE;
// The one-letter names are the "none" values of the last four columns: title text, command key,
// start menu index and window preference. A row that carries one simply skips that feature.
constexpr uint32_t K = GM_DIALOG_KEY_NONE;
constexpr unsigned S = GM_START_MENU_NONE;
constexpr unsigned P = GM_DIALOG_PREF_NONE;

// The order of the rows matters. The index becomes part of the child id, constants such as
// GM_DIALOG_DECK_BUILDER (10) name rows by number, and the template map below does the same, so a
// row put in the middle shifts those that follow. One procedure may serve several rows, as the
// commanders do.
const GmDialogRow s_floatingDialogs[GM_DIALOGS] = {
    { GmAgentCommanderProc, L"AgentCommander0", 0x63, 0x20, 1, N, 220, S, 51 },
    { GmAgentCommanderProc, L"AgentCommander1", 0x63, 0x20, 1, N, 221, S, 52 },
    { GmAgentCommanderProc, L"AgentCommander2", 0x63, 0x20, 1, N, 222, S, 53 },
    { GmAgentCommanderProc, L"AgentCommander3", 0x63, 0x20, 1, N, 294, S, 94 },
    { GmAgentCommanderProc, L"AgentCommander4", 0x63, 0x20, 1, N, 295, S, 95 },
    { GmAgentCommanderProc, L"AgentCommander5", 0x63, 0x20, 1, N, 296, S, 96 },
    { GmAgentCommanderProc, L"AgentCommander6", 0x63, 0x20, 1, N, 297, S, 97 },
    { GmAnnouncementProc, L"Announcement", 0x59, 0x20, 0, 823, K, S, P },
    { Attributes, L"Attributes", 0x59, 0x20, 1, 706, 138, 1, 54 },
    { AutoTournProc, L"AutoTourn", 0x59, 0x20, 0, N, K, S, 55 },
    { GmDeckBuilderProc, L"DeckBuilder", 0x59, 0x20, 1, N, 143, 2, 56 },
    { GmDyeProc, L"Dye", 0x59, 0x20, 0, 56399, K, S, 57 },
    { FeatBoard, L"FeatBoard", 0x59, 0x20, 0, N, K, S, P },
    { GmFriendsProc, L"Friends", 0x59, 0x20, 1, 1343, 185, 4, 58 },
    { GuildWindowProc, L"Guild", 0x59, 0x20, 1, 1344, 186, 5, 59 },
    { GmHairStyleProc, L"HairStyle", 0x41, 0x20, 0, 84433, K, S, 60 },
    { HelpGuideProc, L"HelpGuide", 0x59, 0x20, 1, 69097, 228, 6, 61 },
    { Inventory, L"Inventory", 0x41, 0x20, 1, N, 139, 7, 62 },
    { InvAccountProc, L"InvAccount", 0x41, 0x20, 0, 795, K, S, 63 },
    { InvAggregateProc, L"InvAggregate", 0x59, 0x20, 1, 843, 184, 0, 64 },
    { InvAuxProc, L"InvAuxiliary", 0x41, 0, 0x20, 802, K, S, 65 },
    { InvEquipSetProc, L"InvEquipSet", 0x41, 0x20, 0, 1161, K, S, P },
    { InvUpgrade, L"InvUpgrade", 0x41, 0x30, 0, 39909, K, S, 91 },
    { MapWindow, L"MapWindow", 0x59, 0x20, 1, N, 182, 9, 66 },
    { MercenaryRosterProc, L"MercenaryRoster", 0x41, 0x20, 0, 93655, K, S, P },
    { NpcInteractProc, L"NPCInteract", 0x01, 0x20, 0, N, K, S, P },
    { ObserveSelect, L"ObserveSelect", 0x59, 0x20, 1, 827, 194, 10, 68 },
    { PtBattleGuideProc, L"PartyBattle", 0x59, 0x20, 0, N, K, S, 71 },
    { PartyMinions, L"PartyMinions", 0x59, 0x20, 3, 88052, 253, S, 93 },
    { PtSearchProc, L"PartySearch", 0x59, 0x20, 1, 52266, 191, 14, 73 },
    { GmPetCommanderProc, L"PetCommanderPlayer", 0x63, 0x20, 0, N, 223, S, 74 },
    { GmPetCommanderProc, L"PetCommanderHero0", 0x63, 0x20, 0, N, 224, S, 75 },
    { GmPetCommanderProc, L"PetCommanderHero1", 0x63, 0x20, 0, N, 225, S, 76 },
    { GmPetCommanderProc, L"PetCommanderHero2", 0x63, 0x20, 0, N, 226, S, 77 },
    { GmPetCommanderProc, L"PetCommanderHero3", 0x63, 0x20, 0, N, 254, S, 98 },
    { GmPetCommanderProc, L"PetCommanderHero4", 0x63, 0x20, 0, N, 255, S, 99 },
    { GmPetCommanderProc, L"PetCommanderHero5", 0x63, 0x20, 0, N, 256, S, 100 },
    { GmPetCommanderProc, L"PetCommanderHero6", 0x63, 0x20, 0, N, 257, S, 101 },
    { PvpItemCreateProc, L"PvpItemCreate", 0x59, 0x20, 0, 50515, 218, S, 78 },
    { QuestLogProc, L"Quest", 0x59, 0x20, 1, 1116, 142, 15, 79 },
    { InvSalvageProc, L"Salvage", 0x41, 0x30, 0, 38526, K, S, 80 },
    { ScoreChartProc, L"ScoreChart", 0x59, 0x20, 1, 1151, 189, 16, 81 },
    { GmSelectMissionProc, L"SelectMission", 0x59, 0x20, 0, 836, K, S, 83 },
    { GmSkillCaptureProc, L"DlgSkillCapture", 0x59, 0x20, 0, 860, K, S, P },
    { GmSkillPlaceProc, L"DlgSkillPlace", 0x01, 0x20, 0, N, K, S, P },
    { GmSkillTomeProc, L"SkillTome", 0x59, 0x20, 0, N, K, S, 84 },
    { TemplatesCodeProc, L"TempltCodeEquip", 0x41, 0x20, 0, 50525, 209, S, P },
    { TemplatesCodeProc, L"TempltCodeSkill", 0x41, 0x20, 0, 50526, 210, S, P },
    { TemplatesLoadProc, L"TempltLoadEquip", 0x59, 0x20, 0, 50525, 209, S, 85 },
    { TemplatesLoadProc, L"TempltLoadSkill", 0x59, 0x20, 0, 50526, 210, S, 85 },
    { TemplatesManageProc, L"TempltManage", 0x59, 0x20, 0, 54203, 211, S, 87 },
    { TemplatesSaveProc, L"TempltSaveEquip", 0x59, 0x20, 0, 50530, 212, S, 88 },
    { TemplatesSaveProc, L"TempltSaveSkill", 0x59, 0x20, 0, 50531, 213, S, 89 },
    { GmTradeProc, L"DlgTrade", 0x41, 0x20, 0, N, K, S, 90 },
    { VnFrameProc, L"Vendor", 0x59, 0x20, 0, N, K, S, P },
    { VnFrameProc, L"NPCInteract", 0x41, 0x20, 0, N, K, S, P },
    { GmVoteProc, L"Vote", 0, 0x30, 0, N, K, S, P },
};

// Row numbers by template kind: kind 0 gives row 46, TempltCodeEquip, and kind 6 gives row 52,
// TempltSaveSkill. They have to be renumbered together with the table.
const unsigned s_templateToDialogMap[] = { 46, 47, 48, 49, 50, 51, 52 };

// Both flags are read when a dialog has been placed from its saved preference. Flags of 0x18 keep
// the saved width and height; with neither bit, both are set to 0 after the placement.
constexpr uint32_t DIALOG_FLAG_KEEP_WIDTH = 0x08;
constexpr uint32_t DIALOG_FLAG_KEEP_HEIGHT = 0x10;

} // namespace

// The reference points into the static table, so it stays valid for the whole run.
const GmDialogRow & GmViewGetDialogRow (unsigned row) {
    ASSERT(row < arrsize(s_floatingDialogs));
    return s_floatingDialogs[row];
}

// Returns 0 for a dialog that is not open, and callers use that as the test for being open.
FrameId DialogGetFrame (FrameId view, unsigned row) {
    return FrameGetChild(view, CONTROL_DIALOG_FIRST + (int32_t)row);
}

// Sets the title and the hotkey text as two separate steps, each skipped when the row or the key
// binding has nothing to offer. A row without a title text leaves the title to the dialog's own
// procedure.
void GmViewSetDialogLabels (FrameId dialog, const GmDialogRow & row) {
    if (row.titleTextId < GM_TEXT_ID_NONE)
        FrameSetTitle(dialog, TextEncode(row.titleTextId));
    if (row.commandKey == GM_DIALOG_KEY_NONE)
        return;
    // The cursor starts at 0 and the search is made once, so the first key bound to the command is
    // the one shown. A key without a name leaves the hotkey text as it is.
    unsigned cursor = 0;
    uint32_t osKey = 0;
    if (!FrameFindOsKey(row.commandKey, &cursor, &osKey))
        return;
    if (const wchar_t * name = ConstKeyGetName(osKey))
        FrameSetHotkeyText(dialog, TextEncodeFormat(8, 7, name, 0));
}

namespace {

// Finds the first row with the procedure, so it is of use just for procedures that occur once, as
// those passed in here do. For VnFrameProc it would give the Vendor row and never the second one.
// No match gives GM_DIALOGS, which is not a valid row.
unsigned RowOf (FrameProc proc) {
    for (unsigned row = 0; row < GM_DIALOGS; ++row)
        if (s_floatingDialogs[row].proc == proc)
            return row;
    return GM_DIALOGS;
}

// The inventory window follows the all-bags window's opening and closing.
void TellInventory (FrameId view, unsigned row, bool opened) {
    if (row != RowOf(InvAggregateProc))
        return;
    // The inventory may be closed, and then there is nobody to tell. It can ask for the state
    // later with INV_NOTIFY_AGGREGATE_QUERY.
    if (const FrameId inventory = DialogGetFrame(view, RowOf(Inventory)))
        FrameSendMessage(inventory, opened ? INV_MSG_AGGREGATE_OPENED : INV_MSG_AGGREGATE_CLOSED, nullptr, nullptr);
}

} // namespace

// Opens or closes one dialog and returns its frame, or 0 when it was closed or could not be made.
// Closing a dialog that is not open does nothing beyond storing the preference.
FrameId GmViewOpenDialog (FrameId view, unsigned row, bool open, void * createParam) {
    ASSERT(row < arrsize(s_floatingDialogs));
    const GmDialogRow & r = s_floatingDialogs[row];
    // The remembered state is written before the frame is looked at, so it records what was asked
    // for, even if the dialog is already in that state or refuses its record further down.
    if (r.openFlags & 1)
        PrefSetWindowVisible(r.windowPref, open);
    FrameId dialog = DialogGetFrame(view, row);
    if (!open) {
        if (dialog) {
            FrameDestroy(dialog);
            TellInventory(view, row, false);
        }
        return 0;
    }
    if (dialog) {
        // Without a create parameter an open dialog is just brought forward. With one it is
        // destroyed and made again, because the parameter is handed over at creation.
        if (!createParam) {
            FrameActivate(dialog);
            return dialog;
        }
        FrameDestroy(dialog);
    }
    const int32_t code = CONTROL_DIALOG_FIRST + (int32_t)row;
    // Dialog ids share the view's child id range with other controls, so the last row must stay
    // below the end of the directly mapped part.
    ASSERT(code < CONTROL_DIRECTLY_MAPPED_TERM);
    dialog = FrameCreate(view, r.frameStyle, code, r.proc, createParam, r.name);
    // A dialog that refuses its record closes itself as it is made.
    if (!dialog || !FrameIsValid(dialog))
        return 0;
    // The view may have this control hidden at the moment, and a new frame has to start out the
    // same way.
    if (GmViewGetHideByte(code))
        FrameShow(dialog, 0);
    // The dialog class is added after the procedure has created its own content, and the labels
    // after the class. The inventory is told once the frame stands.
    FrameAddClass(dialog, UiCtlDlgProc, r.dialogFlags);
    GmViewSetDialogLabels(dialog, r);
    TellInventory(view, row, true);
    // The form is applied before the saved placement, so that the preference wins where there is
    // one and the form's position remains where there is none.
    FrameApplyForm(view, L"GmView-Dialog");
    // A window the player never placed sits where the dialog form puts
    // it, at its own size.
    if (r.windowPref < GM_DIALOG_PREF_NONE && GmViewPlaceFromPref(dialog, r.windowPref)) {
        // Without the keep flag just the saved position is used; the width that came with it is
        // replaced by 0.
        if (!(r.dialogFlags & DIALOG_FLAG_KEEP_WIDTH))
            FrameSetWidth(dialog, 0);
        if (!(r.dialogFlags & DIALOG_FLAG_KEEP_HEIGHT))
            FrameSetHeight(dialog, 0);
    }
    return dialog;
}

bool GmViewOnDialogNotify (FrameId view, const FrameNotify & n) {
    // A window closed by its close box or by Escape closes as its key
    // closes it: its remembered open state follows, and the inventory
    // hears of the all-bags window's closing.
    if (n.notifyId == FRAME_NOTIFY_CLOSE && n.childId >= CONTROL_DIALOG_FIRST && n.childId < CONTROL_DIALOG_FIRST + (int32_t)GM_DIALOGS) {
        // The answer is written before the call below destroys the dialog that sent the
        // notification.
        if (n.param)
            *static_cast<uint32_t *>(n.param) = 1;
        // The child id minus the first dialog id is the row again: an id of CONTROL_DIALOG_FIRST +
        // 10 closes the deck builder.
        GmViewOpenDialog(view, (unsigned)(n.childId - CONTROL_DIALOG_FIRST), false, nullptr);
        return true;
    }
    // Past this point the inventory's own requests are left. False tells the caller that the
    // notification was not dealt with here, while one from the inventory returns true even when
    // its id is unknown.
    if (n.childId != CONTROL_DIALOG_FIRST + (int32_t)RowOf(Inventory))
        return false;
    switch (n.notifyId) {
        case INV_NOTIFY_CLOSE_AGGREGATE:
            GmViewOpenDialog(view, RowOf(InvAggregateProc), false, nullptr);
            break;
        case INV_NOTIFY_AGGREGATE_QUERY:
            if (n.param)
                *static_cast<uint32_t *>(n.param) = DialogGetFrame(view, RowOf(InvAggregateProc)) ? 1 : 0;
            break;
        case INV_NOTIFY_OPEN_EQUIP_SET:
            // The inventory's Weapon sets opens the weapon sets window and
            // closes it again.
            GmViewOpenDialog(view, RowOf(InvEquipSetProc), !DialogGetFrame(view, RowOf(InvEquipSetProc)), nullptr);
            break;
        case INV_NOTIFY_OPEN_PVP_ITEM:
            GmViewOpenDialog(view, RowOf(PvpItemCreateProc), true, nullptr);
            break;
        default:
            break;
    }
    return true;
}

// The create parameter matters just when the dialog is closed; on an open dialog the call closes
// it and the parameter is not used.
FrameId GmViewToggleDialog (FrameId view, unsigned row, void * createParam) {
    return GmViewOpenDialog(view, row, !DialogGetFrame(view, row), createParam);
}

void GmViewCloseNpcDialogs (FrameId view) {
    GmViewOpenDialog(view, DLG_NPC_INTERACT, false, nullptr);
    GmViewOpenDialog(view, DLG_VENDOR_NPC, false, nullptr);
}

void GmViewSaveWindowPref (FrameId dialog, unsigned windowPref) {
    FramePosition position;
    FrameGetPosition(dialog, &position);
    PrefWindow window;
    // The stored record is read first and changed in place, so whatever the conversion from the
    // position does not set is written back as it was.
    PrefGetWindow(windowPref, &window);
    GmPrefWindowFromPosition(position, &window);
    PrefSetWindow(windowPref, window);
}

unsigned GmViewGetTemplateDialog (unsigned kind) {
    ASSERT(kind < arrsize(s_templateToDialogMap));
    return s_templateToDialogMap[kind];
}

void GmViewReopenDialogs (FrameId view) {
    for (unsigned row = 0; row < GM_DIALOGS; ++row) {
        const GmDialogRow & r = s_floatingDialogs[row];
        // Rows without bit 1 do not have their open state remembered, so there is nothing to
        // restore.
        if (!(r.openFlags & 1))
            continue;
        // A remembered row with no start menu entry is restored just if bit 2 is set too:
        // openFlags of 1 is passed over here and 3 goes on.
        if (r.startMenuIndex == GM_START_MENU_NONE && !(r.openFlags & 2))
            continue;
        if (!PrefGetWindowVisible(r.windowPref))
            continue;
        // A row with a start menu entry opens when that entry is available now, so a window
        // remembered as open may stay closed.
        if (r.startMenuIndex == GM_START_MENU_NONE || GmStartMenuIsAvailable(r.startMenuIndex))
            GmViewOpenDialog(view, row, true, nullptr);
    }
    // Items waiting in the auxiliary bag are offered at once.
    if (ItemCliGetBagItemCount(ITEM_BAG_SLOT_AUXILIARY))
        GmViewOpenDialog(view, RowOf(InvAuxProc), true, nullptr);
}

void GmViewOnDialogMoved (FrameId view, FrameId dialog) {
    // The frame may be none, already destroyed, or a child of something other than the view. Its
    // child id can be read as a dialog row just when the view is its parent.
    if (!dialog || !FrameIsValid(dialog) || FrameGetParent(dialog) != view)
        return;
    const int32_t code = FrameGetChildId(dialog);
    if (code >= CONTROL_DIALOG_FIRST && code < CONTROL_DIALOG_FIRST + (int32_t)GM_DIALOGS) {
        const unsigned row = (unsigned)(code - CONTROL_DIALOG_FIRST);
        // The vendor row is tested first because its position is saved under a constant of its own
        // instead of the row's windowPref.
        if (row == DLG_VENDOR)
            GmViewSaveWindowPref(dialog, GM_VENDOR_WINDOW_PREF);
        else if (s_floatingDialogs[row].windowPref < GM_DIALOG_PREF_NONE)
            GmViewSaveWindowPref(dialog, s_floatingDialogs[row].windowPref);
    } else if (code == CONTROL_PARTY_MAIN) {
        // The party window is not a dialog row, yet its position is remembered in the same way.
        GmViewSaveWindowPref(dialog, GM_PARTY_WINDOW_PREF);
    }
}

// Looks up title and key again for the dialogs that are open; closed ones get theirs when they are
// created.
void GmViewRelabelDialogs (FrameId view) {
    for (unsigned row = 0; row < GM_DIALOGS; ++row) {
        if (const FrameId dialog = DialogGetFrame(view, row))
            GmViewSetDialogLabels(dialog, s_floatingDialogs[row]);
    }
}

namespace {

// Gathers one upgrade across the three messages below. There is a single record, so a new request
// overwrites one that is still under way.
InvUpgradeCreate s_upgrade;

} // namespace

void GmViewOnUpgrade (FrameId view, uint32_t msgId, const uint32_t * record) {
    if (!record)
        return;
    switch (msgId) {
        case UI_MSG_UPGRADE_REQUEST: {
            const auto * r = reinterpret_cast<const InvUpgradeRequest *>(record);
            // The preview id stays 0 until the preview message brings it.
            s_upgrade = { r->itemId, r->kind, 0, r->componentId };
            ItemCliUpgradeStart(r->itemId);
            break;
        }
        case UI_MSG_UPGRADE_PREVIEW:
            // The preview id is the second word of the record. Kind and component were kept from
            // the request, so the choice can be sent without asking the player again.
            s_upgrade.previewId = record[1];
            ItemCliUpgradeChoose(s_upgrade.kind, s_upgrade.componentId);
            break;
        case UI_MSG_UPGRADE_READY: {
            // The dialog gets the address of a local copy, which lasts until the call returns, so
            // it must take what it needs while it is created. As the parameter is not null, an
            // upgrade dialog that is already open is replaced.
            InvUpgradeCreate create = s_upgrade;
            GmViewOpenDialog(view, DLG_INV_UPGRADE, true, &create);
            break;
        }
        default:
            break;
    }
}
