// Shared by zq/char/cli/*.cpp only.
#pragma once

#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/char/cli/charworld.h"

#include "engine/agent/agentpoint.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <cstdint>
#include <type_traits>

// Sends a record of 32-bit words on the game connection; false (logged)
// without one.
template <unsigned N>
bool CharSendRecord (const uint32_t (&record)[N]) {
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Char: message %u not sent: no game connection", record[0]);
        return false;
    }
    MsgConnSend(conn, sizeof(record), record);
    return true;
}
// The same for a record of the channel's headers (its code first); an
// array of words takes the one above.
template <class T>
bool CharSendRecord (const T & record) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_array_v<T>);
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Char: message %u not sent: no game connection", record.code);
        return false;
    }
    MsgConnSend(conn, sizeof(record), &record);
    return true;
}

// The bar state of a hot key whose skill was replaced (cleared), or of two
// swapped hot keys (the disabled bits go with their skills).
void CharBarClearHotKey (unsigned agentId, unsigned hotKey);
void CharBarSwapHotKeys (unsigned agentId, unsigned hotKey1, unsigned hotKey2);

// The agent of pet slot index (0 a free slot); false past the table.
bool CharPetAt (unsigned index, unsigned * agentId);

// The agent's view is built again at the next CharCliViewFlush, when it
// has one then (nothing for agent 0).
void CharCliViewRefresh (unsigned agentId);
// The controlled agent changed: its view, when there is one, takes the
// camera's focus.
void CharCliViewFocusControlled ();

// The controlled character's state, as charcontrol.cpp keeps it, for the
// moves that act on its agent (charmove.cpp).
struct CharControlState {
    unsigned controlled;
    uint32_t recordFlags;
    MathVec2 & facing;
    float & turn;
    CharMoveRequest & lastMove;
    // The last stop sent (none since the controlled agent changed): a stop
    // within a unit of it, on its plane, is not sent again.
    bool & stopSent;
    AgentPoint & lastStop;
};
CharControlState CharControlGet ();
// A movement of the kind was asked for (CharMoveRequest's kinds).
void CharControlMoved (unsigned kind);
// The client world started the agent's own move, or the agent came to
// rest (it arrived or was stopped); nothing for an agent not controlled.
void CharControlSetMoving (unsigned agentId, bool moving);

// The views' sink (null none) and the character agents' def values, kept
// by charworld.cpp for the factory (charworldreg.cpp).
const CharViewSink * CharWorldSink ();
void CharWorldSetDefValue (unsigned agentId, uint32_t defValue);

// The player's entry gets the server's record; the agent it had before.
// False (logged) when the table is full.
bool CharPlayerSetKnown (unsigned playerId, uint32_t appearance, unsigned agentId, const wchar_t name[], unsigned * agentBefore);
// Links the player records' channel into the program.
void CharPlayerMsgLink ();
