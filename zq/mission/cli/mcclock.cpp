// The map's clock, feats, progress bars and configuration tables.
#include "zq/mission/cli/missionlocal.h"

#include "zq/mission/cli/mcwire.h"

#include "base/os/win32/osstr.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <cstring>

namespace {

constexpr unsigned FEATS_FRESH_MS = 60000;

wchar_t * DupOrNull (const wchar_t text[]) {
    return text && text[0] ? StrDup(text) : nullptr;
}

void PostClockChanged (const MissionClock * clock) {
    MissionMsgClock msg = { clock->clockFlags & 1, (clock->clockFlags >> 1) & 1, clock->caption };
    MissionCliPost(UI_MSG_MISSION_CLOCK_CHANGED, &msg);
}

void FreeFeat (Feat * feat) {
    if (!feat)
        return;
    MemFree(feat->pool);
    MemFree(feat);
}

void FreeFeats (FeatGroup * group) {
    for (Feat * feat : group->feats)
        FreeFeat(feat);
    group->feats.ArraySetCount(0);
}

FeatGroup * FindGroup (MissionContext * context, unsigned group, unsigned subgroup) {
    for (FeatGroup * g : context->feats)
        if (g->group == group && g->subgroup == subgroup)
            return g;
    return nullptr;
}

void FreeBar (ProgressBar * bar) {
    MemFree(bar->title);
    MemFree(bar->text);
    MemFree(bar);
}

ProgressBar * Bar (MissionContext * context, unsigned id) {
    return id < MISSION_PROGRESS_BARS ? context->progressById[id] : nullptr;
}

float FloatOf (uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void PostBar (uint32_t msgId, unsigned id) {
    uint32_t payload[1] = { id };
    MissionCliPost(msgId, payload);
}

ConfigEntry * FindConfig (TArray<ConfigEntry *> & table, const char name[]) {
    for (ConfigEntry * e : table)
        if (!StrCmp(e->name, name))
            return e;
    return nullptr;
}

ConfigEntry * ConfigFor (unsigned table, const wchar_t wideName[]) {
    char name[MISSION_CONFIG_NAME_CHARS];
    OsStrToAnsi(name, wideName, sizeof(name));
    TArray<ConfigEntry *> & entries = MissionCliContext()->config[table];
    if (ConfigEntry * e = FindConfig(entries, name))
        return e;
    if (entries.Count() >= MISSION_CONFIG_ENTRIES_MAX) {
        LogMsg(2, "Mission: configuration %s of table %u refused, it holds %u already", name, table + 1, MISSION_CONFIG_ENTRIES_MAX);
        return nullptr;
    }
    auto * e = static_cast<ConfigEntry *>(MemAlloc(sizeof(ConfigEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
    StrCopy(e->name, name, sizeof(e->name));
    entries.ArrayAdd(e);
    return e;
}

} // namespace

void MissionClockFree (MissionContext * context) {
    if (!context->clock)
        return;
    MemFree(context->clock->caption);
    MemFree(context->clock);
    context->clock = nullptr;
}

bool MissionCliGetClock (uint32_t * ms) {
    const MissionClock * clock = MissionCliContext()->clock;
    if (!clock) {
        *ms = 0;
        return false;
    }
    uint32_t elapsed = (clock->clockFlags & MISSION_CLOCK_RUNNING) ? TimeGetMs() - clock->time : clock->time;
    *ms = clock->limit ? (elapsed < clock->limit ? clock->limit - elapsed : 0) : elapsed;
    return true;
}

unsigned MissionCliOnClockRemove (void *, MsgConn *, const void *, unsigned) {
    MissionContext * context = MissionCliContext();
    if (!context->clock)
        return 1;
    MissionClockFree(context);
    MissionCliPost(UI_MSG_MISSION_CLOCK_REMOVED, nullptr);
    return 1;
}

unsigned MissionCliOnClockStart (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgClockStart))
        return 1;
    auto * m = static_cast<const McMsgClockStart *>(record);
    MissionContext * context = MissionCliContext();
    if (context->clock) {
        MissionCliPost(UI_MSG_MISSION_CLOCK_REMOVED, nullptr);
        MissionClockFree(context);
    }
    auto * clock = static_cast<MissionClock *>(MemAlloc(sizeof(MissionClock), MEM_FLAG_ZERO, __FILE__, __LINE__));
    clock->limit = m->limit;
    clock->clockFlags = m->flags | MISSION_CLOCK_RUNNING;
    clock->time = TimeGetMs() - m->elapsed;
    clock->caption = StrDup(m->caption);
    context->clock = clock;
    PostClockChanged(clock);
    return 1;
}

unsigned MissionCliOnClockValue (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    uint32_t value = static_cast<const McMsgValue *>(record)->value;
    MissionClock * clock = MissionCliContext()->clock;
    if (!clock)
        return 1;
    if (clock->clockFlags & MISSION_CLOCK_RUNNING) {
        uint32_t start = TimeGetMs() - value;
        if ((int32_t)(start - clock->time) <= 0)
            return 1;
        clock->time = start;
    } else {
        if (value == clock->time)
            return 1;
        clock->time = value;
    }
    PostClockChanged(clock);
    return 1;
}

unsigned MissionCliOnClockStop (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    MissionClock * clock = MissionCliContext()->clock;
    if (!clock)
        return 1;
    clock->clockFlags &= ~MISSION_CLOCK_RUNNING;
    clock->time = static_cast<const McMsgValue *>(record)->value;
    return 1;
}

unsigned MissionCliOnClockCaption (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgClockCaption))
        return 1;
    auto * m = static_cast<const McMsgClockCaption *>(record);
    MissionClock * clock = MissionCliContext()->clock;
    if (!clock)
        return 1;
    if (m->flag)
        clock->clockFlags |= 1;
    else
        clock->clockFlags &= ~1u;
    MemFree(clock->caption);
    clock->caption = StrDup(m->caption);
    PostClockChanged(clock);
    return 1;
}

