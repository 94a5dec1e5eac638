// The loopback authentication server: made-up accounts from a text, the
// challenge, the login with its encrypted credential or a game token, the
// character list, the play and delete requests and stored summaries.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "base/os/win32/osrandom.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcstore.h"

#include "net/msg/msgrecord.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <sstream>


// Files of the loopback servers: bytes as hexadecimal text.
namespace {
// Indexed by half a byte, 0..15. HexDigit reads the same lower-case alphabet, so text written by
// GcSrvAppendHex can be read back by GcSrvReadHex.
constexpr char HEX[] = "0123456789abcdef";

// The digit's value 0..15, or -1 for anything else. Upper-case A..F count as anything else, so a
// file edited by hand has to keep to a..f.
int HexDigit (char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}
} // namespace

// Adds two digits a byte, high half first, to what out already holds: the byte 0x5a becomes "5a".
// CharacterLine builds its line piece by piece on this.
void GcSrvAppendHex (std::string & out, const uint8_t * bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 15];
    }
}

// The text must be exactly two digits a byte; a shorter or longer one is refused before out is
// touched. A bad digit further on returns false with the earlier bytes already written, so a
// caller must drop out's content on failure.
bool GcSrvReadHex (const std::string & text, uint8_t * out, size_t count) {
    if (text.size() != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        // Tested before the two halves are joined: a -1 shifted and cast would otherwise pass for
        // an ordinary byte.
        if (hi < 0 || lo < 0)
            return false;
        out[i] = (uint8_t)(hi << 4 | lo);
    }
    return true;
}

// Reads a whole file into text. A file that does not exist is a success with empty text, so that a
// first run can start from nothing; any other failure to open, a size above maxBytes or a short
// read is logged and gives false. After a failed read text may hold partial content.
bool GcSrvReadFile (const wchar_t path[], unsigned maxBytes, const wchar_t what[], std::string * text) {
    text->clear();
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return true;
        LogMsg(2, L"GcSrv: the %s %s cannot be read (error %u)", what, path, (unsigned)GetLastError());
        return false;
    }
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= maxBytes;
    if (ok) {
        text->resize((size_t)size.QuadPart);
        DWORD read = 0;
        // An empty file has nothing to read and is good as it is; otherwise the count read must
        // equal the size asked for, or the text would end in zero bytes that were never in the
        // file.
        ok = text->empty() || (ReadFile(file, text->data(), (DWORD)text->size(), &read, nullptr) && read == text->size());
    }
    CloseHandle(file);
    if (!ok)
        LogMsg(2, L"GcSrv: the %s %s is larger than %u bytes or cannot be read", what, path, maxBytes);
    return ok;
}

// Writes beside the target and then moves the result over it, so a reader finds either the old
// file or the whole new one. False, with the temporary file deleted, when a step fails.
bool GcSrvWriteFile (const std::wstring & path, const std::string & text) {
    const std::wstring temp = path + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // The steps run in this order and stop at the first failure. The flush comes last because the
    // move must not put a name on data that has not reached the disk.
    const bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size() && FlushFileBuffers(file);
    // Closed before the move: the file was opened without sharing, so the open handle would make
    // MoveFileExW fail.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    LogMsg(2, L"GcSrv: %s cannot be written (error %u)", path.c_str(), (unsigned)GetLastError());
    DeleteFileW(temp.c_str());
    return false;
}

// The next line that holds something. Empty lines and lines with '#' in the first column are
// passed over but still counted, so number is the line's place in the file for the messages in
// LoadCharacters. A line of blanks alone is returned like any other.
bool GcSrvNextLine (std::istream & in, std::string * line, unsigned * number) {
    while (std::getline(in, *line)) {
        ++*number;
        // getline leaves the '\r' of a CRLF ending in place; without this it would stick to the
        // last word, and an empty CRLF line would not count as empty.
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
        if (!line->empty() && (*line)[0] != '#')
            return true;
    }
    return false;
}

namespace {

// Each byte becomes one wide character of the same value; nothing is decoded, so a multi-byte
// sequence stays as separate characters.
std::wstring Widen (const std::string & text) {
    std::wstring out;
    for (unsigned char ch : text)
        out += (wchar_t)ch;
    return out;
}

// Folds A..Z only, independent of the locale. Account and character names are compared through it;
// other letters keep their case and so must match exactly.
std::wstring Lower (std::wstring text) {
    for (wchar_t & ch : text) {
        if (ch >= L'A' && ch <= L'Z')
            ch = (wchar_t)(ch - L'A' + L'a');
    }
    return text;
}

// The text of a fixed-size field: it stops at the first zero or at the field's end, so a field
// that a client filled without a terminator is not read past.
std::wstring Slot (const wchar_t * text, unsigned chars) {
    return std::wstring(text, wcsnlen(text, chars));
}

// "key=value" words after the account's name and password.
bool ReadOption (GcAuthMsgLoginReply & reply, const std::string & word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string key = word.substr(0, eq);
    // Base 0 takes decimal, 0x.. and negative numbers: "home=-1" is stored as 0xffffffff, the
    // value ReadAccounts starts the territories with.
    const uint32_t value = (uint32_t)strtol(word.c_str() + eq + 1, nullptr, 0);
    if (key == "result")
        reply.result = value;
    else if (key == "home")
        reply.homeTerritory = value;
    else if (key == "territory")
        reply.territory = value;
    else if (key == "slots")
        reply.extraSlots = value;
    else if (key == "renames")
        reply.renames = value;
    else if (key == "licence")
        reply.licenceVersion = value & 0xff;
    else if (key == "email")
        reply.emailStatus = value;
    else if (key == "kind")
        reply.accountKind = value;
    else if (key == "matrix") {
        // Three cell positions, separated by commas.
        const char * at = word.c_str() + eq + 1;
        // Each position must have a digit, and the first two must be followed by a comma:
        // "matrix=4,17,80" fills the cells with 4, 17 and 80, while "matrix=4,17" stops at i = 1
        // for want of the second comma.
        for (unsigned i = 0; i < 3; ++i) {
            char * end = nullptr;
            reply.matrixCells[i] = (uint32_t)strtoul(at, &end, 10);
            if (end == at || (i < 2 && *end != ','))
                return false;
            at = end + 1;
        }
        // Set once all three cells are read. OnMatrixAnswer accepts no answer from an account
        // where this is 0.
        reply.matrixCard = 1;
    } else
        return false;
    return true;
}

// "character Name|profession|level|map|pvp|status": a summary is packed
// from the numbers.
// A character's looks, "sex=1,face=1,hair=0,haircolor=3,skin=2,height=-2"
// (any of them, in any order; the others 0): their appearance bits, or
// false for a word of no look.
bool ReadLooks (const std::string & text, uint32_t * appearance) {
    // Pairs a word of the text with the appearance slot that CharCliAppearancePack puts its value
    // in.
    struct Look {
        const char * name;
        unsigned slot;
    };
    static const Look s_looks[] = {
        { "sex", CHAR_APPEARANCE_SEX },
        { "face", CHAR_APPEARANCE_FACE },
        { "hair", CHAR_APPEARANCE_HAIR_STYLE },
        { "haircolor", CHAR_APPEARANCE_HAIR_COLOR },
        { "skin", CHAR_APPEARANCE_SKIN_COLOR },
        { "height", CHAR_APPEARANCE_HEIGHT },
    };
    std::stringstream in(text);
    std::string word;
    // An empty text gives no words, which is fine and leaves the appearance as it was. The
    // profession bits already set by ReadCharacter stay, since looks are added with an or.
    while (std::getline(in, word, ',')) {
        const size_t eq = word.find('=');
        bool known = false;
        for (const Look & look : s_looks) {
            // The whole key has to match, not just its start: for "haircolor=3" the '=' is at 9,
            // so the entry "hair", 4 long, is skipped.
            if (eq == std::string::npos || word.compare(0, eq, look.name) != 0 || eq != strlen(look.name))
                continue;
            *appearance |= CharCliAppearancePack(look.slot, (int32_t)strtol(word.c_str() + eq + 1, nullptr, 0));
            known = true;
        }
        if (!known)
            return false;
    }
    return true;
}

// Reads "Name|profession|level|map|pvp|status", with the looks of ReadLooks as an optional seventh
// field, and adds the character to the account. The account is changed only at the end, so a
// refused line leaves its list as it was.
bool ReadCharacter (GcSrvAccount & account, const std::string & rest) {
    std::vector<std::string> parts;
    std::stringstream in(rest);
    std::string part;
    while (std::getline(in, part, '|'))
        parts.push_back(part);
    // getline yields no part for an empty field at the very end, so "Abc|1|20|3|0|" counts five
    // parts and is refused. The name must leave room for its terminator in the fixed field.
    if ((parts.size() != 6 && parts.size() != 7) || parts[0].empty() || parts[0].size() >= GC_CHARACTER_CHARS)
        return false;
    GcAuthMsgCharacter c = {};
    c.code = GC_AUTH_MSG_CHARACTER;
    const std::wstring name = Widen(parts[0]);
    wcsncpy(c.name, name.c_str(), GC_CHARACTER_CHARS - 1);
    // Characters from the text are numbered from 1 within their account, low byte first in the id.
    // Those made by Create start above 0x8000, which is how LoadCharacters tells the two apart.
    const unsigned index = (unsigned)account.characters.size() + 1;
    c.id[0] = (uint8_t)index;
    c.id[1] = (uint8_t)(index >> 8);
    c.id[15] = 0x5a;
    CharSummaryData data = {};
    data.appearance = CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, (int32_t)strtoul(parts[1].c_str(), nullptr, 0));
    if (parts.size() == 7 && !ReadLooks(parts[6], &data.appearance))
        return false;
    data.chapter = 1;
    data.level = (uint32_t)strtoul(parts[2].c_str(), nullptr, 0);
    data.mapId = (uint32_t)strtoul(parts[3].c_str(), nullptr, 0);
    data.locationCode = 0x6E657762;
    data.isPvp = (uint32_t)strtoul(parts[4].c_str(), nullptr, 0);
    c.status = (uint32_t)strtoul(parts[5].c_str(), nullptr, 0);
    c.summaryBytes = CharSummaryPack(data, c.summary, sizeof(c.summary));
    account.characters.push_back(c);
    return true;
}

