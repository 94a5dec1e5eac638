// The party search window: three tabs (posted parties, heroes, henchmen),
// the status line, the own party's post row and the action buttons. The
// window keeps no copy of the party client's state: every update reads it.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/gm.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr uint32_t MISSION_TYPE_NO_SEARCH = 4;
constexpr uint32_t MISSION_FLAG_NO_HEROES = 0x4000000;
// Compared with the first word of UI_MSG_PARTY_STATUS. Private refreshes the post box and the
// description for these two values and ignores the rest.
constexpr uint32_t STATUS_CODES[] = { 62, 72 };
constexpr float BUTTON_MIN_WIDTH = 100;
constexpr float DESC_WIDTH = 400;

// The buttons in mask bit order.
constexpr int32_t s_maskChild[] = { PS_CHILD_ADD_HERO, PS_CHILD_HIRE, PS_CHILD_ACCEPT, PS_CHILD_DECLINE, PS_CHILD_REQUEST, PS_CHILD_REMOVE, PS_CHILD_CANCEL, PS_CHILD_MESSAGE, PS_CHILD_VOTE };
// A button's bit is its place in s_maskChild: PS_CHILD_ADD_HERO gives 1, PS_CHILD_ACCEPT, third in
// the table, gives 4, and PS_CHILD_VOTE, ninth, gives 256. A child outside the table, such as
// PS_CHILD_CLOSE, gives 0, so adding it to a mask changes nothing.
constexpr uint32_t Bit (int32_t child) {
    for (unsigned i = 0; i < sizeof(s_maskChild) / sizeof(s_maskChild[0]); ++i)
        if (s_maskChild[i] == child)
            return 1u << i;
    return 0;
}

// Reads the message as an array of pointer-sized words. There is no null test here, so callers
// check msg first.
uintptr_t Word (const void * msg, unsigned i) {
    return static_cast<const uintptr_t *>(msg)[i];
}

// Posting needs room for somebody else, so a party size or player count limit of 1 rules it out
// just as the mission type does.
bool SearchAllowed () {
    return MissionCliGetMissionType() != MISSION_TYPE_NO_SEARCH && PsMaxPartySize() != 1 && PsMaxPlayerCount() != 1;
}
// One enumeration step from cursor 0 is enough, since the question is whether there is at least
// one hero, not how many.
bool HeroesAllowed () {
    unsigned cursor = 0;
    return !(MissionCliGetMissionFlags() & MISSION_FLAG_NO_HEROES) && CharCliHeroDataEnum(&cursor);
}
bool HenchmenAllowed () {
    unsigned cursor = 0;
    return CharCliHenchmanEnum(&cursor) != 0;
}

// The state kept here is the selected item of each list, the active list and the own party's size.
// Input comes in through PtSearchOnChildNotify and broadcasts through Private, and both lead to
// the update methods, which ask the party client afresh. A request button sends its request and
// leaves the display alone; the buttons and the status follow when the client's broadcast arrives.
class CWindow : public UiCtlInstance {
public:
    // Indexed by list code, with 0 for nothing selected. The meaning differs by list: a search id,
    // a hero id or a henchman's agent id. A value may outlive the thing it names, so it is looked
    // up again before use.
    uint32_t m_selection[PS_LISTS] = {};
    uint32_t m_activeList = PS_LIST_PARTIES;
    // Size without henchmen, as last sent to the pages by PtSearchSendOwnSize. The size check in
    // PtSearchUpdatePartyButtons uses this value, so it must be refreshed before the buttons are.
    uint32_t m_ownSize = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId Tabs () const { return Child(PS_CHILD_TABS); }
    FrameId Page (uint32_t code) const { return CtlPageGetItemFrame(Tabs(), (int32_t)code); }
    bool PageEnabled (uint32_t code) const { return CtlPageIsEnabled(Tabs(), (int32_t)code); }

