/*
 * Holds the table of contacts and changes it from two sides: calls from the client and records
 * from the server. A call on a server-kept entry sends a request through the Gc functions and
 * leaves its category and names as they are. The answer arrives in FriendCliOnNetEvent, which
 * checks the record's size and names, copies it and passes it to a handler that alters s_table and
 * broadcasts the result. Calls on client-only entries skip that round trip and alter the table at
 * once. FriendCliStart must run with an active event context, or no record reaches the handlers.
 */
#include "zq/friend/friend.h"

#include "engine/frame/frame.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"

#include "engine/text/text.h"

#include "net/msg/msgrecord.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The chat channel of the friends list's error notices.
constexpr unsigned FRIEND_CHAT_CHANNEL = 7;
// TextEncodeFormat's code of a literal text parameter.
constexpr unsigned FMT_LITERAL1 = 7;

// An all-zero GUID means "not known": such a GUID is neither indexed nor found, so entries without
// one don't match each other.
bool GuidIsZero (const uint32_t guid[4]) {
    return !(guid[0] | guid[1] | guid[2] | guid[3]);
}

// Takes the 16 raw bytes as characters for use as a map key. The explicit length matters, since a
// GUID may hold zero characters that would otherwise end the string early.
std::wstring GuidKey (const uint32_t guid[4]) {
    return std::wstring(reinterpret_cast<const wchar_t *>(guid), 16 / sizeof(wchar_t));
}

// The category as sent to the server: 0, 1 and 2 go unchanged, while 3 and 4 both become 3, so the
// server is not told which client-only category was meant.
unsigned CategoryCode (unsigned category) {
    return category <= FRIEND_CATEGORY_IGNORED ? category : 3;
}

bool IsClientOnly (unsigned category) {
    return category == 3 || category == 4;
}

// The record behind msg is a local of the caller, so a receiver must copy what it wants to keep.
void Broadcast (uint32_t msgId, void * msg) {
    FrameBroadcast(msgId, msg, nullptr);
}

// The category and status are those from before the change. Callers save both before touching the
// entry, because the entry itself already shows the new values here.
void BroadcastChanged (const FriendEntry * entry, uint32_t category, uint32_t status) {
    UiMsgFriendChanged msg = { entry, category, status };
    Broadcast(UI_MSG_FRIEND_CHANGED, &msg);
}

// Sent after the entry is freed, hence an id and no pointer. The id may be given to a new entry
// later.
void BroadcastRemoved (uint32_t friendId) {
    UiMsgFriendRemoved msg = { friendId };
    Broadcast(UI_MSG_FRIEND_REMOVED, &msg);
}

// The table of entries by friend id, with its name and GUID indexes. Ids
// start at 1 and are reused, the last freed first.
class CFriendTable {
public:
    // Slot 0 stays empty for good, which lets an id be the plain index into m_array and keeps 0
    // from ever naming an entry.
    CFriendTable() { m_array.emplace_back(); }
    ~CFriendTable() {
        Clear();
        // Once cleared, each slot but slot 0 must be on the free list exactly once; the indexes
        // and counts must have come back to empty with it.
        ASSERT(m_array.size() == 1 + m_freeId.size());
        ASSERT(m_characterTable.empty());
        ASSERT(m_friendTable.empty());
        ASSERT(m_friendUserGuidTable.empty());
        for (unsigned index = 0; index < FRIEND_CATEGORIES; ++index)
            ASSERT(!m_categoryCount[index]);
    }

    // The player's own status, not that of an entry. Clear resets it along with the entries.
    unsigned m_ownStatus = FRIEND_STATUS_UNKNOWN;

