// The selection of targets and the hover agent.
#include "zq/agentview/avselect.h"

#include "zq/agentview/avghost.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avmap.h"
#include "zq/agentview/avutil.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/frame/frame.h"
#include "engine/gr/grtex2d.h"
#include "engine/map/map.h"

#include "base/rtl/handle.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps an automatic and a manual target side by side, with the manual one taking precedence as
// the current target, and a separate hover agent. SelectUpdate lets ChooseAuto score the records
// from time to time, and callers set the manual target; both end in SelectSetTargets, which moves
// the marks on the records, stores the pair and broadcasts the change. Apart from the reset in
// SelectInit, s_auto and s_manual are written nowhere else. While the manager does not show
// agents, targets and hover stay as they are. Creation, destruction and change of agents must be
// reported here so that the ids and marks follow the records.
AgentId s_auto;
AgentId s_manual;
AgentId s_hover;
// A character that was the manual target when it was destroyed. It becomes the target again if it
// is created anew, unless another manual target is set first.
AgentId s_pending;
uint32_t s_autoEnabled;
uint32_t s_fallbackEnabled;
// Updates left before the next automatic choice.
unsigned s_countdown;
// Seconds during which the current automatic target still has an advantage over its rivals.
float s_timer;
AgentId s_savedManual;
AgentId s_savedHover;
HGrTexture s_texSelect;
HGrTexture s_texSelectDashed;

constexpr uint32_t SELECT_TEXTURE_FLAGS = 32;
// Characters of such classes are not made targets again.
constexpr uint32_t SELECT_CLASS_NOT_RESTORED = 0x10000;

HGrTexture LoadTexture (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return GrTextureCreateFromFile(path, SELECT_TEXTURE_FLAGS);
}

// Clears the handles as well, so calling it again before the next load does not close them twice.
void CloseTextures () {
    HandleCloseSafe(s_texSelect);
    HandleCloseSafe(s_texSelectDashed);
    s_texSelect = s_texSelectDashed = nullptr;
}

// An id a game module gave: 0, or one with a record.
bool Known (AgentId agent, const char what[]) {
    if (!agent || ManagerFindAgent(agent))
        return true;
    AvLog(2, "Selection: %s %u has no record", what, agent);
    return false;
}

// A target that comes back: not in an outpost, nor a character of a class
// that is never restored.
bool Restorable (AgentId agent) {
    if (AvMapGetKind() == MISSION_MAP_OUTPOST)
        return false;
    AvAgent * record = ManagerFindAgent(agent);
    if (!record)
        return false;
    return record->GetType() != AV_TYPE_CHAR || !(CharCliAgentGetClassData(agent).flags & SELECT_CLASS_NOT_RESTORED);
}

bool IsEnemyChar (AvAgent * record) {
    return record && record->GetType() == AV_TYPE_CHAR && record->FilterTest(SELECT_MASK_ENEMY, nullptr);
}

// The secondary target of a pair: the automatic one while a different
// manual target is set that is no enemy character.
AgentId Secondary (AgentId manual, AgentId autoTarget) {
    // With manual target 5 and automatic target 7 the result is 7, but 0 if 5 is an enemy
    // character.
    if (manual && manual != autoTarget && !IsEnemyChar(ManagerFindAgent(manual)))
        return autoTarget;
    return 0;
}