    void OnCreate (void * param) override { PtSearchOnCreate(param); }
    // The order matters: the status text, check boxes, description and buttons are made before the
    // tabs, because ShowList further down already updates them through their child ids.
    void PtSearchOnCreate (void *) {
        // The remembered tab is used as a list index later on, so it must be in range before
        // anything is built from it.
        ASSERT(GmContextGet().partySearchTab < PS_LISTS);
        CtlTextSetCodedText(FrameCreate(m_frameId, 0x100, PS_CHILD_STATUS, CtlTextProc, nullptr, L"TxtStatus"), TextEncode(52135));
        FrameCreate(m_frameId, 0x8100, PS_CHILD_DISTRICT_CHECK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(57829)), L"ChkDistricts");
        FrameCreate(m_frameId, 0x8100, PS_CHILD_POST_CHECK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(53637)), L"ChkPost");
        FrameCreate(m_frameId, 0x100, PS_CHILD_DESCRIPTION, PtSearchDescProc, nullptr, L"Description");
        const struct {
            int32_t id;
            uint32_t text;
        } buttons[] = { { PS_CHILD_ACCEPT, 1219 }, { PS_CHILD_HIRE, 57765 }, { PS_CHILD_ADD_HERO, 57768 }, { PS_CHILD_DECLINE, 1220 }, { PS_CHILD_CLOSE, 40 }, { PS_CHILD_REQUEST, 1210 }, { PS_CHILD_REMOVE, 1209 }, { PS_CHILD_CANCEL, 1211 }, { PS_CHILD_MESSAGE, 39926 }, { PS_CHILD_VOTE, 77606 } };
        for (const auto & b : buttons)
            FrameCreate(m_frameId, 0x20100, b.id, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(b.text)), nullptr);
        const FrameId tabs = FrameCreate(m_frameId, 0, PS_CHILD_TABS, UiCtlPageProc, nullptr, L"Tabs");
        const bool search = SearchAllowed();
        // All three pages are added even when one cannot be used, so every list code names a page
        // that can be enabled later. Without search the parties page gets no proc.
        CtlPageAdd(tabs, TextEncode(52140), 0, PS_LIST_PARTIES, search ? PtSearchPartyListProc : nullptr, nullptr);
        CtlPageAdd(tabs, TextEncode(52139), 0, PS_LIST_HEROES, PtSearchHeroListProc, nullptr);
        CtlPageAdd(tabs, TextEncode(52138), 0, PS_LIST_HENCHMEN, PtSearchHenchmanListProc, nullptr);
        // The pages are enabled or disabled before ShowList, because PtSearchFirstEnabledTab asks
        // the tab control which of them are enabled.
        EnablePage(PS_LIST_PARTIES, search);
        EnablePage(PS_LIST_HEROES, HeroesAllowed());
        EnablePage(PS_LIST_HENCHMEN, HenchmenAllowed());
        ShowList(PtSearchFirstEnabledTab(GmContextGet().partySearchTab));
        PtSearchSendOwnSize();
        PtSearchUpdatePrefCheck();
        // These are the broadcasts that Private handles. A new case there needs its message added
        // to this list as well.
        for (uint32_t msgId : { UI_MSG_PARTY_SEARCH_IS_OPEN, UI_MSG_HENCHMAN_AVAILABLE, UI_MSG_HENCHMAN_UNAVAILABLE, UI_MSG_HERO_ADDED, UI_MSG_PARTY_RESET, UI_MSG_PARTY_STATUS, UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED, UI_MSG_PARTY_FLAG_CHANGED, UI_MSG_PARTY_SEARCH_OWN_ID, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, UI_MSG_PARTY_SEARCH_REQUEST_CLEARED, UI_MSG_PARTY_SEARCH_REQUEST_SENT, UI_MSG_PARTY_SEARCH_ENTRY_UPDATED, UI_MSG_PREF_FLAG_CHANGED, UI_MSG_PARTY_MEMBER_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_PLAYER_REMOVED, UI_MSG_PARTY_EXTRA_COUNT })
            FrameSubscribe(m_frameId, msgId);
        // Sent last, when the children exist and the first tab is chosen, so a listener that
        // queries the window finds it complete. OnDestroy sends the matching closed message.
        FrameBroadcast(UI_MSG_PARTY_SEARCH_OPENED, nullptr, nullptr);
    }
    void OnDestroy () override { FrameBroadcast(UI_MSG_PARTY_SEARCH_CLOSED, nullptr, nullptr); }

    void EnablePage (uint32_t code, bool enable) {
        FrameSendMessage(Tabs(), enable ? CTL_PAGE_MSG_ENABLE : CTL_PAGE_MSG_DISABLE, PsWord(code), nullptr);
    }

    // From the start code the first enabled tab in the order 0, 1, 2, 0;
    // the start itself when none is.
    uint32_t PtSearchFirstEnabledTab (uint32_t start) const {
        // The start code is tried first, so a usable tab is kept. From 1 the codes tried are 1, 2
        // and 0, the remainder wrapping the index round.
        for (uint32_t i = 0; i < PS_LISTS; ++i) {
            const uint32_t code = (start + i) % PS_LISTS;
            if (PageEnabled(code))
                return code;
        }
        return start;
    }

    // Runs PtSearchSelectList directly instead of relying on the tab control's notification.
    // Should that notification come too, the second run for the same list ends in the same state.
    void ShowList (uint32_t list) {
        FrameSendMessage(Tabs(), CTL_PAGE_MSG_SELECT, PsWord(list), nullptr);
        PtSearchSelectList(list);
    }

    void PtSearchSelectList (uint32_t list) {
        ASSERT(list < PS_LISTS);
        const FrameId page = Page(list);
        // The page is asked for its selection rather than trusting the stored one; a list without
        // a page frame counts as having nothing selected.
        m_selection[list] = page ? PsAsk(page, PS_LIST_MSG_GET_SELECTION, nullptr) : 0;
        GmContextGet().partySearchTab = list;
        // Must be set before the two updates below, as both choose what to show by m_activeList.
        // The line above stores the tab in the game context, from which the next window takes its
        // starting tab.
        m_activeList = list;
        PtSearchUpdateButtons();
        PtSearchUpdateStatus();
    }

    // Runs at creation and on each party change that Private accepts. It stores the size first and
    // then tells the pages, skipping any without a frame, so the window and its lists work from
    // the same number.
    void PtSearchSendOwnSize () {
        m_ownSize = PsPartySizeNoHenchmen();
        for (uint32_t code : { PS_LIST_PARTIES, PS_LIST_HENCHMEN, PS_LIST_HEROES })
            if (const FrameId page = Page(code))
                FrameSendMessage(page, PS_LIST_MSG_OWN_SIZE, PsWord(m_ownSize), nullptr);
    }

    // Reached at creation and whenever the preference changes. A click on the check box just
    // writes the preference; the change message then leads here, so a change made elsewhere
    // updates the box and the list too.
    void PtSearchUpdatePrefCheck () {
        const FrameId check = Child(PS_CHILD_DISTRICT_CHECK);
        // The box is offered in territory two alone, because PsEntryFiltered lets every entry
        // through elsewhere and the preference would have no effect.
        FrameShow(check, PsIsTerritoryTwo());
        CtlBtnSetChecked(check, PrefGetFlag(PS_PREF_DISTRICT_ALL) != 0);
        if (const FrameId page = Page(PS_LIST_PARTIES))
            FrameSendMessage(page, PS_LIST_MSG_REFILTER, nullptr, nullptr);
        // OnLayout gives the check box a row only while it is shown, so the rows below must be
        // placed again.
        FrameInvalidateLayout(m_frameId);
    }

    void PtSearchShowButtons (uint32_t shown) {
        for (unsigned i = 0; i < sizeof(s_maskChild) / sizeof(s_maskChild[0]); ++i)
            FrameShow(Child(s_maskChild[i]), (shown >> i) & 1);
        FrameInvalidateLayout(m_frameId);
    }
    void PtSearchEnableButtons (uint32_t enabled) {
        for (unsigned i = 0; i < sizeof(s_maskChild) / sizeof(s_maskChild[0]); ++i)
            FrameEnable(Child(s_maskChild[i]), (enabled >> i) & 1);
    }
    // A button left out of shown is also disabled, so the two masks cannot disagree. With Add hero
    // and Remove shown (1 + 32 = 33) and Remove disabled (32), the enabled mask is 33 & ~32 = 1,
    // which is Add hero.
    void ApplyButtons (uint32_t shown, uint32_t disabled) {
        PtSearchShowButtons(shown);
        PtSearchEnableButtons(shown & ~disabled);
    }

    void PtSearchUpdatePartyButtons () {
        const uint32_t s = m_selection[PS_LIST_PARTIES];
        const PartySearchEntry * e = s ? PartyCliSearchGet(s) : nullptr;
        // The selection can still hold the id of a party that is no longer posted. That counts as
        // no selection, and every button in the mask table is hidden.
        if (!e) {
            ApplyButtons(0, 0);
            return;
        }
        uint32_t shown = Bit(PS_CHILD_MESSAGE), disabled = 0;
        const bool own = s == PartyCliSearchGetOwnId();
        if (!own) {
            shown |= Bit(PS_CHILD_VOTE);
            // Voting is shown for any party but the own one, yet it can be pressed only when that
            // party is in the player's present district.
            if ((int)PsEntryDistrict(*e) != MissionCliGetDistrictNumber())
                disabled |= Bit(PS_CHILD_VOTE);
        }
        // Without this flag the request, accept, decline and cancel buttons stay hidden, whatever
        // requests are pending with the selected party.
        if (PartyCliIsFlag80()) {
            // Equal to the limit still fits. With a limit of 8 and an own size of 5, an entry of 3
            // gives 8 < 8, which is false, while an entry of 4 gives 8 < 9 and is too big.
            // Henchmen in the own party are not counted.
            const bool tooBig = PsMaxPartySize() < m_ownSize + PsEntrySize(*e);
            if (own) {
                disabled |= Bit(PS_CHILD_MESSAGE);
            } else {
                // The pending request decides the offer: one sent can be cancelled, one received
                // can be accepted or declined, and with none a request can be made.
                const bool to = PartyCliSearchTestOutgoing(s), from = PartyCliSearchTestIncoming(s);
                if (to && !from) {
                    shown |= Bit(PS_CHILD_CANCEL);
                } else if (from && !to) {
                    shown |= Bit(PS_CHILD_ACCEPT) | Bit(PS_CHILD_DECLINE);
                    // The size limit blocks joining alone; Decline stays enabled so that a request
                    // from a party that is too big can still be turned down.
                    if (tooBig)
                        disabled |= Bit(PS_CHILD_ACCEPT);
                } else if (!from && !to) {
                    shown |= Bit(PS_CHILD_REQUEST);
                    if (tooBig)
                        disabled |= Bit(PS_CHILD_REQUEST);
                }
            }
        }
        ApplyButtons(shown, disabled);
    }

    void PtSearchUpdateButtons () {
        switch (m_activeList) {
            case PS_LIST_PARTIES:
                PtSearchUpdatePartyButtons();
                return;
            case PS_LIST_HEROES: {
                const CharHeroData * hero = m_selection[PS_LIST_HEROES] ? CharCliHeroDataFind(m_selection[PS_LIST_HEROES]) : nullptr;
                if (!hero) {
                    ApplyButtons(0, 0);
                    return;
                }
                const uint32_t shown = Bit(PS_CHILD_ADD_HERO) | Bit(PS_CHILD_REMOVE);
                // Both buttons are shown and exactly one is enabled: a hero with an agent id can
                // be removed, one without can be added. The henchman case below does the same with
                // InOwnParty.
                ApplyButtons(shown, hero->agentId ? Bit(PS_CHILD_ADD_HERO) : Bit(PS_CHILD_REMOVE));
                return;
            }
            default: {
                const uint32_t agent = m_selection[PS_LIST_HENCHMEN];
                // Henchmen need the flag as well as a selection; heroes do not, so the hero
                // buttons above stay available without it.
                if (!PartyCliIsFlag80() || !agent) {
                    ApplyButtons(0, 0);
                    return;
                }
                const uint32_t shown = Bit(PS_CHILD_HIRE) | Bit(PS_CHILD_REMOVE);
                ApplyButtons(shown, InOwnParty(agent) ? Bit(PS_CHILD_HIRE) : Bit(PS_CHILD_REMOVE));
                return;
            }
        }
    }

    void PtSearchUpdateHeroTab (bool leave) {
        const bool enable = HeroesAllowed();
        // The page is disabled before the search for another tab. PtSearchFirstEnabledTab starts
        // at this very page and would return it if it still counted as enabled. UpdateHenchmanTab
        // relies on the same order.
        EnablePage(PS_LIST_HEROES, enable);
        if (!enable && leave && m_activeList == PS_LIST_HEROES)
            ShowList(PtSearchFirstEnabledTab(PS_LIST_HEROES));
    }

    void UpdateHenchmanTab () {
        const bool enable = HenchmenAllowed();
        EnablePage(PS_LIST_HENCHMEN, enable);
        if (!enable && m_activeList == PS_LIST_HENCHMEN)
            ShowList(PtSearchFirstEnabledTab(PS_LIST_HENCHMEN));
    }

    void PtSearchUpdateStatus () {
        const bool canPost = SearchAllowed() && PartyCliIsFlag80();
        const PartySearchEntry * own = PsOwnEntry();
        const FrameId post = Child(PS_CHILD_POST_CHECK);
        // The box shows whether an entry exists, not what was last clicked, so a post that did not
        // take effect is unticked at the next update.
        CtlBtnSetChecked(post, own != nullptr);
        FrameShow(post, canPost);
        const FrameId desc = Child(PS_CHILD_DESCRIPTION);
        // The argument is true only when the description is hidden now and about to appear. It has
        // to be worked out before FrameShow below, after which a newly shown box could no longer
        // be told from one that was already visible.
        FrameSendMessage(desc, PS_DESC_MSG_SYNC, PsWord(!FrameIsShown(desc) && canPost), nullptr);
        FrameShow(desc, canPost);
        const wchar_t * text = nullptr;
        // On the parties tab without the flag, the text shows the own entry, with a different
        // string when its description is empty, or else the leader's name. Format arguments come
        // as pairs of a code and a value, closed by a 0.
        switch (m_activeList) {
            case PS_LIST_PARTIES:
                if (PartyCliIsFlag80())
                    text = TextEncode(52135);
                else if (own)
                    text = TextEncodeFormat(own->description[0] ? 57317 : 57764, 7, own->name, 8, own->description, 0);
                else
                    text = TextEncodeFormat(57318, 10, PtGetLeaderName(0), 0);
                break;
            case PS_LIST_HEROES:
                text = TextEncode(57769);
                break;
            default:
                text = PartyCliIsFlag80() ? TextEncode(57766) : TextEncodeFormat(57767, 10, PtGetLeaderName(0), 0);
                break;
        }
        CtlTextSetCodedText(Child(PS_CHILD_STATUS), text);
        FrameInvalidateLayout(m_frameId);
    }

    // Posts or updates the own entry: a description unchanged sends the
    // type alone when it changed, and nothing when it did not.
    void PtSearchPostEntry (uint32_t target) {
        wchar_t text[PS_DESC_CHARS] = {};
        FrameSendMessage(Child(PS_CHILD_DESCRIPTION), PS_DESC_MSG_GET_TEXT, PsWord(PS_DESC_CHARS), text);
        // The last character is forced to 0, so the comparison and the post below get a terminated
        // string however much the control wrote.
        text[PS_DESC_CHARS - 1] = 0;
        const uint32_t type = PsAsk(Child(PS_CHILD_DESCRIPTION), PS_DESC_MSG_GET_TYPE, nullptr);
        if (const PartySearchEntry * own = PsOwnEntry()) {
            if (std::wcsncmp(own->description, text, PS_DESC_CHARS) == 0) {
                if (type != own->mode)
                    PartyCliSearchSendB6(type);
                return;
            }
        }
        // The target is 0 for a plain post. PS_CHILD_REQUEST passes the chosen party's search id
        // when the player has no entry yet, so posting and requesting go out in one call.
        PartyCliSearchPost(type, text, target);
    }

    // The default button of the active list, when it may be pressed.
    void PressDefault () {
        // The pair is tried in order and the first button both shown and enabled is clicked, so
        // activating a row obeys the same rules as the mouse. For a hero already added, Add hero
        // is disabled and Remove is pressed instead.
        int32_t first = PS_CHILD_REQUEST, second = PS_CHILD_ACCEPT;
        if (m_activeList == PS_LIST_HEROES)
            first = PS_CHILD_ADD_HERO, second = PS_CHILD_REMOVE;
        else if (m_activeList == PS_LIST_HENCHMEN)
            first = PS_CHILD_HIRE, second = PS_CHILD_REMOVE;
        for (int32_t id : { first, second }) {
            const FrameId b = Child(id);
            if (FrameIsShown(b) && FrameIsEnabled(b)) {
                FrameSendMessage(b, CTL_BTN_MSG_CLICK, nullptr, nullptr);
                return;
            }
        }
    }

    // A party button acts on the parties list's selection, which must
    // still name a posted party.
    const PartySearchEntry * SelectedParty () const {
        // The parties list keeps its selection while another tab is open, so the active list is
        // tested too. Otherwise a party button could act on a row the player cannot see.
        if (m_activeList != PS_LIST_PARTIES || !m_selection[PS_LIST_PARTIES])
            return nullptr;
        return PartyCliSearchGet(m_selection[PS_LIST_PARTIES]);
    }

    void OnChildNotify (const FrameNotify & n) override { PtSearchOnChildNotify(n); }
    void PtSearchOnChildNotify (const FrameNotify & n) {
        // Read up front for the party cases, but used there only after SelectedParty has confirmed
        // that it still names a posted party.
        const uint32_t s = m_selection[PS_LIST_PARTIES];
        switch (n.childId) {
            case PS_CHILD_ACCEPT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && SelectedParty())
                    PartyCliSearchSendB4(s);
                break;
            case PS_CHILD_ADD_HERO:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && m_activeList == PS_LIST_HEROES && m_selection[PS_LIST_HEROES])
                    CharCliHeroAdd(m_selection[PS_LIST_HEROES]);
                break;
            case PS_CHILD_HIRE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && m_activeList == PS_LIST_HENCHMEN && m_selection[PS_LIST_HENCHMEN])
                    PartyCliAddHenchman(m_selection[PS_LIST_HENCHMEN]);
                break;
            // Declining a received request and cancelling a sent one use the same call. The button
            // masks show one or the other, depending on the direction of the request.
            case PS_CHILD_DECLINE:
            case PS_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && SelectedParty())
                    PartyCliSearchSendB5(s);
                break;
            case PS_CHILD_CLOSE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameClose(m_frameId);
                break;
            case PS_CHILD_REQUEST:
                if (n.notifyId != CTL_BTN_NOTIFY_CLICK || !SelectedParty())
                    break;
                // Requesting needs an entry of one's own. With one, the request is sent directly;
                // without one, an entry is posted with the chosen party as its target.
                if (PsOwnEntry())
                    PartyCliSearchSendB4(s);
                else
                    PtSearchPostEntry(s);
                break;
            case PS_CHILD_REMOVE:
                if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                    break;
                // One Remove button serves two tabs, so the active list decides whether the
                // selected id is a hero's or a henchman's. On the parties tab a click does
                // nothing.
                if (m_activeList == PS_LIST_HEROES && m_selection[PS_LIST_HEROES])
                    CharCliHeroKick(m_selection[PS_LIST_HEROES]);
                else if (m_activeList == PS_LIST_HENCHMEN && m_selection[PS_LIST_HENCHMEN])
                    PartyCliRemoveHenchman(m_selection[PS_LIST_HENCHMEN]);
                break;
            case PS_CHILD_MESSAGE:
            case PS_CHILD_VOTE:
                if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                    break;
                if (const PartySearchEntry * e = SelectedParty()) {
                    if (n.childId == PS_CHILD_MESSAGE) {
                        FrameBroadcast(UI_MSG_PARTY_SEARCH_WHISPER, const_cast<wchar_t *>(e->name), nullptr);
                    } else {
                        // The name is a pointer into the party client's entry and the array is a
                        // local, so a receiver that needs either after the broadcast must copy it.
                        uintptr_t vote[2] = { 0, (uintptr_t)e->name };
                        FrameBroadcast(UI_MSG_PARTY_SEARCH_VOTE, vote, nullptr);
                    }
                }
                break;
            case PS_CHILD_DISTRICT_CHECK:
                if (n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                    PrefSetFlag(PS_PREF_DISTRICT_ALL, n.notifyId == CTL_BTN_NOTIFY_CHECKED ? 1 : 0);
                break;
            case PS_CHILD_POST_CHECK:
                if (n.notifyId == CTL_BTN_NOTIFY_CHECKED)
                    PtSearchPostEntry(0);
                else if (n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                    PartyCliRequestB3();
                break;
            case PS_CHILD_DESCRIPTION:
                // Committing a description posts it, so the post box is ticked along with it. The
                // later status update sets the box from the real entry.
                if (n.notifyId == PS_DESC_NOTIFY_COMMIT) {
                    CtlBtnSetChecked(Child(PS_CHILD_POST_CHECK), true);
                    PtSearchPostEntry(0);
                } else if (n.notifyId == PS_DESC_NOTIFY_TYPE) {
                    // Choosing a type must not publish an entry by itself: it is sent only when an
                    // entry exists or some description has been typed. With an entry and unchanged
                    // text, PtSearchPostEntry sends the type alone.
                    if (PsOwnEntry() || PsAsk(Child(PS_CHILD_DESCRIPTION), PS_DESC_MSG_GET_LENGTH, nullptr))
                        PtSearchPostEntry(0);
                }
                break;
            case PS_CHILD_TABS:
                if (n.notifyId == CTL_PAGE_NOTIFY_SELECT && n.value < PS_LISTS) {
                    PtSearchSelectList(n.value);
                } else if (n.notifyId == CTL_PAGE_NOTIFY_PAGE && n.value) {
                    // For this notification the value is a pointer to the page's own notification.
                    // The page code in it indexes m_selection, so it is checked at both ends
                    // before use.
                    const auto * p = reinterpret_cast<const CtlPageNotify *>((uintptr_t)n.value);
                    if (p->pageCode < 0 || (uint32_t)p->pageCode >= PS_LISTS)
                        break;
                    if (p->notifyId == PS_LIST_NOTIFY_ACTIVATED) {
                        PressDefault();
                    } else if (p->notifyId == PS_LIST_NOTIFY_SELECTED && p->value != m_selection[p->pageCode]) {
                        m_selection[p->pageCode] = p->value;
                        if ((uint32_t)p->pageCode == m_activeList)
                            PtSearchUpdateButtons();
                    }
                }
                break;
            default:
                break;
        }
    }

    // Handles the subscribed broadcasts. They return false, except for the question whether a
    // search window is open, which is answered with 1 and returns true.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * w = static_cast<CWindow *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_HENCHMAN_AVAILABLE:
            case UI_MSG_HENCHMAN_UNAVAILABLE:
                w->UpdateHenchmanTab();
                return false;
            case UI_MSG_HERO_ADDED:
                w->PtSearchUpdateHeroTab(true);
                return false;
            case UI_MSG_PARTY_STATUS:
                if (msg && (Word(msg, 0) == STATUS_CODES[0] || Word(msg, 0) == STATUS_CODES[1])) {
                    CtlBtnSetChecked(w->Child(PS_CHILD_POST_CHECK), PsOwnEntry() != nullptr);
                    // The null argument is false, unlike the true that PtSearchUpdateStatus sends
                    // when the description is about to appear.
                    FrameSendMessage(w->Child(PS_CHILD_DESCRIPTION), PS_DESC_MSG_SYNC, nullptr, nullptr);
                }
                return false;
            case UI_MSG_PARTY_FLAG_CHANGED:
            case UI_MSG_PARTY_SEARCH_OWN_ID:
                w->PtSearchUpdateButtons();
                w->PtSearchUpdateStatus();
                return false;
            case UI_MSG_PARTY_SEARCH_ENTRY_UPDATED:
                // Here the first word is a pointer to the entry, whereas the request messages
                // below carry the search id itself. It is tested for null before its id is read.
                if (msg && Word(msg, 0)) {
                    const uint32_t id = reinterpret_cast<const PartySearchEntry *>(Word(msg, 0))->searchId;
                    if (w->m_activeList == PS_LIST_PARTIES && id == w->m_selection[PS_LIST_PARTIES])
                        w->PtSearchUpdatePartyButtons();
                    // The status line can quote the own entry's name and description, so it is
                    // rebuilt when that entry changes, whichever tab is open.
                    if (id == PartyCliSearchGetOwnId())
                        w->PtSearchUpdateStatus();
                }
                return false;
            case UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED:
            case UI_MSG_PARTY_SEARCH_REQUEST_CLEARED:
            case UI_MSG_PARTY_SEARCH_REQUEST_SENT:
                if (msg && w->m_activeList == PS_LIST_PARTIES && Word(msg, 0) == w->m_selection[PS_LIST_PARTIES])
                    w->PtSearchUpdatePartyButtons();
                return false;
            case UI_MSG_PREF_FLAG_CHANGED:
                if (msg && static_cast<const PrefMsgChanged *>(msg)->id == PS_PREF_DISTRICT_ALL)
                    w->PtSearchUpdatePrefCheck();
                return false;
            case UI_MSG_PARTY_SEARCH_IS_OPEN:
                if (result)
                    *static_cast<uint32_t *>(result) = 1;
                return true;
            case UI_MSG_PARTY_HENCHMAN_ADDED:
            case UI_MSG_PARTY_HENCHMAN_REMOVED:
            case UI_MSG_PARTY_HENCHMEN_CLEARED:
            case UI_MSG_PARTY_MEMBER_ADDED:
            case UI_MSG_PARTY_HERO_REMOVED:
            case UI_MSG_PARTY_PLAYER_ADDED:
            case UI_MSG_PARTY_PLAYER_REMOVED:
            case UI_MSG_PARTY_EXTRA_COUNT:
                if (msg && Word(msg, 0) == 0) {
                    // The size is refreshed before the buttons, because the request and accept
                    // buttons are enabled by comparing m_ownSize with the party limit.
                    w->PtSearchSendOwnSize();
                    w->PtSearchUpdateButtons();
                }
                return false;
            case UI_MSG_PARTY_RESET:
                w->PtSearchUpdateButtons();
                return false;
            default:
                return false;
        }
    }

    MathVec2 Measured (FrameId f, float w, float h) const {
        MathVec2 size{};
        FrameMeasure(&size, f, { w, h });
        return size;
    }

    void OnLayout (const FrameMsgLayout & layout) override { PtSearchOnLayout(layout); }
    void PtSearchOnLayout (const FrameMsgLayout & layout) {
        const float W = layout.width, H = layout.height;
        const float gap = FrameGetTextStyleHeight(16);
        float top = 0;
        const FrameId status = Child(PS_CHILD_STATUS);
        MathVec2 s = Measured(status, W, H);
        FrameSetRect(status, { 0, H - s.y }, { W, s.y });
        top += s.y + gap;
        const FrameId post = Child(PS_CHILD_POST_CHECK), desc = Child(PS_CHILD_DESCRIPTION);
        if (FrameIsShown(post)) {
            const MathVec2 p = Measured(post, W, H);
            // At the row's right, beside the post box, never over it.
            const float dw = std::min(DESC_WIDTH, std::max(0.0f, W - p.x));
            const MathVec2 d = FrameIsShown(desc) ? Measured(desc, dw, H) : MathVec2{};
            // Both controls are centred in a row as high as the taller one: beside a description
            // 30 high, a post box 20 high is raised by (30 - 20) / 2 = 5.
            const float row = std::max(p.y, d.y);
            FrameSetRect(post, { 0, H - top - row + (row - p.y) / 2 }, p);
            if (FrameIsShown(desc))
                FrameSetRect(desc, { W - dw, H - top - row + (row - d.y) / 2 }, { dw, d.y });
            top += row;
        }
        const FrameId check = Child(PS_CHILD_DISTRICT_CHECK);
        if (FrameIsShown(check)) {
            const MathVec2 c = Measured(check, W, H);
            FrameSetRect(check, { 0, H - top - c.y }, c);
            top += c.y;
        }
        top += gap;
        float rowHeight = 0, left = 0, right = W;
        // These two fill the bottom row from the left edge, and the loop below fills it from the
        // right, starting with Close in the corner. Hidden buttons take no space. Each gets at
        // least BUTTON_MIN_WIDTH, so a text 60 wide still makes a button 100 wide.
        for (int32_t id : { PS_CHILD_MESSAGE, PS_CHILD_VOTE }) {
            const FrameId b = Child(id);
            if (!FrameIsShown(b))
                continue;
            const MathVec2 m = Measured(b, W, H);
            const float w = std::max(BUTTON_MIN_WIDTH, m.x);
            FrameSetRect(b, { left, 0 }, { w, m.y });
            left += w;
            rowHeight = m.y;
        }
        for (int32_t id : { PS_CHILD_CLOSE, PS_CHILD_REMOVE, PS_CHILD_HIRE, PS_CHILD_ADD_HERO, PS_CHILD_REQUEST, PS_CHILD_CANCEL, PS_CHILD_DECLINE, PS_CHILD_ACCEPT }) {
            const FrameId b = Child(id);
            if (!FrameIsShown(b))
                continue;
            const MathVec2 m = Measured(b, W, H);
            const float w = std::max(BUTTON_MIN_WIDTH, m.x);
            right -= w;
            FrameSetRect(b, { right, 0 }, { w, m.y });
            rowHeight = m.y;
        }
        // The tabs take what is left between the button row and the rows above. The clamp keeps
        // the height from going negative in a very small window.
        FrameSetRect(Tabs(), { 0, rowHeight }, { W, std::max(0.0f, H - top - rowHeight) });
    }
};

} // namespace

int32_t PtSearchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CWindow>(hdr, msg, result);
}

int32_t PartySearch (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PtSearchProc(hdr, msg, result);
}
