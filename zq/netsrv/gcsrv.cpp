// The loopback game server: a listening socket and its connections, served
// by one thread that waits on all of them at once.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "net/filecli/filecli.h"

#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/net/cli/gc.h"
#include "zq/trade/cli/tradecli.h"

#include "engine/agent/agent.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "net/msg/msgrecord.h"

#include <winsock2.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Loops because send may take less than it was given: of 5000 bytes it may take 4096, and the next
// turn sends the other 904. A failure marks the client closed and drops the rest. The client is
// not freed here, so callers up the stack may go on using it.
void SendAll (GcSrvClient * client, const void * data, size_t bytes) {
    const char * p = static_cast<const char *>(data);
    while (bytes && !client->closed) {
        int n = send(client->sock, p, (int)bytes, 0);
        if (n <= 0) {
            client->closed = true;
            break;
        }
        p += n;
        bytes -= (size_t)n;
    }
}

void WriteProc (void * param, const void * data, unsigned bytes) {
    auto * client = static_cast<GcSrvClient *>(param);
    // While gathering is set, writes collect in memory until GcSrvSendGathered sends them;
    // otherwise they go straight to the socket.
    if (!client->gathering) {
        SendAll(client, data, bytes);
        return;
    }
    // What is already gathered goes out before the new bytes are appended, which keeps the stream
    // in order. A single write larger than the bound is still appended whole to the emptied
    // buffer.
    if (client->gathered.size() + bytes > GC_SRV_GATHER_BYTES) {
        SendAll(client, client->gathered.data(), client->gathered.size());
        client->gathered.clear();
    }
    const auto * p = static_cast<const uint8_t *>(data);
    client->gathered.insert(client->gathered.end(), p, p + bytes);
}

// The socket is shut down but not closed: its handle stays valid for the pass that may be waiting
// on it, and GcSrvCloseClient closes it once the closed flag is seen.
void DisconnectProc (void * param) {
    auto * client = static_cast<GcSrvClient *>(param);
    if (client->sock != INVALID_SOCKET)
        shutdown(client->sock, SD_BOTH);
    client->closed = true;
}

// Sets the flag and nothing else. The connection is given up later, by Receive after its MsgConn
// call has returned or by FreeClosed at the start of a pass.
void EndedProc (MsgConn *, void * param, unsigned) {
    static_cast<GcSrvClient *>(param)->closed = true;
}

void EstablishedProc (MsgConn * conn, void * param) {
    auto * client = static_cast<GcSrvClient *>(param);
    // An auth client is greeted as soon as the channel stands; a game client has to send its
    // connect request first, which OnMessage handles.
    if (client->srv->protocol == MSG_PROTOCOL_AUTH)
        GcSrvAuthEstablished(client, conn);
}

// The key of a location's preferences; the texts end at their terminator
// or their size, whichever comes first.
std::tuple<uint32_t, std::wstring, std::wstring> PrefKey (uint32_t location, const wchar_t account[], const wchar_t character[]) {
    // Characters after the terminator do not enter the key, so two records that differ only in
    // that leftover find the same preferences.
    return { location, std::wstring(account, wcsnlen(account, GC_PREF_ACCOUNT_CHARS)), std::wstring(character, wcsnlen(character, GC_PREF_CHARACTER_CHARS)) };
}

// The item channel's equipment templates: the request {inventory}, the
// PvP item request {inventory, row, upgrade count, four 16-bit upgrade
// rows, colour, equip slot, equip flag} and the template the server sends
// for both {inventory, count, seven entries of seven words}.
constexpr uint32_t ITEM_MSG_EQUIP_TEMPLATE_REQUEST = 0x8c;
constexpr uint32_t ITEM_MSG_CREATE_PVP_ITEM = 0x8d;
constexpr uint32_t ITEM_MSG_EQUIP_TEMPLATE = 0x160;
// Slots run from 0 to 8 but a template holds seven entries, so an eighth distinct slot is not
// added.
constexpr unsigned EQUIP_TEMPLATE_ENTRIES = 7;
// Slots below this number are real ones; an item made for this number or a higher one leaves the
// template as it was.
constexpr uint32_t EQUIP_SLOT_NONE = 9;
constexpr size_t EQUIP_TEMPLATE_INVENTORIES = 64;

// Under the lock. An inventory past the bound keeps no template.
std::vector<std::array<uint32_t, 7>> * EquipTemplateOf (GcSrv * srv, uint32_t inventory) {
    // Looked up before the bound is tested, so inventories already known are still served when the
    // table is full.
    auto found = srv->equipTemplates.find(inventory);
    if (found != srv->equipTemplates.end())
        return &found->second;
    if (srv->equipTemplates.size() >= EQUIP_TEMPLATE_INVENTORIES) {
        LogMsg(1, "Loopback server: no equipment template kept for inventory %u", inventory);
        return nullptr;
    }
    // Makes an empty template on first use, even for a plain request. The pointer leads into the
    // server's own table, so it is to be used only while the lock is held.
    return &srv->equipTemplates[inventory];
}

// Queues the answer without flushing. Connections are made with MSG_CONN_FLUSH_EXPLICIT, so the
// caller has to call MsgConnFlush afterwards; the same holds for SendVendorFailed.
void SendVendorDone (MsgConn * conn, uint32_t kind) {
    const CharMsgVendorDone done = { CHAR_MSG_VENDOR_DONE, kind };
    MsgConnSend(conn, sizeof(done), &done);
}

