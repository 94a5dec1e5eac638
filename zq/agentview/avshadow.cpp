#include "zq/agentview/avshadow.h"

#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"

#include <algorithm>
#include <vector>

namespace {

struct GroupConfig {
    unsigned count;
    unsigned width;
    unsigned height;
};
// The one group of each detail level (count 0: blobs only).
const GroupConfig s_detailGroup[SHADOW_DETAIL_MAX + 1] = {
    { 0, 0, 0 },
    { 0, 0, 0 },
    { 1, 128, 128 },
    { 9, 128, 128 },
    { 32, 256, 256 },
};

struct Group {
    GroupConfig config;
    std::vector<int> m_freeIndices;
    unsigned promised = 0;
};

int s_detail = 0;
std::vector<Group> s_groups;
std::vector<ShadowObject *> s_shadows;
std::vector<ShadowObject *> s_transitionArray;

void RemoveFrom (std::vector<ShadowObject *> * list, ShadowObject * shadow) {
    auto it = std::find(list->begin(), list->end(), shadow);
    if (it == list->end())
        return;
    *it = list->back();
    list->pop_back();
}

void ReturnIndex (ShadowObject * s) {
    if (s->group >= 0 && s->index >= 0)
        s_groups[(size_t)s->group].m_freeIndices.push_back(s->index);
    s->index = -1;
}

int TakeIndex (int group) {
    if (group < 0)
        return -1;
    std::vector<int> & free = s_groups[(size_t)group].m_freeIndices;
    if (free.empty())
        return -1;
    int index = free.back();
    free.pop_back();
    return index;
}

void AllocateGroups (int level) {
    s_groups.clear();
    const GroupConfig & c = s_detailGroup[level];
    if (c.count == 0)
        return;
    Group g;
    g.config = c;
    for (unsigned i = 0; i < c.count; ++i)
        g.m_freeIndices.push_back((int)i);
    s_groups.push_back(g);
}

void ClearTransitions () {
    for (ShadowObject * s : s_transitionArray) {
        s->pendingGroup = -1;
        s->m_inProximityTransition = false;
        s->alpha = 1;
        s->fadeRate = 0;
    }
    s_transitionArray.clear();
    for (Group & g : s_groups)
        g.promised = 0;
}

// The shadow list, nearest first (focus shadows count 0).
std::vector<ShadowObject *> SortedByDistance (const MathVec3 & point) {
    std::vector<std::pair<float, ShadowObject *>> keyed;
    keyed.reserve(s_shadows.size());
    for (ShadowObject * s : s_shadows) {
        const MathVec3 d = MathSub3(s->position, point);
        keyed.push_back({ s->focus ? 0 : d.x * d.x + d.y * d.y + d.z * d.z + 0.0001f, s });
    }
    std::stable_sort(keyed.begin(), keyed.end(), [] (const auto & a, const auto & b) { return a.first < b.first; });
    std::vector<ShadowObject *> out;
    for (auto & k : keyed)
        out.push_back(k.second);
    return out;
}

// The group each sorted shadow is handed (-1: none).
std::vector<int> HandOut (const std::vector<ShadowObject *> & sorted) {
    std::vector<int> target(sorted.size(), -1);
    size_t next = 0;
    for (size_t g = 0; g < s_groups.size(); ++g)
        for (unsigned n = 0; n < s_groups[g].config.count && next < sorted.size(); ++n)
            target[next++] = (int)g;
    return target;
}

} // namespace

float ShadowClampSunElevation (float radians) {
    return std::clamp(radians, SHADOW_SUN_MIN, SHADOW_SUN_MAX);
}

void ShadowSetDetail (int level) {
    if (level < 0 || level > SHADOW_DETAIL_MAX) {
        AvLog(2, "Shadow detail %d outside 0..%d: clamped", level, SHADOW_DETAIL_MAX);
        level = std::clamp(level, 0, SHADOW_DETAIL_MAX);
    }
    if (level == s_detail)
        return;
    const bool sameGroups = s_detailGroup[level].count == s_detailGroup[s_detail].count && s_detailGroup[level].width == s_detailGroup[s_detail].width;
    s_detail = level;
    if (sameGroups)
        return;
    for (ShadowObject * s : s_shadows) {
        if (s->group < 0)
            continue;
        ReturnIndex(s);
        s->group = -1;
        s->reset = true;
    }
    ClearTransitions();
    AllocateGroups(level);
}

int ShadowGetDetail () {
    return s_detail;
}

unsigned ShadowGetGroupCapacity () {
    unsigned n = 0;
    for (const Group & g : s_groups)
        n += g.config.count;
    return n;
}

