// Shared by the loopback server's files only.
#pragma once

#include "zq/char/cli/charvendor.h"
#include "zq/net/cli/gcauth.h"
#include "zq/netsrv/gcsrv.h"

#include "net/filecli/filecli.h"

#include "base/os/win32/oscritsect.h"

#include <winsock2.h>

#include <array>
#include <atomic>
#include <istream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// A character's stay on the game server: where it is on the road into the
// map, and what it was given.
constexpr unsigned GC_SRV_STAY_NONE = 0; // no play key (or creation)
constexpr unsigned GC_SRV_STAY_MANIFEST = 1; // map information and manifest sent, waiting for 0x8f
constexpr unsigned GC_SRV_STAY_IN_MAP = 2; // map entry sent, the agent clock runs
constexpr unsigned GC_SRV_STAY_HELD = 3; // map entry sent, the character not yet placed (GcSrvHoldPlacing)
struct GcSrvStay {
    unsigned stage = GC_SRV_STAY_NONE;
    std::wstring account;
    std::wstring character;
    uint32_t missionId = 0;
    uint32_t mapFileId = 0;
    uint32_t playerId = 0;
    uint32_t agent = 0;
    uint32_t profession = 0; // the character's primary profession (0: none)
    uint32_t level = 1; // the character's level, from its summary
    uint32_t clockMs = 0; // the server clock sent so far
    uint32_t lastTick = 0; // GetTickCount at the last time message
};

// A map the game server serves: the mission id it tells the client, the
// map file's id and the other files of its type-0 manifest.
struct GcSrvMap {
    uint32_t missionId;
    uint32_t mapFileId;
    std::vector<uint32_t> files;
};

struct GcSrvClient {
    GcSrv * srv;
    SOCKET sock;
    MsgConn * conn;
    bool closed; // freed by the serving loop once closed
    uint8_t challenge[GC_AUTH_CHALLENGE_BYTES]; // the authentication server's
    std::wstring account; // logged in on it
    std::wstring choosing; // the portal account whose game account it asks for
    uint32_t choosingSerial;
    std::wstring coding; // the account whose second-step code it asks for
    uint32_t codingSerial;
    // The game server's: the account whose key it connected with, when
    // the key was for creating a character.
    std::wstring creating;
    // The creation character's worn items by equipment slot (0: none) and
    // the colours asked for them.
    std::array<uint32_t, 9> worn{};
    std::array<uint32_t, 9> wornColor{};
    // The game server's: the stay of a play key (gcsrvworld.cpp).
    GcSrvStay stay;
    // The authentication server's: the character it plays (its accepted
    // play request), to which whispers go.
    std::wstring playing;
    // The file server's: while set, what the connection writes is gathered
    // (up to GC_SRV_GATHER_BYTES) and sent in large writes (GcSrvSendGathered).
    bool gathering = false;
    std::vector<uint8_t> gathered;
    // The connection's number, from 1 in the order accepted.
    unsigned number = 0;
};

// The most bytes gathered before they are sent.
constexpr size_t GC_SRV_GATHER_BYTES = 256u << 10;

// Under the lock: sends what was gathered and stops gathering.
void GcSrvSendGathered (GcSrvClient * client);

// A key the authentication server handed out for its game server.
struct GcSrvKey {
    std::wstring account;
    bool create = false; // asked without a character: a server to create one on
    std::wstring character; // the character to play, for a play key
    uint32_t missionId = 0; // the mission asked for (0: the start map)
    uint32_t profession = 0; // the character's primary profession (0: none)
    uint32_t level = 1; // the character's level (1 when its summary has none)
};

struct GcSrvAccount {
    std::wstring name;
    std::wstring password;
    // The login digest in place of the password ("digest=HEX"), so that a
    // test's password is in no copy the server makes.
    std::vector<uint8_t> digest;
    GcAuthMsgLoginReply reply; // its result is the one forced, 0 unless given
    std::vector<GcAuthMsgCharacter> characters;
    uint32_t storeOpen = 0; // the store's open answer ("store=N")
    uint32_t storeItems = 12; // the linked item list's length ("items=N", at most NET_SHOP_ITEMS)
    uint32_t storeCurrency = 0; // the currency of its item lists, subtotals and orders ("currency=N", < NET_SHOP_CURS)
    uint64_t access = 0; // the access masks sent after a login ("access=N", "extra=N")
    uint64_t extra = 0;
    std::vector<std::wstring> games; // its game accounts (accounts of the text) to choose from
    std::wstring code; // its second-step code, if it asks for one
    uint32_t codeReason = 0;
    uint32_t renamesUsed = 0; // paid renames done of those bought
    uint32_t subtotalError = 0; // the error the next subtotals answer ("subtotal=N[xK]")
    uint32_t subtotalErrors = 0; // how many more of them answer it
};

