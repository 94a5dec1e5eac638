// The agent view's entry points: the frame, records, focus and modes,
// targets, and the characters' display data, each forwarding to the
// module that does the work.
#include "zq/agentview/av.h"

#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharact.h"
#include "zq/agentview/avcharanim.h"
#include "zq/agentview/avcharbar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/aveffect.h"
#include "zq/agentview/avflag.h"
#include "zq/agentview/avfootprint.h"
#include "zq/agentview/avgadget.h"
#include "zq/agentview/avghost.h"
#include "zq/agentview/avitem.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avmannequin.h"
#include "zq/agentview/avmap.h"
#include "zq/agentview/avmusic.h"
#include "zq/agentview/avpick.h"
#include "zq/agentview/avproj.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avshadow.h"
#include "zq/agentview/avsound.h"
#include "zq/agentview/avstreak.h"
#include "zq/agentview/avtrigger.h"
#include "zq/agentview/avutil.h"
#include "zq/composite/composite.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/agent/agent.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charworld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using IAgentView::CCharData;

namespace {

// The shadow detail set before the cinematic.
int s_cinematicDetail;

// Looks the agent's record up and logs under the entry's name when there is none, so callers only
// test the pointer and choose their own fallback. Entries for which a missing record is an
// ordinary answer, such as AvGetType and AvGetModel, call ManagerFindAgent directly and stay
// quiet.
AvAgent * Needed (AgentId agent, const char entry[]) {
    AvAgent * record = ManagerFindAgent(agent);
    if (!record)
        AvLog(2, "%s: agent %u has no view", entry, agent);
    return record;
}

// The character client's agents of definition 1 get and lose their
// views here.
void SinkEquip (uint32_t agent, unsigned hand, uint16_t item) {
    // Item 0 stands for an empty hand, so it becomes an unequip rather than an equip of nothing.
    // Both calls queue an action on the view, so the hand changes in turn with the view's other
    // queued actions and not at the moment of this call.
    if (item)
        AvCharEquip(agent, hand, item);
    else
        AvCharUnequip(agent, hand);
}

// The lookup is quiet: the client may ask about agents without a view, and a false answer is no
// error.
bool SinkExists (uint32_t agent) {
    return CharViewFind(agent) != nullptr;
}

void SinkFocus (uint32_t agent) {
    AvSetFocusAgent(agent);
}

void SinkCreate (uint32_t agent, uint32_t classKey) {
    AvCreateChar(agent, classKey);
}

void SinkCreateEx (uint32_t agent, uint32_t classKey, uint32_t player) {
    AvCreateCharEx(agent, classKey, player);
}

void SinkDestroy (uint32_t agent) {
    AvDestroyChar(agent);
}

void SinkRefresh (uint32_t agent) {
    AvCharRefreshAppearance(agent);
}

void SinkRenamed (uint32_t agent) {
    AvCharRefreshName(agent);
}

void SinkProfessions (uint32_t agent, uint8_t primary, uint8_t secondary) {
    AvCharSetProfessions(agent, primary, secondary);
}

// The initializers are positional and must follow the member order of CharViewSink. SinkDestroy,
// SinkRefresh, SinkFocus and SinkRenamed share one signature, so the compiler would accept two of
// them swapped. The client is handed the address of this object, not a copy, which is why it has
// static storage.
const CharViewSink s_viewSink = { SinkCreate, SinkCreateEx, SinkDestroy, SinkEquip, SinkRefresh, SinkFocus, SinkExists, SinkRenamed, SinkProfessions };

} // namespace

// The frame.

void AvInitialize () {
    ManagerInit();
    AvMapLoad();
    FootprintInitialize();
    ShadowInitialize();
    SeqInitialize();
    CharViewsInitialize();
    SelectInit();
    CharMarkerReset();
    AvTriggerClockReset();
    AvSoundInit();
    MusicInit();
    CharWorldCreate();
    CharFightInstall();
    // The sink goes in last: from here the character client can create, equip and destroy views,
    // and those calls reach the manager, selection, music and view modules brought up above.
    // Installed earlier, a call could arrive at a module that is not initialized yet.
    CharCliSetViewSink(&s_viewSink);
}

void AvShutdown () {
    // A cinematic still running gives the shadow detail back.
    if (ManagerTestFlags(MANAGER_FLAG_CINEMATIC)) {
        // Only the flag and the shadow detail are undone here. AvLeaveCinematic would also show
        // the agents and queue hand actions, on views that are taken down a few lines further on.
        // The detail must go back before ShadowShutdown.
        ManagerClearFlags(MANAGER_FLAG_CINEMATIC);
        ShadowSetDetail(s_cinematicDetail);
    }
    CharFightUninstall();
    // This runs while the sink is still installed and the view modules are still up, so a view
    // call it leads to finds them in place. Moving it below the shutdowns would take that away.
    AgentUpdate(true);
    // The client loses its pointer to these functions before the modules behind them close. A
    // later create or destroy through the sink would otherwise reach modules already shut down.
    CharCliSetViewSink(nullptr);
    MusicShutdown();
    AvSoundShutdown();
    AvUtilShutdown();
    AvGhostClearAll();
    StreakShutdown();
    AvProjectileClear();
    CharActionsShutdown();
    CharWorldDestroy();
    AvTriggerClearAll();
    AvActionPoolsClear();
    SelectShutdown();
    CharVisShutdown();
    CharViewsShutdown();
    AvEffectShutdown();
    AvFlagShutdown();
    CharAnimShutdown();
    ShadowShutdown();
    FootprintShutdown();
    AvMapUnload();
    ManagerShutdown();
    ItemViewsShutdown();
    MannequinShutdown();
}

void AvUpdate (float seconds) {
    // A frame of zero length does nothing at all: pending effects, the world character and the
    // selection are skipped too, not just the clocks.
    if (seconds == 0)
        return;
    // The agent clock counts whole milliseconds, rounded to the nearest: 0.0167 s is 16.7 ms and
    // advances it by 17. A step of 0.0004 s rounds to 0 and leaves that clock still, while the
    // modules below still receive the unrounded seconds.
    AgentAdvanceTime((int)std::lround(seconds * 1000));
    // The character module's step: effects whose models came in, then the
    // world character's effects and actions.
    AvEffectUpdatePending();
    CharWorldUpdate();
    MusicUpdate(seconds);
    AvTriggerUpdate(seconds);
    ManagerUpdate(seconds);
    SelectUpdate(seconds);
    ShadowProximityFinish();
}