    // For ids the caller holds to be live: a freed or unknown id asserts, and yields null where
    // asserts are off. Find is the quiet counterpart for ids that may be stale.
    FriendEntry * Get (unsigned friendId) const {
        ASSERT(friendId < m_array.size());
        if (friendId >= m_array.size())
            return nullptr;
        FriendEntry * data = m_array[friendId].get();
        ASSERT(data);
        return data;
    }
    FriendEntry * Find (unsigned friendId) const {
        return friendId < m_array.size() ? m_array[friendId].get() : nullptr;
    }
    // The cursor is the next id to look at, not a pointer, so entries may be removed between
    // calls. With ids 1 and 3 in use, a cursor of 0 gives entry 1 and becomes 2, then gives entry
    // 3 and becomes 4.
    FriendEntry * Enum (unsigned * cursor) const {
        for (unsigned id = *cursor; id < m_array.size(); ++id)
            if (m_array[id]) {
                *cursor = id + 1;
                return m_array[id].get();
            }
        *cursor = (unsigned)m_array.size();
        return nullptr;
    }
    FriendEntry * FindByName (const wchar_t name[]) const {
        auto it = m_friendTable.find(name);
        return it == m_friendTable.end() ? nullptr : it->second;
    }
    // Several entries may carry the same character name; which of them is returned is not defined.
    FriendEntry * FindByCharacter (const wchar_t name[]) const {
        auto it = m_characterTable.find(name);
        return it == m_characterTable.end() ? nullptr : it->second;
    }
    FriendEntry * FindByGuid (const uint32_t guid[4]) const {
        if (GuidIsZero(guid))
            return nullptr;
        auto it = m_friendUserGuidTable.find(GuidKey(guid));
        return it == m_friendUserGuidTable.end() ? nullptr : it->second;
    }
    unsigned CategoryCount (unsigned category) const { return m_categoryCount[category]; }
    // True when a new entry is refused: the list is full (logged).
    bool Full (const wchar_t friendName[]) const {
        unsigned count = 0;
        for (unsigned c = 0; c < FRIEND_CATEGORIES; ++c)
            count += m_categoryCount[c];
        if (count < FRIEND_ENTRIES_MAX)
            return false;
        LogMsg(2, L"Friends: %s refused, the list holds %u already", friendName, FRIEND_ENTRIES_MAX);
        return true;
    }