// Gives the record with the highest score, or 0. Close range counts in any direction, while
// farther away a record must lie within 60 degrees of the view direction: beyond 168 units and
// outside that cone the score is 0, which never beats the initial best.
AgentId BestAuto () {
    const MathVec3 & p = ManagerGetFocusPoint();
    const MathVec2 v = AvGetViewDirection2d();
    // Falls from about 1.1 just after a change to 1 when the timer runs out.
    const float stickiness = s_timer == 0 ? 1 : 1 + (s_timer / SELECT_STICKY_SECONDS) * 0.100000024f;
    float best = 0;
    AgentId bestId = 0;
    for (unsigned id = 0; id < ManagerGetCount(); ++id) {
        AvAgent * record = ManagerFindAgent(id);
        if (!record || !record->FilterTest(SELECT_MASK_AUTO, nullptr))
            continue;
        const float dx = record->GetPosition().x - p.x, dy = record->GetPosition().y - p.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 > SELECT_AUTO_RANGE * SELECT_AUTO_RANGE)
            continue;
        const float d = std::sqrt(d2);
        const float nearness = std::max(0.0f, (168 - d) / 168);
        const float far = std::max(0.0f, (12499.997f - d) / 12499.997f);
        const float facing = d > 0 ? (dx * v.x + dy * v.y) / d : 0;
        // Zero up to a cosine of 0.5, then a cubic rise to 1 straight ahead, so small aiming
        // differences matter most near the centre.
        const float aim = facing <= 0.5f ? 0 : std::pow((facing - 0.5f) * 2, 3.0f);
        // The division by 1.2 makes the top score 1, reached at distance 0. At 84 units behind the
        // focus, nearness is 0.5 and the score (0.15 + 0.5) / 1.2, about 0.54; straight ahead at
        // the same distance it is about 0.95.
        const float score = (0.2f * (1 - (1 - nearness) * (1 - nearness)) + nearness + (far - nearness) * aim) / 1.2f;
        // The advantage applies whichever of the two comes first in id order: the current target
        // faces a lowered bar, and a rival of it a raised one. At a stickiness of 1.1, a current
        // target scoring 0.60 holds until a rival exceeds 0.66.
        float threshold = best;
        if (id == s_auto)
            threshold /= stickiness;
        else if (bestId && bestId == s_auto)
            threshold *= stickiness;
        if (score > threshold) {
            best = score;
            bestId = id;
        }
    }
    return best == 0 ? 0 : bestId;
}

// The nearest matching record by distance in all three dimensions, unlike BestAuto, which ignores
// height.
AgentId Fallback () {
    const MathVec3 & p = ManagerGetFocusPoint();
    float best = SELECT_FALLBACK_RANGE * SELECT_FALLBACK_RANGE;
    AgentId bestId = 0;
    for (unsigned id = 0; id < ManagerGetCount(); ++id) {
        AvAgent * record = ManagerFindAgent(id);
        if (!record || !record->FilterTest(SELECT_MASK_FALLBACK, nullptr))
            continue;
        const MathVec3 d = MathSub3(record->GetPosition(), p);
        const float d2 = MathDot3(d, d);
        // The second test admits a record at exactly the range limit while none is found. Between
        // equal distances the lower id wins.
        if (d2 < best || (!bestId && d2 <= best)) {
            best = d2;
            bestId = id;
        }
    }
    return bestId;
}

void ChooseAuto () {
    AgentId q = 0;
    if (ManagerAgentsShown()) {
        if (s_autoEnabled)
            q = BestAuto();
        if (!q && s_fallbackEnabled)
            q = Fallback();
    }
    // The timer restarts when the choice differs, which gives a new target the full advantage.
    // With agents hidden q is 0, but SelectSetTargets then leaves the old target in place.
    if (q != s_auto) {
        s_timer = SELECT_STICKY_SECONDS;
        SelectSetTargets(s_manual, q);
    }
}

void SetTargeted (AgentId agent, bool on) {
    if (AvAgent * record = ManagerFindAgent(agent))
        record->SetTargeted(on);
}

void SetSecondary (AgentId agent, bool on) {
    if (AvAgent * record = ManagerFindAgent(agent))
        record->SetSecondary(on);
}

void SetHover (AgentId agent, bool on) {
    if (AvAgent * record = ManagerFindAgent(agent))
        record->SetHover(on);
}

} // namespace

// Resets the ids without touching marks on records. The old textures are closed before loading, so
// it can be called again.
void SelectInit () {
    s_timer = 0;
    s_auto = s_manual = s_hover = s_pending = 0;
    s_savedManual = s_savedHover = 0;
    s_autoEnabled = s_fallbackEnabled = 0;
    s_countdown = 0;
    CloseTextures();
    s_texSelect = LoadTexture(SELECT_TEXTURE_FILE);
    s_texSelectDashed = LoadTexture(SELECT_TEXTURE_DASHED_FILE);
}