// Appends the frame's models to the list and leaves what the caller already put there. first and
// count mark only the run added by ManagerDraw. With 4 models on entry, 3 from footprints and
// ghosts, 10 from the manager and 2 from projectiles and streaks, first is 7, count is 10, and the
// transforms are bound for 15 models from index 4.
void AvDraw (float seconds, TArray<HGrModel> * list, unsigned * first, unsigned * count) {
    const unsigned start = list->Count();
    // The views the server's records changed since the last frame are built
    // again, once each; then the composites queued take their parts.
    CharCliViewFlush();
    // The order matters: the flush above rebuilds views, which can queue composites, and the
    // manager draws the views further down. Updating the composites before the flush would leave
    // the new ones waiting for the next frame.
    CompositeUpdate();
    ShadowFocusStep(ManagerGetFocusAgent());
    const MathVec3 & eye = AvGetCameraEye();
    FootprintCollect(list, { eye.x, eye.y });
    AvGhostUpdateAll(seconds, list);
    *first = list->Count();
    // Nothing else may add to the list between the two counts around this call, or the caller's
    // range would take in models that are not the manager's.
    ManagerDraw(seconds, list);
    *count = list->Count() - *first;
    AvProjectileUpdateAll(seconds, list);
    StreakUpdateAll(seconds, list);
    // Every model drawn takes the view's transforms: one without them
    // cannot be rendered.
    if (list->Count() > start)
        GrModelBindTransforms(list->Count() - start, list->Ptr() + start);
}

void AvSaveLog () {
    AvLog(2, "AgentView log saved to disk");
}

// A preference other than the shadow detail is refused with a log line and reads as 0. AvSetPref
// refuses the same ones and changes nothing.
int AvGetPref (unsigned pref) {
    if (pref == AV_PREF_SHADOW_DETAIL)
        return ShadowGetDetail();
    AvLog(2, "AvGetPref: preference %u refused", pref);
    return 0;
}

void AvSetPref (unsigned pref, int value) {
    if (pref == AV_PREF_SHADOW_DETAIL)
        ShadowSetDetail(value);
    else
        AvLog(2, "AvSetPref: preference %u refused", pref);
}

// Both elements of dims are handed on to be filled. The 2 in the parameter is not enforced by the
// compiler, so the caller must really supply room for two values.
const uint16_t * AvGetFootprintGrid (unsigned dims[2]) {
    return FootprintGetGrid(&dims[0], &dims[1]);
}

// Records.

bool AvValidate (AgentId agent) {
    // Both sides must agree: the view manager must hold a record and the agent module must accept
    // the id. Either one alone is not enough.
    return ManagerFindAgent(agent) && AgentIsValid(agent);
}

uint32_t AvGetType (AgentId agent) {
    const AvAgent * record = ManagerFindAgent(agent);
    return record ? record->GetType() : 0;
}

// Without a view the direction is the zero vector, which has no length. A caller that normalizes
// or divides by the length must allow for that.
void AvGetDirection (MathVec2 * out, AgentId agent) {
    const AvAgent * record = Needed(agent, "AvGetDirection");
    *out = record ? record->GetFacing() : MathVec2{ 0, 0 };
}

// The answer comes from the character client, not from the agent's view, so this entry neither
// needs a record nor logs the lack of one.
uint32_t AvGetComboState (AgentId agent) {
    return CharCliAgentGetComboState(agent);
}

HModel AvGetModel (AgentId agent) {
    const AvAgent * record = ManagerFindAgent(agent);
    return record ? record->GetModel() : nullptr;
}

void AvGetPosition (MathVec3 * out, AgentId agent) {
    const AvAgent * record = Needed(agent, "AvGetPosition");
    *out = record ? record->GetPosition() : MathVec3{ 0, 0, 0 };
}

// For callers that hold plain floats. It goes through the vector overload, so an agent without a
// view gives three zeros and the same log line.
void AvGetPosition (unsigned agentId, float point[3]) {
    MathVec3 p;
    AvGetPosition(&p, agentId);
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
}

float AvGetHeight (AgentId agent) {
    const AvAgent * record = Needed(agent, "AvGetHeight");
    return record ? record->GetHeight() : 0;
}

// The result is cleared before the lookup, so an agent without a view reads as standing still and
// the caller never sees an unset vector.
void AvGetVelocity (MathVec3 * out, AgentId agent) {
    *out = {};
    if (AvAgent * record = Needed(agent, "AvGetVelocity"))
        record->GetVelocity(out);
}

void AvSetAlpha (AgentId agent, uint8_t alpha) {
    if (AvAgent * record = Needed(agent, "AvSetAlpha"))
        record->SetAlpha(alpha);
}

void AvEnumAgents (uint32_t mask, TArray<AgentId> * ids) {
    ManagerEnumAgents(mask, ids);
}

void AvQueryRect (const MathRect & rect, uint32_t mask, TArray<AgentId> * ids) {
    ManagerQueryRect(rect, mask, ids);
}

// FilterTest also works out a weight, which is dropped here because only the yes or no is wanted.
// An agent without a record fails the test quietly.
bool AvFilterTest (AgentId agent, uint32_t mask) {
    AvAgent * record = ManagerFindAgent(agent);
    float weight;
    return record && record->FilterTest(mask, &weight);
}

// Focus and modes.

void AvSetFocusAgent (AgentId agent) {
    // The manager takes the new focus first, since the dimming refresh and any listener that asks
    // AvGetFocusAgent must see the new agent and not the old one.
    ManagerSetFocusAgent(agent);
    // Items reserved for the new focus brighten, the others dim.
    ItemRefreshAllDimming();
    AvMsgFocusAgent msg = { agent };
    // The message lives on this function's stack, so a listener that wants it after the broadcast
    // must copy it and not keep the pointer.
    FrameBroadcast(UI_MSG_FOCUS_CHANGED, &msg, nullptr);
}

AgentId AvGetFocusAgent () {
    return ManagerGetFocusAgent();
}

bool AvSetFocusMarker (uint32_t marker) {
    // A marker the manager refuses ends the call here: items are not dimmed again, no message is
    // sent, and the caller learns of it from the false result.
    if (!ManagerSetFocusMarker(marker))
        return false;
    ItemRefreshAllDimming();
    // The manager has just found the marker.
    CharMarker known = {};
    CharCliMarkerGet(marker, &known);
    AvMsgFocusMarker msg = { marker, { known.x, known.y, known.plane, 0 } };
    FrameBroadcast(UI_MSG_FOCUS_MARKER, &msg, nullptr);
    return true;
}