// Fills the server's accounts from the text; a null text means no accounts. It stops at the first
// bad line and leaves what it has read so far in place, so the caller has to discard the server on
// false, as GcSrvStartAuth does.
bool ReadAccounts (GcSrv * srv, const char text[]) {
    std::stringstream in(text ? text : "");
    std::string line;
    unsigned number = 0;
    while (GcSrvNextLine(in, &line, &number)) {
        std::stringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "account") {
            std::string name, password, word;
            words >> name >> password;
            // The password is a required word, which is why an empty one has to be written as "-".
            // The name must fit its field with a terminator.
            if (name.empty() || password.empty() || name.size() >= GC_ACCOUNT_CHARS)
                return false;
            GcSrvAccount account;
            account.name = Widen(name);
            account.password = password == "-" ? std::wstring() : Widen(password);
            // This reply is the answer to the account's successful logins: options change it here
            // and Accept copies it whole. The two territories start as 0xffffffff because 0 could
            // be a value given by an option.
            account.reply = {};
            account.reply.code = GC_AUTH_MSG_LOGIN_REPLY;
            account.reply.homeTerritory = (uint32_t)-1;
            account.reply.territory = (uint32_t)-1;
            wcsncpy(account.reply.account, account.name.c_str(), GC_ACCOUNT_CHARS - 1);
            while (words >> word) {
                // Handled ahead of ReadOption, which refuses keys it does not know. "subtotal=5x3"
                // sets error 5 for three subtotals, "subtotal=5" for one; strtoul stops at the
                // 'x', and the count is read behind it.
                if (word.rfind("subtotal=", 0) == 0) {
                    char * end = nullptr;
                    account.subtotalError = (uint32_t)strtoul(word.c_str() + 9, &end, 0);
                    account.subtotalErrors = end && *end == 'x' ? (uint32_t)strtoul(end + 1, nullptr, 0) : 1;
                    continue;
                }
                if (word.rfind("digest=", 0) == 0) {
                    const std::string hex = word.substr(7);
                    // Checked before the loop, which takes two digits at a time. CheckSealed uses
                    // the stored digest only when it has exactly GC_AUTH_DIGEST_BYTES bytes.
                    if (hex.size() != 2 * GC_AUTH_DIGEST_BYTES)
                        return false;
                    for (size_t i = 0; i < hex.size(); i += 2)
                        account.digest.push_back((uint8_t)strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
                    continue;
                }
                if (word.rfind("store=", 0) == 0) {
                    account.storeOpen = (uint32_t)strtoul(word.c_str() + 6, nullptr, 0);
                    continue;
                }
                if (word.rfind("items=", 0) == 0) {
                    const unsigned long items = strtoul(word.c_str() + 6, nullptr, 0);
                    // strtoul gives 0 for text that is no number, so this refuses "items=" and
                    // "items=abc" along with an outright 0.
                    if (!items || items > NET_SHOP_ITEMS)
                        return false;
                    account.storeItems = (uint32_t)items;
                    continue;
                }
                if (word.rfind("currency=", 0) == 0) {
                    char * end = nullptr;
                    const unsigned long currency = strtoul(word.c_str() + 9, &end, 10);
                    // 0 is a valid currency, so an unreadable number cannot be told by its value;
                    // the end pointer shows it instead. "currency=" and "currency=2x" are refused.
                    if (end == word.c_str() + 9 || *end || currency >= NET_SHOP_CURS)
                        return false;
                    account.storeCurrency = (uint32_t)currency;
                    continue;
                }
                if (word.rfind("access=", 0) == 0 || word.rfind("extra=", 0) == 0) {
                    // The first letter is enough to tell the two keys apart, as the test above
                    // lets no others in. Both values are read as 64 bits.
                    const size_t eq = word.find('=');
                    (word[0] == 'a' ? account.access : account.extra) = strtoull(word.c_str() + eq + 1, nullptr, 0);
                    continue;
                }
                // "games=a,b": a login asks which of these accounts it is.
                if (word.rfind("games=", 0) == 0) {
                    // The names are not looked up here, since their accounts may follow further
                    // down in the text. OnSelectAccount looks them up when one is chosen.
                    std::stringstream names(word.substr(6));
                    std::string game;
                    while (std::getline(names, game, ','))
                        account.games.push_back(Widen(game));
                } else if (word.rfind("code=", 0) == 0) {
                    // "code=123456[,reason]": a login asks for this code.
                    const size_t comma = word.find(',');
                    // For "code=123456,2" the comma is at 11, so the code is the 6 characters from
                    // 5 on and the reason is 2. Without a comma the rest of the word is the code
                    // and the reason is 0.
                    account.code = Widen(word.substr(5, comma == std::string::npos ? std::string::npos : comma - 5));
                    account.codeReason = comma == std::string::npos ? 0 : (uint32_t)strtoul(word.c_str() + comma + 1, nullptr, 0);
                } else if (!ReadOption(account.reply, word))
                    return false;
            }
            // Added once the whole line is good. Character lines that follow go to the last
            // account, so the order of lines in the text matters.
            srv->accounts.push_back(account);
        } else if (verb == "character") {
            std::string rest;
            std::getline(words, rest);
            // Reading the verb leaves the blank after it in the stream. Only leading blanks are
            // dropped, so a name may have blanks inside it.
            const size_t first = rest.find_first_not_of(' ');
            if (srv->accounts.empty() || first == std::string::npos || !ReadCharacter(srv->accounts.back(), rest.substr(first)))
                return false;
        } else
            return false;
    }
    return true;
}

// Looks an account up by name without regard to ASCII case; null when there is none. The pointer
// goes into the accounts vector, so it holds only until an account is added or removed. Where two
// accounts share a name, the first is found.
GcSrvAccount * FindAccount (GcSrv * srv, const std::wstring & name) {
    for (GcSrvAccount & a : srv->accounts) {
        if (Lower(a.name) == Lower(name))
            return &a;
    }
    return nullptr;
}

// The character file (GcSrvSetCharacterFile).
std::string CharacterLine (const GcAuthMsgCharacter & c) {
    std::string line = "character ";
    const size_t chars = wcsnlen(c.name, GC_CHARACTER_CHARS);
    for (size_t i = 0; i < chars; ++i) {
        // Each character of the name is four digits, high byte first: 'A' is "0041". In this form
        // a name can hold '|' or characters beyond one byte without upsetting the line.
        const uint8_t unit[2] = { (uint8_t)((unsigned)c.name[i] >> 8), (uint8_t)c.name[i] };
        GcSrvAppendHex(line, unit, 2);
    }
    line += '|';
    GcSrvAppendHex(line, c.id, sizeof(c.id));
    line += '|' + std::to_string(c.status) + '|';
    // A length beyond the field would read outside the summary, so such a summary is written as
    // empty.
    GcSrvAppendHex(line, c.summary, c.summaryBytes <= GC_SUMMARY_BYTES ? c.summaryBytes : 0);
    return line + '\n';
}

