// The attributes window: the doll, name and professions, the stats panel
// with the experience bar, and the page control of the three pages.
#include "zq/ui/game/attributes/attrib.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/gmdoll.h"

#include <new>

namespace {

// String ids for TextEncode and TextEncodeFormat. TEXT_NONE is the fallback when a profession or
// character name cannot be given.
constexpr uint32_t TEXT_NONE = 3;
constexpr uint32_t TEXT_TWO_PROFESSIONS = 767;
constexpr uint32_t TEXT_TIP_NEXT_LEVEL = 774;
constexpr uint32_t TEXT_TIP_TOP_LEVEL = 775;
constexpr uint32_t TEXT_EXPERIENCE = 776;
constexpr uint32_t TEXT_PAGE_FACTIONS = 27539;
constexpr uint32_t TEXT_PAGE_TITLES = 27540;
constexpr uint32_t TEXT_PAGE_ACCOUNT = 61659;
// Stat indices for CharCliGetStat. The payload of UI_MSG_CHAR_STAT_CHANGED is compared with the
// same numbers.
constexpr unsigned STAT_EXPERIENCE = 0;
constexpr unsigned STAT_LEVEL = 9;
constexpr uint32_t BAR_SKIN = 4;

// Outlives the window: Create selects this page, and Attributes writes it back when the page
// control is destroyed.
int32_t s_attribLastPage = ATTRIB_PAGE_FACTIONS;
// Static because the page control is handed its address, which has to stay valid after Create
// returns.
CtlViewFrameDef s_accountView = { 0, AttribAccountPageProc, nullptr };

struct Window {
    FrameId frame;
    // The agent the doll was given: 0 while the window waits for the
    // controlled character (a window reopened as the world is entered).
    unsigned dollAgent;
};

struct Stats {
    FrameId frame;
};

// The total experience and the bounds of the current level, with start <= experience <= term. A
// term of CHAR_LEVEL_TERM_TOP marks a level with no next one and is not an amount to calculate
// with.
struct Range {
    uint32_t experience;
    uint32_t start;
    uint32_t term;
};

// Callers subtract these unsigned values, so the asserted order matters: an experience below start
// or above term would wrap to a huge number.
Range ExperienceRange () {
    Range r = { CharCliGetStat(STAT_EXPERIENCE), 0, 0 };
    CharCliGetLevelRange(r.experience, &r.start, &r.term);
    ASSERT(r.experience >= r.start);
    ASSERT(r.experience <= r.term);
    return r;
}

class ExperienceTip final : public UiTipSource {
public:
    // The object sits in ALLOC memory through placement new, so the destructor is called by hand
    // and the block goes back through FREE; a plain delete would not match.
    void Destroy (uint32_t) override {
        this->~ExperienceTip();
        FREE(this);
    }
    const wchar_t * GetText () override { return AttribExperienceTipText(); }
    // The payload is the stat index itself carried in the pointer, so it is compared and not
    // dereferenced. Changes of other stats leave the tip as it is.
    bool IsStale (const FrameMsgHdr & hdr, const void * payload) override { return hdr.msgId == UI_MSG_CHAR_STAT_CHANGED && (uintptr_t)payload == STAT_EXPERIENCE; }
    // Has to name the message that IsStale tests for.
    void GetMessages (TArray<uint32_t> * messages) override { messages->ArrayAdd(UI_MSG_CHAR_STAT_CHANGED); }
};

UiTipSource * ExperienceTipFactory (void *) {
    return new (ALLOC(sizeof(ExperienceTip))) ExperienceTip();
}

// A profession from the agent record: names exist for 0..10 only.
const wchar_t * ProfessionName (unsigned profession) {
    // Keeps an out of range value from the agent record away from the name lookup; the window then
    // shows TEXT_NONE.
    if (profession >= CONST_PROFESSIONS) {
        LogMsg(2, "Attributes: no name for profession %u", profession);
        return TextEncode(TEXT_NONE);
    }
    return TextEncode(ConstCharGetProfessionName(profession));
}

// Reads the controlled agent's professions afresh on each call, so creation, a late agent and a
// profession change can share it. The professions child must already exist.
void FillProfessions (FrameId window) {
    uint8_t primary = 0, secondary = 0;
    AvGetProfessions(CharCliAgentGetControlled(), &primary, &secondary);
    const FrameId text = FrameGetChild(window, ATTRIB_CHILD_PROFESSIONS);
    // A primary profession of 0 leaves the text as it was; it is not cleared.
    if (!primary)
        return;
    if (secondary) {
        const wchar_t * first = ProfessionName(primary);
        CtlTextSetCodedText(text, TextEncodeFormat(TEXT_TWO_PROFESSIONS, 10, first, 11, ProfessionName(secondary), 0));
    } else {
        CtlTextSetCodedText(text, ProfessionName(primary));
    }
}

// Shows progress within the level, not the total: experience 2500 in a level from 2000 to 3000
// gives a value of 500 out of 1000.
void RefreshBar (FrameId panel) {
    const FrameId bar = FrameGetChild(panel, ATTRIB_STATS_CHILD_BAR);
    const Range r = ExperienceRange();
    // At the top level these stay 1 of 1, a full bar, and the marker in term is kept out of the
    // subtraction.
    uint32_t maximum = 1, value = 1;
    if (r.term != CHAR_LEVEL_TERM_TOP) {
        maximum = r.term - r.start;
        value = r.experience - r.start;
    }
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, (void *)(uintptr_t)maximum, nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURR, (void *)(uintptr_t)value, nullptr);
    // The label carries the total experience, unlike the bar's fill.
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncodeFormat(TEXT_EXPERIENCE, 1, r.experience, 0)), nullptr);
}