uint32_t AvGetFocusMarker () {
    return ManagerGetFocusMarker();
}

void AvSetFocusPoint (const MathVec3 & point) {
    ManagerSetFocusPoint(point);
}

void AvHideAgents () {
    ManagerHideAgents();
}

void AvShowAgents () {
    ManagerShowAgents();
}

void AvSetTagAlwaysMask (uint32_t mask) {
    ManagerSetTagAlwaysMask(mask);
}

void AvSetTagNearbyMask (uint32_t mask) {
    ManagerSetTagNearbyMask(mask);
}

void AvEnterCinematic () {
    // A second entry must stop here. The first one saved the user's shadow detail and set it to 1;
    // running on would save that 1 over it. With a detail of 3, enter saves 3 and sets 1, and
    // leave brings back 3; a second save would make leave bring back 1.
    if (ManagerTestFlags(MANAGER_FLAG_CINEMATIC)) {
        AvLog(2, "AvEnterCinematic: already in a cinematic");
        return;
    }
    ManagerSetFlags(MANAGER_FLAG_CINEMATIC);
    ManagerHideAgents();
    s_cinematicDetail = ShadowGetDetail();
    ShadowSetDetail(1);
}

void AvLeaveCinematic () {
    // Without this test a stray leave would set the shadow detail to whatever s_cinematicDetail
    // last held, though no cinematic had saved it.
    if (!ManagerTestFlags(MANAGER_FLAG_CINEMATIC)) {
        AvLog(2, "AvLeaveCinematic: not in a cinematic");
        return;
    }
    ManagerClearFlags(MANAGER_FLAG_CINEMATIC);
    ManagerShowAgents();
    // The script's sequences end and the hands take what the character
    // client holds for them again.
    const unsigned count = ManagerGetCount();
    // The manager's count serves as an exclusive upper bound on agent ids. The walk starts at 1
    // because 0 means no agent, and ids without a character view are passed over quietly.
    for (AgentId agent = 1; agent < count; ++agent) {
        if (CCharData * view = CharViewFind(agent)) {
            view->EndScripted();
            // With clear false only hands that hold an item get an action; an empty hand is left
            // alone. The scripted sequence is ended first, so the hands are filled after the
            // script has let go of the character.
            AvCharRefreshHands(agent, false);
        }
    }
    ShadowSetDetail(s_cinematicDetail);
}

bool AvIsCinematic () {
    return ManagerTestFlags(MANAGER_FLAG_CINEMATIC);
}

// Gadgets.

namespace {

// The record of the kind an entry needs; without one the entry logs.
template <class T>
T * NeededKind (T * record, AgentId agent, const char entry[], const char kind[]) {
    if (!record)
        AvLog(2, "%s: agent %u has no %s view", entry, agent, kind);
    return record;
}

IAgentView::AvGadget * NeededGadget (AgentId agent, const char entry[]) {
    return NeededKind(GadgetViewFind(agent), agent, entry, "gadget");
}

IAgentView::AvItem * NeededItem (AgentId agent, const char entry[]) {
    return NeededKind(ItemViewFind(agent), agent, entry, "item");
}

} // namespace

// Creation is left wholly to the gadget module, and nothing is broadcast, unlike for a character.
void AvCreateGadget (AgentId agent, uint32_t typeIndex) {
    GadgetViewCreate(agent, typeIndex);
}

void AvDestroyGadget (AgentId agent) {
    if (IAgentView::AvGadget * record = NeededGadget(agent, "AvDestroyGadget")) {
        // The record must not be used after this call. The step that follows works from the agent
        // id alone, which stays usable as a key once the record is gone.
        ManagerDestroyAgent(record);
        ItemOwnerGone(agent);
    }
}

void AvGadgetActivate (AgentId agent, uint32_t flags) {
    if (IAgentView::AvGadget * record = NeededGadget(agent, "AvGadgetActivate"))
        record->Activate(flags);
}

void AvGadgetDeactivate (AgentId agent, uint32_t flags) {
    if (IAgentView::AvGadget * record = NeededGadget(agent, "AvGadgetDeactivate"))
        record->Deactivate(flags);
}

uint32_t AvGadgetGetFlags (AgentId agent) {
    const IAgentView::AvGadget * record = NeededGadget(agent, "AvGadgetGetFlags");
    return record ? record->GetGadgetFlags() : 0;
}

void AvGadgetSetDisabled (AgentId agent, bool on) {
    if (IAgentView::AvGadget * record = NeededGadget(agent, "AvGadgetSetDisabled"))
        record->SetDisabled(on);
}

void AvGadgetSetColor (AgentId agent, unsigned colorId) {
    if (IAgentView::AvGadget * record = NeededGadget(agent, "AvGadgetSetColor"))
        record->SetColor(colorId);
}

void AvGadgetSetTeam (AgentId agent, uint32_t teamToken) {
    if (IAgentView::AvGadget * record = NeededGadget(agent, "AvGadgetSetTeam"))
        (void)record->SetTeam(teamToken);
}

// A missing view is passed over without a log line, unlike in AvGadgetLaunchAt, which reports it.
void AvGadgetLaunch (AgentId agent) {
    if (IAgentView::AvGadget * record = GadgetViewFind(agent))
        record->Launch();
}

void AvGadgetLaunchAt (AgentId agent, const AgentPoint & target, uint32_t effect, float speed, uint32_t value) {
    if (IAgentView::AvGadget * record = GadgetViewFind(agent))
        record->LaunchAt(target, effect, speed, value);
    else
        AvLog(2, "AvGadgetLaunchAt: agent %u has no gadget view", agent);
}

void AvGadgetEffect (AgentId agent, uint32_t a, uint32_t b) {
    if (IAgentView::AvGadget * record = GadgetViewFind(agent))
        record->PlayEffect(a, b);
    else
        AvLog(2, "AvGadgetEffect: agent %u has no gadget view", agent);
}

// A reset is a deactivation with no flags. An agent without a gadget view is therefore logged
// under AvGadgetDeactivate, which is worth knowing when reading the log.
void AvGadgetReset (AgentId agent) {
    AvGadgetDeactivate(agent, 0);
}

void AvGadgetSetValue (AgentId agent, uint32_t) {
    (void)NeededGadget(agent, "AvGadgetSetValue");
}