// The inverse of CharacterLine: name, id, status and summary, separated by '|'. On false *c may be
// partly filled and must not be used.
bool ReadCharacterLine (const std::string & rest, GcAuthMsgCharacter * c) {
    std::vector<std::string> parts;
    std::stringstream in(rest);
    std::string part;
    while (std::getline(in, part, '|'))
        parts.push_back(part);
    // An empty summary makes the line end in '|', and getline yields no part for that. Adding the
    // empty part brings such a line back to the four that are required.
    if (rest.empty() || rest.back() == '|')
        parts.push_back(std::string());
    // The name comes in groups of four digits and needs room for a terminator: "00410062" is two
    // characters.
    if (parts.size() != 4 || parts[0].empty() || parts[0].size() % 4 || parts[0].size() / 4 >= GC_CHARACTER_CHARS)
        return false;
    *c = {};
    c->code = GC_AUTH_MSG_CHARACTER;
    for (size_t i = 0; i < parts[0].size() / 4; ++i) {
        uint8_t unit[2];
        if (!GcSrvReadHex(parts[0].substr(4 * i, 4), unit, 2))
            return false;
        c->name[i] = (wchar_t)(unit[0] << 8 | unit[1]);
        // A zero inside the name would end it early for every reader of the field, so the stored
        // and the visible name would differ.
        if (!c->name[i])
            return false;
    }
    if (!GcSrvReadHex(parts[1], c->id, sizeof(c->id)))
        return false;
    char * end = nullptr;
    const unsigned long status = strtoul(parts[2].c_str(), &end, 10);
    // The whole field must be a number that fits 32 bits; *end is not 0 when something follows the
    // digits.
    if (parts[2].empty() || *end || status > 0xffffffffUL)
        return false;
    c->status = (uint32_t)status;
    // The size is checked against the summary field before GcSrvReadHex writes into it.
    if (parts[3].size() % 2 || parts[3].size() / 2 > GC_SUMMARY_BYTES || !GcSrvReadHex(parts[3], c->summary, parts[3].size() / 2))
        return false;
    c->summaryBytes = (uint32_t)(parts[3].size() / 2);
    return true;
}

// Under the server's lock: the characters of every account, written to a
// temporary file that then replaces the file, so that a failed write
// leaves the characters kept before.
void SaveCharacters (GcSrv * srv) {
    // Without a character file changes live in memory only. The callers save after each change
    // without asking whether a file is set.
    if (srv->characterFile.empty())
        return;
    std::string text = "# The loopback authentication server's characters, by account.\n";
    // Accounts without characters are written too. Loading then gives them an empty list, so a
    // deleted character does not come back from the accounts text.
    for (const GcSrvAccount & a : srv->accounts) {
        text += "account ";
        for (wchar_t ch : a.name)
            text += (char)ch;
        text += '\n';
        for (const GcAuthMsgCharacter & c : a.characters)
            text += CharacterLine(c);
    }
    // A failed write is logged and otherwise ignored: the change in memory stands, and the next
    // save writes the full state again.
    if (!GcSrvWriteFile(srv->characterFile, text))
        LogMsg(2, L"GcSrv: the characters cannot be written to %s", srv->characterFile.c_str());
}

// The file's characters by account, all or nothing.
bool LoadCharacters (GcSrv * srv, const std::string & text) {
    // Everything is parsed into this list first and applied afterwards, so a bad line near the end
    // leaves the server's characters as they were.
    std::vector<std::pair<std::wstring, std::vector<GcAuthMsgCharacter>>> stored;
    std::stringstream in(text);
    std::string line;
    unsigned number = 0;
    while (GcSrvNextLine(in, &line, &number)) {
        if (line.rfind("account ", 0) == 0) {
            const std::string name = line.substr(8);
            if (name.empty() || name.size() >= GC_ACCOUNT_CHARS) {
                LogMsg(2, "GcSrv: character file line %u: a bad account name", number);
                return false;
            }
            stored.push_back({ Widen(name), {} });
            continue;
        }
        GcAuthMsgCharacter c;
        // A character needs an account line above it. 10 is the length of "character " with its
        // blank, as 8 is that of "account ".
        if (line.rfind("character ", 0) != 0 || stored.empty() || !ReadCharacterLine(line.substr(10), &c)) {
            LogMsg(2, "GcSrv: character file line %u is malformed", number);
            return false;
        }
        // Bounds what a file can make the server hold and send at a login, since Accept sends each
        // character of the account.
        if (stored.back().second.size() >= GC_SRV_STORED_CHARACTERS) {
            LogMsg(2, "GcSrv: character file line %u: more than %u characters for an account", number, GC_SRV_STORED_CHARACTERS);
            return false;
        }
        stored.back().second.push_back(c);
    }
    // The stored list replaces the account's characters from the text rather than adding to them.
    // Accounts the file does not mention keep theirs.
    for (auto & [name, characters] : stored) {
        GcSrvAccount * account = FindAccount(srv, name);
        if (!account) {
            LogMsg(1, L"GcSrv: the character file's account %s is not served: skipped", name.c_str());
            continue;
        }
        account->characters = characters;
        // Created characters' ids go on from the highest kept.
        for (const GcAuthMsgCharacter & c : characters) {
            // The inverse of the id made in Create. The id bytes 05 80 give 0x8005, so created
            // becomes at least 5 and the next character gets 0x8006. Numbers up to 0x8000 come
            // from the accounts text and do not count.
            const uint32_t index = (uint32_t)c.id[0] | (uint32_t)c.id[1] << 8;
            if (index > 0x8000 && index - 0x8000 > srv->created)
                srv->created = index - 0x8000;
        }
    }
    return true;
}

// Whether a sealed block holds this connection's challenge and the login
// digest of the name with the account's password.
bool CheckSealed (GcSrvClient * client, const wchar_t name[], const GcSrvAccount & account, unsigned sealedBytes, const uint8_t sealed[]) {
    const PncRsaKey key = { GC_AUTH_DEFAULT_KEY, sizeof(GC_AUTH_DEFAULT_KEY), GC_SRV_PRIVATE_EXPONENT, sizeof(GC_SRV_PRIVATE_EXPONENT) };
    // The layout of the decrypted block: the challenge, then the digest.
    uint8_t plain[GC_AUTH_CHALLENGE_BYTES + GC_AUTH_DIGEST_BYTES + 1];
    unsigned bytes = 0;
    // The size is tested before decryption, and the decrypted length has to be exactly challenge
    // plus digest; a shorter result would leave part of plain unset for the comparison below.
    if (sealedBytes > GC_AUTH_CREDENTIAL_BYTES || !PncDecrypt(key, sealedBytes, sealed, plain, sizeof(plain), &bytes) || bytes != GC_AUTH_CHALLENGE_BYTES + GC_AUTH_DIGEST_BYTES)
        return false;
    uint8_t digest[GC_AUTH_DIGEST_BYTES];
    // A digest given in the accounts text stands in for the password. It was made for one name
    // already, so the name passed in plays no part then.
    if (account.digest.size() == GC_AUTH_DIGEST_BYTES)
        MemCopy(digest, account.digest.data(), GC_AUTH_DIGEST_BYTES);
    else
        GcAuthLoginDigest(name, account.password.c_str(), digest);
    // Both halves must match. The challenge ties the block to this connection, so one recorded on
    // another connection fails here even though its digest is right.
    const bool ok = !memcmp(plain, client->challenge, GC_AUTH_CHALLENGE_BYTES) && !memcmp(plain + GC_AUTH_CHALLENGE_BYTES, digest, GC_AUTH_DIGEST_BYTES);
    // The digest is as good as a password for a login, so neither copy is left on the stack.
    MemZero(plain, sizeof(plain));
    MemZero(digest, sizeof(digest));
    return ok;
}

void Send (MsgConn * conn, unsigned bytes, const void * record) {
    MsgConnSend(conn, bytes, record);
}

void Reply (MsgConn * conn, uint32_t code, uint32_t serial, uint32_t result, const wchar_t name[]) {
    // The empty braces zero the name, and the copy stops one short of the field, so the name sent
    // is always terminated.
    GcAuthMsgReply reply = { code, serial, result, {} };
    wcsncpy(reply.name, name, GC_CHARACTER_CHARS - 1);
    Send(conn, sizeof(reply), &reply);
}

// The account logged in on the connection (by its name).
GcSrvAccount * LoggedIn (GcSrv * srv, GcSrvClient * client) {
    // Looked up afresh at each message instead of keeping a pointer, so it cannot dangle. An empty
    // name means not logged in, or logged out since.
    return client->account.empty() ? nullptr : FindAccount(srv, client->account);
}

// A successful login: the characters, a fresh game token, the reply.
void Accept (GcSrv * srv, GcSrvClient * client, MsgConn * conn, GcSrvAccount & account, GcAuthMsgLoginReply & reply) {
    // The account's prepared reply overwrites the whole record, so the serial, by which the client
    // knows its request, is saved first and put back.
    const uint32_t serial = reply.serial;
    reply = account.reply;
    reply.serial = serial;
    client->account = account.name;
    // The characters and the token go out before the reply, which the callers send after this
    // returns. The client thus has its whole list when it learns that the login is done.
    for (const GcAuthMsgCharacter & c : account.characters)
        Send(conn, sizeof(c), &c);
    GcAuthMsgToken token = { GC_AUTH_MSG_GAME_TOKEN, {} };
    // Without random bytes no token is made or sent; the login still goes through, and the client
    // has nothing for a later token login.
    if (OsCryptRandom(token.token, GC_AUTH_TOKEN_BYTES)) {
        // The token's raw bytes are the key. The length is passed because they can hold zeros,
        // which would cut the string short.
        srv->tokens[std::string((const char *)token.token, GC_AUTH_TOKEN_BYTES)] = account.name;
        Send(conn, sizeof(token), &token);
    }
    MemZero(&token, sizeof(token));
}

