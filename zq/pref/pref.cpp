// The preference tables, their rules, locations and the local profile.
#include "zq/pref/pref.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "zq/net/cli/gc.h"

#include "engine/frame/frame.h"

#include <cstring>

namespace {

constexpr unsigned L = PREF_LOCATION_LOCAL;
constexpr unsigned A = PREF_LOCATION_ACCT;
constexpr unsigned C = PREF_LOCATION_CHAR;

// How a value is kept within its rule.
enum ERule : uint8_t {
    RULE_ANY, // every value
    RULE_CLAMP, // clamped to min..max
    RULE_WRAP, // a value above max is stored as min
    RULE_LIST, // one of the listed values, else the default
};

struct ValueDef {
    const wchar_t * name;
    uint8_t location;
    uint8_t rule;
    int32_t def, min, max;
};

struct NamedDef {
    unsigned id;
    const wchar_t * name;
};

// Flags kept locally: the machine's own settings and those needed before
// the log-in.
const NamedDef s_localFlags[] = {
    { 19, L"LanguageAudioMatchText" },
    { 44, L"PostProcess" },
    { 45, L"RememberAccount" },
    { 46, L"Windowed" },
    { 54, L"SoundEax" },
    { 55, L"SoundGlobalFocus" },
    { 56, L"SoundHardware3d" },
    { 65, L"VerticalSync" },
    { 78, L"SoundOptimizeStereo" },
    { 82, L"PlayerResolution" },
    { 84, L"NoLod" },
};
// Flags on by default.
const unsigned s_flagsOn[] = { 13, 55, 65, 78 };

// The game view's HUD elements show until the player hides them, where
// the layout places them; every other window starts closed.
PrefWindow DefaultWindow (unsigned windowId) {
    return windowId <= PREF_WINDOW_HUD_LAST ? PrefWindow{ PREF_WINDOW_VISIBLE, 0, 0, 0, 0 } : PrefWindow{};
}

const int32_t s_listTwo[] = { 1, 0 };

ValueDef s_values[PREF_VALUES] = {
    /* 0 */ { L"TournPartyView", A, RULE_LIST, 0, 0, 0 },
    /* 1 */ { L"ChatState", A, RULE_CLAMP, 0, 0, 2 },
    /* 2 */ { L"ChatTab", A, RULE_CLAMP, 0, 0, 5 },
    /* 3 */ { L"DistrictLanguage", A, RULE_ANY, 0, 0, 0 },
    /* 4 */ { L"DistrictTerritory", A, RULE_ANY, 0, 0, 0 },
    /* 5 */ { L"DistrictIntlLanguage", A, RULE_ANY, 0, 0, 0 },
    /* 6 */ { L"DistrictIntlTerritory", A, RULE_ANY, 0, 0, 0 },
    /* 7 */ { L"FloaterScale", L, RULE_CLAMP, 100, 50, 200 },
    /* 8 */ { L"FullscreenGamma", L, RULE_CLAMP, 0, 0, 0x38000 },
    /* 9 */ { L"Value9", A, RULE_ANY, 0, 0, 0 },
    /* 10 */ { L"Language", L, RULE_CLAMP, 0, 0, 17 },
    /* 11 */ { L"LanguageAudio", L, RULE_CLAMP, 0, 0, 17 },
    /* 12 */ { L"Value12", A, RULE_ANY, 0, 0, 0 },
    /* 13 */ { L"Refresh", L, RULE_CLAMP, 0, 0, 500 },
    /* 14 */ { L"Value14", A, RULE_ANY, 0, 0, 0 },
    /* 15 */ { L"Value15", A, RULE_ANY, 0, 0, 0 },
    /* 16 */ { L"Value16", A, RULE_ANY, 0, 0, 0 },
    /* 17 */ { L"SkillListSortMethod", A, RULE_LIST, 0, 0, 0 },
    /* 18 */ { L"SkillListViewMode", A, RULE_LIST, 0, 0, 0 },
    /* 19 */ { L"SoundQuality", L, RULE_CLAMP, 100, 0, 100 },
    /* 20 */ { L"StorageBagPage", A, RULE_WRAP, 0, 0, 7 },
    /* 21 */ { L"Value21", A, RULE_ANY, 0, 0, 0 },
    /* 22 */ { L"TextureLod", L, RULE_CLAMP, 0, 0, 2 },
    /* 23 */ { L"TexFilterMode", L, RULE_CLAMP, 0, 0, 1 },
    /* 24 */ { L"VolBackground", L, RULE_CLAMP, 100, 0, 100 },
    /* 25 */ { L"VolDialog", L, RULE_CLAMP, 100, 0, 100 },
    /* 26 */ { L"VolEffect", L, RULE_CLAMP, 100, 0, 100 },
    /* 27 */ { L"VolMusic", L, RULE_CLAMP, 100, 0, 100 },
    /* 28 */ { L"VolUi", L, RULE_CLAMP, 100, 0, 100 },
    /* 29 */ { L"LastVoteReason", A, RULE_ANY, 0, 0, 0 },
    /* 30 */ { L"AutoTournPartySort", A, RULE_LIST, 0, 0, 0 },
    /* 31 */ { L"SkillListFilterRarity", A, RULE_LIST, 0, 0, 0 },
    /* 32 */ { L"Value32", A, RULE_ANY, 0, 0, 0 },
    /* 33 */ { L"Value33", A, RULE_ANY, 0, 0, 0 },
    /* 34 */ { L"SealedSeed", C, RULE_ANY, 0, 0, 0 },
    /* 35 */ { L"SealedSize", C, RULE_ANY, 0, 0, 0 },
    /* 36 */ { L"CameraFov", L, RULE_ANY, 0, 0, 0 },
    /* 37 */ { L"CameraRotationSpeed", L, RULE_ANY, 0, 0, 0 },
    /* 38 */ { L"ScreenBorderless", L, RULE_CLAMP, 0, 0, 1 },
    /* 39 */ { L"VolMaster", L, RULE_CLAMP, 100, 0, 100 },
    /* 40 */ { L"ClockMode", A, RULE_CLAMP, 0, 0, 2 },
};

const ValueDef s_enums[PREF_ENUMS] = {
    { L"CharSortOrder", L, RULE_CLAMP, 0, 0, 2 },
    { L"MultiSample", L, RULE_CLAMP, 0, 0, 4 },
    { L"Reflections", L, RULE_CLAMP, 1, 0, 3 },
    { L"ShaderQuality", L, RULE_CLAMP, 2, 0, 3 },
    { L"ShadowQuality", L, RULE_CLAMP, 2, 0, 4 },
    { L"TerrainQuality", L, RULE_CLAMP, 2, 0, 4 },
    { L"UiScale", L, RULE_CLAMP, 0, -1, 2 },
    { L"FpsLimit", L, RULE_CLAMP, 2, 0, 3 }, // 60 frames a second
};

const struct {
    const wchar_t * name;
    uint8_t location;
} s_stringDefs[PREF_STRINGS] = {
    { L"AccountName", L },
    { L"SlotOrder", A },
    { L"SecurityCharacterName", A },
};

struct State {
    uint8_t flags[PREF_FLAGS];
    int32_t values[PREF_VALUES];
    int32_t enums[PREF_ENUMS];
    wchar_t strings[PREF_STRINGS][PREF_STRING_CHARS];
    PrefWindow windows[PREF_WINDOWS];
    uint32_t keys[KEYS];
};

State s_state;
bool s_loaded;
bool s_dirty[PREF_LOCATIONS];
unsigned s_dirtySince[PREF_LOCATIONS];
int s_homeTerritory = -1;
FPrefNotifyProc s_notify;
FPrefListProc s_listProc;
FPrefKeyMapProc s_keyMapProc;
wchar_t s_flagNames[PREF_FLAGS][12];

const wchar_t PROFILE_PREFS[] = L"Prefs";
const wchar_t PROFILE_FLAGS[] = L"Flags";
const wchar_t PROFILE_VALUES[] = L"Values";
const wchar_t PROFILE_ENUMS[] = L"Enums";
const wchar_t PROFILE_STRINGS[] = L"Strings";
const wchar_t PROFILE_WINDOWS[] = L"Windows";
const wchar_t PROFILE_KEYS[] = L"Keys";

unsigned FlagLocation (unsigned id) {
    for (const NamedDef & def : s_localFlags)
        if (def.id == id)
            return L;
    return A;
}

const wchar_t * FlagName (unsigned id) {
    for (const NamedDef & def : s_localFlags)
        if (def.id == id)
            return def.name;
    if (!s_flagNames[id][0])
        StrPrintf(s_flagNames[id], arrsize(s_flagNames[id]), L"Flag%u", id);
    return s_flagNames[id];
}

// Windows are placed per character; the key map belongs to the account.
constexpr unsigned WINDOW_LOCATION = C;
constexpr unsigned KEYS_LOCATION = A;

void MarkDirty (unsigned location) {
    ASSERT(location < PREF_LOCATIONS);
    if (!s_dirty[location]) {
        s_dirty[location] = true;
        s_dirtySince[location] = TimeGetMs();
    }
}

void Notify (uint32_t msgId, void * msg) {
    if (s_notify)
        s_notify(msgId, msg, nullptr);
}

// The value within the rule.
int32_t Apply (const ValueDef & def, int32_t value) {
    switch (def.rule) {
        case RULE_CLAMP:
            return value < def.min ? def.min : value > def.max ? def.max
                                                               : value;
        case RULE_WRAP:
            return value < def.min || value > def.max ? def.min : value;
        case RULE_LIST: {
            const uint32_t(*table)[2] = nullptr;
            unsigned count = 0;
            if (s_listProc && &def >= s_values && &def < s_values + PREF_VALUES)
                s_listProc((unsigned)(&def - s_values), &table, &count);
            if (table && count) {
                for (unsigned i = 0; i < count; ++i)
                    if ((int32_t)table[i][0] == value)
                        return value;
                return def.def;
            }
            for (int32_t allowed : s_listTwo)
                if (allowed == value)
                    return value;
            return def.def;
        }
        default:
            return value;
    }
}

void Defaults () {
    std::memset(&s_state, 0, sizeof(s_state));
    for (unsigned id : s_flagsOn)
        s_state.flags[id] = 1;
    for (unsigned id = 0; id < PREF_VALUES; ++id)
        s_state.values[id] = s_values[id].def;
    for (unsigned id = 0; id < PREF_ENUMS; ++id)
        s_state.enums[id] = s_enums[id].def;
    for (unsigned key = 0; key < KEYS; ++key)
        s_state.keys[key] = key;
    for (unsigned id = 0; id < PREF_WINDOWS; ++id)
        s_state.windows[id] = DefaultWindow(id);
}

// Before the preferences load, every family but the flags reads its
// defaults.
const bool s_defaultsSet = (Defaults(), true);

void LocalPath (wchar_t path[FILE_ID_PATH_CHARS]) {
    FileMakeIdPath(PREF_LOCAL_FILE_ID, path);
}

// Reads a number kept in the profile, refusing one that is no number.
bool ReadNumber (HProfile profile, const wchar_t section[], const wchar_t key[], int32_t * out) {
    const wchar_t * text = ProfileGetString(profile, section, key, nullptr, 0);
    if (!text)
        return false;
    wchar_t * end = nullptr;
    long long value = wcstoll(text, &end, 0);
    if (end == text || *end || value < INT32_MIN || value > (long long)UINT32_MAX) {
        LogMsg(1, L"Preferences: %s %s \"%s\" is no number; the default stays", section, key, text);
        return false;
    }
    *out = (int32_t)(uint32_t)(long long)value;
    return true;
}

void ReadLocal (HProfile profile) {
    int32_t number;
    for (unsigned id = 0; id < PREF_FLAGS; ++id) {
        if (FlagLocation(id) != L || !ReadNumber(profile, PROFILE_FLAGS, FlagName(id), &number))
            continue;
        if (number != 0 && number != 1)
            LogMsg(1, L"Preferences: flag %s %d is out of range; kept as %d", FlagName(id), number, number != 0);
        s_state.flags[id] = number != 0;
    }
    for (unsigned id = 0; id < PREF_VALUES; ++id) {
        if (s_values[id].location != L || !ReadNumber(profile, PROFILE_VALUES, s_values[id].name, &number))
            continue;
        const int32_t kept = Apply(s_values[id], number);
        if (kept != number)
            LogMsg(1, L"Preferences: value %s %d is out of range; kept as %d", s_values[id].name, number, kept);
        s_state.values[id] = kept;
    }
    for (unsigned id = 0; id < PREF_ENUMS; ++id) {
        if (!ReadNumber(profile, PROFILE_ENUMS, s_enums[id].name, &number))
            continue;
        const int32_t kept = Apply(s_enums[id], number);
        if (kept != number)
            LogMsg(1, L"Preferences: %s %d is out of range; kept as %d", s_enums[id].name, number, kept);
        s_state.enums[id] = kept;
    }
    for (unsigned id = 0; id < PREF_STRINGS; ++id) {
        if (s_stringDefs[id].location != L)
            continue;
        if (const wchar_t * text = ProfileGetString(profile, PROFILE_STRINGS, s_stringDefs[id].name, nullptr, 0)) {
            if (StrLen(text) >= PREF_STRING_CHARS)
                LogMsg(1, L"Preferences: string %s is too long; cut", s_stringDefs[id].name);
            StrCopy(s_state.strings[id], text, PREF_STRING_CHARS);
        }
    }
}

void WriteLocal (HProfile profile) {
    ProfileSetInt(profile, PROFILE_PREFS, L"Version", PREF_LOCAL_VERSION, 0);
    for (unsigned id = 0; id < PREF_FLAGS; ++id)
        if (FlagLocation(id) == L)
            ProfileSetInt(profile, PROFILE_FLAGS, FlagName(id), s_state.flags[id], 0);
    for (unsigned id = 0; id < PREF_VALUES; ++id)
        if (s_values[id].location == L)
            ProfileSetInt(profile, PROFILE_VALUES, s_values[id].name, (uint32_t)s_state.values[id], 0);
    wchar_t text[16];
    for (unsigned id = 0; id < PREF_ENUMS; ++id) {
        // Signed: "UiScale" goes down to -1.
        StrPrintf(text, arrsize(text), L"%d", s_state.enums[id]);
        ProfileSetStringA(profile, PROFILE_ENUMS, s_enums[id].name, text, 0);
    }
    for (unsigned id = 0; id < PREF_STRINGS; ++id)
        if (s_stringDefs[id].location == L)
            ProfileSetStringA(profile, PROFILE_STRINGS, s_stringDefs[id].name, s_state.strings[id], 0);
}

bool SaveLocal () {
    HProfile profile = ProfileCreate();
    WriteLocal(profile);
    wchar_t path[FILE_ID_PATH_CHARS];
    LocalPath(path);
    const bool saved = ProfileSave(profile, path);
    HandleClose(profile);
    if (!saved)
        LogMsg(2, "Preferences: the local profile cannot be written; it is kept to try again");
    return saved;
}

bool ServerSave (unsigned location);

bool FlushLocation (unsigned location) {
    if (!s_dirty[location])
        return true;
    if (location == L ? !SaveLocal() : !ServerSave(location))
        return false;
    s_dirty[location] = false;
    return true;
}

// The server locations.

wchar_t s_account[GC_PREF_ACCOUNT_CHARS];
wchar_t s_character[GC_PREF_CHARACTER_CHARS];
bool s_serverLoaded[PREF_LOCATIONS];

// A server location saved while it could not be sent: its records and
// the identity they belong to.
struct Pending {
    bool held;
    wchar_t account[GC_PREF_ACCOUNT_CHARS];
    wchar_t character[GC_PREF_CHARACTER_CHARS];
    uint32_t bytes;
    uint8_t data[PREF_RECORDS_MAX_BYTES];
};
Pending s_pending[PREF_LOCATIONS];

// The pending file: this header, then the records.
struct PendingHeader {
    uint32_t magic;
    uint32_t location;
    wchar_t account[GC_PREF_ACCOUNT_CHARS];
    wchar_t character[GC_PREF_CHARACTER_CHARS];
    uint32_t bytes;
};
constexpr uint32_t PENDING_MAGIC = 0x50524650; // "PFRP"

FileId PendingFileId (unsigned location) {
    return location == A ? PREF_PENDING_FILE_ID_ACCT : PREF_PENDING_FILE_ID_CHAR;
}

void DeletePending (unsigned location) {
    if (!s_pending[location].held)
        return;
    s_pending[location].held = false;
    (void)ArchiveDeleteFile(nullptr, PendingFileId(location));
}

void WritePending (unsigned location) {
    static PendingHeader s_header;
    static uint8_t s_file[sizeof(PendingHeader) + PREF_RECORDS_MAX_BYTES];
    s_header = { PENDING_MAGIC, location, {}, {}, 0 };
    StrCopy(s_header.account, s_account, GC_PREF_ACCOUNT_CHARS);
    StrCopy(s_header.character, s_character, GC_PREF_CHARACTER_CHARS);
    s_header.bytes = PrefSerialize(location, s_file + sizeof(PendingHeader), PREF_RECORDS_MAX_BYTES);
    std::memcpy(s_file, &s_header, sizeof(s_header));
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(PendingFileId(location), path);
    int error = 0;
    HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
    bool written = file && FileWrite(file, s_file, sizeof(PendingHeader) + s_header.bytes);
    if (file)
        written = FileClose(file) && written;
    if (!written) {
        LogMsg(2, "Preferences: location %u could not be kept for the next connection (error %d)", location, error);
        return;
    }
    Pending & pending = s_pending[location];
    pending.held = true;
    StrCopy(pending.account, s_account, GC_PREF_ACCOUNT_CHARS);
    StrCopy(pending.character, s_character, GC_PREF_CHARACTER_CHARS);
    pending.bytes = s_header.bytes;
    std::memcpy(pending.data, s_file + sizeof(PendingHeader), s_header.bytes);
}

void ReadPending (unsigned location) {
    Pending & pending = s_pending[location];
    pending.held = false;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(PendingFileId(location), path);
    int error = 0;
    HFile file = FileOpen(path, FILE_OPEN_READ, &error);
    if (!file)
        return;
    unsigned bytes = 0;
    const uint8_t * data = static_cast<const uint8_t *>(FileLock(file, &bytes));
    PendingHeader header;
    if (data && bytes >= sizeof(header)) {
        std::memcpy(&header, data, sizeof(header));
        if (header.magic == PENDING_MAGIC && header.location == location && header.bytes <= PREF_RECORDS_MAX_BYTES && header.bytes == bytes - sizeof(header)) {
            pending.held = true;
            StrCopy(pending.account, header.account, GC_PREF_ACCOUNT_CHARS);
            StrCopy(pending.character, header.character, GC_PREF_CHARACTER_CHARS);
            pending.bytes = header.bytes;
            std::memcpy(pending.data, data + sizeof(header), header.bytes);
        }
    }
    if (!pending.held)
        LogMsg(2, "Preferences: the kept changes of location %u are damaged; dropped", location);
    FileUnlock(file, data);
    (void)FileClose(file);
}

bool IdentityKnown (unsigned location) {
    return s_account[0] && (location != C || s_character[0]);
}

bool ServerSave (unsigned location) {
    MsgConn * conn = GcGetGameConn();
    if (!conn || !IdentityKnown(location))
        return false;
    static GcMsgPrefSave s_save;
    s_save = {};
    s_save.code = GC_MSG_PREF_SAVE;
    s_save.location = location;
    StrCopy(s_save.account, s_account, GC_PREF_ACCOUNT_CHARS);
    StrCopy(s_save.character, location == C ? s_character : L"", GC_PREF_CHARACTER_CHARS);
    s_save.bytes = PrefSerialize(location, s_save.data, sizeof(s_save.data));
    MsgConnSend(conn, sizeof(s_save), &s_save);
    MsgConnFlush(conn);
    DeletePending(location);
    return true;
}

void OnServerData (const GcMsgPrefData & data, unsigned bytes) {
    if (data.location != A && data.location != C) {
        LogMsg(1, "Preferences: the server sent location %u; refused", data.location);
        return;
    }
    const unsigned location = data.location;
    s_serverLoaded[location] = true;
    // Changes made while the connection was down win over the server's.
    if (s_dirty[location]) {
        LogMsg(0, "Preferences: location %u changed meanwhile; the server's are replaced", location);
        (void)FlushLocation(location);
        return;
    }
    if (data.result != GC_PREF_RESULT_OK)
        return;
    const unsigned held = bytes - (unsigned)offsetof(GcMsgPrefData, data);
    const unsigned count = data.bytes <= held ? data.bytes : held;
    (void)PrefDeserialize(location, data.data, count);
}

} // namespace

