// The deck builder window: its attribute panel, the descriptions of the
// bar's skills, the skill pane with the bar and the list of skills, and
// the pane's toggle.
#include "zq/ui/game/gmdeckbuilder.h"
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/templates/templates.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/chartitle.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

#include <new>

namespace {

// Stands in wherever a name is missing: no profession, no agent, or an agent whose name is null or
// empty.
constexpr uint32_t TEXT_NONE = 3;
constexpr uint32_t TEXT_HERO_CUSTOM = 10;
constexpr uint32_t TEXT_HERO_PLAIN = 11;
constexpr uint32_t TEXT_TITLE = 35886;
constexpr uint32_t TEXT_TITLE_CHAPTER5 = 78942;
constexpr uint32_t TEXT_TITLE_AGENT = 51772;
constexpr uint32_t TEXT_LABEL = 44161;
constexpr uint32_t TEXT_PROFESSIONS = 44162;
constexpr uint32_t TEXT_POINTS = 57737;
constexpr uint32_t TEXT_SLOT = 58889;
constexpr uint32_t TEXT_SLOT_EMPTY = 58888;
constexpr uint32_t TEXT_SLOT_EMPTY_CHAPTER5 = 78940;
constexpr uint32_t TEXT_SEALED = 82871;
constexpr uint32_t TEXT_OUTPOST = 43669;
constexpr uint32_t TEXT_OUTPOST_CHAPTER5 = 78941;
constexpr uint32_t TEXT_EMPTY_LIST = 43670;
constexpr uint32_t TEXT_LIST_STATUS = 44160;
// The bits 0 to 10 set, in the same form as the secondary profession mask, so a hero passes the
// same bit test with every profession allowed.
constexpr uint32_t ALL_PROFESSIONS = 2047;
// A skill's linked id may be 0 or this value to say there is no linked skill; both are tested.
constexpr uint32_t LINKED_NONE = 3433;
constexpr uint32_t SKILL_FLAG_NO_LINK = 0x400000;
// Two separate bits; a skill with either of them is kept from heroes.
constexpr uint32_t SKILL_FLAGS_NOT_FOR_HEROES = 0x2080000;
// The mission flag and the mission type are alternatives: either one makes the list show linked
// skills.
constexpr uint32_t MISSION_FLAG_LINKED = 0x40000;
constexpr uint32_t MISSION_TYPE_LINKED = 4;
// A sealed deck of up to 1000 skills may be shown unfiltered. At 1001 the profession filter
// applies even if showing all was asked for.
constexpr unsigned SEALED_SHOW_ALL_MAX = 1000;
constexpr unsigned SEALED_DECK_MAX = SKILLS;
constexpr unsigned PREF_SEED = 34;
constexpr unsigned PREF_DECK_SIZE = 35;
// The first of five flags with consecutive ids, 73 to 77, one for each sealed deck option.
constexpr unsigned PREF_OPTION_FIRST = 73;
constexpr unsigned CHANNEL_SYSTEM = 10;
constexpr FileId TOGGLE_ART = 277152;
constexpr float TOGGLE_WIDTH = 64;
constexpr float TOGGLE_HEIGHT = 12;

// Shared by all toggles: the first to be created loads it and the last to be destroyed closes it,
// as counted below.
HFrameImageList s_imageList;
unsigned s_toggleFrames;

// Allocated when the frame is created, kept through the frame's parameter slot and freed on
// destruction. Agent 0 means that none is selected; the other per-frame records here work the same
// way.
struct Window {
    FrameId frame;
    uint32_t agentId;
};
struct Panel {
    FrameId frame;
    uint32_t agentId;
};
struct Page {
    FrameId frame;
    uint32_t agentId;
};
// A sealed seed of 0 means no sealed deck. The settings are read once at creation and after that
// change only through the two sealed deck messages.
struct Pane {
    FrameId frame;
    uint32_t agentId;
    GmDeckSealed sealed;
};

// Any agent other than 0 and the controlled character counts as a hero; the hero records are not
// consulted, so a caller that needs one must still handle a failed lookup.
bool IsHero (uint32_t agentId) {
    return agentId && agentId != CharCliAgentGetControlled();
}

// Both 0 and a number past the table give the placeholder, so the name lookup gets only valid
// professions.
const wchar_t * ProfessionName (unsigned p) {
    return p && p < CONST_PROFESSIONS ? TextEncode(ConstCharGetProfessionName(p)) : TextEncode(TEXT_NONE);
}

// Rebuilds the secondary profession list. Each row's data is the profession number, which the
// window's change handler reads back to send the request, so rows and data must be added together.
void RefillProfessions (FrameId window, uint32_t agentId) {
    const FrameId list = FrameGetChild(window, GM_DECK_CHILD_PROFESSION);
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    if (!agentId)
        return;
    const unsigned primary = CharCliAgentGetPrimaryProf(agentId), secondary = CharCliAgentGetSecondaryProf(agentId);
    // Without a primary profession there is nothing to pair with.
    if (!primary || primary >= CONST_PROFESSIONS) {
        FrameEnable(list, 0);
        return;
    }
    const bool hero = IsHero(agentId);
    // The controlled character may take only the professions in its mask, a hero any of them.
    const uint32_t allowed = hero ? ALL_PROFESSIONS : CharCliAgentGetSecondaryProfMask(agentId);
    const CharHero * record = hero ? CharCliHeroFind(agentId) : nullptr;
    for (unsigned p = 0; p < CONST_PROFESSIONS; ++p) {
        // The current secondary is listed whatever the mask says, so the selection below can find
        // it. With primary 1 and a mask allowing 2 and 3, a secondary of 5 gives rows 2, 3 and 5,
        // and a secondary of 0 gives 0, 2 and 3. Row 0 therefore appears only while there is no
        // secondary.
        if (p != secondary && (p == 0 || p == primary || !(allowed & (1u << p))))
            continue;
        const wchar_t * text = p == 0 ? ProfessionName(primary) : TextEncodeFormat(TEXT_PROFESSIONS, 10, ProfessionName(primary), 11, ProfessionName(p), 0);
        // A hero's rows get a suffix that tells whether the hero's data flags are set; a hero
        // without a record gets the plain one.
        if (hero)
            text = TextConcat(text, record && CharCliHeroGetDataFlags(record->heroId) ? TEXT_HERO_CUSTOM : TEXT_HERO_PLAIN);
        CtlDropListAddCodedItem(list, text, p);
    }
    const unsigned count = CtlDropListGetCount(list);
    // The row is found by its data, not by the order of adding. Testing before the decrement lets
    // the unsigned index run down to 0 without wrapping, and an empty list skips the loop.
    for (unsigned i = count; i-- > 0;)
        if (CtlDropListGetItemData(list, i) == secondary) {
            FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, (void *)(uintptr_t)i, nullptr);
            break;
        }
    // The profession can be changed only in an outpost, and a list with a single row offers no
    // choice, so it is disabled too.
    FrameEnable(list, MissionCliGetMap() == MISSION_MAP_OUTPOST && count > 1);
}

