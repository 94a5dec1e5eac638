// The notification queue: agent events reach the modules that own the
// agents, in two buffers, so that what a notify function posts is delivered
// in the next pass.
#include "engine/agent/agint.h"

void AgentNotifyRegister (AgentId agent, AgentNotifyFunc func, void * ownerData) {
    ASSERT(agent);
    TArray<AgentNotifyEntry> & entries = AgentCtx().notifyQueue.entries;
    if (entries.Count() <= agent) {
        const unsigned old = entries.Count();
        entries.ArraySetCount(agent + 1);
        for (unsigned i = old; i <= agent; ++i)
            entries[i] = {};
    }
    entries[agent] = { func, ownerData };
}

void AgentNotifyUnregister (AgentId agent) {
    TArray<AgentNotifyEntry> & entries = AgentCtx().notifyQueue.entries;
    if (agent < entries.Count())
        entries[agent] = {};
}

namespace {

AgentNotifyEntry EntryOf (AgentId agent) {
    const TArray<AgentNotifyEntry> & entries = AgentCtx().notifyQueue.entries;
    return agent < entries.Count() ? entries[agent] : AgentNotifyEntry{};
}

} // namespace

void AgentNotifyPost (uint32_t code, AgentId agent, AgentId other, uint32_t value) {
    ASSERT(agent);
    AgentContext & ctx = AgentCtx();
    const Agent * a = AgentFind(WORLD_SYNC, agent);
    const Agent * b = other ? AgentFind(WORLD_SYNC, other) : nullptr;
    if (!a || (a->m_flags & INTERNAL_FLAG_DESTROYING) || (b && (b->m_flags & INTERNAL_FLAG_DESTROYING)))
        return;
    const AgentNotifyEntry entry = EntryOf(agent);
    // An owner without a notify function hears nothing of its agents; the
    // removal is still queued (to nobody) so that the records are deleted.
    if (!entry.func && code != AGENT_NOTIFY_REMOVED)
        return;
    AgentNotifyRecord record;
    record.func = entry.func;
    record.notify.code = code;
    record.notify.agent = agent;
    record.notify.agentDef = a->m_definition;
    record.notify.ownerData = entry.ownerData;
    record.notify.other = b ? other : 0;
    record.notify.otherDef = b ? b->m_definition : 0;
    record.notify.otherOwnerData = b ? EntryOf(other).ownerData : nullptr;
    record.notify.value = value;
    AgentNotifyQueue & queue = ctx.notifyQueue;
    queue.buffers[queue.posting].ArrayAdd(record);
}

void AgentNotifyDispatch () {
    AgentNotifyQueue & queue = AgentCtx().notifyQueue;
    for (unsigned pass = 0; pass < 2; ++pass) {
        if (!queue.buffers[queue.posting].Count())
            return;
        // What was posted is delivered; posts made meanwhile go to the
        // other buffer, for the next pass.
        queue.posting ^= 1;
        TArray<AgentNotifyRecord> & deliver = queue.buffers[queue.posting ^ 1];
        for (unsigned i = 0; i < deliver.Count(); ++i) {
            const AgentNotifyRecord record = deliver[i];
            if (record.func)
                record.func(record.notify);
            if (record.notify.code == AGENT_NOTIFY_REMOVED)
                AgentDelete(record.notify.agent);
        }
        deliver.ArrayTruncate(0);
    }
}

bool AgentNotifyIsEmpty () {
    const AgentNotifyQueue & queue = AgentCtx().notifyQueue;
    return !queue.buffers[0].Count() && !queue.buffers[1].Count();
}