// The keys handed out for the game server.
constexpr size_t GAME_SERVER_KEYS = 64;
// Who a created character is on the game server, and where it starts.
constexpr uint32_t CREATION_AGENT = 1;
constexpr uint32_t CREATED_MAP = 3;
constexpr uint32_t CREATED_LEVEL = 1;
// The game server's refusals of a creation (message 0x191): a name of
// fewer than two characters, a name another character has.
constexpr uint32_t CREATE_REFUSED_NAME = 25;
constexpr uint32_t CREATE_REFUSED_TAKEN = 31;
// The creation character's starting equipment for profession p: a chest
// piece (item type 7) in equipment slot 2 and a weapon (type 2) in slot 0,
// item s of them id CREATION_ITEM_BASE + 16 p + s, its file
// CREATION_ITEM_FILE_BASE + 16 p + s; they are worn in inventory
// CREATION_INVENTORY.
constexpr uint32_t CREATION_INVENTORY = 1;
// For profession 3 the chest piece in slot 2 is item 0x100 + 48 + 2 = 0x132 with file 0x30032.
// SendWorn divides the profession back out, so a slot must stay below 16.
constexpr uint32_t CREATION_ITEM_BASE = 0x100;
constexpr uint32_t CREATION_ITEM_FILE_BASE = 0x30000;
constexpr uint32_t CREATION_EQUIPMENT[][2] = { { 2, 7 }, { 0, 2 } }; // {equipment slot, item type}
// The client's request for a colour: three words, this code, the equipment slot and the colour.
// GcSrvCreationOnMessage answers it.
constexpr uint32_t ITEM_COLOR_MESSAGE = 0x8b;

// A game server request {serial, game type, mission, value, region, name,
// key, block, extra}: a fresh key for the game server, by the character
// the account has, or for creating one without a name.
void OnGameServer (GcSrv * srv, GcSrvAccount & account, MsgConn * conn, const GcAuthMsgGameServer & msg) {
    GcAuthMsgGameServerReply reply = {};
    reply.code = GC_AUTH_MSG_GAME_SERVER_REPLY;
    reply.serial = msg.serial;
    const std::wstring name = Slot(msg.name, GC_CHARACTER_CHARS);
    // A request without a name asks to create a character, so there is nothing to look for and it
    // counts as known from the start.
    bool known = name.empty();
    uint32_t profession = 0;
    uint32_t level = 1;
    for (const GcAuthMsgCharacter & c : account.characters) {
        if (name.empty() || Slot(c.name, GC_CHARACTER_CHARS) != name)
            continue;
        known = true;
        CharSummaryData data = {};
        // The profession and level are taken from the stored summary for the game server's use. If
        // it cannot be unpacked they stay 0 and 1, and a stored level of 0 is raised to 1.
        if (c.summaryBytes <= GC_SUMMARY_BYTES && CharSummaryUnpack(&data, c.summaryBytes, c.summary, nullptr)) {
            profession = (uint32_t)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, data.appearance);
            level = data.level ? data.level : 1;
        }
    }
    ExeAddr addr = {};
    // The missing game server is tested first, so without one even an unknown name is answered
    // GC_RESULT_NOT_READY.
    if (!srv->gamePort || !ExeAddrParse(&addr, L"127.0.0.1", srv->gamePort))
        reply.result = GC_RESULT_NOT_READY;
    else if (!known)
        reply.result = GC_RESULT_NOT_FOUND;
    else {
        // The key is what links the two servers: the client presents it to the game server, which
        // finds the account, the character and whether to create one under it. It is made only
        // when the request succeeds, so refusals use up no place in the table.
        reply.serverKey = GcSrvAuthAddKey(srv, { account.name, name.empty(), name, msg.missionId, profession, level });
        reply.missionId = msg.missionId;
        reply.value = msg.value;
        // The address is copied as raw bytes, so the block in the message and ExeAddr have to stay
        // the same size.
        static_assert(sizeof(addr) == sizeof(reply.serverBlock));
        MemCopy(reply.serverBlock, &addr, sizeof(addr));
    }
    Send(conn, sizeof(reply), &reply);
    if (srv->report)
        srv->report(name.empty() ? "creation server" : "game server", name.empty() ? account.name.c_str() : msg.name, reply.result);
}

void SendGame (MsgConn * conn, unsigned bytes, const void * record) {
    GcSrvSendGame(conn, bytes, record);
}

// Under the authentication server's lock: whether any account has a
// character of the name (letters compared without case).
bool NameTaken (GcSrv * auth, const std::wstring & name) {
    // Looks through the characters of all accounts, since a name has to be unique on the server
    // and not just within one account.
    for (const GcSrvAccount & a : auth->accounts)
        for (const GcAuthMsgCharacter & c : a.characters)
            if (Lower(Slot(c.name, GC_CHARACTER_CHARS)) == Lower(name))
                return true;
    return false;
}

// A character created on the game server: it joins the account, whose
// logged-in connections hear of it; 0 or the refusal's code.
uint32_t Create (GcSrv * auth, const std::wstring & accountName, const std::wstring & name, uint32_t appearance, GcAuthMsgCharacter * out) {
    // The caller must hold the authentication server's lock: accounts, clients and the id counter
    // all change or are read here. A missing account gets the same refusal as a name that is too
    // short.
    GcSrvAccount * account = FindAccount(auth, accountName);
    if (!account || name.size() < 2)
        return CREATE_REFUSED_NAME;
    if (NameTaken(auth, name))
        return CREATE_REFUSED_TAKEN;
    GcAuthMsgCharacter c = {};
    c.code = GC_AUTH_MSG_CHARACTER;
    wcsncpy(c.name, name.c_str(), GC_CHARACTER_CHARS - 1);
    // The counter is shared by all accounts, so created characters have distinct numbers: the
    // first is 0x8001, stored as the id bytes 01 80. LoadCharacters sets the counter past the
    // numbers already in use.
    const uint32_t index = 0x8000 + ++auth->created;
    c.id[0] = (uint8_t)index;
    c.id[1] = (uint8_t)(index >> 8);
    c.id[15] = 0x5a;
    CharSummaryData data = {};
    data.appearance = appearance;
    // Races count from 0 and chapters from 1, so race 0 gives chapter 1.
    data.chapter = (uint32_t)CharCliAppearanceUnpack(CHAR_APPEARANCE_RACE, appearance) + 1;
    data.level = CREATED_LEVEL;
    data.mapId = CREATED_MAP;
    data.locationCode = 0x6E657762;
    c.summaryBytes = CharSummaryPack(data, c.summary, sizeof(c.summary));
    account->characters.push_back(c);
    // Saved before anyone is told. If writing fails the character still exists until the server
    // ends.
    SaveCharacters(auth);
    // The client stays connected here while it creates the character on the game server, so its
    // list has to be extended from this side. It is flushed at once, because this runs on a
    // message of another connection.
    for (GcSrvClient * other : auth->clients)
        if (!other->closed && other->conn && other->account == account->name && MsgConnIsEstablished(other->conn)) {
            MsgConnSend(other->conn, sizeof(c), &c);
            MsgConnFlush(other->conn);
        }
    *out = c;
    return 0;
}

// Sends one worn item in the colour last chosen for its slot. The caller stores the item in
// client->worn; only the sending happens here.
void SendWorn (GcSrvClient * client, MsgConn * conn, uint32_t slot, uint32_t item) {
    uint32_t type = 0;
    for (const auto & e : CREATION_EQUIPMENT)
        if (e[0] == slot)
            type = e[1];
    // Undoes the sum made in Dress: item 0x132 gives 0x32 / 16 = 3. The slot is below 16 and falls
    // away in the division.
    const uint32_t profession = (item - CREATION_ITEM_BASE) / 16;
    const ItemMsgWorn worn = { ITEM_MSG_WORN, CREATION_INVENTORY, slot, item, CREATION_ITEM_FILE_BASE + 16 * profession + slot, type, client->wornColor[slot], 0 };
    SendGame(conn, sizeof(worn), &worn);
}

// Takes the creation character's items off and puts those of the
// profession on.
void Dress (GcSrvClient * client, MsgConn * conn, uint32_t profession) {
    // The old items go first. Choosing the same profession again produces the same item ids, and a
    // removal sent afterwards would take away the new ones.
    for (uint32_t & item : client->worn)
        if (item) {
            const uint32_t gone[] = { ITEM_MSG_GONE, item };
            SendGame(conn, sizeof(gone), gone);
            item = 0;
        }
    for (const auto & e : CREATION_EQUIPMENT) {
        // The worn list has to be set before SendWorn is called with its entry. Colours are kept
        // apart in wornColor, so they carry over to the next profession's items.
        client->worn[e[0]] = CREATION_ITEM_BASE + 16 * profession + e[0];
        SendWorn(client, conn, e[0], client->worn[e[0]]);
    }
}

} // namespace