// The one place where the window changes its agent, used at creation and for each roster
// selection. Choosing the same agent again returns at once, which spares the children a refill and
// the listeners a broadcast.
void SelectAgent (Window & w, uint32_t agentId) {
    if (agentId == w.agentId)
        return;
    // Stored before the messages go out, so whoever asks the window for its agent while they are
    // handled already gets the new one.
    w.agentId = agentId;
    for (int32_t child : { GM_DECK_CHILD_ATTRIBS, GM_DECK_CHILD_PANE })
        FrameSendMessage(FrameGetChild(w.frame, child), GM_DECK_MSG_SET_AGENT, (void *)(uintptr_t)agentId, nullptr);
    // The template menu has its own message for the agent, so it cannot share the loop above.
    FrameSendMessage(FrameGetChild(w.frame, GM_DECK_CHILD_TEMPLATES), TEMPLATES_STORAGE_MSG_SET_AGENT, (void *)(uintptr_t)agentId, nullptr);
    RefillProfessions(w.frame, agentId);
    const wchar_t * title = TextEncode(MissionCliIsChapter5Mission() ? TEXT_TITLE_CHAPTER5 : TEXT_TITLE);
    // The agent's name joins the title only while the roster is shown, as only then can there be a
    // choice between agents. With the roster hidden the plain title stays.
    if (agentId && FrameIsShown(FrameGetChild(w.frame, GM_DECK_CHILD_ROSTER))) {
        const wchar_t * name = GmAgentNameText(agentId);
        title = TextEncodeFormat(TEXT_TITLE_AGENT, 10, title, 11, name && name[0] ? name : TextEncode(TEXT_NONE), 0);
    }
    FrameSetTitle(w.frame, title);
    // Sent last, when the window's own children and title already match the agent.
    FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT, (void *)(uintptr_t)agentId, nullptr);
}

void CreateWindow (Window & w, const uint32_t * agent) {
    const FrameId frame = w.frame;
    FrameSetMouseFlags(frame, 8, 0);
    const bool chapter5 = MissionCliIsChapter5Mission();
    // A chapter 5 mission still creates every child but hides all except the pane. Lookups by
    // child id therefore keep working, and the layout skips what is not shown.
    const uint32_t hidden = chapter5 ? FRAME_STYLE_HIDDEN : 0;
    const FrameId panel = FrameCreate(frame, 0x100 | hidden, GM_DECK_CHILD_ATTRIBS, GmDeckAttribPanelProc, nullptr, nullptr);
    FrameAddClass(panel, UiCtlBackgroundProc, 0);
    FrameCreate(frame, 0x100 | hidden, GM_DECK_CHILD_PROFESSION, UiCtlDropListProc, nullptr, nullptr);
    FrameCreate(frame, 0x300 | hidden, GM_DECK_CHILD_BORDER, UiCtlSeparatorProc, nullptr, nullptr);
    const FrameId label = FrameCreate(frame, 0x100 | hidden, GM_DECK_CHILD_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_LABEL)), nullptr);
    CtlTextSetColor(label, ATTRIB_NAME_COLOR);
    FrameSendMessage(label, CTLTEXT_MSG_SET_STYLE_FLAGS, (void *)(uintptr_t)16, nullptr);
    FrameSetTextStyle(label, 8);
    const FrameId roster = FrameCreate(frame, 0x100 | hidden, GM_DECK_CHILD_ROSTER, GmPosseRosterProc, nullptr, nullptr);
    FrameCreate(frame, 0x100, GM_DECK_CHILD_PANE, GmDeckSkillPaneProc, nullptr, nullptr);
    const FrameId templates = FrameCreate(frame, 0x100 | hidden, GM_DECK_CHILD_TEMPLATES, TemplatesStorageMenuProc, nullptr, nullptr);
    FrameSendMessage(templates, TEMPLATES_STORAGE_MSG_SET_TYPE, nullptr, nullptr);
    // The wish is passed to the roster and the answer read back, because the roster decides what
    // is selected. If it reports nothing, the requested agent is used, and without one the
    // controlled character.
    if (agent)
        FrameSendMessage(roster, POSSE_MSG_SELECT, (void *)(uintptr_t)*agent, nullptr);
    uint32_t selected = 0;
    FrameSendMessage(roster, POSSE_MSG_GET_SELECTED, &selected, nullptr);
    if (!selected)
        selected = agent ? *agent : CharCliAgentGetControlled();
    // Needs all children in place, since it sends messages to them and asks whether the roster is
    // shown.
    SelectAgent(w, selected);
    // The flag is cleared only if the attribute panel can really be seen, so opening the window in
    // a chapter 5 mission leaves it alone.
    if (FrameIsShown(panel))
        PrefSetFlag(GM_DECK_PREF_ATTRIBS_SEEN, 0);
    for (uint32_t id : { UI_MSG_PROFESSION_BITS_CHANGED, UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_DECK_BUILDER_AGENT_QUERY })
        FrameSubscribe(frame, id);
}

// Works from the top down, with m as the space still free; the upper edge is y1, since y grows
// upwards. Each block is skipped when its children are hidden, so the pane at the end gets
// whatever is left, in a chapter 5 mission the whole window.
void LayoutWindow (FrameId frame, const FrameMsgLayout & l) {
    MathRect m = { 0, 0, l.width, l.height };
    const FrameId roster = FrameGetChild(frame, GM_DECK_CHILD_ROSTER), border = FrameGetChild(frame, GM_DECK_CHILD_BORDER);
    if (FrameIsShown(roster) || FrameIsShown(border)) {
        FrameMarginsPlace(roster, 0x130, &m, nullptr);
        FrameMarginsConsume(3, FRAME_MARGINS_TOP, &m);
        FrameMarginsPlace(border, 0x130, &m, nullptr);
    }
    const FrameId menu = FrameGetChild(frame, GM_DECK_CHILD_TEMPLATES), label = FrameGetChild(frame, GM_DECK_CHILD_LABEL), list = FrameGetChild(frame, GM_DECK_CHILD_PROFESSION);
    if (FrameIsShown(menu) || FrameIsShown(label) || FrameIsShown(list)) {
        MathVec2 sm = {}, sl = {}, sp = {};
        FrameMeasure(&sm, menu, { m.x1 - m.x0, m.y1 - m.y0 });
        FrameMeasure(&sl, label, { m.x1 - m.x0, m.y1 - m.y0 });
        FrameMeasure(&sp, list, { m.x1 - m.x0, m.y1 - m.y0 });
        // The row is as high as the tallest of its three members, and the lower ones are centred
        // in it.
        float row = sm.y > sl.y ? sm.y : sl.y;
        row = row > sp.y ? row : sp.y;
        const float top = m.y1;
        // With top 100, a row of 24 and a member 16 high, y is 100 - 24 + 4 = 80; the member
        // reaches up to 96 and has 4 free on either side.
        auto centred = [&] (FrameId f, float x, const MathVec2 & size, float width) {
            FrameSetRect(f, { x, top - row + (row - size.y) / 2 }, { width, size.y });
        };
        const float menuX = m.x0 + 1;
        centred(menu, menuX, sm, sm.x);
        const float labelX = menuX + sm.x + 10;
        centred(label, labelX, sl, sl.x);
        // The gaps are 1 before the menu, 10 after it and 5 after the label. From x 0, a menu 60
        // wide and a label 80 wide, the label starts at 71 and the list at 156.
        const float listX = labelX + sl.x + 5;
        const float rest = m.x1 - listX;
        // The list takes the rest of the row. In a window too narrow for that the width would be
        // zero or negative, so a tiny positive one is used.
        centred(list, listX, sp, rest > 1e-6f ? rest : 1e-6f);
        // The three were placed by explicit rectangles, which do not touch m, so the row has to be
        // taken off by hand or the panel would cover it.
        FrameMarginsConsume(row, FRAME_MARGINS_TOP, &m);
    }
    const FrameId panel = FrameGetChild(frame, GM_DECK_CHILD_ATTRIBS);
    if (FrameIsShown(panel)) {
        FrameMarginsPlace(panel, 0x130, &m, nullptr);
        FrameMarginsConsume(6, FRAME_MARGINS_TOP, &m);
    }
    FrameMarginsPlace(FrameGetChild(frame, GM_DECK_CHILD_PANE), 0x60, &m, nullptr);
}

