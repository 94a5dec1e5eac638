// Party search: the advertisements here, the own one and the pending
// relations between the own advertisement and the others.
#include "zq/party/cli/partylocal.h"
#include "zq/party/cli/partywire.h"

#include "net/msg/msg.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cstring>

namespace {

PartySearchState & Search () {
    return PartyCliContext()->search;
}

// Gives null both for an id beyond the list and for a slot whose entry was removed, so callers
// need a single check.
PartySearchEntry * Entry (unsigned id) {
    TArray<PartySearchEntry *> & entries = Search().entries;
    return id < entries.Count() ? entries[id] : nullptr;
}

// The array grows only as bits are set, so an id past its end counts as not set. Count is in words
// of 32 bits: id 5000 needs word 156.
bool Test (const CBitArray & bits, unsigned id) {
    return id / 32 < bits.Count() && bits.BitArrayTest(id);
}

void Clear (CBitArray * bits, unsigned id) {
    if (id / 32 < bits->Count())
        bits->BitArrayClearBit(id);
}

} // namespace

// Frees the entries, so pointers handed out by PartyCliSearchGet or in posts are dead afterwards.
// The own id and the relation bits are not touched here.
void PartyCliSearchClear () {
    for (PartySearchEntry *& e : Search().entries) {
        MemFree(e);
        e = nullptr;
    }
    Search().entries.ArraySetCount(0);
}

uint32_t PartyCliSearchGetOwnId () {
    return Search().ownId;
}

const PartySearchEntry * PartyCliSearchGet (unsigned searchId) {
    return Entry(searchId);
}

// Start with the cursor at 0 and repeat until null. Empty slots are skipped: with entries 1, 2 and
// 40 the cursor stands at 2, 3 and 41 after each result.
const PartySearchEntry * PartyCliSearchEnum (unsigned * cursor) {
    TArray<PartySearchEntry *> & entries = Search().entries;
    while (*cursor < entries.Count())
        if (PartySearchEntry * e = entries[(*cursor)++])
            return e;
    return nullptr;
}

bool PartyCliSearchTestOutgoing (unsigned searchId) {
    return Test(Search().outgoing, searchId);
}
bool PartyCliSearchTestIncoming (unsigned searchId) {
    return Test(Search().incoming, searchId);
}

void PartyCliSearchPost (unsigned mode, const wchar_t description[], unsigned searchId) {
    if (!(PartyCliContext()->client.flags & PARTY_FLAG_ACTIONS))
        return;
    struct {
        uint32_t code;
        uint32_t mode;
        wchar_t description[32];
        // An id without an entry is sent as 0, so the message never names an advertisement unknown
        // here.
        uint32_t searchId;
    } m = { PC_MSG_SEARCH_POST, mode, {}, Entry(searchId) ? searchId : 0 };
    StrCopy(m.description, description ? description : L"", 32);
    PartyCliSend(&m, sizeof(m));
}

void PartyCliSearchSendB4 (unsigned searchId) {
    if (Entry(searchId)) {
        PsMsgValue m = { PC_MSG_SEARCH_B4, searchId };
        PartyCliSend(&m, sizeof(m));
    }
}
void PartyCliSearchSendB5 (unsigned searchId) {
    if (Entry(searchId)) {
        PsMsgValue m = { PC_MSG_SEARCH_B5, searchId };
        PartyCliSend(&m, sizeof(m));
    }
}
void PartyCliSearchSendB6 (unsigned value) {
    // Own id 0 means there is no own advertisement. The value itself is sent unchecked.
    if (Search().ownId) {
        PsMsgValue m = { PC_MSG_SEARCH_B6, value };
        PartyCliSend(&m, sizeof(m));
    }
}

unsigned PartyCliOnSearchRelate (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgTwo>(record, bytes);
    PartySearchState & s = Search();
    // Both ends must be known entries. Otherwise a bit could be set for an id that
    // PartyCliOnSearchRemove would refuse to handle and so never clear.
    if (!Entry(m.a) || !Entry(m.b))
        return 1;
    // The side on which the own id stands gives the direction: first means outgoing, second
    // incoming. The bit is stored under the other entry's id.
    if (m.a == s.ownId) {
        s.outgoing.BitArraySetBit(m.b);
        PartyCliPost(UI_MSG_PARTY_SEARCH_REQUEST_SENT, { m.b });
    } else if (m.b == s.ownId) {
        s.incoming.BitArraySetBit(m.a);
        PartyCliPost(UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, { m.a, m.b });
    }
    return 1;
}

unsigned PartyCliOnSearchUnrelate (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgTwo>(record, bytes);
    PartySearchState & s = Search();
    if (!Entry(m.a) || !Entry(m.b))
        return 1;
    if (m.a == s.ownId) {
        Clear(&s.outgoing, m.b);
        // Posted whether or not the bit was set, so a receiver may be told of a clearing it had no
        // request for.
        PartyCliPost(UI_MSG_PARTY_SEARCH_REQUEST_CLEARED, { m.b });
    } else if (m.b == s.ownId) {
        Clear(&s.incoming, m.a);
        PartyCliPost(UI_MSG_PARTY_SEARCH_REQUEST_CLEARED, { m.a });
    }
    return 1;
}

