// The log-in connection: the network client's connection to the
// authentication server, as the game clients call it. Its library is not
// part of the program yet: Zq.exe links a stand-in (zq/main/standin).
#pragma once

#include <cstdint>

// -1 until the log-in connection's downloaded data is usable, then 0.
int GcGetDataPending ();

// Its entry for a 16-byte identifier; true when it holds one. Only the
// name, 20 bytes into the record, is read by the chat.
struct GcGuidEntry {
    uint8_t head[20];
    wchar_t name[20];
};
bool GcFindByGuid (const uint8_t guid[16], GcGuidEntry * entry);

// With four empty texts it asks the log-in server again without
// credentials.
void GcLogin (const wchar_t account[], const wchar_t password[], const wchar_t character[], const wchar_t extra[]);

// Sends a chat text there; nothing when it is not ready.
void GcSendChatText (const wchar_t text[]);

// Friends: add by name (zero GUID), category code 0..3 (answer: type 38);
// rename by GUID, a new name of up to 19 characters (type 39); update by
// GUID, category code 0 removing the friend (type 38). The player's online
// status, when connected.
void GcFriendAdd (const wchar_t characterName[], const wchar_t friendName[], unsigned categoryCode);
void GcFriendRename (const uint32_t guid[4], const wchar_t newName[]);
void GcFriendUpdate (const uint32_t guid[4], const wchar_t friendName[], unsigned categoryCode);
void GcSetPlayerStatus (unsigned status);

// Game servers: the default one, or one for a game type and mission; the
// log-in identity; the territories.
void GcRequestDefaultGameServer ();
void GcRequestGameServer (unsigned gameType, unsigned missionId, uint32_t value, int region, const wchar_t characterName[], const uint8_t characterKey[16], const uint8_t block[16], int extra);
void GcGetLoginGuid (uint8_t guid[16]);
int GcGetTerritory ();
int GcGetHomeTerritory ();
