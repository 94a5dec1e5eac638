// The agent commander window, its behaviour buttons and its target button.
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmhud.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"

#include <string>

namespace {

constexpr uint32_t AV_TYPE_CHARACTER = 219;
constexpr uint32_t UI_MSG_AGENT_CREATED_ID = 0x10000007;
constexpr uint32_t UI_MSG_AGENT_LEVEL_CHANGED = 0x10000014;
constexpr uint32_t UI_MSG_AGENT_PROFESSIONS_CHANGED = 0x1000001d;
constexpr uint32_t UI_MSG_AGENT_NAME_CHANGED = 0x1000001e;
constexpr uint32_t TEXT_TITLE_HERO = 50497;
constexpr uint32_t TEXT_TITLE_HENCHMAN = 44155;
// The first of a run of texts, one a behaviour mode: mode 2 shows 44156 + 2 = 44158.
constexpr uint32_t TEXT_AI_TIP_FIRST = 44156;
constexpr uint32_t TEXT_TIP_BUNDLE = 57912;
constexpr uint32_t TEXT_TIP_OUTPOST = 56288;
constexpr uint32_t TEXT_TIP_LOCKED = 56286;
constexpr uint32_t TEXT_TIP_TARGET = 56285;
constexpr uint32_t TEXT_TIP_NONE = 56287;
constexpr uint32_t TEXT_NO_NAME = 704;
constexpr uint32_t ART_AI_BUTTONS = 265563;
constexpr uint32_t ART_TARGET_BUTTONS = 265564;
constexpr uint32_t ART_HIGHLIGHT = 152636;
constexpr float BUTTON_SIZE = 32;
// Layers are bit positions in invalidLayers: layer 0 is tested with 1 and layer 5 with 32.
constexpr uint32_t LAYER_IMAGE = 0;
constexpr uint32_t LAYER_HIGHLIGHT = 5;

// Shared by all buttons of a class and owned by ImageLists, which keeps them null outside the
// class's lifetime; painting tests them before use.
HFrameImageList s_aiImages;
HFrameImageList s_aiHighlight;
HFrameImageList s_targetImages;
HFrameImageList s_targetHighlight;

// Packs a number into the message pointer itself. The receiver casts it back and must not
// dereference it.
void * Word (uintptr_t v) {
    return reinterpret_cast<void *>(v);
}

// A frame of 0, such as a child that isn't there, is skipped, so callers can pass a lookup's
// result directly.
void Send (FrameId frame, uint32_t msgId, uintptr_t word) {
    if (frame)
        FrameSendMessage(frame, msgId, Word(word), nullptr);
}

// Unlike Send, this passes the address of a record. The record lives on this call's stack, so a
// listener that wants the value later has to copy it.
void Post (uint32_t msgId, uint32_t agent) {
    uint32_t record = agent;
    FrameBroadcast(msgId, &record, nullptr);
}

// For messages whose pointer leads to a record starting with an agent id; using it on one that
// carries the id in the pointer would read from a bogus address.
uint32_t FirstWord (const void * msg) {
    return msg ? *static_cast<const uint32_t *>(msg) : 0;
}

// The agent's name as coded text: its own when it is a live character
// view with a name, else text 704.
std::wstring NameOf (unsigned agent) {
    // The order of the tests matters: agent 0 asks nothing, and the name is requested only once
    // the agent is known to be a character view.
    const wchar_t * name = agent && AvIsCharView(agent) ? CharCliAgentGetName(agent) : nullptr;
    // Names get embedded in larger coded texts, so one that doesn't validate is replaced instead
    // of being passed on.
    if (name && name[0] && TextValidateCoded(name))
        return name;
    return TextEncode(TEXT_NO_NAME);
}

void SetTip (FrameId frame, const wchar_t coded[]) {
    if (!coded) {
        FrameClearTooltip(frame);
        return;
    }
    // The size is in bytes and includes the terminator: five characters take (5 + 1) * 2 = 12
    // bytes where wchar_t has two.
    FrameSetTooltip(frame, 0, UiTipProc, coded, (unsigned)((wcslen(coded) + 1) * sizeof(wchar_t)));
}

// Image lists made with the procedure's first frame and closed with its last.
void ImageLists (uint32_t msgId, HFrameImageList * images, uint32_t art, const FrameDims & artDims, unsigned count, HFrameImageList * highlight) {
    if (msgId == FRAME_MSG_CLASS_INIT) {
        // Both lists must be null here, or the assignments below would lose handles that are still
        // open.
        ASSERT(!*images && !*highlight);
        *images = FrameImageListCreate(2, 7, 0x12, { 32, 32 }, artDims, UiArtPath(art).chars, count);
        *highlight = FrameImageListCreate(21, 14, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_HIGHLIGHT).chars, 1);
    } else if (msgId == FRAME_MSG_CLASS_TERM) {
        // The handles are set to null after closing, so a later first frame passes the assertion
        // above and makes new lists.
        HandleCloseSafe(*images);
        *images = nullptr;
        HandleCloseSafe(*highlight);
        *highlight = nullptr;
    }
}

