// The game view tests' double of the agent view (see gmavdouble.h); the
// calls the tests do not use answer for none, as the program's stand-in does.
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avpick.h"

#include "zq/agentview/av.h"

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include <map>

namespace {

// What the double knows of one agent. GmTestAgentSet fills it, the other GmTestAgentSet calls
// change single parts, and the Av getters read it back.
struct Agent {
    float position[3];
    float height;
    uint32_t status;
    uint32_t actionState;
    MathVec2 direction;
    MathVec3 velocity;
    uint32_t type;
    uint8_t allegiance;
    bool classFlag;
    uint8_t alpha;
    // Set by GmTestAgentSetStats. Until then the agent exists, but its energy and health are not
    // given out.
    bool known;
    // Indexed by AV_CHAR_STAT_ENERGY and AV_CHAR_STAT_HEALTH.
    CharStatInfo stats[2];
    uint8_t colorId;
    uint32_t nameColor;
    uint8_t level;
    uint8_t professions[2];
    unsigned playerId;
    // Stored as given, without a reference of its own, and not closed when the agent goes; the
    // test that set it has to keep it alive.
    HModel model;
    uint32_t comboState;
};

MathVec3 s_avEye, s_avTarget;
// Recorded by AvDraw as both coordinates when the camera's target cannot be projected.
constexpr float CAM_NONE = 1e9f;
unsigned s_focus;
unsigned s_target;
unsigned s_autoTarget;
unsigned s_hover;

// Logs the call as its name and number and answers 0, no agent. AvTargetNext(4) adds "next 4", so
// tests can compare both the calls and their order.
AgentId Call (const char name[], uint32_t mask) {
    GmTestTargetCalls().push_back(std::string(name) + " " + std::to_string(mask));
    return 0;
}

// A map ordered by id, so enumerations and boxes come in ascending order whatever the order of
// placing.
std::map<unsigned, Agent> & Agents () {
    static std::map<unsigned, Agent> s_agents;
    return s_agents;
}

// Looks up without inserting. The getters use this and not operator[], which would create an agent
// just by being asked about it.
const Agent * Find (unsigned agentId) {
    auto it = Agents().find(agentId);
    return it == Agents().end() ? nullptr : &it->second;
}

} // namespace

