// The effects window: one icon per skill whose effect is on the agent (or,
// in upkeep mode, per effect the agent maintains), and the mission,
// counter and morale icons, sorted by group in a grid that grows from the
// window's screen corner. And the skill effect and upkeep icons.
#include "zq/ui/game/gmeffectlocal.h"
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/time.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmeffectfloater.h"
#include "zq/ui/game/gmtipskill.h"
#include "zq/ui/game/gmupkeepinfo.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Runs three frame procedures: the window's, the skill icon's and the upkeep icon's. The window
// turns buffs, the counter and morale into child frames whose child id says what they show, and
// keeps the sort group in the child's user data, so the order of the children is the order on
// screen. An icon keeps its own stacks and timer and only notifies the window, which then reorders
// it and sends back the message that starts the pop, or destroys it. The window needs its agent
// set first, because buff, counter and morale messages are ignored while the agent id is 0.
constexpr float ICON_SIZE = 52;
constexpr uint32_t ICON_STYLE = 0x300;
constexpr uint32_t ICON_STYLE_COMPACT = 0x1300;
constexpr unsigned STACKS_MAX = 64;
constexpr uint32_t AGENT_ACTION_CALL_OUT = 8;
constexpr uint32_t SELECT_KIND = 6, SELECT_KIND_ALT = 7;
constexpr uint32_t MODIFIER_SHIFT_BIT = 0x1;

// The effects window's instance.
struct GmEffect {
    FrameId frame;
    unsigned agentId;
    float iconSize;
    // Goes up by one at each use, so an icon made or activated later gets a higher layer than the
    // earlier ones.
    int32_t nextLayer;
    // Bit 1: the window's centre is in the right half of the screen. Bit 2: it is in the half with
    // the smaller y. Bit 4: the window is taller than wide. Placement sets it, the layout and the
    // icons' tooltips read it.
    uint32_t placement;
    // The layout's lists, kept so that a steady layout allocates nothing.
    std::vector<FrameId> icons;
    std::vector<MathVec2> positions;
    // Sorts a new icon into its group, or moves a re-activated one behind
    // the others of its group, and pops it.
    void ActivateEffect (FrameId icon, int32_t code);
};

GmEffect * EffectOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<GmEffect>(hdr);
}

bool IsIconCode (int32_t code) {
    // The range is half open: CTL_EFFECT_UPKEEP_TERM itself is no icon. Walks over the children
    // use this test so that other child frames are neither counted, sorted nor laid out.
    return code >= CTL_EFFECT_MISSION && code < CTL_EFFECT_UPKEEP_TERM;
}

unsigned CountIcons (FrameId frame) {
    unsigned n = 0;
    for (FrameId c = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, c))
        n += IsIconCode(FrameGetChildId(c));
    return n;
}

// Groups 0 to 3 are given out here and the skill groups start at 4, so mission, morale and counter
// come before the skills. The upkeep test has to precede the subtraction, or an upkeep code would
// be looked up as a skill id.
uint32_t GroupOf (int32_t code) {
    if (code == CTL_EFFECT_MISSION)
        return 0;
    if (code == CTL_EFFECT_MORALE)
        return 1;
    if (code == CTL_EFFECT_COUNTER)
        return 2;
    if (code >= CTL_EFFECT_UPKEEP_FIRST)
        return 3;
    const unsigned skill = (unsigned)(code - CTL_EFFECT_SKILL_FIRST);
    const uint32_t group = GmEffectGetSkillGroup(skill);
    if (group == GM_EFFECT_GROUP_UNSORTED)
        LogMsg(2, "GmEffect::ActivateEffect() ERROR: Skill type %u could not be assigned to a sort group. (Skill: %u) \n PLEASE REPORT THIS ERROR IN THE FORUMS!", ConstSkillGetData(skill).Type(), skill);
    return group;
}

// The icon belongs directly before the first icon of a higher group, or at the end if there is
// none. For groups 0, 4a, 4b, 9, activating 4a finds 9 as the target but 4b as the neighbour, so
// the order becomes 0, 4b, 4a, 9. Activating 4a again finds 9 in both places and returns with no
// new pop or layer.
void GmEffect::ActivateEffect(FrameId icon, int32_t code) {
    bool isNew = false;
    // The unsorted value in the user data marks an icon that was just created. GroupOf runs here,
    // and later activations reuse the stored group.
    if (FrameGetUserData(icon) == GM_EFFECT_GROUP_UNSORTED) {
        const uint32_t group = GroupOf(code);
        FrameSetUserData(icon, group);
        isNew = true;
    }
    const uint32_t group = FrameGetUserData(icon);
    FrameId before = 0;
    for (FrameId k = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); k; k = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, k))
        if (k != icon && IsIconCode(FrameGetChildId(k)) && FrameGetUserData(k) > group && FrameGetUserData(k) != GM_EFFECT_GROUP_UNSORTED) {
            before = k;
            break;
        }
    const FrameId next = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, icon);
    // Skips children that are not icons, so that one standing in between does not look like a
    // wrong position. At the end of the list nextIcon is 0, which matches a before of 0.
    FrameId nextIcon = next;
    while (nextIcon && !IsIconCode(FrameGetChildId(nextIcon)))
        nextIcon = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, nextIcon);
    if (nextIcon != before) {
        FrameReorder(icon, 1, before);
        // The rectangles follow the child order, so a reorder shows only after a new layout.
        FrameInvalidateLayout(frame);
    } else if (!isNew) {
        return;
    }
    FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ACTIVATE, nullptr, nullptr);
    FrameSetLayer(icon, nextLayer++);
}