// A client range of 0 to 40 with size 32 gives 4 to 36. A range smaller than the size isn't
// clipped: 0 to 20 gives -6 to 26.
MathRect Centred (const MathRect & r, float size) {
    const float x = (r.x0 + r.x1 - size) / 2;
    const float y = (r.y0 + r.y1 - size) / 2;
    return { x, y, x + size, y + size };
}

// One behaviour mode of one hero. The window sends it the mode once and the agent at each change.
// A click only requests the mode; the picture is drawn from the hero's record and follows when the
// behaviour message arrives.
class CAiButton final : public UiCtlInstance {
public:
    unsigned m_agent = 0;
    unsigned m_mode = 0;

    // True means the message was taken and the answer set; false leaves the answer untouched.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        CAiButton * self = static_cast<CAiButton *>(Ptr(hdr));
        const uintptr_t word = reinterpret_cast<uintptr_t>(msg);
        if (hdr.msgId == AGENT_COMMANDER_MSG_SET_AGENT)
            self->m_agent = (unsigned)word;
        else if (hdr.msgId == AGENT_COMMANDER_AI_MSG_SET_MODE) {
            // Compared at full pointer width before narrowing, so a large value can't be cut down
            // to a valid mode. A refused mode counts as handled, and the button keeps its former
            // one.
            if (word >= CHAR_AI_MODES) {
                LogMsg(2, "GmAgentCommander: behaviour button mode %u refused", (unsigned)word);
                *answer = 0;
                return true;
            }
            self->m_mode = (unsigned)word;
            SetTip(self->m_frameId, TextEncode(TEXT_AI_TIP_FIRST + self->m_mode));
        } else
            return false;
        FrameInvalidate(self->m_frameId);
        *answer = 0;
        return true;
    }
    void OnCreate (void *) override {
        // The mode is still 0 at creation; the tip is replaced when the window's mode message
        // arrives.
        SetTip(m_frameId, TextEncode(TEXT_AI_TIP_FIRST + m_mode));
        FrameSubscribe(m_frameId, UI_MSG_HERO_BEHAVIOUR_CHANGED);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        // Looked up at each paint instead of being kept, so no pointer to a hero can go stale. An
        // agent that is no hero gets the plain picture.
        const CharHero * hero = m_agent ? CharCliHeroFind(m_agent) : nullptr;
        if (s_aiImages && (u.invalidLayers & (1u << LAYER_IMAGE)))
            FrameAddImageContent(m_frameId, Centred(u.client, BUTTON_SIZE), s_aiImages, GmAgentCommanderAiImage(m_mode, hero && hero->behaviour == m_mode), LAYER_IMAGE, nullptr);
        if (s_aiHighlight && (u.invalidLayers & (1u << LAYER_HIGHLIGHT)) && FrameIsMouseOver(m_frameId))
            FrameAddImageContent(m_frameId, Centred(u.client, BUTTON_SIZE), s_aiHighlight, 0, LAYER_HIGHLIGHT, nullptr);
    }
    // The state isn't stored: painting asks FrameIsMouseOver, so entering and leaving both need
    // just a repaint.
    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        // Agents without a hero record, henchmen among them, can be shown but not commanded.
        if (mouse.button != 0 || !m_agent || !CharCliHeroFind(m_agent))
            return;
        (void)CharCliAgentSetBehaviour(m_agent, m_mode);
    }
    void OnInterface (uint32_t msgId, const void * msg) {
        // This message points to a hero record, not to a bare agent id.
        if (msgId == UI_MSG_HERO_BEHAVIOUR_CHANGED && msg && static_cast<const CharHero *>(msg)->agentId == m_agent)
            FrameInvalidate(m_frameId);
    }
};

