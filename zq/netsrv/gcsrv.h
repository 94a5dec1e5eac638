// A loopback game server for tests: it listens on 127.0.0.1, speaks the
// game protocol from the same channel tables as the client, mirrored (it
// sends what the client receives and receives what it sends; the agent
// channel's tables are always among them), and answers
// the session's connect request as it is told. It runs on a thread of its
// own; every call here may come from any other thread.
#pragma once

#include <cstdint>

struct GcSrv;

// How the server treats a connection.
constexpr unsigned GC_SRV_ANSWER = 0; // answer the connect request with the set result
constexpr unsigned GC_SRV_SILENT = 1; // exchange keys, never answer
constexpr unsigned GC_SRV_CLOSE = 2; // close each connection as soon as it is accepted

// The territory the authentication server reports to a connection before
// its login: its own (the login's reply then gives the account's).
constexpr uint32_t GC_SRV_TERRITORY = 0;

// Listens on 127.0.0.1:port (0 for any free port); null when it cannot.
[[nodiscard]] GcSrv * GcSrvStart (unsigned port, unsigned mode, uint32_t result = 0);
// Closes every connection and the listener, and ends the thread.
void GcSrvStop (GcSrv * srv);

unsigned GcSrvPort (const GcSrv * srv);
void GcSrvSetMode (GcSrv * srv, unsigned mode, uint32_t result = 0);

// Connections accepted so far, those still open, and those the server
// holds (the open ones and those closed since its loop's last pass).
unsigned GcSrvAccepted (GcSrv * srv);
unsigned GcSrvOpen (GcSrv * srv);
unsigned GcSrvHeld (GcSrv * srv);

// The connect requests and the other messages kept: past this many the
// oldest goes. Closed connections are freed by the serving loop, so the
// server holds what its open connections need, however many came and went.
constexpr unsigned GC_SRV_MESSAGES_MAX = 4096;

// The connect requests received (the whole record), oldest first.
unsigned GcSrvRequests (GcSrv * srv);
bool GcSrvGetRequest (GcSrv * srv, unsigned index, void * record, unsigned bytes);

// The other messages received (records as parsed), oldest first.
unsigned GcSrvMessages (GcSrv * srv);
// The record's size, copying at most bytes of it; 0 when there is none.
unsigned GcSrvGetMessage (GcSrv * srv, unsigned index, void * record, unsigned bytes);

// The bytes received on the connections, as they came off the sockets,
// in the order they came (the first GC_SRV_WIRE_MAX of them): their
// count, copying at most capacity of them.
constexpr unsigned GC_SRV_WIRE_MAX = 4u << 20;
unsigned GcSrvGetWire (GcSrv * srv, void * data, unsigned capacity);

// Sends a message (a record of a client-received format) on the newest
// open connection; false when there is none.
bool GcSrvSend (GcSrv * srv, unsigned bytes, const void * record);
// Sends bytes as the wire carries messages (MsgConnSendRaw), for tests of
// the client's parser; false when there is no open connection.
bool GcSrvSendRaw (GcSrv * srv, unsigned bytes, const void * data);