// Returns 0 when the code is outside the icon range, the child exists already or the frame could
// not be created. Callers that expect duplicates test for the child first, which keeps the log
// quiet.
FrameId CreateIcon (GmEffect & c, int32_t code, FrameProc proc, void * param) {
    if (!IsIconCode(code) || FrameGetChild(c.frame, code)) {
        LogMsg(1, "GmEffect: icon %d of agent %u not made twice", code, c.agentId);
        return 0;
    }
    const uint32_t style = FrameTestStyles(c.frame, GM_EFFECT_STYLE_COMPACT) ? ICON_STYLE_COMPACT : ICON_STYLE;
    const FrameId icon = FrameCreate(c.frame, style, code, proc, param, nullptr);
    if (!FrameIsValid(icon))
        return 0;
    FrameSetLayer(icon, c.nextLayer++);
    // Later placement messages are sent only when the flags change, so a new icon has to be given
    // the current ones here.
    FrameSendMessage(icon, GM_EFFECT_ICON_MSG_PLACEMENT, reinterpret_cast<void *>((uintptr_t)c.placement), nullptr);
    // Must come before ActivateEffect, which takes this value as the sign of a new icon and
    // assigns the group.
    FrameSetUserData(icon, GM_EFFECT_GROUP_UNSORTED);
    FrameReorder(icon, 1, 0);
    c.ActivateEffect(icon, code);
    // ActivateEffect sends a message to the icon, so the frame is tested again before its id is
    // handed out.
    return FrameIsValid(icon) ? icon : 0;
}

// Runs when an agent is set and again on counter messages; the child test makes the repeats
// harmless. It only creates the icon, and does nothing while the counter is zero.
void CounterDue (GmEffect & c) {
    if (CharCliGetAgentCounter(c.agentId) && !FrameGetChild(c.frame, CTL_EFFECT_COUNTER))
        CreateIcon(c, CTL_EFFECT_COUNTER, GmEffectCounterProc, reinterpret_cast<void *>((uintptr_t)c.agentId));
}

// Works like CounterDue, except that the value meaning "no icon" is CHAR_MORALE_NEUTRAL.
void MoraleDue (GmEffect & c) {
    if (CharCliGetMorale(c.agentId) != CHAR_MORALE_NEUTRAL && !FrameGetChild(c.frame, CTL_EFFECT_MORALE))
        CreateIcon(c, CTL_EFFECT_MORALE, GmEffectMoraleProc, reinterpret_cast<void *>((uintptr_t)c.agentId));
}

// The mission marker is taken out first because it has its own child id and icon procedure instead
// of one from the skill range.
void AddBuff (GmEffect & c, const CharBuff & buff) {
    if (buff.skillId == GM_EFFECT_SKILL_MISSION_MARKER) {
        if (!FrameGetChild(c.frame, CTL_EFFECT_MISSION))
            CreateIcon(c, CTL_EFFECT_MISSION, GmEffectMissionProc, reinterpret_cast<void *>((uintptr_t)c.agentId));
        return;
    }
    // Id 0 and ids from SKILLS up are refused before the id is used for the child code and for the
    // skill data lookup.
    if (!buff.skillId || buff.skillId >= SKILLS) {
        LogMsg(1, "GmEffect: buff %u of skill %u on agent %u refused", buff.buffId, buff.skillId, c.agentId);
        return;
    }
    const int32_t code = CTL_EFFECT_SKILL_FIRST + (int32_t)buff.skillId;
    // An existing icon takes an announced buff through its own UI_MSG_BUFF_ADDED subscription, so
    // the window hands over a buff only to an icon it has just made.
    if (!FrameGetChild(c.frame, code)) {
        GmEffectSkillCreate create = { c.agentId, buff.skillId };
        // If the announcement reaches the new icon as well, AddStack recognises the buff id and
        // keeps one entry. The activation that AddStack asks for finds the icon already in place
        // and returns early.
        if (const FrameId icon = CreateIcon(c, code, GmEffectSkillProc, &create))
            FrameSendMessage(icon, GM_EFFECT_ICON_MSG_ADD, const_cast<CharBuff *>(&buff), nullptr);
    }
    if (ConstSkillGetData(buff.skillId).Type() != SKILL_TYPE_NO_ATTRIB_TEXT)
        HelpGuideNoteSkill(buff.skillId);
}

void AddUpkeep (GmEffect & c, const CharBuffSource & buff) {
    // The child code is the base plus the buff id, so an id of this size or more would leave the
    // upkeep range.
    if (!buff.buffId || buff.buffId >= (uint32_t)(CTL_EFFECT_UPKEEP_TERM - CTL_EFFECT_UPKEEP_FIRST)) {
        LogMsg(1, "GmEffect: maintained buff %u of agent %u refused", buff.buffId, c.agentId);
        return;
    }
    // Holds only a pointer to the buff. The icon copies the fields it needs while it handles
    // FRAME_MSG_CREATE, so the pointer has to be valid just for that call.
    GmEffectUpkeepCreate create = { c.agentId, &buff };
    CreateIcon(c, CTL_EFFECT_UPKEEP_FIRST + (int32_t)buff.buffId, GmEffectUpkeepProc, &create);
}