HMapOverlay SelectCreateArt (float radius, unsigned art) {
    if (art >= SELECT_ART) {
        AvLog(2, "Selection: no art %u", art);
        return nullptr;
    }
    if (!MapIsCreated())
        return nullptr;
    // A dashed circle turning a quarter turn a second, two pulsing circles
    // out of step, and a plain circle.
    const HGrTexture dashed[1] = { s_texSelectDashed };
    const HGrTexture pair[2] = { s_texSelect, s_texSelect };
    const uint32_t spin[1] = { MAP_OVERLAY_SPIN | MAP_OVERLAY_BLEND_ADD };
    const uint32_t pulse[2] = { MAP_OVERLAY_SIZE_PULSE | MAP_OVERLAY_BLEND_ADD, MAP_OVERLAY_SIZE_PULSE | MAP_OVERLAY_BLEND_ADD };
    const uint32_t plain[1] = { MAP_OVERLAY_BLEND_ADD };
    // Each entry names the layer, the parameter and the value; the phase on layer 1 is what puts
    // the two pulses out of step.
    const MapOverlayParam spinParams[] = { { 0, MAP_OVERLAY_SPIN_SPEED, 0.785398f } };
    const MapOverlayParam pulseParams[] = {
        { 0, MAP_OVERLAY_SIZE_AMOUNT, 0.25f },
        { 0, MAP_OVERLAY_SIZE_FREQUENCY, 0.333333f },
        { 1, MAP_OVERLAY_SIZE_AMOUNT, 0.25f },
        { 1, MAP_OVERLAY_SIZE_FREQUENCY, 0.333333f },
        { 1, MAP_OVERLAY_SIZE_PHASE, 1.5f },
    };
    HMapOverlay overlay = nullptr;
    switch (art) {
        case 0:
            overlay = MapOverlayCreateSized(radius, 1, dashed, spin);
            if (overlay)
                (void)MapOverlaySetParams(overlay, 1, spinParams);
            break;
        case 1:
            overlay = MapOverlayCreateSized(radius, 2, pair, pulse);
            // The count must match the entries in pulseParams. If setting them fails, the overlay
            // is still returned.
            if (overlay)
                (void)MapOverlaySetParams(overlay, 5, pulseParams);
            break;
        default:
            overlay = MapOverlayCreateSized(radius, 1, &s_texSelect, plain);
            break;
    }
    return overlay;
}

namespace {

AvGhost * s_targetCursor;

void OnCursorEnd (AvGhost * ghost) {
    // The end of an earlier ghost must not clear the pointer to a newer one.
    if (ghost == s_targetCursor)
        s_targetCursor = nullptr;
}

} // namespace

// The previous cursor goes even when agents are hidden and no new one is made, so at most one is
// tracked.
void AvSetTargetCursor (const AgentPoint & point) {
    if (s_targetCursor) {
        AvGhostDestroy(s_targetCursor);
        s_targetCursor = nullptr;
    }
    if (ManagerAgentsShown())
        s_targetCursor = AvGhostCreateAtMapPoint(SELECT_CURSOR_FILE, point, 0, SELECT_CURSOR_GHOST_FLAGS, OnCursorEnd);
}

AvGhost * SelectGetCursor () {
    return s_targetCursor;
}

void SelectShutdown () {
    // SelectInit loads the textures again as part of the reset, so CloseTextures has to follow it.
    SelectInit();
    CloseTextures();
    s_targetCursor = nullptr;
}

void SelectUpdate (float seconds) {
    s_timer = std::max(0.0f, s_timer - seconds);
    if (s_countdown > 1) {
        --s_countdown;
        return;
    }
    // From 2 the next update only counts down to 1 and the one after chooses, so a choice is made
    // every second update. The first update after SelectInit chooses at once.
    s_countdown = 2;
    ChooseAuto();
}

void SelectSetTargets (AgentId m, AgentId a) {
    if (!Known(m, "manual target") || !Known(a, "automatic target"))
        return;
    // Done before the check for hidden agents, so a manual choice made meanwhile still cancels the
    // pending one.
    if (m)
        s_pending = 0;
    if (!ManagerAgentsShown())
        return;
    if (m == s_manual && a == s_auto)
        return;
    const AgentId oldCurrent = s_manual ? s_manual : s_auto;
    const AgentId newCurrent = m ? m : a;
    if (oldCurrent != newCurrent) {
        SetTargeted(oldCurrent, false);
        SetTargeted(newCurrent, true);
    }
    // Worked out from the stored pair before it is overwritten below. Setting manual target 5 over
    // automatic target 7 moves the targeted mark from 7 to 5, and 7 gains the secondary mark if 5
    // is no enemy character.
    const AgentId oldSecondary = Secondary(s_manual, s_auto);
    const AgentId newSecondary = Secondary(m, a);
    if (oldSecondary != newSecondary) {
        SetSecondary(oldSecondary, false);
        SetSecondary(newSecondary, true);
    }
    AvMsgSelected msg = { newCurrent, oldCurrent != newCurrent, a, a != s_auto, m, m != s_manual };
    // Stored before the broadcast, so a listener that asks for the target gets the new one.
    s_auto = a;
    s_manual = m;
    FrameBroadcast(UI_MSG_AGENT_SELECTED, &msg, nullptr);
}

