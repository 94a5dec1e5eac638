// The loopback servers as a program: "netsrv [port [result]] [-auth port
// accounts] [-characters file] [-prefs file] [-files port folder] [-wanderer x y
// [length]]" serves the game protocol on 127.0.0.1:port, answering connect requests with the result (0 unless
// given), with -auth also the authentication protocol with the made-up
// accounts of the file (naming the game server to the clients that ask
// for one), keeping their characters in the file of -characters
// (GcSrvSetCharacterFile), with -files the file protocol with the files of
// the folder (and the game server the maps its "maps.txt" lists), and with -wanderer
// a character of its own that walks between (x, y) and (x + length, y) in
// the map each client enters (length 300 unless given; 0: it stands),
// greeting each client that enters once and now and then saying a remark of
// its walk, until
// its standard input ends; lines on it are orders (below).
#include "zq/netsrv/gcsrv.h"

#include "zq/item/cli/itemcli.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/trade/cli/tradecli.h"

#include "net/msg/msg.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

unsigned NoAnswers (void *, MsgConn *, const void *, unsigned) {
    return 0;
}

int s_owner;

// The send order's words, and the record they go in.
constexpr unsigned SEND_WORDS_MAX = 160;
constexpr unsigned SEND_RECORD_BYTES = 4096;

// Lays the send order's words (the code first) out as the record of the
// message's format, a slot per field: values take a word each, an element
// count a word (at most the field's count) and the elements after it a
// word each. Fields the order cannot fill (texts, blocks, arrays of
// records, elements other than 32-bit) refuse the message, as do words
// past the fields and a count above its field's. The record's size; 0
// refused, with why.
unsigned SendRecord (const uint32_t words[], unsigned given, uint8_t record[], const char ** why) {
    unsigned fieldCount = 0;
    const uint32_t * fields = MsgRecvFormatFields(MSG_PROTOCOL_GAME, words[0], &fieldCount);
    if (!fields) {
        *why = "no client takes that message";
        return 0;
    }
    memset(record, 0, SEND_RECORD_BYTES);
    unsigned pos = 0, next = 0;
    // A slot of the next word given (zero past them); false past the
    // record.
    auto put = [&] (bool take) {
        if (pos + 4 > SEND_RECORD_BYTES)
            return false;
        const uint32_t value = take && next < given ? words[next] : 0;
        if (take)
            ++next;
        memcpy(record + pos, &value, 4);
        pos += 4;
        return true;
    };
    (void)put(true);
    uint32_t elements = 0, elementMax = 0;
    for (unsigned i = 1; i < fieldCount; ++i) {
        const uint32_t f = fields[i];
        unsigned slots = 0;
        switch (MsgFieldType(f)) {
            case MSG_FIELD_VALUE:
            case MSG_FIELD_VALUE_ALT:
            case MSG_FIELD_INT:
            case MSG_FIELD_INT_ALT:
                slots = 1;
                break;
            case MSG_FIELD_VALUE2:
                slots = 2;
                break;
            case MSG_FIELD_VALUE3:
                slots = 3;
                break;
            case MSG_FIELD_COUNT:
                if (MsgFieldSizeLog2(f) != 2) {
                    *why = "its list is not of 32-bit elements";
                    return 0;
                }
                elements = next < given ? words[next] : 0;
                elementMax = MsgFieldCount(f);
                if (elements > elementMax) {
                    *why = "a count above its field's";
                    return 0;
                }
                slots = 1;
                break;
            case MSG_FIELD_VARBLOCK:
            case MSG_FIELD_VARBLOCK_ALT:
                // The elements given, then the rest of the slot zero.
                for (unsigned k = 0; k < elementMax; ++k)
                    if (!put(k < elements)) {
                        *why = "a record larger than the order's";
                        return 0;
                    }
                continue;
            default:
                *why = "a field the order cannot fill";
                return 0;
        }
        for (unsigned k = 0; k < slots; ++k)
            if (!put(true)) {
                *why = "a record larger than the order's";
                return 0;
            }
    }
    if (given > next) {
        *why = "more words than its fields";
        return 0;
    }
    return pos;
}