void RefreshPanelHeader (const Panel & p) {
    const wchar_t * text = p.agentId ? TextEncodeFormat(TEXT_POINTS, 1, CharCliAttribGetPointsAvail(p.agentId), 2, CharCliAttribGetPointsTotal(p.agentId), 0) : TextEncode(TEXT_NONE);
    FrameSendMessage(FrameGetChild(p.frame, GM_DECK_PANEL_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(text), nullptr);
}

// Takes the open state from the preference alone, so the header and the list cannot disagree.
// Hiding the list changes the panel's measured height, hence the new layout.
void ShowPanelList (const Panel & p) {
    const bool open = PrefGetFlag(GM_DECK_PREF_ATTRIBS_OPEN) != 0;
    FrameSendMessage(FrameGetChild(p.frame, GM_DECK_PANEL_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_OPEN, (void *)(uintptr_t)open, nullptr);
    FrameShow(FrameGetChild(p.frame, GM_DECK_PANEL_CHILD_LIST), open);
    FrameInvalidateLayout(p.frame);
}

// Redraws every slot from the agent's bar. Without an agent the skill stays 0, so each slot shows
// the text for an empty one.
void RefreshPage (const Page & p) {
    const bool chapter5 = MissionCliIsChapter5Mission();
    for (unsigned k = 0; k < CHAR_SKILL_BAR_SLOTS; ++k) {
        uint32_t skill = 0, copy = 0;
        if (p.agentId)
            CharCliSkillGetHotKeyState(p.agentId, k, &skill, &copy);
        // Must come before the skill is used: the icon gets the id and the name is read from the
        // skill's table row. An id past the table is logged and shown as an empty slot.
        if (skill >= SKILLS) {
            LogMsg(2, "DeckBuilder: slot %u of agent %u holds skill %u past the table", k, p.agentId, skill);
            skill = 0;
        }
        const FrameId icon = FrameGetChild(p.frame, GM_DECK_PAGE_CHILD_ICON_FIRST + (int32_t)k);
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, (void *)(uintptr_t)p.agentId, nullptr);
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, (void *)(uintptr_t)skill, nullptr);
        TArray<wchar_t> text;
        // The colour opened here is closed after both branches, so filled and empty slots share
        // it. The name carries its own nested label colour, closed before the description follows.
        TextAppendFormat(&text, 8, 7, L"<c=#B0B0B0>", 0);
        if (skill) {
            TArray<wchar_t> name;
            TextAppendFormat(&name, 8, 7, L"<c=@Label>", 0);
            TextAppend(&name, ConstSkillGetData(skill).NameText());
            TextAppendFormat(&name, 8, 7, L"</c>", 0);
            const wchar_t * description = p.agentId ? GmSkillGetDescriptionAtRank(skill, GmSkillGetAttribRank(skill, p.agentId)) : GmSkillGetDescriptionRange(skill);
            TextAppendFormat(&text, TEXT_SLOT, 10, name.Ptr(), 11, description, 0);
        } else {
            TextAppend(&text, chapter5 ? TEXT_SLOT_EMPTY_CHAPTER5 : TEXT_SLOT_EMPTY);
        }
        TextAppendFormat(&text, 8, 7, L"</c>", 0);
        CtlTextMlSetCodedText(FrameGetChild(p.frame, GM_DECK_PAGE_CHILD_TEXT_FIRST + (int32_t)k), text.Ptr());
    }
    // The new texts may need more or fewer lines, and the row heights depend on them.
    FrameInvalidateLayout(p.frame);
}

FrameId PaneList (const Pane & p) {
    return FrameGetChild(p.frame, GM_DECK_PANE_CHILD_LIST);
}

// The id is mapped to the skill shown in its place first and then checked, because the mapped id
// is the one put on the list. 0 or an id past the table is logged and skipped.
void AddSkill (const Pane & p, uint32_t skillId) {
    const uint32_t shown = GmDeckShownSkill(skillId);
    if (!shown || shown >= SKILLS) {
        LogMsg(2, "DeckBuilder: skill %u past the table skipped", shown);
        return;
    }
    SkillListEntry e = { shown, 0 };
    FrameSendMessage(PaneList(p), GM_CTL_SKILL_LIST_MSG_ADD, &e, nullptr);
}

// Reads the skill's table row directly, so the caller must pass an id below SKILLS; both callers
// check that first. Skills of profession 0 are open to every hero, others only to one with that
// primary or secondary.
bool HeroMayTake (uint32_t agentId, uint32_t skillId) {
    const SkillData & row = ConstSkillGetData(skillId);
    const unsigned p = row.Profession();
    if (p != 0 && p != CharCliAgentGetPrimaryProf(agentId) && p != CharCliAgentGetSecondaryProf(agentId))
        return false;
    // A title number of TITLES or more means the skill belongs to no title; a skill tied to one is
    // refused.
    return row.Title() >= TITLES && !(row.Flags() & SKILL_FLAGS_NOT_FOR_HEROES);
}

// Brings visibility in line with the mode preference: either the description view, or the bar with
// the list. While the empty hint exists it takes the list's place, so this must run again whenever
// a hint is created or destroyed.
void ApplyMode (const Pane & p) {
    const bool list = PrefGetFlag(GM_DECK_PREF_LIST_MODE) != 0;
    const FrameId emptyHint = FrameGetChild(p.frame, GM_DECK_PANE_CHILD_EMPTY_HINT);
    FrameShow(FrameGetChild(p.frame, GM_DECK_PANE_CHILD_VIEW), !list);
    FrameShow(FrameGetChild(p.frame, GM_DECK_PANE_CHILD_BAR), list);
    if (const FrameId hint = FrameGetChild(p.frame, GM_DECK_PANE_CHILD_OUTPOST_HINT))
        FrameShow(hint, list);
    if (emptyHint)
        FrameShow(emptyHint, list);
    FrameShow(PaneList(p), list && !emptyHint);
    // The toggle is checked while descriptions are shown, which is the opposite of the list flag;
    // its image is chosen from this state.
    CtlBtnSetChecked(FrameGetChild(p.frame, GM_DECK_PANE_CHILD_TOGGLE), !list);
    FrameInvalidateLayout(p.frame);
}