void MissionFeatsReset (MissionContext * context) {
    for (FeatGroup * group : context->feats) {
        FreeFeats(group);
        group->~FeatGroup();
        MemFree(group);
    }
    context->feats.ArraySetAlloc(0, 0);
}

const Feat * MissionCliGetFeat (unsigned group, unsigned subgroup, unsigned slot) {
    FeatGroup * g = FindGroup(MissionCliContext(), group, subgroup);
    if (!g || slot >= g->feats.Count())
        return nullptr;
    return g->feats[slot];
}

void MissionCliRequestFeats (unsigned group, unsigned subgroup) {
    FeatGroup * g = FindGroup(MissionCliContext(), group, subgroup);
    if (g && g->completeTime && TimeGetMs() - g->completeTime < FEATS_FRESH_MS) {
        uint32_t payload[2] = { group, subgroup };
        MissionCliPost(UI_MSG_MISSION_FEATS_READY, payload);
        return;
    }
    MissionCliSendRecord(McMsgValue2{ MC_MSG_REQUEST_FEATS, group, subgroup });
}

unsigned MissionCliOnFeatAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    McMsgFeatAdd local;
    const McMsgFeatAdd * m = MissionCliArrayRecord(&local, record, bytes, offsetof(McMsgFeatAdd, names), sizeof(local.names[0]), &local.nameCount);
    if (!m)
        return 1;
    MissionContext * context = MissionCliContext();
    FeatGroup * group = FindGroup(context, m->group, m->subgroup);
    if (!group) {
        if (context->feats.Count() >= MISSION_FEAT_GROUPS_MAX) {
            LogMsg(2, "Mission: feat group %u/%u refused, %u groups are kept already", m->group, m->subgroup, MISSION_FEAT_GROUPS_MAX);
            return 1;
        }
        void * block = MemAlloc(sizeof(FeatGroup), MEM_FLAG_ZERO, __FILE__, __LINE__);
        group = new (block) FeatGroup();
        group->group = m->group;
        group->subgroup = m->subgroup;
        context->feats.ArrayAdd(group);
    }
    if (group->complete) {
        FreeFeats(group);
        group->complete = false;
    }
    unsigned nameCount = m->nameCount <= MISSION_FEAT_NAMES ? m->nameCount : MISSION_FEAT_NAMES;
    unsigned chars = StrLen(m->text) + 1;
    for (unsigned i = 0; i < nameCount; ++i)
        chars += StrLen(m->names[i]) + 1;
    auto * feat = static_cast<Feat *>(MemAlloc(sizeof(Feat), MEM_FLAG_ZERO, __FILE__, __LINE__));
    feat->group = m->group;
    feat->kind = m->kind;
    feat->subgroup = m->subgroup;
    feat->slot = m->slot;
    feat->value = m->value;
    feat->nameCount = nameCount;
    feat->pool = static_cast<wchar_t *>(MemAlloc(chars * sizeof(wchar_t), 0, __FILE__, __LINE__));
    wchar_t * at = feat->pool;
    auto put = [&at] (const wchar_t text[]) {
        unsigned n = StrLen(text) + 1;
        MemCopy(at, text, n * sizeof(wchar_t));
        const wchar_t * placed = at;
        at += n;
        return placed;
    };
    feat->text = put(m->text);
    for (unsigned i = 0; i < nameCount; ++i)
        feat->names[i] = put(m->names[i]);
    if (m->slot >= group->feats.Count()) {
        unsigned old = group->feats.Count();
        group->feats.ArraySetCount(m->slot + 1);
        for (unsigned i = old; i <= m->slot; ++i)
            group->feats[i] = nullptr;
    }
    // A feat stored over a filled slot replaces it.
    FreeFeat(group->feats[m->slot]);
    group->feats[m->slot] = feat;
    return 1;
}