// Drops the hero's bundle, or locks and unlocks its target. Picture, tooltip and click follow the
// same precedence: a carried bundle first, then a lock, then the player's current target. A change
// to one has to be made in all three.
class CTargetButton final : public UiCtlInstance {
public:
    unsigned m_agent = 0;

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != AGENT_COMMANDER_MSG_SET_AGENT)
            return false;
        CTargetButton * self = static_cast<CTargetButton *>(Ptr(hdr));
        self->m_agent = (unsigned)reinterpret_cast<uintptr_t>(msg);
        self->Refresh();
        *answer = 0;
        return true;
    }
    void OnCreate (void *) override {
        // Beside the events that change the facts, creation of agents is watched, as a locked
        // target may get its name only once its view exists.
        for (uint32_t id : { UI_MSG_AGENT_SELECTED, UI_MSG_AGENT_BUNDLE_TAKEN, UI_MSG_AGENT_BUNDLE_RELEASED, UI_MSG_HERO_TARGET_CHANGED, UI_MSG_AGENT_CREATED_ID })
            FrameSubscribe(m_frameId, id);
        Refresh();
    }
    // Gathers the facts anew at each call. The values are positional, so their order must match
    // the fields of GmTargetButtonFacts.
    GmTargetButtonFacts Facts () const {
        const CharHero * hero = m_agent ? CharCliHeroFind(m_agent) : nullptr;
        const unsigned target = AvGetTarget();
        return { MissionCliGetMap() == MISSION_MAP_GAME, hero != nullptr, m_agent && CharCliAgentGetHeldItem(m_agent) != 0, hero && hero->lockedTarget != 0, target && GmAgentCommanderIsTargetable(target) };
    }
    // The bundle is tested before the outpost, so a carrier in an outpost still gets the bundle's
    // text. An agent without a hero record has no tooltip.
    void Retip () {
        const CharHero * hero = m_agent ? CharCliHeroFind(m_agent) : nullptr;
        if (!hero) {
            FrameClearTooltip(m_frameId);
            return;
        }
        const GmTargetButtonFacts f = Facts();
        // Held as a string of its own so that c_str() stays valid through the format calls below,
        // whose argument lists end with 0.
        const std::wstring name = NameOf(m_agent);
        if (f.carriesBundle) {
            // The bundle item's own name is the item client's; the tooltip
            // names the carrier.
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_BUNDLE, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
        } else if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_OUTPOST, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
        else if (f.lockedTarget) {
            // While the locked target has no character view, this yields text 704; the tooltip is
            // made again when that agent is created.
            const std::wstring target = NameOf(hero->lockedTarget);
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_LOCKED, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, target.c_str(), 0));
        } else if (f.targetable) {
            const std::wstring target = NameOf(AvGetTarget());
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_TARGET, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, target.c_str(), 0));
        } else
            SetTip(m_frameId, TextEncodeFormat(TEXT_TIP_NONE, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
    }
    // Enabling comes before the repaint because painting reads the frame's enabled state.
    void Refresh () {
        FrameEnable(m_frameId, GmAgentCommanderTargetEnabled(Facts()));
        Retip();
        FrameInvalidate(m_frameId);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        GmTargetButtonFacts f = Facts();
        // A frame that is disabled clears gameMap, which makes GmAgentCommanderTargetEnabled false
        // and so selects picture 2 even when the other facts would allow a click.
        f.gameMap = f.gameMap && FrameIsEnabled(m_frameId);
        if (s_targetImages && (u.invalidLayers & (1u << LAYER_IMAGE)))
            FrameAddImageContent(m_frameId, u.client, s_targetImages, GmAgentCommanderTargetImage(f), LAYER_IMAGE, nullptr);
        if (s_targetHighlight && (u.invalidLayers & (1u << LAYER_HIGHLIGHT)) && FrameIsMouseOver(m_frameId))
            FrameAddImageContent(m_frameId, Centred(u.client, BUTTON_SIZE), s_targetHighlight, 0, LAYER_HIGHLIGHT, nullptr);
    }
    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0 || !m_agent || !FrameIsEnabled(m_frameId))
            return;
        // A bundle takes the click even if a target is locked. Without one the click toggles: an
        // existing lock is released by sending 0, otherwise the player's current target is locked.
        if (CharCliAgentGetHeldItem(m_agent)) {
            // The player's own character is excluded: the click is logged and nothing is dropped.
            if (m_agent == CharCliAgentGetControlled())
                LogMsg(1, "GmAgentCommander: the controlled character's bundle is released from its own controls");
            else
                (void)CharCliAgentDropBundle(m_agent);
        } else if (const CharHero * hero = CharCliHeroFind(m_agent))
            (void)CharCliAgentLockTarget(m_agent, hero->lockedTarget ? 0 : AvGetTarget());
        FrameInvalidate(m_frameId);
    }
    void OnInterface (uint32_t msgId, const void * msg) {
        switch (msgId) {
            case UI_MSG_AGENT_SELECTED:
                // The selection belongs to the player and not to a hero, so this applies whichever
                // agent the button shows.
                Refresh();
                break;
            case UI_MSG_AGENT_BUNDLE_TAKEN:
            case UI_MSG_AGENT_BUNDLE_RELEASED:
                if (FirstWord(msg) == m_agent)
                    Refresh();
                break;
            case UI_MSG_HERO_TARGET_CHANGED:
                if (msg && static_cast<const CharHero *>(msg)->agentId == m_agent)
                    Refresh();
                break;
            case UI_MSG_AGENT_CREATED_ID: {
                const CharHero * hero = m_agent ? CharCliHeroFind(m_agent) : nullptr;
                // This message carries the agent's id in the pointer itself, unlike the bundle
                // messages above. Only the tooltip is redone, since a name affects neither the
                // picture nor the enabled state.
                if (hero && hero->lockedTarget && hero->lockedTarget == (unsigned)reinterpret_cast<uintptr_t>(msg))
                    Retip();
                break;
            }
            default:
                break;
        }
    }
};