// How the server answers a vendor transaction (game messages 81 and 84):
// 0 done {kind}, another error code failed {kind, code}, or not at all.
// Services are announced by GcSrvSend with a CharMsgVendorService.
constexpr uint32_t GC_SRV_VENDOR_SILENT = 0xffffffff;
void GcSrvSetVendorAnswer (GcSrv * srv, uint32_t error);
// A character interaction with this top byte asks a skill trainer for a
// skill (the low 24 bits): the server answers with the skill's owned
// copies (1), or fails it as a vendor transaction of kind 10 as set above.
constexpr uint32_t GC_SRV_INTERACT_LEARN_SKILL = 0x0a000000;
// One with this top byte asks to unlock a hero: done or failed as a
// vendor transaction of kind 14.
constexpr uint32_t GC_SRV_INTERACT_UNLOCK_HERO = 0x0e000000;
// One of value 0x10000000 + skill id (the low 16 bits) asks to unlock a
// skill: done or failed as a vendor transaction of kind 16. (The skill
// offer of a profession is asked for with ((profession | 0x1000) << 16),
// which the server leaves to the test.)
constexpr uint32_t GC_SRV_INTERACT_UNLOCK_SKILL = 0x10000000;
// Sends an unlock offer of a kind (14, 15 or 16): count entries of that
// kind's words (CHAR_MSG_UNLOCK_OFFER), in pieces of at most perPiece
// entries (0 or more than a piece holds: as many as a piece holds). False
// without an open connection.
bool GcSrvSendUnlockOffer (GcSrv * srv, uint32_t kind, unsigned count, const uint32_t entries[], unsigned perPiece = 0);
// A trader's price of an item: quote requests (83) are answered from
// these, a quote {item, price} of the item asked for, or with estimate
// only a price list of the items given (0 for an item without a price);
// an error code set by GcSrvSetVendorAnswer refuses them instead.
void GcSrvSetVendorPrice (GcSrv * srv, uint32_t itemId, uint32_t price);

// A merchant of the server's own, as a scripted run meets it: the player
// carries a bag with two items of the server's (GC_SRV_MERCHANT_ITEM and
// the next id, a stack of five stones and a customizable staff) and 500
// gold, which every character is sent as it enters a map (kept while the
// server runs and the same character plays), and the merchant, the vendor agent, offers its goods (three items
// from GC_SRV_MERCHANT_ITEM + 0x10, values 5, 8 and 60), buys, and
// customizes an item for GC_SRV_MERCHANT_CUSTOMIZE_PRICE gold: three
// service descriptions, the first starting a new interaction. Transactions
// it answers as done change the player's things (gcsrvlocal.h). False
// without an open connection.
constexpr uint32_t GC_SRV_MERCHANT_ITEM = 0x600;
// The icon file of the server's own item GC_SRV_MERCHANT_ITEM + k is
// GC_SRV_MERCHANT_ICON_FILE + k (the data set draws them); an item given
// by a script has none.
constexpr uint32_t GC_SRV_MERCHANT_ICON_FILE = 0x520000;
constexpr uint32_t GC_SRV_MERCHANT_CUSTOMIZE_PRICE = 100;
bool GcSrvOpenMerchant (GcSrv * srv, uint32_t vendorAgent);
// After GcSrvOpenMerchant: one more item of the server's for the player's
// bag, at a free position (value 1, one of it, the name shown as it
// stands); the merchant buys it back whole. False for an item id it knows,
// a type past the table, a position taken or past the bag, or without the
// merchant or an open connection.
bool GcSrvGiveItem (GcSrv * srv, uint32_t item, uint32_t type, uint32_t flags, uint32_t position, const wchar_t name[]);

// A guild of the server's own, as a scripted run needs one: the player of
// the newest connection joins GC_SRV_GUILD (GC_SRV_GUILD_NAME, tag
// GC_SRV_GUILD_TAG) at GC_SRV_GUILD_PLAYER_RANK, with the guild's record,
// its roster (the player and four made-up members, two online), its
// announcement and the end of the guild data. False without an open
// connection.
constexpr uint32_t GC_SRV_GUILD = 7;
constexpr const wchar_t * GC_SRV_GUILD_NAME = L"Lantern Wardens";
constexpr const wchar_t * GC_SRV_GUILD_TAG = L"LW";
constexpr uint32_t GC_SRV_GUILD_PLAYER_RANK = 3;
bool GcSrvJoinGuild (GcSrv * srv);
// The guild's cape service, as a scripted run needs the cape page of a
// guild leader: the guild's record again with its cape (GC_SRV_GUILD_CAPE:
// background, pattern and emblem colours, design, variant, emblem, flags)
// at the data level that shows it, the player's rank raised to the
// leader's, and the agent's offer of the cape for GC_SRV_GUILD_CAPE_PRICE
// (the large vendor window's cape page). False without an open
// connection.
constexpr uint32_t GC_SRV_GUILD_CAPE[7] = { 8 * 16 + 10, 4 * 16 + 14, 0 * 16 + 15, 2, 5, 12, 0 };
constexpr uint32_t GC_SRV_GUILD_CAPE_PRICE = 1500;
bool GcSrvOfferGuildCape (GcSrv * srv, uint32_t vendorAgent);
// The account name service, as a scripted run needs the account name
// page: the agent's offer of the account's display name to the newest
// game connection. The request it leads to is answered as the vendor
// transactions are (GcSrvSetVendorAnswer). False without an open
// connection.
bool GcSrvOfferAccountName (GcSrv * srv, uint32_t vendorAgent);