// Replaces the whole entry, so it has to come before the calls that set stats, look, player or
// model; placing an agent again drops all of those.
void GmTestAgentSet (unsigned agentId, const float position[3], float height, uint32_t status) {
    Agent agent = {};
    for (unsigned i = 0; i < 3; ++i)
        agent.position[i] = position[i];
    agent.height = height;
    agent.status = status;
    agent.direction = { 1.0f, 0.0f };
    // The value that AvIsCharView, AvGetNameColor and AvCharAppearanceCopy ask for, so a placed
    // agent passes them until GmTestAgentSetKind gives it another type.
    agent.type = 219;
    agent.allegiance = AV_ALLEGIANCE_NONE;
    agent.alpha = 255;
    // The same value AvGetLevel answers for an agent that does not exist.
    agent.level = 255;
    Agents()[agentId] = agent;
}
void GmTestAgentSetStats (unsigned agentId, const CharStatInfo & energy, const CharStatInfo & health) {
    // operator[] creates a zeroed entry for an id not placed yet. Such an agent is valid but has
    // type 0, so it does not count as a character.
    Agent & agent = Agents()[agentId];
    agent.known = true;
    agent.stats[AV_CHAR_STAT_ENERGY] = energy;
    agent.stats[AV_CHAR_STAT_HEALTH] = health;
}
void GmTestAgentSetLook (unsigned agentId, uint8_t colorId, uint32_t nameColor, uint8_t level, uint8_t primary, uint8_t secondary) {
    Agent & agent = Agents()[agentId];
    agent.colorId = colorId;
    agent.nameColor = nameColor;
    agent.level = level;
    agent.professions[0] = primary;
    agent.professions[1] = secondary;
}
void GmTestAgentSetFacing (unsigned agentId, float x, float y) {
    Agents()[agentId].direction = { x, y };
}
void GmTestAgentSetKind (unsigned agentId, uint32_t type, uint8_t allegiance, bool classFlag) {
    Agent & agent = Agents()[agentId];
    agent.type = type;
    agent.allegiance = allegiance;
    agent.classFlag = classFlag;
}
uint8_t GmTestAgentGetAlpha (unsigned agentId) {
    const Agent * agent = Find(agentId);
    // A placed agent starts at 255, so 0 means either that the agent is missing or that AvSetAlpha
    // faded it out.
    return agent ? agent->alpha : 0;
}
void GmTestSetFocusAgent (unsigned agentId) {
    s_focus = agentId;
}
namespace {
uint32_t s_focusMarker;
std::vector<uint16_t> s_footprints;
unsigned s_footprintDims[2];
} // namespace
void GmTestSetFocusMarker (uint32_t markerId) {
    s_focusMarker = markerId;
}
void GmTestSetFootprintGrid (unsigned width, unsigned height, const uint16_t cells[]) {
    // Copies the cells, so the caller's array may go afterwards; it must hold width * height
    // values, 6 for a grid of 3 by 2. The product is formed in size_t so that it does not wrap in
    // unsigned.
    s_footprints.assign(cells, cells + (size_t)width * height);
    s_footprintDims[0] = width;
    s_footprintDims[1] = height;
}
// One list shared by the targeting calls, so their relative order is kept. It is handed out by
// reference, and GmTestAgentClear empties it.
std::vector<std::string> & GmTestTargetCalls () {
    static std::vector<std::string> s_calls;
    return s_calls;
}
void GmTestSetAutoTarget (unsigned agentId) {
    s_autoTarget = agentId;
}

AgentId AvGetTarget () {
    // A target set by hand wins; with 0 there the automatic one shows through.
    return s_target ? s_target : s_autoTarget;
}
AgentId AvGetAutoTarget () {
    return s_autoTarget;
}
AgentId AvGetManualTarget () {
    return s_target;
}
AgentId AvGetHoverAgent () {
    return s_hover;
}
void AvSetTarget (AgentId agent) {
    s_target = agent;
    // Logged for 0 as well, so dropping the target appears as "target 0".
    Call("target", agent);
}
void AvSetTargetCursor (const AgentPoint & point) {
    // Only x is logged, without its fraction. It goes through int32_t because converting a
    // negative floating value straight to unsigned is undefined; -2 is logged as 4294967294.
    Call("cursor", (uint32_t)(int32_t)point.x);
}
void AvSetHoverAgent (AgentId agent) {
    s_hover = agent;
}

namespace {
// Entry 0 is the mask of AvSetTagAlwaysMask, entry 1 that of AvSetTagNearbyMask.
uint32_t s_tagMasks[2];
} // namespace
void AvSetTagAlwaysMask (uint32_t mask) {
    s_tagMasks[0] = mask;
}
void AvSetTagNearbyMask (uint32_t mask) {
    s_tagMasks[1] = mask;
}
uint32_t GmTestTagAlwaysMask () {
    return s_tagMasks[0];
}
uint32_t GmTestTagNearbyMask () {
    return s_tagMasks[1];
}
AgentId AvTargetNearest (uint32_t mask) {
    return Call("nearest", mask);
}
AgentId AvTargetNext (uint32_t mask) {
    return Call("next", mask);
}
AgentId AvTargetPrevious (uint32_t mask) {
    return Call("previous", mask);
}
AgentId AvTargetScreenNext (uint32_t mask) {
    return Call("screen-next", mask);
}
AgentId AvTargetScreenPrevious (uint32_t mask) {
    return Call("screen-previous", mask);
}
bool AvFilterTest (AgentId, uint32_t) {
    return false;
}
// Every placed agent counts as of every kind.
void AvEnumAgents (uint32_t, TArray<AgentId> * ids) {
    // Ids are appended to what the caller's array already holds.
    for (const auto & entry : Agents())
        ids->ArrayAdd(entry.first);
}
void AvQueryRect (const MathRect & rect, uint32_t, TArray<AgentId> * ids) {
    for (const auto & entry : Agents()) {
        const float * p = entry.second.position;
        // The edges count as inside, so an agent exactly at x1 or y1 is found. Height is ignored,
        // and so is the mask.
        if (p[0] >= rect.x0 && p[0] <= rect.x1 && p[1] >= rect.y0 && p[1] <= rect.y1)
            ids->ArrayAdd(entry.first);
    }
}

