// Effect models, spawned at once or once their file is downloaded.
#include "zq/agentview/aveffect.h"

#include "zq/agentview/avghost.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/agent/agent.h"
#include "engine/model/model.h"

#include "base/rtl/handle.h"

#include <deque>
#include <string>

namespace {

// The waiting models, oldest first; each keeps its file id and rebuilds
// the path when it tries again.
std::deque<AvEffectModel> s_pending;

// The model creation flag of an effect model, and the one its ghost flag
// 0x4 adds.
constexpr uint32_t EFFECT_MODEL_FLAG = 0x2;
constexpr uint32_t EFFECT_MODEL_FLAG_OWN = 0x8;
constexpr uint32_t EFFECT_GHOST_FLAG_OWN = 0x4;
constexpr uint32_t EFFECT_RENDER_FLAGS = 2;
constexpr uint32_t EFFECT_LINK_FLAGS = 3;
// File flag: the ghost is a beam that follows its agent.
constexpr uint32_t FILE_FLAG_BEAM = 0x200;
// Data flags.
constexpr uint32_t DATA_FLAG_FOLLOW = 0x10;
constexpr uint32_t DATA_FLAG_AIM = 0x20;
// Added to the ghost flags of each ghost Spawn makes, whatever the caller asked for.
constexpr uint32_t GHOST_FLAG_EFFECT = 0x2;

// Returns an owning string, so the path outlives the local buffer it is built in.
std::wstring PathOf (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

// Links the model to the owner's model and returns null, or wraps it in a ghost and returns that;
// null alone is thus no sign of failure. Both ways end by closing the handle opened here.
AvGhost * Spawn (const AvEffectModel & e, const wchar_t path[]) {
    AvAgent * owner = ManagerFindAgent(e.owner);
    // Tested before the model is created, so this return has no handle to close. A waiting effect
    // can also end here, when its owner has no view by the time its file comes.
    if (!owner && !(e.mode & AV_EFFECT_AT_POINT))
        return nullptr;
    const uint32_t flags = e.modelFlags | EFFECT_MODEL_FLAG | ((e.ghostFlags & EFFECT_GHOST_FLAG_OWN) ? EFFECT_MODEL_FLAG_OWN : 0);
    HModel model = ModelCreate(path, &e.point, flags, nullptr);
    ModelSetRenderFlags(model, EFFECT_RENDER_FLAGS);
    const uint32_t key = ModelGetDataId(model);
    const uint32_t fileFlags = ModelGetFileFlags(model);
    // An attachment needs all of these; if one fails, say the key is 0 or the file is a beam, the
    // effect still appears, as a ghost.
    if ((e.mode & AV_EFFECT_ATTACH) && key && !(fileFlags & FILE_FLAG_BEAM) && owner && owner->GetModel()) {
        // The pair key is not itself a link point: it stands for two others, and each of them gets
        // a model of its own.
        if (key == AV_EFFECT_KEY_PAIR) {
            HModel copy = ModelCreate(path, nullptr, e.modelFlags, nullptr);
            ModelSetRenderFlags(copy, EFFECT_RENDER_FLAGS);
            ModelLink(owner->GetModel(), AV_EFFECT_KEY_PAIR_FIRST, copy, EFFECT_LINK_FLAGS);
            ModelLink(owner->GetModel(), AV_EFFECT_KEY_PAIR_SECOND, model, EFFECT_LINK_FLAGS);
            HandleClose(copy);
        } else {
            ModelLink(owner->GetModel(), key, model, EFFECT_LINK_FLAGS);
        }
        HandleClose(model);
        return nullptr;
    }
    const uint32_t ghostFlags = e.ghostFlags | GHOST_FLAG_EFFECT;
    const uint32_t dataFlags = ModelGetDataFlags(model);
    AvGhost * ghost;
    if (e.mode & AV_EFFECT_AT_POINT) {
        ghost = AvGhostCreate(model, e.sequence, e.duration, e.point, ghostFlags);
    } else {
        ghost = AvGhostCreateOnAgent(model, e.sequence, e.duration, e.owner, ghostFlags);
        // Any one of the four is enough, but only in this branch: a ghost standing at a point is
        // not made to follow, even with AV_EFFECT_FOLLOW set.
        if ((e.mode & AV_EFFECT_FOLLOW) || (dataFlags & DATA_FLAG_FOLLOW) || (ghostFlags & GHOST_FLAG_WATER_EFFECT) || (fileFlags & FILE_FLAG_BEAM))
            AvGhostFollowAgent(ghost, e.owner);
    }
    // A target that is gone costs only the beam or the aim; the ghost is still spawned. The beam
    // flag is tested first, so a beam file with DATA_FLAG_AIM gets just the beam target.
    if (e.target && AgentIsValid(e.target)) {
        if (fileFlags & FILE_FLAG_BEAM)
            AvGhostSetBeamTarget(ghost, e.target);
        else if (dataFlags & DATA_FLAG_AIM)
            AvGhostSetAimTarget(ghost, e.target);
    }
    if (e.teamColor)
        AvGhostSetTeamColor(ghost, e.teamColor);
    // A model at a point may have no owner view to take a radius from; it then keeps its scale.
    if ((e.mode & AV_EFFECT_SCALE) && owner)
        AvGhostSetScale(ghost, owner->GetRadius() / 14);
    HandleClose(model);
    return ghost;
}

} // namespace

FileId AvEffectGetFile (uint32_t effectId) {
    const ConstEffectData & row = ConstEffectGetData(effectId);
    // The variant needs both a nonzero id in the row and a special client; otherwise the main file
    // is used.
    const FileId file = row.specialFileId && MissionCliIsSpecialClient() ? row.specialFileId : row.fileId;
    if (!file)
        AvLog(2, "Effect %u has no model", effectId);
    return file;
}

// The id wins when both an id and a name are given; the name is read only when the id is 0.
AvGhost * AvEffectSubmit (const AvEffectModel & effect) {
    if (!effect.fileId) {
        if (effect.fileName && effect.fileName[0])
            return Spawn(effect, effect.fileName);
        AvLog(2, "Effect model without a file refused");
        return nullptr;
    }
    // Refused before it can be queued, so AvEffectUpdatePending can build paths from waiting ids
    // without testing them again.
    if (effect.fileId > FILE_ID_PATH_MAX) {
        AvLog(2, "Effect model of file %u refused", effect.fileId);
        return nullptr;
    }
    const std::wstring path = PathOf(effect.fileId);
    if (ModelPreload(path.c_str()))
        return Spawn(effect, path.c_str());
    // Room is made before the push, so the list never exceeds the bound: with 256 waiting, the
    // front goes and the new one makes it 256 again.
    if (s_pending.size() >= AV_EFFECTS_PENDING_MAX) {
        AvLog(2, "Effect model %u still waiting for its file: dropped", s_pending.front().fileId);
        s_pending.pop_front();
    }
    AvEffectModel waiting = effect;
    // The name belongs to the caller and may be gone by the time the file comes; a waiting entry
    // is found by its id alone.
    waiting.fileName = nullptr;
    s_pending.push_back(waiting);
    return nullptr;
}

void AvEffectUpdatePending () {
    for (auto it = s_pending.begin(); it != s_pending.end();) {
        const std::wstring path = PathOf(it->fileId);
        if (!ModelPreload(path.c_str())) {
            ++it;
            // A file still missing does not hold up the entries behind it.
            continue;
        }
        // The erase destroys the element, so Spawn works on a copy. The iterator is kept across
        // Spawn, which therefore must not add to or remove from s_pending.
        const AvEffectModel effect = *it;
        it = s_pending.erase(it);
        Spawn(effect, path.c_str());
    }
}

// The agent must be a real id: 0 means no target, so passing 0 would drop each waiting model
// without one.
void AvEffectForgetAgent (AgentId agent) {
    for (auto it = s_pending.begin(); it != s_pending.end();)
        it = (it->owner == agent || it->target == agent) ? s_pending.erase(it) : it + 1;
}

unsigned AvEffectPendingCount () {
    return (unsigned)s_pending.size();
}

void AvEffectShutdown () {
    s_pending.clear();
    // Clearing alone may leave the deque holding its memory.
    s_pending.shrink_to_fit();
}