// How the server answers the trade client's requests (its messages
// TC_MSG_CANCEL..TC_MSG_ACCEPT): with a status message {status}, or not at
// all (the default).
constexpr uint32_t GC_SRV_TRADE_SILENT = 0xffffffff;
void GcSrvSetTradeAnswer (GcSrv * srv, uint32_t status);

// The preferences kept for a location, account and character (the
// preference channel's records): their byte count, copying at most
// capacity of them; -1 when none are kept.
int GcSrvGetPrefs (GcSrv * srv, uint32_t location, const wchar_t account[], const wchar_t character[], void * data, unsigned capacity);
// The game server keeps at most GC_SRV_STORED_PREFS sets of preferences
// (by location, account and character); a save for a further one is
// refused (logged). With a preference file they outlive the server: the
// file is read now (none yet is an empty store) and written whole, through
// a temporary file beside it, after every save. False, and nothing kept,
// when the file is malformed, larger than GC_SRV_PREF_FILE_BYTES or holds
// more sets than the bound. Each line is "prefs LOCATION ACCOUNT CHARACTER
// DATA": the location in decimal, the names in UTF-16 code units ("-"
// when empty) and the records' bytes, in hexadecimal.
constexpr unsigned GC_SRV_STORED_PREFS = 256;
constexpr unsigned GC_SRV_PREF_FILE_BYTES = 4u << 20;
[[nodiscard]] bool GcSrvSetPrefFile (GcSrv * srv, const wchar_t path[]);

// Closes every open connection, as a server that goes away would.
void GcSrvCloseAll (GcSrv * srv);

// The authentication server (protocol 3): made-up accounts from a text of
// lines, '#' starting a comment:
//   account NAME PASSWORD [result=N] [home=N] [territory=N] [slots=N]
//           [renames=N] [licence=N] [email=N] [kind=N] [matrix=P,P,P]
//           [items=N] (the store's linked item list: server ids 1..N, 12
//           unless given, at most NET_SHOP_ITEMS)
//           [currency=N] (the currency, below NET_SHOP_CURS, of the
//           store's item lists, subtotals and orders; 0 unless given)
//           [subtotal=N[xK]] (the next K store subtotals, 1 unless given,
//           answer error N)
//           [digest=HEX] (the login digest of the name with the password,
//           GC_AUTH_DIGEST_BYTES bytes, checked in place of the password,
//           which may then be "-")
//   character NAME|PROFESSION|LEVEL|MAP|PVP|STATUS
// each character belonging to the account above it; a password "-" is
// empty; result forces the login's answer. Null when it cannot listen or
// the text is malformed. Its messages are recorded as the game server's
// are (GcSrvMessages); play and delete requests go unanswered in
// GC_SRV_SILENT mode.
[[nodiscard]] GcSrv * GcSrvStartAuth (unsigned port, const char accounts[]);
unsigned GcSrvAccountCount (GcSrv * srv);
// The code of a cell (position 0..80) on every account's matrix card: two
// digits; the answer to a challenge is the three codes in its order.
unsigned GcSrvMatrixCode (uint32_t cell);
// Told of each login, play and delete as it is answered (on the server's
// thread): what, the name, the result; and of each whisper that reaches a
// character of its game server's own: "whisper to", the character's name,
// the number of characters it reached. A game server tells of each chat
// line it hands on: "chat line", the sender's name, the channel; and of
// each vendor transaction it answers: "vendor transaction done" or
// "vendor transaction refused", an empty name, the kind. A file server
// tells of each file asked for that its folder does not hold: "no file",
// an empty name, the file's id.
using FGcSrvReport = void (*)(const char what[], const wchar_t name[], uint32_t result);
void GcSrvSetReport (GcSrv * srv, FGcSrvReport report);
// Keeps the accounts' characters in a file, so that a server started
// again with the same accounts lists the characters created and deleted
// before: an account named in the file takes the file's characters in
// place of its text's, an account the text does not have is skipped
// (logged). The file is read now (none yet is an empty store) and written
// whole, through a temporary file beside it, after every creation,
// deletion and summary change. False, and nothing kept, when the file is
// malformed, larger than GC_SRV_CHARACTER_FILE_BYTES or lists more than
// GC_SRV_STORED_CHARACTERS characters for an account: it is then left as
// it is. Each line is "account NAME" or "character NAME|ID|STATUS|SUMMARY"
// (NAME in UTF-16 code units, ID and SUMMARY bytes, all in hexadecimal).
constexpr unsigned GC_SRV_CHARACTER_FILE_BYTES = 1u << 20;
constexpr unsigned GC_SRV_STORED_CHARACTERS = 64;
[[nodiscard]] bool GcSrvSetCharacterFile (GcSrv * auth, const wchar_t path[]);
// The account's name and number of characters; false past the end.
bool GcSrvGetAccount (GcSrv * srv, unsigned index, wchar_t name[], unsigned chars, unsigned * characters);