void SelectSetManual (AgentId manual) {
    SelectSetTargets(manual, s_auto);
}

void SelectSetHover (AgentId agent) {
    if (!Known(agent, "hover agent") || !ManagerAgentsShown() || agent == s_hover)
        return;
    SetHover(s_hover, false);
    SetHover(agent, true);
    s_hover = agent;
}

AgentId SelectGetTarget () {
    return s_manual ? s_manual : s_auto;
}

AgentId SelectGetAutoTarget () {
    return s_auto;
}

AgentId SelectGetManualTarget () {
    return s_manual;
}

AgentId SelectGetHoverAgent () {
    return s_hover;
}

void SelectSetAutoEnabled (uint32_t value) {
    // Compares on and off rather than the values, so going from 1 to 2 does nothing.
    if ((value != 0) == (s_autoEnabled != 0))
        return;
    s_autoEnabled = value;
    ChooseAuto();
}

void SelectSetFallbackEnabled (uint32_t value) {
    if ((value != 0) == (s_fallbackEnabled != 0))
        return;
    s_fallbackEnabled = value;
    ChooseAuto();
}

void SelectEnable (bool on) {
    if (!on) {
        // Saved before clearing. Switching off twice in a row with agents shown saves the emptied
        // selection, and nothing comes back.
        s_savedManual = s_manual;
        s_savedHover = s_hover;
        SelectSetTargets(0, 0);
        if (ManagerAgentsShown() && s_hover) {
            SetHover(s_hover, false);
            s_hover = 0;
        }
        return;
    }
    // The automatic slot starts empty and is left to ChooseAuto to fill.
    if (s_savedManual && Restorable(s_savedManual))
        SelectSetTargets(s_savedManual, 0);
    if (s_savedHover && Restorable(s_savedHover))
        SelectSetHover(s_savedHover);
    // Restoring is tried once, whether or not the agents could be restored.
    s_savedManual = s_savedHover = 0;
}

void SelectOnAgentCreated (AgentId agent) {
    // SelectSetTargets clears s_pending when it accepts the agent.
    if (agent && agent == s_pending && Restorable(agent))
        SelectSetTargets(agent, s_auto);
}

void SelectOnAgentDestroyed (AgentId agent, bool isChar) {
    if (!agent)
        return;
    // Taken now because SelectSetTargets below may clear s_manual.
    const bool wasManual = agent == s_manual;
    if (agent == s_auto || wasManual)
        SelectSetTargets(wasManual ? 0 : s_manual, agent == s_auto ? 0 : s_auto);
    // Set after the targets are cleared; a manual target of 0 leaves s_pending alone.
    if (wasManual && isChar)
        s_pending = agent;
    if (agent == s_hover && ManagerAgentsShown()) {
        SetHover(agent, false);
        s_hover = 0;
    }
}

void SelectOnAgentChanged (AgentId agent) {
    if (!agent)
        return;
    // SelectSetTargets ignores a pair equal to the stored one, so the slot is emptied and filled
    // again to announce the changed agent anew.
    if (agent == s_auto) {
        SelectSetTargets(s_manual, 0);
        SelectSetTargets(s_manual, agent);
    }
    if (agent == s_manual) {
        const AgentId a = s_auto;
        SelectSetTargets(0, a);
        SelectSetTargets(agent, a);
    }
    if (agent == s_hover && ManagerAgentsShown()) {
        SetHover(agent, false);
        // Cleared first, since SelectSetHover returns early for the agent already stored.
        s_hover = 0;
        SelectSetHover(agent);
    }
}