uint32_t AvGetType (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->type : 0;
}
void AvGetDirection (MathVec2 * out, AgentId agentId) {
    const Agent * agent = Find(agentId);
    *out = agent ? agent->direction : MathVec2{ 0.0f, 0.0f };
}
void AvGetVelocity (MathVec3 * out, AgentId agentId) {
    const Agent * agent = Find(agentId);
    *out = agent ? agent->velocity : MathVec3{ 0.0f, 0.0f, 0.0f };
}
void GmTestAgentSetVelocity (unsigned agentId, const MathVec3 & velocity) {
    Agents()[agentId].velocity = velocity;
}
void AvSetAlpha (AgentId agentId, uint8_t alpha) {
    // Unlike the test's setters this does not create an agent: fading an unknown id must not make
    // it valid.
    auto it = Agents().find(agentId);
    if (it != Agents().end())
        it->second.alpha = alpha;
}
AgentId AvGetFocusAgent () {
    return s_focus;
}
uint32_t AvGetFocusMarker () {
    return s_focusMarker;
}
const uint16_t * AvGetFootprintGrid (unsigned dims[2]) {
    dims[0] = s_footprintDims[0];
    dims[1] = s_footprintDims[1];
    // Without a grid the pointer is null, while the dimensions are still written.
    return s_footprints.empty() ? nullptr : s_footprints.data();
}
void AvGetHealth (AgentId agentId, CharStatInfo * out) {
    // Three outcomes: an agent with stats gives its health, a placed one without stats gives zeros
    // with its status, and a missing one gives zeros alone.
    const Agent * agent = Find(agentId);
    *out = {};
    if (agent && agent->known)
        *out = agent->stats[AV_CHAR_STAT_HEALTH];
    else if (agent)
        out->status = agent->status;
}
void AvGetEnergy (AgentId agentId, CharStatInfo * out) {
    // Without stats the result stays zero; unlike health, energy does not carry the agent's
    // status.
    const Agent * agent = Find(agentId);
    *out = {};
    if (agent && agent->known)
        *out = agent->stats[AV_CHAR_STAT_ENERGY];
}
bool AvIsCharKnown (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent && agent->known;
}
bool AvIsCharView (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent && agent->type == 219;
}
uint8_t AvGetColorId (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->colorId : 0;
}
bool AvGetNameColor (uint32_t * out, AgentId agentId) {
    const Agent * agent = Find(agentId);
    // On failure the output is left as it was, so callers have to test the result before using the
    // colour. A null output is accepted and fails.
    if (!agent || agent->type != 219 || !out)
        return false;
    *out = agent->nameColor;
    return true;
}
uint8_t AvGetLevel (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->level : 255;
}
void AvGetProfessions (AgentId agentId, uint8_t * primary, uint8_t * secondary) {
    const Agent * agent = Find(agentId);
    *primary = agent ? agent->professions[0] : 0;
    *secondary = agent ? agent->professions[1] : 0;
}
uint8_t AvGetAllegiance (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->allegiance : AV_ALLEGIANCE_NONE;
}
bool AvTestCharClassFlag (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent && agent->classFlag;
}
void GmTestAgentRemove (unsigned agentId) {
    Agents().erase(agentId);
}
// Brings agents, target ids, focus marker, footprint grid and target log back to empty. The
// records of drawing, picking and runs are separate and keep their contents.
void GmTestAgentClear () {
    Agents().clear();
    s_focus = s_target = s_autoTarget = s_hover = 0;
    s_focusMarker = 0;
    s_footprints.clear();
    s_footprintDims[0] = s_footprintDims[1] = 0;
    GmTestTargetCalls().clear();
}