// Setting the same agent again keeps the icons with their stacks and timers. Another agent
// rebuilds them from the character data, and agent 0 leaves the window empty.
void SetAgent (GmEffect & c, unsigned agentId) {
    if (agentId == c.agentId)
        return;
    // Stored before the new icons are made, because CreateIcon's callers pass it on as the icons'
    // agent.
    c.agentId = agentId;
    FrameDestroyChildren(c.frame);
    if (!agentId)
        return;
    unsigned cursor = 0;
    if (FrameTestStyles(c.frame, GM_EFFECT_STYLE_UPKEEP)) {
        while (const CharBuffSource * b = CharCliBuffSourceEnum(agentId, &cursor))
            AddUpkeep(c, *b);
        return;
    }
    CounterDue(c);
    MoraleDue(c);
    while (const CharBuff * b = CharCliBuffTargetEnum(agentId, &cursor))
        AddBuff(c, *b);
}

// On a 1600 by 1200 screen a window 300 by 60 with its centre at (1500, 100) gets 1 | 2 = 3; at 60
// by 300 it would get 7. A centre exactly in the middle sets bit 1 but not bit 2.
void Placement (GmEffect & c) {
    MathVec2 pos, size;
    FrameGetRects(c.frame, &pos, &size, nullptr, nullptr);
    MathVec2 centre;
    FrameMapPoint(&centre, c.frame, { size.x / 2, size.y / 2 }, UiGetRootFrame());
    MathVec2 screen;
    FrameGetRootSize(&screen);
    uint32_t flags = 0;
    if (centre.x >= screen.x / 2)
        flags |= 1;
    if (centre.y < screen.y / 2)
        flags |= 2;
    if (size.x < size.y)
        flags |= 4;
    // Moves that leave the flags alone end here, so dragging the window does not message the icons
    // at every step.
    if (flags == c.placement)
        return;
    c.placement = flags;
    for (FrameId k = FrameGetRelative(c.frame, FRAME_REL_FIRST_CHILD, 0); k; k = FrameGetRelative(c.frame, FRAME_REL_NEXT_CHILD, k))
        if (IsIconCode(FrameGetChildId(k)))
            FrameSendMessage(k, GM_EFFECT_ICON_MSG_PLACEMENT, reinterpret_cast<void *>((uintptr_t)flags), nullptr);
    FrameInvalidateLayout(c.frame);
}

void Layout (GmEffect & c, float width, float height) {
    std::vector<FrameId> & icons = c.icons;
    icons.clear();
    // Collects the icons in child order, which is the order ActivateEffect maintains; the index in
    // this list becomes the cell in the grid.
    for (FrameId k = FrameGetRelative(c.frame, FRAME_REL_FIRST_CHILD, 0); k; k = FrameGetRelative(c.frame, FRAME_REL_NEXT_CHILD, k))
        if (IsIconCode(FrameGetChildId(k)))
            icons.push_back(k);
    std::vector<MathVec2> & positions = c.positions;
    // GmEffectGetLayout writes one position per icon and checks no bounds, so the size must be set
    // before the call.
    positions.resize(icons.size());
    float side = 0;
    GmEffectGetLayout(width, height, c.iconSize, c.placement, (unsigned)icons.size(), positions.data(), &side);
    for (size_t i = 0; i < icons.size(); ++i)
        FrameSetRect(icons[i], positions[i], { side, side });
}

// The pop of an activated icon: the image's model grows from a quarter to
// its peak and settles.
void Pop (FrameId icon, int32_t floaterChild, int32_t layer, HGrModel model, const MathRect & rect, bool compact) {
    static const GmFloaterScalarKey s_opacity[] = { { 0, GM_FLOATER_INTERP_HOLD, 0 }, { 0.2f, GM_FLOATER_INTERP_CUBE_ROOT, 1.0f } };
    static const GmFloaterPointKey s_position[] = { { 0, GM_FLOATER_INTERP_HOLD, 0.5f, 0.5f } };
    // Not static like the other two tables, since the peak depends on the style: 1.6 for a compact
    // icon, 4 otherwise.
    const GmFloaterScalarKey scale[] = { { 0, GM_FLOATER_INTERP_HOLD, 0.25f }, { 0.2f, GM_FLOATER_INTERP_CUBE_ROOT, compact ? 1.6f : 4.0f }, { 0.1f, GM_FLOATER_INTERP_CUBIC, 1.0f } };
    // The numbers 2, 1 and 3 are the lengths of the key tables and must change with them.
    GmEffectFloaterCreate create = { model, rect, { 1, 1 }, s_opacity, 2, s_position, 1, scale, 3 };
    const FrameId floater = FrameCreate(icon, 0x1080, floaterChild, GmEffectFloaterProc, &create, nullptr);
    if (FrameIsValid(floater)) {
        // The floater takes no mouse input, as clicks are handled by the icon's own procedure.
        FrameSetMouseFlags(floater, 0, 0xffffffff);
        FrameSetLayer(floater, layer);
    }
}