    // Adds an entry, replacing one with the same friend name.
    FriendEntry * Add (unsigned category, unsigned status, const uint32_t guid[4], const wchar_t friendName[], const wchar_t characterName[]) {
        // The old entry is freed before friendName is copied below, so the argument must not point
        // into that entry.
        if (FriendEntry * old = FindByName(friendName))
            Remove(old->friendId);
        auto entry = std::make_unique<FriendEntry>();
        std::memset(entry.get(), 0, sizeof(FriendEntry));
        entry->category = category;
        entry->status = status;
        std::memcpy(entry->guid, guid, sizeof(entry->guid));
        StrCopy(entry->friendName, friendName, FRIEND_NAME_CHARS);
        // An entry always gets a character name: without one, the friend name stands in.
        StrCopy(entry->characterName, characterName && *characterName ? characterName : friendName, FRIEND_NAME_CHARS);
        unsigned id;
        // Takes the id freed last, and grows the array only when no id is free. After freeing 1
        // and then 3, the next three adds get 3, 1 and a new id.
        if (!m_freeId.empty()) {
            id = m_freeId.back();
            m_freeId.pop_back();
        } else {
            id = (unsigned)m_array.size();
            m_array.emplace_back();
        }
        entry->friendId = id;
        // The indexes keep this raw pointer. It stays good while m_array grows, since the vector
        // moves the owning pointers and not the entries.
        FriendEntry * e = entry.get();
        m_array[id] = std::move(entry);
        ++m_categoryCount[category];
        // Keys are built from the stored copies of the names, the same text that Unindex later
        // erases by.
        m_friendTable.emplace(e->friendName, e);
        m_characterTable.emplace(e->characterName, e);
        if (!GuidIsZero(e->guid))
            m_friendUserGuidTable.emplace(GuidKey(e->guid), e);
        return e;
    }
    void Remove (unsigned friendId) {
        FriendEntry * e = Get(friendId);
        if (!e)
            return;
        // Must come first: it reads the names and the GUID from the entry, which the reset at the
        // end frees. Pointers handed out earlier are dead after that.
        Unindex(e);
        --m_categoryCount[e->category];
        m_freeId.push_back(friendId);
        m_array[friendId].reset();
    }
    void SetCategory (FriendEntry * e, unsigned category) {
        --m_categoryCount[e->category];
        e->category = category;
        ++m_categoryCount[category];
        // An ignored entry keeps no detail, whether the change came from a server answer or from
        // FriendSetCategory.
        if (category == FRIEND_CATEGORY_IGNORED)
            e->detail = nullptr;
    }
    void SetCharacterName (FriendEntry * e, const wchar_t name[]) {
        // An empty name means "no news" and keeps the stored one.
        if (!*name || !StrCmp(e->characterName, name, -1))
            return;
        // The old key has to be erased while the entry still holds the old name; after the copy it
        // could no longer be found in the index.
        Erase(m_characterTable, e->characterName, e);
        StrCopy(e->characterName, name, FRIEND_NAME_CHARS);
        m_characterTable.emplace(e->characterName, e);
    }
    void SetFriendName (FriendEntry * e, const wchar_t name[]) {
        if (!StrCmp(e->friendName, name, -1))
            return;
        // A second entry of the new name gives way, as in Add.
        if (FriendEntry * other = FindByName(name); other && other != e)
            Remove(other->friendId);
        Erase(m_friendTable, e->friendName, e);
        StrCopy(e->friendName, name, FRIEND_NAME_CHARS);
        m_friendTable.emplace(e->friendName, e);
    }
    void SetGuid (FriendEntry * e, const uint32_t guid[4]) {
        // Callers test for zero first, so that a record without a GUID keeps the known one.
        ASSERT(!GuidIsZero(guid));
        if (GuidIsZero(guid) || !std::memcmp(e->guid, guid, sizeof(e->guid)))
            return;
        if (!GuidIsZero(e->guid))
            Erase(m_friendUserGuidTable, GuidKey(e->guid), e);
        std::memcpy(e->guid, guid, sizeof(e->guid));
        m_friendUserGuidTable.emplace(GuidKey(e->guid), e);
    }
    // Leaves the array at its length and puts the ids on the free list in rising order, so the
    // highest id freed here is the next one given out. Nothing is broadcast.
    void Clear () {
        for (unsigned id = 1; id < m_array.size(); ++id)
            if (m_array[id])
                Remove(id);
        m_ownStatus = FRIEND_STATUS_UNKNOWN;
    }

private:
    using Index = std::unordered_multimap<std::wstring, FriendEntry *>;
    // Matches on the entry as well as the key, because entries sharing a character name or GUID
    // share a key and the others must stay indexed.
    static void Erase (Index & index, const std::wstring & key, const FriendEntry * e) {
        auto [first, last] = index.equal_range(key);
        for (auto it = first; it != last; ++it)
            if (it->second == e) {
                index.erase(it);
                return;
            }
    }
    void Unindex (FriendEntry * e) {
        Erase(m_friendTable, e->friendName, e);
        Erase(m_characterTable, e->characterName, e);
        if (!GuidIsZero(e->guid))
            Erase(m_friendUserGuidTable, GuidKey(e->guid), e);
    }

    // Owns the entries, with friendId as the index. A null slot is slot 0 or an id waiting in
    // m_freeId.
    std::vector<std::unique_ptr<FriendEntry>> m_array;
    std::vector<uint32_t> m_freeId;
    // Entries per category. Add, Remove and SetCategory keep it in step and index it unchecked, so
    // categories must be below FRIEND_CATEGORIES.
    uint32_t m_categoryCount[FRIEND_CATEGORIES] = {};
    Index m_characterTable;
    Index m_friendTable;
    Index m_friendUserGuidTable;
};

CFriendTable s_table;