bool AvValidate (AgentId agentId) {
    return Find(agentId) != nullptr;
}
void AvGetPosition (MathVec3 * out, AgentId agentId) {
    // A missing agent is reported at the origin, which a placed agent can share; AvValidate tells
    // the two apart.
    const Agent * agent = Find(agentId);
    *out = agent ? MathVec3{ agent->position[0], agent->position[1], agent->position[2] } : MathVec3{ 0, 0, 0 };
}
void AvGetPosition (unsigned agentId, float point[3]) {
    const Agent * agent = Find(agentId);
    for (unsigned i = 0; i < 3; ++i)
        point[i] = agent ? agent->position[i] : 0.0f;
}
float AvGetHeight (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->height : 0.0f;
}
// From here to AvCharUpdatePartySideAll the calls do nothing and leave no record, so a test cannot
// observe them through this double.
void AvCharPlayScripted (AgentId, uint32_t, unsigned, bool) {
}
void AvCharEndScripted (AgentId) {
}
void AvCharDeformerStart (AgentId, uint32_t, bool) {
}
void AvCharDeformerWeight (AgentId, uint32_t, float) {
}
void AvCharDeformerStop (AgentId, uint32_t) {
}
void AvCharLipSyncStart (AgentId, HSound) {
}
void AvCharLipSyncStop (AgentId) {
}
void AvPlaySound (AgentId, const wchar_t *, uint32_t) {
}
void AvSetScale (AgentId, float, uint32_t) {
}
void AvSetViewOption (AgentId, uint32_t) {
}
void AvEnterCinematic () {
}
void AvLeaveCinematic () {
}
void AvCreateGadget (AgentId, uint32_t) {
}
void AvDestroyGadget (AgentId) {
}
void AvGadgetReset (AgentId) {
}
void AvGadgetSetValue (AgentId, uint32_t) {
}
void AvGadgetSetTeam (AgentId, uint32_t) {
}
void AvGadgetActivate (AgentId, uint32_t) {
}
void AvGadgetDeactivate (AgentId, uint32_t) {
}
void AvGadgetSetDisabled (AgentId, bool) {
}
void AvMusicSetState (unsigned) {
}
void AvCharUpdatePartySide (AgentId) {
}
void AvCharUpdatePartySideAll () {
}
unsigned AvGetPlayerId (unsigned agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->playerId : 0;
}
void GmTestAgentSetPlayer (unsigned agentId, unsigned playerId) {
    Agents()[agentId].playerId = playerId;
}
HModel AvGetModel (AgentId agentId) {
    const Agent * agent = Find(agentId);
    // Hands out the stored handle without a new reference, so the caller must not close it;
    // AvCharAppearanceCopy is the one that gives a reference away.
    return agent ? agent->model : nullptr;
}
void GmTestAgentSetModel (unsigned agentId, HModel model) {
    Agents()[agentId].model = model;
}
bool AvCharAppearanceCopy (AgentId agentId, HModel * outModel, HHandle * outComposite) {
    *outModel = nullptr;
    *outComposite = nullptr;
    // Both outputs are cleared before this check, so they are null on failure. On success the
    // model is a duplicate that the caller has to close, and the composite stays null.
    const Agent * agent = Find(agentId);
    if (!agent || agent->type != 219 || !agent->model)
        return false;
    *outModel = HandleDuplicateAs(agent->model);
    return true;
}
uint32_t AvGetComboState (AgentId agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->comboState : 0;
}
void GmTestAgentSetComboState (unsigned agentId, uint32_t state) {
    Agents()[agentId].comboState = state;
}
uint32_t AvGetStatus (unsigned agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->status : 0;
}
uint32_t AvGetActionState (unsigned agentId) {
    const Agent * agent = Find(agentId);
    return agent ? agent->actionState : 0;
}
void GmTestAgentSetActionState (unsigned agentId, uint32_t state) {
    // Changes placed agents only; for an unknown id the call has no effect, where most other
    // setters would create an entry.
    auto it = Agents().find(agentId);
    if (it != Agents().end())
        it->second.actionState = state;
}