void PrefLoad () {
    Defaults();
    s_loaded = true;
    GcPrefSetDataProc(OnServerData);
    ReadPending(A);
    ReadPending(C);
    // Changes kept without an owner are shown at once: they are whoever
    // logs in next.
    for (unsigned location : { A, C }) {
        const Pending & pending = s_pending[location];
        if (pending.held && !pending.account[0] && (location == A || !pending.character[0])) {
            (void)PrefDeserialize(location, pending.data, pending.bytes);
            MarkDirty(location);
        }
    }
    HProfile profile = ProfileCreate();
    wchar_t path[FILE_ID_PATH_CHARS];
    LocalPath(path);
    if (!ProfileAddFile(profile, path)) {
        LogMsg(0, "Preferences: no local profile; the defaults are used");
        MarkDirty(L);
    } else if (ProfileGetUnsigned(profile, PROFILE_PREFS, L"Version", 0, 0) != PREF_LOCAL_VERSION) {
        // A damaged profile gives the defaults and is written again.
        LogMsg(2, "Preferences: the local profile is damaged; the defaults are used and it is written again");
        MarkDirty(L);
        (void)FlushLocation(L);
    } else {
        ReadLocal(profile);
    }
    HandleClose(profile);
}

void PrefFlush () {
    for (unsigned location = 0; location < PREF_LOCATIONS; ++location)
        if (!FlushLocation(location) && location != L)
            WritePending(location);
}