// Items.

void AvCreateItem (AgentId agent, uint32_t item) {
    ItemViewCreate(agent, item);
}

void AvItemExpectDrop (AgentId item, AgentId owner) {
    ItemExpectDrop(item, owner);
}

void AvItemSetOwner (AgentId agent, AgentId owner) {
    if (IAgentView::AvItem * record = NeededItem(agent, "AvItemSetOwner"))
        record->SetOwner(owner);
}

// The lookup is quiet and 0 means no item view, so this can be asked about an agent of unknown
// kind.
uint32_t AvItemGetItem (AgentId agent) {
    const IAgentView::AvItem * record = ItemViewFind(agent);
    return record ? record->GetItem() : 0;
}

void AvItemRebuild (AgentId agent) {
    if (IAgentView::AvItem * record = NeededItem(agent, "AvItemRebuild"))
        record->Rebuild();
}

void AvItemRemove (AgentId agent) {
    ItemRemove(agent);
}

void AvItemPickUp (AgentId agent, AgentId picker) {
    ItemPickUp(agent, picker);
}

// Mannequins.

void AvMannequinSetPlace (unsigned index, const MathVec3 & position, const MathVec2 & facing) {
    MannequinSetPlace(index, position, facing);
}

void AvMannequinSetAppearance (unsigned index, uint32_t appearance, unsigned count, const AvMannequinItem items[]) {
    MannequinSetAppearance(index, appearance, count, items);
}

void AvMannequinClear (unsigned index) {
    MannequinClear(index);
}

// Music.

void AvMusicSetState (unsigned code) {
    MusicSetState(code);
}

void AvSetFloaterContext (void * context) {
    ManagerSetFloaterContext(context);
}

// Targets.

AgentId AvGetTarget () {
    return SelectGetTarget();
}

AgentId AvGetAutoTarget () {
    return SelectGetAutoTarget();
}

AgentId AvGetManualTarget () {
    return SelectGetManualTarget();
}

AgentId AvGetHoverAgent () {
    return SelectGetHoverAgent();
}

void AvSetTarget (AgentId agent) {
    SelectSetManual(agent);
}

void AvSetHoverAgent (AgentId agent) {
    SelectSetHover(agent);
}

namespace {

// Makes the agent found by a cycle the manual target, just as AvSetTarget would, and hands it
// back. When a cycle returns 0, that 0 is set as well, which is the same call AvClearTargets uses
// to drop the manual target; a search that finds nobody does not skip the selection.
AgentId Cycled (AgentId agent) {
    SelectSetManual(agent);
    return agent;
}

} // namespace

AgentId AvTargetNearest (uint32_t mask) {
    return Cycled(CycleTargetNearest(mask));
}

AgentId AvTargetNext (uint32_t mask) {
    return Cycled(CycleTargetNext(mask));
}

AgentId AvTargetPrevious (uint32_t mask) {
    return Cycled(CycleTargetPrevious(mask));
}

AgentId AvTargetScreenNext (uint32_t mask) {
    return Cycled(CycleTargetScreenNext(mask));
}

AgentId AvTargetScreenPrevious (uint32_t mask) {
    return Cycled(CycleTargetScreenPrevious(mask));
}

// Takes back the cycling state, the manual target and the hover agent. The automatic target is not
// addressed here; it has its own switch in AvSetAutoTargetEnabled.
void AvClearTargets () {
    CycleTargetReset();
    SelectSetManual(0);
    SelectSetHover(0);
}

void AvSetAutoTargetEnabled (uint32_t value) {
    SelectSetAutoEnabled(value);
}

void AvSetFallbackEnabled (uint32_t value) {
    SelectSetFallbackEnabled(value);
}

// Character readers, from the display data.

void AvGetEnergy (AgentId agent, CharStatInfo * out) {
    CharVisGetStat(agent, AV_CHAR_STAT_ENERGY, out);
}

void AvGetHealth (AgentId agent, CharStatInfo * out) {
    CharVisGetStat(agent, AV_CHAR_STAT_HEALTH, out);
}

uint8_t AvGetLevel (AgentId agent) {
    return CharVisGetLevel(agent);
}

// 0 means either no character view or a character that belongs to no player; AvCreateChar passes
// that 0 for the latter. AvIsPlayer rests on this, so a player's character without a view does not
// count as a player there.
unsigned AvGetPlayerId (unsigned agent) {
    const IAgentView::CCharData * record = CharViewFind(agent);
    return record ? record->GetPlayer() : 0;
}

bool AvIsPlayer (AgentId agent) {
    return AvGetPlayerId(agent) != 0;
}

void AvGetProfessions (AgentId agent, uint8_t * primary, uint8_t * secondary) {
    *primary = CharVisGetProfession(agent, 0);
    // A stored primary of 0 means none was set, and the class's own profession takes its place.
    // The secondary has no such fallback: with 0 and 0 stored and a class of profession 5, the
    // caller gets 5 and 0.
    if (!*primary)
        *primary = CharCliAgentGetClassData(agent).profession;
    *secondary = CharVisGetProfession(agent, 1);
}

uint8_t AvGetAllegiance (AgentId agent) {
    const IAgentView::CCharData * record = CharViewFind(agent);
    return record ? record->GetAllegiance() : AV_ALLEGIANCE_NONE;
}

uint32_t AvGetStatus (unsigned agent) {
    return CharVisGetStatus(agent);
}

// The character views keep no action state yet.
uint32_t AvGetActionState (unsigned) {
    return 0;
}

bool AvTestCharClassFlag (AgentId agent) {
    // The flag belongs to the client's class data, yet the answer is true only for an agent that
    // also has a character view.
    return CharViewFind(agent) && (CharCliAgentGetClassData(agent).flags & CHAR_CLASS_FLAG_HENCHMAN);
}

bool AvIsCharKnown (AgentId agent) {
    return CharVisIsKnown(agent);
}

bool AvIsCharView (AgentId agent) {
    return CharViewFind(agent) != nullptr;
}

uint8_t AvGetColorId (AgentId agent) {
    const CharVisibleData * data = CharVisFind(agent);
    return data ? data->teamColor : 0;
}

bool AvGetNameColor (uint32_t * out, AgentId agent) {
    // On a false result the output is left untouched, so the caller must test the result before
    // using the color. A null output is refused rather than written through.
    const IAgentView::CCharData * record = CharViewFind(agent);
    if (!record || !out)
        return false;
    *out = record->GetColor();
    return true;
}

