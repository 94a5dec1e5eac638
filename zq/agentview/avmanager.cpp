// The registry of view records.
#include "zq/agentview/avmanager.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"

namespace {

TArray<AvAgent *> s_records;
TList<AvAgent> s_charList(LinkOffsetOf(&AvAgent::m_managerLink));
TList<AvAgent> s_otherList(LinkOffsetOf(&AvAgent::m_managerLink));

} // namespace

void ManagerAdd (AvAgent * record) {
    AgentId id = record->GetAgent();
    ASSERT(id);
    ASSERT(!ManagerFindAgent(id));
    if (id >= s_records.Count()) {
        unsigned old = s_records.Count();
        s_records.ArraySetCount(id + 1);
        for (unsigned i = old; i <= id; ++i)
            s_records[i] = nullptr;
    }
    s_records[id] = record;
    (record->GetType() == AV_TYPE_CHAR ? s_charList : s_otherList).ListLinkTail(record);
}

void ManagerDestroyAgent (AvAgent * record) {
    AgentId id = record->GetAgent();
    ASSERT(ManagerFindAgent(id) == record);
    record->Flush();
    record->m_managerLink.LinkUnlink();
    s_records[id] = nullptr;
    if (id + 1 == s_records.Count()) {
        unsigned count = id;
        while (count && !s_records[count - 1])
            --count;
        s_records.ArrayTruncate(count);
    }
    delete record;
}

AvAgent * ManagerFindAgent (AgentId agent) {
    return agent < s_records.Count() ? s_records[agent] : nullptr;
}

unsigned ManagerGetCount () {
    return s_records.Count();
}

void ManagerShutdown () {
    for (unsigned id = 0; id < s_records.Count(); ++id)
        if (AvAgent * record = s_records[id])
            ManagerDestroyAgent(record);
    s_records.ArraySetAlloc(0, 0);
}
