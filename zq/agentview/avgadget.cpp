// The gadget views.
#include "zq/agentview/avgadget.h"

#include "zq/agentview/avcharview.h"
#include "zq/agentview/avitem.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avproj.h"
#include "zq/agentview/avutil.h"

#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/agent/agent.h"
#include "engine/gr/grtex2d.h"
#include "engine/map/map.h"
#include "engine/model/model.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using IAgentView::ActionChar;
using IAgentView::AvGadget;
using IAgentView::CTrigger;

namespace {

// Adds 4 to blend in and 3 to hold the last frame. Flags 0 give 7, GADGET_ACTIVATE_NO_BLEND gives
// 3 and the caller's noHold bit gives 4. The bit is a parameter because activation and
// deactivation use different ones.
uint32_t PlayFlags (uint32_t flags, uint32_t noHold) {
    return (flags & GADGET_ACTIVATE_NO_BLEND ? 0 : 4) | (flags & noHold ? 0 : 3);
}

// The time of the sequence's execute event; +infinity when none.
float ExecuteTime (HModel model, int index) {
    return SeqGetEventTime(model, index, GADGET_EVENT_EXECUTE);
}

} // namespace

// A type without a file, or with a file id over the limit, still yields a view, just without a
// model. Methods that use m_model therefore have to allow for null.
AvGadget::AvGadget(AgentId agent, uint32_t typeIndex, uint32_t fileId, uint32_t typeFlags, uint32_t scale)
    : AvAgent(agent, AV_TYPE_GADGET), m_actions(LinkOffsetOf(&ActionChar::m_queueLink)), m_gadget(typeIndex), m_gadgetFlags(typeFlags), m_triggers(LinkOffsetOf(&CTrigger::m_listLink)) {
    SetFlag(GADGET_FLAG_ACTIVATED | GADGET_FLAG_DISABLED, false);
    if (!fileId)
        return;
    if (fileId > FILE_ID_PATH_MAX) {
        AvLog(2, "Gadget %u: model of file %u refused", agent, fileId);
        return;
    }
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    const MathVec3 at = GetPosition();
    HModel model = ModelCreate(path, &at, GADGET_MODEL_FLAGS, nullptr);
    SetModel(model);
    ModelSetRenderFlags(model, GADGET_RENDER_FLAGS);
    // Gives up the reference ModelCreate returned. From here on the model is reached through
    // m_model, which SetModel filled.
    HandleClose(model);
    // The type's scale is a percentage: 150 becomes 1.5, and 100 needs no call.
    if (scale != 100)
        SetScale((float)scale * 0.01f, true);
    ModelPlaySequence(m_model, GADGET_SEQ_IDLE, GADGET_IDLE_PLAY_FLAGS);
}

// Both loops take the head anew at each pass, so they end only because cancelling a trigger or
// destroying an action also takes it off the list.
AvGadget::~AvGadget() {
    while (CTrigger * trigger = m_triggers.Head())
        AvTriggerCancel(trigger);
    while (ActionChar * action = m_actions.Head())
        AvActionCharDestroy(action);
}

// Opaque green when selected, else the same green at alpha 0x60. The style is written
// unconditionally, so out must not be null.
uint32_t AvGadget::GetMarkerColor(bool selected, AvMarkerStyle * out) {
    *out = { selected ? 0xff00ff00 : 0x6000ff00, 1 };
    return out->color;
}

// Either pointer may be null. The second colour is the name colour with its alpha lowered to 0xc0,
// that is 0xc0ffff00; a gadget's title is left empty.
void AvGadget::GetNameInfo(AvTagInfo * name, AvTagInfo * title) {
    if (name)
        *name = { GadgetCliGetName(GetAgent()), 0, GADGET_NAME_COLOR, (GADGET_NAME_COLOR & 0x00ffffff) | 0xc0000000, 0 };
    if (title)
        *title = {};
}