// The window for one hero or henchman. OnCreate builds the children without an agent, SetAgent
// then hands the agent to each of them and announces it, and OnLayout arranges them. Titles are
// rebuilt when level, profession, name or roster number changes.
class CAgentCommander final : public UiCtlInstance {
public:
    unsigned m_agent = 0;

    // Gives 0 for a missing child; Send and OnLayout both allow for that.
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != AGENT_COMMANDER_MSG_SET_AGENT)
            return false;
        static_cast<CAgentCommander *>(Ptr(hdr))->SetAgent((unsigned)reinterpret_cast<uintptr_t>(msg));
        *answer = 0;
        return true;
    }

    void OnCreate (void *) override {
        for (int32_t mode = 0; mode < (int32_t)CHAR_AI_MODES; ++mode) {
            const FrameId button = FrameCreate(m_frameId, 0x100, AGENT_COMMANDER_CHILD_AI_FIRST + mode, GmAgentCommanderAiButtonProc, nullptr, nullptr);
            Send(button, AGENT_COMMANDER_AI_MSG_SET_MODE, (uintptr_t)mode);
        }
        const FrameId doll = FrameCreate(m_frameId, 0x2000, AGENT_COMMANDER_CHILD_DOLL, GmAgentDollProc, nullptr, nullptr);
        const uint32_t framing[3] = { 0, 0, 14 };
        FrameSendMessage(doll, 88, const_cast<uint32_t *>(framing), nullptr);
        FrameCreate(m_frameId, 0x4100, AGENT_COMMANDER_CHILD_EFFECTS, GmEffectProc, nullptr, nullptr);
        // The map kind is read once, at creation: an outpost adds bit 0x2000 to the style, and
        // this class doesn't alter it afterwards.
        FrameCreate(m_frameId, MissionCliGetMap() == MISSION_MAP_OUTPOST ? 0x16100 : 0x14100, AGENT_COMMANDER_CHILD_SKILL_BAR, GmSkillBarProc, nullptr, nullptr);
        // Energy and health share one procedure and differ by style bits alone, 0x90100 against
        // 0xa0100. The two effect rows likewise differ by bit 0x2000.
        FrameCreate(m_frameId, 0x90100, AGENT_COMMANDER_CHILD_ENERGY, GmAgentStatusProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0xa0100, AGENT_COMMANDER_CHILD_HEALTH, GmAgentStatusProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x100, AGENT_COMMANDER_CHILD_TARGET, GmAgentCommanderTargetButtonProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x6100, AGENT_COMMANDER_CHILD_EFFECTS2, GmEffectProc, nullptr, nullptr);
        for (uint32_t id : { UI_MSG_AGENT_LEVEL_CHANGED, UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_AGENT_NAME_CHANGED, UI_MSG_AGENT_COMMANDER_IS_OPEN, UI_MSG_HERO_ROSTER_INDEX_CHANGED })
            FrameSubscribe(m_frameId, id);
    }

    void SetAgent (unsigned agent) {
        // Setting the same agent again sends and broadcasts nothing. A new window starts with 0,
        // so setting 0 on it does nothing either.
        if (agent == m_agent)
            return;
        // Stored before the rest, since the title reads it and a listener to the broadcast below
        // may ask at once whether this agent's window is open.
        m_agent = agent;
        GmAgentCommanderUpdateTitle();
        Send(Child(AGENT_COMMANDER_CHILD_EFFECTS), 70, agent);
        // The skill bar takes the agent as message 71, the effect rows as 70. For an effect row 71
        // is the icon size, passed as a pointer to a float, so the numbers can't be exchanged.
        Send(Child(AGENT_COMMANDER_CHILD_SKILL_BAR), 71, agent);
        for (int32_t id : { AGENT_COMMANDER_CHILD_ENERGY, AGENT_COMMANDER_CHILD_HEALTH, AGENT_COMMANDER_CHILD_EFFECTS2, AGENT_COMMANDER_CHILD_TARGET })
            Send(Child(id), 70, agent);
        for (int32_t mode = 0; mode < (int32_t)CHAR_AI_MODES; ++mode)
            Send(Child(AGENT_COMMANDER_CHILD_AI_FIRST + mode), AGENT_COMMANDER_MSG_SET_AGENT, agent);
        const FrameId doll = Child(AGENT_COMMANDER_CHILD_DOLL);
        Send(doll, 84, agent);
        const uint32_t preset[2] = { 3, 1 };
        if (doll)
            FrameSendMessage(doll, 90, const_cast<uint32_t *>(preset), nullptr);
        // Comes last, when the children already show the new agent.
        Post(UI_MSG_AGENT_COMMANDER_OPENED, agent);
    }

    void GmAgentCommanderUpdateTitle () {
        // With agent 0 the former title stays.
        if (m_agent)
            FrameSetTitle(m_frameId, GmAgentCommanderTitle(m_agent));
    }

    // Announces the agent whose window closes and leaves the query's own parameter as it came.
    void OnCloseQuery (uint32_t *) override { Post(UI_MSG_AGENT_COMMANDER_CLOSED, m_agent); }

    void OnInterface (uint32_t msgId, void * msg) {
        if (msgId == UI_MSG_AGENT_COMMANDER_IS_OPEN) {
            UiMsgAgentCommanderIsOpen * query = static_cast<UiMsgAgentCommanderIsOpen *>(msg);
            // The answer is written into the asker's record, and only when it is yes; the asker
            // must clear open beforehand. Agent 0 is excluded so that an empty window doesn't
            // answer.
            if (query && m_agent && query->agentId == m_agent)
                query->open = 1;
            return;
        }
        if (msgId == UI_MSG_AGENT_LEVEL_CHANGED || msgId == UI_MSG_AGENT_PROFESSIONS_CHANGED || msgId == UI_MSG_AGENT_NAME_CHANGED || msgId == UI_MSG_HERO_ROSTER_INDEX_CHANGED)
            if (m_agent && FirstWord(msg) == m_agent)
                GmAgentCommanderUpdateTitle();
    }

    MathVec2 Measured (FrameId child, float w, float h) {
        MathVec2 size = { 0, 0 };
        if (child)
            FrameMeasure(&size, child, { w, h });
        return size;
    }

    // Places the target button and skill bar first to learn the height of their row, then starts
    // again from the whole client area and fills what is left above that row. m is the space still
    // free and shrinks with each step, so the order of the placements decides the arrangement.
    void OnLayout (const FrameMsgLayout & layout) override {
        const MathRect all = { 0, 0, layout.width, layout.height };
        MathRect m = all;
        float row = 0;
        if (const FrameId target = Child(AGENT_COMMANDER_CHILD_TARGET)) {
            FrameMarginsParams p = { 1 | 8, BUTTON_SIZE, BUTTON_SIZE, 0, 0, 0, 0 };
            FrameMarginsPlace(target, 0x85, &m, &p);
            row = MathMax(p.outHeight, 0.0f);
        }
        FrameMarginsConsume(2, FRAME_MARGINS_LEFT, &m);
        if (const FrameId bar = Child(AGENT_COMMANDER_CHILD_SKILL_BAR)) {
            FrameMarginsParams p = {};
            FrameMarginsPlace(bar, 0x21, &m, &p);
            // The row is as high as the taller of the two: a button of 32 beside a bar of 40 gives
            // 40.
            row = MathMax(row, p.outHeight);
        }
        // Starting over is needed because the first pass had eaten into m; the row is now taken
        // off as one strip, with 3 units of space.
        m = all;
        FrameMarginsConsume(row + 3, FRAME_MARGINS_BOTTOM, &m);
        FrameMarginsConsume(3, FRAME_MARGINS_LEFT, &m);
        if (const FrameId doll = Child(AGENT_COMMANDER_CHILD_DOLL)) {
            // The doll is a square as wide as the remaining height.
            const float side = m.y1 - m.y0;
            FrameMarginsParams p = { 1 | 8, side, side, 0, 0, 0, 0 };
            FrameMarginsPlace(doll, 0x94, &m, &p);
        }
        FrameMarginsConsume(2, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_TOP, &m);
        // Leaves 4 units of the height free: 50 gives buttons of 46. Below 4 the side is held at 0
        // instead of turning negative.
        const float side = MathMax(0.0f, m.y1 - m.y0 - 4);
        // Each placement uses up part of m, so going from the last mode to the first sets their
        // order on screen; counting upwards would reverse it.
        for (int32_t mode = (int32_t)CHAR_AI_MODES - 1; mode >= 0; --mode)
            if (const FrameId button = Child(AGENT_COMMANDER_CHILD_AI_FIRST + mode)) {
                FrameMarginsParams p = { 1 | 8, side, side, 0, 0, 0, 0 };
                FrameMarginsPlace(button, 0x8a, &m, &p);
            }
        FrameMarginsConsume(4, FRAME_MARGINS_LEFT, &m);
        FrameMarginsConsume(2, FRAME_MARGINS_RIGHT, &m);
        // y grows upwards here, as the negative positions below the client area show, so energy
        // gets the lower half and health the upper.
        const float half = (m.y1 - m.y0) / 2;
        if (const FrameId energy = Child(AGENT_COMMANDER_CHILD_ENERGY))
            FrameSetRect(energy, { m.x0, m.y0 }, { m.x1 - m.x0, half });
        if (const FrameId health = Child(AGENT_COMMANDER_CHILD_HEALTH))
            FrameSetRect(health, { m.x0, m.y0 + half }, { m.x1 - m.x0, half });
        // The effect rows hang below the client area.
        float below = -9;
        if (const FrameId effects2 = Child(AGENT_COMMANDER_CHILD_EFFECTS2)) {
            // The icon size is sent before measuring because the measured size depends on it. It
            // follows the row's height up to 26.
            float icon = MathMin(row, 26.0f);
            FrameSendMessage(effects2, 71, &icon, nullptr);
            const MathVec2 size = Measured(effects2, layout.width, layout.height);
            FrameSetRect(effects2, { 0, below - size.y }, size);
            // With a height of 26 the first row starts at -9 - 26 = -35, and the next begins 3
            // units lower, at -38. Without this child the other row moves up to -9.
            below = below - size.y - 3;
        }
        if (const FrameId effects = Child(AGENT_COMMANDER_CHILD_EFFECTS)) {
            float icon = row;
            FrameSendMessage(effects, 71, &icon, nullptr);
            const MathVec2 size = Measured(effects, layout.width, layout.height);
            FrameSetRect(effects, { 0, below - size.y }, size);
        }
    }
};

} // namespace