// A file of the file server's folder, packed as it is sent.
struct GcSrvPackedFile {
    FileCliMsgHeader header; // its sizes and checksum
    std::vector<uint8_t> packed;
};
// The most packed bytes the file server keeps.
constexpr size_t GC_SRV_PACKED_MAX_BYTES = 256u << 20;

struct GcSrvCharWorld;

// The merchant's state (gcmerchantsrv.cpp): whether it was opened, the
// player's gold, the next item id it gives and the player's items it
// knows {item: good index, quantity, position in the first bag}.
struct GcSrvMerchantItem {
    unsigned good;
    uint32_t quantity;
    uint32_t position;
    // An item a script gave (GcSrvGiveItem): its type, data flags and name.
    uint32_t type = 0;
    uint32_t flags = 0;
    std::wstring name;
};
struct GcSrvMerchant {
    bool carried = false; // the player's things set up (at its first entry)
    std::wstring owner; // the character whose things they are
    bool open = false;
    uint32_t gold = 0;
    uint32_t nextItem = 0;
    std::map<uint32_t, GcSrvMerchantItem> items;
};

struct GcSrv {
    CritSect lock;
    unsigned protocol = 0;
    FGcSrvReport report = nullptr;
    std::vector<GcSrvAccount> accounts;
    SOCKET listener = INVALID_SOCKET;
    unsigned port = 0;
    std::atomic<bool> stop{ false };
    std::thread thread;
    unsigned mode = GC_SRV_ANSWER;
    bool holdPlacing = false; // map entries wait to place their characters
    std::atomic<bool> holdReceive{ false }; // the clients' bytes wait in the system (GcSrvHoldReceive)
    std::atomic<unsigned> passes{ 0 }; // the serving loop's passes begun
    uint32_t result = 0;
    unsigned accepted = 0;
    unsigned numbered = 0; // the connections numbered so far
    // The connections still open, and those closed since the serving
    // loop's last pass (it frees them).
    std::vector<GcSrvClient *> clients;
    std::vector<std::vector<uint8_t>> requests;
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint8_t> wire; // the bytes received, at most GC_SRV_WIRE_MAX
    // The preferences kept: by location, account and character.
    // At most GC_SRV_STORED_PREFS of them; kept in prefFile too when it is set.
    std::map<std::tuple<uint32_t, std::wstring, std::wstring>, std::vector<uint8_t>> prefs;
    std::wstring prefFile; // GcSrvSetPrefFile
    // The game tokens granted, each for its account, used once.
    std::map<std::string, std::wstring> tokens;
    uint32_t receipts = 0; // the store's orders accepted
    std::wstring files; // the file server's folder
    // The folder's files as they were at the start, packed once as a file
    // server keeps them (at most GC_SRV_PACKED_MAX_BYTES of packed bytes):
    // a file whose bytes changed since (its size or checksum) is packed
    // again on each request.
    std::map<uint32_t, GcSrvPackedFile> packedFiles;
    // The inventories' equipment templates (at most 64 inventories): per
    // inventory at most seven entries {equip slot, PvP item row, upgrade
    // count, three upgrade rows, colour}, one an equip slot.
    std::map<uint32_t, std::vector<std::array<uint32_t, 7>>> equipTemplates;
    uint32_t vendorAnswer = 0; // GcSrvSetVendorAnswer
    std::map<uint32_t, uint32_t> vendorPrices; // a trader's prices by item
    // The authentication server's game server: its port, and the keys
    // handed out for it (at most 64, the oldest forgotten first).
    unsigned gamePort = 0;
    uint32_t lastKey = 0;
    std::map<uint32_t, GcSrvKey> keys;
    uint32_t created = 0; // characters created
    std::wstring characterFile; // GcSrvSetCharacterFile: where the characters are kept
    // The game server's authentication server, whose keys and accounts it
    // takes (under that server's lock, taken after its own).
    GcSrv * auth = nullptr;
    uint32_t tradeAnswer = GC_SRV_TRADE_SILENT; // GcSrvSetTradeAnswer
    // The maps served (GcSrvSetMaps; the first is the start map) and the
    // stays' player and agent numbers.
    std::vector<GcSrvMap> maps;
    uint32_t lastPlayer = 0;
    GcSrvCharWorld * chars = nullptr; // the characters in the map (gccharsrv.cpp)
    GcSrvMerchant merchant; // GcSrvOpenMerchant
    // The authentication server's: its game server's own characters by
    // player id (at most GC_SRV_WORLD_NAMES), which stand in the world and
    // so are online to a whisper.
    std::map<uint32_t, std::wstring> worldNames;
};

