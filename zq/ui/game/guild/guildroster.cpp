// Page 0 of the guild window: the guild's members by rank (leader,
// officers, members, invited, guests), each category with its online and
// total counts; officers and the leader keep the invited and guest
// categories with their hints and invite edits even when empty.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <iterator>

#include <cwchar>

namespace {

// Keeps one category of rows per rank in step with the guild client. CGuildRoster receives the UI
// messages and forwards them to CGuildMemberList, which picks a category by the member's rank and
// passes a CATEGORY_MSG_* on to CGuildMemberCategory, the holder of the rows and both counts. Rows
// are keyed by member slot while the rank decides which category holds them, so a rank change
// means moving a row. The first fill adds rows quietly and must be followed by a titles message,
// because quiet adds leave the titles out of date.
constexpr uint32_t RANK_INVITED = 1;
constexpr uint32_t RANK_GUEST = 2;
constexpr uint32_t RANK_MEMBER = 3;
constexpr uint32_t RANK_OFFICER = 4;
constexpr uint32_t RANK_LEADER = 5;
constexpr uint32_t TEXT_EMPTY = 100298;
constexpr uint32_t TEXT_COUNT = 33692;
constexpr uint32_t TEXT_COUNT_ONLINE = 35880;
// These ids share one switch in CGuildMemberCategory::Private with
// GUILD_CATEGORY_MSG_CLEAR_SELECTION and two UI messages, so the values must stay distinct; a
// clash there fails to compile as a duplicate case.
constexpr uint32_t CATEGORY_MSG_EMPTY = FRAME_MSG_EX + 2;
constexpr uint32_t CATEGORY_MSG_ADD = FRAME_MSG_EX + 3;
constexpr uint32_t CATEGORY_MSG_ADD_QUIET = FRAME_MSG_EX + 4;
constexpr uint32_t CATEGORY_MSG_TITLE = FRAME_MSG_EX + 5;
constexpr uint32_t CATEGORY_MSG_REMOVE = FRAME_MSG_EX + 6;
constexpr uint32_t CATEGORY_MSG_UPDATE = FRAME_MSG_EX + 7;
constexpr uint32_t CATEGORY_MSG_TICK = FRAME_MSG_EX + 9;

// The ranks run without gaps from 1 to 5, so a range check is enough: 0 and 6 are both refused.
bool ValidRank (uint32_t rank) {
    return rank >= RANK_INVITED && rank <= RANK_LEADER;
}

// Compares raw 16-bit character values, so the order is case-sensitive and ignores locale. It
// stops at the first difference, at a shared terminator or after chars characters, so a name that
// fills its array needs no terminator. For "Al" and "Alb" the third step compares 0 with 'b' and
// returns -1, which puts the shorter name first.
int CompareNames (const wchar_t * a, const wchar_t * b, unsigned chars) {
    for (unsigned i = 0; i < chars; ++i) {
        const unsigned ca = (uint16_t)a[i], cb = (uint16_t)b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            break;
    }
    return 0;
}

bool NameAfter (const GuildMember & a, const GuildMember & b) {
    return CompareNames(a.displayName, b.displayName, 20) > 0;
}

// The comparer handed to Make. Each row's user data is a member slot, looked up again on every
// call, so the order follows the client's current records. If either lookup fails, false states no
// preference for the pair.
bool RowAfter (FrameId a, FrameId b) {
    const GuildMember * ma = GuildCliGetMember(FrameGetUserData(a));
    const GuildMember * mb = GuildCliGetMember(FrameGetUserData(b));
    if (!ma || !mb)
        return false;
    return GuildMemberSortsAfter(*ma, *mb, TimeGetMs());
}

bool Pinned (uint32_t rank) {
    return rank == RANK_INVITED || rank == RANK_GUEST;
}

class CGuildMemberCategory : public CGuildCategory {
public:
    uint32_t m_countTotal = 0;
    uint32_t m_countOnline = 0;
    uint32_t m_rank = 0;