bool ReadFile (const char path[], std::string * text) {
    FILE * file = fopen(path, "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text->append(buffer, n);
    fclose(file);
    return true;
}

void Unregister () {
    GcSessionUnregister(&s_owner);
    MsgChannelUnregister(MSG_PROTOCOL_AUTH, &s_owner);
    MsgChannelDestroyAll();
}

// The command line's options.
struct Options {
    unsigned port = 0;
    uint32_t result = 0;
    unsigned authPort = 0;
    const char * accountsPath = nullptr;
    unsigned filesPort = 0;
    const char * filesFolder = nullptr;
    const char * charactersPath = nullptr;
    const char * prefsPath = nullptr;
    bool wanderer = false;
    float wanderX = 0, wanderY = 0, wanderLength = 300;
};

// False (the usage printed) for a command line it does not take.
constexpr char USAGE[] = "usage: netsrv [port [result]] [-auth port accounts] [-characters file] [-prefs file] [-files port folder] [-wanderer x y [length]]\n";

bool ReadOptions (int argc, char ** argv, Options * o) {
    unsigned positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "-auth") && i + 2 < argc) {
            o->authPort = (unsigned)strtoul(argv[i + 1], nullptr, 0);
            o->accountsPath = argv[i + 2];
            i += 2;
        } else if (!strcmp(argv[i], "-characters") && i + 1 < argc) {
            o->charactersPath = argv[++i];
        } else if (!strcmp(argv[i], "-prefs") && i + 1 < argc) {
            o->prefsPath = argv[++i];
        } else if (!strcmp(argv[i], "-files") && i + 2 < argc) {
            o->filesPort = (unsigned)strtoul(argv[i + 1], nullptr, 0);
            o->filesFolder = argv[i + 2];
            i += 2;
        } else if (!strcmp(argv[i], "-wanderer") && i + 2 < argc) {
            o->wanderer = true;
            o->wanderX = strtof(argv[i + 1], nullptr);
            o->wanderY = strtof(argv[i + 2], nullptr);
            i += 2;
            // The walk's length, when a number follows.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                char * end = nullptr;
                const float length = strtof(argv[i + 1], &end);
                if (end != argv[i + 1] && !*end) {
                    o->wanderLength = length;
                    ++i;
                }
            }
        } else if (argv[i][0] == '-') {
            // An option not known, or without its values.
            fprintf(stderr, "netsrv: %.40s is not an option or lacks its values\n", argv[i]);
            fprintf(stderr, "%s", USAGE);
            return false;
        } else if (positional == 0) {
            o->port = (unsigned)strtoul(argv[i], nullptr, 0);
            ++positional;
        } else if (positional == 1) {
            o->result = (uint32_t)strtoul(argv[i], nullptr, 0);
            ++positional;
        } else {
            fprintf(stderr, "%s", USAGE);
            return false;
        }
    }
    return true;
}

// The game server with its preference file, its report of the chat lines
// it hands on and the wanderer; null, nothing left running, when it
// cannot start.
GcSrv * StartGame (const Options & o) {
    GcSrv * srv = GcSrvStart(o.port, GC_SRV_ANSWER, o.result);
    if (!srv) {
        fprintf(stderr, "netsrv: cannot listen on 127.0.0.1:%u\n", o.port);
        return nullptr;
    }
    if (o.prefsPath) {
        wchar_t path[MAX_PATH];
        if (!MultiByteToWideChar(CP_ACP, 0, o.prefsPath, -1, path, MAX_PATH) || !GcSrvSetPrefFile(srv, path)) {
            fprintf(stderr, "netsrv: cannot keep the preferences in %s: it is malformed, too large or unreadable\n", o.prefsPath);
            GcSrvStop(srv);
            return nullptr;
        }
    }
    printf("netsrv: listening on 127.0.0.1:%u\n", GcSrvPort(srv));
    // The chat lines the game server hands on, by their sender's name.
    GcSrvSetReport(srv, [] (const char what[], const wchar_t name[], uint32_t channel) {
        if (name[0])
            printf("netsrv: %s from %ls on channel %u\n", what, name, channel);
        else
            printf("netsrv: %s: kind %u\n", what, channel);
        fflush(stdout);
    });
    if (o.wanderer) {
        constexpr uint32_t WANDERER_PLAYER = 9000, WANDERER_AGENT = 4000;
        const float from[2] = { o.wanderX, o.wanderY }, to[2] = { o.wanderX + o.wanderLength, o.wanderY };
        GcSrvCharAddServerPlayer(srv, WANDERER_PLAYER, WANDERER_AGENT, L"Ode Vane", 0x00400000, o.wanderX, o.wanderY);
        GcSrvCharSetWanderer(srv, WANDERER_PLAYER, from, to, L"Fine weather for a walk.", 0, L"The road runs on past the pond.");
    }
    return srv;
}

