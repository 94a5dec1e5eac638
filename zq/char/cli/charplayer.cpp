// The titles' tiers and the players the client knows: their display
// records (appearance and shown title), agents and names, filled from the
// game server's player records.
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/chartitle.h"

#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

#include <cstring>
#include <cwchar>
#include <iterator>

namespace {

struct Tier {
    bool used;
    uint32_t flags;
    uint32_t rank;
    wchar_t name[CHAR_TITLE_FORMS][CHAR_TITLE_NAME_CHARS];
    wchar_t rankedName[CHAR_TITLE_FORMS][CHAR_TITLE_NAME_CHARS];
};
Tier s_tiers[CHAR_TITLE_TIERS_MAX];

// The rows used so far; a removed player's row is cleared (player id 0)
// and stays where it is, so that no other player moves into it while a
// caller may still read it. Cleared rows are used again only once every
// row has been used.
CharPlayerRecord s_players[CHAR_PLAYER_RECORDS_MAX];
unsigned s_playerCount;
// Beside each player record, its linked record when one was set.
struct Linked {
    bool set;
    CharPlayerLinked linked;
};
Linked s_linked[CHAR_PLAYER_RECORDS_MAX];
// Beside each player record, its agent and name.
struct Known {
    uint32_t agentId;
    wchar_t name[CHAR_PLAYER_NAME_CHARS];
};
Known s_known[CHAR_PLAYER_RECORDS_MAX];

// The rows are found by player id and by agent id through two hashes of
// keys beside the rows (a key of 0 is in neither).
struct RowKey {
    uint32_t key = 0;
    THashLink<RowKey> link;
    uint32_t GetKey () const { return key; }
};
RowKey s_playerKeys[CHAR_PLAYER_RECORDS_MAX];
RowKey s_agentKeys[CHAR_PLAYER_RECORDS_MAX];
THash<RowKey> s_byPlayer{ LinkOffsetOf(&RowKey::link), 64 };
THash<RowKey> s_byAgent{ LinkOffsetOf(&RowKey::link), 64 };

// Row's key in the hash becomes key.
void Index (THash<RowKey> & hash, RowKey & row, uint32_t key) {
    if (row.key == key)
        return;
    if (row.key)
        hash.HashRemove(&row);
    row.key = key;
    if (key)
        hash.HashAdd(&row, HashKeyDword(key));
}

// The row of a key, or -1.
int RowOf (const THash<RowKey> & hash, const RowKey * keys, uint32_t key) {
    const RowKey * k = key ? hash.HashFind(key) : nullptr;
    return k ? int(k - keys) : -1;
}

void IndexRow (unsigned row) {
    Index(s_byPlayer, s_playerKeys[row], s_players[row].playerId);
    Index(s_byAgent, s_agentKeys[row], s_known[row].agentId);
}


// Absent, or a valid coded text that fits.
bool Fits (const wchar_t text[]) {
    return !text || !*text || (StrLen(text) < CHAR_TITLE_NAME_CHARS && TextValidateCoded(text));
}

void Copy (wchar_t out[CHAR_TITLE_NAME_CHARS], const wchar_t text[]) {
    StrCopy(out, text ? text : L"", CHAR_TITLE_NAME_CHARS);
}

CharPlayerRecord * FindPlayer (unsigned playerId) {
    const int row = RowOf(s_byPlayer, s_playerKeys, playerId);
    return row < 0 ? nullptr : &s_players[row];
}

// The player's entry, made (with no appearance, title, agent or name) when
// it is not there; null for player 0 or a full table (logged).
CharPlayerRecord * FindOrAddPlayer (unsigned playerId) {
    if (CharPlayerRecord * p = playerId ? FindPlayer(playerId) : nullptr)
        return p;
    unsigned row = s_playerCount;
    if (row == CHAR_PLAYER_RECORDS_MAX) {
        for (row = 0; row < s_playerCount && s_players[row].playerId; ++row) {
        }
    }
    if (!playerId || row == CHAR_PLAYER_RECORDS_MAX) {
        LogMsg(2, "Char: player record %u refused", playerId);
        return nullptr;
    }
    if (row == s_playerCount)
        ++s_playerCount;
    s_linked[row] = {};
    s_known[row] = {};
    CharPlayerRecord * p = &s_players[row];
    *p = { playerId, 0, 0 };
    IndexRow(row);
    return p;
}

Known & KnownOf (const CharPlayerRecord * p) {
    return s_known[p - s_players];
}

// The name fits the table (the empty name and null are none).
bool NameFits (const wchar_t name[]) {
    return !name || wcslen(name) < CHAR_PLAYER_NAME_CHARS;
}

} // namespace

bool CharCliTitleTierSet (unsigned tier, const CharTitleTier & record) {
    bool fits = true;
    for (unsigned f = 0; f < CHAR_TITLE_FORMS; ++f)
        fits = fits && Fits(record.name[f]) && Fits(record.rankedName[f]);
    if (!tier || tier >= CHAR_TITLE_TIERS_MAX || !fits) {
        LogMsg(2, "Char: title tier %u refused", tier);
        return false;
    }
    Tier & t = s_tiers[tier];
    t.used = true;
    t.flags = record.flags;
    t.rank = record.rank;
    for (unsigned f = 0; f < CHAR_TITLE_FORMS; ++f) {
        Copy(t.name[f], record.name[f]);
        Copy(t.rankedName[f], record.rankedName[f]);
    }
    return true;
}

void CharCliTitleTierRemoveAll () {
    for (Tier & t : s_tiers)
        t.used = false;
}