// Stores who may come to the game server and returns the number that admits them. The caller must
// hold the authentication server's lock. At 64 entries one is dropped for the new one, so the
// table stays bounded when clients ask and never connect.
uint32_t GcSrvAuthAddKey (GcSrv * auth, const GcSrvKey & key) {
    if (auth->keys.size() >= GAME_SERVER_KEYS)
        auth->keys.erase(auth->keys.begin());
    // Counted up before use, so the first key after a lastKey of 0 is 1. Each request gets its own
    // number, even when it repeats the character.
    const uint32_t serverKey = ++auth->lastKey;
    auth->keys[serverKey] = key;
    return serverKey;
}

// Sends a game message and flushes it at once. The record must begin with its 4-byte code, by
// which the format is looked up.
void GcSrvSendGame (MsgConn * conn, unsigned bytes, const void * record) {
    uint32_t code;
    MemCopy(&code, record, 4);
    unsigned count = 0;
    // The formats are those registered in this process, so a program that has not registered a
    // channel gets a log line in place of a message the connection could not encode.
    if (!MsgRecvFormatFields(MSG_PROTOCOL_GAME, code, &count)) {
        LogMsg(1, "GcSrv: game message 0x%x has no format here: not sent", code);
        return;
    }
    MsgConnSend(conn, bytes, record);
    MsgConnFlush(conn);
}

// Called for a game connection with the key it presented. If the key was handed out for creating a
// character, the connection is marked with the account and the client is asked for one; any other
// key leaves it alone.
void GcSrvCreationConnected (GcSrvClient * client, MsgConn * conn, uint32_t serverKey) {
    GcSrv * auth = client->srv->auth;
    if (!auth)
        return;
    {
        // The keys belong to the authentication server, which runs on its own thread. The lock
        // covers just the lookup and the copy of the account name; the sending below needs none of
        // it.
        CCritSectLock lock(&auth->lock);
        const auto found = auth->keys.find(serverKey);
        if (found == auth->keys.end() || !found->second.create)
            return;
        // From here on GcSrvCreationOnMessage takes this connection's creation messages. An empty
        // name means an ordinary game connection.
        client->creating = found->second.account;
    }
    // The client is told which agent it controls before it is asked to create, since the previews
    // that follow refer to that agent.
    const CharMsgControlledAgent controlled = { CHAR_MSG_CONTROLLED_AGENT, CREATION_AGENT };
    SendGame(conn, sizeof(controlled), &controlled);
    const uint32_t ask[] = { MS_MSG_ASK };
    SendGame(conn, sizeof(ask), ask);
}

// Handles the messages of a connection that is creating a character. True means the message was
// dealt with, even if nothing was sent; false leaves it to the game server's other handlers.
bool GcSrvCreationOnMessage (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned bytes) {
    GcSrv * auth = client->srv->auth;
    if (!auth || client->creating.empty())
        return false;
    if (code == CHAR_MSG_PREVIEW_PROFESSION && bytes >= sizeof(CharMsgPreviewProfession)) {
        const auto preview = MsgRecordCopy<CharMsgPreviewProfession>(record, bytes);
        // Profession 0 and numbers past the last are swallowed without an answer. The items' ids
        // are computed from this number, so it must be in range before Dress sees it.
        if (preview.profession >= 1 && preview.profession < CHAR_PROFESSIONS) {
            Dress(client, conn, preview.profession);
            const CharMsgAgentProfessions professions = { CHAR_MSG_AGENT_PROFESSIONS, CREATION_AGENT, preview.profession, 0 };
            SendGame(conn, sizeof(professions), &professions);
        }
        return true;
    }
    // A colour of an equipment slot: its item comes again in the colour,
    // or, for a slot without one, the answer that nothing changed.
    if (code == ITEM_COLOR_MESSAGE && bytes >= 12) {
        uint32_t w[3];
        MemCopy(w, record, sizeof(w));
        // Both words come from the client and index or fill the worn arrays, so they are checked
        // first; a bad slot or colour is ignored.
        if (w[1] >= client->worn.size() || w[2] >= ITEM_EQUIP_COLORS)
            return true;
        // Kept even when the slot is empty, so that an item put there later by Dress appears in
        // the chosen colour.
        client->wornColor[w[1]] = w[2];
        if (client->worn[w[1]])
            SendWorn(client, conn, w[1], client->worn[w[1]]);
        else {
            const uint32_t nothing[] = { ITEM_MSG_GONE, 0 };
            SendGame(conn, sizeof(nothing), nothing);
        }
        return true;
    }
    // A creation message shorter than its record is left to the others too, as the copy below
    // reads the full size.
    if (code != MC_MSG_CREATE_CHARACTER || bytes < sizeof(McMsgCreateCharacter))
        return false;
    McMsgCreateCharacter msg;
    MemCopy(&msg, record, sizeof(msg));
    uint32_t appearance;
    // The appearance bits are the first four bytes of the message's data.
    MemCopy(&appearance, msg.data, 4);
    const std::wstring name = Slot(msg.name, GC_CHARACTER_CHARS);
    GcAuthMsgCharacter c = {};
    uint32_t result;
    {
        // The name check and the adding of the character happen under one lock, so two connections
        // cannot both be given the same name. The report is made inside it as well, so it must not
        // call back into functions that would wait for this lock on another thread.
        CCritSectLock lock(&auth->lock);
        result = Create(auth, client->creating, name, appearance, &c);
        if (auth->report)
            auth->report("create", name.c_str(), result);
    }
    // A refusal keeps the connection in the creating state, and the client may try again with
    // another name.
    if (result) {
        const uint32_t refused[] = { MS_MSG_CHAR_RESULT, result };
        SendGame(conn, sizeof(refused), refused);
        return true;
    }
    // Carries the id and summary that Create stored, so the client knows the character by the same
    // id as on the authentication server's list.
    auto * created = new McMsgCharCreated{};
    created->code = MS_MSG_CHAR_CREATED;
    MemCopy(created->characterKey, c.id, sizeof(created->characterKey));
    MemCopy(created->name, c.name, sizeof(created->name));
    created->value = CREATED_MAP;
    created->summaryBytes = c.summaryBytes;
    MemCopy(created->summary, c.summary, c.summaryBytes);
    SendGame(conn, sizeof(*created), created);
    delete created;
    return true;
}

// First thing on a new connection: the challenge the client has to seal into its credentials. It
// is kept in the client's state for CheckSealed and made anew for each connection.
void GcSrvAuthEstablished (GcSrvClient * client, MsgConn * conn) {
    GcAuthMsgChallenge challenge = { GC_AUTH_MSG_CHALLENGE, {} };
    if (!OsCryptRandom(client->challenge, GC_AUTH_CHALLENGE_BYTES))
        LogMsg(2, "GcSrv: no random challenge");
    MemCopy(challenge.challenge, client->challenge, GC_AUTH_CHALLENGE_BYTES);
    Send(conn, sizeof(challenge), &challenge);
    // The territory of a connection that has not logged in yet, so that
    // the login screen can show its announcements before the first login;
    // the login's reply gives the account's.
    const GcAuthMsgValue territory = { GC_AUTH_MSG_TERRITORY, GC_SRV_TERRITORY };
    Send(conn, sizeof(territory), &territory);
}