void AvGadget::Flush() {
    // Triggers that must not be lost fire now; the rest go.
    while (CTrigger * trigger = m_triggers.Head()) {
        // When OnTrigger handles a launch, Fire links a new effect trigger at the tail. Reading
        // the head again at each pass lets the same flush deal with that one too.
        if (AvTriggerKind(trigger->m_kind).firesOnFlush)
            AvTriggerFire(trigger);
        else
            AvTriggerCancel(trigger);
    }
    // Runs after the triggers, so launches that fire still find their actions; what is left
    // belonged to no trigger that played it.
    while (ActionChar * action = m_actions.Head())
        AvActionCharDestroy(action);
}

// Returns 1 when the model was drawn, else 0. The alpha is brought up to date before it is tested,
// and at alpha 0 the model is not updated at all.
unsigned AvGadget::Animate(bool skip, float seconds, TArray<HGrModel> * models) {
    if (skip)
        return 0;
    UpdateDrawAlpha();
    if (!GetDrawAlpha() || !m_model)
        return 0;
    ModelUpdate(m_model, seconds, models, 0);
    SetFlag(AV_FLAG_DRAWN, true);
    return 1;
}

// The weight is cleared even when the gadget is refused. Either of the two bits in
// GADGET_TYPE_FLAGS_TARGETABLE is enough, as long as the gadget is not disabled.
uint32_t AvGadget::FilterTest(uint32_t mask, float * weight) {
    if (weight)
        *weight = 0;
    if (!(mask & AV_TYPE_GADGET) || !(m_gadgetFlags & GADGET_TYPE_FLAGS_TARGETABLE) || TestFlags(GADGET_FLAG_DISABLED))
        return 0;
    return mask & AV_TYPE_GADGET;
}

void AvGadget::OnTrigger(CTrigger * trigger) {
    // The value is compared as well as the kind, which matches the trigger Activate creates.
    if (trigger->m_kind == GADGET_TRIGGER_ACTIVATE && trigger->m_value == GADGET_SEQ_ACTIVATE)
        ItemGadgetActivated(GetAgent());
    // The launch and its effect carry their actions, each of which plays
    // (so none is left behind on a trigger that is gone); one that has
    // none does nothing.
    if (trigger->m_kind == GADGET_TRIGGER_LAUNCH || trigger->m_kind == GADGET_TRIGGER_EFFECT) {
        while (ActionChar * action = trigger->m_actions.Head()) {
            if (trigger->m_kind == GADGET_TRIGGER_LAUNCH && action->m_code == GADGET_ACTION_LAUNCH)
                Fire(*action);
            // The world's group event of the effect's value plays now.
            if (trigger->m_kind == GADGET_TRIGGER_EFFECT && action->m_code == GADGET_ACTION_EFFECT)
                if (IAgentView::CCharData * world = CharWorld())
                    world->FinishGroup(action->m_payload[0]);
            // Comes after Fire and FinishGroup, which read the payload. It also has to unlink the
            // action, or the loop would meet the same head again.
            AvActionCharDestroy(action);
        }
    }
}

// Returns the first unfired trigger of the kind, else links a new one with no delay. A LaunchAt
// during the launch animation thus waits for the execute event, while one without a Launch goes at
// once. Fired triggers are skipped so that no action joins one that is already playing.
CTrigger * AvGadget::PendingTrigger(uint32_t kind) {
    for (CTrigger * t = m_triggers.Head(); t; t = m_triggers.ListNext(t))
        if (t->m_kind == kind && !t->m_fired)
            return t;
    CTrigger * t = AvTriggerCreate(kind, 0, 0, 0, GetAgent());
    m_triggers.ListLinkTail(t);
    return t;
}