// Character commands.

void AvCharDamage (AgentId agent, AgentId source, float amount, uint32_t skill, uint32_t flags) {
    // Agent 0 stands for no single character, so damage to it is refused before any data is
    // touched. AvCharGroupEvent differs: there 0 is accepted and means the world character.
    if (!agent) {
        AvLog(2, "AvCharDamage: agent 0 refused");
        return;
    }
    // The display data takes the damage at once, with or without a view, and returns the change it
    // made. A view then gets both the amount asked for and that change, to show when its turn
    // comes. The stored value can therefore run ahead of what is on the screen.
    const float change = CharVisDamage(agent, amount, flags);
    if (CCharData * view = CharViewFind(agent))
        view->QueueDamage(source, amount, change, skill, flags);
}

// Character actions.

namespace {

// The counterpart of Needed for calls that require a character view. It reports the lack of one
// under the entry's name, so the entries below only test the pointer.
CCharData * ActionView (AgentId agent, const char entry[]) {
    CCharData * view = CharViewFind(agent);
    if (!view)
        AvLog(2, "%s: agent %u has no character view", entry, agent);
    return view;
}

// Puts an action into the view's queue; nothing is carried out during the call. The payload has a
// fixed size of six words, with those not given set to 0, and what each word means depends on the
// action code. An agent without a character view gets a log line and no action.
void Queue (AgentId agent, const char entry[], uint32_t code, uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0) {
    if (CCharData * view = ActionView(agent, entry)) {
        const uint32_t payload[6] = { p0, p1, p2, 0, 0, 0 };
        view->QueueAction(code, payload);
    }
}

} // namespace

void AvCharAwaitHit (AgentId agent) {
    Queue(agent, "AvCharAwaitHit", CHAR_ACTION_AWAIT_HIT);
}

void AvCharAwaitImpact (AgentId agent) {
    Queue(agent, "AvCharAwaitImpact", CHAR_ACTION_AWAIT_IMPACT);
}

void AvCharSkillAwaitHit (AgentId agent) {
    Queue(agent, "AvCharSkillAwaitHit", CHAR_ACTION_SKILL_AWAIT_HIT);
}

void AvCharSkillAwaitImpact (AgentId agent) {
    Queue(agent, "AvCharSkillAwaitImpact", CHAR_ACTION_SKILL_AWAIT_IMPACT);
}

void AvCharSkillAwaitHitQuiet (AgentId agent) {
    Queue(agent, "AvCharSkillAwaitHitQuiet", CHAR_ACTION_SKILL_AWAIT_HIT_QUIET);
}

void AvCharStopAttack (AgentId agent) {
    Queue(agent, "AvCharStopAttack", CHAR_ACTION_STOP_ATTACK);
}

void AvCharAttack (AgentId agent, AgentId target, uint32_t value) {
    // The middle word stays 0, and the value goes into the third. AvCharSkillAttack uses the same
    // layout with the skill in that place.
    Queue(agent, "AvCharAttack", CHAR_ACTION_ATTACK, target, 0, value);
}

void AvCharSetPendingAttack (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharSetPendingAttack"))
        view->SetPendingAttack();
}

void AvCharEquip (AgentId agent, unsigned slot, uint16_t item) {
    // Slots are the two hands, 0 and 1. As the slot is unsigned, a negative number passed in wraps
    // to a large one and is refused by the same test.
    if (slot > 1) {
        AvLog(2, "AvCharEquip: agent %u, slot %u refused", agent, slot);
        return;
    }
    Queue(agent, "AvCharEquip", CHAR_ACTION_EQUIP, slot, item);
}

void AvCharUnequip (AgentId agent, unsigned slot) {
    if (slot > 1) {
        AvLog(2, "AvCharUnequip: agent %u, slot %u refused", agent, slot);
        return;
    }
    Queue(agent, "AvCharUnequip", CHAR_ACTION_UNEQUIP, slot);
}

void AvCharLaunchAt (AgentId agent, const AgentPoint & target, float flightTime, uint32_t effect, uint32_t key) {
    // The range is tested as a negated "inside" and not as "below or above": a NaN fails both
    // comparisons and is refused, where the other form would let it through. The target's
    // coordinates are tested apart, while its plane is an integer and needs no such test.
    if (!(flightTime >= 0 && flightTime <= CHAR_LAUNCH_FLIGHT_MAX) || !std::isfinite(target.x) || !std::isfinite(target.y)) {
        AvLog(2, "AvCharLaunchAt: agent %u, a flight of %g s to (%g, %g) refused", agent, (double)flightTime, (double)target.x, (double)target.y);
        return;
    }
    if (CCharData * view = ActionView(agent, "AvCharLaunchAt")) {
        // Word 0 is the key, 1 the flight time, 2 the effect, 3 and 4 the target's x and y, and 5
        // its plane. The floats are copied in bit for bit: assigning 0.5 to an integer word would
        // store 0. Whoever reads the payload must copy them back out the same way and keep to this
        // order.
        uint32_t payload[6] = { key, 0, effect, 0, 0, target.plane };
        std::memcpy(&payload[1], &flightTime, 4);
        std::memcpy(&payload[3], &target.x, 4);
        std::memcpy(&payload[4], &target.y, 4);
        view->QueueAction(CHAR_ACTION_LAUNCH, payload);
    }
}

void AvCharGroupEvent (AgentId agent, uint32_t key, uint32_t sound) {
    // Agent 0: the world character's, which binds no effect.
    if (!agent) {
        // Queue cannot serve here, since it finds the view by agent id and the world character
        // comes from CharWorld. The payload has the layout Queue would give it, key first and then
        // sound, so the action reads alike for both.
        if (CCharData * world = CharWorld()) {
            const uint32_t payload[6] = { key, sound, 0, 0, 0, 0 };
            world->QueueAction(CHAR_ACTION_GROUP, payload);
        } else {
            AvLog(2, "AvCharGroupEvent: no world character");
        }
        return;
    }
    Queue(agent, "AvCharGroupEvent", CHAR_ACTION_GROUP, key, sound);
}