void PrefDestroy () {
    GcPrefSetDataProc(nullptr);
    Defaults();
    s_loaded = false;
    for (unsigned location = 0; location < PREF_LOCATIONS; ++location) {
        s_dirty[location] = false;
        s_serverLoaded[location] = false;
        s_pending[location].held = false;
    }
    s_account[0] = 0;
    s_character[0] = 0;
    s_homeTerritory = -1;
}

void PrefUpdate (unsigned nowMs) {
    for (unsigned location = 0; location < PREF_LOCATIONS; ++location) {
        if (!s_dirty[location])
            continue;
        const unsigned delay = location == L ? PREF_FLUSH_MS_LOCAL : PREF_FLUSH_MS_SERVER;
        if ((int32_t)(nowMs - s_dirtySince[location]) >= (int32_t)delay)
            if (!FlushLocation(location))
                s_dirtySince[location] = nowMs; // try again after the delay
    }
}

bool PrefIsDirty (unsigned location) {
    ASSERT(location < PREF_LOCATIONS);
    return s_dirty[location];
}

void PrefReset () {
    Defaults();
    for (unsigned location = 0; location < PREF_LOCATIONS; ++location)
        MarkDirty(location);
}

void PrefSetListProc (FPrefListProc proc) {
    s_listProc = proc;
}