void AvSetCamera (const MathVec3 & eye, const MathVec3 & target) {
    // Kept for GmTestGetAvCamera and for AvDraw, which projects the target to find where it falls
    // on the screen.
    s_avEye = eye;
    s_avTarget = target;
}
void GmTestGetAvCamera (float eye[3], float target[3]) {
    eye[0] = s_avEye.x, eye[1] = s_avEye.y, eye[2] = s_avEye.z;
    target[0] = s_avTarget.x, target[1] = s_avTarget.y, target[2] = s_avTarget.z;
}

static unsigned s_pickAgent;
void GmTestSetPickAgent (unsigned agentId) {
    s_pickAgent = agentId;
}
std::vector<uint32_t> & GmTestPickMasks () {
    static std::vector<uint32_t> s_masks;
    return s_masks;
}
AgentId AvPickAgent (uint32_t mask, const MathVec2 &) {
    // The point is ignored and the mask is only logged, so the answer is the agent chosen with
    // GmTestSetPickAgent even if the mask would exclude it.
    GmTestPickMasks().push_back(mask);
    return s_pickAgent;
}

// Counts starts and stops and lists the time of each update, so a test can check that they pair up
// and what time was passed.
GmTestAvRun & GmTestAvRuns () {
    static GmTestAvRun s_runs;
    return s_runs;
}
void AvInitialize () {
    ++GmTestAvRuns().starts;
}
void AvShutdown () {
    ++GmTestAvRuns().stops;
}
void AvUpdate (float seconds) {
    GmTestAvRuns().updates.push_back(seconds);
}

std::vector<float> & GmTestDrawCalls () {
    static std::vector<float> s_draws;
    return s_draws;
}

namespace {
bool s_boxes;
// The double's own references to the models of the latest draw, held until the next AvDraw or
// until boxes are turned off.
std::vector<HGrModel> s_boxModels;
// Made when a colour is first needed and kept from frame to frame; null means not made yet.
HGrMaterial s_boxMaterials[4];

// Closes the double's references only. The duplicates given to callers are theirs to close, so a
// list from an earlier draw keeps its models.
void ReleaseBoxes () {
    for (HGrModel model : s_boxModels)
        HandleClose(model);
    s_boxModels.clear();
}

// A box 40 wide, as tall as the agent, standing on its place (world z
// grows downward), in one of four colours by agent id.
void AddBoxes (TArray<HGrModel> * list) {
    static const uint32_t colors[4] = { 0xff8080c0u, 0xffc08040u, 0xff40a060u, 0xffa04040u };
    for (const auto & [id, agent] : Agents()) {
        // A reference, so that a material made here stays in the table for the next frame. Agent 6
        // uses entry 6 % 4 = 2, as does agent 10.
        HGrMaterial & material = s_boxMaterials[id % 4];
        if (!material)
            material = GrMaterialCreateSolid(&colors[id % 4]);
        const float * p = agent.position;
        // 20 to each side gives the width of 40. With z growing downward the top is at the smaller
        // value: an agent at z 100 with height 60 spans 40 to 100.
        HGrGeoset box = GrGeosetCreateBox({ p[0] - 20, p[1] - 20, p[2] - agent.height }, { p[0] + 20, p[1] + 20, p[2] });
        if (!box)
            continue;
        HGrModel model = GrModelCreate(1, &box, &material, nullptr, nullptr);
        // Closed before the model is checked, so the box is released on the failure path too.
        HandleClose(box);
        if (!model)
            continue;
        // Placed by its vertices, seen through this frame's camera.
        GrTransformPush(GR_TRANSFORM_WORLD);
        // The vertices are already in world coordinates, so the model has to get an identity
        // transform or it would be moved a second time. The push and pop leave the caller's world
        // transform as it was.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
        GrModelBindTransform(model);
        s_boxModels.push_back(model);
        // As the agent view does: the caller owns a reference of its own.
        list->ArrayAdd(HandleDuplicateAs(model));
    }
}
} // namespace

