// Ghosts: pooled effect records on the active, destroyed and free lists.
#include "zq/agentview/avghost.h"

#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/map/map.h"
#include "engine/model/model.h"

#include "zq/const/const.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

#include <cmath>

namespace {

constexpr uint32_t GHOST_FILE_RENDER_FLAGS = 2;

} // namespace

namespace {

// The three lists share the ghost's one link, so a ghost is on one list at a time and must be
// unlinked before it joins another. It goes from active to destroyed, to free at the next
// AvGhostUpdateAll, and back to active when Create reuses it.
TList<AvGhost> s_active(LinkOffsetOf(&AvGhost::link));
TList<AvGhost> s_destroyed(LinkOffsetOf(&AvGhost::link));
TList<AvGhost> s_free(LinkOffsetOf(&AvGhost::link));

struct AgentGhost {
    AgentId agent;
    AvGhost * ghost;
};
// Pairs are added for water effect ghosts that follow an agent, and AvGhostFind searches nothing
// else. The pointers are not owned, so a ghost must be taken out with Forget before its record is
// reused or deleted.
TArray<AgentGhost> s_agentGhosts;

void Forget (AvGhost * ghost) {
    for (unsigned i = 0; i < s_agentGhosts.Count();) {
        if (s_agentGhosts[i].ghost == ghost) {
            // The last pair fills the gap and i stays put, so the moved pair is examined too. With
            // [A, G, B] and G removed at 1, B moves to 1 and is looked at next.
            s_agentGhosts[i] = s_agentGhosts[s_agentGhosts.Count() - 1];
            s_agentGhosts.ArraySetCount(s_agentGhosts.Count() - 1);
        } else {
            ++i;
        }
    }
}

void OnTrigger (IAgentView::CTrigger * trigger);

// The ghost travels as the trigger's value, from which OnTrigger reads it back. The trigger also
// joins the ghost's own list, so that Release can cancel it before the ghost is reused.
void AddTrigger (AvGhost * ghost, uint32_t kind, float delay) {
    IAgentView::CTrigger * trigger = AvTriggerCreateCallback(kind, delay, 0, reinterpret_cast<uintptr_t>(ghost), OnTrigger);
    ghost->triggers.ListLinkTail(trigger);
}

// Gives up the model, the pending triggers and the agent pairs, but leaves the ghost on its list.
// A second call finds nothing left to do, which AvGhostClearAll relies on for ghosts already
// destroyed or free.
void Release (AvGhost * ghost) {
    if (ghost->model)
        HandleClose(ghost->model);
    ghost->model = nullptr;
    while (IAgentView::CTrigger * trigger = ghost->triggers.Head()) {
        while (IAgentView::ActionChar * action = trigger->m_actions.Head())
            AvActionCharDestroy(action);
        trigger->m_listLink.LinkUnlink();
        AvTriggerCancel(trigger);
    }
    Forget(ghost);
}

void OnTrigger (IAgentView::CTrigger * trigger) {
    AvGhost * ghost = reinterpret_cast<AvGhost *>(trigger->m_value2);
    switch (trigger->m_kind) {
        case TRIGGER_TYPE_GHOST_DESTROY_START: {
            // Runs while the ghost still has its model, before emission stops. AvGhostDestroy
            // called directly does not run it.
            if (ghost->onEnd)
                ghost->onEnd(ghost);
            // The running trigger leaves the ghost's list first. Otherwise AvGhostDestroy below
            // would cancel it through Release while it is still in use.
            trigger->m_listLink.LinkUnlink();
            // The result becomes the delay of the final trigger. With 0.5 the ghost stays active
            // half a second longer, flagged as ending; with 0 it is destroyed at once.
            const float e = ModelStopEmitting(ghost->model);
            if (e != 0) {
                AddTrigger(ghost, TRIGGER_TYPE_GHOST_DESTROY_FINAL, e);
                ghost->flags |= GHOST_FLAG_ENDING;
            } else {
                AvGhostDestroy(ghost);
            }
            break;
        }
        case TRIGGER_TYPE_GHOST_DESTROY_FINAL:
            trigger->m_listLink.LinkUnlink();
            AvGhostDestroy(ghost);
            break;
        case TRIGGER_TYPE_SEQUENCE_CHANGE:
            while (IAgentView::ActionChar * action = trigger->m_actions.Head()) {
                if (action->m_code == ACTION_GHOST_CHANGE_SEQUENCE)
                    ModelPlaySequence(ghost->model, action->m_sequence, 0);
                else
                    AvLog(2, "Ghost: action %u on a sequence change", action->m_code);
                // Destroying the action is what moves the loop on to the next, so one with an
                // unknown code is logged and destroyed too.
                AvActionCharDestroy(action);
            }
            trigger->m_listLink.LinkUnlink();
            break;
        default:
            AvLog(2, "Ghost: trigger kind %u", trigger->m_kind);
            trigger->m_listLink.LinkUnlink();
            break;
    }
}

// A duration of 0 means the length of the sequence, and an infinite one means no end trigger: such
// a ghost stays until it is faded out, destroyed or cleared.
AvGhost * Create (HModel model, uint32_t sequence, float duration, const MathVec3 & point, uint32_t flags) {
    AvGhost * ghost = s_free.Head();
    if (ghost)
        ghost->link.LinkUnlink();
    else
        ghost = new AvGhost;
    // A pooled ghost still carries the values of its last use, so each field is set again. Its
    // trigger list was already emptied by Release.
    ghost->agent = 0;
    ghost->attachKey = 0;
    ghost->onEnd = nullptr;
    ghost->direction = { 1, 0 };
    ghost->flags = flags;
    // The ghost takes its own reference, so callers still have to close theirs.
    ghost->model = HandleDuplicateAs(model);
    ghost->secondAgent = 0;
    ghost->position = point;
    unsigned count, first;
    ModelGetSequenceRange(ghost->model, sequence, &count, &first);
    // A model without the wanted sequence plays its row 0 instead.
    if (!count)
        first = 0;
    uint32_t playFlags = 2;
    if (duration == 0) {
        ModelSequenceInfo info;
        ModelQuerySequence(ghost->model, first, &info);
        duration = info.duration;
        playFlags = 6;
    }
    ModelPlaySequenceIndex(ghost->model, first, playFlags);
    if (!std::isinf(duration))
        AddTrigger(ghost, TRIGGER_TYPE_GHOST_DESTROY_START, duration);
    s_active.ListLinkTail(ghost);
    return ghost;
}

MathVec3 Centre (const AvAgent * record) {
    const MathVec3 & p = record->GetPosition();
    // Height counts toward lower z, so half of it is taken off: z -100 with a height of 80 gives
    // -140.
    return { p.x, p.y, p.z - record->GetHeight() / 2 };
}

bool Animated (const AvAgent * record) {
    return record && record->GetModel();
}

// Moves the ghost to its agent, trying the beam, then the attach point, then the agent's centre or
// position. When the agent is gone the ghost stays where it was last placed.
void Follow (AvGhost * ghost) {
    const AvAgent * a = ManagerFindAgent(ghost->agent);
    if (!a)
        return;
    ghost->flags |= GHOST_FLAG_MOVED;
    bool placed = false;
    if (ghost->attachKey && Animated(a)) {
        const AvAgent * b = ManagerFindAgent(ghost->secondAgent);
        if ((ghost->flags & GHOST_FLAG_BEAM) && Animated(b)) {
            MathVec3 ends[2];
            const AvAgent * both[2] = { a, b };
            // The two ends go to the model as constants 1 and 2, and an end without the attach
            // point falls back to that agent's centre. The ghost itself is put at the first
            // agent's position.
            for (unsigned i = 0; i < 2; ++i) {
                if (!AvGetAttachPoint(both[i]->GetModel(), ghost->attachKey, &ends[i]))
                    ends[i] = Centre(both[i]);
                const float values[4] = { ends[i].x, ends[i].y, ends[i].z, 0 };
                ModelSetConstant(ghost->model, i + 1, values);
            }
            ghost->position = a->GetPosition();
            placed = true;
        } else {
            MathVec3 point;
            if (AvGetAttachPoint(a->GetModel(), ghost->attachKey, &point)) {
                ghost->position = point;
                placed = true;
            }
        }
    }
    if (!placed)
        ghost->position = (ghost->flags & GHOST_FLAG_CENTER_ON_BODY) ? Centre(a) : a->GetPosition();
    // Replaces z alone, so the ghost keeps the x and y found above and stays at the water's
    // surface whatever the agent's height.
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        ghost->position.z = MapGetWaterLevel() - GHOST_WATER_OFFSET;
}

} // namespace