HShadow ShadowCreate (HModel model, const MathVec3 & position, bool focus) {
    ShadowObject * s = new ShadowObject;
    s->position = position;
    s->focus = focus;
    float width = 0, top = 0, bottom = 0;
    ModelGetAxisBounds(model, 0, &width, &top, &bottom);
    const float scale = ModelGetScale(model);
    s->large = width * scale >= SHADOW_LARGE_WIDTH || (top - bottom) * scale >= SHADOW_LARGE_HEIGHT;
    if (s->large)
        return s;
    for (size_t g = 0; g < s_groups.size(); ++g) {
        if (s_groups[g].m_freeIndices.size() > s_groups[g].promised) {
            s->group = (int)g;
            s->index = TakeIndex((int)g);
            break;
        }
    }
    s_shadows.push_back(s);
    if (focus)
        ShadowAssignGroups(position);
    return s;
}

void ShadowDestroy (HShadow shadow) {
    if (!shadow)
        return;
    ReturnIndex(shadow);
    if (shadow->m_inProximityTransition && shadow->pendingGroup >= 0 && s_groups[(size_t)shadow->pendingGroup].promised)
        --s_groups[(size_t)shadow->pendingGroup].promised;
    RemoveFrom(&s_shadows, shadow);
    RemoveFrom(&s_transitionArray, shadow);
    delete shadow;
}

float ShadowUpdate (HShadow s, const MathVec3 & position, float seconds, float cameraDistance) {
    s->position = position;
    float strength = 1;
    if (cameraDistance > SHADOW_FADE_START) {
        const float range = s_detail == SHADOW_DETAIL_MAX ? SHADOW_RANGE_FULL : SHADOW_RANGE;
        strength = std::max(0.0f, (range - cameraDistance) / (range - SHADOW_FADE_START));
    }
    if (s->fadeRate != 0) {
        s->alpha = std::clamp(s->alpha - s->fadeRate * seconds, 0.0f, 1.0f);
        strength = std::min(strength, s->alpha);
        if (s->alpha == 0 || s->alpha == 1)
            s->fadeRate = 0;
        if (s->m_inProximityTransition && s->alpha == 0)
            s->m_inProximityTransition = false;
    }
    return strength;
}

void ShadowFadeOut (HShadow s, float seconds) {
    s->alpha = 1;
    s->fadeRate = seconds > 0 ? 1 / seconds : 0;
}

void ShadowFocusStep (AgentId focus) {
    MathVec3 point = {};
    if (const AvAgent * record = ManagerFindAgent(focus))
        point = record->GetPosition();
    if (!s_shadows.empty() && s_transitionArray.empty())
        ShadowProximityStart(point);
}

void ShadowProximityStart (const MathVec3 & point) {
    const std::vector<ShadowObject *> sorted = SortedByDistance(point);
    const std::vector<int> target = HandOut(sorted);
    for (size_t i = 0; i < sorted.size(); ++i) {
        ShadowObject * s = sorted[i];
        if (s->group == target[i])
            continue;
        s->m_inProximityTransition = true;
        s->alpha = 1;
        s->fadeRate = SHADOW_TRANSITION_RATE;
        s->pendingGroup = target[i];
        if (target[i] >= 0)
            ++s_groups[(size_t)target[i]].promised;
        s_transitionArray.push_back(s);
    }
}

void ShadowProximityFinish () {
    if (s_transitionArray.empty() || s_transitionArray.front()->m_inProximityTransition)
        return;
    for (ShadowObject * s : s_transitionArray) {
        ReturnIndex(s);
        s->reset = true;
    }
    for (ShadowObject * s : s_transitionArray) {
        s->index = TakeIndex(s->pendingGroup);
        s->group = s->index >= 0 ? s->pendingGroup : -1;
        s->pendingGroup = -1;
        s->alpha = 0;
        s->fadeRate = -SHADOW_TRANSITION_RATE;
        s->reset = s->group < 0;
        s->m_inProximityTransition = false;
    }
    s_transitionArray.clear();
    for (Group & g : s_groups)
        g.promised = 0;
}

void ShadowAssignGroups (const MathVec3 & point) {
    ClearTransitions();
    const std::vector<ShadowObject *> sorted = SortedByDistance(point);
    const std::vector<int> target = HandOut(sorted);
    std::vector<std::pair<ShadowObject *, int>> moved;
    for (size_t i = 0; i < sorted.size(); ++i) {
        ShadowObject * s = sorted[i];
        if (s->group == target[i])
            continue;
        if (s->group < 0)
            s->reset = true;
        ReturnIndex(s);
        s->group = -1;
        if (target[i] < 0)
            s->reset = true;
        else
            moved.push_back({ s, target[i] });
    }
    for (auto & [s, group] : moved) {
        s->index = TakeIndex(group);
        s->group = s->index >= 0 ? group : -1;
    }
}

bool ShadowIsProjected (HShadow shadow) {
    return shadow->index >= 0;
}

void ShadowShutdown () {
    ClearTransitions();
    // The shadows stay their owners' to destroy.
    s_shadows.clear();
    s_groups.clear();
    s_detail = 0;
}
