// What the chat module calls of modules beside it. Each is declared here
// as its own module defines it; the program links their definitions.
#pragma once

#include "base/rtl/array.h"
#include "engine/sound/snd.h"

#include <cstdint>

// Log-in connection: -1 until its downloaded data is usable, then 0.
int GcGetDataPending ();

// Install: the folder for user data.
void InstallGetUserDataPath (wchar_t path[], unsigned chars);

// Preferences: the value of a flag (0 before the preferences load).
uint32_t PrefGetFlag (unsigned flagId);

// Preferences: the chat filter level 0..3.
unsigned PrefGetChatFilterLevel ();

// Text engine: a coded text with (code, value) pairs ended by code 0.
const wchar_t * TextEncodeFormat (uint32_t stringId, ...);

// Character client: the player id of a name, 0 when unknown.
unsigned CharCliPlayerFindByName (const wchar_t name[]);
// Party client: whether the player is in the party, and where.
bool PartyCliFindPlayer (unsigned partyId, unsigned playerId, unsigned * position);
// Trade client: whether the name is the trade partner's.
bool TradeCliIsPartnerName (const wchar_t name[]);
// Guild client: the own player's name, or null; the members of the own
// guild from *cursor on (start with 0), null at the end.
const wchar_t * GuildCliGetPlayerName ();
struct GuildMember;
const GuildMember * GuildCliFindMemberByCursor (unsigned * cursor);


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

// Text engine: appending coded texts to a work text, and the plain text
// of a coded one (delivered to the result function, maybe later).
const wchar_t * TextAppend (TArray<wchar_t> * buffer, uint32_t stringId);
const wchar_t * TextAppendCoded (TArray<wchar_t> * buffer, const wchar_t coded[]);
struct TextDecodeRequest;
using FTextResultProc = void (*)(uintptr_t param, const wchar_t text[]);
TextDecodeRequest * TextDecode (const wchar_t coded[], FTextResultProc resultFunc, uintptr_t param);

// Mission client: the own player id. Character client: a player's account
// name text, null when unknown.
unsigned MissionCliGetPlayerId ();
const wchar_t * CharCliPlayerGetAccountName (unsigned playerId);