AvGhost::AvGhost()
    : agent(0), attachKey(0), onEnd(nullptr), direction{ 1, 0 }, flags(0), model(nullptr), secondAgent(0), position{}, triggers(LinkOffsetOf(&IAgentView::CTrigger::m_listLink)) {}

AvGhost * AvGhostCreate (HModel model, uint32_t sequence, float duration, const MathVec3 & point, uint32_t flags) {
    return Create(model, sequence, duration, point, flags);
}

// An unknown agent still gives a ghost, placed at the origin, so the result is not a sign that the
// agent exists.
AvGhost * AvGhostCreateOnAgent (HModel model, uint32_t sequence, float duration, AgentId agent, uint32_t flags) {
    const AvAgent * record = ManagerFindAgent(agent);
    MathVec3 point = {};
    if (record)
        point = (flags & GHOST_FLAG_CENTER_ON_BODY) ? Centre(record) : record->GetPosition();
    AvGhost * ghost = Create(model, sequence, duration, point, flags);
    if (record)
        ModelSetPoint(ghost->model, &point);
    return ghost;
}

void AvGhostFollowAgent (AvGhost * ghost, AgentId agent) {
    ghost->agent = agent;
    // The model's own data id serves as the key looked up among the agent's attach points. Follow
    // skips that lookup when it is 0.
    ghost->attachKey = ModelGetDataId(ghost->model);
    ghost->flags |= GHOST_FLAG_FOLLOW_AGENT | GHOST_FLAG_MOVED;
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        s_agentGhosts.ArrayAdd({ agent, ghost });
}

