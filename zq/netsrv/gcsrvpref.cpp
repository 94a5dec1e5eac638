// The preferences the loopback game server keeps for its accounts, and
// the file that keeps them from one run of the server to the next.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "base/rtl/log.h"
#include "zq/net/cli/gc.h"

#include <cwchar>
#include <sstream>

namespace {

using PrefKey = std::tuple<uint32_t, std::wstring, std::wstring>;
// The locations the server keeps: the account's and the character's.
constexpr uint32_t LOCATION_ACCOUNT = 1;
constexpr uint32_t LOCATION_CHARACTER = 2;

// Writes a name as four hex digits per UTF-16 unit, high byte first, so L"AB" becomes 00410042.
// Spaces or '#' in a name thus cannot split its line into more words, and "-" keeps an empty
// name's place in it.
std::string NameHex (const std::wstring & name) {
    if (name.empty())
        return "-";
    std::string text;
    for (wchar_t ch : name) {
        const uint8_t unit[2] = { (uint8_t)((uint16_t)ch >> 8), (uint8_t)ch };
        GcSrvAppendHex(text, unit, 2);
    }
    return text;
}

// Reverses NameHex. The limit counts a terminator, so a name must be shorter than chars: with
// chars 20, at most 19 units or 76 digits. On failure *name may hold the units read so far.
bool ReadName (const std::string & text, unsigned chars, std::wstring * name) {
    name->clear();
    if (text == "-")
        return true;
    if (text.empty() || text.size() % 4 || text.size() / 4 >= chars)
        return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint8_t unit[2];
        if (!GcSrvReadHex(text.substr(i, 4), unit, 2))
            return false;
        const wchar_t ch = (wchar_t)(unit[0] << 8 | unit[1]);
        if (!ch)
            return false;
        *name += ch;
    }
    return true;
}

// Rewrites the whole file from the map; until GcSrvSetPrefFile has set a path, the sets live in
// memory only.
void SavePrefs (GcSrv * srv) {
    if (srv->prefFile.empty())
        return;
    std::string text = "# The loopback game server's preferences, by location, account and character.\n";
    for (const auto & [key, data] : srv->prefs) {
        text += "prefs " + std::to_string(std::get<0>(key)) + ' ' + NameHex(std::get<1>(key)) + ' ' + NameHex(std::get<2>(key)) + ' ';
        // An empty set still needs a fifth word, since LoadPrefs refuses a line without one; the
        // append below then adds nothing.
        if (data.empty())
            text += '-';
        GcSrvAppendHex(text, data.data(), data.size());
        text += '\n';
    }
    (void)GcSrvWriteFile(srv->prefFile, text);
}

// The file's sets, all or nothing.
bool LoadPrefs (const std::string & text, std::map<PrefKey, std::vector<uint8_t>> * prefs) {
    std::stringstream in(text);
    std::string line;
    unsigned number = 0;
    while (GcSrvNextLine(in, &line, &number)) {
        std::stringstream words(line);
        std::string word, location, account, character, data, extra;
        words >> word >> location >> account >> character >> data;
        std::wstring accountName, characterName;
        std::vector<uint8_t> bytes;
        // Locations are compared as text, so "01" is refused. A missing word stays empty and fails
        // in ReadName or at the data check.
        bool ok = word == "prefs" && !(words >> extra) && (location == std::to_string(LOCATION_ACCOUNT) || location == std::to_string(LOCATION_CHARACTER));
        ok = ok && ReadName(account, GC_PREF_ACCOUNT_CHARS, &accountName) && ReadName(character, GC_PREF_CHARACTER_CHARS, &characterName);
        if (ok && data != "-") {
            ok = !data.empty() && data.size() % 2 == 0 && data.size() / 2 <= GC_PREF_DATA_BYTES;
            if (ok) {
                bytes.resize(data.size() / 2);
                ok = GcSrvReadHex(data, bytes.data(), bytes.size());
            }
        }
        // Built even from a malformed line, but stored only once ok has been checked below.
        const PrefKey key{ location == std::to_string(LOCATION_CHARACTER) ? LOCATION_CHARACTER : LOCATION_ACCOUNT, accountName, characterName };
        // Only a new key counts against the limit; a repeated key replaces the earlier line's set.
        if (ok && !prefs->count(key) && prefs->size() >= GC_SRV_STORED_PREFS) {
            LogMsg(2, "GcSrv: preference file line %u: more than %u sets", number, GC_SRV_STORED_PREFS);
            return false;
        }
        if (!ok) {
            LogMsg(2, "GcSrv: preference file line %u is malformed", number);
            return false;
        }
        (*prefs)[key] = std::move(bytes);
    }
    return true;
}

} // namespace

// Replaces the set under this key and saves at once. bytes must stay within GC_PREF_DATA_BYTES,
// because LoadPrefs refuses the whole file over one longer set. Takes no lock itself.
bool GcSrvKeepPrefs (GcSrv * srv, uint32_t location, const wchar_t account[], const wchar_t character[], const uint8_t data[], unsigned bytes) {
    if (location != LOCATION_ACCOUNT && location != LOCATION_CHARACTER) {
        LogMsg(1, "GcSrv: preferences of location %u are refused: no such location", location);
        return false;
    }
    // wcsnlen stops at the field's size, so a name filling its array without a terminator is not
    // read past the end.
    const PrefKey key{ location, std::wstring(account, wcsnlen(account, GC_PREF_ACCOUNT_CHARS)), std::wstring(character, wcsnlen(character, GC_PREF_CHARACTER_CHARS)) };
    if (!srv->prefs.count(key) && srv->prefs.size() >= GC_SRV_STORED_PREFS) {
        LogMsg(1, "GcSrv: the preferences of location %u are refused: the server keeps %u sets already", location, GC_SRV_STORED_PREFS);
        return false;
    }
    srv->prefs[key].assign(data, data + bytes);
    SavePrefs(srv);
    return true;
}

// Parses into a local map first, so a failed read or a malformed line leaves the server's current
// sets and path as they were.
bool GcSrvSetPrefFile (GcSrv * srv, const wchar_t path[]) {
    if (!srv || !path || !*path)
        return false;
    std::string text;
    if (!GcSrvReadFile(path, GC_SRV_PREF_FILE_BYTES, L"preference file", &text))
        return false;
    std::map<PrefKey, std::vector<uint8_t>> prefs;
    if (!LoadPrefs(text, &prefs))
        return false;
    // Taken only after reading and parsing, so others do not wait on the disk. Sets and path
    // change under one lock, which keeps one file's sets from being saved to another.
    CCritSectLock lock(&srv->lock);
    srv->prefs = std::move(prefs);
    srv->prefFile = path;
    return true;
}
