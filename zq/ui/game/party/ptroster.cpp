// The roster: one party's players, henchmen, pets and other team agents,
// and in an outpost the parties joined to it by invitations. It follows
// the party client's broadcasts, counts its members, keeps one selected
// member and tells its parent of the selection and of changes of content.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <tuple>

namespace {

// Builds a column of frame lists on creation, fills it from the party client's present state, then
// keeps it in step through the broadcasts it subscribes to. A style picks one of two modes:
// incoming invitations alone, or the party's own members plus, in an outpost, the invitations it
// has sent. Adds and removals find a row by its code, and what a row reports comes back through
// its list into the selection code, which informs rows and parent. A leaving row's selection is
// settled before the row is removed, because choosing a neighbour needs the row still in its list.
constexpr uint32_t LIST_STYLE = 0x300;
constexpr uint32_t HEADER_STYLE = 0x2300;
constexpr uint32_t TEXT_PETS = 51862;
constexpr uint32_t TEXT_AGENTS = 56559;
// Keeps the low 15 bits of the roster's own styles, which player, henchman and team agent rows
// receive as item flags. A roster style of 0x18123 gives its rows 0x0123.
constexpr uint32_t ROW_STYLE_MASK = 0x7fff;
constexpr uint32_t CLASS_FLAG_TAKEN = 0x400;
// Two bits, 0x4000 and 0x0100; either one keeps an agent that is not a pet out of the roster.
constexpr uint32_t CLASS_FLAGS_UNLISTED = 0x4100;
constexpr float TEAM_NAME_INSET = 8;
constexpr float TEAM_NAME_GAP = 2;
// The lists from the top, a header before the list it opens.
constexpr int32_t s_order[] = { PT_ROSTER_CHILD_PLAYERS, PT_ROSTER_CHILD_HENCHMEN, PT_ROSTER_CHILD_INVITES_IN, PT_ROSTER_CHILD_PETS_HEADER, PT_ROSTER_CHILD_PETS, PT_ROSTER_CHILD_AGENTS_HEADER, PT_ROSTER_CHILD_AGENTS, PT_ROSTER_CHILD_INVITES_OUT };

// Holds no child frames: lists and headers are looked up by child id each time. A list that was
// not created for this mode or map gives 0, and the add and remove methods take that as nothing to
// do.
class CRoster : public UiCtlInstance {
public:
    uint32_t m_partyId = 0;
    // Set on each change of content and reset when PT_ROSTER_MSG_TAKE_CHANGED reads it, so it
    // covers everything since the last read.
    uint32_t m_changed = 0;
    // Its selected field says whether the other two mean anything; all zero stands for no
    // selection.
    PtSelection m_selection = {};
    // Indexed by member type. Only rows that go through AddCounted are counted; pets and other
    // team agents never are.
    uint32_t m_count[PT_MEMBER_TYPES] = {};
    // Sum of m_count. The parent hears PT_NOTIFY_HAS_MEMBERS only when this leaves or reaches
    // zero, so a roster showing nothing but team agents counts as having no members.
    uint32_t m_totalCount = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    bool IncomingOnly () const { return FrameTestStyles(m_frameId, PT_ROSTER_STYLE_INCOMING_INVITES_ONLY) != 0; }
    bool Enabled () const { return FrameIsEnabled(m_frameId); }
    // Word 0 of the member broadcasts is the party id; a null message belongs to nobody.
    // Invitation messages carry the inviting or invited party there instead, so they must not be
    // tested with this.
    bool Ours (const void * msg) const { return msg && PtWord(msg, 0) == m_partyId; }

    void Changed () {
        m_changed = 1;
        FrameInvalidateLayout(m_frameId);
    }