// The most characters of the game server's own that its authentication
// server knows by name.
constexpr size_t GC_SRV_WORLD_NAMES = 64;

// The newest connection still open, or null; under the lock.
GcSrvClient * GcSrvNewest (GcSrv * srv);
// The merchant's side of a vendor transaction the server answers as done
// (game messages 81 and 84), under the lock: once GcSrvOpenMerchant ran,
// a purchase of its goods puts them in the player's first bag, a sale takes
// the quantity sold out of its stack, and the gold given and received
// changes the player's gold, each sent to the connection.
void GcSrvMerchantOnTransaction (GcSrv * srv, MsgConn * conn, uint32_t code, const void * record, unsigned bytes);


// A server of the protocol listening on 127.0.0.1:port; null when it
// cannot.
GcSrv * GcSrvListen (unsigned protocol, unsigned port, unsigned mode, uint32_t result);

// The authentication server's side (gcauthsrv.cpp), on the server's
// thread under its lock.
void GcSrvAuthEstablished (GcSrvClient * client, MsgConn * conn);
unsigned GcSrvAuthOnMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// The store's messages (gcstoresrv.cpp), for the account logged in (null:
// none); 1 for any other code.
void GcSrvStoreSendAccess (const GcSrvAccount & account, MsgConn * conn);
unsigned GcSrvStoreOnMessage (GcSrv * srv, GcSrvAccount * account, MsgConn * conn, uint32_t code, const void * record, unsigned bytes);

// The game server's side of character creation (gcauthsrv.cpp), on its
// thread under its lock: a connect with a key of its authentication
// server, and the creation's messages; 1 when the message was one of them.
void GcSrvCreationConnected (GcSrvClient * client, MsgConn * conn, uint32_t serverKey);
bool GcSrvCreationOnMessage (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned bytes);

// The game server's world (gcsrvworld.cpp), on its thread under its lock:
// a connect with a play key of its authentication server starts the stay;
// the stay's messages (true when the message was one of them); the agent
// clock, called from the serve loop.
void GcSrvWorldConnected (GcSrvClient * client, MsgConn * conn, uint32_t serverKey);
bool GcSrvWorldOnMessage (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned bytes);
void GcSrvWorldTick (GcSrv * srv, uint32_t nowMs);
// What other parts of the server do for a stay: called on the server's
// thread under its lock, in the order added. Enter runs once the client is
// in the map (after its map entry, clock and controlled agent); message
// sees every game message of a client in the map first (true: taken).
// Both get the client (its stay names the account, character, mission,
// player id and controlled agent; the server's other clients are
// client->srv->clients, a stay of GC_SRV_STAY_IN_MAP being in a map) and
// its connection, on which they send with GcSrvSendGame. They may close
// the client (GcSrvCloseClient) but must not add or remove hooks. Add
// hooks once, before the first server starts (they are not locked); they
// stay for the program's life.
using FGcSrvWorldEnter = void (*)(GcSrvClient * client, MsgConn * conn);
using FGcSrvWorldMessage = bool (*)(GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned bytes);
void GcSrvWorldAddHooks (FGcSrvWorldEnter enter, FGcSrvWorldMessage message);