void SendVendorFailed (MsgConn * conn, uint32_t kind, uint32_t error) {
    const CharMsgVendorFailed failed = { CHAR_MSG_VENDOR_FAILED, { kind, error } };
    MsgConnSend(conn, sizeof(failed), &failed);
}

// Under the lock: a quote request.
void OnQuoteRequest (GcSrv * srv, MsgConn * conn, const CharMsgVendorRequestQuote & request) {
    const uint32_t kind = request.kind;
    // The silent value is tested first because it is itself not zero and would otherwise be sent
    // to the client as an error number.
    if (srv->vendorAnswer == GC_SRV_VENDOR_SILENT)
        return;
    if (srv->vendorAnswer) {
        SendVendorFailed(conn, kind, srv->vendorAnswer);
        MsgConnFlush(conn);
        return;
    }
    const auto price = [srv] (uint32_t item) {
        const auto found = srv->vendorPrices.find(item);
        return found == srv->vendorPrices.end() ? 0u : found->second;
    };
    // The counts come from the client. One above the maximum is taken as 0 rather than cut to the
    // maximum, so the loop and the first-item reads below stay inside the item lists.
    const uint32_t countGiven = request.countGiven <= CHAR_MAX_TRANSACT_ITEM_COUNT ? request.countGiven : 0;
    const uint32_t * given = request.itemsGiven;
    const uint32_t countReceived = request.countReceived <= CHAR_MAX_TRANSACT_ITEM_COUNT ? request.countReceived : 0;
    const uint32_t * received = request.itemsReceived;
    // An estimate prices the whole given list in one answer, item i with price i; a real quote
    // names a single item.
    if (request.estimateOnly) {
        CharMsgVendorPriceList list = {};
        list.code = CHAR_MSG_VENDOR_PRICE_LIST;
        list.kind = kind;
        list.count = list.priceCount = countGiven;
        for (uint32_t i = 0; i < countGiven; ++i) {
            list.itemIds[i] = given[i];
            list.prices[i] = price(given[i]);
        }
        MsgConnSend(conn, sizeof(list), &list);
    } else {
        // The item wanted from the trader comes first, then the first one offered. With nothing
        // received and given items {5, 9}, the quote is for item 5 at the price of 5; with both
        // lists empty it is for item 0.
        const uint32_t item = countReceived ? received[0] : countGiven ? given[0]
                                                                       : 0;
        const CharMsgVendorQuote quote = { CHAR_MSG_VENDOR_QUOTE, { item, price(item) } };
        MsgConnSend(conn, sizeof(quote), &quote);
    }
    MsgConnFlush(conn);
}

void SendEquipTemplate (GcSrv * srv, MsgConn * conn, uint32_t inventory) {
    const std::vector<std::array<uint32_t, 7>> * entries = EquipTemplateOf(srv, inventory);
    // Three header words, then seven per entry: two entries make 17 words, 68 bytes. An inventory
    // without a template gets the header alone with a count of 0.
    std::vector<uint32_t> answer = { ITEM_MSG_EQUIP_TEMPLATE, inventory, entries ? (uint32_t)entries->size() : 0 };
    if (entries)
        for (const std::array<uint32_t, 7> & e : *entries)
            answer.insert(answer.end(), e.begin(), e.end());
    MsgConnSend(conn, (unsigned)answer.size() * 4, answer.data());
    MsgConnFlush(conn);
}

// A PvP item made for an equip slot becomes that slot's entry; one kept
// in a bag for no slot changes nothing. Either way the template is sent.
void OnCreatePvpItem (GcSrv * srv, MsgConn * conn, const uint32_t w[9]) {
    const uint32_t inventory = w[1], slot = w[7];
    std::vector<std::array<uint32_t, 7>> * entries = EquipTemplateOf(srv, inventory);
    if (entries && slot < EQUIP_SLOT_NONE) {
        // The upgrade rows are packed two to a word, the low half first: w[4] = 0x00020001 gives
        // rows 1 and 2. The slot leads the entry because it is what the search below compares.
        const std::array<uint32_t, 7> entry = { slot, w[2], w[3], w[4] & 0xffff, w[4] >> 16, w[5] & 0xffff, w[6] };
        bool placed = false;
        for (std::array<uint32_t, 7> & e : *entries)
            if (e[0] == slot) {
                e = entry;
                placed = true;
            }
        // Replacing an entry needs no room, so a full template can still change the slots it has;
        // only a new slot is held to the bound.
        if (!placed && entries->size() < EQUIP_TEMPLATE_ENTRIES)
            entries->push_back(entry);
    }
    SendEquipTemplate(srv, conn, inventory);
}