void PrefSetNotifyProc (FPrefNotifyProc proc) {
    s_notify = proc;
}

uint32_t PrefGetFlag (unsigned flagId) {
    ASSERT(flagId < PREF_FLAGS);
    return s_loaded ? s_state.flags[flagId] : 0;
}

void PrefSetFlag (unsigned flagId, uint32_t value) {
    ASSERT(flagId < PREF_FLAGS);
    const uint8_t flag = value != 0;
    if (s_state.flags[flagId] == flag)
        return;
    s_state.flags[flagId] = flag;
    MarkDirty(FlagLocation(flagId));
    PrefMsgChanged changed = { flagId, flag };
    Notify(UI_MSG_PREF_FLAG_CHANGED, &changed);
}

uint32_t PrefGetValue (unsigned valueId) {
    ASSERT(valueId < PREF_VALUES);
    return (uint32_t)s_state.values[valueId];
}

void PrefSetValue (unsigned valueId, uint32_t value) {
    ASSERT(valueId < PREF_VALUES);
    const int32_t kept = Apply(s_values[valueId], (int32_t)value);
    if (s_state.values[valueId] == kept)
        return;
    s_state.values[valueId] = kept;
    MarkDirty(s_values[valueId].location);
    PrefMsgChanged changed = { valueId, kept };
    Notify(UI_MSG_PREF_VALUE_CHANGED, &changed);
}