// Applies the server's answer to an add, update or remove. An unknown name is added, category 0
// removes a known one, 1 and 2 move it, and another category, such as 4, refreshes just its names
// and GUID.
void OnAnswer (const GcNetEventFriendAnswer & e) {
    const std::wstring friendName = MsgFieldText(e.friendName, FRIEND_NAME_CHARS);
    const std::wstring characterName = MsgFieldText(e.characterName, FRIEND_NAME_CHARS);
    if (e.errorCode) {
        // Codes without a notice text post nothing in the chat, but the error broadcast below goes
        // out either way. The table is left as it was.
        if (const unsigned textId = ChatNoticeText(e.errorCode))
            CommCliPostCodedText(FRIEND_CHAT_CHANNEL, TextEncodeFormat(textId, FMT_LITERAL1, friendName.c_str(), 0));
        Broadcast(UI_MSG_FRIEND_ERROR, nullptr);
        return;
    }
    // Every entry has a name: the client's own requests are made by it.
    if (friendName.empty()) {
        LogMsg(2, "Friends: answer refused: no friend name");
        return;
    }
    uint32_t guid[4];
    std::memcpy(guid, e.guid, sizeof(guid));
    FriendEntry * entry = s_table.FindByName(friendName.c_str());
    if (!entry) {
        // An unknown friend in no server category has nowhere to go.
        if (e.category != FRIEND_CATEGORY_FRIEND && e.category != FRIEND_CATEGORY_IGNORED)
            return;
        if (s_table.Full(friendName.c_str()))
            return;
        FriendEntry * added = s_table.Add(e.category, FRIEND_STATUS_UNKNOWN, guid, friendName.c_str(), characterName.c_str());
        UiMsgFriendEntry msg = { added };
        Broadcast(UI_MSG_FRIEND_ADDED, &msg);
        return;
    }
    // Saved for BroadcastChanged. A client-only entry of category 3 and status 1 that the server
    // answers with category 2 is reported with 3 and 1 as the values before.
    const uint32_t category = entry->category, status = entry->status;
    s_table.SetCharacterName(entry, characterName.c_str());
    if (!GuidIsZero(guid))
        s_table.SetGuid(entry, guid);
    if (e.category == FRIEND_CATEGORY_NONE) {
        // Copied out because Remove frees the entry that holds it.
        const uint32_t friendId = entry->friendId;
        s_table.Remove(friendId);
        BroadcastRemoved(friendId);
        return;
    }
    if (e.category == FRIEND_CATEGORY_FRIEND || e.category == FRIEND_CATEGORY_IGNORED)
        s_table.SetCategory(entry, e.category);
    BroadcastChanged(entry, category, status);
}

// Here friendName is the new name, so the entry is looked up by GUID. The renamed message goes out
// in every case, with the error code; the changed message precedes it only when an entry was found
// and there was no error.
void OnRename (const GcNetEventFriendRename & e) {
    const std::wstring newName = MsgFieldText(e.friendName, FRIEND_NAME_CHARS);
    uint32_t guid[4];
    std::memcpy(guid, e.guid, sizeof(guid));
    if (!e.errorCode)
        if (FriendEntry * entry = s_table.FindByGuid(guid)) {
            const uint32_t category = entry->category, status = entry->status;
            if (!newName.empty())
                s_table.SetFriendName(entry, newName.c_str());
            BroadcastChanged(entry, category, status);
        }
    UiMsgFriendRenamed msg = { newName.c_str(), e.errorCode };
    Broadcast(UI_MSG_FRIEND_RENAMED, &msg);
}

// Stores the pointer as it came. The table neither reads what it points to nor frees it.
void OnDetail (const GcNetEventFriendDetail & e) {
    const std::wstring friendName = MsgFieldText(e.friendName, FRIEND_NAME_CHARS);
    FriendEntry * entry = s_table.FindByName(friendName.c_str());
    if (!entry)
        return;
    const uint32_t category = entry->category, status = entry->status;
    entry->detail = e.detail;
    BroadcastChanged(entry, category, status);
}

// Updates a known entry's status, character name and GUID; unknown friends are ignored. The
// changed message is sent even when the values are the same as before.
void OnPresence (const GcNetEventFriendPresence & e) {
    const std::wstring friendName = MsgFieldText(e.friendName, FRIEND_NAME_CHARS);
    FriendEntry * entry = s_table.FindByName(friendName.c_str());
    if (!entry)
        return;
    const uint32_t category = entry->category, status = entry->status;
    // Statuses run from 0 to 3; a 9, for instance, is stored as FRIEND_STATUS_UNKNOWN.
    entry->status = e.status < FRIEND_STATUSES ? e.status : FRIEND_STATUS_UNKNOWN;
    s_table.SetCharacterName(entry, MsgFieldText(e.characterName, FRIEND_NAME_CHARS).c_str());
    uint32_t guid[4];
    std::memcpy(guid, e.guid, sizeof(guid));
    if (!GuidIsZero(guid))
        s_table.SetGuid(entry, guid);
    BroadcastChanged(entry, category, status);
}