// The mirror handler of game connections. Branches that return are done with the message; those
// that do not (guild services, flags, quests, drawings, interactions) answer and then go on to the
// end, where the message is recorded and offered to the creation, world and character code. A
// record too short for its branch takes that same way without an answer.
unsigned OnMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes) {
    auto * client = static_cast<GcSrvClient *>(owner);
    GcSrv * srv = client->srv;
    const uint8_t * b = static_cast<const uint8_t *>(record);
    uint32_t code;
    MemCopy(&code, b, 4);
    if (code == GC_MSG_PREF_LOAD && bytes >= sizeof(GcMsgPrefLoad)) {
        GcMsgPrefLoad load;
        MemCopy(&load, b, sizeof(load));
        // The whole structure is sent whatever was found; result and bytes tell the client whether
        // there is data and how much of it counts.
        auto * answer = new GcMsgPrefData{ GC_MSG_PREF_DATA, load.location, GC_PREF_RESULT_NONE, 0, {} };
        {
            CCritSectLock lock(&srv->lock);
            auto found = srv->prefs.find(PrefKey(load.location, load.account, load.character));
            if (found != srv->prefs.end()) {
                answer->result = GC_PREF_RESULT_OK;
                answer->bytes = (uint32_t)found->second.size();
                MemCopy(answer->data, found->second.data(), answer->bytes);
            }
        }
        MsgConnSend(conn, sizeof(*answer), answer);
        MsgConnFlush(conn);
        delete answer;
        GcSrvKeep(srv->messages, b, bytes);
        return 1;
    }
    // The length is tested up to the data only, since a save may carry fewer data bytes than the
    // structure has room for.
    if (code == GC_MSG_PREF_SAVE && bytes >= offsetof(GcMsgPrefSave, data)) {
        const auto * save = reinterpret_cast<const GcMsgPrefSave *>(b);
        // Three limits apply: the bytes that arrived, GC_PREF_DATA_BYTES and the size the client
        // states. With 10 data bytes in the record, a stated 50 keeps 10 and a stated 4 keeps 4.
        const unsigned held = bytes - (unsigned)offsetof(GcMsgPrefSave, data);
        const unsigned fits = held <= GC_PREF_DATA_BYTES ? held : GC_PREF_DATA_BYTES;
        const unsigned kept = save->bytes <= fits ? save->bytes : fits;
        CCritSectLock lock(&srv->lock);
        (void)GcSrvKeepPrefs(srv, save->location, save->account, save->character, save->data, kept);
        GcSrvKeep(srv->messages, b, bytes);
        return 1;
    }
    if (code == ITEM_MSG_EQUIP_TEMPLATE_REQUEST && bytes >= 8) {
        uint32_t w[2];
        MemCopy(w, b, sizeof(w));
        CCritSectLock lock(&srv->lock);
        GcSrvKeep(srv->messages, b, bytes);
        SendEquipTemplate(srv, conn, w[1]);
        return 1;
    }
    // 36 bytes are the nine words that OnCreatePvpItem indexes, the message code being w[0].
    if (code == ITEM_MSG_CREATE_PVP_ITEM && bytes >= 36) {
        uint32_t w[9];
        MemCopy(w, b, sizeof(w));
        CCritSectLock lock(&srv->lock);
        GcSrvKeep(srv->messages, b, bytes);
        OnCreatePvpItem(srv, conn, w);
        return 1;
    }
    // Vendor transactions are answered as the test told.
    if ((code == CHAR_MSG_VENDOR_TRANSACT || code == CHAR_MSG_VENDOR_TRANSACT_QUANTITIES) && bytes >= 8) {
        uint32_t kind;
        MemCopy(&kind, b + 4, 4);
        if (srv->vendorAnswer == 0) {
            // The merchant's side first: the items and the gold changed.
            GcSrvMerchantOnTransaction(srv, conn, code, b, bytes);
            SendVendorDone(conn, kind);
        } else if (srv->vendorAnswer != GC_SRV_VENDOR_SILENT)
            SendVendorFailed(conn, kind, srv->vendorAnswer);
        MsgConnFlush(conn);
        // The report is optional. A silent answer is reported as refused too, although the client
        // was sent nothing.
        if (srv->report)
            srv->report(srv->vendorAnswer == 0 ? "vendor transaction done" : "vendor transaction refused", L"", kind);
        GcSrvKeep(srv->messages, b, bytes);
        return 1;
    }
    // The guild services, the faction, the registration, the cape and the
    // account name are answered as a vendor transaction of their kind.
    {
        // Each row is the message code and the transaction kind its answer carries. Nothing past
        // the code is read, so no length is tested.
        static const uint32_t s_answeredAs[][2] = {
            { CHAR_MSG_GUILD_BUY_SERVICE, CHAR_TRANSACTION_GUILD_ADD_SERVICE },
            { CHAR_MSG_GUILD_ADJUST_FACTION, CHAR_TRANSACTION_GUILD_ADJUST_FACTION },
            { CHAR_MSG_GUILD_REGISTER, CHAR_TRANSACTION_GUILD_REGISTER },
            { CHAR_MSG_GUILD_SET_CAPE, CHAR_TRANSACTION_GUILD_TABARD },
            { CHAR_MSG_ACCOUNT_NAME_SET, CHAR_TRANSACTION_ACCT_NAME_SET },
        };
        for (const auto & a : s_answeredAs)
            if (code == a[0]) {
                if (srv->vendorAnswer == 0)
                    SendVendorDone(conn, a[1]);
                else if (srv->vendorAnswer != GC_SRV_VENDOR_SILENT)
                    SendVendorFailed(conn, a[1], srv->vendorAnswer);
                MsgConnFlush(conn);
            }
    }
    // A trader quotes from its price table (0: not known), or refuses as
    // the test told; a dropped quote is only recorded.
    if (code == CHAR_MSG_VENDOR_REQUEST_QUOTE && bytes >= offsetof(CharMsgVendorRequestQuote, itemsGiven)) {
        const auto request = MsgRecordCopy<CharMsgVendorRequestQuote>(b, bytes);
        CCritSectLock lock(&srv->lock);
        GcSrvKeep(srv->messages, b, bytes);
        OnQuoteRequest(srv, conn, request);
        return 1;
    }
    if (code == CHAR_MSG_VENDOR_CANCEL_QUOTE) {
        CCritSectLock lock(&srv->lock);
        GcSrvKeep(srv->messages, b, bytes);
        return 1;
    }
    // Trade requests get the status the test set.
    if (code >= TC_MSG_CANCEL && code <= TC_MSG_ACCEPT) {
        // One status answers every code in the range, whatever the request asked, and the request
        // is recorded even when the server stays silent.
        GcSrvKeep(srv->messages, b, bytes);
        if (srv->tradeAnswer != GC_SRV_TRADE_SILENT) {
            const uint32_t status[] = { TS_MSG_STATUS, srv->tradeAnswer };
            MsgConnSend(conn, sizeof(status), status);
            MsgConnFlush(conn);
        }
        return 1;
    }
    // Pings come back as they are.
    if (code == GC_MSG_PING && bytes >= sizeof(GcMsgPing)) {
        // The payload goes back untouched and only the code changes. Pings return before
        // GcSrvKeep, so they do not fill the recorded messages.
        GcMsgPing echo;
        MemCopy(&echo, b, sizeof(echo));
        echo.code = GC_MSG_PING_ECHO;
        MsgConnSend(conn, sizeof(echo), &echo);
        MsgConnFlush(conn);
        return 1;
    }
    // The compass's requests: a flag is answered with its new place, a
    // drawing goes to every other player.
    if (code == CHAR_MSG_COMMAND_PARTY_FLAG && bytes >= sizeof(CharMsgPartyFlag)) {
        CharMsgPartyFlag answer = MsgRecordCopy<CharMsgPartyFlag>(b, bytes);
        // Request and answer share one layout, so a new code turns the one into the other; it goes
        // back to the sender alone. The hero flag below works the same way.
        answer.code = CHAR_MSG_PARTY_FLAG;
        MsgConnSend(conn, sizeof(answer), &answer);
        MsgConnFlush(conn);
    }
    if (code == CHAR_MSG_COMMAND_HERO_FLAG && bytes >= sizeof(CharMsgHeroFlag)) {
        CharMsgHeroFlag answer = MsgRecordCopy<CharMsgHeroFlag>(b, bytes);
        answer.code = CHAR_MSG_HERO_FLAG;
        MsgConnSend(conn, sizeof(answer), &answer);
        MsgConnFlush(conn);
    }
    // An abandoned quest is gone at once.
    if (code == CHAR_MSG_QUEST_ABANDON && bytes >= sizeof(CharMsgQuestId)) {
        const CharMsgQuestId answer = { CHAR_MSG_QUEST_REMOVED, MsgRecordCopy<CharMsgQuestId>(b, bytes).id };
        MsgConnSend(conn, sizeof(answer), &answer);
        MsgConnFlush(conn);
    }
    // A details request gets details of no texts and no location.
    if (code == CHAR_MSG_QUEST_REQUEST_DETAILS && bytes >= sizeof(CharMsgQuestId)) {
        auto * answer = new CharMsgQuestDetails{};
        answer->code = CHAR_MSG_QUEST_DETAILS;
        answer->id = MsgRecordCopy<CharMsgQuestId>(b, bytes).id;
        answer->location = CHAR_QUEST_MISSION_NONE;
        MsgConnSend(conn, sizeof(*answer), answer);
        MsgConnFlush(conn);
        delete answer;
    }
    if (code == CHAR_MSG_MINIMAP_DRAW && bytes >= offsetof(CharMsgMinimapDraw, knots)) {
        const auto drawing = MsgRecordCopy<CharMsgMinimapDraw>(b, bytes);
        // The sender is named by its connection's number, from 1.
        CharMsgMinimapDrawn relay = { CHAR_MSG_MINIMAP_DRAWN, client->number, drawing.drawingId, drawing.knotCount, {} };
        // The knots are copied as one block of the relay's size, so the two arrays have to stay
        // equally large.
        static_assert(sizeof(relay.knots) == sizeof(drawing.knots));
        MemCopy(relay.knots, drawing.knots, sizeof(relay.knots));
        // A closed client may still be in the list with a null connection until FreeClosed runs,
        // hence the tests before sending.
        for (GcSrvClient * other : srv->clients)
            if (other != client && !other->closed && other->conn && MsgConnIsEstablished(other->conn)) {
                MsgConnSend(other->conn, sizeof(relay), &relay);
                MsgConnFlush(other->conn);
            }
    }
    // A skill trainer teaches the skill asked for (one copy), or refuses
    // as the test told.
    if (code == CHAR_MSG_INTERACT && bytes >= sizeof(CharMsgInteract)) {
        const uint32_t value = MsgRecordCopy<CharMsgInteract>(b, bytes).value;
        // The top byte tells the kind of interaction and the low 24 bits the skill: low bits
        // 0x000123 teach skill 291.
        if ((value & 0xff000000) == GC_SRV_INTERACT_LEARN_SKILL) {
            if (srv->vendorAnswer == 0) {
                const CharMsgSkillInventory taught = { CHAR_MSG_SKILL_INVENTORY, value & 0xffffff, 1 };
                MsgConnSend(conn, sizeof(taught), &taught);
            } else if (srv->vendorAnswer != GC_SRV_VENDOR_SILENT)
                SendVendorFailed(conn, CHAR_TRANSACTION_LEARN_SKILL, srv->vendorAnswer);
            MsgConnFlush(conn);
        }
        // A hero or skill unlock is done or refused as a vendor
        // transaction of its kind; a profession's offer request is not
        // one.
        uint32_t unlockKind = 0;
        // A hero unlock is told by the top byte, a skill unlock by the top 16 bits, so the two
        // masks differ. An unlockKind of 0 means neither, and no transaction is sent.
        if ((value & 0xff000000) == GC_SRV_INTERACT_UNLOCK_HERO)
            unlockKind = CHAR_TRANSACTION_UNLOCK_HERO;
        else if ((value & 0xffff0000) == GC_SRV_INTERACT_UNLOCK_SKILL)
            unlockKind = CHAR_TRANSACTION_UNLOCK_SKILL;
        if (unlockKind && srv->vendorAnswer != GC_SRV_VENDOR_SILENT) {
            if (srv->vendorAnswer == 0)
                SendVendorDone(conn, unlockKind);
            else
                SendVendorFailed(conn, unlockKind, srv->vendorAnswer);
            MsgConnFlush(conn);
        }
    }
    // Connect requests go to their own list, not to the messages. In a mode other than
    // GC_SRV_ANSWER the request is recorded and left unanswered.
    if (code == GC_MSG_CONNECT_REQUEST) {
        GcSrvKeep(srv->requests, b, bytes);
        if (srv->mode == GC_SRV_ANSWER) {
            GcMsgConnectAnswer answer = { GC_MSG_CONNECT_ANSWER, srv->result };
            MsgConnSend(conn, sizeof(answer), &answer);
            MsgConnFlush(conn);
            GcMsgConnectRequest request = {};
            // A shorter request leaves the remaining fields zero, and a longer one is cut to the
            // structure.
            MemCopy(&request, b, bytes < sizeof(request) ? bytes : (unsigned)sizeof(request));
            // Result 0 admits the client, and its creation or world then starts after the answer
            // has been flushed. With another result the client gets that number and nothing is
            // started.
            if (!srv->result) {
                GcSrvCreationConnected(client, conn, request.serverKey);
                GcSrvWorldConnected(client, conn, request.serverKey);
            }
        }
    } else {
        // Messages answered above without a return are recorded here, once. The handlers below are
        // asked in turn and the first to take the message ends the search.
        GcSrvKeep(srv->messages, b, bytes);
        // A connection without a stay (the tests' road into the map) plays
        // its character here; a stay's messages come through the world.
        if (!GcSrvCreationOnMessage(client, conn, code, record, bytes) && !GcSrvWorldOnMessage(client, conn, code, record, bytes) && client->stay.stage == GC_SRV_STAY_NONE)
            (void)GcSrvCharOnMessage(client, conn, code, record, bytes);
    }
    return 1;
}