// A hero with a roster number gets the numbered title; others get the henchman's. A hero whose
// number is unknown also falls back to it, which is logged, while a real henchman passes silently.
const wchar_t * GmAgentCommanderTitle (unsigned agent) {
    const std::wstring profession = GmAgentProfessionText(agent, true);
    const std::wstring name = NameOf(agent);
    const CharHero * hero = CharCliHeroFind(agent);
    const GmHeroCommander * commander = hero ? GmHeroCommanderFind(hero->heroId) : nullptr;
    if (hero && (!commander || commander->rosterIndex < 0))
        LogMsg(1, "GmAgentCommander: hero %u has no roster number; titled as a henchman", hero->heroId);
    // Roster indices count from 0 and the title from 1: index 2 is shown as 3.
    if (commander && commander->rosterIndex >= 0)
        return TextEncodeFormat(TEXT_TITLE_HERO, TEXT_PARAM_NUMBER_FIRST, (uint32_t)commander->rosterIndex + 1, TEXT_PARAM_CODED_FIRST, profession.c_str(), TEXT_PARAM_CODED_FIRST + 1, name.c_str(), 0);
    return TextEncodeFormat(TEXT_TITLE_HENCHMAN, TEXT_PARAM_CODED_FIRST, profession.c_str(), TEXT_PARAM_CODED_FIRST + 1, name.c_str(), 0);
}