// Refuses a body shorter than the record; extra bytes at the end are ignored. Copying avoids
// relying on the alignment of the event's data.
template <class R>
bool Read (const void * body, unsigned bytes, R * record) {
    if (bytes < sizeof(R))
        return false;
    std::memcpy(record, body, sizeof(R));
    return true;
}

// A name fills at most FRIEND_NAME_CHARS - 1 characters of its field: a
// field without its terminator would be cut when stored and no longer
// match, so the record is refused.
bool NamesTerminated (uint32_t code, std::initializer_list<const wchar_t *> fields) {
    // With fields of 20 characters, a name of 19 and its terminator passes, and one of 20 fails.
    // The search stops at the field's end, so each pointer must lead to a full field.
    for (const wchar_t * field : fields)
        if (!std::wmemchr(field, 0, FRIEND_NAME_CHARS)) {
            LogMsg(2, "Friends: record %u refused: a name of %u characters without its end", code, FRIEND_NAME_CHARS);
            return false;
        }
    return true;
}

} // namespace

// A server category only sends a request here; the entry appears when OnAnswer gets the reply. A
// client-only one is added at once with status 1 and no GUID.
void FriendAdd (const wchar_t characterName[], const wchar_t friendName[], unsigned category) {
    ASSERT(characterName && *characterName);
    ASSERT(friendName && *friendName);
    ASSERT(category < FRIEND_CATEGORIES);
    if (!characterName || !*characterName || !friendName || !*friendName)
        return;
    if (IsClientOnly(category)) {
        // The name is tested before Add, which would replace an existing entry, perhaps a
        // server-kept one, by a client-only entry.
        if (s_table.FindByName(friendName) || s_table.Full(friendName))
            return;
        const uint32_t zero[4] = {};
        FriendEntry * entry = s_table.Add(category, 1, zero, friendName, characterName);
        UiMsgFriendEntry msg = { entry };
        Broadcast(UI_MSG_FRIEND_ADDED, &msg);
        return;
    }
    GcFriendAdd(characterName, friendName, CategoryCode(category));
}

// A server-kept entry stays listed after this call: category code 0 asks for its removal, and
// OnAnswer removes it when an answer of category 0 comes.
void FriendRemove (unsigned friendId) {
    FriendEntry * entry = s_table.Get(friendId);
    if (!entry)
        return;
    if (IsClientOnly(entry->category)) {
        s_table.Remove(friendId);
        BroadcastRemoved(friendId);
        return;
    }
    GcFriendUpdate(entry->guid, entry->friendName, 0);
}

void FriendSetCategory (unsigned friendId, unsigned category) {
    ASSERT(category < FRIEND_CATEGORIES);
    FriendEntry * entry = s_table.Get(friendId);
    if (!entry)
        return;
    // Cleared at once, without waiting for the server to confirm the move.
    if (category == FRIEND_CATEGORY_IGNORED)
        entry->detail = nullptr;
    if (IsClientOnly(entry->category)) {
        // The request reads its names from the entry, so it must precede the removal. When the
        // server accepts, its answer adds the friend again as a new entry.
        GcFriendAdd(entry->characterName, entry->friendName, CategoryCode(category));
        s_table.Remove(friendId);
        BroadcastRemoved(friendId);
        return;
    }
    GcFriendUpdate(entry->guid, entry->friendName, CategoryCode(category));
}

// The stored name changes only when OnRename gets the server's notice. A result of 3 or 4 tells
// the caller that nothing was sent.
unsigned FriendRename (unsigned friendId, const wchar_t newName[]) {
    FriendEntry * entry = s_table.Get(friendId);
    if (!entry)
        return FRIEND_CATEGORY_NONE;
    if (entry->category == FRIEND_CATEGORY_FRIEND || entry->category == FRIEND_CATEGORY_IGNORED)
        GcFriendRename(entry->guid, newName);
    return entry->category;
}