const MsgConnNotify s_notify = { EstablishedProc, EndedProc };

} // namespace

// Ends a gathering: the buffer goes out first, and only then do writes go straight to the socket
// again, so later bytes cannot overtake gathered ones.
void GcSrvSendGathered (GcSrvClient * client) {
    SendAll(client, client->gathered.data(), client->gathered.size());
    client->gathered.clear();
    client->gathering = false;
}

void GcSrvKeep (std::vector<std::vector<uint8_t>> & list, const uint8_t * record, unsigned bytes) {
    // When the list is full the oldest record goes, cleared before its memory is freed. The others
    // move down by one, so what was index 1 is then index 0, and an index is no lasting name for a
    // record.
    if (list.size() >= GC_SRV_MESSAGES_MAX) {
        MemZero(list.front().data(), list.front().size());
        list.erase(list.begin());
    }
    list.emplace_back(record, record + bytes);
}

// Under the lock.
void GcSrvCloseClient (GcSrvClient * client) {
    MsgConnClose(client->conn);
    client->conn = nullptr;
    if (client->sock != INVALID_SOCKET)
        closesocket(client->sock);
    client->sock = INVALID_SOCKET;
    client->closed = true;
}

namespace {

void Accept (GcSrv * srv) {
    SOCKET sock = accept(srv->listener, nullptr, nullptr);
    if (sock == INVALID_SOCKET)
        return;
    CCritSectLock lock(&srv->lock);
    // Counted before the mode is looked at, so connections closed at once are included.
    ++srv->accepted;
    if (srv->mode == GC_SRV_CLOSE) {
        closesocket(sock);
        return;
    }
    // The initialisers follow the field order of GcSrvClient, so a new field there needs its place
    // here. The number is raised before use, and the first client is 1.
    auto * client = new GcSrvClient{ srv, sock, nullptr, false, {}, {}, {}, 0, {}, 0, {}, {}, {}, {}, {}, false, {}, ++srv->numbered };
    client->conn = MsgConnCreate(srv->protocol, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, client);
    // The handler is chosen by protocol and gets the client as its owner argument. It is set
    // before the connection is attached to the socket, and the client joins the list last, when it
    // is complete.
    MsgConnSetMirrorHandler(client->conn, srv->protocol == MSG_PROTOCOL_AUTH ? GcSrvAuthOnMessage : srv->protocol == MSG_PROTOCOL_FILE ? GcSrvFileOnMessage
                                                                                                                                       : OnMessage,
        client);
    MsgConnAttach(client->conn, { WriteProc, DisconnectProc }, client);
    srv->clients.push_back(client);
}

// Reads once from a socket that select reported. The lock is not held during recv, so the
// connection may be closed in between; the client stays valid, because while the server runs only
// FreeClosed deletes clients, on this same thread.
void Receive (GcSrv * srv, GcSrvClient * client) {
    SOCKET sock;
    {
        CCritSectLock lock(&srv->lock);
        if (client->closed)
            return;
        sock = client->sock;
    }
    // What does not fit stays in the socket, and the next pass finds it readable again.
    char buffer[4096];
    int n = recv(sock, buffer, sizeof(buffer), 0);
    CCritSectLock lock(&srv->lock);
    // Closed by another thread meanwhile.
    if (!client->conn)
        return;
    if (n > 0) {
        // Only the recording is bounded, not the connection: with room for 100 bytes and 4096
        // received, 100 are recorded and the connection still gets 4096. Bytes of different
        // clients follow one another in the order they were read.
        const size_t room = GC_SRV_WIRE_MAX - srv->wire.size();
        srv->wire.insert(srv->wire.end(), buffer, buffer + ((size_t)n < room ? (size_t)n : room));
        MsgConnReceive(client->conn, buffer, (unsigned)n);
        // Handling the bytes may have marked the client closed, so that is tested again before
        // flushing.
        if (client->conn && !client->closed)
            MsgConnFlush(client->conn);
    } else
        MsgConnLost(client->conn);
    // The callbacks merely set the flag. Closing waits until the MsgConn calls have returned, so
    // the connection is not taken away beneath them.
    if (client->closed)
        GcSrvCloseClient(client);
}

// Under the lock, between passes (no pass holds a client then): the
// clients closed since the last one leave the characters and are freed.
void FreeClosed (GcSrv * srv) {
    // Packs the open clients to the front in place: A, B, C with B closed becomes A, C and kept is
    // 2. The order stays by age, which GcSrvNewest relies on.
    size_t kept = 0;
    for (GcSrvClient * c : srv->clients) {
        if (!c->closed) {
            srv->clients[kept++] = c;
            continue;
        }
        // The client may have been only marked so far, so its connection and socket are closed
        // here. The character code is told before the delete because it still needs the client.
        GcSrvCloseClient(c);
        GcSrvCharClientGone(c);
        delete c;
    }
    srv->clients.resize(kept);
}

// One pass frees closed clients, waits on the sockets, moves the world on, then accepts and reads.
// The pointers in open outlive the lock because clients are freed only at the start of a pass, or
// by GcSrvStop after this thread has ended.
void Serve (GcSrv * srv) {
    while (!srv->stop) {
        ++srv->passes;
        // Built anew on each pass, since select overwrites the set with the sockets that are
        // ready.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(srv->listener, &readable);
        std::vector<GcSrvClient *> open;
        {
            CCritSectLock lock(&srv->lock);
            FreeClosed(srv);
            for (GcSrvClient * c : srv->clients) {
                // While receiving is held, clients are left out and their bytes wait in the
                // sockets; the listener stays in the set, so new connections are still accepted.
                // The listener takes one of the FD_SETSIZE places.
                if (!c->closed && !srv->holdReceive && readable.fd_count < FD_SETSIZE) {
                    FD_SET(c->sock, &readable);
                    open.push_back(c);
                }
            }
        }
        // The wait ends after 20 ms at the latest, so timed work goes on without traffic and a
        // stop is noticed soon.
        timeval wait = { 0, 20000 };
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        {
            CCritSectLock lock(&srv->lock);
            // Runs before ready is tested, so the world moves on even when select timed out or
            // failed, as it can when another thread closes a waiting socket.
            GcSrvWorldTick(srv, GetTickCount());
            if (srv->protocol == MSG_PROTOCOL_GAME)
                GcSrvCharUpdate(srv);
        }
        if (ready <= 0)
            continue;
        if (FD_ISSET(srv->listener, &readable))
            Accept(srv);
        for (GcSrvClient * c : open) {
            if (FD_ISSET(c->sock, &readable))
                Receive(srv, c);
        }
    }
}

// Under the lock: copies at most bytes of a kept record; its size, or 0.
unsigned CopyRecord (const std::vector<std::vector<uint8_t>> & records, unsigned index, void * record, unsigned bytes) {
    if (index >= records.size())
        return 0;
    const auto & r = records[index];
    // The full size is returned even when less was copied, so the caller can tell a cut record:
    // 100 bytes into a buffer of 40 copies 40 and returns 100.
    MemCopy(record, r.data(), bytes < r.size() ? bytes : (unsigned)r.size());
    return (unsigned)r.size();
}

} // namespace

