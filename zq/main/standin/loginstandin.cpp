// Stand-in of the log-in connection (the authentication server's
// connection of the network client) until it is part of the program:
// nothing is logged in, so there is no territory, no log-in identity and
// no friend or chat transaction; requests are logged and dropped.
#include "base/os/win32/install/install.h"
#include "base/rtl/array.h"
#include "engine/frame/frame.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "base/rtl/log.h"

#include <cstring>

int GcGetDataPending () {
    return -1;
}
bool GcFindByGuid (const uint8_t[16], GcGuidEntry *) {
    return false;
}
void GcLogin (const wchar_t[], const wchar_t[], const wchar_t[], const wchar_t[]) {
    LogMsg(1, "Gc: no log-in connection in the program");
}
void GcRequestDefaultGameServer () {
    LogMsg(1, "Gc: no log-in connection in the program");
}
void GcRequestGameServer (unsigned, unsigned, uint32_t, int, const wchar_t[], const uint8_t[16], const uint8_t[16], int) {
    LogMsg(1, "Gc: no log-in connection in the program");
}
void GcGetLoginGuid (uint8_t guid[16]) {
    std::memset(guid, 0, 16);
}
int GcGetTerritory () {
    return -1;
}
int GcGetHomeTerritory () {
    return -1;
}
void GcFriendAdd (const wchar_t[], const wchar_t[], unsigned) {
}
void GcFriendRename (const uint32_t[4], const wchar_t[]) {
}
void GcFriendUpdate (const uint32_t[4], const wchar_t[], unsigned) {
}
void GcSetPlayerStatus (unsigned) {
}
void GcSendChatText (const wchar_t[]) {
}
