// The help guide's groups of links.
#include "zq/ui/game/gm.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

// Shows one group of help links, an optional header above a list, and fills the list from game
// state according to the group's type. Each link is given its target, then asked whether its page
// is available; links that are not stay hidden until they report otherwise. The group counts its
// available links and tells its parent when the first appears or the last goes. Subscribed
// interface messages reach the group through the frame procedure and rebuild the whole list. Which
// types are open is shared by all groups and lasts as long as one of them exists.
constexpr uint32_t TEXT_NONE = 3;
// Indexed by group type, so the order has to follow the type values.
constexpr uint32_t s_headerText[HELP_ENTRY_GROUP_TYPES] = { 69095, 70159, 70160, 70161, 70162, 69096 };
constexpr float INDENT = 18;

struct FixedPage {
    uint32_t textId;
    uint32_t urlId;
};
// Shown in this order, because the fixed group gets no sort handler.
constexpr FixedPage s_fixedPages[] = { { 69093, 4 }, { 69091, 5 }, { 70158, 19 }, { 69090, 3 }, { 91435, 39 } };

// These values arrive as the create parameter, index the header texts and number the bits of
// s_openBits, so they must stay below HELP_ENTRY_GROUP_TYPES.
constexpr unsigned TYPE_QUESTS = 0;
constexpr unsigned TYPE_GUILD = 1;
constexpr unsigned TYPE_MISSIONS = 2;
constexpr unsigned TYPE_SKILLS = 3;
constexpr unsigned TYPE_CHARACTER = 4;
constexpr uint32_t TEXT_NAME = 8;
constexpr uint32_t TEXT_PROFESSION = 70157;
constexpr uint32_t TEXT_MISSION = 70139;
constexpr unsigned RECENT_SKILLS_SHOWN = 10;
constexpr unsigned SKILL_BAR_SLOTS = 8;
constexpr unsigned GUILD_NAMES_MAX = 64;
constexpr uint32_t s_guildMessages[] = { 0x100000c6, 0x100000c7, 0x100000c8, 0x100000c9, 0x100000ca, 0x100000cc, 0x100000d3, 0x100000d4 };

// The controlled character's skill bar, empty slots 0.
void SkillBar (uint32_t skills[SKILL_BAR_SLOTS]) {
    const unsigned agent = CharCliAgentGetControlled();
    for (unsigned slot = 0; slot < SKILL_BAR_SLOTS; ++slot) {
        uint32_t value = 0;
        // Cleared before the query, so without a controlled character the whole bar reads as
        // empty.
        skills[slot] = 0;
        if (agent)
            CharCliSkillGetHotKeyState(agent, slot, &skills[slot], &value);
    }
}

// Links sort by their labels in natural order.
bool LabelAfter (FrameId a, FrameId b) {
    // A link whose text is not there yet gives an empty array and is compared as an empty string.
    // It is placed again once its text is ready, see OnChildNotify.
    TArray<wchar_t> ta, tb;
    FrameSendMessage(a, UI_CTL_WEB_LINK_MSG_GET_TEXT, nullptr, &ta);
    FrameSendMessage(b, UI_CTL_WEB_LINK_MSG_GET_TEXT, nullptr, &tb);
    return CtlStrCmpNatural(ta.Count() ? ta.Ptr() : L"", tb.Count() ? tb.Ptr() : L"") > 0;
}

// The open bit of each type, made with the first group (all open) and
// dropped with the last.
uint32_t s_openBits;
// The number of live groups, refused ones included, since creation and destruction count them
// alike.
unsigned s_groups;

// A link's user data is 1 exactly when the link is included in m_available. AddEntry, RemoveAll
// and OnChildNotify keep the two in step; changing one without the other would make the parent's
// notifications wrong.
class CGroup final : public UiCtlInstance {
public:
    // Keeps this out-of-range value when the create parameter is refused; Fill then adds nothing
    // and the shared open bits are not touched.
    unsigned m_type = HELP_ENTRY_GROUP_TYPES;
    // Not reset by a refill, so a new link does not get the code of one removed before it.
    int32_t m_nextCode = 0;
    unsigned m_available = 0;