// The action goes on two lists: the gadget's, for PendingActions and cleanup, and the trigger's,
// from which OnTrigger plays it.
bool AvGadget::AddAction(CTrigger * trigger, uint32_t code, const uint32_t payload[6]) {
    ActionChar * action = AvActionCharCreate();
    action->m_code = code;
    action->m_agent = GetAgent();
    std::copy(payload, payload + 6, action->m_payload);
    m_actions.ListLinkTail(action);
    trigger->m_actions.ListLinkTail(action);
    return true;
}

bool AvGadget::LaunchAt(const AgentPoint & target, uint32_t effect, float speed, uint32_t value) {
    // Written as !(speed > 0) so that NaN is refused along with zero and negative speeds. Fire
    // divides by the speed and relies on this check.
    if (!(speed > 0) || !std::isfinite(speed) || !std::isfinite(target.x) || !std::isfinite(target.y)) {
        AvLog(2, "Gadget %u: a launch at speed %g to (%g, %g) refused", GetAgent(), (double)speed, (double)target.x, (double)target.y);
        return false;
    }
    // Tested before PendingTrigger, so a refused launch leaves no empty trigger behind. With 64
    // waiting, the 65th is refused.
    if (PendingActions() >= GADGET_ACTIONS_MAX) {
        AvLog(2, "Gadget %u: %u launches and effects wait, this one refused", GetAgent(), GADGET_ACTIONS_MAX);
        return false;
    }
    // The layout Fire reads back: value, model file, speed, x, y, plane. The floats are copied bit
    // for bit, since a conversion to uint32_t would turn 2.5 into 2.
    uint32_t payload[6] = { value, effect, 0, 0, 0, target.plane };
    std::memcpy(&payload[2], &speed, 4);
    std::memcpy(&payload[3], &target.x, 4);
    std::memcpy(&payload[4], &target.y, 4);
    return AddAction(PendingTrigger(GADGET_TRIGGER_LAUNCH), GADGET_ACTION_LAUNCH, payload);
}

bool AvGadget::PlayEffect(uint32_t a, uint32_t b) {
    if (PendingActions() >= GADGET_ACTIONS_MAX) {
        AvLog(2, "Gadget %u: %u launches and effects wait, this one refused", GetAgent(), GADGET_ACTIONS_MAX);
        return false;
    }
    const uint32_t payload[6] = { a, b, 0, 0, 0, 0 };
    // If a projectile is in flight, this joins the effect trigger that Fire linked for its
    // arrival, so the effect ends when the projectile lands. OnTrigger then passes a, the first
    // payload word, to FinishGroup.
    AddAction(PendingTrigger(GADGET_TRIGGER_EFFECT), GADGET_ACTION_EFFECT, payload);
    // The group event goes out now and does not wait for the trigger.
    AvCharGroupEvent(0, a, b);
    return true;
}

// Counts launches and effects together, so both share the limit of GADGET_ACTIONS_MAX.
unsigned AvGadget::PendingActions() const {
    unsigned count = 0;
    for (const ActionChar * a = m_actions.Head(); a; a = m_actions.ListNext(a))
        ++count;
    return count;
}

void AvGadget::Fire(const ActionChar & action) {
    float speed, x, y;
    std::memcpy(&speed, &action.m_payload[2], 4);
    std::memcpy(&x, &action.m_payload[3], 4);
    std::memcpy(&y, &action.m_payload[4], 4);
    const AgentPoint target = { x, y, action.m_payload[5], 0 };
    MathVec3 start;
    GetActionPoint(GADGET_LAUNCH_POINT, &start);
    const MathVec3 end = { x, y, MapGetAltitude(target, GADGET_LAUNCH_GROUND_HEIGHT) };
    const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
    // Straight-line distance over speed, in seconds: 300 units at 600 units per second take 0.5.
    const float flight = std::sqrt(dx * dx + dy * dy + dz * dz) / speed;
    const uint32_t file = action.m_payload[1];
    wchar_t path[FILE_ID_PATH_CHARS] = {};
    // File 0 and ids over the limit have no path, and no projectile is tried for them.
    const bool named = file && file <= FILE_ID_PATH_MAX;
    if (named)
        FileMakeIdPath(file, path);
    // A missing projectile is only logged. The arrival trigger below is linked regardless, so
    // whatever waits for it still gets its turn, with no delay if the flight time overflowed.
    if (!named || !AvProjectileCreate(path, start, end, flight, 0))
        AvLog(2, "Gadget %u: no projectile of model %u", GetAgent(), file);
    // The arrival: an effect trigger of the launch's value.
    m_triggers.ListLinkTail(AvTriggerCreate(GADGET_TRIGGER_EFFECT, std::isfinite(flight) ? flight : 0, action.m_payload[0], 0, GetAgent()));
}