// With -auth, the authentication server of the accounts, which names the
// game server to the clients that ask for one, keeping the characters in
// the file of -characters; false, nothing of it left running, when it
// cannot start.
bool StartAuth (const Options & o, GcSrv * srv, GcSrv ** auth) {
    *auth = nullptr;
    if (!o.accountsPath)
        return true;
    std::string accounts;
    if (!ReadFile(o.accountsPath, &accounts)) {
        fprintf(stderr, "netsrv: cannot read %s\n", o.accountsPath);
        return false;
    }
    GcSrv * a = GcSrvStartAuth(o.authPort, accounts.c_str());
    if (!a) {
        fprintf(stderr, "netsrv: cannot serve the accounts of %s on 127.0.0.1:%u\n", o.accountsPath, o.authPort);
        return false;
    }
    if (o.charactersPath) {
        wchar_t path[MAX_PATH];
        if (!MultiByteToWideChar(CP_ACP, 0, o.charactersPath, -1, path, MAX_PATH) || !GcSrvSetCharacterFile(a, path)) {
            fprintf(stderr, "netsrv: cannot keep the characters in %s: it is malformed, too large or unreadable\n", o.charactersPath);
            GcSrvStop(a);
            return false;
        }
    }
    GcSrvSetGameServer(a, srv);
    printf("netsrv: authentication on 127.0.0.1:%u\n", GcSrvPort(a));
    GcSrvSetReport(a, [] (const char what[], const wchar_t name[], uint32_t answer) {
        if (!strcmp(what, "online status"))
            printf("netsrv: online status of %ls: %u\n", name, answer);
        else if (!strcmp(what, "whisper to"))
            printf("netsrv: whisper to %ls: %u delivered\n", name, answer);
        else
            printf("netsrv: %s %ls answered %u\n", what, name, answer);
        fflush(stdout);
    });
    for (unsigned i = 0; i < GcSrvAccountCount(a); ++i) {
        wchar_t name[GC_ACCOUNT_CHARS];
        unsigned characters = 0;
        if (GcSrvGetAccount(a, i, name, GC_ACCOUNT_CHARS, &characters))
            printf("netsrv: account %ls, %u characters\n", name, characters);
    }
    *auth = a;
    return true;
}

// With -files, the file server of the folder's files, and the game
// server's maps from the folder's list; false when it cannot start.
bool StartFiles (const Options & o, GcSrv * srv, GcSrv ** files) {
    *files = nullptr;
    if (!o.filesFolder)
        return true;
    wchar_t folder[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, o.filesFolder, -1, folder, MAX_PATH) || !(*files = GcSrvStartFiles(o.filesPort, folder))) {
        fprintf(stderr, "netsrv: cannot serve the files of %s on 127.0.0.1:%u\n", o.filesFolder, o.filesPort);
        return false;
    }
    printf("netsrv: files on 127.0.0.1:%u\n", GcSrvPort(*files));
    // The files asked for that the folder does not hold.
    GcSrvSetReport(*files, [] (const char what[], const wchar_t[], uint32_t fileId) {
        printf("netsrv: the server has %s %08x\n", what, fileId);
        fflush(stdout);
    });
    // The game server serves the maps the folder lists.
    printf("netsrv: %u maps\n", GcSrvReadMaps(srv, folder));
    return true;
}

// The send order: its words (the code first) laid out as the message's
// record, sent to the newest game connection.
void SendOrder (GcSrv * srv, const char line[]) {
    uint32_t order[SEND_WORDS_MAX] = {};
    unsigned words = 0;
    bool readable = true;
    for (const char * p = line + 5; *p && readable;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        char * next = nullptr;
        const unsigned long value = strtoul(p, &next, 0);
        if (next == p || (*next && *next != ' ') || words == SEND_WORDS_MAX)
            readable = false;
        else
            order[words++] = (uint32_t)value;
        p = next;
    }
    static uint8_t record[SEND_RECORD_BYTES];
    const char * why = nullptr;
    unsigned bytes = 0;
    if (!readable || !words)
        printf("netsrv: unreadable send: %.40s\n", line + 5);
    else if (!(bytes = SendRecord(order, words, record, &why)))
        printf("netsrv: send 0x%x refused: %s\n", order[0], why);
    else
        printf("netsrv: sent 0x%x: %u clients\n", order[0], GcSrvSend(srv, bytes, record) ? 1u : 0u);
}