// Creates, updates or destroys a hint so that it exists exactly while it is wanted. Other code
// takes the existence of the frame as the state, so a hint no longer wanted must be destroyed and
// not just hidden.
void Hint (const Pane & p, int32_t child, FrameProc proc, uint32_t textId, bool want) {
    const FrameId existing = FrameGetChild(p.frame, child);
    if (!want) {
        if (existing)
            FrameDestroy(existing);
        return;
    }
    const FrameId hint = existing ? existing : FrameCreate(p.frame, 0x24100, child, proc, nullptr, nullptr);
    if (!existing) {
        FrameAddClass(hint, UiCtlTipProc, 0);
        FrameSetLayer(hint, 1);
        // The outpost hint lies over the bar and is told which child to watch; the empty hint has
        // no such partner.
        if (child == GM_DECK_PANE_CHILD_OUTPOST_HINT)
            FrameSendMessage(hint, UI_CTL_TEXT_SHY_MSG_SET_WATCHED, (void *)(uintptr_t)GM_DECK_PANE_CHILD_BAR, nullptr);
    }
    // Set on an existing hint as well, so a repeated call can change the text without a new frame.
    CtlTextSetCodedText(hint, TextEncode(textId));
}

// Rebuilds the list from one of four sources: the agent's own bar in a chapter 5 mission, the
// sealed deck or the learned skills for the controlled character, and the account's unlocked
// skills for a hero. The hint, the mode and the selection follow in that order, as each depends on
// the one before.
void Refill (Pane & p) {
    const FrameId list = PaneList(p);
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_CLEAR, nullptr, nullptr);
    if (p.agentId) {
        const bool controlled = p.agentId == CharCliAgentGetControlled();
        if (MissionCliIsChapter5Mission()) {
            // Runs from the last slot to slot 0; testing before the decrement keeps the unsigned
            // index from wrapping. Empty slots hold skill 0 and add nothing.
            for (unsigned k = CHAR_SKILL_BAR_SLOTS; k-- > 0;) {
                uint32_t skill = 0, copy = 0;
                CharCliSkillGetHotKeyState(p.agentId, k, &skill, &copy);
                if (skill)
                    AddSkill(p, skill);
            }
        } else if (controlled && p.sealed.seed) {
            // Room for one entry per skill is a lot for the stack, so the buffer is static. It is
            // filled anew on each use and only the first count entries are read, so nothing
            // carries over between panes.
            static uint32_t s_deck[SEALED_DECK_MAX];
            const unsigned count = ConstSealedDeckBuild(s_deck, SEALED_DECK_MAX, p.sealed.seed, CONST_PROFESSIONS);
            const unsigned primary = CharCliAgentGetPrimaryProf(p.agentId), secondary = CharCliAgentGetSecondaryProf(p.agentId);
            const bool showAll = p.sealed.showAll && count <= SEALED_SHOW_ALL_MAX;
            for (unsigned i = 0; i < count; ++i) {
                // With primary 1 and secondary 3, all skills of 1 pass, those of 3 pass unless
                // they are elite, and a skill of 5 is left out as foreign. Showing all lets every
                // one through.
                const SkillData & row = ConstSkillGetData(s_deck[i]);
                const unsigned prof = row.Profession();
                const bool foreign = prof != primary && prof != secondary;
                const bool secondaryElite = prof == secondary && prof != primary && row.IsElite();
                if (!showAll && (foreign || secondaryElite))
                    continue;
                AddSkill(p, s_deck[i]);
            }
        } else if (controlled) {
            unsigned cursor = 0;
            uint32_t skill = 0, copies = 0;
            // Each copy gets a list entry of its own, but no more than the bar has slots, since
            // further copies could not be placed. With 3 copies a skill is listed three times.
            while (CharCliSkillEnum(&cursor, &skill, &copies))
                for (uint32_t c = 0; c < copies && c < CHAR_SKILL_BAR_SLOTS; ++c)
                    AddSkill(p, skill);
        } else if (const AccountUnlockedSkills * unlocked = AccountCliGetUnlockedSkills()) {
            // The account's bits: only ids of the skill table count.
            for (unsigned id = 1; id < SKILLS && id / 32 < unlocked->count; ++id)
                if (unlocked->Has(id) && HeroMayTake(p.agentId, id))
                    AddSkill(p, id);
        }
    }
    // Starts as empty, so a list that gives no answer is treated as having nothing to show.
    uint32_t empty = 1;
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_IS_EMPTY, nullptr, &empty);
    // Without an agent the list is empty as well, but then there is nothing to explain and no hint
    // appears.
    Hint(p, GM_DECK_PANE_CHILD_EMPTY_HINT, CtlTextProc, TEXT_EMPTY_LIST, p.agentId && empty);
    ApplyMode(p);
    // Comes after the refill because clearing the list loses the selection. A stored 0 means none
    // was selected.
    if (const uint32_t * state = GmDeckListState(p.agentId); state && *state)
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SELECT, (void *)(uintptr_t)*state, nullptr);
}

// Keeps the selected skill under the pane's current agent, so it must run before that agent
// changes. The entry starts zeroed, so having no selection stores 0; agents without a state slot
// are ignored.
void SaveSelection (const Pane & p) {
    if (uint32_t * state = GmDeckListState(p.agentId)) {
        SkillListEntry e = {};
        FrameSendMessage(PaneList(p), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &e);
        *state = e.skillId;
    }
}

// Resets everything first, so outside a sealed deck mission the seed is 0 and the list falls back
// to the learned skills. The show-all setting is not read here and starts out false.
void ReadSealed (Pane & p) {
    p.sealed = {};
    if (!ConstMissionIsSealedDeck(MissionCliGetMissionId()))
        return;
    p.sealed.seed = PrefGetValue(PREF_SEED);
    p.sealed.size = PrefGetValue(PREF_DECK_SIZE);
    for (unsigned i = 0; i < 5; ++i)
        p.sealed.options[i] = PrefGetFlag(PREF_OPTION_FIRST + i);
}