void AvEffectAt (uint32_t effect, float x, float y, uint32_t plane, uint32_t seconds, uint32_t teamColor) {
    CCharData * world = CharWorld();
    // One log line covers both refusals: no world character to carry the effect, or a position
    // that is infinite or not a number.
    if (!world || !std::isfinite(x) || !std::isfinite(y)) {
        AvLog(2, "AvEffectAt: effect %u at (%g, %g) refused", effect, (double)x, (double)y);
        return;
    }
    // A longer duration is cut to the maximum and not refused. The type given to std::min makes
    // both arguments agree, whatever type the constant has.
    world->QueueEffectAt(effect, x, y, plane, std::min<uint32_t>(seconds, CHAR_EFFECT_AT_SECONDS_MAX), teamColor);
}

void AvCharSetGeometry (AgentId agent) {
    Queue(agent, "AvCharSetGeometry", CHAR_ACTION_SET_GEOMETRY);
}

void AvCharPickUp (AgentId agent, uint32_t value) {
    Queue(agent, "AvCharPickUp", CHAR_ACTION_PICK_UP, value);
}

void AvCharPlayEffectSequence (AgentId agent, uint32_t sequence, uint32_t value) {
    Queue(agent, "AvCharPlayEffectSequence", CHAR_ACTION_EFFECT_SEQUENCE, sequence, value);
}

void AvCharPlayEffectSequence2 (AgentId agent, uint32_t sequence, uint32_t value) {
    Queue(agent, "AvCharPlayEffectSequence2", CHAR_ACTION_EFFECT_SEQUENCE_2, sequence, value);
}

void AvCharEmote (AgentId agent, uint32_t sequence, unsigned variant, uint32_t flags) {
    // The words are not in parameter order: the flags go second and the variant third.
    Queue(agent, "AvCharEmote", CHAR_ACTION_EMOTE, sequence, flags, variant);
}

void AvCharCelebrate (AgentId agent, uint32_t level, uint32_t value) {
    // Here too the order is turned round: the value is the first word and the level the second.
    Queue(agent, "AvCharCelebrate", CHAR_ACTION_CELEBRATE, value, level);
}

void AvCharSkillAttack (AgentId agent, AgentId target, uint32_t skill) {
    Queue(agent, "AvCharSkillAttack", CHAR_ACTION_SKILL_ATTACK, target, 0, skill);
}

void AvCharCancelSkill (AgentId agent) {
    Queue(agent, "AvCharCancelSkill", CHAR_ACTION_SKILL_CANCEL);
}

void AvCharInterruptSkill (AgentId agent) {
    Queue(agent, "AvCharInterruptSkill", CHAR_ACTION_SKILL_INTERRUPT);
}

void AvCharSetCastTime (AgentId agent, float seconds) {
    // Both ends are allowed, so 0 and 60 pass and 60.5 is refused. The negated form also refuses a
    // NaN, which would fail both comparisons.
    if (!(seconds >= 0 && seconds <= 60)) {
        AvLog(2, "AvCharSetCastTime: agent %u, %g seconds refused", agent, (double)seconds);
        return;
    }
    uint32_t word;
    // The payload holds integer words, so the float's bits are copied and not converted; 2.5
    // seconds would otherwise arrive as 2.
    std::memcpy(&word, &seconds, sizeof word);
    Queue(agent, "AvCharSetCastTime", CHAR_ACTION_CAST_TIME, word);
}

void AvCharCast (AgentId agent, AgentId target, uint32_t skill) {
    // The skill is the second word here but the third in AvCharSkillAttack, so the two payloads
    // cannot be read by the same code.
    Queue(agent, "AvCharCast", CHAR_ACTION_CAST, target, skill);
}

void AvCharSetAttackInterval (AgentId agent, float interval, float modifier) {
    // Both values are set on the view directly and not through the action queue, so they do not
    // wait behind actions queued earlier.
    if (CCharData * view = ActionView(agent, "AvCharSetAttackInterval")) {
        view->SetAttackInterval(interval);
        view->SetAttackModifier(modifier);
    }
}

// The context is passed on as it is, so the caller must keep what it points to alive until the
// callback has run.
void AvCharBarrier (void (*callback)(void * context), void * context) {
    CharActionBarrier(callback, context);
}

void AvCharLevelUp (AgentId agent, uint8_t level) {
    // The new level is stored even for an agent without a view; only the showing of it needs one.
    // AvCharSetLevel does the storing alone.
    CharVisSetLevel(agent, level);
    if (CCharData * view = CharViewFind(agent))
        view->QueueLevelUp(level);
}

void AvCharHitResult (AgentId agent, AgentId attacker, uint32_t result) {
    if (CCharData * view = ActionView(agent, "AvCharHitResult"))
        view->QueueHitResult(attacker, result);
}

void AvCharEffect (AgentId agent, AgentId target, uint32_t effect) {
    if (CCharData * view = ActionView(agent, "AvCharEffect"))
        view->QueueEffectModel(target, effect);
}

// The value is signed and is only shown: no statistic is changed here.
void AvCharNumber (AgentId agent, int32_t value) {
    if (CCharData * view = ActionView(agent, "AvCharNumber"))
        view->QueueNumber(value);
}

void AvCharText (AgentId agent, uint32_t text) {
    // Plain text has no color of its own, so the color kind is 0; AvCharColorText passes one along
    // with a different effect code.
    if (CCharData * view = ActionView(agent, "AvCharText"))
        view->QueueText(CHAR_EFFECT_TEXT, 0, text);
}

void AvCharColorText (AgentId agent, uint32_t colorKind, uint32_t text) {
    if (CCharData * view = ActionView(agent, "AvCharColorText"))
        view->QueueText(CHAR_EFFECT_COLOR_TEXT, colorKind, text);
}

void AvCharShake (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharShake"))
        view->QueueShake();
}

void AvCharAura (AgentId agent, uint32_t aura, bool on) {
    if (CCharData * view = ActionView(agent, "AvCharAura"))
        view->QueueAura(aura, on);
}

void AvCharMark (AgentId agent, uint32_t id) {
    if (CCharData * view = ActionView(agent, "AvCharMark"))
        view->Mark(id);
}

void AvCharUnmark (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharUnmark"))
        view->Unmark();
}

void AvCharGlow (AgentId agent, uint32_t id) {
    if (CCharData * view = ActionView(agent, "AvCharGlow"))
        view->Glow(id);
}

void AvCharSetPartyMarker (AgentId agent, uint8_t marker) {
    if (CCharData * view = ActionView(agent, "AvCharSetPartyMarker"))
        view->QueuePartyMarker(marker);
}

uint8_t AvGetPartyMarker (AgentId agent) {
    const CCharData * view = CharViewFind(agent);
    return view ? view->GetPartyMarker() : 0;
}

