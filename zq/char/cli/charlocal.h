// Shared by zq/char/cli/*.cpp only.
#pragma once

#include "base/rtl/log.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <cstdint>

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

// The bar state of a hot key whose skill was replaced (cleared), or of two
// swapped hot keys (the disabled bits go with their skills).
void CharBarClearHotKey (unsigned agentId, unsigned hotKey);
void CharBarSwapHotKeys (unsigned agentId, unsigned hotKey1, unsigned hotKey2);

// The agent of pet slot index (0 a free slot); false past the table.
bool CharPetAt (unsigned index, unsigned * agentId);