// The own character's name as a coded text. Before the server's player
// record has come (a window reopened as the world is entered) the name
// the character entered the world with stands for it.
const wchar_t * OwnName () {
    // Null and empty both count as no name, for the player record and for the fallback alike. If
    // both lack one, TEXT_NONE is returned.
    const wchar_t * name = CharCliPlayerGetName(MissionCliGetPlayerId());
    if (!name || !name[0])
        name = MissionCliGetCharacterName();
    // Player names are plain text: shown as a literal.
    return name && name[0] ? TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0) : TextEncode(TEXT_NONE);
}

void Create (Window & w) {
    const FrameId frame = w.frame;
    FrameCreate(frame, 0x100, ATTRIB_CHILD_STATS, AttribStatsProc, nullptr, nullptr);
    const FrameId doll = FrameCreate(frame, 0x2100, ATTRIB_CHILD_DOLL, GmAgentDollProc, nullptr, nullptr);
    // May be 0 here. The value is remembered so that OnAgentCreated can tell whether the doll
    // still needs its agent.
    w.dollAgent = CharCliAgentGetControlled();
    FrameSendMessage(doll, ATTRIB_DOLL_MSG_SET_AGENT, (void *)(uintptr_t)w.dollAgent, nullptr);
    uint32_t view[2] = { 0, 1 };
    FrameSendMessage(doll, ATTRIB_DOLL_MSG_SET_VIEW, view, nullptr);
    uint32_t slots[3] = { 0, 0, 14 };
    FrameSendMessage(doll, ATTRIB_DOLL_MSG_SET_SLOTS, slots, nullptr);
    const FrameId pages = FrameCreate(frame, 0x100, ATTRIB_CHILD_PAGES, UiCtlPageProc, nullptr, nullptr);
    const FrameId professions = FrameCreate(frame, 0x80100, ATTRIB_CHILD_PROFESSIONS, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(professions, 7);
    const FrameId nameText = FrameCreate(frame, 0x80100, ATTRIB_CHILD_NAME, CtlTextProc, const_cast<wchar_t *>(OwnName()), nullptr);
    FrameSetTextStyle(nameText, 8);
    CtlPageAdd(pages, TextEncode(TEXT_PAGE_FACTIONS), 0, ATTRIB_PAGE_FACTIONS, AttribFactionPageProc, nullptr);
    CtlPageAdd(pages, TextEncode(TEXT_PAGE_TITLES), 0, ATTRIB_PAGE_TITLES, AttribTitlePageProc, nullptr);
    CtlPageAdd(pages, TextEncode(TEXT_PAGE_ACCOUNT), 0x20000, ATTRIB_PAGE_ACCOUNT, UiCtlViewProc, &s_accountView);
    // Comes after the pages are added, since the page to select is named by the code given to
    // CtlPageAdd.
    FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, (void *)(uintptr_t)s_attribLastPage, nullptr);
    // The professions text was created without content and gets it here, whereas the name was
    // passed at creation.
    FillProfessions(frame);
    FrameSubscribe(frame, UI_MSG_AGENT_PROFESSIONS);
    FrameSubscribe(frame, UI_MSG_AGENT_CREATED);
}