int32_t PrefGetEnum (unsigned enumId) {
    ASSERT(enumId < PREF_ENUMS);
    return s_state.enums[enumId];
}

void PrefSetEnum (unsigned enumId, int32_t value) {
    ASSERT(enumId < PREF_ENUMS);
    const int32_t kept = Apply(s_enums[enumId], value);
    if (s_state.enums[enumId] == kept)
        return;
    s_state.enums[enumId] = kept;
    MarkDirty(L);
    PrefMsgChanged changed = { enumId, kept };
    Notify(UI_MSG_PREF_ENUM_CHANGED, &changed);
}

const wchar_t * PrefGetString (unsigned stringId) {
    ASSERT(stringId < PREF_STRINGS);
    return s_state.strings[stringId];
}

void PrefSetString (unsigned stringId, const wchar_t value[]) {
    ASSERT(stringId < PREF_STRINGS);
    ASSERT(value);
    wchar_t kept[PREF_STRING_CHARS];
    StrCopy(kept, value, PREF_STRING_CHARS);
    if (StrCmp(kept, s_state.strings[stringId]) == 0)
        return;
    StrCopy(s_state.strings[stringId], kept, PREF_STRING_CHARS);
    MarkDirty(s_stringDefs[stringId].location);
}

void PrefGetWindow (unsigned windowId, PrefWindow * window) {
    ASSERT(windowId < PREF_WINDOWS);
    ASSERT(window);
    *window = s_state.windows[windowId];
}