    FrameId List () const { return FrameGetChild(m_frameId, HELP_ENTRY_GROUP_CHILD_LIST); }
    FrameId Header () const { return FrameGetChild(m_frameId, HELP_ENTRY_GROUP_CHILD_HEADER); }

    // The answer is written through msg, not through the result pointer. Returning true marks the
    // message as handled; other messages are left to the caller.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != HELP_ENTRY_GROUP_MSG_HAS_PAGES)
            return false;
        if (msg)
            *static_cast<uint32_t *>(msg) = static_cast<CGroup *>(Ptr(hdr))->m_available ? 1 : 0;
        *answer = 0;
        return true;
    }

    void OnCreate (void * param) override {
        // The first group opens every type; with six types the value is 0x3f. This must come
        // before HelpEntryGroupIsOpen is asked below, as the bits are 0 until then.
        if (!s_groups++)
            s_openBits = (1u << HELP_ENTRY_GROUP_TYPES) - 1;
        const uintptr_t type = reinterpret_cast<uintptr_t>(param);
        // Compared at full pointer width before narrowing, so a large value whose low 32 bits
        // happen to look like a type is refused too.
        if (type >= HELP_ENTRY_GROUP_TYPES) {
            LogMsg(2, "HelpEntryGroup: group type %u refused", (unsigned)type);
            return;
        }
        m_type = (unsigned)type;
        const bool open = HelpEntryGroupIsOpen(m_type);
        if (FrameTestStyles(m_frameId, HELP_ENTRY_GROUP_STYLE_HEADER)) {
            const FrameId header = FrameCreate(m_frameId, 0, HELP_ENTRY_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(TextEncode(TEXT_NONE)), nullptr);
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void *>((uintptr_t)open), nullptr);
        }
        const FrameId list = FrameCreate(m_frameId, 0x300, HELP_ENTRY_GROUP_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
        // A closed group is filled all the same, only hidden, so its availability is known to the
        // parent without opening it.
        FrameShow(list, open);
        // Set before Fill so that the links are added under it. The other types keep the order in
        // which they are added, for example that of the recent skills.
        if (m_type == TYPE_QUESTS || m_type == TYPE_GUILD)
            FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT_HANDLER, reinterpret_cast<void *>(&LabelAfter), nullptr);
        // May already notify the parent about availability, while this group is still being
        // created.
        Fill();
        if (const FrameId header = Header())
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(TextEncode(s_headerText[m_type])), nullptr);
        switch (m_type) {
            case TYPE_QUESTS:
                for (uint32_t id : { UI_MSG_QUEST_ADDED, UI_MSG_QUEST_REMOVED, UI_MSG_MISSION_LOG_ENTRY_ADDED })
                    FrameSubscribe(m_frameId, id);
                break;
            case TYPE_GUILD:
                for (uint32_t id : s_guildMessages)
                    FrameSubscribe(m_frameId, id);
                break;
            case TYPE_MISSIONS:
                FrameSubscribe(m_frameId, UI_MSG_HELP_RECENT_MISSIONS_CHANGED);
                break;
            case TYPE_SKILLS:
                FrameSubscribe(m_frameId, UI_MSG_HELP_RECENT_SKILLS_CHANGED);
                FrameSubscribe(m_frameId, UI_MSG_SKILL_BAR_CHANGED);
                break;
            case TYPE_CHARACTER:
                FrameSubscribe(m_frameId, UI_MSG_SKILL_BAR_CHANGED);
                FrameSubscribe(m_frameId, UI_MSG_AGENT_PROFESSIONS_CHANGED);
                break;
            default:
                break;
        }
    }

    void OnDestroy () override {
        // With the last group gone the stored state is dropped, so the next first group starts
        // with all types open again.
        if (s_groups && !--s_groups)
            s_openBits = 0;
    }

    // The parent hears only about the steps between 0 and 1. Three available links cause one
    // notification with 1, and removing all three causes one with 0, at the third.
    void Count (bool available) {
        if (available) {
            if (!m_available++)
                FrameNotifyParent(m_frameId, HELP_ENTRY_GROUP_NOTIFY_AVAILABLE, 1, nullptr);
        } else if (m_available && !--m_available)
            FrameNotifyParent(m_frameId, HELP_ENTRY_GROUP_NOTIFY_AVAILABLE, 0, nullptr);
    }

    void Show (int32_t code, bool show) {
        const CtlFrameListShow s = { code, show ? 1u : 0u };
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_SHOW_ITEM, const_cast<CtlFrameListShow *>(&s), nullptr);
    }

    // A web link: its target is set by the caller's message, then its
    // availability counted and its label set.
    template <class FTarget>
    void AddEntry (const wchar_t label[], FTarget target) {
        const int32_t code = m_nextCode++;
        const FrameId item = CtlFrameListAddItem(List(), 0x1000, code, UiCtlWebLinkProc, nullptr);
        if (!item)
            return;
        // The target comes before the question, as the link can only judge availability for a page
        // it knows.
        target(item);
        uint32_t available = 0;
        FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_IS_AVAILABLE, nullptr, &available);
        // A link that is unavailable now gets 0 and is hidden; its later notification counts it
        // and shows it.
        FrameSetUserData(item, available ? 1 : 0);
        if (available)
            Count(true);
        Show(code, available != 0);
        FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_TEXT, const_cast<wchar_t *>(label), nullptr);
    }

    void RemoveAll () {
        const FrameId list = List();
        // Counts the links down while their frames still exist, then clears the list. The parent
        // therefore hears 0 before a refill and 1 again if the refill finds an available link.
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            if (FrameGetUserData(c))
                Count(false);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        m_available = 0;
    }

    // Puts the value itself into the message pointer; the receiver must not dereference it.
    static void * Word (uint32_t value) { return reinterpret_cast<void *>((uintptr_t)value); }

    void AddMission (unsigned missionId, unsigned mapKind) {
        // Refused before any table is read, and no link is added for it.
        if (mapKind > HELP_GUIDE_MAP_GAME) {
            LogMsg(2, "HelpEntryGroup: mission %u on map kind %u refused", missionId, mapKind);
            return;
        }
        const uint32_t kind = ConstMissionGetClientData(missionId).missionType;
        const uint32_t type = HelpGuideMissionTypeText(missionId, kind, mapKind);
        const wchar_t * label = TextEncodeFormat(TEXT_MISSION, TEXT_PARAM_CODED_FIRST, TextEncode(GmMissionGetNameText(missionId)), TEXT_PARAM_CODED_FIRST + 1, TextEncode(type), 0);
        AddEntry(label, [&] (FrameId item) {
            // Lives on this stack frame, so the pointer is good only while the message is being
            // sent.
            const UiCtlWebLinkMission m = { missionId, mapKind };
            FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_MISSION, const_cast<UiCtlWebLinkMission *>(&m), nullptr);
        });
    }

    void AddSkill (uint32_t skill) {
        AddEntry(TextEncode(ConstSkillGetData(skill).NameText()), [&] (FrameId item) { FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_SKILL, Word(skill), nullptr); });
    }

    void FillQuests () {
        unsigned cursor = 0;
        for (uint32_t quest = CharCliQuestEnum(&cursor); quest != CHAR_QUEST_NONE; quest = CharCliQuestEnum(&cursor)) {
            CharQuest q = {};
            // Quests without a name, or with one that is not valid coded text, get no link, since
            // the name is used directly as the label.
            if (!CharCliQuestGet(quest, &q) || !q.name || !q.name[0] || !TextValidateCoded(q.name))
                continue;
            AddEntry(q.name, [&] (FrameId item) { FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_CHALLENGE, Word(quest), nullptr); });
        }
        // Only asks whether the mission log has a first entry. If so, the current mission gets one
        // link, however many entries there are.
        unsigned log = 0;
        if (CharCliQuestEnumLog(&log) != CHAR_QUEST_NONE)
            AddMission(MissionCliGetMissionId(), MissionCliGetMap() == MISSION_MAP_GAME ? HELP_GUIDE_MAP_GAME : HELP_GUIDE_MAP_OUTPOST);
    }

    // The own guild and those of its alliance, each name once.
    void FillGuild () {
        // Holds pointers to the names, not copies, for the length of this call.
        TArray<const wchar_t *> names{ 8 };
        auto add = [&] (const wchar_t * name) {
            if (!name || !name[0] || names.Count() >= GUILD_NAMES_MAX)
                return;
            // Compared by content, so two guild entries with the same name share one link. The own
            // guild is added first and wins over an alliance entry that repeats it.
            for (const wchar_t * seen : names)
                if (!StrCmp(seen, name))
                    return;
            names.ArrayAdd(name);
            AddEntry(TextEncodeFormat(TEXT_NAME, TEXT_PARAM_LITERAL_FIRST, name, 0), [&] (FrameId item) { FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_GUILD, const_cast<wchar_t *>(name), nullptr); });
        };
        if (GuildCliIsKnown(0))
            add(GuildCliGetName(0));
        for (const GuildAllianceEntry * e = GuildCliEnumAlliance(nullptr); e; e = GuildCliEnumAlliance(e))
            if (GuildCliIsKnown(e->guildIndex))
                add(GuildCliGetName(e->guildIndex));
    }

    void FillSkills () {
        uint32_t bar[SKILL_BAR_SLOTS];
        SkillBar(bar);
        unsigned shown = 0;
        // The limit counts links added, not skills looked at. Of 14 recent skills with 3 on the
        // bar, 11 remain and the last of them is left out.
        for (unsigned i = 0; i < HelpGuideGetSkillCount() && shown < RECENT_SKILLS_SHOWN; ++i) {
            const unsigned skill = HelpGuideGetSkill(i);
            bool onBar = false;
            // Empty bar slots are 0, so a recent skill of 0 also counts as on the bar while a slot
            // is empty.
            for (uint32_t s : bar)
                onBar |= s == skill;
            if (onBar)
                continue;
            AddSkill(skill);
            ++shown;
        }
    }

    void FillCharacter () {
        const unsigned agent = CharCliAgentGetControlled();
        // Zero means no profession, so without a controlled character or a second profession the
        // loop adds no link for it.
        uint8_t professions[2] = { 0, 0 };
        if (agent)
            AvGetProfessions(agent, &professions[0], &professions[1]);
        for (uint8_t profession : professions) {
            if (!profession)
                continue;
            AddEntry(TextEncodeFormat(TEXT_PROFESSION, TEXT_PARAM_CODED_FIRST, TextEncode(ConstCharGetProfessionName(profession)), 0), [&] (FrameId item) { FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_PROFESSION, Word(profession), nullptr); });
        }
        uint32_t bar[SKILL_BAR_SLOTS];
        SkillBar(bar);
        for (uint32_t skill : bar)
            if (skill)
                AddSkill(skill);
    }

    void Fill () {
        // Each fill starts from an empty list, so it can be repeated after any change without
        // doubling links.
        RemoveAll();
        switch (m_type) {
            case TYPE_QUESTS:
                FillQuests();
                break;
            case TYPE_GUILD:
                FillGuild();
                break;
            case TYPE_MISSIONS:
                for (unsigned i = 0; i < HelpGuideGetMissionCount(); ++i) {
                    const HelpGuideMission m = HelpGuideGetMission(i);
                    AddMission(m.missionId, m.mapKind);
                }
                break;
            case TYPE_SKILLS:
                FillSkills();
                break;
            case TYPE_CHARACTER:
                FillCharacter();
                break;
            case HELP_ENTRY_GROUP_FIXED:
                for (const FixedPage & page : s_fixedPages)
                    AddEntry(TextEncode(page.textId), [&] (FrameId item) { FrameSendMessage(item, UI_CTL_WEB_LINK_MSG_SET_URL, Word(page.urlId), nullptr); });
                break;
            default:
                break;
        }
    }

    // Handles the header's toggle and the notifications that the list passes on from its links. A
    // link reporting a text of value 0 is placed again, because its label, and with it its sorted
    // position, may only now be known.
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == HELP_ENTRY_GROUP_CHILD_HEADER && n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
            FrameShow(List(), n.value != 0);
            if (m_type < HELP_ENTRY_GROUP_TYPES) {
                if (n.value)
                    s_openBits |= 1u << m_type;
                else
                    s_openBits &= ~(1u << m_type);
            }
            // Showing or hiding the list changes the group's height, so the layout has to be
            // redone.
            FrameUpdateLayout(m_frameId);
            return;
        }
        if (n.childId != HELP_ENTRY_GROUP_CHILD_LIST || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        // The list passes on a link's own notification by address in the value; a zero value was
        // turned away above.
        const FrameNotify & item = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        // The user data check keeps a link that reports itself twice from being counted twice.
        if (item.notifyId == UI_CTL_WEB_LINK_NOTIFY_AVAILABLE && !FrameGetUserData(item.frameId)) {
            FrameSetUserData(item.frameId, 1);
            Count(true);
            Show(item.childId, true);
        } else if (item.notifyId == UI_CTL_WEB_LINK_NOTIFY_TEXT_READY && item.value == 0)
            FrameSendMessage(List(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((uintptr_t)item.childId), nullptr);
    }

    void OnInterface (uint32_t msgId, const void * msg) {
        // The skill bar and professions count for the controlled character.
        if (msgId == UI_MSG_SKILL_BAR_CHANGED || msgId == UI_MSG_AGENT_PROFESSIONS_CHANGED) {
            // The first word of the message is the agent. Changes of other agents are ignored,
            // which spares a rebuild for each party member's skill bar.
            if (!msg || *static_cast<const uint32_t *>(msg) != CharCliAgentGetControlled())
                return;
        }
        Fill();
    }

    // Places downwards from top, with positions naming the lower edge. With top 300, a header of
    // 20 and a list of 100, the header sits at 280, the list at 180 and the result is 120.
    // Measuring runs the same steps without placing, so measured and laid out heights agree.
    float Stack (float width, float top, bool place) {
        float y = top;
        float height = 0;
        if (const FrameId header = Header()) {
            MathVec2 size = { 0, 0 };
            FrameMeasure(&size, header, { width, 0 });
            y -= size.y;
            height += size.y;
            if (place)
                FrameSetRect(header, { 0, y }, size);
        }
        const FrameId list = List();
        if (list && FrameIsShown(list)) {
            // A group narrower than the indent gives the list width 0 instead of a negative one:
            // 200 leaves 182, 10 leaves 0.
            const float w = width > INDENT ? width - INDENT : 0;
            MathVec2 size = { 0, 0 };
            FrameMeasure(&size, list, { w, 0 });
            y -= size.y;
            height += size.y;
            if (place)
                FrameSetRect(list, { INDENT, y }, { w, size.y });
        }
        return height;
    }
    void OnLayout (const FrameMsgLayout & l) override { Stack(l.width, l.height, true); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { m.width, Stack(m.width, 0, false) };
    }
};

} // namespace

// While no group exists the bits are 0, yet each valid type answers open, matching the state the
// first group will set. The range check also keeps the shift within the word.
bool HelpEntryGroupIsOpen (unsigned type) {
    if (type >= HELP_ENTRY_GROUP_TYPES)
        return false;
    return !s_groups || (s_openBits & (1u << type)) != 0;
}

// Interface messages go to OnInterface first, and only when the header already carries an
// instance; the pointer is checked because a message can come without one. Every message then
// continues to the common instance procedure.
int32_t HelpEntryGroupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CGroup *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
    return UiCtlInstanceProc<CGroup>(hdr, msg, result);
}