void CreatePane (Pane & p) {
    const FrameId toggle = FrameCreate(p.frame, 0, GM_DECK_PANE_CHILD_TOGGLE, GmDeckToggleProc, nullptr, nullptr);
    FrameSetLayer(toggle, 1);
    CtlViewFrameDef page = { 0, GmDeckSkillPageProc, nullptr };
    FrameCreate(p.frame, 0x20000, GM_DECK_PANE_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
    FrameCreate(p.frame, 0x11100, GM_DECK_PANE_CHILD_BAR, GmSkillBarProc, nullptr, nullptr);
    const FrameId list = FrameCreate(p.frame, 0x1100, GM_DECK_PANE_CHILD_LIST, GmCtlSkillListProc, nullptr, nullptr);
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_PREF_TYPE, (void *)(uintptr_t)1, nullptr);
    // Has to come before the first refill, which picks its source by the seed.
    ReadSealed(p);
    if (p.sealed.seed)
        CommCliPostCodedText(CHANNEL_SYSTEM, TextEncode(TEXT_SEALED));
    // The agent is still 0 here, so this only leaves an empty list without a hint. The real
    // filling comes with the window's set-agent message.
    Refill(p);
    const bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
    Hint(p, GM_DECK_PANE_CHILD_OUTPOST_HINT, UiCtlTextShyProc, MissionCliIsChapter5Mission() ? TEXT_OUTPOST_CHAPTER5 : TEXT_OUTPOST, !outpost);
    // The refill has already applied the mode once, but the outpost hint did not exist then.
    // Applying it again gives that hint the right visibility.
    ApplyMode(p);
    for (uint32_t id : { UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_SKILL_INVENTORY_CHANGED, UI_MSG_SKILL_BAR_CHANGED, UI_MSG_SKILLS_REPLACED, UI_MSG_SKILL_DROPPED, UI_MSG_SEALED_DECK_SEED, UI_MSG_ACCOUNT_UNLOCK_ADDED, UI_MSG_ACCOUNT_UNLOCKS_CHANGED, UI_MSG_SEALED_DECK_FILTER, UI_MSG_PREF_FLAG_CHANGED })
        FrameSubscribe(p.frame, id);
}

// Handles both modes by what is shown. In list mode the bar sits in the lower half with the toggle
// on top of it and the list above; in description mode the toggle comes first and the view fills
// the rest.
void LayoutPane (const Pane & p, const FrameMsgLayout & l) {
    MathRect m = { 0, 0, l.width, l.height };
    const FrameId bar = FrameGetChild(p.frame, GM_DECK_PANE_CHILD_BAR), toggle = FrameGetChild(p.frame, GM_DECK_PANE_CHILD_TOGGLE);
    const FrameId view = FrameGetChild(p.frame, GM_DECK_PANE_CHILD_VIEW), list = PaneList(p);
    if (FrameIsShown(bar)) {
        // Limits the bar to the lower half, so in a pane 400 high it is fitted between 0 and 200
        // however wide the pane is.
        MathRect half = { m.x0, m.y0, m.x1, m.y0 + (m.y1 - m.y0) / 2 };
        FrameMarginsParams placed = {};
        FrameMarginsPlace(bar, 0x103, &half, &placed);
        // The hint takes the exact rectangle the bar was given and so covers it whatever its size.
        if (const FrameId hint = FrameGetChild(p.frame, GM_DECK_PANE_CHILD_OUTPOST_HINT))
            FrameSetRect(hint, { placed.x, placed.y }, { placed.outWidth, placed.outHeight });
        // Centred across and resting on the bar's upper edge: in a pane 300 wide x is (300 - 64) /
        // 2 = 118, and over a bar from 0 to 50 the toggle spans 50 to 62.
        FrameSetRect(toggle, { (l.width - TOGGLE_WIDTH) / 2, placed.y + placed.outHeight }, { TOGGLE_WIDTH, TOGGLE_HEIGHT });
        // The bar and its toggle keep their room: the list above them would
        // otherwise cover both.
        FrameMarginsConsume(placed.outHeight + TOGGLE_HEIGHT, FRAME_MARGINS_BOTTOM, &m);
    }
    // While the empty hint exists the list is hidden but is placed all the same, because the hint
    // takes its rectangle from that placement.
    if (FrameIsShown(list) || FrameGetChild(p.frame, GM_DECK_PANE_CHILD_EMPTY_HINT)) {
        FrameMarginsConsume(2, FRAME_MARGINS_BOTTOM, &m);
        FrameMarginsParams placed = {};
        FrameMarginsPlace(list, 0x60, &m, &placed);
        if (const FrameId hint = FrameGetChild(p.frame, GM_DECK_PANE_CHILD_EMPTY_HINT))
            FrameSetRect(hint, { placed.x, placed.y }, { placed.outWidth, placed.outHeight });
    }
    if (FrameIsShown(view)) {
        FrameMarginsPlace(toggle, 0x112, &m, nullptr);
        FrameMarginsConsume(4, FRAME_MARGINS_TOP, &m);
        FrameMarginsPlace(view, 0x60, &m, nullptr);
    }
}

// One walk over the slots serves both measuring and placing, so the two stay in step. The used
// size is touched only while measuring, which is why the layout call may pass null.
void LayoutPage (FrameId frame, MathRect m, bool measuring, MathVec2 * used) {
    // All distances come from h: the icon is 3 * 16 + 4 = 52 on a side, rows are 16 apart, and the
    // text starts 16 / 4 = 4 after the icon.
    const float h = 16, icon = 3 * h + 4;
    for (unsigned k = 0; k < CHAR_SKILL_BAR_SLOTS; ++k) {
        // The gap goes before every slot but the first, so none is added after the last one.
        if (k) {
            if (measuring)
                FrameMarginsConsumeMeasure(h, FRAME_MARGINS_TOP, &m, used);
            else
                FrameMarginsConsume(h, FRAME_MARGINS_TOP, &m);
        }
        // The icon and the gap are taken from this copy. If they were taken from m, each following
        // row would start further right.
        MathRect row = m;
        const FrameId iconId = FrameGetChild(frame, GM_DECK_PAGE_CHILD_ICON_FIRST + (int32_t)k);
        const FrameId text = FrameGetChild(frame, GM_DECK_PAGE_CHILD_TEXT_FIRST + (int32_t)k);
        FrameMarginsParams square = { 9, icon, icon, 0, 0, 0, 0 };
        MathVec2 textSize = {};
        if (measuring) {
            MathVec2 iconSize = {};
            FrameMarginsPlaceMeasure(iconId, 0x94, &row, &iconSize, &square);
            FrameMarginsConsumeMeasure(h / 4, FRAME_MARGINS_LEFT, &row, &iconSize);
            FrameMarginsPlaceMeasure(text, 0x30, &row, &textSize, nullptr);
            // A row is as high as its taller part: a text of 40 gives 52, one of 70 gives 70. The
            // placing branch uses the same rule, or the rows would not fit the measured height.
            const float tall = icon > textSize.y ? icon : textSize.y;
            FrameMarginsConsumeMeasure(tall, FRAME_MARGINS_TOP, &m, used);
            // Rows lie below each other, so the width is the widest row and not the sum.
            if (used->x < iconSize.x + textSize.x)
                used->x = iconSize.x + textSize.x;
        } else {
            FrameMarginsPlace(iconId, 0x94, &row, &square);
            FrameMarginsConsume(h / 4, FRAME_MARGINS_LEFT, &row);
            // Measured against the width left beside the icon, because the text wraps to it and
            // its height decides where the next row starts.
            FrameMeasure(&textSize, text, { row.x1 - row.x0, row.y1 - row.y0 });
            FrameMarginsPlace(text, 0x30, &row, nullptr);
            FrameMarginsConsume(icon > textSize.y ? icon : textSize.y, FRAME_MARGINS_TOP, &m);
        }
    }
}

} // namespace