unsigned PartyCliOnSearchEntry (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgSearchEntry>(record, bytes);
    TArray<PartySearchEntry *> & entries = Search().entries;
    // The id is the index, so the list is filled with empty slots up to it: id 40 in a list of 3
    // adds 38 slots.
    while (entries.Count() <= m.id)
        entries.ArrayAdd(nullptr);
    // This reference points into the array, so it must be taken after the growth above, which may
    // move the storage.
    PartySearchEntry *& e = entries[m.id];
    bool created = !e;
    // Each entry has its own allocation and is updated in place. Its address therefore survives
    // both list growth and later messages for the same id.
    if (created)
        e = static_cast<PartySearchEntry *>(MemAlloc(sizeof(PartySearchEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
    e->searchId = m.id;
    e->mode = m.mode;
    e->value7 = m.value7;
    e->value2 = m.value2;
    e->value3 = m.value3;
    e->value4 = m.value4;
    e->value5 = m.value5;
    StrCopy(e->description, m.description, 32);
    StrCopy(e->name, m.name, 20);
    e->value10 = m.value10;
    e->value11 = m.value11;
    e->value12 = m.value12;
    e->value13 = m.value13;
    if (created)
        PartyCliPost(UI_MSG_PARTY_SEARCH_ENTRY_ADDED, { (uintptr_t)e, e->value2, e->value3, e->value4, e->value5, e->mode, e->value7, (uintptr_t)e->description, (uintptr_t)e->name, (uintptr_t)&e->value10, e->value12, e->value13 });
    else
        PartyCliPost(UI_MSG_PARTY_SEARCH_ENTRY_UPDATED, { (uintptr_t)e, PARTY_SEARCH_CHANGED_ALL });
    return 1;
}

unsigned PartyCliOnSearchOwn (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgValue>(record, bytes);
    PartySearchState & s = Search();
    s.ownId = m.value;
    // The relations were relative to the previous own advertisement, so they are dropped whenever
    // the own id is set, even to the same value.
    s.outgoing.ArraySetCount(0);
    s.incoming.ArraySetCount(0);
    PartyCliPost(UI_MSG_PARTY_SEARCH_OWN_ID, { m.value });
    return 1;
}

unsigned PartyCliOnSearchRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgValue>(record, bytes);
    PartySearchState & s = Search();
    PartySearchEntry * e = Entry(m.value);
    if (!e) {
        LogMsg(2, "Party: search entry %u to remove is not known", m.value);
        return 1;
    }
    // The bits must go with the entry, or a later advertisement under the same id would inherit
    // the old relation.
    if (Test(s.outgoing, m.value) || Test(s.incoming, m.value)) {
        Clear(&s.outgoing, m.value);
        Clear(&s.incoming, m.value);
        PartyCliPost(UI_MSG_PARTY_SEARCH_REQUEST_CLEARED, { m.value });
    }
    MemFree(e);
    // The slot is emptied but kept, since removing it would shift the ids of all later entries.
    // The post below carries only the id, as the entry is already freed.
    s.entries[m.value] = nullptr;
    PartyCliPost(UI_MSG_PARTY_SEARCH_ENTRY_REMOVED, { m.value });
    return 1;
}

unsigned PartyCliOnSearchValues (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgThree>(record, bytes);
    // Only an id past the end is logged; an empty slot within the list is passed over silently.
    if (m.a >= Search().entries.Count())
        LogMsg(2, "Party: search entry %u is beyond the list", m.a);
    if (PartySearchEntry * e = Entry(m.a)) {
        e->value4 = m.b;
        e->value5 = m.c;
        // Posted even if both values are the same as before, unlike the mode handler below.
        PartyCliPost(UI_MSG_PARTY_SEARCH_ENTRY_UPDATED, { (uintptr_t)e, PARTY_SEARCH_CHANGED_VALUES });
    }
    return 1;
}

unsigned PartyCliOnSearchMode (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgThree>(record, bytes);
    if (m.a >= Search().entries.Count())
        LogMsg(2, "Party: search entry %u is beyond the list", m.a);
    if (PartySearchEntry * e = Entry(m.a)) {
        // Must be computed before the fields are overwritten. From mode 5 and value7 6, a message
        // with 7 and 6 yields only the mode bit, and one with 5 and 6 yields 0 and no post.
        uint32_t mask = (e->mode != m.b ? PARTY_SEARCH_CHANGED_MODE : 0) | (e->value7 != m.c ? PARTY_SEARCH_CHANGED_VALUE7 : 0);
        e->mode = m.b;
        e->value7 = m.c;
        if (mask)
            PartyCliPost(UI_MSG_PARTY_SEARCH_ENTRY_UPDATED, { (uintptr_t)e, mask });
    }
    return 1;
}