// The game server that the authentication server names to a logged-in
// client asking for one (net/PROTOCOL.md): its address, and a fresh key a
// request. A request without a character name is for creating one: that
// connection is asked to create a character, and a character it creates
// joins its account's list. Without a game server requests are answered
// GC_RESULT_NOT_READY. The game server's own characters
// (GcSrvCharAddServerPlayer, before or after) stand in its world and so are
// online to a whisper: it is delivered to them and its sender gets the
// echo. Both servers must outlive their use of each other.
void GcSrvSetGameServer (GcSrv * auth, GcSrv * game);
// A whisper from a character of the server's own (a name no connection
// plays) to every log-in connection that plays a character; the names and
// the text are cut to their slots. The number of connections told.
unsigned GcSrvWhisper (GcSrv * auth, const wchar_t sender[], const wchar_t text[]);

// The maps the game server serves to a play key (a key its authentication
// server handed out for a character), as the lines of "maps.txt":
//   <missionId> <mapFileId> [<fileId> ...]
// in decimal, '#' starting a comment: the mission id the client is told,
// the map file's id and the other files of the map's manifest; the first
// line is the start map (for a request without a mission, or for one the
// server does not serve). A damaged line is refused with a log line; at
// most 64 maps of at most 4096 files. Replaces the maps served; the number
// kept. A connection with a play key gets the map information and the
// map's manifest, after its 0x8f the map entry, the clock and its
// controlled agent, then the agent clock every 100 ms; its refusal of the
// map (0x93) ends the connection, and a newer connection of the character
// ends the older ones (net/PROTOCOL.md, "The road into a map").
unsigned GcSrvSetMaps (GcSrv * srv, const char text[]);
// The same from the folder's "maps.txt" (none: no maps, logged).
unsigned GcSrvReadMaps (GcSrv * srv, const wchar_t folder[]);
// While held, a map entry sends the entry and the clock and waits with the
// character's placing (its controlled agent, the agent, its professions,
// the guild data): the client shows the map's loading screen meanwhile.
// Ending the hold places the waiting characters; the number placed.
unsigned GcSrvHoldPlacing (GcSrv * srv, bool hold);
// While held, the server reads nothing of its clients: what they send, and
// their ends, wait in the system's buffers until the hold ends. A server in
// the client's own process parses by the channel tables the client
// registered, so a test that shuts the client's network down and starts it
// again holds the server meanwhile. Holding returns once no read of the
// server's is under way.
void GcSrvHoldReceive (GcSrv * srv, bool hold);
// Hands every client in a map over to the mission on this game server: a
// fresh play key of its authentication server for the character, sent in
// a connect order (0x1ab); the client's new connection ends the old one.
// The number of clients told.
unsigned GcSrvHandOver (GcSrv * srv, uint32_t missionId);