    // The collapsed state lives in the guild context, not in this frame, at the bit numbered by
    // the rank. A category that is destroyed and later created for the same rank therefore refers
    // to the same bit.
    uint32_t * CollapsedMask () override { return &GuildContextGet()->collapsedMembers; }
    unsigned CollapsedBit () const override { return m_rank; }

    // The leader category and empty ones show the bare title, invited adds its total, and the rest
    // add both counts: 3 online of 12 passes 3 as the first number and 12 as the second. The
    // counts are baked into the text, so this has to run again after either one changes.
    void RefreshTitle () {
        const uint32_t title = GuildMemberCategoryTitle(m_rank);
        if (m_rank == RANK_LEADER || !m_countTotal) {
            SetTitle(TextEncode(title));
            return;
        }
        wchar_t name[64];
        GuildCopyCoded(name, 64, TextEncode(title));
        if (m_rank == RANK_INVITED)
            SetTitle(TextEncodeFormat(TEXT_COUNT, TEXT_PARAM_CODED_FIRST, name, TEXT_PARAM_NUMBER_FIRST, m_countTotal, 0));
        else
            SetTitle(TextEncodeFormat(TEXT_COUNT_ONLINE, TEXT_PARAM_CODED_FIRST, name, TEXT_PARAM_NUMBER_FIRST, m_countOnline, TEXT_PARAM_NUMBER_FIRST + 1, m_countTotal, 0));
    }
    void RefreshHint () {
        if (!Pinned(m_rank) || MissionCliIsObserver()) {
            SetHint(0);
            return;
        }
        // For guests the rank is tested before the guild level. A plain member gets 36694 at any
        // level, and 36695 is left for officers and the leader of a guild below GUILD_LEVEL_HALL.
        const uint32_t rank = GuildCliGetPlayerRank();
        if (m_rank == RANK_INVITED)
            SetHint(rank < RANK_OFFICER ? 36693 : 516);
        else if (rank <= RANK_MEMBER)
            SetHint(36694);
        else if (GuildCliGetDataLevel(GuildCliGetPlayerGuildId()) < GUILD_LEVEL_HALL)
            SetHint(36695);
        else
            SetHint(515);
    }
    // Invited needs officer rank or higher; guest needs that and a guild of at least
    // GUILD_LEVEL_HALL. RefreshHint picks 516 and 515 under these same conditions, so a change to
    // one method has to be matched in the other.
    void RefreshInviteEdit () {
        const uint32_t rank = GuildCliGetPlayerRank();
        bool allowed = false;
        if (!MissionCliIsObserver()) {
            if (m_rank == RANK_INVITED)
                allowed = rank > RANK_MEMBER;
            else if (m_rank == RANK_GUEST)
                allowed = rank >= RANK_OFFICER && GuildCliGetDataLevel(GuildCliGetPlayerGuildId()) >= GUILD_LEVEL_HALL;
        }
        // -1 stands for no invite edit; the casts turn both kinds into int so that they share a
        // type with it.
        SetInviteEdit(allowed ? (m_rank == RANK_INVITED ? (int)GUILD_INVITE_KIND_MEMBER : (int)GUILD_INVITE_KIND_GUEST) : -1);
    }
    void OnCreate (void * param) override {
        // The rank arrives as an integer packed into the create parameter. It must be stored
        // first, because Make takes it and the three refreshes branch on it.
        m_rank = (uint32_t) reinterpret_cast<uintptr_t>(param);
        Make(RowAfter, GuildContextGet()->collapsedMembers, m_rank);
        RefreshTitle();
        RefreshHint();
        RefreshInviteEdit();
        // The other ranks get hint 0 and no invite edit whatever the player's rank or the guild's
        // level, so these messages would change nothing for them.
        if (Pinned(m_rank)) {
            FrameSubscribe(m_frameId, UI_MSG_GUILD_RANK_CHANGED);
            FrameSubscribe(m_frameId, UI_MSG_GUILD_LEVEL_CHANGED);
        }
    }
    // A slot that is already listed is logged and left alone, since a second row would count the
    // member twice. With title false, the caller owes a CATEGORY_MSG_TITLE once its batch is done.
    void AddRow (const GuildMember & m, bool title) {
        if (CtlFrameListGetItemFrameId(Rows(), (int32_t)m.slot)) {
            LogMsg(2, "Guild: member %u listed already", m.slot);
            return;
        }
        const FrameId row = CtlFrameListAddItem(Rows(), 0, (int32_t)m.slot, GuildMemberProc, const_cast<GuildMember *>(&m));
        // RowAfter finds the member through this user data, so it has to be set before the list is
        // asked to place the row.
        FrameSetUserData(row, m.slot);
        FrameSendMessage(Rows(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((uintptr_t)m.slot), nullptr);
        ++m_countTotal;
        if (m.status)
            ++m_countOnline;
        if (title)
            RefreshTitle();
    }
    // The status starts at 0, so a row that writes no answer counts as offline.
    static uint32_t RowStatus (FrameId row) {
        uint32_t status = 0;
        FrameSendMessage(row, GUILD_MEMBER_MSG_GET_STATUS, nullptr, &status);
        return status;
    }
    bool RemoveRow (uint32_t id) {
        const FrameId row = CtlFrameListGetItemFrameId(Rows(), (int32_t)id);
        if (!row)
            return false;
        // The status has to be read while the row still exists, as it decides whether the online
        // count drops along with the total.
        const bool online = RowStatus(row) != 0;
        FrameDestroy(row);
        // The counts are unsigned; the zero checks here and below keep them from wrapping to
        // 4294967295.
        if (online && m_countOnline)
            --m_countOnline;
        if (m_countTotal)
            --m_countTotal;
        RefreshTitle();
        return true;
    }
    // Returns false when the slot has no row in this category, which CGuildMemberList::Update
    // takes as the sign to move the member.
    bool UpdateRow (const GuildMember & m) {
        const FrameId row = CtlFrameListGetItemFrameId(Rows(), (int32_t)m.slot);
        if (!row)
            return false;
        // Read before the rebind, after which the row answers for m. Comparing the old status with
        // the new moves the online count by at most one: from 3 online of 12, a member who goes
        // offline leaves 2, and one whose status is unchanged leaves 3.
        const bool was = RowStatus(row) != 0;
        FrameSendMessage(row, GUILD_MEMBER_MSG_REBIND, const_cast<GuildMember *>(&m), nullptr);
        // A new status, offline time or name can change where the member sorts, so the row is
        // placed again.
        FrameSendMessage(Rows(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((uintptr_t)m.slot), nullptr);
        const bool now = m.status != 0;
        if (was && !now && m_countOnline)
            --m_countOnline;
        else if (!was && now && m_countOnline < m_countTotal)
            ++m_countOnline;
        RefreshTitle();
        return true;
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CGuildMemberCategory *>(Ptr(hdr));
        switch (hdr.msgId) {
            case GUILD_CATEGORY_MSG_CLEAR_SELECTION:
                CtlFrameListClearSelection(c->Rows());
                return true;
            case CATEGORY_MSG_EMPTY:
                if (result)
                    *static_cast<uint32_t *>(result) = CtlFrameListIsEmpty(c->Rows()) ? 1 : 0;
                return true;
            case CATEGORY_MSG_ADD:
            case CATEGORY_MSG_ADD_QUIET:
                if (msg)
                    c->AddRow(*static_cast<const GuildMember *>(msg), hdr.msgId == CATEGORY_MSG_ADD);
                return true;
            case CATEGORY_MSG_TITLE:
                c->RefreshTitle();
                return true;
            case CATEGORY_MSG_REMOVE: {
                const bool removed = c->RemoveRow((uint32_t) reinterpret_cast<uintptr_t>(msg));
                if (result)
                    *static_cast<uint32_t *>(result) = removed ? 1 : 0;
                return true;
            }
            case CATEGORY_MSG_UPDATE: {
                const bool success = msg && c->UpdateRow(*static_cast<const GuildMember *>(msg));
                if (result)
                    *static_cast<uint32_t *>(result) = success ? 1 : 0;
                return true;
            }
            case CATEGORY_MSG_TICK:
                for (FrameId row = GuildFirstChild(c->Rows()); row; row = GuildNextChild(c->Rows(), row))
                    FrameSendMessage(row, GUILD_MEMBER_MSG_TICK, msg, nullptr);
                return true;
            case UI_MSG_GUILD_RANK_CHANGED:
            case UI_MSG_GUILD_LEVEL_CHANGED:
                c->RefreshHint();
                c->RefreshInviteEdit();
                return true;
            default:
                return false;
        }
    }
};

class CGuildMemberList : public CGuildCategoryList {
public:
    // Creates the category on first need. Its key is the rank, while its place comes from
    // GuildMemberCategoryOrder, so the order in which members arrive does not decide the order of
    // the categories.
    FrameId Need (uint32_t rank) {
        if (const FrameId c = Category((int32_t)rank))
            return c;
        return AddCategory((int32_t)rank, GuildMemberCategoryOrder(rank), GuildMemberCategoryProc);
    }
    void Add (const GuildMember & m, bool title) {
        // Checked before Need, so that an unknown rank does not leave a category behind.
        if (!ValidRank(m.rank)) {
            LogMsg(2, "Guild: member %u of rank %u is not listed", m.slot, m.rank);
            return;
        }
        FrameSendMessage(Need(m.rank), title ? CATEGORY_MSG_ADD : CATEGORY_MSG_ADD_QUIET, const_cast<GuildMember *>(&m), nullptr);
    }
    // The lambda names the emptied categories to keep: invited and guest while flag bit 1 is set,
    // which is the state Pin(true) leaves.
    void Remove (uint32_t id) {
        RemoveRow(id, CATEGORY_MSG_REMOVE, CATEGORY_MSG_EMPTY, [] (int32_t rank, uint32_t flags) { return Pinned((uint32_t)rank) && (flags & 1); });
    }
    void Update (const GuildMember & m) {
        // Tries the category of the current rank first. If slot 7 rises from rank 3 to rank 4,
        // category 4 is absent or has no such row, so the row is removed from category 3 and added
        // under 4. A member whose rank became invalid is removed, and Add then logs it instead of
        // listing it.
        const FrameId c = ValidRank(m.rank) ? Category((int32_t)m.rank) : 0;
        if (c && GuildAsk(c, CATEGORY_MSG_UPDATE, const_cast<GuildMember *>(&m)))
            return;
        Remove(m.slot);
        Add(m, true);
    }
    void Pin (bool pin) {
        if (pin) {
            m_flags |= 1;
            Need(RANK_INVITED);
            Need(RANK_GUEST);
            return;
        }
        // The flag is cleared before the sweep. A pinned category that still has rows survives the
        // sweep, and Remove no longer keeps it once its last row goes.
        m_flags &= ~1u;
        for (uint32_t rank : { RANK_INVITED, RANK_GUEST })
            if (const FrameId c = Category((int32_t)rank); c && GuildAsk(c, CATEGORY_MSG_EMPTY, nullptr))
                FrameDestroy(c);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * l = static_cast<CGuildMemberList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case GUILD_MEMBERS_MSG_ADD:
            case GUILD_MEMBERS_MSG_ADD_QUIET:
                if (msg)
                    l->Add(*static_cast<const GuildMember *>(msg), hdr.msgId == GUILD_MEMBERS_MSG_ADD);
                return true;
            case GUILD_MEMBERS_MSG_TITLES:
                for (FrameId c = GuildFirstChild(l->List()); c; c = GuildNextChild(l->List(), c))
                    FrameSendMessage(c, CATEGORY_MSG_TITLE, nullptr, nullptr);
                return true;
            case GUILD_MEMBERS_MSG_REMOVE:
                l->Remove((uint32_t) reinterpret_cast<uintptr_t>(msg));
                return true;
            case GUILD_MEMBERS_MSG_UPDATE:
                if (msg)
                    l->Update(*static_cast<const GuildMember *>(msg));
                return true;
            case GUILD_MEMBERS_MSG_PIN:
                l->Pin(msg != nullptr);
                return true;
            case GUILD_MEMBERS_MSG_TICK:
                for (FrameId c = GuildFirstChild(l->List()); c; c = GuildNextChild(l->List(), c))
                    FrameSendMessage(c, CATEGORY_MSG_TICK, msg, nullptr);
                return true;
            default:
                return false;
        }
    }
};

class CGuildRoster : public UiCtlInstance {
public:
    FrameId Members () const { return FrameGetChild(m_frameId, GUILD_ROSTER_CHILD_MEMBERS); }