// Tells the authentication server that a character of its game server's
// own stands in the world (a whisper to its name is delivered), replacing
// what it knew of that player id; under the game server's lock (taken
// before the authentication server's). Past GC_SRV_WORLD_NAMES a new one
// is refused with a log line.
void GcSrvAuthSetWorldName (GcSrv * auth, uint32_t playerId, const std::wstring & name);
// The game server's own characters told to its authentication server
// (game->auth), under the game server's lock.
void GcSrvCharTellAuth (GcSrv * game);

// Hands out a key for the authentication server's game server, under the
// authentication server's lock (at most 64 kept, the oldest forgotten
// first).
uint32_t GcSrvAuthAddKey (GcSrv * auth, const GcSrvKey & key);

// Sends a game message if the channel has its format (the mission
// client's or the character client's tables may not be in the program).
void GcSrvSendGame (MsgConn * conn, unsigned bytes, const void * record);

// A vendor's service offer as the vendor channel sends it: KIND at
// VENDOR_AGENT for VALUE, opening a new interaction or adding to the one
// open; no items listed.
CharMsgVendorService GcSrvVendorService (uint32_t kind, uint32_t vendorAgent, uint32_t value, bool newInteraction, float factor);
// Under the lock.
void GcSrvCloseClient (GcSrvClient * client);
// Under the lock: keeps a copy of a received record, wiping and dropping
// the oldest past GC_SRV_MESSAGES_MAX.
void GcSrvKeep (std::vector<std::vector<uint8_t>> & list, const uint8_t * record, unsigned bytes);

// The characters in the map (gccharsrv.cpp), on the server's thread under
// its lock: a character's moves and chat lines, true when the message was
// one of them (a stay's come through the world's hook, which the file adds;
// a connection without a stay's, the tests' road, straight from the serve
// loop); the wanderer's step and the characters of ended connections, once
// a loop; the world's end.
bool GcSrvCharOnMessage (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned bytes);
// A connection enters the map with its player's character, whose agent
// (definition 1, def value the player id) the caller has made on it at
// (x, y): the characters already there (the server's own players and the
// other connections') are made on it, its character on the other
// connections in the map, and its player record goes to all of them; from
// then on the connection plays that character.
void GcSrvCharEnter (GcSrvClient * client, uint32_t playerId, uint32_t agent, const wchar_t name[], uint32_t appearance, uint32_t level, float x, float y);
void GcSrvCharUpdate (GcSrv * srv);
// A connection that ended leaves the characters: its character leaves the
// others' maps; called before the client is freed.
void GcSrvCharClientGone (GcSrvClient * client);
void GcSrvCharDestroy (GcSrv * srv);

// Bytes as hexadecimal text, for the servers' files: GcSrvReadHex takes
// exactly count bytes, or is false.
void GcSrvAppendHex (std::string & out, const uint8_t * bytes, size_t count);
bool GcSrvReadHex (const std::string & text, uint8_t * out, size_t count);
// The servers' files: GcSrvReadFile reads a whole file of at most maxBytes
// (none is an empty text), false (logged, naming what) when it is larger or
// cannot be read; GcSrvWriteFile writes it whole through a temporary file
// beside it, false (logged) when it cannot.
bool GcSrvReadFile (const wchar_t path[], unsigned maxBytes, const wchar_t what[], std::string * text);
bool GcSrvWriteFile (const std::wstring & path, const std::string & text);
// The next line of a server's text file that holds something, without its
// carriage return, passing over empty lines and "#" comments; number
// counts every line read. False at the end.
bool GcSrvNextLine (std::istream & in, std::string * line, unsigned * number);
// Keeps a location's preferences (a save of the preference channel), under
// the lock: false, with a log line, for a new set past GC_SRV_STORED_PREFS.
// The preference file, when there is one, is written again.
bool GcSrvKeepPrefs (GcSrv * srv, uint32_t location, const wchar_t account[], const wchar_t character[], const uint8_t data[], unsigned bytes);

// The file server's side (gcfilesrv.cpp), on the server's thread.
unsigned GcSrvFileOnMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes);

// The private exponent of the loopback server's key (gcsrvkey.cpp).
extern const uint8_t GC_SRV_PRIVATE_EXPONENT[256];