void AvGadget::Activate(uint32_t flags) {
    float delay = 0;
    // Without a model or an activation sequence the index is -1: nothing plays, and the trigger is
    // still linked, with a delay of 0.
    const int index = m_model ? SeqPick(m_model, GADGET_SEQ_ACTIVATE, 0) : -1;
    if (index >= 0) {
        ModelPlaySequenceIndex(m_model, (unsigned)index, PlayFlags(flags, GADGET_ACTIVATE_NO_HOLD));
        const float at = ExecuteTime(m_model, index);
        // An animation without the execute event reports infinity, which leaves the delay at 0; a
        // negative time is raised to 0.
        if (std::isfinite(at))
            delay = std::fmax(at, 0.0f);
    }
    m_triggers.ListLinkTail(AvTriggerCreate(GADGET_TRIGGER_ACTIVATE, delay, GADGET_SEQ_ACTIVATE, 0, GetAgent()));
    // Set at once, while ItemGadgetActivated waits for the trigger.
    SetFlag(GADGET_FLAG_ACTIVATED, true);
}

// Goes back to idle, or to what SeqPick gives for sequence 0 when there is no idle. It links no
// trigger and cancels none, so an activation still pending will fire.
void AvGadget::Deactivate(uint32_t flags) {
    if (m_model) {
        int index = SeqPick(m_model, GADGET_SEQ_IDLE, 0);
        if (index < 0)
            index = SeqPick(m_model, 0, 0);
        if (index >= 0)
            ModelPlaySequenceIndex(m_model, (unsigned)index, PlayFlags(flags, GADGET_DEACTIVATE_NO_HOLD));
    }
    SetFlag(GADGET_FLAG_ACTIVATED, false);
}

// Call this before LaunchAt if the projectile is to leave at the animation's execute event, since
// LaunchAt attaches to the launch trigger it finds waiting.
void AvGadget::Launch() {
    float delay = 0;
    if (m_model) {
        int index = SeqPick(m_model, GADGET_SEQ_LAUNCH, 0);
        if (index < 0) {
            AvLog(2, "Gadget lacks launch animation");
            // Unlike Activate, a missing sequence does not leave the model as it is: the first one
            // plays instead, and its execute event sets the delay.
            index = 0;
        }
        ModelPlaySequenceIndex(m_model, (unsigned)index, GADGET_LAUNCH_PLAY_FLAGS);
        const float at = ExecuteTime(m_model, index);
        if (std::isfinite(at))
            delay = std::fmax(at, 0.0f);
        else
            AvLog(2, "Gadget launch animation lacks execute trigger");
    }
    m_triggers.ListLinkTail(AvTriggerCreate(GADGET_TRIGGER_LAUNCH, delay, 0, 0, GetAgent()));
}

// Disabling also drops the targeted and secondary states, as FilterTest no longer accepts the
// gadget. Enabling it does not bring them back.
void AvGadget::SetDisabled(bool on) {
    SetFlag(GADGET_FLAG_DISABLED, on);
    if (on) {
        SetTargeted(false);
        SetSecondary(false);
    }
}