// Accept appends, so the search runs from the back. It takes no lock itself; the caller has to
// hold it for as long as it uses the result.
GcSrvClient * GcSrvNewest (GcSrv * srv) {
    for (size_t i = srv->clients.size(); i--;) {
        if (!srv->clients[i]->closed)
            return srv->clients[i];
    }
    return nullptr;
}

// Must not be called with the lock held or from the serving thread: the pass it waits for needs
// the lock to finish. Releasing the hold returns at once.
void GcSrvHoldReceive (GcSrv * srv, bool hold) {
    srv->holdReceive = hold;
    if (!hold)
        return;
    // A pass begun before the hold may still read: the hold stands once the
    // next one begins.
    const unsigned pass = srv->passes;
    while (srv->passes == pass && !srv->stop)
        Sleep(1);
}

GcSrv * GcSrvListen (unsigned protocol, unsigned port, unsigned mode, uint32_t result) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data))
        return nullptr;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With port 0 the system picks a free port, and getsockname below reads back which one it was.
    addr.sin_port = htons((u_short)port);
    int len = sizeof(addr);
    if (listener == INVALID_SOCKET || bind(listener, (const sockaddr *)&addr, sizeof(addr)) || listen(listener, 8) || getsockname(listener, (sockaddr *)&addr, &len)) {
        // The error is read before closesocket, which could replace it.
        LogMsg(2, "GcSrv: cannot listen on port %u (error %d)", port, WSAGetLastError());
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        WSACleanup();
        return nullptr;
    }
    // Made only once the socket listens, so the failures above have no server to free. The lock
    // and the fields are set before the thread starts, as Serve uses them from its first pass.
    auto * srv = new GcSrv;
    CritSectInit(&srv->lock);
    srv->protocol = protocol;
    srv->listener = listener;
    srv->port = ntohs(addr.sin_port);
    srv->mode = mode;
    srv->result = result;
    // The serving frames held the clients' messages in the clear (a test's
    // passwords and payment data): the stack they used goes blank before
    // the thread ends.
    srv->thread = std::thread([srv] {
        Serve(srv);
        MemWipeStack(64 * 1024);
    });
    return srv;
}