void PrefSetWindow (unsigned windowId, const PrefWindow & window) {
    ASSERT(windowId < PREF_WINDOWS);
    if (PrefWindowEqual(s_state.windows[windowId], window))
        return;
    s_state.windows[windowId] = window;
    MarkDirty(WINDOW_LOCATION);
    PrefMsgWindowChanged changed = { windowId, window };
    Notify(UI_MSG_PREF_WINDOW_CHANGED, &changed);
}

bool PrefGetWindowVisible (unsigned windowId) {
    ASSERT(windowId < PREF_WINDOWS);
    return (s_state.windows[windowId].flags & PREF_WINDOW_VISIBLE) != 0;
}

void PrefSetWindowVisible (unsigned windowId, bool visible) {
    ASSERT(windowId < PREF_WINDOWS);
    PrefWindow window = s_state.windows[windowId];
    window.flags = visible ? window.flags | PREF_WINDOW_VISIBLE : window.flags & ~PREF_WINDOW_VISIBLE;
    PrefSetWindow(windowId, window);
}

bool PrefWindowIsDefault (unsigned windowId) {
    ASSERT(windowId < PREF_WINDOWS);
    return PrefWindowEqual(s_state.windows[windowId], DefaultWindow(windowId));
}

void PrefResetWindow (unsigned windowId) {
    ASSERT(windowId < PREF_WINDOWS);
    PrefSetWindow(windowId, DefaultWindow(windowId));
}

namespace {

struct WindowAlign {
    uint32_t pref;
    uint32_t align;
};
constexpr WindowAlign WINDOW_ALIGN[] = {
    { PREF_WINDOW_AUTO, FRAME_ALIGN_AUTO },
    { PREF_WINDOW_LEFT, FRAME_ALIGN_LEFT },
    { PREF_WINDOW_TOP, FRAME_ALIGN_TOP },
    { PREF_WINDOW_RIGHT, FRAME_ALIGN_RIGHT },
    { PREF_WINDOW_BOTTOM, FRAME_ALIGN_BOTTOM },
};

} // namespace

void PrefWindowToPosition (const PrefWindow & window, FramePosition * position) {
    ASSERT(position);
    uint32_t align = 0;
    for (const WindowAlign & a : WINDOW_ALIGN)
        if (window.flags & a.pref)
            align |= a.align;
    *position = { align, window.x1, window.y1, window.x2, window.y2 };
}

void PrefWindowFromPosition (const FramePosition & position, PrefWindow * window) {
    ASSERT(window);
    uint32_t flags = window->flags & PREF_WINDOW_VISIBLE;
    for (const WindowAlign & a : WINDOW_ALIGN)
        if (position.align & a.align)
            flags |= a.pref;
    *window = { flags, position.left, position.bottom, position.right, position.top };
}

