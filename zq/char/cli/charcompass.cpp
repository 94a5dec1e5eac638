// The character client's records for the compass: command flags, map
// markers, the explored map, the active quest and the minimap drawings.
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// A flag that has been taken away is written as +infinity in both coordinates, both in the records
// here and on the wire.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr CharFlagPos UNPLACED = { INF, INF, 0, 0 };

CharFlagPos s_partyFlag = UNPLACED;
// Indexed by hero id, so slot 0 stays unused. The zeroed entries would read as flags placed at (0,
// 0), which is why s_heroFlagSet says whether an entry counts.
CharFlagPos s_heroFlags[CHAR_HERO_ID_LAST + 1] = {};
bool s_heroFlagSet[CHAR_HERO_ID_LAST + 1] = {};
std::vector<CharFlagRequest> s_flagRequests;

std::vector<CharMarker> s_markers;

unsigned s_mapDims[2];
// One bit per block, row by row, with the lowest bit of a word first.
std::vector<uint32_t> s_mapBits;

// Drawing id, knot count, then one packed word per knot: the message without its code.
// s_lastDrawWords is 0 until the first drawing is made.
uint32_t s_lastDraw[2 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
unsigned s_lastDrawWords;

// Drops the oldest entry once the list is full, so the newest CHAR_FLAG_REQUESTS_MAX remain in
// order. Agent 0 marks a request for the party flag.
void KeepRequest (unsigned agentId, const CharFlagPos & pos) {
    if (s_flagRequests.size() == CHAR_FLAG_REQUESTS_MAX)
        s_flagRequests.erase(s_flagRequests.begin());
    s_flagRequests.push_back({ agentId, pos });
}

// A flag position from the server: finite, or +infinity in both (taken
// away).
bool Usable (const CharFlagPos & pos) {
    // One infinite coordinate is not enough for "taken away": (+infinity, 5) counts as placed, is
    // not finite, and is refused. NaN and -infinity fail in the same way.
    return (std::isfinite(pos.x) && std::isfinite(pos.y)) || !CharCliFlagIsPlaced(pos);
}

unsigned OnPartyFlag (void *, MsgConn *, const void * record, unsigned bytes) {
    const CharFlagPos pos = MsgRecordCopy<CharMsgPartyFlag>(record, bytes).pos;
    if (Usable(pos))
        CharCliSetPartyFlag(pos);
    else
        LogMsg(1, "Char: party flag at an unusable position ignored");
    return 1;
}

unsigned OnHeroFlag (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgHeroFlag>(record, bytes);
    if (Usable(m.pos))
        (void)CharCliSetHeroFlag(m.agent, m.pos);
    else
        LogMsg(1, "Char: flag of agent %u at an unusable position ignored", m.agent);
    return 1;
}

// Unpacks each knot word into an x, y pair of signed 32-bit values for the interface, undoing the
// packing in CharCliSendMinimapDraw.
unsigned OnMinimapDrawn (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgMinimapDrawn>(record, bytes);
    // The message layer holds the count to its maximum.
    const unsigned count = std::min<unsigned>(m.knotCount, CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT);
    int32_t knots[2 * CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
    for (unsigned i = 0; i < count; ++i) {
        // The cast to int16_t restores the sign: 0xFFFE0005 gives x = 5 and y = -2. Without it y
        // would arrive as 65534.
        knots[2 * i] = (int16_t)(m.knots[i] & 0xffff);
        knots[2 * i + 1] = (int16_t)(m.knots[i] >> 16);
    }
    // The message points at the local knots array, so a receiver that needs the knots after this
    // handler returns has to copy them.
    UiMsgMinimapDraw msg = { m.player, m.drawingId, count, knots };
    FrameBroadcast(UI_MSG_MINIMAP_DRAW, &msg, nullptr);
    return 1;
}

unsigned OnMinimapPinged (void *, MsgConn *, const void * record, unsigned bytes) {
    UiMsgMinimapPing msg = MsgRecordCopy<CharMsgMinimapPinged>(record, bytes).ping;
    FrameBroadcast(UI_MSG_MINIMAP_PING, &msg, nullptr);
    return 1;
}

const uint32_t s_commandPartyFlag[] = { CHAR_MSG_COMMAND_PARTY_FLAG, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_commandHeroFlag[] = { CHAR_MSG_COMMAND_HERO_FLAG, 0x404, 0x404, 0x404, 0x404, 0x404 };
// The knot limit sits in the count's entry from bit 8 up, and the same constant sizes the array in
// CharMsgMinimapDraw, so format and struct change together. CharWire compares the resulting sizes.
const uint32_t s_minimapDraw[] = { CHAR_MSG_MINIMAP_DRAW, 0x404, 0x2b | CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT << 8, 0x6 };
const uint32_t s_partyFlagFields[] = { CHAR_MSG_PARTY_FLAG, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_heroFlag[] = { CHAR_MSG_HERO_FLAG, 0x404, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_minimapDrawn[] = { CHAR_MSG_MINIMAP_DRAWN, 0x404, 0x404, 0x2b | CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT << 8, 0x6 };
const uint32_t s_minimapPinged[] = { CHAR_MSG_MINIMAP_PINGED, 0x404, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_commandPartyFlag, (unsigned)std::size(s_commandPartyFlag) },
    { s_commandHeroFlag, (unsigned)std::size(s_commandHeroFlag) },
    { s_minimapDraw, (unsigned)std::size(s_minimapDraw) },
};
// Pairs each incoming format with its handler; the handler reads the record through the struct
// that has the same fields in the same order.
const MsgRecvFormat s_recv[] = {
    { s_partyFlagFields, (unsigned)std::size(s_partyFlagFields), OnPartyFlag },
    { s_heroFlag, (unsigned)std::size(s_heroFlag), OnHeroFlag },
    { s_minimapDrawn, (unsigned)std::size(s_minimapDrawn), OnMinimapDrawn },
    { s_minimapPinged, (unsigned)std::size(s_minimapPinged), OnMinimapPinged },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
// The constructor registers both tables during static initialisation, so the formats are in place
// before main without any call.
const Registration s_registration;

// The pointer leads into the vector and is good until a marker is added or removed; the callers
// here use it at once.
CharMarker * FindMarker (uint32_t id) {
    for (CharMarker & m : s_markers)
        if (m.id == id)
            return &m;
    return nullptr;
}

} // namespace

bool CharCliFlagIsPlaced (const CharFlagPos & pos) {
    return pos.x != INF || pos.y != INF;
}

void CharCliGetPartyFlag (CharFlagPos * pos) {
    *pos = s_partyFlag;
}

// Looks the hero up before touching the arrays: CharCliHeroSet refuses ids past CHAR_HERO_ID_LAST,
// so the id of a hero that was found is a valid index. A hero without a flag yet returns true with
// the unplaced position.
bool CharCliHeroGetFlag (unsigned heroId, CharFlagPos * pos) {
    *pos = UNPLACED;
    if (!CharCliHeroFindById(heroId))
        return false;
    if (s_heroFlagSet[heroId])
        *pos = s_heroFlags[heroId];
    return true;
}

// The cursor holds the last id tried, and ids without a hero are skipped. With heroes 3 and 7,
// calls starting from 0 leave it at 3, then 7, then CHAR_HERO_ID_LAST with null; later calls keep
// returning null.
const CharHero * CharCliHeroEnum (unsigned * cursor) {
    while (*cursor < CHAR_HERO_ID_LAST) {
        const CharHero * hero = CharCliHeroFindById(++*cursor);
        if (hero)
            return hero;
    }
    return nullptr;
}

unsigned CharCliHeroGetCount () {
    unsigned count = 0;
    for (unsigned cursor = 0; CharCliHeroEnum(&cursor);)
        ++count;
    return count;
}

const CharHero * CharCliHeroGetByIndex (unsigned index) {
    unsigned cursor = 0;
    // The index counts down as heroes pass. For index 1 with heroes 3 and 7, hero 3 brings it to 0
    // and hero 7 is returned.
    for (const CharHero * hero; (hero = CharCliHeroEnum(&cursor)) != nullptr; --index)
        if (!index)
            return hero;
    return nullptr;
}

// Empty on purpose of linking: a reference to this function pulls the object file in from a
// library, and s_registration comes with it.
void CharCliCompassMsgLink () {
}

// Leaves s_partyFlag alone; the stored flag changes when the server's answer reaches OnPartyFlag.
// The request is kept before sending, so it is listed even if the send fails.
bool CharCliCommandPartyFlag (const CharFlagPos & pos) {
    KeepRequest(0, pos);
    const CharMsgPartyFlag record = { CHAR_MSG_COMMAND_PARTY_FLAG, pos };
    return CharSendRecord(record);
}

bool CharCliCommandHeroFlag (unsigned agentId, const CharFlagPos & pos) {
    // Checked before KeepRequest, so a refused command leaves no request behind.
    if (!CharCliHeroFind(agentId)) {
        LogMsg(1, "Char: flag for agent %u refused: no hero", agentId);
        return false;
    }
    KeepRequest(agentId, pos);
    const CharMsgHeroFlag record = { CHAR_MSG_COMMAND_HERO_FLAG, agentId, pos };
    return CharSendRecord(record);
}

// The cursor is a plain index. A command given during the walk can drop the oldest request and
// move the rest down by one, so the walk would miss an entry.
bool CharCliFlagRequestEnum (unsigned * cursor, CharFlagRequest * request) {
    if (*cursor >= s_flagRequests.size())
        return false;
    *request = s_flagRequests[(*cursor)++];
    return true;
}

void CharCliFlagReset () {
    s_flagRequests.clear();
    s_partyFlag = UNPLACED;
    // Clearing the marks is enough: CharCliHeroGetFlag does not read a stored position without its
    // mark.
    for (bool & set : s_heroFlagSet)
        set = false;
}

void CharCliSetPartyFlag (const CharFlagPos & pos) {
    // Stored before the broadcast, so a receiver that asks CharCliGetPartyFlag already gets the
    // new position.
    s_partyFlag = pos;
    CharFlagPos msg = pos;
    FrameBroadcast(UI_MSG_PARTY_COMMAND_FLAG_CHANGED, &msg, nullptr);
}

bool CharCliSetHeroFlag (unsigned agentId, const CharFlagPos & pos) {
    const CharHero * hero = CharCliHeroFind(agentId);
    if (!hero) {
        LogMsg(1, "Char: flag of agent %u ignored: no hero", agentId);
        return false;
    }
    // The server names the agent, but the flag is filed under the hero id, the key that
    // CharCliHeroGetFlag uses. An unplaced position is stored like any other.
    s_heroFlags[hero->heroId] = pos;
    s_heroFlagSet[hero->heroId] = true;
    // Its layout is what receivers of UI_MSG_HERO_COMMAND_FLAG_CHANGED read: the agent, then the
    // position.
    struct {
        uint32_t agent;
        CharFlagPos pos;
    } msg = { agentId, pos };
    FrameBroadcast(UI_MSG_HERO_COMMAND_FLAG_CHANGED, &msg, nullptr);
    return true;
}

bool CharCliMarkerSet (const CharMarker & marker) {
    if (!marker.id || !std::isfinite(marker.x) || !std::isfinite(marker.y)) {
        LogMsg(1, "Char: marker %u refused", marker.id);
        return false;
    }
    CharMarker * m = FindMarker(marker.id);
    if (!m) {
        // The limit applies to new ids; a marker already in the list can still be replaced when
        // the list is full.
        if (s_markers.size() >= CHAR_MARKERS_MAX) {
            LogMsg(1, "Char: marker %u refused: %u markers", marker.id, CHAR_MARKERS_MAX);
            return false;
        }
        s_markers.push_back({});
        m = &s_markers.back();
    }
    *m = marker;
    // The caller's text may fill the whole array, so the last character is forced to zero, which
    // cuts it to 63 characters.
    m->text[CHAR_MARKER_TEXT_CHARS - 1] = 0;
    uint32_t id = marker.id;
    FrameBroadcast(UI_MSG_MAP_MARKER_CHANGED, &id, nullptr);
    return true;
}

void CharCliMarkerRemove (uint32_t id) {
    for (size_t i = 0; i < s_markers.size(); ++i)
        if (s_markers[i].id == id) {
            // Erasing keeps the order of the rest but moves them down by one, so a
            // CharCliMarkerEnum walk in progress would skip a marker. An unknown id causes no
            // broadcast.
            s_markers.erase(s_markers.begin() + (ptrdiff_t)i);
            FrameBroadcast(UI_MSG_MAP_MARKER_CHANGED, &id, nullptr);
            return;
        }
}

void CharCliMarkerRemoveAll () {
    s_markers.clear();
}

bool CharCliMarkerGet (uint32_t id, CharMarker * marker) {
    const CharMarker * m = FindMarker(id);
    if (!m)
        return false;
    *marker = *m;
    return true;
}

bool CharCliMarkerEnum (unsigned * cursor, CharMarker * marker) {
    if (*cursor >= s_markers.size())
        return false;
    *marker = s_markers[(*cursor)++];
    return true;
}

bool CharCliSetMapExplored (unsigned dimX, unsigned dimY, unsigned wordCount, const uint32_t bits[]) {
    // The sizes are tested first, so the product is at most 1024 * 1024 and cannot overflow. The
    // word count is rounded up: 40 x 3 blocks are 120 bits and allow up to 4 words.
    if (dimX > CHAR_MAP_DIM_MAX || dimY > CHAR_MAP_DIM_MAX || wordCount > (dimX * dimY + 31) / 32) {
        LogMsg(1, "Char: explored map %u x %u (%u words) refused", dimX, dimY, wordCount);
        return false;
    }
    s_mapDims[0] = dimX;
    s_mapDims[1] = dimY;
    s_mapBits.assign(bits, bits + wordCount);
    FrameBroadcast(UI_MSG_MAP_EXPLORED_CHANGED, nullptr, nullptr);
    return true;
}

bool CharCliMapExploreAround (unsigned dimX, unsigned dimY, int32_t blockX, int32_t blockY) {
    if (!dimX || !dimY || dimX > CHAR_MAP_DIM_MAX || dimY > CHAR_MAP_DIM_MAX) {
        LogMsg(1, "Char: explored map %u x %u refused", dimX, dimY);
        return false;
    }
    // Compares sizes alone, so two maps of equal size share the same bits. The dimensions start at
    // 0 x 0, which no accepted size matches, so the first call allocates here.
    if (s_mapDims[0] != dimX || s_mapDims[1] != dimY) {
        s_mapDims[0] = dimX;
        s_mapDims[1] = dimY;
        s_mapBits.assign((dimX * dimY + 31) / 32, 0);
    }
    bool changed = false;
    for (int32_t y = blockY - 1; y <= blockY + 1; ++y)
        for (int32_t x = blockX - 1; x <= blockX + 1; ++x) {
            // The negative tests come before the casts to unsigned. Without the bound on x, a
            // block past the right edge would mark the first block of the next row.
            if (x < 0 || y < 0 || (unsigned)x >= dimX || (unsigned)y >= dimY)
                continue;
            // On a map 40 blocks wide, block (5, 2) is bit 2 * 40 + 5 = 85: word 2, bit 21.
            const unsigned bit = (unsigned)y * dimX + (unsigned)x;
            uint32_t & word = s_mapBits[bit / 32];
            if (word & (1u << (bit % 32)))
                continue;
            word |= 1u << (bit % 32);
            changed = true;
        }
    // Standing among blocks that are already explored sends nothing, so repeated calls from one
    // place stay quiet.
    if (changed)
        FrameBroadcast(UI_MSG_MAP_EXPLORED_CHANGED, nullptr, nullptr);
    return true;
}

void CharCliGetMapDims (unsigned dims[2]) {
    dims[0] = s_mapDims[0];
    dims[1] = s_mapDims[1];
}

// The pointer leads into s_mapBits, so it must be fetched again after the map is set or starts
// over at another size.
const uint32_t * CharCliGetMapBits (unsigned * wordCount) {
    *wordCount = (unsigned)s_mapBits.size();
    return s_mapBits.data();
}

bool CharCliSendMinimapDraw (uint32_t drawingId, unsigned knotCount, const int32_t knots[]) {
    if (!knotCount || knotCount > CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT) {
        LogMsg(1, "Char: minimap drawing of %u knots refused", knotCount);
        return false;
    }
    s_lastDraw[0] = drawingId;
    s_lastDraw[1] = knotCount;
    // Coordinates keep their low 16 bits. Masking x stops a negative x from overwriting y with its
    // sign bits: (5, -2) becomes 0xFFFE0005, and (-2, 5) becomes 0x0005FFFE.
    for (unsigned i = 0; i < knotCount; ++i)
        s_lastDraw[2 + i] = ((uint32_t)knots[2 * i + 1] << 16) | ((uint32_t)knots[2 * i] & 0xffff);
    s_lastDrawWords = 2 + knotCount;
    uint32_t record[1 + 2 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT] = { CHAR_MSG_MINIMAP_DRAW };
    // The record has the fixed length of CharMsgMinimapDraw, 19 words, whatever the number of
    // knots; the count word says how many of them belong to the drawing.
    std::memcpy(record + 1, s_lastDraw, sizeof(s_lastDraw));
    return CharSendRecord(record);
}

// The caller's array must have room for 18 words, but just the returned number of them is written;
// before the first drawing that is 0.
unsigned CharCliGetLastMinimapDraw (uint32_t words[2 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT]) {
    std::memcpy(words, s_lastDraw, sizeof(uint32_t) * s_lastDrawWords);
    return s_lastDrawWords;
}