GcSrv * GcSrvStart (unsigned port, unsigned mode, uint32_t result) {
    // The server speaks the agent channel, mirrored, from the client's tables.
    AgentMsgLink();
    // The message tables are linked before GcSrvListen starts the thread that creates connections
    // from them.
    CharCliCompassMsgLink();
    CharCliBuildMsgLink();
    ItemCliMsgLink();
    return GcSrvListen(MSG_PROTOCOL_GAME, port, mode, result);
}

void GcSrvStop (GcSrv * srv) {
    if (!srv)
        return;
    // The thread is joined before anything is freed, since it uses the clients, the listener and
    // the lock. The caller must not hold the lock, or a pass waiting for it could not end.
    srv->stop = true;
    srv->thread.join();
    for (GcSrvClient * c : srv->clients) {
        GcSrvCloseClient(c);
        delete c;
    }
    closesocket(srv->listener);
    // Runs while the lock and the server still exist; both go last.
    GcSrvCharDestroy(srv);
    // The recorded copies hold what the clients sent (a new account's phone
    // number among it): they are cleared before their memory goes.
    for (std::vector<uint8_t> & copy : srv->messages)
        MemZero(copy.data(), copy.size());
    MemZero(srv->wire.data(), srv->wire.size());
    CritSectDelete(&srv->lock);
    delete srv;
    WSACleanup();
}