    // Counted rows: players, henchmen and invitation parties.
    void AddCounted (uint32_t type, int32_t listId, uint32_t code, FrameProc proc, void * param, uint32_t itemFlags) {
        const FrameId list = Child(listId);
        if (!list)
            return;
        // The server repeats adds: a row already listed stays as it is.
        if (FrameGetChild(list, (int32_t)code)) {
            LogMsg(1, "Party: roster row %u of type %u listed already", code, type);
            return;
        }
        const FrameId row = CtlFrameListAddItem(list, itemFlags, (int32_t)code, proc, param);
        if (!row)
            return;
        // A row added while the roster is disabled has to start disabled, as OnEnable only reaches
        // rows that exist when it runs.
        FrameEnable(row, Enabled());
        ++m_count[type];
        // Going from 0 to 1 tells the parent; going from 1 to 2 does not.
        if (++m_totalCount == 1)
            FrameNotifyParent(m_frameId, PT_NOTIFY_HAS_MEMBERS, 1, nullptr);
        Changed();
        // The first incoming invitation selects itself. AutoSelect refuses in the other mode, and
        // later invitations leave the present choice alone.
        if (type == PT_MEMBER_TYPE_INVITE_IN && m_count[type] == 1)
            AutoSelect();
    }
    // Only listed rows are counted, so only those lower the counts.
    void RemoveCounted (uint32_t type, int32_t listId, uint32_t code) {
        const FrameId list = Child(listId);
        if (!list || !FrameGetChild(list, (int32_t)code))
            return;
        FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, PtParam(code), nullptr);
        --m_count[type];
        // The test above has made sure that this row was counted, so neither count can drop below
        // zero here.
        if (--m_totalCount == 0)
            FrameNotifyParent(m_frameId, PT_NOTIFY_HAS_MEMBERS, 0, nullptr);
        Changed();
    }
    // Tells the parent but not the row, which suits callers that are about to remove that row.
    void ClearSelection () {
        m_selection = {};
        PtNotifySelection(m_frameId, m_selection);
    }
    void ClearSelectionOf (uint32_t type, uint32_t id) {
        if (m_selection.selected && m_selection.memberType == type && m_selection.id == id)
            ClearSelection();
    }