// Takes effect only together with AvGhostFollowAgent, because the beam is worked out in Follow.
// The second agent is shared with AvGhostSetAimTarget, so the later of the two calls decides it.
void AvGhostSetBeamTarget (AvGhost * ghost, AgentId agent) {
    ghost->secondAgent = agent;
    ghost->flags |= GHOST_FLAG_BEAM | GHOST_FLAG_MOVED;
}

void AvGhostSetAimTarget (AvGhost * ghost, AgentId agent) {
    ghost->secondAgent = agent;
    ghost->flags |= GHOST_FLAG_AIM | GHOST_FLAG_MOVED;
}

void AvGhostSetDirection (AvGhost * ghost, const MathVec2 & direction) {
    ghost->direction = direction;
    // Aiming is switched off, or the next update would overwrite the direction. A ghost that
    // follows a present agent takes that agent's facing all the same.
    ghost->flags = (ghost->flags & ~GHOST_FLAG_AIM) | GHOST_FLAG_MOVED;
}

AvGhost * AvGhostCreateFromFile (const wchar_t file[], uint32_t sequence, float duration, const MathVec3 & point, uint32_t flags) {
    // Gives null without a file name or when the preload fails. With GHOST_FLAG_NO_PRELOAD the
    // preload is skipped and a missing model shows at ModelCreate.
    if (!file || (!(flags & GHOST_FLAG_NO_PRELOAD) && !ModelPreload(file)))
        return nullptr;
    HModel model = ModelCreate(file, &point, flags & GHOST_FLAG_FILE_MODEL_FLAGS ? 10 : 2, nullptr);
    if (!model) {
        AvLog(2, "Ghost: no model from its file");
        return nullptr;
    }
    ModelSetRenderFlags(model, GHOST_FILE_RENDER_FLAGS);
    AvGhost * ghost = AvGhostCreate(model, sequence, duration, point, flags);
    // Create holds a reference of its own by now, so this closes just the local one.
    HandleClose(model);
    return ghost;
}

void AvGhostSetTeamColor (AvGhost * ghost, unsigned colorId) {
    HGrTexture base = nullptr;
    ModelGetTexture(ghost->model, 0, nullptr, &base);
    if (!base)
        return;
    const ConstColorAdjust a = ConstColorGetTeamColorAdjust(colorId);
    GrTextureAdjustColor(base, a.brightness, a.contrast, a.hue, a.saturation, a.value);
    HandleClose(base);
}

void AvGhostSetScale (AvGhost * ghost, float scale) {
    if (scale != 0)
        ModelSetScale(ghost->model, scale);
}

void AvGhostPlaySequence (AvGhost * ghost, uint32_t sequence) {
    ModelPlaySequence(ghost->model, sequence, 0);
}

AvGhost * AvGhostCreateAtMapPoint (FileId file, const AgentPoint & point, float duration, uint32_t flags, FGhostCallback onEnd) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(file, path);
    const MathVec3 at = AvMapMakePoint(point);
    HModel model = ModelCreate(path, &at, 0, nullptr);
    AvGhost * ghost = AvGhostCreate(model, 0, duration, at, flags);
    HandleClose(model);
    ghost->onEnd = onEnd;
    return ghost;
}