void GmTestAgentSetBoxes (bool on) {
    // Turning boxes on only sets the flag, and the next AvDraw builds them. Turning them off
    // releases the models and materials at once.
    s_boxes = on;
    if (on)
        return;
    ReleaseBoxes();
    for (HGrMaterial & material : s_boxMaterials) {
        if (material)
            HandleClose(material);
        // Cleared so that AddBoxes makes the material again after boxes are turned back on and
        // does not use a closed handle.
        material = nullptr;
    }
}

// One entry for each AvDraw, at the same index as its time in GmTestDrawCalls.
std::vector<MathVec2> & GmTestDrawCentres () {
    static std::vector<MathVec2> s_centres;
    return s_centres;
}

void AvDraw (float seconds, TArray<HGrModel> * list, unsigned * first, unsigned * count) {
    GmTestDrawCalls().push_back(seconds);
    // A copy, because the transforms below work in place and s_avTarget must stay in world
    // coordinates.
    MathVec3 target = s_avTarget;
    GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &target);
    GrTransformPoints(GR_TRANSFORM_PROJECTION, false, 1, &target);
    // The projected point is divided by its z: (30, 15, 60) becomes (0.5, 0.25). A z of 0 has no
    // such point and is recorded as CAM_NONE.
    GmTestDrawCentres().push_back(target.z != 0 ? MathVec2{ target.x / target.z, target.y / target.z } : MathVec2{ CAM_NONE, CAM_NONE });
    *first = list->Count();
    // The previous draw's models go before new ones are made, also when boxes are off. The caller
    // then gets the range added here: a list of 5 with 3 boxes added has first 5 and count 3.
    ReleaseBoxes();
    if (s_boxes)
        AddBoxes(list);
    *count = list->Count() - *first;
}

// The shadow detail the options pages set and read back.
namespace {
int s_avShadowPref;
} // namespace
int AvGetPref (unsigned pref) {
    // Preference 0 is the one that is kept; others read as 0, and setting them has no effect.
    return pref == 0 ? s_avShadowPref : 0;
}
void AvSetPref (unsigned pref, int value) {
    if (pref == 0)
        s_avShadowPref = value;
}

std::vector<std::string> & GmTestCommandFlagCalls () {
    static std::vector<std::string> s_calls;
    return s_calls;
}
void AvSetCommandFlag (unsigned flag, const AgentPoint & position) {
    // Logged as flag, x, y and plane, the coordinates cut to whole numbers: flag 2 at (100.7,
    // -50.2) on plane 0 gives "set 2 100 -50 0".
    GmTestCommandFlagCalls().push_back("set " + std::to_string(flag) + " " + std::to_string((int)position.x) + " " + std::to_string((int)position.y) + " " + std::to_string(position.plane));
}
void AvClearCommandFlag (unsigned flag) {
    // Goes to the same list as the set calls, so a test sees in which order flags were set and
    // cleared.
    GmTestCommandFlagCalls().push_back("clear " + std::to_string(flag));
}

namespace {
bool s_agentsHidden;
} // namespace
void AvHideAgents () {
    // Only the flag changes: enumeration, picking and the boxes of AvDraw do not look at it, and
    // tests read it through GmTestAgentsHidden.
    s_agentsHidden = true;
}
void AvShowAgents () {
    s_agentsHidden = false;
}
bool GmTestAgentsHidden () {
    return s_agentsHidden;
}