// The skill effect icon.
struct Stack {
    uint32_t buffId;
    uint32_t sourceAgentId;
    uint32_t rank;
};

// One icon stands for one skill on one agent, whatever the number of buffs. The stacks drive the
// shown rank and the icon's removal, while the timer is shared by them.
struct SkillIcon {
    FrameId frame;
    std::vector<Stack> stacks;
    unsigned agentId;
    uint32_t skillId;
    // The rank the tooltip was last built with; ShownRank compares against it to avoid needless
    // rebuilds.
    uint32_t shownRank;
    // All in seconds. elapsed counts from the last timer start, and nextBlink is a point on that
    // same clock. longest never shrinks and serves as the full length of the cast bar.
    float longest, elapsed, duration, nextBlink;
    // Mirrors the FRAME_MSG_TICK subscription, so that a restart of a running timer does not
    // subscribe again.
    bool ticking;
};

constexpr int32_t SKILL_ICON_CHILD_IMAGE = 0;
constexpr int32_t SKILL_ICON_CHILD_FLOATER = 1;

SkillIcon * SkillIconOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<SkillIcon>(hdr);
}

// Called again when the rank or the preference changes, since the tooltip's data is fixed at the
// time it is set.
void SkillTooltip (const SkillIcon & s) {
    if (PrefGetFlag(GM_EFFECT_PREF_NO_TIPS)) {
        FrameClearTooltip(s.frame);
        return;
    }
    const TipSkillMsgCreate tip = { s.skillId, 0, TIP_SKILL_POWER_EXPLICIT, 0, s.shownRank };
    FrameSetTooltip(s.frame, 0, GmTipSkillProc, &tip, sizeof(tip));
}

// Shows the rank of the last stack, or 0 without stacks. Ranks above 99 are shown less 100: 112
// becomes 12, while 99 stays 99.
void ShownRank (SkillIcon & s) {
    uint32_t rank = 0;
    if (!s.stacks.empty()) {
        rank = s.stacks.back().rank;
        if (rank > 99)
            rank -= 100;
    }
    if (rank == s.shownRank)
        return;
    s.shownRank = rank;
    SkillTooltip(s);
}

FrameId Image (const SkillIcon & s) {
    return FrameGetChild(s.frame, SKILL_ICON_CHILD_IMAGE);
}

// Only a time longer than what is left restarts the timer. With duration 10 and elapsed 4, a 5 is
// ignored, but an 8 sets elapsed to 0 and duration to 8 and keeps longest at 10, so the bar starts
// at 8 of 10.
void StartTimer (SkillIcon & s, float x) {
    if (!(x > s.duration - s.elapsed))
        return;
    s.longest = std::fmax(s.longest, x);
    s.elapsed = 0;
    s.duration = x;
    // Undoes the dimming that a blink or an expired timer may have left on the image.
    if (const FrameId image = Image(s))
        FrameSetOpacity(image, 1);
    // Blinking covers the last fifth of the time, but at least 2 and at most 4 seconds: it starts
    // at 8 for 10 seconds and at 26 for 30. A time under 2 seconds blinks from the start.
    s.nextBlink = std::fmax(0.0f, x - std::clamp(0.2f * x, 2.0f, 4.0f));
    GmCtlSkillImageTimes times = { s.duration - s.elapsed, s.longest };
    if (const FrameId image = Image(s))
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_CAST_BAR, &times, nullptr);
    if (!s.ticking) {
        FrameSubscribe(s.frame, FRAME_MSG_TICK);
        s.ticking = true;
    }
}

// An expired timer dims the image and stops the ticks but leaves the icon in place; removal waits
// for the buff's own message.
void Tick (SkillIcon & s, float dt) {
    s.elapsed += dt;
    const FrameId image = Image(s);
    if (s.elapsed > s.duration) {
        if (image)
            FrameSetOpacity(image, 0.25f);
        FrameUnsubscribe(s.frame, FRAME_MSG_TICK);
        s.ticking = false;
    } else if (s.elapsed >= s.nextBlink) {
        // Switches between full and quarter opacity, at most once per tick however long the tick
        // was.
        if (image)
            FrameSetOpacity(image, FrameGetOpacity(image) <= 0.25f ? 1.0f : 0.25f);
        // The step is an eighth of the time left, within limits, so the blinking speeds up towards
        // the end. For a duration of 10 the first blink at 8 is followed by one at 8.25, then one
        // at about 8.47.
        s.nextBlink += std::clamp((s.duration - s.nextBlink) / 8, 0.0625f, 0.333f);
    }
}