void AvGhostFadeOut (AvGhost * ghost, float delay) {
    // The pair goes at once, so AvGhostFind stops returning a ghost that is about to fade.
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        Forget(ghost);
    // An end trigger set by Create stays in place, so the earlier of the two begins the ending.
    AddTrigger(ghost, TRIGGER_TYPE_GHOST_DESTROY_START, delay);
}

AvGhost * AvGhostFind (AgentId agent) {
    for (const AgentGhost & pair : s_agentGhosts)
        if (pair.agent == agent)
            return pair.ghost;
    return nullptr;
}

// The record is neither deleted nor reused at once. It waits on the destroyed list until the next
// update, so a trigger callback can destroy its own ghost.
void AvGhostDestroy (AvGhost * ghost) {
    Release(ghost);
    ghost->link.LinkUnlink();
    s_destroyed.ListLinkTail(ghost);
}

bool AvGhostUpdateAll (float seconds, TArray<HGrModel> * list) {
    while (AvGhost * ghost = s_destroyed.Head()) {
        ghost->link.LinkUnlink();
        s_free.ListLinkTail(ghost);
    }
    // The list may already hold other models. This count marks where the ghosts' begin, both for
    // binding the transforms and for the result.
    const unsigned before = list->Count();
    for (AvGhost * ghost = s_active.Head(); ghost; ghost = s_active.ListNext(ghost)) {
        // Following comes before aiming, since the aim is measured from the position set here.
        if (ghost->flags & GHOST_FLAG_FOLLOW_AGENT)
            Follow(ghost);
        // If the target is gone, a following ghost falls back to its agent's facing and another
        // keeps its last direction.
        const AvAgent * target = (ghost->flags & GHOST_FLAG_AIM) ? ManagerFindAgent(ghost->secondAgent) : nullptr;
        if (target) {
            const float dx = target->GetPosition().x - ghost->position.x, dy = target->GetPosition().y - ghost->position.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // An offset of (3, 4) has length 5 and gives (0.6, 0.8). A target at the very same
            // point gives zero, which is replaced below.
            ghost->direction = length > 0 ? MathVec2{ dx / length, dy / length } : MathVec2{ 0, 0 };
            ghost->flags |= GHOST_FLAG_MOVED;
        } else if (ghost->flags & GHOST_FLAG_FOLLOW_AGENT) {
            if (const AvAgent * a = ManagerFindAgent(ghost->agent)) {
                ghost->direction = a->GetFacing();
                ghost->flags |= GHOST_FLAG_MOVED;
            }
        }
        // Keeps the length below from being zero, which the division needs.
        if (ghost->direction.x == 0 && ghost->direction.y == 0)
            ghost->direction = { 1, 0 };
        // A ghost that has not moved is left alone, so AvGhostCreate relies on the caller having
        // placed the model, as AvGhostCreateFromFile does through ModelCreate.
        if (ghost->flags & GHOST_FLAG_MOVED) {
            // The model takes a unit forward vector.
            const float length = std::sqrt(ghost->direction.x * ghost->direction.x + ghost->direction.y * ghost->direction.y);
            const MathVec3 forward = { ghost->direction.x / length, ghost->direction.y / length, 0 };
            ModelSetPosition(ghost->model, &ghost->position, &forward);
        }
        ModelUpdate(ghost->model, seconds, list, ghost->flags & GHOST_FLAG_ENDING);
        ghost->flags &= ~GHOST_FLAG_MOVED;
    }
    // The ghosts draw in the view's transforms.
    if (list->Count() > before)
        GrModelBindTransforms(list->Count() - before, list->Ptr() + before);
    return list->Count() != before;
}

// Ghosts in their ending still count; those on the destroyed and free lists do not.
unsigned AvGhostActiveCount () {
    unsigned count = 0;
    for (AvGhost * ghost = s_active.Head(); ghost; ghost = s_active.ListNext(ghost))
        ++count;
    return count;
}

// Deletes the pooled records too, so any ghost pointer kept from before is invalid afterwards.
void AvGhostClearAll () {
    for (TList<AvGhost> * list : { &s_active, &s_destroyed, &s_free }) {
        while (AvGhost * ghost = list->Head()) {
            Release(ghost);
            ghost->link.LinkUnlink();
            delete ghost;
        }
    }
    s_agentGhosts.ArraySetAlloc(0, 0);
}