bool CharCliTitleTierGet (unsigned tier, CharTitleTier * record) {
    if (tier >= CHAR_TITLE_TIERS_MAX || !s_tiers[tier].used)
        return false;
    const Tier & t = s_tiers[tier];
    *record = { t.flags, t.rank, {}, {} };
    for (unsigned f = 0; f < CHAR_TITLE_FORMS; ++f) {
        record->name[f] = CharCliGetTitle(tier, f, false);
        record->rankedName[f] = CharCliGetTitle(tier, f, true);
    }
    return true;
}

const wchar_t * CharCliGetTitle (unsigned tier, unsigned form, bool withRank) {
    if (tier >= CHAR_TITLE_TIERS_MAX || !s_tiers[tier].used)
        return nullptr;
    const Tier & t = s_tiers[tier];
    if (form >= CHAR_TITLE_FORMS)
        form = 0;
    // The form's ranked text, else form 0's; then the plain texts alike.
    if (withRank && t.rank) {
        if (t.rankedName[form][0])
            return t.rankedName[form];
        if (t.rankedName[0][0])
            return t.rankedName[0];
    }
    return t.name[form][0] ? t.name[form] : t.name[0];
}

bool CharCliPlayerSetRecord (const CharPlayerRecord & record) {
    CharPlayerRecord * p = FindOrAddPlayer(record.playerId);
    if (!p)
        return false;
    *p = record;
    return true;
}

void CharCliPlayerRemoveRecord (unsigned playerId) {
    CharPlayerRecord * p = playerId ? FindPlayer(playerId) : nullptr;
    if (p) {
        const size_t i = (size_t)(p - s_players);
        s_linked[i] = {};
        s_known[i] = {};
        *p = {};
        IndexRow(unsigned(i));
    }
}

void CharCliPlayerRemoveAllRecords () {
    for (unsigned i = 0; i < s_playerCount; ++i) {
        s_players[i] = {};
        s_linked[i] = {};
        s_known[i] = {};
        IndexRow(i);
    }
    s_playerCount = 0;
}

bool CharCliPlayerAdd (unsigned playerId, unsigned agentId, const wchar_t name[]) {
    if (!NameFits(name)) {
        LogMsgCounted(2, __FILE__, __LINE__, "Char: the name of player %u refused (%u characters)", playerId, (unsigned)wcslen(name));
        return false;
    }
    CharPlayerRecord * p = FindOrAddPlayer(playerId);
    if (!p)
        return false;
    Known & k = KnownOf(p);
    k.agentId = agentId;
    IndexRow(unsigned(p - s_players));
    StrCopy(k.name, name ? name : L"", CHAR_PLAYER_NAME_CHARS);
    return true;
}

unsigned CharCliPlayerGetAgent (unsigned playerId) {
    const CharPlayerRecord * p = playerId ? FindPlayer(playerId) : nullptr;
    return p ? KnownOf(p).agentId : 0;
}

const wchar_t * CharCliPlayerGetName (unsigned playerId) {
    const CharPlayerRecord * p = playerId ? FindPlayer(playerId) : nullptr;
    return p && KnownOf(p).name[0] ? KnownOf(p).name : nullptr;
}

unsigned CharCliPlayerFindByName (const wchar_t name[]) {
    if (!name || !*name)
        return 0;
    for (unsigned i = 0; i < s_playerCount; ++i)
        if (!StrCmp(s_known[i].name, name, -1))
            return s_players[i].playerId;
    return 0;
}

unsigned CharCliAgentGetPlayer (unsigned agentId) {
    if (!agentId)
        return 0;
    const int row = RowOf(s_byAgent, s_agentKeys, agentId);
    return row < 0 ? 0 : s_players[row].playerId;
}

const CharPlayerRecord * CharCliPlayerGetRecord (unsigned playerId) {
    return playerId ? FindPlayer(playerId) : nullptr;
}

bool CharCliPlayerSetLinkedData (unsigned playerId, const CharPlayerLinked & linked) {
    CharPlayerRecord * p = playerId ? FindPlayer(playerId) : nullptr;
    if (!p) {
        LogMsg(2, "Char: linked record of player %u refused: no record", playerId);
        return false;
    }
    s_linked[p - s_players] = { true, linked };
    uint32_t msg[1] = { playerId };
    FrameBroadcast(UI_MSG_PLAYER_LINKED_CHANGED, msg, nullptr);
    return true;
}

const CharPlayerLinked * CharCliPlayerGetLinkedData (unsigned playerId) {
    const CharPlayerRecord * p = playerId ? FindPlayer(playerId) : nullptr;
    if (!p || !s_linked[p - s_players].set)
        return nullptr;
    return &s_linked[p - s_players].linked;
}

unsigned CharCliPlayerGetAux (unsigned playerId) {
    const CharPlayerRecord * p = CharCliPlayerGetRecord(playerId);
    return p ? p->titleTier : 0;
}

bool CharCliPlayerSetAux (unsigned playerId, unsigned tier) {
    CharPlayerRecord * p = playerId ? FindPlayer(playerId) : nullptr;
    if (!p) {
        LogMsg(2, "Char: shown title of player %u refused: no record", playerId);
        return false;
    }
    p->titleTier = tier;
    uint32_t msg[2] = { playerId, tier };
    FrameBroadcast(UI_MSG_PLAYER_TITLE_CHANGED, msg, nullptr);
    return true;
}

bool CharPlayerSetKnown (unsigned playerId, uint32_t appearance, unsigned agentId, const wchar_t name[], unsigned * agentBefore) {
    CharPlayerRecord * p = FindOrAddPlayer(playerId);
    if (!p)
        return false;
    Known & k = KnownOf(p);
    *agentBefore = k.agentId;
    p->appearance = appearance;
    k.agentId = agentId;
    IndexRow(unsigned(p - s_players));
    StrCopy(k.name, name, CHAR_PLAYER_NAME_CHARS);
    return true;
}
