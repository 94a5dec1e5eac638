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

// Listens on 127.0.0.1:port (0 for any free port); null when it cannot.
[[nodiscard]] GcSrv * GcSrvStart (unsigned port, unsigned mode, uint32_t result = 0);
// Closes every connection and the listener, and ends the thread.
void GcSrvStop (GcSrv * srv);

unsigned GcSrvPort (const GcSrv * srv);
void GcSrvSetMode (GcSrv * srv, unsigned mode, uint32_t result = 0);

// Connections accepted so far, and those still open.
unsigned GcSrvAccepted (GcSrv * srv);
unsigned GcSrvOpen (GcSrv * srv);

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

// How the server answers the trade client's requests (its messages
// TC_MSG_CANCEL..TC_MSG_ACCEPT): with a status message {status}, or not at
// all (the default).
constexpr uint32_t GC_SRV_TRADE_SILENT = 0xffffffff;
void GcSrvSetTradeAnswer (GcSrv * srv, uint32_t status);

// The preferences kept for a location, account and character (the
// preference channel's records): their byte count, copying at most
// capacity of them; -1 when none are kept.
int GcSrvGetPrefs (GcSrv * srv, uint32_t location, const wchar_t account[], const wchar_t character[], void * data, unsigned capacity);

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
// thread): what, the name, the result.
using FGcSrvReport = void (*)(const char what[], const wchar_t name[], uint32_t result);
void GcSrvSetReport (GcSrv * srv, FGcSrvReport report);
// The account's name and number of characters; false past the end.
bool GcSrvGetAccount (GcSrv * srv, unsigned index, wchar_t name[], unsigned chars, unsigned * characters);

// The game server that the authentication server names to a logged-in
// client asking for one (net/PROTOCOL.md): its address, and a fresh key a
// request. A request without a character name is for creating one: that
// connection is asked to create a character, and a character it creates
// joins its account's list. Without a game server requests are answered
// GC_RESULT_NOT_READY. Both servers must outlive their use of each other.
void GcSrvSetGameServer (GcSrv * auth, GcSrv * game);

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