    // Without a cape record the tabard is hidden, so the picture of an earlier cape does not
    // linger. RefreshTabard runs at creation and again when the player's own guild record arrives.
    void RefreshTabard () {
        const FrameId tabard = FrameGetChild(m_frameId, GUILD_ROSTER_CHILD_TABARD);
        if (const GuildCape * cape = GuildCliGetCape(0)) {
            UiTabardCape record{};
            std::copy(std::begin(cape->values), std::end(cape->values), record.values);
            FrameSendMessage(tabard, UI_TABARD_MSG_SET_CAPE, &record, nullptr);
            FrameShow(tabard, 1);
        } else
            FrameShow(tabard, 0);
    }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0, GUILD_ROSTER_CHILD_MEMBERS, GuildMemberListProc, nullptr, L"Members");
        const FrameId tabard = FrameCreate(m_frameId, 0x6000, GUILD_ROSTER_CHILD_TABARD, UiTabardProc, nullptr, L"Tabard");
        FrameSetLayer(tabard, -1);
        FrameApplyForm(m_frameId, L"GuildRoster");
        unsigned cursor = 0;
        // The loop ends at the first null member; the bound of GUILD_MEMBERS_MAX + 1 passes ends
        // it even if the cursor never runs out.
        for (unsigned i = 0; i <= GUILD_MEMBERS_MAX; ++i) {
            const GuildMember * m = GuildCliFindMemberByCursor(&cursor);
            if (!m)
                break;
            FrameSendMessage(Members(), GUILD_MEMBERS_MSG_ADD_QUIET, const_cast<GuildMember *>(m), nullptr);
        }
        // The quiet adds above skipped the titles, so each category builds its title once here
        // instead of once per member.
        FrameSendMessage(Members(), GUILD_MEMBERS_MSG_TITLES, nullptr, nullptr);
        PinByRank(GuildCliGetPlayerRank());
        RefreshTabard();
        for (uint32_t id : { UI_MSG_GUILD_MEMBER_ADDED, UI_MSG_GUILD_MEMBER_REMOVED, UI_MSG_GUILD_MEMBER_UPDATED, UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_RECORD_FULL })
            FrameSubscribe(m_frameId, id);
        FrameSetTimer(m_frameId, 0, (float)GUILD_ROSTER_TIMER_SECONDS);
    }
    // Observers get no pinned categories whatever their rank. The flag travels as a pointer of 0
    // or 1, which the list tests against null.
    void PinByRank (uint32_t rank) {
        const bool pin = !MissionCliIsObserver() && rank >= RANK_OFFICER;
        FrameSendMessage(Members(), GUILD_MEMBERS_MSG_PIN, reinterpret_cast<void *>((uintptr_t)(pin ? 1 : 0)), nullptr);
    }
    void OnTimer (const FrameMsgTimer & timer) override {
        if (timer.code != 0)
            return;
        FrameSendMessage(Members(), GUILD_MEMBERS_MSG_TICK, reinterpret_cast<void *>((uintptr_t)TimeGetMs()), nullptr);
        // The timer is set again after each tick to keep the ticks coming; OnCreate sets the first
        // one.
        FrameSetTimer(m_frameId, 0, (float)GUILD_ROSTER_TIMER_SECONDS);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * r = static_cast<CGuildRoster *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GUILD_MEMBER_ADDED:
                // Word 0 is a GuildMember pointer for added and updated members, hence the null
                // check. For a removed member it is the slot itself, so it is forwarded without
                // that check.
                if (msg && GuildWord(msg, 0))
                    FrameSendMessage(r->Members(), GUILD_MEMBERS_MSG_ADD, reinterpret_cast<void *>(GuildWord(msg, 0)), nullptr);
                return true;
            case UI_MSG_GUILD_MEMBER_REMOVED:
                if (msg)
                    FrameSendMessage(r->Members(), GUILD_MEMBERS_MSG_REMOVE, reinterpret_cast<void *>(GuildWord(msg, 0)), nullptr);
                return true;
            case UI_MSG_GUILD_MEMBER_UPDATED:
                if (msg && GuildWord(msg, 0))
                    FrameSendMessage(r->Members(), GUILD_MEMBERS_MSG_UPDATE, reinterpret_cast<void *>(GuildWord(msg, 0)), nullptr);
                return true;
            case UI_MSG_GUILD_RANK_CHANGED:
                if (msg)
                    r->PinByRank((uint32_t)GuildWord(msg, 0));
                return true;
            case UI_MSG_GUILD_RECORD_FULL:
                if (msg && (unsigned)GuildWord(msg, 0) == GuildCliGetPlayerGuildId())
                    r->RefreshTabard();
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Smaller numbers belong nearer the top. The result differs from the numeric rank order: invited
// (1) comes before guest (2), yet both follow member (3).
uint32_t GuildMemberCategoryOrder (uint32_t rank) {
    switch (rank) {
        case RANK_LEADER:
            return 0;
        case RANK_OFFICER:
            return 1;
        case RANK_MEMBER:
            return 2;
        case RANK_INVITED:
            return 3;
        case RANK_GUEST:
            return 4;
        default:
            return 5;
    }
}

uint32_t GuildMemberCategoryTitle (uint32_t rank) {
    switch (rank) {
        case RANK_INVITED:
            return 35881;
        case RANK_GUEST:
            return 36692;
        case RANK_MEMBER:
            return 36696;
        case RANK_OFFICER:
            return 36699;
        case RANK_LEADER:
            return 36697;
        default:
            return TEXT_EMPTY;
    }
}

// Returns true when a belongs below b. Online members come first, then offline ones with a known
// offline time, then those whose offlineMinutes is 0; the name settles ties. Two equal members
// give false both ways, as a strict ordering needs.
bool GuildMemberSortsAfter (const GuildMember & a, const GuildMember & b, uint32_t now) {
    const bool onlineA = a.status != 0, onlineB = b.status != 0;
    if (onlineA != onlineB)
        return onlineB;
    if (!onlineA) {
        const bool timeA = a.offlineMinutes != 0, timeB = b.offlineMinutes != 0;
        if (timeA && timeB) {
            // Times are compared as the unit and count that GuildMemberElapsed yields, not as raw
            // minutes. Within one unit a count of 5 sorts below a count of 3, and members with
            // equal unit and count fall through to the name even if their minutes differ.
            const TimeUnitCount ea = GuildMemberElapsed(a, now), eb = GuildMemberElapsed(b, now);
            if (ea.unit != eb.unit)
                return ea.unit > eb.unit;
            if (ea.count != eb.count)
                return ea.count > eb.count;
        } else if (timeA != timeB) {
            // Exactly one of the two has an offline time here; a goes below b when b is the one
            // that has it.
            return timeB;
        }
    }
    return NameAfter(a, b);
}

int32_t GuildRosterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildRoster>(hdr, msg, result);
}
int32_t GuildMemberListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildMemberList>(hdr, msg, result);
}
int32_t GuildMemberCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildMemberCategory>(hdr, msg, result);
}