namespace {

// The model's blit texture of the id (a new reference), or null.
HGrTexture BlitTexture (HModel model, uint32_t blitId) {
    HGrTexture blit = nullptr;
    if (model)
        ModelGetTexture(model, blitId, &blit, nullptr);
    return blit;
}

} // namespace

void AvGadget::SetColor(unsigned colorId) {
    uint32_t blitId = GADGET_BLIT_EMBLEM;
    HGrTexture blit = BlitTexture(m_model, blitId);
    if (!blit) {
        // The id changes along with the texture because the restore below goes by id.
        blitId = GADGET_BLIT_COLOR;
        blit = BlitTexture(m_model, blitId);
    }
    if (!blit)
        return;
    // Restoring first keeps tints from piling up: colour 3 after colour 5 gives the file's texture
    // tinted with 3 alone. With id 0 the restore is the whole job.
    ModelRestoreTexture(m_model, blitId);
    if (colorId) {
        const ConstColorAdjust a = ConstColorGetTeamColorAdjust(colorId);
        GrTextureAdjustColor(blit, a.brightness, a.contrast, a.hue, a.saturation, a.value);
    }
    // BlitTexture returned a new reference, which is released here.
    HandleClose(blit);
}

bool AvGadget::SetTeam(uint32_t teamToken) {
    const unsigned owner = MissionCliGetTeamOwner(teamToken, 0);
    if (!owner) {
        AvLog(2, "Gadget %u: team %08x has no owner", GetAgent(), teamToken);
        return false;
    }
    const unsigned color = MissionCliGetTeamColor(owner);
    HGrTexture emblem = BlitTexture(m_model, GADGET_BLIT_EMBLEM);
    // SetColor looks for the emblem texture again, misses it and falls back to the colour's. The
    // result is true even if the model has neither texture.
    if (!emblem) {
        SetColor(color);
        return true;
    }
    // The emblem or tint goes on the texture as the file has it, not over the previous team's.
    ModelRestoreTexture(m_model, GADGET_BLIT_EMBLEM);
    if (const uint32_t * cape = MissionCliGetTeamGuild(owner)) {
        CompositeBlitTexture(emblem, 0, cape, color);
    } else if (color) {
        const ConstColorAdjust a = ConstColorGetTeamColorAdjust(color);
        GrTextureAdjustColor(emblem, a.brightness, a.contrast, a.hue, a.saturation, a.value);
    }
    HandleClose(emblem);
    return true;
}

// Counts what is linked, fired or not, whereas PendingTrigger passes over fired ones.
unsigned AvGadget::PendingTriggers() const {
    unsigned count = 0;
    for (const CTrigger * t = m_triggers.Head(); t; t = m_triggers.ListNext(t))
        ++count;
    return count;
}

AvGadget * GadgetViewCreate (AgentId agent, uint32_t typeIndex) {
    if (!agent || agent >= AGENT_ID_LIMIT) {
        AvLog(2, "Gadget view: agent %u refused", agent);
        return nullptr;
    }
    // A record of any kind blocks the id, not just a gadget's.
    if (ManagerFindAgent(agent)) {
        AvLog(2, "Gadget view: agent %u has a view already", agent);
        return nullptr;
    }
    const GadgetContext * context = GadgetCliContext();
    // The type index is checked here, before GadgetCliGetType is asked for it.
    if (!context || typeIndex >= context->types.size()) {
        AvLog(2, "Gadget view: agent %u of undescribed type %u", agent, typeIndex);
        return nullptr;
    }
    const GadgetType & type = GadgetCliGetType(typeIndex);
    auto * record = new AvGadget(agent, typeIndex, type.fileId, type.flags, type.scale);
    // The manager destroys the record later, so the returned pointer is not the caller's to
    // delete.
    ManagerAdd(record);
    return record;
}

AvGadget * GadgetViewFind (AgentId agent) {
    return static_cast<AvGadget *>(ManagerFindGadget(agent));
}