    void AddPlayer (const PartyPlayer * entry) {
        if (!entry) {
            LogMsg(2, "Party: roster player add without an entry");
            return;
        }
        // The record lives on the stack and only points at the client's entry, so the row has to
        // take what it needs from it while it is being created.
        PtAddRecord add = { m_partyId, entry };
        AddCounted(PT_MEMBER_TYPE_PLAYER, PT_ROSTER_CHILD_PLAYERS, entry->playerId, PtPlayerProc, &add, FrameTestStyles(m_frameId, ROW_STYLE_MASK));
    }
    void AddHenchman (const PartyHenchman * entry) {
        if (!entry) {
            LogMsg(2, "Party: roster henchman add without an entry");
            return;
        }
        PtAddRecord add = { m_partyId, entry };
        AddCounted(PT_MEMBER_TYPE_HENCHMAN, PT_ROSTER_CHILD_HENCHMEN, entry->agentId, PtHenchmanProc, &add, FrameTestStyles(m_frameId, ROW_STYLE_MASK));
    }
    // The row's code is the other party's id, which is also what an invitation's removal message
    // carries in word 0.
    void AddParty (uint32_t type, uint32_t partyId) {
        const bool incoming = type == PT_MEMBER_TYPE_INVITE_IN;
        AddCounted(type, incoming ? PT_ROSTER_CHILD_INVITES_IN : PT_ROSTER_CHILD_INVITES_OUT, partyId, PtPartyEntryProc, PtParam(partyId), incoming ? PT_ROSTER_STYLE_INCOMING_INVITES_ONLY : 0);
    }
    void AddTeamAgent (uint32_t agentId) {
        if (!agentId)
            return;
        const uint32_t classFlags = CharCliAgentGetClassData(agentId).flags;
        // With this style the roster shows only agents whose class has the taken flag, and that
        // goes for pets as well.
        if (FrameTestStyles(m_frameId, PT_ROSTER_STYLE_TAKEN_AGENTS) && !(classFlags & CLASS_FLAG_TAKEN))
            return;
        int32_t listId = PT_ROSTER_CHILD_PETS, headerId = PT_ROSTER_CHILD_PETS_HEADER;
        // Pets skip the unlisted test: a pet with flag 0x100 is still shown, while any other agent
        // with it is dropped.
        if (!CharCliPetFind(agentId)) {
            if (classFlags & CLASS_FLAGS_UNLISTED)
                return;
            listId = PT_ROSTER_CHILD_AGENTS;
            headerId = PT_ROSTER_CHILD_AGENTS_HEADER;
        }
        const FrameId list = Child(listId);
        // Looks for a duplicate only in the list the agent belongs to now. An agent still listed
        // under the other heading is not noticed here, which is why a move between the lists
        // removes first.
        if (!list || FrameGetChild(list, (int32_t)agentId))
            return;
        // Points at this method's own parameter, so the address is good only until the method
        // returns.
        PtAddRecord add = { m_partyId, &agentId };
        if (const FrameId row = CtlFrameListAddItem(list, FrameTestStyles(m_frameId, ROW_STYLE_MASK), (int32_t)agentId, PtTeamAgentProc, &add))
            FrameEnable(row, Enabled());
        FrameShow(Child(headerId), 1);
        Changed();
    }
    void RemoveTeamAgent (uint32_t agentId) {
        // The removal message names just the agent, and whether it is a pet may have changed since
        // it was added, so both lists are searched instead of asking the client again.
        for (const int32_t listId : { PT_ROSTER_CHILD_AGENTS, PT_ROSTER_CHILD_PETS }) {
            const FrameId list = Child(listId);
            if (!list || !FrameGetChild(list, (int32_t)agentId))
                continue;
            FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, PtParam(agentId), nullptr);
            // A heading is shown only over a list with rows, so it goes with the last one.
            if (CtlFrameListIsEmpty(list))
                FrameShow(Child(listId == PT_ROSTER_CHILD_PETS ? PT_ROSTER_CHILD_PETS_HEADER : PT_ROSTER_CHILD_AGENTS_HEADER), 0);
            Changed();
            return;
        }
    }

    // The row that shows a selection; 0 for none.
    FrameId RowOf (const PtSelection & s) const {
        int32_t listId;
        uint32_t code = s.id;
        switch (s.memberType) {
            case PT_MEMBER_TYPE_HENCHMAN:
                listId = PT_ROSTER_CHILD_HENCHMEN;
                break;
            case PT_MEMBER_TYPE_HERO:
                listId = PT_ROSTER_CHILD_PLAYERS;
                // A hero has no row of its own here: the upper 16 bits of the id are the code of a
                // row in the players' list. Id 0x00070003 leads to row 7.
                code = s.id >> 16;
                break;
            case PT_MEMBER_TYPE_INVITE_IN:
                listId = PT_ROSTER_CHILD_INVITES_IN;
                break;
            case PT_MEMBER_TYPE_INVITE_OUT:
                listId = PT_ROSTER_CHILD_INVITES_OUT;
                break;
            case PT_MEMBER_TYPE_PLAYER:
                listId = PT_ROSTER_CHILD_PLAYERS;
                break;
            default:
                LogMsg(2, "Party: selection of member type %u has no list", s.memberType);
                return 0;
        }
        const FrameId list = Child(listId);
        return list ? FrameGetChild(list, (int32_t)code) : 0;
    }
    void Select (const PtSelection & record) {
        // Worked out before m_selection is altered below, since the comparison needs the old
        // selection.
        const bool names = record.memberType == m_selection.memberType && record.id == m_selection.id;
        // A row may only withdraw its own selection. With player 5 selected, a deselect from
        // player 7 is ignored, one from player 5 clears the selection, and a select from player 7
        // replaces it.
        if (record.selected != 1 && !names)
            return;
        // The old row is told first, with the selected field at 0 but type and id intact, because
        // RowOf needs those two to find it.
        if (m_selection.selected) {
            m_selection.selected = 0;
            PtTellRow(RowOf(m_selection), m_selection);
        }
        if (!record.selected)
            m_selection = {};
        else {
            m_selection = record;
            PtTellRow(RowOf(m_selection), m_selection);
        }
        PtNotifySelection(m_frameId, m_selection);
    }
    // Incoming invitations only: the row before the selected one, else
    // the one after it, else the first; false when there is none.
    bool AutoSelect () {
        if (!IncomingOnly())
            return false;
        const FrameId list = Child(PT_ROSTER_CHILD_INVITES_IN);
        if (!list)
            return false;
        FrameId row = 0;
        int32_t code = 0;
        if (m_selection.selected && m_selection.memberType == PT_MEMBER_TYPE_INVITE_IN) {
            // With rows 11, 12 and 13, leaving 12 picks 11 and leaving 11 picks 12. If 11 is the
            // only row, neither call finds one and the result is false.
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_BEFORE, (int32_t)m_selection.id, &row, &code);
            if (!row)
                CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, (int32_t)m_selection.id, &row, &code);
        } else
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &row, &code);
        if (!row)
            return false;
        // Select also tells the row being left that it is no longer selected, which works because
        // that row is still in the list.
        Select({ PT_MEMBER_TYPE_INVITE_IN, 1, (uint32_t)code });
        return true;
    }
    // Before the selected row goes: an incoming invitation's selection
    // moves on, any other is cleared.
    void SelectionLeaves (uint32_t type, uint32_t id) {
        // When some other row goes, the selection stays as it is.
        if (!m_selection.selected || m_selection.memberType != type || m_selection.id != id)
            return;
        if (type == PT_MEMBER_TYPE_INVITE_IN && AutoSelect())
            return;
        ClearSelection();
    }

    void OnCreate (void * param) override {
        // The creation parameter is the party id itself carried in a pointer, not an address to
        // read from.
        m_partyId = (uint32_t) reinterpret_cast<uintptr_t>(param);
        const bool incoming = IncomingOnly();
        const bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
        // The lists must exist before any row is added further down, because AddCounted and
        // AddTeamAgent quietly drop a row whose list is missing.
        if (!incoming) {
            FrameCreate(m_frameId, LIST_STYLE, PT_ROSTER_CHILD_PLAYERS, CtlFrameListProc, nullptr, nullptr);
            FrameCreate(m_frameId, LIST_STYLE, PT_ROSTER_CHILD_HENCHMEN, CtlFrameListProc, nullptr, nullptr);
            for (const auto & [listId, headerId, text] : { std::tuple{ PT_ROSTER_CHILD_PETS, PT_ROSTER_CHILD_PETS_HEADER, TEXT_PETS }, std::tuple{ PT_ROSTER_CHILD_AGENTS, PT_ROSTER_CHILD_AGENTS_HEADER, TEXT_AGENTS } }) {
                FrameCreate(m_frameId, LIST_STYLE, listId, CtlFrameListProc, nullptr, nullptr);
                const FrameId header = FrameCreate(m_frameId, HEADER_STYLE, headerId, UiCtlGroupHeaderProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
                // Both groups start open, but their headings stay hidden until AddTeamAgent puts a
                // row beneath them.
                FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, PtParam(1), nullptr);
                FrameShow(header, 0);
            }
        }
        if (FrameTestStyles(m_frameId, PT_ROSTER_STYLE_TEAM_NAME)) {
            const FrameId name = FrameCreate(m_frameId, 0x2300, PT_ROSTER_CHILD_TEAM_NAME, CtlTextMlProc, nullptr, nullptr);
            if (const wchar_t * text = PtGetTeamDisplayName(m_partyId))
                CtlTextMlSetCodedText(name, text);
            if (FrameTestStyles(m_frameId, PT_ROSTER_STYLE_TEAM_NAME_FAINT))
                FrameSetOpacity(name, 0.7f);
        }
        if (outpost) {
            const uint32_t type = incoming ? PT_MEMBER_TYPE_INVITE_IN : PT_MEMBER_TYPE_INVITE_OUT;
            FrameCreate(m_frameId, LIST_STYLE, incoming ? PT_ROSTER_CHILD_INVITES_IN : PT_ROSTER_CHILD_INVITES_OUT, CtlFrameListProc, nullptr, nullptr);
            TArray<uint32_t> ids;
            if (incoming)
                PartyCliGetReceivedInvites(&ids);
            else
                PartyCliGetSentInvites(&ids);
            for (unsigned i = 0; i < ids.Count(); ++i)
                AddParty(type, ids[i]);
            // Normally the first AddParty has made the selection already; this acts only if none
            // came of it.
            if (incoming && !m_selection.selected)
                AutoSelect();
            FrameSubscribe(m_frameId, incoming ? UI_MSG_PARTY_INVITE_RECEIVED : UI_MSG_PARTY_INVITE_SENT);
            // Both modes hear about every removal, sent or received. OnMessage sorts them out by
            // whether the list concerned exists in this roster.
            FrameSubscribe(m_frameId, UI_MSG_PARTY_INVITE_REMOVED);
        }
        // A roster of incoming invitations neither fills nor follows the member lists, which it
        // did not create.
        if (incoming)
            return;
        for (unsigned i = 0; i < PartyCliGetPlayerCount(m_partyId); ++i)
            AddPlayer(PartyCliGetPlayer(m_partyId, i));
        for (unsigned i = 0; i < PartyCliGetHenchmanCount(m_partyId); ++i)
            AddHenchman(PartyCliGetHenchman(m_partyId, i));
        for (unsigned i = 0; i < PartyCliGetMinionCount(m_partyId); ++i)
            if (const uint32_t * agent = PartyCliGetMinion(m_partyId, i))
                AddTeamAgent(*agent);
        for (uint32_t id : { UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED, UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_PLAYER_REMOVED, UI_MSG_PARTY_TEAM_AGENT_ADDED, UI_MSG_PARTY_TEAM_AGENT_REMOVED })
            FrameSubscribe(m_frameId, id);
    }
    void OnEnable (bool enabled) override {
        // The -1 stands for the roster's own frame. The two group headings are not in this list,
        // so their state is left alone.
        for (const int32_t id : { -1, PT_ROSTER_CHILD_PLAYERS, PT_ROSTER_CHILD_HENCHMEN, PT_ROSTER_CHILD_INVITES_IN, PT_ROSTER_CHILD_PETS, PT_ROSTER_CHILD_AGENTS, PT_ROSTER_CHILD_INVITES_OUT, PT_ROSTER_CHILD_TEAM_NAME }) {
            const FrameId f = id < 0 ? m_frameId : Child(id);
            if (!f)
                continue;
            if (enabled)
                FrameSetMouseFlags(f, 0x11, 0);
            else
                FrameSetMouseFlags(f, 0, 0xffffffff);
            // The team name is a text and not a list, so it has no rows to pass the state on to.
            if (id >= 0 && id != PT_ROSTER_CHILD_TEAM_NAME)
                for (FrameId row = FrameGetRelative(f, FRAME_REL_FIRST_CHILD, 0); row; row = FrameGetRelative(f, FRAME_REL_NEXT_CHILD, row))
                    FrameEnable(row, enabled);
        }
    }
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId == PT_ROSTER_CHILD_PETS_HEADER || note.childId == PT_ROSTER_CHILD_AGENTS_HEADER) {
            if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
                // Folding a group only hides its list. The rows stay in it, and agents can still
                // be added or removed meanwhile.
                FrameShow(Child(note.childId == PT_ROSTER_CHILD_PETS_HEADER ? PT_ROSTER_CHILD_PETS : PT_ROSTER_CHILD_AGENTS), note.value);
                Changed();
            }
            return;
        }
        if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
            return;
        // A list wraps what its row reported: value holds the address of the row's own
        // notification, where childId is the row's code.
        const FrameNotify & inner = *reinterpret_cast<const FrameNotify *>((uintptr_t)note.value);
        if (inner.notifyId == PT_NOTIFY_SELECTION && inner.param) {
            Select(*static_cast<const PtSelection *>(inner.param));
            return;
        }
        // A team agent that became a pet moves to the pets.
        if (inner.notifyId == 6 && note.childId == PT_ROSTER_CHILD_AGENTS) {
            const uint32_t agentId = (uint32_t)inner.childId;
            const FrameId pets = Child(PT_ROSTER_CHILD_PETS);
            // An agent already among the pets needs no move.
            if (pets && !FrameGetChild(pets, (int32_t)agentId)) {
                RemoveTeamAgent(agentId);
                // Asks the client afresh whether the agent is a pet, so one that is not goes back
                // to the agents' list, provided its class flags still admit it.
                AddTeamAgent(agentId);
            }
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        float top = 0;
        if (const FrameId name = Child(PT_ROSTER_CHILD_TEAM_NAME)) {
            // Clamped so that a very narrow roster gives no negative width: 208 leaves 200 for the
            // name, 5 leaves 0.
            const float width = layout.width > TEAM_NAME_INSET ? layout.width - TEAM_NAME_INSET : 0;
            // PtStack's result is the height used. A name 14 high puts the first list at 16, and
            // if that list is 40 high the next starts at 56.
            top += PtStack(name, top, width, layout.height) + TEAM_NAME_GAP;
        }
        for (const int32_t id : s_order)
            top += PtStack(Child(id), top, layout.width, layout.height);
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        float height = 0;
        // Has to add up the same children, inset and gap as OnLayout; a difference would make the
        // roster ask for more or less room than it fills.
        if (const FrameId name = Child(PT_ROSTER_CHILD_TEAM_NAME))
            height += PtStack(name, 0, measure.width > TEAM_NAME_INSET ? measure.width - TEAM_NAME_INSET : 0, -1) + TEAM_NAME_GAP;
        for (const int32_t id : s_order)
            height += PtStack(Child(id), 0, measure.width, -1);
        *measure.size = { measure.width, height };
    }
    void OnMessage (uint32_t msgId, const void * msg) {
        switch (msgId) {
            case UI_MSG_PARTY_INVITE_RECEIVED:
                if (IncomingOnly() && msg)
                    AddParty(PT_MEMBER_TYPE_INVITE_IN, PtWord(msg, 0));
                break;
            case UI_MSG_PARTY_INVITE_SENT:
                if (!IncomingOnly() && msg)
                    AddParty(PT_MEMBER_TYPE_INVITE_OUT, PtWord(msg, 0));
                break;
            case UI_MSG_PARTY_INVITE_REMOVED: {
                // Reasons above 3 are ignored. Of the rest, 0 and 2 concern a received invitation,
                // 1 and 3 a sent one.
                if (!msg || PtWord(msg, 1) > 3)
                    break;
                const uint32_t reason = PtWord(msg, 1);
                const bool in = reason == 0 || reason == 2;
                const uint32_t type = in ? PT_MEMBER_TYPE_INVITE_IN : PT_MEMBER_TYPE_INVITE_OUT;
                const int32_t listId = in ? PT_ROSTER_CHILD_INVITES_IN : PT_ROSTER_CHILD_INVITES_OUT;
                const FrameId list = Child(listId);
                // Without a listed row there is nothing to remove, and the selection must not move
                // on for an invitation this roster never showed.
                if (!list || !FrameGetChild(list, (int32_t)PtWord(msg, 0)))
                    break;
                // Must come before the removal, since the neighbours are found relative to the row
                // that leaves.
                SelectionLeaves(type, PtWord(msg, 0));
                RemoveCounted(type, listId, PtWord(msg, 0));
                break;
            }
            case UI_MSG_PARTY_HENCHMAN_ADDED:
                if (Ours(msg))
                    AddHenchman(static_cast<const PartyHenchman *>(PtPointer(msg, 1)));
                break;
            case UI_MSG_PARTY_HENCHMAN_REMOVED:
                if (Ours(msg)) {
                    ClearSelectionOf(PT_MEMBER_TYPE_HENCHMAN, PtWord(msg, 1));
                    RemoveCounted(PT_MEMBER_TYPE_HENCHMAN, PT_ROSTER_CHILD_HENCHMEN, PtWord(msg, 1));
                }
                break;
            case UI_MSG_PARTY_HENCHMEN_CLEARED:
                if (Ours(msg)) {
                    if (m_selection.selected && m_selection.memberType == PT_MEMBER_TYPE_HENCHMAN)
                        ClearSelection();
                    FrameSendMessage(Child(PT_ROSTER_CHILD_HENCHMEN), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
                    // The list is emptied in one go, so the count is taken off the total at once:
                    // 2 players and 3 henchmen leave 2, and the parent is not told.
                    const uint32_t count = m_count[PT_MEMBER_TYPE_HENCHMAN];
                    m_count[PT_MEMBER_TYPE_HENCHMAN] = 0;
                    m_totalCount -= count;
                    // Without the test on count, clearing a party that had no henchmen and no
                    // other counted rows would report the loss of its members again.
                    if (count && !m_totalCount)
                        FrameNotifyParent(m_frameId, PT_NOTIFY_HAS_MEMBERS, 0, nullptr);
                    Changed();
                }
                break;
            case UI_MSG_PARTY_PLAYER_ADDED:
                if (Ours(msg))
                    AddPlayer(static_cast<const PartyPlayer *>(PtPointer(msg, 1)));
                break;
            case UI_MSG_PARTY_PLAYER_REMOVED:
                if (Ours(msg)) {
                    ClearSelectionOf(PT_MEMBER_TYPE_PLAYER, PtWord(msg, 1));
                    RemoveCounted(PT_MEMBER_TYPE_PLAYER, PT_ROSTER_CHILD_PLAYERS, PtWord(msg, 1));
                }
                break;
            case UI_MSG_PARTY_TEAM_AGENT_ADDED:
                // Word 1 is a pointer to the agent id here, while in the removal message below it
                // is the id itself.
                if (Ours(msg))
                    if (const auto * agent = static_cast<const uint32_t *>(PtPointer(msg, 1)))
                        AddTeamAgent(*agent);
                break;
            case UI_MSG_PARTY_TEAM_AGENT_REMOVED:
                if (Ours(msg))
                    RemoveTeamAgent(PtWord(msg, 1));
                break;
            default:
                break;
        }
    }
    // Takes the roster's own requests and passes broadcasts on to OnMessage; false leaves the
    // message to the caller.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * r = static_cast<CRoster *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PT_ROSTER_MSG_GET_SELECTION:
                if (result)
                    *static_cast<PtSelection *>(result) = r->m_selection;
                return true;
            case PT_ROSTER_MSG_TAKE_CHANGED:
                if (result)
                    *static_cast<uint32_t *>(result) = r->m_changed;
                // Reset even when the caller gives no result, so a second take reports 0 until
                // something changes again.
                r->m_changed = 0;
                return true;
            default:
                // Everything from this id up counts as handled, even a message that OnMessage has
                // no case for.
                if (hdr.msgId >= FRAME_MSG_INTERFACE) {
                    r->OnMessage(hdr.msgId, msg);
                    return true;
                }
                return false;
        }
    }
};

} // namespace

// The class is local to this file, so other code reaches a roster only through this procedure and
// the messages sent to its frame.
int32_t PtRosterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CRoster>(hdr, msg, result);
}
