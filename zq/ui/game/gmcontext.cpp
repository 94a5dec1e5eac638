// The game-interface context and the game view's shared helpers.
#include "zq/ui/game/autotourn/atn.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/observe/observe.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/game/controls/skilllist.h"

#include <new>

namespace {

// Owns the one game-interface context and answers questions shared by the game view.
// GmContextCreate builds it and then the contexts of the neighbouring modules; GmContextUpdate
// empties them all in place, and GmContextDestroy takes them down. GmContextGet hands out the
// shared object and needs it to exist. The viewing rules are split in two: the functions ending in
// By decide from a set of facts, and their counterparts gather those facts from the mission, party
// and character clients.
GmContext * s_context;

constexpr uint32_t CHAR_STATUS_DEAD = 0x10;

// Serves both creation and update, so it must give the same start from any earlier state. Records
// and slots are cleared together, because a slot may not name a hero without a record.
void Reset (GmContext & context) {
    for (uint32_t & state : context.deckListState)
        state = 0;
    context.heroCommanders.ArraySetCount(0);
    for (uint32_t & slot : context.heroCommanderSlot)
        slot = 0;
    context.mapZoom = 1.0f;
    context.partyBattleKind = GM_PARTY_BATTLE_KIND_NONE;
    for (TArray<wchar_t> & name : context.partyBattleName) {
        name.ArraySetCount(0);
        // The terminator keeps an emptied name readable as a zero-length string.
        name.ArrayAdd(L'\0');
    }
    context.partySearchTab = 0;
}

// Player 0, or a player without an agent, counts as not dead, and no status is asked for.
bool OwnCharacterDead (unsigned ownPlayerId) {
    const unsigned agent = ownPlayerId ? CharCliPlayerGetAgent(ownPlayerId) : 0;
    return agent && (AvGetStatus(agent) & CHAR_STATUS_DEAD) != 0;
}

} // namespace

void GmContextCreate () {
    ASSERT(!s_context);
    // Raw zeroed memory with the object constructed in it; GmContextDestroy therefore calls the
    // destructor itself and then FREE.
    void * memory = ALLOCZERO(sizeof(GmContext));
    GmContext * context = new (memory) GmContext;
    context->heroCommanders.ArrayGrow(GM_HERO_COMMANDER_SLOTS, 0);
    Reset(*context);
    // The skill lists' group states outlive an interface: a new one starts
    // without the last one's.
    SkillListContextUpdate();
    // Set only once the context is filled, and before the other contexts are created, so
    // GmContextGet already works during their creation.
    s_context = context;
    AutoTournContextCreate();
    GuildContextCreate();
    HelpGuideCreate();
    ObserveContextCreate();
    PersonCreate();
}

// The other contexts go first, while this one still exists. They are destroyed even when there is
// no context here.
void GmContextDestroy () {
    AutoTournContextDestroy();
    GuildContextDestroy();
    HelpGuideDestroy();
    ObserveContextDestroy();
    PersonDestroy();
    if (!s_context)
        return;
    s_context->~GmContext();
    FREE(s_context);
    s_context = nullptr;
}

// The object stays at its address, so a reference from GmContextGet survives, but hero commander
// records inside it do not.
void GmContextUpdate () {
    // Another account: every context's lists go, the pending presence
    // reports and the skill lists' group states too.
    AutoTournContextUpdate();
    GuildContextUpdate();
    HelpGuideUpdate();
    ObserveContextUpdate();
    PersonUpdate();
    SkillListContextUpdate();
    ASSERT(s_context);
    Reset(*s_context);
}

GmContext & GmContextGet () {
    ASSERT(s_context);
    return *s_context;
}

bool GmContextExists () {
    return s_context != nullptr;
}

// Binary search over records ascending by hero id. With 5, 10, 20, looking for 10 gives index 1
// and true; looking for 12 gives index 2 and false, the place to insert it.
bool GmHeroCommanderLowerBound (uint32_t heroId, unsigned * index) {
    const TArray<GmHeroCommander> & commanders = GmContextGet().heroCommanders;
    unsigned low = 0;
    unsigned high = commanders.Count();
    while (low < high) {
        const unsigned mid = (low + high) / 2;
        if (commanders[mid].heroId < heroId)
            low = mid + 1;
        else
            high = mid;
    }
    *index = low;
    // The index equals the count when every id is smaller, so the bound is tested before the
    // record is read.
    return low < commanders.Count() && commanders[low].heroId == heroId;
}