unsigned MissionCliOnFeatsDone (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue2))
        return 1;
    auto * m = static_cast<const McMsgValue2 *>(record);
    FeatGroup * group = FindGroup(MissionCliContext(), m->a, m->b);
    if (!group)
        return 1;
    if (group->complete)
        FreeFeats(group);
    group->complete = true;
    group->completeTime = TimeGetMs();
    uint32_t payload[2] = { m->a, m->b };
    MissionCliPost(UI_MSG_MISSION_FEATS_READY, payload);
    return 1;
}

void MissionProgressReset (MissionContext * context) {
    for (ProgressBar * bar : context->progress)
        FreeBar(bar);
    context->progress.ArraySetCount(0);
    std::memset(context->progressById, 0, sizeof(context->progressById));
}

bool MissionCliGetProgress (unsigned barId, MissionProgress * out) {
    *out = {};
    const ProgressBar * bar = Bar(MissionCliContext(), barId);
    if (!bar)
        return false;
    *out = { bar->barId, bar->title, bar->text, bar->style, bar->rate, bar->fill, bar->valueA, bar->valueB };
    return true;
}

void MissionCliAdvanceProgress (float dt) {
    for (ProgressBar * bar : MissionCliContext()->progress) {
        float fill = bar->fill + dt * bar->rate;
        bar->fill = fill < 0.0f ? 0.0f : fill > 1.0f ? 1.0f
                                                     : fill;
    }
}

unsigned MissionCliOnProgressAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgProgressAdd))
        return 1;
    auto * m = static_cast<const McMsgProgressAdd *>(record);
    MissionContext * context = MissionCliContext();
    if (m->id >= MISSION_PROGRESS_BARS || context->progressById[m->id]) {
        LogMsg(2, "Mission: progress bar %u cannot be added", m->id);
        return 1;
    }
    auto * bar = static_cast<ProgressBar *>(MemAlloc(sizeof(ProgressBar), MEM_FLAG_ZERO, __FILE__, __LINE__));
    bar->barId = m->id;
    bar->title = DupOrNull(m->title);
    bar->text = DupOrNull(m->text);
    bar->style = (int8_t)(uint8_t)m->style;
    bar->rate = FloatOf(m->rate);
    bar->fill = FloatOf(m->fill);
    bar->valueA = m->valueA;
    bar->valueB = m->valueB;
    context->progressById[m->id] = bar;
    context->progress.ArrayAdd(bar);
    PostBar(UI_MSG_MISSION_PROGRESS_ADDED, m->id);
    return 1;
}