// Takes effect locally at once, with no answer awaited. FRIEND_STATUS_UNKNOWN is out of range here
// and can't be set.
void FriendSetStatus (unsigned status) {
    ASSERT(status < FRIEND_STATUSES);
    if (status >= FRIEND_STATUSES)
        return;
    s_table.m_ownStatus = status;
    GcSetPlayerStatus(status);
}

unsigned FriendGetStatus () {
    return s_table.m_ownStatus;
}

// The pointer lasts until the entry is removed. As ids are reused, an id kept for long may come to
// name a different friend.
const FriendEntry * FriendGet (unsigned friendId) {
    // Windows keep ids across changes: a freed or unknown id is no entry.
    return s_table.Find(friendId);
}

// Goes by rising id, which is not the order of adding once ids have been reused.
const FriendEntry * FriendEnum (unsigned * cursor) {
    return s_table.Enum(cursor);
}

// Matches the whole name, case included. The name must not be null, since a string is built from
// it.
const FriendEntry * FriendFindByName (const wchar_t friendName[]) {
    return s_table.FindByName(friendName);
}

const FriendEntry * FriendFindByCharacter (const wchar_t characterName[]) {
    return s_table.FindByCharacter(characterName);
}

const FriendEntry * FriendFindByGuid (const uint32_t guid[4]) {
    return s_table.FindByGuid(guid);
}

// Goes by the character name: an ignored entry with friend name "Client" and character
// "ClientChar" matches just the latter.
bool FriendIsIgnoredCharacter (const wchar_t characterName[]) {
    const FriendEntry * entry = s_table.FindByCharacter(characterName);
    return entry && entry->category == FRIEND_CATEGORY_IGNORED;
}

unsigned FriendGetCategoryCount (unsigned category) {
    ASSERT(category < FRIEND_CATEGORIES);
    return category < FRIEND_CATEGORIES ? s_table.CategoryCount(category) : 0;
}

void FriendCliStart () {
    s_table.Clear();
    if (EventContextGetActive())
        EventRegister(EVENT_MESSAGE, FriendCliOnNetEvent, 0);
}

// The status 0 set here doesn't last: Clear at the end leaves FRIEND_STATUS_UNKNOWN. The server is
// told 0 even when no event context is active.
void FriendCliStop () {
    s_table.m_ownStatus = 0;
    GcSetPlayerStatus(0);
    if (EventContextGetActive())
        EventUnregister(EVENT_MESSAGE, FriendCliOnNetEvent);
    s_table.Clear();
}

// The handler stays registered, so later server records fill the table again.
void FriendClear () {
    s_table.Clear();
}

void FriendCliOnNetEvent (const EventHdr & hdr, const void * data) {
    // The header must be known to fit before msg->bytes can be read from it.
    if (hdr.bytes < sizeof(EventMessage))
        return;
    auto * msg = static_cast<const EventMessage *>(data);
    const void * body = msg + 1;
    const unsigned bytes = msg->bytes;
    // The body's stated length must lie within the event, because Read checks records against that
    // length alone.
    if (sizeof(EventMessage) + bytes > hdr.bytes)
        return;
    switch (msg->code) {
        case GC_NET_EVENT_FRIEND_ANSWER: {
            GcNetEventFriendAnswer e;
            if (Read(body, bytes, &e) && NamesTerminated(msg->code, { e.friendName, e.characterName }))
                OnAnswer(e);
            break;
        }
        case GC_NET_EVENT_FRIEND_RENAME: {
            GcNetEventFriendRename e;
            if (Read(body, bytes, &e) && NamesTerminated(msg->code, { e.friendName }))
                OnRename(e);
            break;
        }
        case GC_NET_EVENT_FRIEND_DETAIL: {
            GcNetEventFriendDetail e;
            if (Read(body, bytes, &e) && NamesTerminated(msg->code, { e.friendName }))
                OnDetail(e);
            break;
        }
        case GC_NET_EVENT_FRIEND_PRESENCE: {
            GcNetEventFriendPresence e;
            if (Read(body, bytes, &e) && NamesTerminated(msg->code, { e.friendName, e.characterName }))
                OnPresence(e);
            break;
        }
        default:
            break;
    }
}