// A buff's application: a buff id already stacked (announced again) is
// updated in place, not stacked twice.
void AddStack (SkillIcon & s, const CharBuff & b) {
    // The announcement reaches the icons of other skills too, so each one filters by its own
    // skill. Buff id 0 is never stacked.
    if (b.skillId != s.skillId || !b.buffId)
        return;
    auto same = std::find_if(s.stacks.begin(), s.stacks.end(), [&] (const Stack & e) { return e.buffId == b.buffId; });
    if (same != s.stacks.end()) {
        same->sourceAgentId = b.sourceAgentId;
        same->rank = b.rank;
    } else {
        // The limit applies to new entries only; a buff already stacked is still updated when the
        // list is full.
        if (s.stacks.size() >= STACKS_MAX) {
            LogMsg(1, "GmEffect: buff %u of skill %u refused (%u stacked)", b.buffId, s.skillId, STACKS_MAX);
            return;
        }
        // Inserted before the first entry of equal or higher rank: a new 5 in 3, 5, 8 gives 3, new
        // 5, 5, 8. The end of the list matters, since ShownRank and SkillClick start from there.
        auto at = std::find_if(s.stacks.begin(), s.stacks.end(), [&] (const Stack & e) { return e.rank >= b.rank; });
        s.stacks.insert(at, { b.buffId, b.sourceAgentId, b.rank });
    }
    // Without a positive duration there is no timer. Otherwise the time already run is taken off,
    // as the buff may have been active before the icon existed: 20 seconds begun 5000 ms ago leave
    // 15. A buff whose time has run out is stacked without starting the timer.
    if (b.duration > 0) {
        const float remaining = b.duration - (float)(TimeGetMs() - b.startMs) / 1000.0f;
        if (remaining > 0)
            StartTimer(s, remaining);
    }
    ShownRank(s);
    FrameNotifyParent(s.frame, GM_EFFECT_NOTIFY_ACTIVATE, 0, nullptr);
}

// The message is matched by buff id alone, so icons that do not hold the buff ignore it. Its
// duration counts from now, with no start time taken off as in AddStack.
void UpdateStack (SkillIcon & s, const UiMsgCharBuffUpdated & u) {
    auto e = std::find_if(s.stacks.begin(), s.stacks.end(), [&] (const Stack & k) { return k.buffId == u.buffId; });
    if (e == s.stacks.end())
        return;
    e->rank = u.rank;
    StartTimer(s, u.duration);
    ShownRank(s);
    FrameNotifyParent(s.frame, GM_EFFECT_NOTIFY_ACTIVATE, 0, nullptr);
}

void RemoveStack (SkillIcon & s, uint32_t buffId) {
    auto e = std::find_if(s.stacks.rbegin(), s.stacks.rend(), [&] (const Stack & k) { return k.buffId == buffId; });
    if (e == s.stacks.rend())
        return;
    // A reverse iterator's base() points one element further on, so the step with next is needed
    // to erase the entry that was found and not its neighbour.
    s.stacks.erase(std::next(e).base());
    ShownRank(s);
    // The window answers by destroying this icon, so s must not be touched after the notification.
    if (s.stacks.empty())
        FrameNotifyParent(s.frame, GM_EFFECT_NOTIFY_REMOVE, 0, nullptr);
}

// Swaps the image for a floater that shows the same model. While a floater exists the call does
// nothing, so quick repeats do not pile up pops. The child ids are parameters because the skill
// and upkeep icons number them differently.
void ActivateIcon (FrameId icon, int32_t imageChild, int32_t floaterChild) {
    if (FrameGetChild(icon, floaterChild))
        return;
    const FrameId image = FrameGetChild(icon, imageChild);
    if (!image)
        return;
    GmCtlSkillImageModel m = {};
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &m);
    if (!m.model)
        return;
    FrameShow(image, 0);
    Pop(icon, floaterChild, 1, m.model, { m.x0, m.y0, m.x1, m.y1 }, FrameTestStyles(icon, 0x1000) != 0);
    // Gives up the handle received from the image, and has to follow Pop, which still passes it
    // on.
    HandleClose(m.model);
}

// Ends what ActivateIcon began: the image comes back, and with the floater gone the next
// activation can pop again.
void FloaterDone (FrameId icon, int32_t imageChild, int32_t floaterChild) {
    if (const FrameId image = FrameGetChild(icon, imageChild))
        FrameShow(image, 1);
    if (const FrameId floater = FrameGetChild(icon, floaterChild))
        FrameDestroy(floater);
}

void SkillClick (SkillIcon & s, const FrameMsgMouse & m) {
    if (m.button != 0)
        return;
    // Goes from the last stack to the first and selects the first source agent that is still
    // valid; sources that are gone are passed over.
    for (auto e = s.stacks.rbegin(); e != s.stacks.rend(); ++e)
        if (AvValidate(e->sourceAgentId)) {
            UiMsgGameSelect select = { (m.modifiers & MODIFIER_SHIFT_BIT) ? SELECT_KIND_ALT : SELECT_KIND, e->sourceAgentId };
            FrameBroadcast(UI_MSG_GAME_SELECT, &select, nullptr);
            break;
        }
    // Independent of the selection above: the call-out is sent even when no source agent was
    // valid.
    if (GmChatIsHoldKeyDown()) {
        if (s.skillId == GM_EFFECT_SKILL_CALL_OUT_ACTION)
            CharCliSendAgentAction(AGENT_ACTION_CALL_OUT, s.agentId);
        else
            CharCliSendEffectCallout(s.agentId, s.skillId);
    }
}

// The upkeep icon.
struct UpkeepIcon {
    FrameId frame;
    unsigned sourceAgentId;
    uint32_t skillId;
    uint32_t rank;
    uint32_t buffId;
    uint32_t targetAgentId;
};

constexpr int32_t UPKEEP_CHILD_FLOATER = 0;
constexpr int32_t UPKEEP_CHILD_IMAGE = 1;