// Pictures come in pairs, plain then current: mode 2 gives 4, or 5 when it is the hero's mode. A
// mode out of range uses the first pair.
unsigned GmAgentCommanderAiImage (unsigned mode, bool current) {
    static_assert(AI_MODE_ICONS == CHAR_AI_MODES);
    static const unsigned s_first[AI_MODE_ICONS] = { 0, 2, 4 };
    return (mode < AI_MODE_ICONS ? s_first[mode] : 0) + (current ? 1 : 0);
}

bool GmAgentCommanderTargetEnabled (const GmTargetButtonFacts & f) {
    // A lock is enough without a current target, so it can still be released when nothing is
    // selected.
    return f.gameMap && f.hero && (f.carriesBundle || f.lockedTarget || f.targetable);
}

unsigned GmAgentCommanderTargetImage (const GmTargetButtonFacts & f) {
    // Tested first, so the pictures for a bundle or a lock appear only on a button that can be
    // used.
    if (!GmAgentCommanderTargetEnabled(f))
        return 2;
    if (f.carriesBundle)
        return 3;
    return f.lockedTarget ? 1 : 0;
}

bool GmAgentCommanderIsTargetable (unsigned agentId) {
    // The id is validated before its allegiance and type are read. 0 and agents that are gone end
    // here.
    if (!AvValidate(agentId))
        return false;
    const uint8_t allegiance = AvGetAllegiance(agentId);
    return AvGetType(agentId) == AV_TYPE_CHARACTER && (allegiance == 2 || allegiance == 3);
}

int32_t GmAgentCommanderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Interface messages can arrive while the frame has no instance, so the pointer is checked
    // first. The message then still goes through the common procedure.
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CAgentCommander *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
    return UiCtlInstanceProc<CAgentCommander>(hdr, msg, result);
}

int32_t GmAgentCommanderAiButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Runs ahead of the instance code because the lists belong to the class, not to one button.
    // The art of 128 by 64 has room for eight pictures of 32 by 32; six are used, two for each of
    // the three modes.
    ImageLists(hdr.msgId, &s_aiImages, ART_AI_BUTTONS, { 128, 64 }, 6, &s_aiHighlight);
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CAiButton *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
    return UiCtlInstanceProc<CAiButton>(hdr, msg, result);
}

int32_t GmAgentCommanderTargetButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Four pictures, matching the results 0 to 3 of GmAgentCommanderTargetImage; a new state there
    // needs a larger count here.
    ImageLists(hdr.msgId, &s_targetImages, ART_TARGET_BUTTONS, { 128, 32 }, 4, &s_targetHighlight);
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CTargetButton *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
    return UiCtlInstanceProc<CTargetButton>(hdr, msg, result);
}