// The controlled character's view is made: a window opened before it
// (reopened as the world is entered) gives its doll the character and
// reads its name and professions again.
void OnAgentCreated (Window & w, unsigned agent) {
    // Skips other agents, and also the agent the doll already shows, so a repeated message does no
    // work.
    if (!agent || agent != CharCliAgentGetControlled() || agent == w.dollAgent)
        return;
    w.dollAgent = agent;
    FrameSendMessage(FrameGetChild(w.frame, ATTRIB_CHILD_DOLL), ATTRIB_DOLL_MSG_SET_AGENT, (void *)(uintptr_t)agent, nullptr);
    CtlTextSetCodedText(FrameGetChild(w.frame, ATTRIB_CHILD_NAME), OwnName());
    FillProfessions(w.frame);
}

// The y axis points up: y1 is the top edge and taking space at the top lowers it. Each placement
// works on what the earlier ones left in m, so the order of calls is the layout.
void Layout (FrameId frame, const FrameMsgLayout & l) {
    MathRect m = { 0, 0, l.width, l.height };
    const MathRect before = m;
    FrameMarginsParams doll = { 9, ATTRIB_DOLL_SIZE, ATTRIB_DOLL_SIZE, 0, 0, 0, 0 };
    FrameMarginsPlace(FrameGetChild(frame, ATTRIB_CHILD_DOLL), 0x94, &m, &doll);
    const float dollHeight = doll.outHeight;
    FrameMarginsConsume(10, FRAME_MARGINS_LEFT, &m);
    FrameMarginsConsume(8, FRAME_MARGINS_TOP, &m);
    // Taken after the 8 unit top margin, which is why that 8 is added back in the texts' height.
    const float top = m.y1;
    FrameMarginsPlace(FrameGetChild(frame, ATTRIB_CHILD_NAME), 0x114, &m, nullptr);
    FrameMarginsConsume(6, FRAME_MARGINS_TOP, &m);
    FrameMarginsPlace(FrameGetChild(frame, ATTRIB_CHILD_PROFESSIONS), 0x114, &m, nullptr);
    // With a height of 400, top is 392. If name, gap and professions bring y1 down to 350, texts
    // is 8 + 42 = 50; beside a doll 64 high the header is 64, and the stats start 66 below the
    // top.
    const float texts = 8 + (top - m.y1);
    const float header = dollHeight > texts ? dollHeight : texts;
    // Returns to the full left and top edges, so that the stats and pages run beneath the doll and
    // not just beside it.
    m.x0 = before.x0;
    m.y1 = before.y1;
    FrameMarginsConsume(header + 2, FRAME_MARGINS_TOP, &m);
    FrameMarginsPlace(FrameGetChild(frame, ATTRIB_CHILD_STATS), 0x130, &m, nullptr);
    FrameMarginsConsume(4, FRAME_MARGINS_TOP, &m);
    FrameMarginsPlace(FrameGetChild(frame, ATTRIB_CHILD_PAGES), 0x60, &m, nullptr);
}

} // namespace

// While a window is open this is still the page stored earlier, as the value is updated only when
// its page control goes away.
int32_t AttribGetLastPage () {
    return s_attribLastPage;
}

// Affects the next window created. A window open now stores its own page again when it closes.
void AttribResetLastPage () {
    s_attribLastPage = ATTRIB_PAGE_FACTIONS;
}

const wchar_t * AttribExperienceTipText () {
    const Range r = ExperienceRange();
    // The experience still missing: 2500 with a term of 3000 gives 500. The top level gives 0.
    const uint32_t toNext = r.term == CHAR_LEVEL_TERM_TOP ? 0 : r.term - r.experience;
    // The wording depends on the level stat, while the number depends on term; the two are tested
    // separately.
    return TextEncodeFormat(CharCliGetStat(STAT_LEVEL) < ATTRIB_LEVEL_TOP_TEXT ? TEXT_TIP_NEXT_LEVEL : TEXT_TIP_TOP_LEVEL, 1, toNext, 0);
}