UpkeepIcon * UpkeepOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<UpkeepIcon>(hdr);
}

// With shift the buff is dropped without looking at the target. Otherwise both targeting and the
// call-out need a valid target agent, unlike SkillClick, where the call-out does not.
void UpkeepClick (UpkeepIcon & u, const FrameMsgMouse & m) {
    if (m.button != 0)
        return;
    if (m.modifiers & MODIFIER_SHIFT_BIT) {
        // The icon stays until UI_MSG_BUFF_SOURCE_REMOVED confirms that the buff is gone.
        CharCliDropUpkeep(u.buffId);
        return;
    }
    if (AvValidate(u.targetAgentId)) {
        AvSetTarget(u.targetAgentId);
        if (GmChatIsHoldKeyDown())
            CharCliSendUpkeepCallout(u.sourceAgentId, u.buffId);
    }
}

FrameId MakeImage (FrameId icon, uint32_t style, int32_t child, uint32_t skillId) {
    const FrameId image = FrameCreate(icon, style, child, GmCtlSkillImageProc, nullptr, nullptr);
    if (FrameIsValid(image)) {
        // The skill id travels as the message pointer's value, not as an address.
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)skillId), nullptr);
        FrameSetMouseFlags(image, 0, 0xffffffff);
    }
    return image;
}

} // namespace

// Translates the placement flags into the two tooltip masks. For 3 they are 2 | 8 = 10 and 2 | 1 =
// 3; with bit 4 added, for 7, the first stays 10 and the second becomes 4 | 8 = 12.
void GmEffectIconPlacement (FrameId icon, uint32_t f) {
    const uint32_t horizontal = (f & 1 ? 2u : 4u) | (f & 2 ? 8u : 1u);
    const uint32_t vertical = (f & 4) ? ((f & 1 ? 4u : 2u) | (f & 2 ? 8u : 1u)) : ((f & 1 ? 2u : 4u) | (f & 2 ? 1u : 8u));
    FrameSetTooltipPlacement(icon, horizontal, vertical, { 0, 0 });
}

// Like ActivateIcon, but the caller supplies the model and keeps its handle, which is not closed
// here. The whole image, 0 to 1 in both directions, is used.
void GmEffectIconPop (FrameId icon, int32_t imageChild, int32_t floaterChild, int32_t layer, HGrModel model) {
    if (FrameGetChild(icon, floaterChild) || !model)
        return;
    for (int32_t c : { imageChild })
        if (const FrameId image = FrameGetChild(icon, c))
            FrameShow(image, 0);
    Pop(icon, floaterChild, layer, model, { 0, 0, 1, 1 }, FrameTestStyles(icon, 0x1000) != 0);
}

// A lower group is placed earlier, so type 8 (group 4) comes before type 3 (group 9). Types from 1
// to 29 without a case share group 13; anything else is unsorted, which GroupOf logs.
uint32_t GmEffectGetSkillGroup (unsigned skillId) {
    const uint32_t type = ConstSkillGetData(skillId).Type();
    switch (type) {
        case 8:
            return 4;
        case 4:
            return 5;
        case 22:
            return 6;
        case 5:
            return 7;
        case 10:
            return 8;
        case 3:
            return 9;
        case 19:
            return 10;
        case 12:
            return 11;
        case 6:
            return 12;
        default:
            return type >= 1 && type <= 29 ? 13 : GM_EFFECT_GROUP_UNSORTED;
    }
}

void GmEffectGetLayout (float width, float height, float iconSize, uint32_t placement, unsigned count, MathVec2 positions[], float * side) {
    // The lower bound of 1 keeps the divisions below valid for a window of no size.
    const float s = std::fmax(1.0f, std::fmin(iconSize, std::fmin(width, height)));
    *side = s;
    const bool vertical = width < height;
    const float x0 = (placement & 1) ? width - s : 0, dx = (placement & 1) ? -s : s;
    const float y0 = (placement & 2) ? 0 : height - s, dy = (placement & 2) ? s : -s;
    const unsigned along = std::max(1u, (unsigned)std::floor((vertical ? height : width) / s));
    const unsigned across = (unsigned)std::floor((vertical ? width : height) / s);
    for (unsigned i = 0; i < count; ++i) {
        // With room for a single line nothing wraps: the icons go on along that line, past the
        // window's edge if there are many.
        const unsigned line = across > 1 ? i / along : 0;
        const unsigned pos = across > 1 ? i % along : i;
        positions[i] = vertical ? MathVec2{ x0 + line * dx, y0 + pos * dy } : MathVec2{ x0 + pos * dx, y0 + line * dy };
    }
}

// Shrinks the offered size to what the icons need, filling the shorter side first. For 200 by 110,
// size 52 and 5 icons, 2 fit across and 3 are needed along, giving 156 by 104, in which
// GmEffectGetLayout again finds 3 per line and 2 lines.
MathVec2 GmEffectMeasure (float width, float height, float iconSize, unsigned count) {
    const float s = std::fmax(1.0f, std::fmin(iconSize, std::fmin(width, height)));
    const float longer = std::fmax(width, height), shorter = std::fmin(width, height);
    const unsigned nLong = (unsigned)std::floor(longer / s);
    const unsigned nAcross = (unsigned)std::floor(shorter / s);
    const float across = s * (float)std::min(count, nAcross);
    // No room across: the icons stay on one line.
    const float along = s * (nLong > 1 && nAcross ? (float)((count + nAcross - 1) / nAcross) : 1.0f);
    return height <= width ? MathVec2{ along, across } : MathVec2{ across, along };
}