// The file server (the file protocol): the files of a folder, each named by
// its id in eight hexadecimal digits (a folder that does not exist serves
// nothing). Requests are recorded as the game server's messages are. Null
// when it cannot listen.
[[nodiscard]] GcSrv * GcSrvStartFiles (unsigned port, const wchar_t folder[]);

// Fight records (net/PROTOCOL.md, "Fight records") on the newest open
// connection: an attacker's blow on a victim, as the attack, the wait for
// its hit and the damage (a fraction of the victim's health, 0 or
// negative; CHAR_FIGHT_DAMAGE_* flags), in that order. False without an
// open connection. Other fight records go by GcSrvSend.
bool GcSrvSendBlow (GcSrv * srv, uint32_t attacker, uint32_t victim, float damage, uint32_t flags);

// The characters in the map (net/PROTOCOL.md, "Characters in the map"), on
// every open connection; each false when none is open. A player's
// character: a standing agent of definition 1 whose def value is the
// player id at (x, y), then the player record; with own, the newest
// connection controls it (0x7e10), and its moves, stops and turns go to
// the other connections and its chat lines to every one (a road into the
// map without a play key, for the tests). A connection that enters the map
// by its play key is shown the server's own players and the other
// connections' characters there, its own character (the player record of
// the account's character) goes to every connection in the map, and it
// plays that character; a connection that ends takes its character out of
// the others' maps.
bool GcSrvCharAddPlayer (GcSrv * srv, uint32_t playerId, uint32_t agent, const wchar_t name[], uint32_t appearance, float x, float y, bool own);
// A player of the server's own, standing at (x, y), that every connection
// entering the map is shown (it is sent to none at once).
void GcSrvCharAddServerPlayer (GcSrv * srv, uint32_t playerId, uint32_t agent, const wchar_t name[], uint32_t appearance, float x, float y);
// A monster of the class, whose record names its model file, at (x, y).
bool GcSrvCharAddMonster (GcSrv * srv, uint32_t agent, uint32_t classId, uint32_t modelFile, float x, float y);
// The agent goes (0x22).
bool GcSrvCharRemove (GcSrv * srv, uint32_t agent);
// The server's own players: the agent walks to (x, y); the player says a
// line on the channel.
bool GcSrvCharWalk (GcSrv * srv, uint32_t agent, float x, float y);
bool GcSrvCharSay (GcSrv * srv, uint32_t playerId, uint32_t channel, const wchar_t text[]);
// Where the server has the player: its entry place, then the point of its
// client's last move (where it was going) or, stopped set, of its last
// stop (where it stood); false when the server knows no such player.
bool GcSrvCharGetPlace (GcSrv * srv, uint32_t playerId, float * x, float * y, bool * stopped);
// How many turns the player's client began (a turn at a rate other than
// 0); false when the server knows no such player.
bool GcSrvCharGetTurns (GcSrv * srv, uint32_t playerId, unsigned * turns);
// The agent clock's time message: ms pass on the connections.
bool GcSrvCharTick (GcSrv * srv, uint32_t ms);
// A player of the server's (already added) that walks between the two
// spots, a step every stepLoops turns of the server's loop (which turns at
// most every 20 ms; 0: 150, 3 s or more), greeting (none: silent) each
// connection that enters the map after it is set, once, and saying the
// remark (none: silent) on the local channel at the first step and every
// other one after it; with the two spots the same it stands and only
// greets.
void GcSrvCharSetWanderer (GcSrv * srv, uint32_t playerId, const float from[2], const float to[2], const wchar_t greeting[], unsigned stepLoops = 0, const wchar_t remark[] = nullptr);