// The Window lives in *hdr.param from create to destroy. Apart from layout, which returns 1
// itself, messages go on to FrameDefProc after their handling.
int32_t Attributes (const FrameMsgHdr & hdr, void * msg, void * result) {
    Window * w = hdr.param ? static_cast<Window *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!w);
            w = new (ALLOC(sizeof(Window))) Window{ hdr.frameId, 0 };
            *hdr.param = w;
            Create(*w);
            break;
        case FRAME_MSG_DESTROY:
            if (w) {
                FREE(w);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // The page control is asked for its current page as it is destroyed, the point at
            // which the user's choice is kept for the next window.
            if (n->childId == ATTRIB_CHILD_PAGES && n->notifyId == FRAME_NOTIFY_DESTROYED) {
                // Starts from the old value, so a query that writes nothing changes nothing; a
                // negative code is ignored too.
                int32_t code = s_attribLastPage;
                FrameSendMessage(n->frameId, CTL_PAGE_MSG_GET_CODE, nullptr, &code);
                if (code >= 0)
                    s_attribLastPage = code;
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            Layout(hdr.frameId, *static_cast<const FrameMsgLayout *>(msg));
            return 1;
        case UI_MSG_AGENT_CREATED:
            if (w)
                OnAgentCreated(*w, (unsigned)(uintptr_t)msg);
            break;
        case UI_MSG_AGENT_PROFESSIONS: {
            const auto * m = static_cast<const AvMsgAgentProfessions *>(msg);
            // The test for a nonzero agent matters before the character exists: the controlled
            // agent is then 0 and would match a message with agent 0.
            if (w && m->agent && m->agent == CharCliAgentGetControlled())
                FillProfessions(hdr.frameId);
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t AttribStatsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Stats * s = hdr.param ? static_cast<Stats *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s);
            *hdr.param = new (ALLOC(sizeof(Stats))) Stats{ hdr.frameId };
            FrameCreate(hdr.frameId, 0x300, ATTRIB_STATS_CHILD_LEVEL, GmCharStat, (void *)(uintptr_t)STAT_LEVEL, nullptr);
            FrameCreate(hdr.frameId, 0x300, ATTRIB_STATS_CHILD_SKILL_POINTS, GmCharStat, (void *)(uintptr_t)CHAR_STAT_SKILL_POINTS, nullptr);
            const FrameId bar = FrameCreate(hdr.frameId, 0x300, ATTRIB_STATS_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr);
            FrameSetMouseFlags(bar, 0x11, 0);
            FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, (void *)(uintptr_t)BAR_SKIN, nullptr);
            UiTipFactoryParam tip = { ExperienceTipFactory, nullptr };
            FrameSetTooltip(bar, 0, UiTipFactoryProc, &tip, sizeof(tip));
            FrameSetTooltipPlacement(bar, 8, 1, { 0, 0 });
            // The first fill has to be done here; later ones follow only from experience changes.
            RefreshBar(hdr.frameId);
            FrameSubscribe(hdr.frameId, UI_MSG_CHAR_STAT_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (s) {
                FREE(s);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT:
        // Both messages share the placement flags and order, so the measured size agrees with the
        // later layout. Keep the two branches in step.
        case FRAME_MSG_MEASURE: {
            const bool measuring = hdr.msgId == FRAME_MSG_MEASURE;
            MathRect m = {};
            MathVec2 used = {};
            if (measuring) {
                const auto * r = static_cast<const FrameMsgMeasure *>(msg);
                m = { 0, 0, r->width, r->height };
            } else {
                const auto * r = static_cast<const FrameMsgLayout *>(msg);
                m = { 0, 0, r->width, r->height };
            }
            const FrameId bar = FrameGetChild(hdr.frameId, ATTRIB_STATS_CHILD_BAR);
            const FrameId level = FrameGetChild(hdr.frameId, ATTRIB_STATS_CHILD_LEVEL);
            const FrameId points = FrameGetChild(hdr.frameId, ATTRIB_STATS_CHILD_SKILL_POINTS);
            if (measuring) {
                MathVec2 barSize = {}, levelSize = {}, pointsSize = {};
                FrameMarginsPlaceMeasure(bar, 0x121, &m, &barSize, nullptr);
                MathRect rest = m;
                FrameMarginsPlaceMeasure(level, 0x85, &rest, &levelSize, nullptr);
                FrameMarginsPlaceMeasure(points, 0x89, &rest, &pointsSize, nullptr);
                // Level and skill points share one line, so the taller one counts: a bar of 20
                // with texts of 14 and 16 measures 36 high. The width comes from the bar alone.
                const float lineHeight = levelSize.y > pointsSize.y ? levelSize.y : pointsSize.y;
                used.x = barSize.x;
                used.y = barSize.y + lineHeight;
                *static_cast<FrameMsgMeasure *>(msg)->size = used;
            } else {
                FrameMarginsPlace(bar, 0x121, &m, nullptr);
                FrameMarginsPlace(level, 0x85, &m, nullptr);
                FrameMarginsPlace(points, 0x89, &m, nullptr);
            }
            return 1;
        }
        // The message carries the stat index by value, and the bar is redrawn for experience only.
        case UI_MSG_CHAR_STAT_CHANGED:
            if (s && (uintptr_t)msg == STAT_EXPERIENCE)
                RefreshBar(hdr.frameId);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