bool PrefWindowEqual (const PrefWindow & a, const PrefWindow & b) {
    return a.flags == b.flags && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

void PrefGetKeyMap (unsigned count, uint32_t keys[]) {
    ASSERT(count <= KEYS);
    ASSERT(keys || !count);
    std::memcpy(keys, s_state.keys, count * sizeof(keys[0]));
}

void PrefSetKeyMap (unsigned count, const uint32_t keys[]) {
    ASSERT(count == KEYS);
    ASSERT(keys);
    if (std::memcmp(keys, s_state.keys, sizeof(s_state.keys)) == 0)
        return;
    std::memcpy(s_state.keys, keys, sizeof(s_state.keys));
    MarkDirty(KEYS_LOCATION);
    if (s_keyMapProc)
        s_keyMapProc(KEYS, s_state.keys);
}

void PrefSetKeyMapProc (FPrefKeyMapProc proc) {
    s_keyMapProc = proc;
}

unsigned PrefGetChatFilterLevel () {
    if (s_homeTerritory == 5 || s_homeTerritory == 6)
        return 3;
    if (PrefGetFlag(PREF_FLAG_CHAT_FILTER_HIGH))
        return 2;
    return PrefGetFlag(PREF_FLAG_CHAT_FILTER_OFF) ? 0 : 1;
}

void PrefSetChatFilterLevel (unsigned level) {
    ASSERT(level <= 2);
    PrefSetFlag(PREF_FLAG_CHAT_FILTER_HIGH, level == 2);
    PrefSetFlag(PREF_FLAG_CHAT_FILTER_OFF, level == 0);
}

void PrefSetHomeTerritory (int territory) {
    s_homeTerritory = territory;
}

const wchar_t * PrefGetFlagName (unsigned flagId) {
    ASSERT(flagId < PREF_FLAGS);
    return FlagName(flagId);
}

const wchar_t * PrefGetValueName (unsigned valueId) {
    ASSERT(valueId < PREF_VALUES);
    return s_values[valueId].name;
}

const wchar_t * PrefGetEnumName (unsigned enumId) {
    ASSERT(enumId < PREF_ENUMS);
    return s_enums[enumId].name;
}

unsigned PrefGetFlagLocation (unsigned flagId) {
    ASSERT(flagId < PREF_FLAGS);
    return FlagLocation(flagId);
}

unsigned PrefGetValueLocation (unsigned valueId) {
    ASSERT(valueId < PREF_VALUES);
    return s_values[valueId].location;
}

void PrefSetServerIdentity (const wchar_t account[], const wchar_t character[]) {
    StrCopy(s_account, account ? account : L"", GC_PREF_ACCOUNT_CHARS);
    StrCopy(s_character, character ? character : L"", GC_PREF_CHARACTER_CHARS);
}

void PrefServerConnected () {
    MsgConn * conn = GcGetGameConn();
    if (!conn)
        return;
    for (unsigned location : { A, C }) {
        if (!IdentityKnown(location))
            continue;
        // Changes kept from the last run go first, when they are this
        // account's and character's.
        Pending & pending = s_pending[location];
        if (pending.held) {
            // Changes made before any account (or character) was known, on
            // the login screen or the selection, are the next one's.
            const bool accountOwns = !pending.account[0] || StrCmp(pending.account, s_account) == 0;
            const bool characterOwns = location == A || !pending.character[0] || StrCmp(pending.character, s_character) == 0;
            if (accountOwns && characterOwns) {
                (void)PrefDeserialize(location, pending.data, pending.bytes);
                MarkDirty(location);
            } else {
                LogMsg(1, "Preferences: the kept changes of location %u belong to another player; dropped", location);
                DeletePending(location);
            }
        }
        GcMsgPrefLoad load = {};
        load.code = GC_MSG_PREF_LOAD;
        load.location = location;
        StrCopy(load.account, s_account, GC_PREF_ACCOUNT_CHARS);
        StrCopy(load.character, location == C ? s_character : L"", GC_PREF_CHARACTER_CHARS);
        MsgConnSend(conn, sizeof(load), &load);
    }
    MsgConnFlush(conn);
}

bool PrefServerIsLoaded (unsigned location) {
    ASSERT(location < PREF_LOCATIONS);
    return s_serverLoaded[location];
}

namespace {

constexpr uint8_t FAMILY_FLAG = 1;
constexpr uint8_t FAMILY_VALUE = 2;
constexpr uint8_t FAMILY_STRING = 3;
constexpr uint8_t FAMILY_WINDOW = 4;
constexpr uint8_t FAMILY_KEYS = 5;
constexpr unsigned RECORD_HEAD = 6;

struct Writer {
    uint8_t * out;
    unsigned capacity;
    unsigned at;

    void Add (uint8_t family, unsigned id, const void * value, unsigned bytes) {
        ASSERT(at + RECORD_HEAD + bytes <= capacity);
        const uint8_t head[RECORD_HEAD] = { family, 0, (uint8_t)id, (uint8_t)(id >> 8), (uint8_t)bytes, (uint8_t)(bytes >> 8) };
        std::memcpy(out + at, head, RECORD_HEAD);
        std::memcpy(out + at + RECORD_HEAD, value, bytes);
        at += RECORD_HEAD + bytes;
    }
};

} // namespace

unsigned PrefSerialize (unsigned location, uint8_t out[], unsigned capacity) {
    ASSERT(location < PREF_LOCATIONS);
    Writer w = { out, capacity, 0 };
    for (unsigned id = 0; id < PREF_FLAGS; ++id)
        if (FlagLocation(id) == location)
            w.Add(FAMILY_FLAG, id, &s_state.flags[id], 1);
    for (unsigned id = 0; id < PREF_VALUES; ++id)
        if (s_values[id].location == location)
            w.Add(FAMILY_VALUE, id, &s_state.values[id], 4);
    for (unsigned id = 0; id < PREF_STRINGS; ++id)
        if (s_stringDefs[id].location == location)
            w.Add(FAMILY_STRING, id, s_state.strings[id], StrLen(s_state.strings[id]) * 2);
    if (location == WINDOW_LOCATION)
        for (unsigned id = 0; id < PREF_WINDOWS; ++id)
            if (!PrefWindowEqual(s_state.windows[id], DefaultWindow(id)))
                w.Add(FAMILY_WINDOW, id, &s_state.windows[id], sizeof(PrefWindow));
    if (location == KEYS_LOCATION)
        w.Add(FAMILY_KEYS, 0, s_state.keys, sizeof(s_state.keys));
    return w.at;
}

unsigned PrefDeserialize (unsigned location, const uint8_t data[], unsigned bytes) {
    ASSERT(location < PREF_LOCATIONS);
    ASSERT(data || !bytes);
    unsigned taken = 0;
    unsigned at = 0;
    while (at < bytes) {
        if (bytes - at < RECORD_HEAD) {
            LogMsg(1, "Preferences: a record of location %u is cut short; the rest is dropped", location);
            break;
        }
        const uint8_t family = data[at];
        const unsigned id = data[at + 2] | data[at + 3] << 8;
        const unsigned size = data[at + 4] | data[at + 5] << 8;
        const uint8_t * value = data + at + RECORD_HEAD;
        if (size > bytes - at - RECORD_HEAD) {
            LogMsg(1, "Preferences: a record of location %u is cut short; the rest is dropped", location);
            break;
        }
        at += RECORD_HEAD + size;
        bool ok = false;
        switch (family) {
            case FAMILY_FLAG:
                if (id < PREF_FLAGS && FlagLocation(id) == location && size == 1) {
                    if (value[0] > 1)
                        LogMsg(1, "Preferences: flag %u %u is out of range; kept as 1", id, value[0]);
                    const uint8_t flag = value[0] != 0;
                    if (s_state.flags[id] != flag) {
                        s_state.flags[id] = flag;
                        PrefMsgChanged changed = { id, flag };
                        Notify(UI_MSG_PREF_FLAG_CHANGED, &changed);
                    }
                    ok = true;
                }
                break;
            case FAMILY_VALUE:
                if (id < PREF_VALUES && s_values[id].location == location && size == 4) {
                    int32_t number;
                    std::memcpy(&number, value, 4);
                    const int32_t kept = Apply(s_values[id], number);
                    if (kept != number)
                        LogMsg(1, L"Preferences: value %s %d is out of range; kept as %d", s_values[id].name, number, kept);
                    if (s_state.values[id] != kept) {
                        s_state.values[id] = kept;
                        PrefMsgChanged changed = { id, kept };
                        Notify(UI_MSG_PREF_VALUE_CHANGED, &changed);
                    }
                    ok = true;
                }
                break;
            case FAMILY_STRING:
                if (id < PREF_STRINGS && s_stringDefs[id].location == location && size % 2 == 0 && size / 2 < PREF_STRING_CHARS) {
                    std::memcpy(s_state.strings[id], value, size);
                    s_state.strings[id][size / 2] = 0;
                    ok = true;
                }
                break;
            case FAMILY_WINDOW:
                if (id < PREF_WINDOWS && location == WINDOW_LOCATION && size == sizeof(PrefWindow)) {
                    PrefWindow window;
                    std::memcpy(&window, value, sizeof(window));
                    if (!PrefWindowEqual(window, s_state.windows[id])) {
                        s_state.windows[id] = window;
                        PrefMsgWindowChanged changed = { id, window };
                        Notify(UI_MSG_PREF_WINDOW_CHANGED, &changed);
                    }
                    ok = true;
                }
                break;
            case FAMILY_KEYS:
                if (id == 0 && location == KEYS_LOCATION && size == sizeof(s_state.keys)) {
                    std::memcpy(s_state.keys, value, size);
                    if (s_keyMapProc)
                        s_keyMapProc(KEYS, s_state.keys);
                    ok = true;
                }
                break;
            default:
                break;
        }
        if (ok)
            ++taken;
        else
            LogMsg(1, "Preferences: a record (family %u, id %u, %u bytes) does not belong to location %u; refused", family, id, size, location);
    }
    return taken;
}