bool GmEffectSkillGetState (FrameId icon, GmEffectSkillState * state) {
    // The class test comes before the message because the reply is read as a SkillIcon, which only
    // GmEffectSkillProc supplies. On failure state is left untouched.
    if (!icon || !state || !FrameHasClass(icon, GmEffectSkillProc))
        return false;
    SkillIcon * s = nullptr;
    FrameSendMessage(icon, GM_EFFECT_ICON_MSG_GET_STATE, &s, nullptr);
    if (!s)
        return false;
    *state = { (unsigned)s->stacks.size(), s->shownRank, s->longest, s->elapsed, s->duration, s->nextBlink };
    return true;
}

int32_t GmEffectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Creation and destruction are handled apart, as the code below needs a live instance. DESTROY
    // clears the slot and so ends in FrameDefProc through the null test.
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param);
            *hdr.param = new GmEffect{ hdr.frameId, 0, ICON_SIZE, 0, 0, {}, {} };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            // Subscribed in both modes; the upkeep style is tested when a message arrives, and
            // each mode ignores the other's buffs.
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_COUNTER);
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_MORALE);
            FrameSubscribe(hdr.frameId, UI_MSG_BUFF_ADDED);
            FrameSubscribe(hdr.frameId, UI_MSG_BUFF_SOURCE_ADDED);
            return 0;
        case FRAME_MSG_DESTROY:
            delete EffectOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    GmEffect * c = EffectOf(hdr);
    if (!c)
        return FrameDefProc(hdr, msg, result);
    const bool upkeep = FrameTestStyles(hdr.frameId, GM_EFFECT_STYLE_UPKEEP) != 0;
    // Used only for the counter and morale messages, whose first word is the agent id. In other
    // messages msg may be a plain value, as in GM_EFFECT_MSG_SET_AGENT, and must not be read
    // through.
    const auto * w = static_cast<const uint32_t *>(msg);
    switch (hdr.msgId) {
        case GM_EFFECT_MSG_SET_AGENT:
            SetAgent(*c, (unsigned)(uintptr_t)msg);
            return 0;
        case GM_EFFECT_MSG_SET_ICON_SIZE:
            if (const auto * size = static_cast<const float *>(msg); size && *size != c->iconSize) {
                c->iconSize = *size;
                FrameInvalidateLayout(hdr.frameId);
            }
            return 0;
        case UI_MSG_AGENT_COUNTER:
            if (!upkeep && w && c->agentId && w[0] == c->agentId)
                CounterDue(*c);
            return 0;
        case UI_MSG_AGENT_MORALE:
            if (!upkeep && w && c->agentId && w[0] == c->agentId)
                MoraleDue(*c);
            return 0;
        case UI_MSG_BUFF_ADDED:
            if (const auto * m = static_cast<const UiMsgCharBuff *>(msg); !upkeep && m && c->agentId && m->agentId == c->agentId)
                AddBuff(*c, m->buff);
            return 0;
        case UI_MSG_BUFF_SOURCE_ADDED:
            if (const auto * m = static_cast<const UiMsgCharBuffSource *>(msg); upkeep && m && c->agentId && m->agentId == c->agentId)
                AddUpkeep(*c, m->buff);
            return 0;
        // Sorting and destroying icons is left to the window; the icons only ask for it by
        // notification.
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && IsIconCode(n->childId) && FrameIsValid(n->frameId)) {
                if (n->notifyId == GM_EFFECT_NOTIFY_ACTIVATE)
                    c->ActivateEffect(n->frameId, n->childId);
                else if (n->notifyId == GM_EFFECT_NOTIFY_REMOVE)
                    FrameDestroy(n->frameId);
            }
            return 0;
        case FRAME_MSG_RECT_CHANGED:
            Placement(*c);
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            Layout(*c, l->width, l->height);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            // A window of fixed size accepts what it is offered, any other fits itself to the
            // current number of icons.
            if (m->size)
                *m->size = FrameTestStyles(hdr.frameId, GM_EFFECT_STYLE_FIXED_SIZE) ? MathVec2{ m->width, m->height } : GmEffectMeasure(m->width, m->height, c->iconSize, CountIcons(hdr.frameId));
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmEffectSkillProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            // The creation message holds a pointer to the creator's parameter, hence the double
            // step.
            const auto * create = msg ? static_cast<const GmEffectSkillCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(create && create->agentId && create->skillId);
            auto * s = new SkillIcon{ hdr.frameId, {}, create->agentId, create->skillId, 0, 0, 0, 0, 0, false };
            *hdr.param = s;
            // Follows the storing of the instance, so that messages reaching the frame meanwhile
            // find it.
            MakeImage(hdr.frameId, 0x1080, SKILL_ICON_CHILD_IMAGE, s->skillId);
            SkillTooltip(*s);
            FrameSubscribe(hdr.frameId, UI_MSG_BUFF_ADDED);
            FrameSubscribe(hdr.frameId, UI_MSG_BUFF_UPDATED);
            FrameSubscribe(hdr.frameId, UI_MSG_BUFF_REMOVED);
            FrameSubscribe(hdr.frameId, UI_MSG_PREF_FLAG_CHANGED);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete SkillIconOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    SkillIcon * s = SkillIconOf(hdr);
    if (!s)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        // The instance pointer is written through msg, not result, which is how
        // GmEffectSkillGetState passes its variable.
        case GM_EFFECT_ICON_MSG_GET_STATE:
            if (msg)
                *static_cast<SkillIcon **>(msg) = s;
            return 0;
        case GM_EFFECT_ICON_MSG_ACTIVATE:
            ActivateIcon(hdr.frameId, SKILL_ICON_CHILD_IMAGE, SKILL_ICON_CHILD_FLOATER);
            return 0;
        case GM_EFFECT_ICON_MSG_PLACEMENT:
            GmEffectIconPlacement(hdr.frameId, (uint32_t)(uintptr_t)msg);
            return 0;
        case GM_EFFECT_ICON_MSG_ADD:
            if (msg)
                AddStack(*s, *static_cast<const CharBuff *>(msg));
            return 0;
        case UI_MSG_BUFF_ADDED:
            if (const auto * m = static_cast<const UiMsgCharBuff *>(msg); m && m->agentId == s->agentId)
                AddStack(*s, m->buff);
            return 0;
        case UI_MSG_BUFF_UPDATED:
            if (msg)
                UpdateStack(*s, *static_cast<const UiMsgCharBuffUpdated *>(msg));
            return 0;
        case UI_MSG_BUFF_REMOVED:
            // Here msg is the buff id itself. The icon may be gone after this call, so the case
            // returns at once.
            RemoveStack(*s, (uint32_t)(uintptr_t)msg);
            return 0;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (const auto * p = static_cast<const PrefMsgChanged *>(msg); p && p->id == GM_EFFECT_PREF_NO_TIPS)
                SkillTooltip(*s);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == SKILL_ICON_CHILD_FLOATER && n->notifyId == GM_EFFECT_FLOATER_NOTIFY_DONE)
                FloaterDone(hdr.frameId, SKILL_ICON_CHILD_IMAGE, SKILL_ICON_CHILD_FLOATER);
            return 0;
        case FRAME_MSG_TICK:
            if (msg)
                Tick(*s, static_cast<const FrameMsgTick *>(msg)->smoothed);
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (msg)
                SkillClick(*s, *static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            // Image and floater both cover the whole icon, so the pop settles exactly over the
            // image.
            for (int32_t k : { SKILL_ICON_CHILD_IMAGE, SKILL_ICON_CHILD_FLOATER })
                if (const FrameId child = FrameGetChild(hdr.frameId, k))
                    FrameSetRect(child, { 0, 0 }, { l->width, l->height });
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmEffectUpkeepProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            const auto * create = msg ? static_cast<const GmEffectUpkeepCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(create && create->sourceAgentId && create->buff);
            const CharBuffSource & b = *create->buff;
            auto * u = new UpkeepIcon{ hdr.frameId, create->sourceAgentId, b.skillId, b.rank, b.buffId, b.targetAgentId };
            *hdr.param = u;
            const FrameId image = MakeImage(hdr.frameId, 0x80, UPKEEP_CHILD_IMAGE, u->skillId);
            // ActivateIcon puts the floater on layer 1, so the image gets a lower one.
            if (image)
                FrameSetLayer(image, 0);
            const GmUpkeepInfoCreate tip = { u->buffId, u->skillId, u->targetAgentId };
            FrameSetTooltip(hdr.frameId, 0, GmUpkeepInfoProc, &tip, sizeof(tip));
            FrameSubscribe(hdr.frameId, UI_MSG_BUFF_SOURCE_REMOVED);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete UpkeepOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    UpkeepIcon * u = UpkeepOf(hdr);
    if (!u)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_EFFECT_ICON_MSG_ACTIVATE:
            ActivateIcon(hdr.frameId, UPKEEP_CHILD_IMAGE, UPKEEP_CHILD_FLOATER);
            return 0;
        case GM_EFFECT_ICON_MSG_PLACEMENT:
            GmEffectIconPlacement(hdr.frameId, (uint32_t)(uintptr_t)msg);
            return 0;
        case UI_MSG_BUFF_SOURCE_REMOVED:
            // The message reaches the other upkeep icons too, so the buff id decides which one
            // asks to be removed.
            if (const auto * m = static_cast<const UiMsgCharBuffSourceRemoved *>(msg); m && m->buffId == u->buffId)
                FrameNotifyParent(hdr.frameId, GM_EFFECT_NOTIFY_REMOVE, 0, nullptr);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == UPKEEP_CHILD_FLOATER && n->notifyId == GM_EFFECT_FLOATER_NOTIFY_DONE)
                FloaterDone(hdr.frameId, UPKEEP_CHILD_IMAGE, UPKEEP_CHILD_FLOATER);
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            if (msg)
                UpkeepClick(*u, *static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            for (int32_t k : { UPKEEP_CHILD_IMAGE, UPKEEP_CHILD_FLOATER })
                if (const FrameId child = FrameGetChild(hdr.frameId, k))
                    FrameSetRect(child, { 0, 0 }, { l->width, l->height });
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