namespace {

// A record as its message: the bytes that came, the rest zero.
template <class TMsg>
void CopyRecord (TMsg * msg, const void * record, unsigned bytes) {
    *msg = {};
    MemCopy(msg, record, bytes < sizeof(*msg) ? bytes : sizeof(*msg));
}

// The login's reply to the request of the serial, refused until accepted.
GcAuthMsgLoginReply LoginReply (uint32_t serial, uint32_t result = GC_RESULT_BAD_CREDENTIALS) {
    // The default result is a refusal, so a handler that finds no reason to accept can send the
    // reply as it is.
    GcAuthMsgLoginReply reply = {};
    reply.code = GC_AUTH_MSG_LOGIN_REPLY;
    reply.serial = serial;
    reply.result = result;
    return reply;
}

// The authentication protocol's messages, one handler each: 1 taken, 0
// ends the connection.
unsigned OnLogin (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    // Silent mode takes the login without looking at it. The connection stays open, which lets a
    // test see the client time out.
    if (srv->mode == GC_SRV_SILENT)
        return 1;
    GcAuthMsgLogin login;
    CopyRecord(&login, record, bytes);
    GcSrvAccount * account = FindAccount(srv, Slot(login.account, GC_ACCOUNT_CHARS));
    GcAuthMsgLoginReply reply = LoginReply(login.serial, GC_RESULT_OK);
    // The order decides the answer: credentials first, so a wrong password never reveals a forced
    // result; then the forced result; then the questions for a game account or a code. An account
    // with both gets the game account question.
    if (!account || !CheckSealed(client, login.account, *account, login.credentialBytes, login.credential))
        reply.result = GC_RESULT_BAD_CREDENTIALS;
    else if (account->reply.result)
        reply.result = account->reply.result;
    else if (!account->games.empty()) {
        // The reply waits for the game account.
        for (const std::wstring & game : account->games) {
            GcAuthMsgGameAccount listed = { GC_AUTH_MSG_GAME_ACCOUNT, {} };
            wcsncpy(listed.name, game.c_str(), GC_ACCOUNT_CHARS - 1);
            Send(conn, sizeof(listed), &listed);
        }
        // The connection is not logged in yet: account stays empty and only the name and serial
        // are kept. OnSelectAccount finishes the login, and sends the reply and the report that
        // are left out here.
        client->choosing = account->name;
        client->choosingSerial = login.serial;
        const GcAuthMsgValue ask = { GC_AUTH_MSG_CHOOSE_ACCOUNT, login.serial };
        Send(conn, sizeof(ask), &ask);
        MemZero(&login, sizeof(login));
        return 1;
    } else if (!account->code.empty()) {
        // The reply waits for the second-step code.
        client->coding = account->name;
        // As with the game account, the login is held open under its serial until OnSecondStepCode
        // gets the code.
        client->codingSerial = login.serial;
        const GcAuthMsgSecondStep ask = { GC_AUTH_MSG_SECOND_STEP, login.serial, account->codeReason };
        Send(conn, sizeof(ask), &ask);
        MemZero(&login, sizeof(login));
        return 1;
    } else
        Accept(srv, client, conn, *account, reply);
    // Goes out after the characters that Accept has sent. The store access follows only on
    // success, when the reply's result is 0.
    Send(conn, sizeof(reply), &reply);
    if (!reply.result)
        GcSrvStoreSendAccess(*account, conn);
    if (srv->report)
        srv->report("login", login.account, reply.result);
    MemZero(&login, sizeof(login));
    return 1;
}

// Logs in with a token from an earlier login in place of a password. The reply starts as a
// refusal, and an unknown token, a missing account and a wrong name all leave it so.
unsigned OnTokenLogin (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    GcAuthMsgTokenLogin login;
    CopyRecord(&login, record, bytes);
    GcAuthMsgLoginReply reply = LoginReply(login.serial);
    const auto found = srv->tokens.find(std::string((const char *)login.token, GC_AUTH_TOKEN_BYTES));
    std::wstring name;
    if (found != srv->tokens.end()) {
        // The name is copied before the entry is erased, as found is not valid afterwards. Erasing
        // comes before the other checks, so a token works once even if the login then fails; a
        // successful one is given a new token by Accept.
        name = found->second;
        srv->tokens.erase(found);
        const std::wstring asked = Slot(login.account, GC_ACCOUNT_CHARS);
        GcSrvAccount * account = FindAccount(srv, name);
        // The client may leave the account name out; if it gives one, it has to be the token's.
        if (account && (asked.empty() || Lower(asked) == Lower(name))) {
            if (account->reply.result)
                reply.result = account->reply.result;
            else
                Accept(srv, client, conn, *account, reply);
        }
    }
    Send(conn, sizeof(reply), &reply);
    if (!reply.result) {
        if (GcSrvAccount * account = FindAccount(srv, name))
            GcSrvStoreSendAccess(*account, conn);
    }
    if (srv->report)
        srv->report("token", name.c_str(), reply.result);
    MemZero(&login, sizeof(login));
    return 1;
}

unsigned OnSelectAccount (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned) {
    GcSrv * srv = client->srv;
    const auto * msg = static_cast<const GcAuthMsgSelectAccount *>(record);
    GcSrvAccount * portal = client->choosing.empty() ? nullptr : FindAccount(srv, client->choosing);
    // An answer nobody asked for, or one to another login's serial, ends the connection.
    if (!portal || msg->serial != client->choosingSerial)
        return 0;
    // Cleared before the answer is judged, so each question gets one answer; after a wrong one the
    // client has to log in again.
    client->choosing.clear();
    const std::wstring chosen = Slot(msg->name, GC_ACCOUNT_CHARS);
    GcAuthMsgLoginReply reply = LoginReply(msg->serial);
    for (const std::wstring & game : portal->games) {
        // The name must be on the list that was offered, and be an account of the server as well.
        // Logging in to an account that merely exists is refused.
        GcSrvAccount * account = Lower(game) == Lower(chosen) ? FindAccount(srv, game) : nullptr;
        if (account) {
            reply.result = GC_RESULT_OK;
            Accept(srv, client, conn, *account, reply);
            break;
        }
    }
    Send(conn, sizeof(reply), &reply);
    if (srv->report)
        srv->report("account", chosen.c_str(), reply.result);
    return 1;
}

// Finishes a login that OnLogin held back for a code. The serial must match that login; otherwise
// the connection ends.
unsigned OnSecondStepCode (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    GcAuthMsgSecondStepCode msg;
    CopyRecord(&msg, record, bytes);
    GcSrvAccount * account = client->coding.empty() ? nullptr : FindAccount(srv, client->coding);
    if (!account || msg.serial != client->codingSerial) {
        MemZero(&msg, sizeof(msg));
        return 0;
    }
    // One try a login: a wrong code gets the refusal and leaves nothing pending, so another guess
    // needs the password again.
    client->coding.clear();
    GcAuthMsgLoginReply reply = LoginReply(msg.serial);
    if (Slot(msg.text, GC_CHARACTER_CHARS) == account->code) {
        reply.result = GC_RESULT_OK;
        Accept(srv, client, conn, *account, reply);
    }
    MemZero(&msg, sizeof(msg));
    Send(conn, sizeof(reply), &reply);
    if (srv->report)
        srv->report("code", account->name.c_str(), reply.result);
    return 1;
}

// Checks the three codes of the account's matrix card. It needs a login first, because the cells
// asked for are the account's.
unsigned OnMatrixAnswer (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned) {
    GcSrv * srv = client->srv;
    const auto * msg = static_cast<const GcAuthMsgName *>(record);
    GcSrvAccount * account = LoggedIn(srv, client);
    if (!account)
        return 0;
    if (srv->mode == GC_SRV_SILENT)
        return 1;
    wchar_t expected[GC_MATRIX_ANSWER_CHARS + 1] = {};
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned code = GcSrvMatrixCode(account->reply.matrixCells[i]);
        // Two digits a cell with a leading zero kept: cells 0, 1 and 2 have the codes 11, 48 and
        // 85, which make "114885", and cell 16 has code 3, written "03".
        expected[2 * i] = (wchar_t)(L'0' + code / 10);
        expected[2 * i + 1] = (wchar_t)(L'0' + code % 10);
    }
    // Without a card the cells are just zeros, and the flag keeps the answer made from them from
    // being accepted.
    const bool right = account->reply.matrixCard && Slot(msg->name, GC_CHARACTER_CHARS) == expected;
    const GcAuthMsgSerialResult reply = { GC_AUTH_MSG_MATRIX_REPLY, msg->serial, right ? GC_RESULT_OK : GC_RESULT_BAD_CREDENTIALS };
    Send(conn, sizeof(reply), &reply);
    if (srv->report)
        srv->report("matrix", account->name.c_str(), reply.result);
    return 1;
}

// Handles both renames. The free one needs a character of status 107; the paid one needs an unused
// rename on the account, whatever the character's status.
unsigned OnRename (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned) {
    GcSrv * srv = client->srv;
    const bool paid = code == GC_AUTH_MSG_RENAME_PAID;
    const auto * msg = static_cast<const GcAuthMsgRename *>(record);
    GcSrvAccount * account = LoggedIn(srv, client);
    if (!account)
        return 0;
    if (srv->mode == GC_SRV_SILENT)
        return 1;
    const std::wstring oldName = Slot(msg->oldName, GC_CHARACTER_CHARS);
    const std::wstring newName = Slot(msg->newName, GC_CHARACTER_CHARS);
    GcAuthMsgRenameReply reply = { GC_AUTH_MSG_RENAME_REPLY, msg->serial, GC_RESULT_NOT_FOUND, {}, {} };
    wcsncpy(reply.oldName, oldName.c_str(), GC_CHARACTER_CHARS - 1);
    wcsncpy(reply.newName, newName.c_str(), GC_CHARACTER_CHARS - 1);
    GcAuthMsgCharacter * found = nullptr;
    // An empty new name is treated as taken, which refuses it without a result of its own.
    bool taken = newName.empty();
    for (GcSrvAccount & a : srv->accounts) {
        for (GcAuthMsgCharacter & c : a.characters) {
            const std::wstring name = Slot(c.name, GC_CHARACTER_CHARS);
            // The old name must match exactly and on this account; the new one is compared without
            // case against all accounts. The character itself is among them, so changing only the
            // case of its name is refused as taken.
            if (&a == account && name == oldName)
                found = &c;
            if (Lower(name) == Lower(newName))
                taken = true;
        }
    }
    // The right to rename is tested before the new name. With renames=2 the third paid rename gets
    // here with renamesUsed at 2 and is refused.
    if (found && (paid ? account->renamesUsed >= account->reply.renames : found->status != 107))
        reply.result = GC_RESULT_BAD_CREDENTIALS; // no rename due, or none left
    else if (found && taken)
        reply.result = GC_RESULT_NAME_TAKEN;
    else if (found) {
        // The field is cleared first so that no letters of a longer old name remain behind the new
        // one. The status becomes 0, so a free rename can be used once.
        MemZero(found->name, sizeof(found->name));
        wcsncpy(found->name, newName.c_str(), GC_CHARACTER_CHARS - 1);
        found->status = 0;
        reply.result = GC_RESULT_OK;
        account->renamesUsed += paid ? 1 : 0;
    }
    Send(conn, sizeof(reply), &reply);
    if (srv->report)
        srv->report(paid ? "paid rename" : "rename", reply.newName, reply.result);
    return 1;
}