void AvCharSetAllegiance (AgentId agent, uint8_t allegiance) {
    if (CCharData * view = ActionView(agent, "AvCharSetAllegiance"))
        view->QueueAllegiance(allegiance);
}

void AvCharKnockDown (AgentId agent, float seconds) {
    if (CCharData * view = ActionView(agent, "AvCharKnockDown"))
        view->QueueKnockDown(seconds);
}

void AvCharSetLevel (AgentId agent, uint8_t level) {
    CharVisSetLevel(agent, level);
}

void AvCharStatChange (AgentId agent, AgentId source, unsigned stat, float amount, uint32_t skill, uint32_t flags) {
    // A view shows the change in its turn; without one a view-only change
    // is not stored.
    CCharData * view = CharViewFind(agent);
    const float change = CharVisStatChange(agent, stat, amount, flags, !view);
    // Only a known statistic and a finite amount may enter the view's queue. The statistic is an
    // index below AV_CHAR_STATS, so a value equal to it is already out of range.
    if (view && stat < AV_CHAR_STATS && std::isfinite(amount))
        view->QueueStatChange(source, stat, amount, change, skill, flags);
}

void AvCharStatRates (AgentId agent, unsigned stat, float target, float rate) {
    CharVisSetStatRates(agent, stat, target, rate);
}

void AvCharSetStatCurrent (AgentId agent, unsigned stat, float fraction) {
    CharVisSetStatCurrent(agent, stat, fraction);
}

void AvCharSetStatMax (AgentId agent, unsigned stat, uint32_t maximum) {
    // A shown character keeps its amount across a new maximum (full on an
    // outpost); one without a view takes the value as it comes.
    const bool shown = CharViewFind(agent) != nullptr;
    CharVisSetStatMax(agent, stat, maximum, shown);
    // The refill needs the new maximum in place first, because it sets a fraction of it: 1 is
    // full. A shown character at 80 of 100 whose maximum becomes 120 keeps its 80 elsewhere and
    // has 120 on an outpost. A dead one is not filled up, nor is a maximum of 0.
    if (shown && maximum && stat < AV_CHAR_STATS && !(CharVisGetStatus(agent) & CHAR_STATUS_DEAD) && MissionCliGetMap() == MISSION_MAP_OUTPOST)
        CharVisSetStatCurrent(agent, stat, 1);
}

void AvCharSetStatRate (AgentId agent, unsigned stat, float rate) {
    CharVisSetStatRate(agent, stat, rate);
}

void AvCharEnergyChange (AgentId agent, unsigned stat, float amount) {
    if (stat != AV_CHAR_STAT_ENERGY) {
        AvLog(2, "AvCharEnergyChange: statistic %u refused", stat);
        return;
    }
    // This changes the stored energy alone: no effect is queued, so a view shows nothing in its
    // turn, unlike with AvCharStatChange.
    CharVisStatChange(agent, stat, amount, 0, false);
}

namespace {

// A character shown dead lets its items drop.
void DropsAtDeath (AgentId agent, uint32_t status) {
    // The test is on the status passed in, not on the stored one. A character that dies and is
    // destroyed later brings ItemOwnerGone here and again in AvDestroyChar, so that call must bear
    // being repeated for one owner.
    if ((status & CHAR_STATUS_DEAD) && CharViewFind(agent))
        ItemOwnerGone(agent);
}

} // namespace

// The stored status changes at once; a view shows it, and posts it, when
// its effect applies.
void AvCharSetStatus (AgentId agent, uint32_t status) {
    IAgentView::CCharData * view = CharViewFind(agent);
    // The last argument asks for the change to be posted now. That is right only without a view,
    // as then no queued effect will post it later; with a view it would be announced before it is
    // shown.
    CharVisSetStatus(agent, status, !view);
    if (view)
        view->QueueStatus(CHAR_EFFECT_STATUS_SET, status);
    DropsAtDeath(agent, status);
}

void AvCharChangeStatus (AgentId agent, uint32_t status, bool post) {
    IAgentView::CCharData * view = CharViewFind(agent);
    // The caller's post counts only for an agent without a view. With one, the effect is queued
    // whatever post says.
    CharVisChangeStatus(agent, status, post && !view);
    if (view)
        view->QueueStatus(CHAR_EFFECT_STATUS_CHANGE, status);
    DropsAtDeath(agent, status);
}

void AvCharSetGuild (AgentId agent, uint16_t guild) {
    const CharVisibleData * data = CharVisFind(agent);
    // The comparison must come before the store below, which may write to the very record data
    // points to; made afterwards it would find no difference. An agent with no stored data counts
    // as changed.
    const bool changed = !data || data->guild != guild;
    CharVisSetGuild(agent, guild);
    if (CCharData * view = CharViewFind(agent); view && changed)
        view->RefreshTeamColor();
}

void AvCharTransform (AgentId agent, uint32_t classId) {
    if (CCharData * view = ActionView(agent, "AvCharTransform"))
        view->Transform(classId);
}

void AvCharEndTransform (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharEndTransform"))
        view->EndTransform();
}

bool AvCharAppearanceCopy (AgentId agent, HModel * outModel, HHandle * outComposite) {
    *outModel = nullptr;
    *outComposite = nullptr;
    // Both outputs are already null at this point, so an agent without a view leaves the caller
    // with null handles and not with stale ones.
    CCharData * view = ActionView(agent, "AvCharAppearanceCopy");
    return view && view->CopyAppearance(outModel, outComposite);
}

void AvCharRefreshAppearance (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharRefreshAppearance"))
        view->RefreshAppearance();
}

void AvCharRefreshName (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharRefreshName"))
        view->RepostTag(view->GetFlags(), view->GetFlags(), true);
}

void AvCharRefreshHands (AgentId agent, bool clear) {
    // The view is tested once up front, so an agent without one gives a single log line and not a
    // further one for each hand.
    if (!ActionView(agent, "AvCharRefreshHands"))
        return;
    // The two slots are those AvCharEquip and AvCharUnequip accept. Clearing unequips both hands;
    // otherwise each hand takes the item the client holds for it, and a hand with item 0 gets no
    // action.
    for (unsigned slot = 0; slot < 2; ++slot) {
        if (clear)
            AvCharUnequip(agent, slot);
        else if (const uint16_t item = CharCliAgentGetHandItem(agent, slot))
            AvCharEquip(agent, slot, item);
    }
}