// Swaps a skill for its linked one in missions that ask for it, by flag or by type; elsewhere the
// id comes back unchanged. A skill without a usable link, or with the flag against it, also keeps
// its own id.
uint32_t GmDeckShownSkill (uint32_t skillId) {
    if (!(MissionCliGetMissionFlags() & MISSION_FLAG_LINKED) && MissionCliGetMissionType() != MISSION_TYPE_LINKED)
        return skillId;
    const SkillData & row = ConstSkillGetData(skillId);
    return row.Linked() != LINKED_NONE && row.Linked() && !(row.Flags() & SKILL_FLAG_NO_LINK) ? row.Linked() : skillId;
}

// Returns a pointer into the game context, so a write through it is kept when the pane goes away.
// Null means there is nowhere to store: no agent, no context, or an agent not found among the
// heroes that have a slot.
uint32_t * GmDeckListState (uint32_t agentId) {
    if (!agentId || !GmContextExists())
        return nullptr;
    GmContext & c = GmContextGet();
    if (agentId == CharCliAgentGetControlled())
        return &c.deckListState[0];
    unsigned cursor = 0, index = 0;
    while (const CharHero * hero = CharCliHeroEnum(&cursor)) {
        // Slot 0 belongs to the controlled character, so the index is raised first and the first
        // hero gets slot 1. The slot follows the order of enumeration, and heroes beyond the last
        // slot have none.
        if (++index >= GM_DECK_LIST_STATES)
            break;
        if (hero->agentId == agentId)
            return &c.deckListState[index];
    }
    return nullptr;
}

// A window that gives no answer leaves the 0, so the caller sees no agent.
uint32_t GmDeckBuilderGetAgent (FrameId window) {
    uint32_t agent = 0;
    FrameSendMessage(window, GM_DECK_MSG_GET, nullptr, &agent);
    return agent;
}

GmDeckSealed GmDeckSkillPaneGetSealed (FrameId pane) {
    GmDeckSealed s = {};
    FrameSendMessage(pane, GM_DECK_MSG_GET, nullptr, &s);
    return s;
}

