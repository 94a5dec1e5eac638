// The account storage ("InvAccount"): the storage panes (the bags of bag
// slots 7 to 20) one at a time in a paged control with an icon tab each,
// the material pane when the server offers it, the gold kept in storage and
// the buttons that move gold between the character and the storage.
#pragma once

#include "engine/frame/frame.h"
#include "zq/char/cli/charinteract.h"

#include <cstdint>

// The create parameter: the record of UI_MSG_STORAGE_OPEN (charinteract.h).

constexpr int32_t INV_ACCOUNT_CHILD_PAGES = 0;
constexpr int32_t INV_ACCOUNT_CHILD_GOLD = 1;
constexpr int32_t INV_ACCOUNT_CHILD_DEPOSIT = 2;
constexpr int32_t INV_ACCOUNT_CHILD_WITHDRAW = 3;
constexpr int32_t INV_ACCOUNT_CHILD_DEPOSIT_DIALOG = 4;
constexpr int32_t INV_ACCOUNT_CHILD_WITHDRAW_DIALOG = 5;

// Page codes: 0 to 13 the storage panes (pane i shows bag slot i + 7), 14
// the material pane.
constexpr int32_t INV_ACCOUNT_PAGE_MATERIALS = 14;
constexpr unsigned INV_ACCOUNT_PAGES = 15;
// The preference value that keeps the pane chosen last (0 to 7; a later
// pane is kept as 0).
constexpr unsigned INV_ACCOUNT_PREF_PAGE = 20;
constexpr uint32_t INV_ACCOUNT_PREF_PAGE_MAX = 7;
constexpr uint32_t INV_ACCOUNT_TEXT_NO_BAG = 18434;
constexpr uint32_t INV_ACCOUNT_ART_ICONS = 277149;

// Notifications of the paged control's tabs to the paged control.
constexpr uint32_t INV_ACCOUNT_TAB_NOTIFY_DROP = 9; // param: const InvItemPair * {item, split}
constexpr uint32_t INV_ACCOUNT_TAB_NOTIFY_PAGE_CODE = 18; // param: int32_t * out
constexpr uint32_t INV_ACCOUNT_TAB_NOTIFY_EXTRA = 36; // param: uint32_t * out
constexpr uint32_t INV_ACCOUNT_TAB_TIMER = 0;
constexpr float INV_ACCOUNT_TAB_HOVER_SECONDS = 0.5f;
constexpr uint32_t INV_ACCOUNT_DROP_ITEM = 5;
constexpr uint32_t INV_ACCOUNT_DROP_GOLD = 5;

int32_t InvAccountProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t InvAccountPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t InvAccountTabProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The tab text and icon (image of the icon sheet) of a page code; text 0
// for a code past the table.
struct InvAccountTab {
    uint32_t text;
    unsigned icon;
};
InvAccountTab InvAccountGetTab (int32_t pageCode);
// Whether the Deposit and Withdraw buttons are enabled for the gold carried
// and stored.
bool InvAccountCanDeposit ();
bool InvAccountCanWithdraw ();