unsigned MissionCliOnProgressRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    unsigned id = static_cast<const McMsgValue *>(record)->value;
    MissionContext * context = MissionCliContext();
    ProgressBar * bar = Bar(context, id);
    if (!bar) {
        LogMsg(2, "Mission: progress bar %u to remove does not exist", id);
        return 1;
    }
    PostBar(UI_MSG_MISSION_PROGRESS_REMOVED, id);
    context->progressById[id] = nullptr;
    for (unsigned i = 0; i < context->progress.Count(); ++i) {
        if (context->progress[i] == bar) {
            context->progress.ArrayRemoveAt(i);
            break;
        }
    }
    FreeBar(bar);
    return 1;
}

unsigned MissionCliOnProgressUpdate (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgProgressUpdate))
        return 1;
    auto * m = static_cast<const McMsgProgressUpdate *>(record);
    ProgressBar * bar = Bar(MissionCliContext(), m->id);
    if (!bar) {
        LogMsg(2, "Mission: progress bar %u to update does not exist", m->id);
        return 1;
    }
    bar->style = (int8_t)(uint8_t)m->style;
    bar->rate = FloatOf(m->rate);
    bar->fill = FloatOf(m->fill);
    bar->valueA = m->valueA;
    bar->valueB = m->valueB;
    PostBar(UI_MSG_MISSION_PROGRESS_CHANGED, m->id);
    return 1;
}

unsigned MissionCliOnProgressTexts (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgProgressTexts))
        return 1;
    auto * m = static_cast<const McMsgProgressTexts *>(record);
    ProgressBar * bar = Bar(MissionCliContext(), m->id);
    if (!bar) {
        LogMsg(2, "Mission: progress bar %u to retitle does not exist", m->id);
        return 1;
    }
    MemFree(bar->title);
    MemFree(bar->text);
    bar->title = DupOrNull(m->title);
    bar->text = DupOrNull(m->text);
    PostBar(UI_MSG_MISSION_PROGRESS_CHANGED, m->id);
    return 1;
}

void MissionConfigReset (MissionContext * context) {
    for (TArray<ConfigEntry *> & table : context->config) {
        for (ConfigEntry * e : table) {
            MemFree(e->text);
            MemFree(e);
        }
        table.ArraySetAlloc(0, 0);
    }
}

unsigned MissionCliOnConfig1 (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes >= sizeof(McMsgConfigValue)) {
        auto * m = static_cast<const McMsgConfigValue *>(record);
        if (ConfigEntry * e = ConfigFor(0, m->name))
            e->value = m->value;
    }
    return 1;
}

unsigned MissionCliOnConfig2 (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes >= sizeof(McMsgConfigText)) {
        auto * m = static_cast<const McMsgConfigText *>(record);
        if (ConfigEntry * e = ConfigFor(1, m->name)) {
            MemFree(e->text);
            e->text = StrDup(m->text);
        }
    }
    return 1;
}

unsigned MissionCliOnConfig3 (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes >= sizeof(McMsgConfigValue)) {
        auto * m = static_cast<const McMsgConfigValue *>(record);
        if (ConfigEntry * e = ConfigFor(2, m->name))
            e->value = m->value;
    }
    return 1;
}

int MissionCliGetConfigInt (const char name[], int defaultValue) {
    uint32_t value;
    return MissionCliGetConfigValue(3, name, &value) ? (int)value : defaultValue;
}

bool MissionCliGetConfigValue (unsigned table, const char name[], uint32_t * value) {
    if (table != 1 && table != 3)
        return false;
    ConfigEntry * e = FindConfig(MissionCliContext()->config[table - 1], name);
    if (!e)
        return false;
    *value = e->value;
    return true;
}

const wchar_t * MissionCliGetConfigText (const char name[]) {
    ConfigEntry * e = FindConfig(MissionCliContext()->config[1], name);
    return e ? e->text : nullptr;
}