// Answers that the mail went out again; nothing is sent by mail. The request's value is its
// serial.
unsigned OnResendMail (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned) {
    GcSrv * srv = client->srv;
    GcSrvAccount * account = LoggedIn(srv, client);
    if (!account)
        return 0;
    if (srv->mode == GC_SRV_SILENT)
        return 1;
    const GcAuthMsgSerialResult reply = { GC_AUTH_MSG_RESEND_REPLY, static_cast<const GcAuthMsgValue *>(record)->value, GC_RESULT_OK };
    Send(conn, sizeof(reply), &reply);
    if (srv->report)
        srv->report("resend", account->name.c_str(), reply.result);
    return 1;
}

// Changes the address that serves as the account's name. Since the login digest is made from name
// and password, the client proves both: one sealed block for the present name and one for the new.
unsigned OnChangeEmail (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    auto * msg = new GcAuthMsgChangeEmail();
    CopyRecord(msg, record, bytes);
    GcSrvAccount * account = LoggedIn(srv, client);
    if (!account) {
        delete msg;
        return 0;
    }
    if (srv->mode == GC_SRV_SILENT) {
        delete msg;
        return 1;
    }
    GcAuthMsgEmailReply reply = {};
    reply.code = GC_AUTH_MSG_EMAIL_REPLY;
    reply.serial = msg->serial;
    const std::wstring address = Slot(msg->address, GC_ACCOUNT_CHARS);
    wcsncpy(reply.first, account->name.c_str(), GC_ACCOUNT_CHARS - 1);
    wcsncpy(reply.second, address.c_str(), GC_ACCOUNT_CHARS - 1);
    // Both blocks must hold this connection's challenge and the account's password, so being
    // logged in is not enough to change the address.
    if (!CheckSealed(client, account->name.c_str(), *account, msg->proofBytes, msg->proof) || !CheckSealed(client, address.c_str(), *account, msg->digestBytes, msg->digest))
        reply.result = GC_RESULT_BAD_CREDENTIALS;
    else if (address.empty() || FindAccount(srv, address))
        reply.result = GC_RESULT_NAME_TAKEN;
    else {
        reply.result = GC_RESULT_OK;
        // Tokens refer to their account by name. They are moved while account->name is still the
        // old one; later the comparison would find none, and their logins would fail.
        for (auto & token : srv->tokens) {
            if (token.second == account->name)
                token.second = Lower(address);
        }
        account->name = Lower(address);
        MemZero(account->reply.account, sizeof(account->reply.account));
        wcsncpy(account->reply.account, account->name.c_str(), GC_ACCOUNT_CHARS - 1);
        // LoggedIn finds the account by this name, so without the update the connection would
        // count as logged out from here on.
        client->account = account->name;
        wcsncpy(reply.second, account->name.c_str(), GC_ACCOUNT_CHARS - 1);
    }
    Send(conn, sizeof(reply), &reply);
    if (srv->report)
        srv->report("email", reply.second, reply.result);
    MemZero(msg, sizeof(*msg));
    delete msg;
    return 1;
}

// Replaces the stored summary of one of the account's characters. A summary longer than the field
// is answered GC_RESULT_NOT_FOUND, just like an unknown name.
unsigned OnSummary (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    GcAuthMsgSummary msg;
    CopyRecord(&msg, record, bytes);
    GcSrvAccount * account = LoggedIn(srv, client);
    if (!account)
        return 0;
    if (srv->mode == GC_SRV_SILENT)
        return 1;
    uint32_t result = GC_RESULT_NOT_FOUND;
    for (GcAuthMsgCharacter & c : account->characters) {
        if (Slot(c.name, GC_CHARACTER_CHARS) == Slot(msg.name, GC_CHARACTER_CHARS) && msg.summaryBytes <= GC_SUMMARY_BYTES) {
            c.summaryBytes = msg.summaryBytes;
            // Cleared first, so a shorter summary leaves no end of the old one behind it.
            MemZero(c.summary, sizeof(c.summary));
            MemCopy(c.summary, msg.summary, msg.summaryBytes);
            result = GC_RESULT_OK;
        }
    }
    if (result == GC_RESULT_OK)
        SaveCharacters(srv);
    Reply(conn, GC_AUTH_MSG_SUMMARY_REPLY, msg.serial, result, msg.name);
    if (srv->report)
        srv->report("summary", msg.name, result);
    return 1;
}

unsigned OnGameServerAsked (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    GcAuthMsgGameServer msg;
    CopyRecord(&msg, record, bytes);
    GcSrvAccount * account = LoggedIn(srv, client);
    if (!account)
        return 0;
    if (srv->mode != GC_SRV_SILENT)
        OnGameServer(srv, *account, conn, msg);
    return 1;
}

// Play and delete share the lookup of a character by its exact name and differ in what follows. An
// unknown name is answered GC_RESULT_NOT_FOUND.
unsigned OnPlayOrDelete (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned) {
    GcSrv * srv = client->srv;
    const auto * msg = static_cast<const GcAuthMsgName *>(record);
    const uint32_t replyCode = code == GC_AUTH_MSG_PLAY ? GC_AUTH_MSG_PLAY_REPLY : GC_AUTH_MSG_DELETE_REPLY;
    GcSrvAccount * account = LoggedIn(srv, client);
    if (!account)
        return 0; // no transaction before a login
    if (srv->mode == GC_SRV_SILENT)
        return 1;
    const std::wstring name = Slot(msg->name, GC_CHARACTER_CHARS);
    for (size_t i = 0; i < account->characters.size(); ++i) {
        if (Slot(account->characters[i].name, GC_CHARACTER_CHARS) != name)
            continue;
        uint32_t result = GC_RESULT_OK;
        // The character's status is the answer itself: one with a status other than OK cannot be
        // played, and the client is told that status as the error.
        if (code == GC_AUTH_MSG_PLAY)
            result = account->characters[i].status;
        else {
            // Erasing moves the later characters down, so the loop must not go on afterwards; it
            // returns below.
            account->characters.erase(account->characters.begin() + (ptrdiff_t)i);
            SaveCharacters(srv);
        }
        Reply(conn, replyCode, msg->serial, result, msg->name);
        // Set only when play is granted. OnChatText and GcSrvWhisper reach a player by this name.
        if (code == GC_AUTH_MSG_PLAY && result == GC_RESULT_OK)
            client->playing = name;
        if (srv->report)
            srv->report(code == GC_AUTH_MSG_PLAY ? "play" : "delete", msg->name, result);
        return 1;
    }
    Reply(conn, replyCode, msg->serial, GC_RESULT_NOT_FOUND, msg->name);
    if (srv->report)
        srv->report(code == GC_AUTH_MSG_PLAY ? "play" : "delete", msg->name, GC_RESULT_NOT_FOUND);
    return 1;
}

// Takes the status for the report alone. A connection that is not logged in, a short record or a
// status above GC_PLAYER_STATUS_MAX ends the connection.
unsigned OnPlayerStatus (GcSrvClient * client, MsgConn *, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    // The player's online status: told, nothing kept.
    if (!LoggedIn(srv, client) || bytes < sizeof(GcAuthMsgValue))
        return 0;
    const uint32_t status = static_cast<const GcAuthMsgValue *>(record)->value;
    if (status > GC_PLAYER_STATUS_MAX)
        return 0;
    if (srv->report)
        srv->report("online status", client->account.c_str(), status);
    return 1;
}