unsigned GcSrvPort (const GcSrv * srv) {
    // Needs no lock: the port is set before the thread starts and is not changed here afterwards.
    return srv->port;
}

void GcSrvSetMode (GcSrv * srv, unsigned mode, uint32_t result) {
    // Takes effect for connections accepted and connect requests read from now on; a client
    // already answered keeps its answer.
    CCritSectLock lock(&srv->lock);
    srv->mode = mode;
    srv->result = result;
}

unsigned GcSrvAccepted (GcSrv * srv) {
    CCritSectLock lock(&srv->lock);
    return srv->accepted;
}

unsigned GcSrvOpen (GcSrv * srv) {
    // Clients closed but not yet freed are left out here, whereas GcSrvHeld counts them: with
    // three clients and one just closed this gives 2 and GcSrvHeld 3, until the next pass frees
    // it.
    CCritSectLock lock(&srv->lock);
    unsigned n = 0;
    for (GcSrvClient * c : srv->clients)
        n += !c->closed;
    return n;
}

unsigned GcSrvHeld (GcSrv * srv) {
    CCritSectLock lock(&srv->lock);
    return (unsigned)srv->clients.size();
}

unsigned GcSrvRequests (GcSrv * srv) {
    CCritSectLock lock(&srv->lock);
    return (unsigned)srv->requests.size();
}

bool GcSrvGetRequest (GcSrv * srv, unsigned index, void * record, unsigned bytes) {
    CCritSectLock lock(&srv->lock);
    return CopyRecord(srv->requests, index, record, bytes) != 0;
}

unsigned GcSrvMessages (GcSrv * srv) {
    CCritSectLock lock(&srv->lock);
    // Stops rising at GC_SRV_MESSAGES_MAX, when each new record pushes out the oldest.
    return (unsigned)srv->messages.size();
}

unsigned GcSrvGetMessage (GcSrv * srv, unsigned index, void * record, unsigned bytes) {
    CCritSectLock lock(&srv->lock);
    return CopyRecord(srv->messages, index, record, bytes);
}