int32_t GmDeckBuilderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Window * w = hdr.param ? static_cast<Window *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!w);
            // The record is stored in the frame's slot before the children are made, so
            // notifications they send during creation already find it.
            w = new (ALLOC(sizeof(Window))) Window{ hdr.frameId, 0 };
            *hdr.param = w;
            // The creation message holds a pointer to the caller's parameter, which is itself a
            // pointer to an agent id. Either may be null, which means no particular agent is asked
            // for.
            CreateWindow(*w, msg ? static_cast<const uint32_t *>(*static_cast<void **>(msg)) : nullptr);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (w) {
                // Cleared before the broadcast, so listeners that ask the window back get 0 like
                // the message itself; the record is freed only after they have run.
                w->agentId = 0;
                FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT, nullptr, nullptr);
                FREE(w);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_DRAG_OVER: {
            const auto * d = static_cast<const FrameMsgDrag *>(msg);
            const auto * drag = d ? static_cast<const SkillListDrag *>(d->data) : nullptr;
            // Answers only for a skill dragged from a real slot while in an outpost. For any other
            // drag the accept value is left as it was.
            if (d && d->code == SKILL_LIST_DRAG_CODE && drag && drag->slot != GM_SKILL_DRAG_ELSEWHERE && MissionCliGetMap() == MISSION_MAP_OUTPOST && d->accept)
                *static_cast<uint32_t *>(d->accept) = GM_DROP_ANSWER_LEAVE;
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!w)
                break;
            // A profession chosen from the list only sends a request. The list is refilled when
            // the change is announced, so it follows the character's real state. The
            // notification's value is the row, which the item data turns into a profession.
            if (n->childId == GM_DECK_CHILD_ROSTER && n->notifyId == POSSE_NOTIFY_SELECTED)
                SelectAgent(*w, n->value);
            else if (n->childId == GM_DECK_CHILD_PROFESSION && n->notifyId == CTL_DROPLIST_NOTIFY_CHANGED && w->agentId)
                CharCliSendSecondaryProfChange(w->agentId, CtlDropListGetItemData(n->frameId, n->value));
            break;
        }
        case FRAME_MSG_LAYOUT:
            LayoutWindow(hdr.frameId, *static_cast<const FrameMsgLayout *>(msg));
            return 1;
        case GM_DECK_MSG_GET:
            if (w && result)
                *static_cast<uint32_t *>(result) = w->agentId;
            return 1;
        case UI_MSG_PROFESSION_BITS_CHANGED:
            // The allowed professions of other agents do not affect this list, so their messages
            // are ignored.
            if (w && static_cast<const UiMsgProfessionBits *>(msg)->agentId == w->agentId)
                RefillProfessions(hdr.frameId, w->agentId);
            break;
        case UI_MSG_AGENT_PROFESSIONS_CHANGED:
            if (w)
                RefillProfessions(hdr.frameId, w->agentId);
            break;
        // The same answer as the get message, but for askers that broadcast because they do not
        // have the window's id; it also goes on to the default handler.
        case UI_MSG_DECK_BUILDER_AGENT_QUERY:
            if (w && result)
                *static_cast<uint32_t *>(result) = w->agentId;
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmDeckAttribPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Panel * p = hdr.param ? static_cast<Panel *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!p);
            p = new (ALLOC(sizeof(Panel))) Panel{ hdr.frameId, 0 };
            *hdr.param = p;
            FrameCreate(hdr.frameId, 0x1300, GM_DECK_PANEL_CHILD_LIST, AttribListProc, nullptr, nullptr);
            FrameCreate(hdr.frameId, 0x300, GM_DECK_PANEL_CHILD_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(TextEncode(TEXT_NONE)), nullptr);
            // No agent is set yet, so the header shows the placeholder until the window sends one.
            RefreshPanelHeader(*p);
            ShowPanelList(*p);
            for (uint32_t id : { UI_MSG_ATTRIB_POINTS_CHANGED, UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED, UI_MSG_PREF_FLAG_CHANGED })
                FrameSubscribe(hdr.frameId, id);
            break;
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // Only writes the preference. The panel opens or closes when the change message comes
            // back, which also covers changes made elsewhere.
            if (n->childId == GM_DECK_PANEL_CHILD_HEADER && n->notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED)
                PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, n->value);
            break;
        }
        // Layout and measuring use the same steps with different message types, so the id decides
        // which type msg is read as. A closed list is hidden and adds nothing, so the panel then
        // measures as high as its header.
        case FRAME_MSG_LAYOUT:
        case FRAME_MSG_MEASURE: {
            const bool measuring = hdr.msgId == FRAME_MSG_MEASURE;
            MathRect m = {};
            MathVec2 used = {};
            if (measuring)
                m = { 0, 0, static_cast<FrameMsgMeasure *>(msg)->width, static_cast<FrameMsgMeasure *>(msg)->height };
            else
                m = { 0, 0, static_cast<FrameMsgLayout *>(msg)->width, static_cast<FrameMsgLayout *>(msg)->height };
            const FrameId header = FrameGetChild(hdr.frameId, GM_DECK_PANEL_CHILD_HEADER), list = FrameGetChild(hdr.frameId, GM_DECK_PANEL_CHILD_LIST);
            if (measuring) {
                FrameMarginsPlaceMeasure(header, 0x130, &m, &used, nullptr);
                if (FrameIsShown(list))
                    FrameMarginsPlaceMeasure(list, 0x114, &m, &used, nullptr);
                *static_cast<FrameMsgMeasure *>(msg)->size = used;
            } else {
                FrameMarginsPlace(header, 0x130, &m, nullptr);
                if (FrameIsShown(list))
                    FrameMarginsPlace(list, 0x114, &m, nullptr);
            }
            return 1;
        }
        case GM_DECK_MSG_SET_AGENT:
            if (p) {
                p->agentId = (uint32_t)(uintptr_t)msg;
                // The agent id travels in the message pointer itself, so the same value can be
                // passed on unchanged.
                FrameSendMessage(FrameGetChild(hdr.frameId, GM_DECK_PANEL_CHILD_LIST), ATTRIB_LIST_MSG_SET_AGENT, msg, nullptr);
                RefreshPanelHeader(*p);
            }
            return 1;
        case UI_MSG_ATTRIB_POINTS_CHANGED:
        case UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED:
            if (p && static_cast<const UiMsgAttribPoints *>(msg)->agentId == p->agentId)
                RefreshPanelHeader(*p);
            break;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (p && static_cast<const PrefMsgChanged *>(msg)->id == GM_DECK_PREF_ATTRIBS_OPEN)
                ShowPanelList(*p);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmDeckSkillPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Page * p = hdr.param ? static_cast<Page *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!p);
            p = new (ALLOC(sizeof(Page))) Page{ hdr.frameId, 0 };
            *hdr.param = p;
            for (unsigned k = 0; k < CHAR_SKILL_BAR_SLOTS; ++k)
                FrameCreate(hdr.frameId, 0x300, GM_DECK_PAGE_CHILD_ICON_FIRST + (int32_t)k, GmCtlSkillImageProc, nullptr, nullptr);
            for (unsigned k = 0; k < CHAR_SKILL_BAR_SLOTS; ++k)
                FrameCreate(hdr.frameId, 0x300, GM_DECK_PAGE_CHILD_TEXT_FIRST + (int32_t)k, CtlTextMlProc, nullptr, nullptr);
            RefreshPage(*p);
            for (uint32_t id : { UI_MSG_ATTRIB_CHANGED, UI_MSG_SKILL_BAR_CHANGED, UI_MSG_CHAR_TITLE_CHANGED, UI_MSG_PREF_FLAG_CHANGED })
                FrameSubscribe(hdr.frameId, id);
            break;
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // A click on anchor 1 in any slot's text switches to list mode. The page sets only the
            // preference; the pane, which is subscribed to it, does the switching.
            if (n->childId >= GM_DECK_PAGE_CHILD_TEXT_FIRST && n->notifyId == CTL_TEXTML_NOTIFY_ANCHOR && n->value == 1)
                PrefSetFlag(GM_DECK_PREF_LIST_MODE, 1);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            LayoutPage(hdr.frameId, { 0, 0, l->width, l->height }, false, nullptr);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            MathVec2 used = {};
            // Uses the same walk as the layout, so the height reported here is the height the rows
            // later take up.
            LayoutPage(hdr.frameId, { 0, 0, m->width, m->height }, true, &used);
            *m->size = used;
            return 1;
        }
        case GM_DECK_MSG_SET_AGENT:
            if (p) {
                p->agentId = (uint32_t)(uintptr_t)msg;
                RefreshPage(*p);
            }
            return 1;
        case UI_MSG_SKILL_BAR_CHANGED:
            if (p && msg && *static_cast<const uint32_t *>(msg) == p->agentId)
                RefreshPage(*p);
            break;
        case UI_MSG_ATTRIB_CHANGED:
        case UI_MSG_CHAR_TITLE_CHANGED:
            // Descriptions are computed at the agent's attribute rank, so a new rank can change
            // any of the texts and the whole page is rebuilt.
            if (p)
                RefreshPage(*p);
            break;
        case UI_MSG_PREF_FLAG_CHANGED:
            // Many preferences send this message; only the one for descriptions affects the page.
            if (p && static_cast<const PrefMsgChanged *>(msg)->id == GM_DECK_PREF_DESCRIPTIONS)
                RefreshPage(*p);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmDeckSkillPaneProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Pane * p = hdr.param ? static_cast<Pane *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!p);
            p = new (ALLOC(sizeof(Pane))) Pane{ hdr.frameId, 0, {} };
            *hdr.param = p;
            CreatePane(*p);
            break;
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!p)
                break;
            // Flips the mode by preference, and the change message then applies it. Of the list's
            // notifications, its destruction saves the selection, the drag size is answered by the
            // bar so that the dragged icon matches it, and a drag query is answered with 1 only in
            // an outpost.
            if (n->childId == GM_DECK_PANE_CHILD_TOGGLE && n->notifyId == FRAME_NOTIFY_EX)
                PrefSetFlag(GM_DECK_PREF_LIST_MODE, PrefGetFlag(GM_DECK_PREF_LIST_MODE) ? 0 : 1);
            else if (n->childId == GM_DECK_PANE_CHILD_LIST && n->notifyId == FRAME_NOTIFY_DESTROYED)
                SaveSelection(*p);
            else if (n->childId == GM_DECK_PANE_CHILD_LIST && n->notifyId == GM_CTL_SKILL_LIST_NOTIFY_DRAG_SIZE && n->param)
                FrameSendMessage(FrameGetChild(hdr.frameId, GM_DECK_PANE_CHILD_BAR), SKILL_BAR_MSG_GET_ICON_DIMS, n->param, nullptr);
            else if (n->childId == GM_DECK_PANE_CHILD_LIST && n->notifyId == GM_CTL_SKILL_LIST_NOTIFY_DRAG_QUERY && n->param)
                *static_cast<uint32_t *>(n->param) = MissionCliGetMap() == MISSION_MAP_OUTPOST ? 1 : 0;
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (p)
                LayoutPane(*p, *static_cast<const FrameMsgLayout *>(msg));
            return 1;
        case GM_DECK_MSG_SET_AGENT: {
            const uint32_t agent = (uint32_t)(uintptr_t)msg;
            // A repeated agent is ignored, which spares a refill.
            if (!p || agent == p->agentId)
                return 1;
            // Must precede the change of agent, or the old selection would be stored under the new
            // one.
            SaveSelection(*p);
            p->agentId = agent;
            // The view, the bar and the list learn of the agent before the refill adds skills for
            // it.
            FrameSendMessage(FrameGetChild(hdr.frameId, GM_DECK_PANE_CHILD_VIEW), GM_DECK_MSG_SET_AGENT, msg, nullptr);
            FrameSendMessage(FrameGetChild(hdr.frameId, GM_DECK_PANE_CHILD_BAR), SKILL_BAR_MSG_SET_AGENT, msg, nullptr);
            FrameSendMessage(PaneList(*p), GM_CTL_SKILL_LIST_MSG_SET_AGENT, msg, nullptr);
            const wchar_t * name = agent ? CharCliAgentGetName(agent) : nullptr;
            FrameSendMessage(PaneList(*p), GM_CTL_SKILL_LIST_MSG_SET_STATUS, const_cast<wchar_t *>(TextEncodeFormat(TEXT_LIST_STATUS, 10, name && name[0] ? name : TextEncode(TEXT_NONE), 0)), nullptr);
            Refill(*p);
            return 1;
        }
        case GM_DECK_MSG_GET:
            if (p && result)
                *static_cast<GmDeckSealed *>(result) = p->sealed;
            return 1;
        case UI_MSG_AGENT_PROFESSIONS_CHANGED:
            if (p && IsHero(p->agentId) && static_cast<const UiMsgAgentProfessions *>(msg)->agentId == p->agentId)
                Refill(*p);
            break;
        case UI_MSG_SKILL_INVENTORY_CHANGED:
            // The payload's first word is the new skill. Adding just that one leaves the rest of
            // the list and its selection alone.
            if (p && p->agentId && p->agentId == CharCliAgentGetControlled() && msg)
                AddSkill(*p, static_cast<const uint32_t *>(msg)[0]);
            break;
        case UI_MSG_SKILL_BAR_CHANGED:
            // Only in a chapter 5 mission is the list made from the bar, so elsewhere a change to
            // the bar does not concern it.
            if (p && msg && *static_cast<const uint32_t *>(msg) == p->agentId && MissionCliIsChapter5Mission())
                Refill(*p);
            break;
        case UI_MSG_SKILLS_REPLACED:
            if (p && p->agentId && p->agentId == CharCliAgentGetControlled())
                Refill(*p);
            break;
        case UI_MSG_SKILL_DROPPED:
            if (p && p->agentId && p->agentId == CharCliAgentGetControlled() && msg)
                FrameSendMessage(PaneList(*p), GM_CTL_SKILL_LIST_MSG_REMOVE, (void *)(uintptr_t) static_cast<const uint32_t *>(msg)[0], nullptr);
            break;
        case UI_MSG_SEALED_DECK_SEED:
            if (p) {
                // The seed is the message value itself, not a pointer to it. A new seed brings
                // fixed settings, a size of 20 and all options on, while the show-all setting
                // stays as it was.
                p->sealed.seed = (uint32_t)(uintptr_t)msg;
                p->sealed.size = 20;
                for (uint32_t & o : p->sealed.options)
                    o = 1;
                Refill(*p);
            }
            break;
        case UI_MSG_ACCOUNT_UNLOCK_ADDED:
            // Only a hero's list is drawn from the account's unlocks; the controlled character's
            // is not.
            if (p && IsHero(p->agentId) && msg) {
                const uint32_t skill = static_cast<const uint32_t *>(msg)[0];
                // The range is tested first because the hero check reads the table row of the id.
                // A skill that fails either test is logged and left out.
                if (skill && skill < SKILLS && HeroMayTake(p->agentId, skill))
                    AddSkill(*p, skill);
                else
                    LogMsg(1, "DeckBuilder: unlocked skill %u not listed", skill);
            }
            break;
        case UI_MSG_ACCOUNT_UNLOCKS_CHANGED:
            if (p && IsHero(p->agentId))
                Refill(*p);
            break;
        case UI_MSG_SEALED_DECK_FILTER:
            if (p && msg) {
                const auto * f = static_cast<const SkillListSealedDeckFilter *>(msg);
                // Replaces all settings at once, including the show-all one that a new seed leaves
                // untouched.
                p->sealed = { f->seed, f->deckSize, { f->options[0], f->options[1], f->options[2], f->options[3], f->options[4] }, f->showAll };
                Refill(*p);
            }
            break;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (p && static_cast<const PrefMsgChanged *>(msg)->id == GM_DECK_PREF_LIST_MODE)
                ApplyMode(*p);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmDeckToggleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            // Bases the toggle on the button control, which supplies the checked state and the
            // clicks; only the look and the size are its own.
            auto * q = static_cast<FrameClassQuery *>(msg);
            *q->baseProc = UiCtlBtnProc;
            *q->style |= 0x18000;
            break;
        }
        case FRAME_MSG_CREATE:
            // The count goes up for every toggle, as it comes first in the condition; the images
            // are loaded only when it was 0 and no list exists.
            if (!s_toggleFrames++ && !s_imageList) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(TOGGLE_ART, path);
                // Cells of 64 by 16 in a 64 by 64 picture give four images, the number the drawing
                // code chooses from.
                s_imageList = FrameImageListCreate(0x11, 7, 0x12, { 64, 16 }, { 64, 64 }, path, 4);
            }
            break;
        case FRAME_MSG_DESTROY:
            // The last toggle to go closes the images. Clearing the handle lets a toggle created
            // later load them again.
            if (s_toggleFrames && !--s_toggleFrames) {
                HandleCloseSafe(s_imageList);
                s_imageList = nullptr;
            }
            break;
        case FRAME_MSG_ADD_ELEMENT:
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            // Draws only when the lowest layer needs new content, and nothing at all if the images
            // are not loaded.
            if ((u->invalidLayers & 1) && s_imageList) {
                // Gives 0 to 3: checked adds 2 and the mouse over it adds 1, so a checked toggle
                // under the mouse shows image 3.
                const unsigned image = (CtlBtnIsChecked(hdr.frameId) ? 2 : 0) + (FrameIsMouseOver(hdr.frameId) ? 1 : 0);
                FrameAddImageContent(hdr.frameId, { u->rect.x0, u->rect.y0, u->rect.x1, u->rect.y1 + 5 }, s_imageList, image, 0, nullptr);
            }
            break;
        }
        // No margins, so the content area is the whole frame and the image is not squeezed.
        case FRAME_MSG_GET_MARGINS:
            *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        // The same constants that the pane uses to place the toggle above the bar, so its size is
        // equal in both modes.
        case FRAME_MSG_MEASURE:
            *static_cast<FrameMsgMeasure *>(msg)->size = { TOGGLE_WIDTH, TOGGLE_HEIGHT };
            return 1;
    }
    return FrameDefProc(hdr, msg, result);
}