unsigned OnChatText (GcSrvClient * client, MsgConn * conn, uint32_t, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    // A whisper "\"NAME,TEXT" goes to the connection that plays the
    // character of that name, from the sender's character; a character of
    // the game server's own takes it where it stands in the world.
    if (!LoggedIn(srv, client) || bytes < sizeof(GcAuthMsgChatText))
        return 0;
    const std::wstring line = Slot(static_cast<const GcAuthMsgChatText *>(record)->text, GC_AUTH_CHAT_CHARS);
    const size_t comma = line.find(L',');
    // Text of another form is ignored and the connection kept. In "\"Abc,hi, you" the first comma
    // is at 4, so the target is "Abc" and the text "hi, you", later commas included.
    if (line.size() < 2 || line[0] != L'"' || comma == std::wstring::npos)
        return 1;
    const std::wstring target = line.substr(1, comma - 1);
    const wchar_t * text = line.c_str() + comma + 1;
    unsigned delivered = 0;
    for (GcSrvClient * other : srv->clients) {
        // The name must match in case too. The test for an empty name keeps a whisper to nobody,
        // "\",text", from reaching connections that play no character.
        if (other->closed || !other->conn || other->playing.empty() || other->playing != target)
            continue;
        GcAuthMsgWhisper whisper = { GC_AUTH_MSG_WHISPER, 0, {}, {} };
        StrCopy(whisper.senderName, client->playing.c_str(), GC_CHARACTER_CHARS);
        StrCopy(whisper.text, text, GC_AUTH_CHAT_CHARS);
        MsgConnSend(other->conn, sizeof(whisper), &whisper);
        MsgConnFlush(other->conn);
        ++delivered;
    }
    bool inWorld = false;
    // An entry with an empty name stands for no one, so it must not match an empty target either.
    for (const auto & [id, name] : srv->worldNames)
        inWorld = inWorld || (!name.empty() && name == target);
    if (inWorld) {
        // Counted as delivered, so the sender gets the echo; passing the text on in the world is
        // left to whoever receives the report.
        ++delivered;
        if (srv->report)
            srv->report("whisper to", target.c_str(), delivered);
    }
    // The sender is told: a delivered whisper comes back as its echo (the
    // name it went to and its text), one to a name nobody plays as the
    // notice that the player is not online.
    GcAuthMsgChatNotice notice = { GC_AUTH_MSG_CHAT_NOTICE, delivered ? GC_CHAT_NOTICE_WHISPER_SENT : GC_CHAT_NOTICE_NOT_ONLINE, 0, {}, {} };
    StrCopy(notice.name, target.c_str(), GC_CHARACTER_CHARS);
    if (delivered)
        StrCopy(notice.text, text, GC_AUTH_CHAT_CHARS);
    MsgConnSend(conn, sizeof(notice), &notice);
    MsgConnFlush(conn);
    return 1;
}

} // namespace

// The entry for each message of an authentication connection: it is recorded, then handed on by
// its code. 1 keeps the connection and 0 ends it. Login messages set client->account, by which the
// later handlers find their account through LoggedIn.
unsigned GcSrvAuthOnMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes) {
    auto * client = static_cast<GcSrvClient *>(owner);
    GcSrv * srv = client->srv;
    const uint8_t * b = static_cast<const uint8_t *>(record);
    // Recorded before it is handled, so a message that ends the connection or goes unanswered in
    // silent mode can still be read by a test.
    GcSrvKeep(srv->messages, b, bytes);
    uint32_t code;
    MemCopy(&code, b, 4);
    switch (code) {
        case GC_AUTH_MSG_LOGIN:
            return OnLogin(client, conn, code, record, bytes);
        case GC_AUTH_MSG_TOKEN_LOGIN:
            return OnTokenLogin(client, conn, code, record, bytes);
        case GC_AUTH_MSG_SELECT_ACCOUNT:
            return OnSelectAccount(client, conn, code, record, bytes);
        case GC_AUTH_MSG_SECOND_STEP_CODE:
            return OnSecondStepCode(client, conn, code, record, bytes);
        case GC_AUTH_MSG_MATRIX_ANSWER:
            return OnMatrixAnswer(client, conn, code, record, bytes);
        case GC_AUTH_MSG_RENAME:
        case GC_AUTH_MSG_RENAME_PAID:
            return OnRename(client, conn, code, record, bytes);
        case GC_AUTH_MSG_RESEND_MAIL:
            return OnResendMail(client, conn, code, record, bytes);
        case GC_AUTH_MSG_CHANGE_EMAIL:
            return OnChangeEmail(client, conn, code, record, bytes);
        case GC_AUTH_MSG_SUMMARY:
            return OnSummary(client, conn, code, record, bytes);
        case GC_AUTH_MSG_GAME_SERVER:
            return OnGameServerAsked(client, conn, code, record, bytes);
        case GC_AUTH_MSG_LOGOUT:
            // Only the login is undone; the connection stays, and the client can log in again on
            // the same challenge.
            client->account.clear();
            return 1;
        case GC_AUTH_MSG_ACCEPT_EULA:
            if (GcSrvAccount * account = LoggedIn(srv, client))
                account->reply.licenceVersion = static_cast<const GcAuthMsgValue *>(record)->value;
            return 1;
        case GC_AUTH_MSG_PLAY:
        case GC_AUTH_MSG_DELETE:
            return OnPlayOrDelete(client, conn, code, record, bytes);
        case GC_AUTH_MSG_PLAYER_STATUS:
            return OnPlayerStatus(client, conn, code, record, bytes);
        case GC_AUTH_MSG_CHAT_TEXT:
            return OnChatText(client, conn, code, record, bytes);
        default:
            // Whatever is not an authentication message goes to the store, with a null account
            // when the connection is not logged in.
            return GcSrvStoreOnMessage(srv, LoggedIn(srv, client), conn, code, record, bytes);
    }
}

// Makes a character of the game server known to whispers, or changes its name. An empty name takes
// it out of reach but keeps its entry.
void GcSrvAuthSetWorldName (GcSrv * auth, uint32_t playerId, const std::wstring & name) {
    CCritSectLock lock(&auth->lock);
    // The limit applies to new players only; one already in the table can be renamed when it is
    // full.
    if (!auth->worldNames.count(playerId) && auth->worldNames.size() >= GC_SRV_WORLD_NAMES) {
        LogMsg(2, L"GcSrv: more than %u characters of the server's own; %s is not known to whispers", (unsigned)GC_SRV_WORLD_NAMES, name.c_str());
        return;
    }
    auth->worldNames[playerId] = name;
}

// Sends a whisper from the given name to each connection that is playing a character and returns
// how many there were. Connections still at the character list are left out.
unsigned GcSrvWhisper (GcSrv * auth, const wchar_t sender[], const wchar_t text[]) {
    if (!sender || !*sender || !text)
        return 0;
    CCritSectLock lock(&auth->lock);
    unsigned sent = 0;
    for (GcSrvClient * client : auth->clients) {
        if (client->closed || !client->conn || client->playing.empty())
            continue;
        GcAuthMsgWhisper whisper = { GC_AUTH_MSG_WHISPER, 0, {}, {} };
        StrCopy(whisper.senderName, sender, GC_CHARACTER_CHARS);
        StrCopy(whisper.text, text, GC_AUTH_CHAT_CHARS);
        MsgConnSend(client->conn, sizeof(whisper), &whisper);
        MsgConnFlush(client->conn);
        ++sent;
    }
    return sent;
}

// Listens first and reads the accounts into the running server, so a bad text has to stop that
// server again before null is returned.
GcSrv * GcSrvStartAuth (unsigned port, const char accounts[]) {
    GcSrv * srv = GcSrvListen(MSG_PROTOCOL_AUTH, port, GC_SRV_ANSWER, 0);
    if (!srv)
        return nullptr;
    if (!ReadAccounts(srv, accounts)) {
        LogMsg(2, "GcSrv: the accounts are malformed");
        GcSrvStop(srv);
        return nullptr;
    }
    return srv;
}

// Loads the characters kept from earlier runs and has later changes written to the same path. A
// missing file counts as empty, so the path is accepted and the first change creates the file.
bool GcSrvSetCharacterFile (GcSrv * auth, const wchar_t path[]) {
    if (!auth || !path || !*path)
        return false;
    std::string text;
    if (!GcSrvReadFile(path, GC_SRV_CHARACTER_FILE_BYTES, L"character file", &text))
        return false;
    CCritSectLock lock(&auth->lock);
    if (!LoadCharacters(auth, text))
        return false;
    // Set only after the file has loaded. A file that was refused is thus never overwritten by a
    // later save.
    auth->characterFile = path;
    return true;
}

unsigned GcSrvMatrixCode (uint32_t cell) {
    // 37 has no factor in common with 100, so the cells 0..80 all have different codes: cell 5
    // gives 196 % 100 = 96. A wrong cell therefore always gives a wrong answer.
    return (cell * 37 + 11) % 100;
}

unsigned GcSrvAccountCount (GcSrv * srv) {
    CCritSectLock lock(&srv->lock);
    return (unsigned)srv->accounts.size();
}

bool GcSrvGetAccount (GcSrv * srv, unsigned index, wchar_t name[], unsigned chars, unsigned * characters) {
    CCritSectLock lock(&srv->lock);
    if (index >= srv->accounts.size() || !chars)
        return false;
    const GcSrvAccount & a = srv->accounts[index];
    // wcsncpy leaves the text without a terminator when the name fills the buffer, so the last
    // character is set by hand; a longer name is cut. This is why a buffer of no characters is
    // refused above.
    wcsncpy(name, a.name.c_str(), chars - 1);
    name[chars - 1] = 0;
    if (characters)
        *characters = (unsigned)a.characters.size();
    return true;
}

// Set under the lock because the server's thread reads it. A null report turns the reports off.
void GcSrvSetReport (GcSrv * srv, FGcSrvReport report) {
    CCritSectLock lock(&srv->lock);
    srv->report = report;
}