// Orders on standard input, a line each, for scripted runs:
//   travel MISSION  hands every client in a map over to the mission
//   whisper NAME,TEXT  a whisper from NAME to every playing client
//   drop            ends every game connection
//   hold            map entries wait to place their characters (the
//                   client shows the map's loading screen)
//   release         places the waiting characters; entries no longer wait
//   walk AGENT X Y  the agent walks to (X, Y) in every client's map
//   monster AGENT CLASS MODEL X Y  a monster of the class, whose model
//                   is the file MODEL, appears at (X, Y)
//   remove AGENT    the agent leaves every client's map
//   where PLAYER    prints where the server has the player: where its
//                   client last sent it ("going to X Y") or stopped it
//                   ("stopped at X Y"), and how many turns its client
//                   began ("turned N times")
//   say PLAYER TEXT a player of the server's own says the line on the
//                   local channel (3) in every client's map
//   merchant AGENT  the agent as a merchant to the newest game
//                   connection: the player's bag, items and gold, its
//                   goods and services (GcSrvOpenMerchant)
//   guild           the newest game connection's player joins the
//                   server's guild, its roster and announcement
//                   (GcSrvJoinGuild)
//   cape AGENT      after "guild": the guild's cape, the player its
//                   leader, and the agent's offer of the guild's cape
//                   (GcSrvOfferGuildCape)
//   acctname AGENT  the agent's offer of the account's display name (the
//                   account name page; GcSrvOfferAccountName)
//   give ITEM TYPE FLAGS POSITION NAME  after "merchant": the item
//                   (its type and data flags, decimal or 0x) at the
//                   position of the player's bag (GcSrvGiveItem)
//   trade STATUS    the trade client's requests are answered with the
//                   status (0 granted, 1 refused, 2 cancelled, 3 locked)
//                   from now on; "trade silent": not at all, the default
//                   (GcSrvSetTradeAnswer)
//   send CODE [WORD ...]  a message of the game protocol to the newest
//                   game connection: its code and then a word for each
//                   field in order (decimal or 0x hexadecimal; an
//                   array's count, then its elements; a float by its
//                   bits), at most SEND_WORDS_MAX words, the fields not
//                   given zero
// Anything else is refused with a line; the input's end stops the
// servers. RunOrder runs one, its line without the line's end (end
// characters long).
void RunOrder (GcSrv * srv, GcSrv * auth, const char line[], size_t end) {
    unsigned mission = 0, agent = 0, monsterClass = 0, model = 0;
    int used = 0;
    if (sscanf(line, "travel %u%n", &mission, &used) == 1 && (size_t)used == end) {
        printf("netsrv: travel to %u: %u clients\n", mission, GcSrvHandOver(srv, mission));
    } else if (!strncmp(line, "whisper ", 8) && strchr(line + 8, ',') && auth) {
        // "whisper NAME,TEXT": from a character of the server's own.
        wchar_t wide[256];
        if (!MultiByteToWideChar(CP_UTF8, 0, line + 8, -1, wide, 256)) {
            printf("netsrv: unreadable whisper\n");
        } else {
            wchar_t * comma = wcschr(wide, L',');
            *comma = 0;
            printf("netsrv: whisper from %ls: %u clients\n", wide, GcSrvWhisper(auth, wide, comma + 1));
        }
    } else if (float x = 0, y = 0; sscanf(line, "walk %u %f %f%n", &agent, &x, &y, &used) == 3 && (size_t)used == end) {
        printf("netsrv: agent %u walks to %.0f %.0f: %s\n", agent, x, y, GcSrvCharWalk(srv, agent, x, y) ? "sent" : "no clients");
    } else if (sscanf(line, "monster %u %u %u %f %f%n", &agent, &monsterClass, &model, &x, &y, &used) == 5 && (size_t)used == end) {
        printf("netsrv: monster %u of class %u: %s\n", agent, monsterClass, GcSrvCharAddMonster(srv, agent, monsterClass, model, x, y) ? "sent" : "no clients");
    } else if (sscanf(line, "merchant %u%n", &agent, &used) == 1 && (size_t)used == end) {
        printf("netsrv: agent %u as a merchant: %s\n", agent, GcSrvOpenMerchant(srv, agent) ? "sent" : "no clients");
    } else if (sscanf(line, "cape %u%n", &agent, &used) == 1 && (size_t)used == end) {
        printf("netsrv: agent %u offers the guild's cape: %s\n", agent, GcSrvOfferGuildCape(srv, agent) ? "sent" : "no clients");
    } else if (sscanf(line, "acctname %u%n", &agent, &used) == 1 && (size_t)used == end) {
        printf("netsrv: agent %u offers the account name: %s\n", agent, GcSrvOfferAccountName(srv, agent) ? "sent" : "no clients");
    } else if (!strcmp(line, "guild")) {
        printf("netsrv: the player joins the guild: %s\n", GcSrvJoinGuild(srv) ? "sent" : "no clients");
    } else if (unsigned item = 0, type = 0, flags = 0, position = 0; sscanf(line, "give %i %i %i %i %n", &item, &type, &flags, &position, &used) == 4 && used && (size_t)used < end) {
        wchar_t wide[ITEM_MSG_NAME_CHARS];
        if (!MultiByteToWideChar(CP_UTF8, 0, line + used, -1, wide, ITEM_MSG_NAME_CHARS))
            printf("netsrv: unreadable item name\n");
        else
            printf("netsrv: item %u given: %s\n", item, GcSrvGiveItem(srv, item, type, flags, position, wide) ? "sent" : "refused");
    } else if (unsigned player = 0; sscanf(line, "where %u%n", &player, &used) == 1 && (size_t)used == end) {
        unsigned turns = 0;
        if (bool stopped = false; GcSrvCharGetPlace(srv, player, &x, &y, &stopped) && GcSrvCharGetTurns(srv, player, &turns)) {
            printf("netsrv: player %u %s %.0f %.0f\n", player, stopped ? "stopped at" : "going to", x, y);
            printf("netsrv: player %u turned %u times\n", player, turns);
        } else
            printf("netsrv: player %u is not in the world\n", player);
    } else if (sscanf(line, "remove %u%n", &agent, &used) == 1 && (size_t)used == end) {
        printf("netsrv: agent %u removed: %s\n", agent, GcSrvCharRemove(srv, agent) ? "sent" : "no clients");
    } else if (unsigned player = 0; sscanf(line, "say %u %n", &player, &used) == 1 && used && (size_t)used < end) {
        wchar_t wide[256];
        if (!MultiByteToWideChar(CP_UTF8, 0, line + used, -1, wide, 256))
            printf("netsrv: unreadable line\n");
        else
            printf("netsrv: player %u says a line: %s\n", player, GcSrvCharSay(srv, player, 3, wide) ? "sent" : "not sent");
    } else if (unsigned status = 0; sscanf(line, "trade %u%n", &status, &used) == 1 && (size_t)used == end && status <= TRADE_STATUS_3) {
        GcSrvSetTradeAnswer(srv, status);
        printf("netsrv: trade requests answered with status %u\n", status);
    } else if (!strcmp(line, "trade silent")) {
        GcSrvSetTradeAnswer(srv, GC_SRV_TRADE_SILENT);
        printf("netsrv: trade requests not answered\n");
    } else if (!strncmp(line, "send ", 5)) {
        SendOrder(srv, line);
    } else if (!strcmp(line, "hold")) {
        (void)GcSrvHoldPlacing(srv, true);
        printf("netsrv: map entries wait to place their characters\n");
    } else if (!strcmp(line, "release")) {
        printf("netsrv: characters placed: %u\n", GcSrvHoldPlacing(srv, false));
    } else if (!strcmp(line, "drop")) {
        GcSrvCloseAll(srv);
        printf("netsrv: game connections closed\n");
    } else {
        printf("netsrv: unknown order: %.40s\n", line);
    }
}

} // namespace