unsigned GcSrvGetWire (GcSrv * srv, void * data, unsigned capacity) {
    CCritSectLock lock(&srv->lock);
    // Copies from the start of the recording and returns its full size: 300 recorded bytes with a
    // capacity of 100 copy 100 and return 300.
    MemCopy(data, srv->wire.data(), capacity < srv->wire.size() ? capacity : (unsigned)srv->wire.size());
    return (unsigned)srv->wire.size();
}

bool GcSrvSend (GcSrv * srv, unsigned bytes, const void * record) {
    CCritSectLock lock(&srv->lock);
    // Goes to the youngest open connection alone. If that one is not yet established the call
    // fails, even if an older one is.
    GcSrvClient * c = GcSrvNewest(srv);
    if (!c || !MsgConnIsEstablished(c->conn))
        return false;
    MsgConnSend(c->conn, bytes, record);
    MsgConnFlush(c->conn);
    return true;
}

bool GcSrvSendRaw (GcSrv * srv, unsigned bytes, const void * data) {
    CCritSectLock lock(&srv->lock);
    GcSrvClient * c = GcSrvNewest(srv);
    if (!c || !MsgConnIsEstablished(c->conn))
        return false;
    MsgConnSendRaw(c->conn, bytes, data);
    MsgConnFlush(c->conn);
    return true;
}

// Closes without deleting, as the serving thread may still hold pointers to the clients; its next
// pass frees them.
void GcSrvCloseAll (GcSrv * srv) {
    CCritSectLock lock(&srv->lock);
    for (GcSrvClient * c : srv->clients)
        if (!c->closed)
            GcSrvCloseClient(c);
}

int GcSrvGetPrefs (GcSrv * srv, uint32_t location, const wchar_t account[], const wchar_t character[], void * data, unsigned capacity) {
    CCritSectLock lock(&srv->lock);
    auto found = srv->prefs.find(PrefKey(location, account, character));
    // Tells nothing saved, -1, from an empty save, 0. A save larger than the capacity is cut, but
    // its full size is returned.
    if (found == srv->prefs.end())
        return -1;
    const unsigned bytes = (unsigned)found->second.size();
    MemCopy(data, found->second.data(), bytes < capacity ? bytes : capacity);
    return (int)bytes;
}

void GcSrvSetGameServer (GcSrv * auth, GcSrv * game) {
    {
        // This lock is released before the game server's is taken, so the two are not held
        // together here. The names are cleared first, so that what GcSrvCharTellAuth passes on
        // afterwards is not wiped.
        CCritSectLock lock(&auth->lock);
        auth->gamePort = game ? game->port : 0;
        auth->worldNames.clear();
    }
    if (game) {
        CCritSectLock lock(&game->lock);
        // The game server keeps this pointer, so auth has to live for as long as game may use it.
        game->auth = auth;
        GcSrvCharTellAuth(game);
    }
}

void GcSrvSetVendorPrice (GcSrv * srv, uint32_t itemId, uint32_t price) {
    CCritSectLock lock(&srv->lock);
    // A price of 0 looks to the client the same as an item with no price.
    srv->vendorPrices[itemId] = price;
}

void GcSrvSetVendorAnswer (GcSrv * srv, uint32_t error) {
    CCritSectLock lock(&srv->lock);
    // 0 carries out transactions, GC_SRV_VENDOR_SILENT leaves them unanswered, and another value
    // is sent as the error of the refusal. Quotes, guild services, skill training and unlocks
    // follow the same value.
    srv->vendorAnswer = error;
}

void GcSrvSetTradeAnswer (GcSrv * srv, uint32_t status) {
    CCritSectLock lock(&srv->lock);
    srv->tradeAnswer = status;
}

bool GcSrvSendUnlockOffer (GcSrv * srv, uint32_t kind, unsigned count, const uint32_t entries[], unsigned perPiece) {
    const unsigned entryWords = kind == CHAR_TRANSACTION_UNLOCK_HERO ? CHAR_UNLOCK_OFFER_HERO_WORDS : 1;
    // A piece carries whole entries: if it had 10 words and an entry took 3, it would hold 3
    // entries. A perPiece of 0 or above this number means as many as fit.
    const unsigned most = CHAR_UNLOCK_OFFER_PIECE_WORDS / entryWords;
    if (!perPiece || perPiece > most)
        perPiece = most;
    CCritSectLock lock(&srv->lock);
    GcSrvClient * c = GcSrvNewest(srv);
    if (!c || !MsgConnIsEstablished(c->conn))
        return false;
    unsigned sent = 0;
    // Five entries at two a piece go out as 2, 2 and 1, the first piece flagged as first and the
    // third as last. The test comes at the end so that a count of 0 still sends one empty piece
    // with both flags.
    do {
        const unsigned n = count - sent < perPiece ? count - sent : perPiece;
        CharMsgUnlockOffer piece = {};
        piece.code = CHAR_MSG_UNLOCK_OFFER;
        piece.kind = kind;
        piece.flags = (sent == 0 ? CHAR_UNLOCK_OFFER_FIRST : 0) | (sent + n == count ? CHAR_UNLOCK_OFFER_LAST : 0);
        // Counted in words, not entries, which is also what the copy below multiplies by 4.
        piece.count = n * entryWords;
        if (piece.count)
            MemCopy(piece.words, entries + (size_t)sent * entryWords, piece.count * 4);
        MsgConnSend(c->conn, sizeof(piece), &piece);
        sent += n;
    } while (sent < count);
    MsgConnFlush(c->conn);
    return true;
}