float GmTextGetDisplayTime (const wchar_t text[]) {
    ASSERT(text);
    // An empty text gets 1 second, and 20 characters get 1 + 1.5 = 2.5 seconds.
    return 1.0f + 0.075f * (float)StrLen(text);
}

uint32_t GmItemGetTypeTextId (unsigned itemType, uint32_t itemFlags) {
    if (itemFlags & GM_ITEM_FLAG_KIND)
        return 39906;
    const bool a = (itemFlags & GM_ITEM_FLAG_A) != 0;
    const bool b = (itemFlags & GM_ITEM_FLAG_B) != 0;
    // The types named by flag A, else by flag B, else none.
    struct Row {
        unsigned type;
        uint32_t withA;
        uint32_t withB;
    };
    static const Row s_rows[] = {
        { 2, 8624, 8636 },
        { 5, 8625, 8637 },
        { 15, 8626, 8638 },
        { 26, 8627, 8639 },
        { 27, 8628, 8640 },
        { 32, 21694, 21697 },
        { 35, 39535, 39539 },
        { 36, 39536, 39540 },
    };
    // These types do not fit the table: the first six always have a name and ignore flag B, while
    // 12, 22 and 24 are named by flag B alone.
    switch (itemType) {
        case 0:
        case 4:
        case 7:
        case 13:
        case 16:
        case 19:
            return a ? 53717 : 8629;
        case 12:
            return b ? 39659 : GM_TEXT_ID_NONE;
        case 22:
            return b ? 39660 : GM_TEXT_ID_NONE;
        case 24:
            return b ? 39661 : GM_TEXT_ID_NONE;
        default:
            break;
    }
    for (const Row & row : s_rows) {
        // Flag A wins when both are set: type 27 gives 8628 with both, 8640 with B alone.
        if (row.type == itemType)
            return a ? row.withA : b ? row.withB
                                     : GM_TEXT_ID_NONE;
    }
    return GM_TEXT_ID_NONE;
}

bool GmCanViewPlayerBy (unsigned playerId, const GmViewFacts & facts) {
    if (!playerId)
        return false;
    // Tested before the own id, so an observer without a player may still view.
    if (facts.observing)
        return true;
    if (!facts.ownPlayerId)
        return false;
    if (facts.ownPlayerId == playerId)
        return true;
    return facts.ownCharacterDead && facts.inOwnParty;
}

bool GmCanViewOtherAgentBy (unsigned agentId, unsigned controlledAgent, const GmViewFacts & facts) {
    if (!agentId)
        return false;
    if (facts.observing)
        return true;
    if (!controlledAgent)
        return false;
    if (controlledAgent == agentId)
        return true;
    return facts.ownCharacterDead && facts.inOwnParty;
}

// Facts are gathered only as far as they can matter; those left false belong to rules that an
// earlier one has already settled.
bool GmCanViewPlayer (unsigned playerId) {
    if (!playerId)
        return false;
    GmViewFacts facts{};
    facts.observing = MissionCliIsObserver();
    if (!facts.observing) {
        facts.ownPlayerId = MissionCliGetPlayerId();
        if (facts.ownPlayerId && facts.ownPlayerId != playerId) {
            facts.ownCharacterDead = OwnCharacterDead(facts.ownPlayerId);
            unsigned position = 0;
            facts.inOwnParty = facts.ownCharacterDead && PartyCliFindPlayer(PartyCliGetPlayerPartyId(), playerId, &position);
        }
    }
    return GmCanViewPlayerBy(playerId, facts);
}

bool GmCanViewAgent (unsigned agentId) {
    if (!agentId)
        return false;
    if (MissionCliIsObserver())
        return true;
    // A player's agent follows the player rule; the rest compares with the controlled agent and
    // looks among the party's henchmen and heroes.
    if (const unsigned playerId = AvGetPlayerId(agentId))
        return GmCanViewPlayer(playerId);
    const unsigned controlled = CharCliAgentGetControlled();
    GmViewFacts facts{};
    if (controlled && controlled != agentId) {
        facts.ownCharacterDead = (AvGetStatus(controlled) & CHAR_STATUS_DEAD) != 0;
        if (facts.ownCharacterDead) {
            const unsigned party = PartyCliGetPlayerPartyId();
            unsigned position = 0;
            facts.inOwnParty = PartyCliFindHenchman(party, agentId, &position) || PartyCliFindHero(party, agentId, &position);
        }
    }
    return GmCanViewOtherAgentBy(agentId, controlled, facts);
}