void AvCharShowCape (AgentId agent, bool on) {
    if (CCharData * view = ActionView(agent, "AvCharShowCape"))
        view->ShowCape(on);
}

void AvCharSetProfessions (AgentId agent, uint8_t primary, uint8_t secondary) {
    CharVisSetProfessions(agent, primary, secondary);
}

void AvCharSetTeamColor (AgentId agent, uint8_t color) {
    const CharVisibleData * data = CharVisFind(agent);
    // As with the guild, the old color is compared before it is overwritten, and a view is
    // refreshed only on a real change, so repeating the same color costs no refresh.
    const bool changed = !data || data->teamColor != color;
    CharVisSetTeamColor(agent, color);
    if (CCharData * view = CharViewFind(agent); view && changed)
        view->RefreshTeamColor();
}

uint8_t AvGetTeamColor (AgentId agent) {
    const CharVisibleData * data = CharVisFind(agent);
    return data ? data->teamColor : 0;
}

void AvCharFade (AgentId agent, float alpha, uint32_t milliseconds) {
    if (CCharData * view = ActionView(agent, "AvCharFade"))
        view->Fade(alpha, milliseconds);
}

void AvCharForceGuild (AgentId agent, uint16_t guild) {
    // Unlike AvCharSetGuild, this stores nothing without a view, and it refreshes the view even
    // when the guild is the one already stored.
    CCharData * view = ActionView(agent, "AvCharForceGuild");
    if (!view)
        return;
    CharVisSetGuild(agent, guild);
    view->RefreshTeamColor();
}

void AvCharSetPoseStyle (AgentId agent, uint8_t style) {
    CharVisSetPoseStyle(agent, style);
}

// Only the stored display data is reset by this call; no view is looked up or told.
void AvCharResetData (AgentId agent) {
    CharVisReset(agent);
}

void AvCharNoOp (AgentId) {}

// Character views.

void AvCreateChar (AgentId agent, uint32_t classKey) {
    AvCreateCharEx(agent, classKey, 0);
}

void AvCreateCharEx (AgentId agent, uint32_t classKey, uint32_t player) {
    // If no view comes of it, neither the selection nor the interface hears of the agent. The
    // allegiance is read from the client at this moment and given to the new view.
    if (!CharViewCreate(agent, classKey, CharCliAgentGetAllegiance(agent), player))
        return;
    SelectOnAgentCreated(agent);
    // The pointer argument carries the agent id itself, widened through uintptr_t, and must be
    // cast back and never dereferenced. The selection has been told first, so a listener that asks
    // for the target finds it up to date.
    FrameBroadcast(UI_MSG_AGENT_CREATED, reinterpret_cast<void *>(static_cast<uintptr_t>(agent)), nullptr);
}

void AvDestroyChar (AgentId agent) {
    if (IAgentView::CCharData * record = CharViewFind(agent)) {
        // The record is gone after this line; the clean-up below works from the id only.
        ManagerDestroyAgent(record);
        // Its pick-ups end with it and its drops start; the music
        // forgets its notes.
        ItemPickupDone(agent, false);
        ItemOwnerGone(agent);
        MusicForgetAgent(agent);
    }
    // This is sent even when the agent had no character view, so a listener must cope with an id
    // it never saw created. It comes after the clean-up, when the view can no longer be found.
    FrameBroadcast(UI_MSG_AGENT_DESTROYED, reinterpret_cast<void *>(static_cast<uintptr_t>(agent)), nullptr);
}

// The lookup is quiet on purpose of its use below: AvCharUpdatePartySideAll calls this for each id
// in range, and gadgets, items and gaps among them would fill the log.
void AvCharUpdatePartySide (AgentId agent) {
    if (IAgentView::CCharData * record = CharViewFind(agent))
        record->UpdatePartySide();
}

void AvCharUpdatePartySideAll () {
    const unsigned count = ManagerGetCount();
    for (AgentId agent = 1; agent < count; ++agent)
        AvCharUpdatePartySide(agent);
}

// What cinematic scripts play.

void AvCharPlayScripted (AgentId agent, uint32_t sequence, unsigned variant, bool looping) {
    if (CCharData * view = ActionView(agent, "AvCharPlayScripted"))
        view->PlayScripted(sequence, variant, looping);
}

void AvCharEndScripted (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharEndScripted"))
        view->EndScripted();
}

void AvCharDeformerStart (AgentId agent, uint32_t sequence, bool once) {
    if (CCharData * view = ActionView(agent, "AvCharDeformerStart"))
        view->DeformerStart(sequence, once);
}

void AvCharDeformerWeight (AgentId agent, uint32_t sequence, float weight) {
    if (CCharData * view = ActionView(agent, "AvCharDeformerWeight"))
        view->DeformerWeight(sequence, weight);
}

void AvCharDeformerStop (AgentId agent, uint32_t sequence) {
    if (CCharData * view = ActionView(agent, "AvCharDeformerStop"))
        view->DeformerStop(sequence);
}

void AvCharLipSyncStart (AgentId agent, HSound sound) {
    if (CCharData * view = ActionView(agent, "AvCharLipSyncStart"))
        view->LipSyncStart(sound);
}

void AvPlaySound (AgentId agent, const wchar_t sound[], uint32_t flags) {
    // The null test comes first, so the first character is read only from a real string. An empty
    // name is refused like a missing one.
    if (!sound || !sound[0]) {
        AvLog(2, "AvPlaySound: agent %u: a sound without a file refused", agent);
        return;
    }
    if (CCharData * view = ActionView(agent, "AvPlaySound"))
        view->PlaySound(sound, flags);
}

void AvCharLipSyncStop (AgentId agent) {
    if (CCharData * view = ActionView(agent, "AvCharLipSyncStop"))
        view->LipSyncStop();
}

void AvSetScale (AgentId agent, float scale, uint32_t) {
    // The model takes scales in (0, AV_SCALE_MAX).
    if (!(scale > 0 && scale < AV_SCALE_MAX)) {
        AvLog(2, "AvSetScale: scale %g of agent %u refused", (double)scale, agent);
        return;
    }
    // Any kind of record will do here, not just a character's, so gadgets and items can be scaled
    // too. The range test above has already turned away 0, negative scales and NaN.
    if (AvAgent * record = Needed(agent, "AvSetScale"))
        record->SetScale(scale, true);
}

void AvSetViewOption (AgentId agent, uint32_t) {
    (void)Needed(agent, "AvSetViewOption");
}