int main (int argc, char ** argv) {
    Options options;
    if (!ReadOptions(argc, argv, &options)) {
        // The libraries' own tables, registered as they start, go too.
        MsgChannelDestroyAll();
        return 2;
    }
    // The session, preference and authentication channels' tables, as the
    // client registers them; unregistering the owner removes them.
    GcSessionRegister(NoAnswers, &s_owner);
    GcPrefRegister(&s_owner);
    GcAuthRegister(&s_owner, NoAnswers);
    GcSrv * srv = StartGame(options);
    if (!srv) {
        Unregister();
        return 1;
    }
    GcSrv * auth = nullptr;
    if (!StartAuth(options, srv, &auth)) {
        GcSrvStop(srv);
        Unregister();
        return 1;
    }
    GcSrv * files = nullptr;
    if (!StartFiles(options, srv, &files)) {
        GcSrvStop(auth);
        GcSrvStop(srv);
        Unregister();
        return 1;
    }
    fflush(stdout);
    // The orders, a line each, until the input ends.
    char line[256];
    while (fgets(line, sizeof(line), stdin)) {
        size_t end = strlen(line);
        while (end && (line[end - 1] == '\n' || line[end - 1] == '\r' || line[end - 1] == ' '))
            line[--end] = 0;
        if (!end)
            continue;
        RunOrder(srv, auth, line, end);
        fflush(stdout);
    }
    GcSrvStop(files);
    GcSrvStop(auth);
    GcSrvStop(srv);
    Unregister();
    return 0;
}
