// What the chat module calls of the log-in connection, which has no header
// of its own yet, declared here as it defines it (the program links the
// definitions); and the character, mission, party, trade and guild
// clients, the preferences, the install services' user folder and the text
// engine through their own headers.
#pragma once

#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "base/os/win32/install/install.h"
#include "base/rtl/array.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"

#include <cstdint>

// Log-in connection: -1 until its downloaded data is usable, then 0.
int GcGetDataPending ();

// Log-in connection: its entry for a 16-byte identifier; true when it holds
// one. Only the name, 20 bytes into the record, is read here.
struct GcGuidEntry {
    uint8_t head[20];
    wchar_t name[20];
};
bool GcFindByGuid (const uint8_t guid[16], GcGuidEntry * entry);

// Log-in connection: with four empty texts it asks the log-in server
// again without credentials.
void GcLogin (const wchar_t account[], const wchar_t password[], const wchar_t character[], const wchar_t extra[]);
