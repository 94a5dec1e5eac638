// Profiles: a hash of sections, each a hash of keys, each key an array of
// owned texts; parsed from UTF-16 text by a character state machine.
#include "base/services/profile.h"

#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cwchar>

constexpr wchar_t BYTE_ORDER_MARK = 0xFEFF;
constexpr uint32_t PROF_SECTION_ENUM_KEY = HandleKey('p', 'r', 's', 'e');
constexpr uint32_t PROF_KEY_ENUM_KEY = HandleKey('p', 'r', 'k', 'e');

namespace {

struct ProfKey {
    wchar_t * name;
    TArray<wchar_t *> values{ 64 };
    THashLink<ProfKey> link;

    explicit ProfKey(const wchar_t text[])
        : name(StrDup(text)) {}
    ~ProfKey() {
        for (wchar_t * value : values)
            MemFree(value);
        MemFree(name);
    }
    const wchar_t * GetKey () const { return name; }
};

struct ProfSection {
    wchar_t * name;
    THash<ProfKey> keys;
    THashLink<ProfSection> link;

    explicit ProfSection(const wchar_t text[])
        : name(StrDup(text)), keys(LinkOffsetOf(&ProfKey::link), 8) {}
    ~ProfSection() {
        while (ProfKey * key = keys.HashHead()) {
            keys.HashRemove(key);
            delete key;
        }
        MemFree(name);
    }
    const wchar_t * GetKey () const { return name; }
};

class CProfile : public HandleObject {
public:
    THash<ProfSection> sections;
    // Files read and not yet parsed, in the order they were added.
    TArray<TArray<uint8_t> *> pending{ 64 };

    CProfile()
        : sections(LinkOffsetOf(&ProfSection::link), 8) {}
    ~CProfile() override {
        for (TArray<uint8_t> * file : pending)
            delete file;
        while (ProfSection * section = sections.HashHead()) {
            sections.HashRemove(section);
            delete section;
        }
    }
};

class CProfSectionEnum : public HandleObject {
public:
    CProfile * profile;
    ProfSection * next;

    CProfSectionEnum(CProfile * prof, ProfSection * first)
        : profile(prof), next(first) {
        profile->HandleObjectAddRef();
    }
    ~CProfSectionEnum() override { profile->HandleObjectRelease(); }
};

class CProfKeyEnum : public HandleObject {
public:
    CProfile * profile;
    ProfSection * section;
    ProfKey * next;

    CProfKeyEnum(CProfile * prof, ProfSection * sec)
        : profile(prof), section(sec), next(sec ? sec->keys.HashHead() : nullptr) {
        profile->HandleObjectAddRef();
    }
    ~CProfKeyEnum() override { profile->HandleObjectRelease(); }
};

} // namespace

//============================================================================
// The file layer
//============================================================================
// Files go through the file interface: an OS path, or an id path naming a
// file of the default archive.
static bool DefaultRead (const wchar_t path[], TArray<uint8_t> * data) {
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    unsigned bytes;
    const void * content = FileLock(file, &bytes);
    data->ArrayAssign(static_cast<const uint8_t *>(content), bytes);
    FileUnlock(file, content);
    HandleClose(file);
    return true;
}

static bool DefaultWrite (const wchar_t path[], const void * data, unsigned bytes) {
    HFile file = FileOpen(path, FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, nullptr);
    if (!file)
        return false;
    const bool written = FileWrite(file, data, bytes);
    const bool closed = FileClose(file);
    return written && closed;
}

static FProfileReadProc s_readProc = DefaultRead;
static FProfileWriteProc s_writeProc = DefaultWrite;

void ProfileSetFileProcs (FProfileReadProc readProc, FProfileWriteProc writeProc) {
    s_readProc = readProc ? readProc : DefaultRead;
    s_writeProc = writeProc ? writeProc : DefaultWrite;
}

// The file's text as UTF-16 behind a byte-order mark: UTF-16 of either byte
// order, or 8-bit text converted from the ANSI code page.
static void FileToText (const TArray<uint8_t> & data, TArray<wchar_t> * text) {
    unsigned n = data.Count();
    const uint8_t * p = data.Ptr();
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        text->ArraySetCount(n / 2);
        MemCopy(text->Ptr(), p, (n / 2) * sizeof(wchar_t));
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        text->ArraySetCount(n / 2);
        for (unsigned i = 0; i < n / 2; ++i)
            (*text)[i] = (wchar_t)((p[2 * i] << 8) | p[2 * i + 1]);
    } else {
        TArray<char> ansi(64);
        ansi.ArraySetCount(n + 1);
        if (n)
            MemCopy(ansi.Ptr(), p, n);
        ansi[n] = 0;
        text->ArraySetCount(n + 2);
        (*text)[0] = BYTE_ORDER_MARK;
        unsigned chars = OsStrToWide(text->Ptr() + 1, ansi.Ptr(), n + 1);
        text->ArraySetCount(chars + 1);
    }
}

//============================================================================
// Records
//============================================================================
static CProfile * ProfileFromHandle (HProfile profile) {
    return HandleGetAs<CProfile>(profile, HANDLE_KEY_ANY);
}

static ProfSection * FindSection (CProfile * prof, const wchar_t name[]) {
    return prof->sections.HashFindString(name);
}

static ProfSection * FindOrCreateSection (CProfile * prof, const wchar_t name[]) {
    ProfSection * section = FindSection(prof, name);
    if (!section) {
        section = new ProfSection(name);
        prof->sections.HashAdd(section, StrHashI(name));
    }
    return section;
}

static ProfKey * FindOrCreateKey (ProfSection * section, const wchar_t name[]) {
    ProfKey * key = section->keys.HashFindString(name);
    if (!key) {
        key = new ProfKey(name);
        section->keys.HashAdd(key, StrHashI(name));
    }
    return key;
}

static void SetValue (ProfKey * key, unsigned index, const wchar_t value[], unsigned chars) {
    unsigned count = key->values.Count();
    if (index >= count) {
        key->values.ArraySetCount(index + 1);
        for (unsigned i = count; i <= index; ++i)
            key->values[i] = nullptr;
    }
    wchar_t * copy = (wchar_t *)ALLOC((chars + 1) * sizeof(wchar_t));
    MemCopy(copy, value, chars * sizeof(wchar_t));
    copy[chars] = 0;
    MemFree(key->values[index]);
    key->values[index] = copy;
}

//============================================================================
// Parsing
//============================================================================
static bool IsBlank (wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

namespace {

enum EParseState {
    PARSE_LINE,
    PARSE_COMMENT,
    PARSE_SECTION,
    PARSE_KEY,
    PARSE_VALUE
};

class CProfileParser {
public:
    explicit CProfileParser(CProfile * prof)
        : m_prof(prof) {
        m_sectionName.ArrayAdd(0);
    }

    void Parse (const wchar_t * text, unsigned chars);

private:
    CProfile * m_prof;
    TArray<wchar_t> m_sectionName{ 128 }; // terminated
    ProfSection * m_section = nullptr; // the current section, once it exists
    TArray<wchar_t> m_token{ 128 };
    unsigned m_trailingBlanks = 0;
    ProfKey * m_key = nullptr;
    unsigned m_valueIndex = 0;
    bool m_quoted = false;
    bool m_valueStarted = false;

    void EndKey (bool trim);
    void StoreValue (bool always, bool trim);
    void StartValue () {
        m_token.ArraySetCount(0);
        m_trailingBlanks = 0;
        m_quoted = false;
        m_valueStarted = false;
    }
};

} // namespace

void CProfileParser::EndKey(bool trim) {
    unsigned chars = m_token.Count() - (trim ? m_trailingBlanks : 0);
    m_token.ArraySetCount(chars);
    m_token.ArrayAdd(0);
    if (!m_section)
        m_section = FindOrCreateSection(m_prof, m_sectionName.Ptr());
    m_key = FindOrCreateKey(m_section, m_token.Ptr());
    m_valueIndex = 0;
}

void CProfileParser::StoreValue(bool always, bool trim) {
    unsigned chars = m_token.Count() - (trim ? m_trailingBlanks : 0);
    if (chars || always)
        SetValue(m_key, m_valueIndex, m_token.Ptr(), chars);
    ++m_valueIndex;
    StartValue();
}

void CProfileParser::Parse(const wchar_t * text, unsigned chars) {
    EParseState state = PARSE_LINE;
    bool prevBlank = true; // the byte-order mark counts as a blank
    for (unsigned i = 0; i < chars; ++i) {
        wchar_t ch = text[i];
        bool commentStart = ch == L';' && prevBlank;
        bool lineBreak = ch == L'\r' || ch == L'\n';
        prevBlank = IsBlank(ch);

        switch (state) {
            case PARSE_LINE:
                if (commentStart) {
                    state = PARSE_COMMENT;
                    break;
                }
                if (ch == L'[') {
                    m_token.ArraySetCount(0);
                    state = PARSE_SECTION;
                    break;
                }
                if (IsBlank(ch))
                    break;
                m_token.ArraySetCount(0);
                m_trailingBlanks = 0;
                state = PARSE_KEY;
                [[fallthrough]];

            case PARSE_KEY:
                if (commentStart || lineBreak) {
                    EndKey(true);
                    state = commentStart ? PARSE_COMMENT : PARSE_LINE;
                } else if (ch == L'=') {
                    EndKey(true);
                    StartValue();
                    state = PARSE_VALUE;
                } else {
                    m_token.ArrayAdd(ch);
                    m_trailingBlanks = IsBlank(ch) ? m_trailingBlanks + 1 : 0;
                }
                break;

            case PARSE_COMMENT:
                if (lineBreak)
                    state = PARSE_LINE;
                break;

            case PARSE_SECTION:
                if (ch == L']' || lineBreak) {
                    m_token.ArrayAdd(0);
                    m_sectionName.ArrayAssign(m_token.Ptr(), m_token.Count());
                    m_section = FindOrCreateSection(m_prof, m_sectionName.Ptr());
                    state = PARSE_LINE;
                } else {
                    m_token.ArrayAdd(ch);
                }
                break;

            case PARSE_VALUE:
                if (m_quoted) {
                    if (ch == L'"') {
                        m_quoted = false;
                    } else if (ch != L'\r') {
                        m_token.ArrayAdd(ch);
                        m_trailingBlanks = 0;
                    }
                } else if (ch == L'"') {
                    m_quoted = true;
                    m_valueStarted = true;
                } else if (ch == L',') {
                    StoreValue(true, true);
                } else if (commentStart || lineBreak) {
                    StoreValue(false, true);
                    state = commentStart ? PARSE_COMMENT : PARSE_LINE;
                } else if (IsBlank(ch)) {
                    if (m_valueStarted) {
                        m_token.ArrayAdd(ch);
                        ++m_trailingBlanks;
                    }
                } else {
                    m_token.ArrayAdd(ch);
                    m_trailingBlanks = 0;
                    m_valueStarted = true;
                }
                break;
        }
    }

    // The end of the text ends a pending key or value as a line break does
    // (trailing blanks removed); a section name without its "]" is dropped.
    if (state == PARSE_KEY)
        EndKey(true);
    else if (state == PARSE_VALUE)
        StoreValue(false, true);
}

static void ParsePending (CProfile * prof) {
    for (TArray<uint8_t> * file : prof->pending) {
        TArray<wchar_t> text(128);
        FileToText(*file, &text);
        if (!text.Count() || text[0] != BYTE_ORDER_MARK)
            LogMsg(2, "Profile: Invalid unicode file");
        else
            CProfileParser(prof).Parse(text.Ptr() + 1, text.Count() - 1);
        delete file;
    }
    prof->pending.ArraySetCount(0);
}

static CProfile * UseProfile (HProfile profile) {
    CProfile * prof = ProfileFromHandle(profile);
    ASSERT(prof);
    ParsePending(prof);
    return prof;
}

//============================================================================
// Interface
//============================================================================
HProfile ProfileCreate () {
    return HandleCreateAs<HProfile>(new CProfile, "HProfile", HANDLE_KEY_ANY);
}

bool ProfileAddFile (HProfile profile, const wchar_t path[]) {
    ASSERT(profile);
    ASSERT(path);
    CProfile * prof = ProfileFromHandle(profile);
    TArray<uint8_t> * data = new TArray<uint8_t>(256);
    if (!s_readProc(path, data)) {
        delete data;
        return false;
    }
    prof->pending.ArrayAdd(data);
    return true;
}

static const wchar_t * FindValue (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], unsigned index) {
    CProfile * prof = UseProfile(profile);
    ProfSection * section = FindSection(prof, sectionStr);
    if (!section)
        return nullptr;
    ProfKey * key = section->keys.HashFindString(keyStr);
    if (!key || index >= key->values.Count())
        return nullptr;
    const wchar_t * value = key->values[index];
    return (value && value[0]) ? value : nullptr;
}

const wchar_t * ProfileGetString (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], const wchar_t def[], unsigned index) {
    ASSERT(profile);
    ASSERT(sectionStr);
    ASSERT(keyStr);
    const wchar_t * value = FindValue(profile, sectionStr, keyStr, index);
    return value ? value : def;
}

// Blanks after a number: space and the control characters tab to CR.
static bool OnlyBlanksFollow (const wchar_t * end) {
    for (; *end; ++end) {
        if (*end != L' ' && !(*end >= L'\t' && *end <= L'\r'))
            return false;
    }
    return true;
}

// Checks the conversion of value that ended at end; false when nothing
// was converted.
static bool CheckNumber (const wchar_t sectionStr[], const wchar_t keyStr[], const wchar_t value[], const wchar_t * end, const wchar_t typeName[]) {
    if (end == value) {
        LogMsg(2, L"The profile string [%s]:%s:'%s' is not a valid %s.", sectionStr, keyStr, value, typeName);
        return false;
    }
    if (!OnlyBlanksFollow(end))
        LogMsg(1, L"The profile string [%s]:%s:'%s' contains trailing non-whitespace characters.", sectionStr, keyStr, value);
    return true;
}

// The value parsed by convert (value, end out), or def when there is none
// or it is no number.
template <class T, class TConvert>
static T GetNumber (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], T def, unsigned index, const wchar_t typeName[], TConvert convert) {
    ASSERT(profile);
    ASSERT(sectionStr);
    ASSERT(keyStr);
    const wchar_t * value = FindValue(profile, sectionStr, keyStr, index);
    if (!value)
        return def;
    const wchar_t * end = value;
    T result = convert(value, &end);
    return CheckNumber(sectionStr, keyStr, value, end, typeName) ? result : def;
}

int32_t ProfileGetInt (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], int32_t def, unsigned index) {
    return GetNumber(profile, sectionStr, keyStr, def, index, L"integer", [] (const wchar_t * value, const wchar_t ** end) {
        return (int32_t)StrToInt(value, end, 0);
    });
}

uint32_t ProfileGetUnsigned (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], uint32_t def, unsigned index) {
    return GetNumber(profile, sectionStr, keyStr, def, index, L"unsigned integer", [] (const wchar_t * value, const wchar_t ** end) {
        return (uint32_t)StrToUnsigned(value, end, 0);
    });
}

float ProfileGetFloat (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], float def, unsigned index) {
    return GetNumber(profile, sectionStr, keyStr, def, index, L"float", [] (const wchar_t * value, const wchar_t ** end) {
        wchar_t * stop = nullptr;
        float result = (float)wcstod(value, &stop);
        *end = stop;
        return result;
    });
}

void ProfileSetStringA (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], const wchar_t valuestr[], unsigned index) {
    ASSERT(profile);
    ASSERT(sectionStr);
    ASSERT(keyStr);
    ASSERT(valuestr);
    CProfile * prof = UseProfile(profile);
    ProfKey * key = FindOrCreateKey(FindOrCreateSection(prof, sectionStr), keyStr);
    SetValue(key, index, valuestr, StrLen(valuestr));
}

void ProfileSetInt (HProfile profile, const wchar_t sectionStr[], const wchar_t keyStr[], uint32_t value, unsigned index) {
    wchar_t text[16];
    StrPrintf(text, 16, L"%u", value);
    ProfileSetStringA(profile, sectionStr, keyStr, text, index);
}

//============================================================================
// Saving
//============================================================================
static void Append (TArray<wchar_t> * out, const wchar_t text[]) {
    out->ArrayAppend(text, StrLen(text));
}

// Writes a value so that parsing gives it back: quoted when it holds a
// separator, a comment mark, a line break or blanks at either end. A
// double quote (which only toggles quoting) and a CR (dropped inside
// quotes) cannot be kept; such a value is logged and written without them.
static void AppendValue (TArray<wchar_t> * out, const wchar_t section[], const wchar_t key[], const wchar_t value[]) {
    unsigned chars = StrLen(value);
    bool quote = chars && (IsBlank(value[0]) || IsBlank(value[chars - 1]));
    bool lost = false;
    for (unsigned i = 0; i < chars; ++i) {
        wchar_t ch = value[i];
        if (ch == L',' || ch == L';' || ch == L'\n')
            quote = true;
        else if (ch == L'"' || ch == L'\r')
            lost = true;
    }
    if (lost)
        LogMsg(2, L"Profile: The value [%s]:%s:'%s' loses its double quotes and CRs when saved.", section, key, value);
    if (quote)
        out->ArrayAdd(L'"');
    for (unsigned i = 0; i < chars; ++i) {
        if (value[i] != L'"' && value[i] != L'\r')
            out->ArrayAdd(value[i]);
    }
    if (quote)
        out->ArrayAdd(L'"');
}

bool ProfileSave (HProfile profile, const wchar_t path[]) {
    CProfile * prof = ProfileFromHandle(profile);
    ASSERT(prof);
    ASSERT(path);
    ParsePending(prof);

    TArray<wchar_t> out(128);
    out.ArrayGrow(65536, 0);
    out.ArrayAdd(BYTE_ORDER_MARK);
    for (ProfSection * section = prof->sections.HashHead(); section; section = prof->sections.HashNext(section)) {
        out.ArrayAdd(L'[');
        Append(&out, section->name);
        Append(&out, L"]\r\n");
        for (ProfKey * key = section->keys.HashHead(); key; key = section->keys.HashNext(key)) {
            Append(&out, key->name);
            out.ArrayAdd(L'=');
            for (unsigned i = 0; i < key->values.Count(); ++i) {
                if (i)
                    out.ArrayAdd(L',');
                if (key->values[i])
                    AppendValue(&out, section->name, key->name, key->values[i]);
            }
            Append(&out, L"\r\n");
        }
        Append(&out, L"\r\n");
    }
    return s_writeProc(path, out.Ptr(), out.Bytes());
}

//============================================================================
// Enumeration
//============================================================================
HProfSectionEnum ProfileEnumSections (HProfile profile) {
    CProfile * prof = UseProfile(profile);
    CProfSectionEnum * enumerator = new CProfSectionEnum(prof, prof->sections.HashHead());
    return HandleCreateAs<HProfSectionEnum>(enumerator, "HProfSectionEnum", PROF_SECTION_ENUM_KEY);
}

const wchar_t * ProfileEnumNextSection (HProfSectionEnum enumerator_) {
    CProfSectionEnum * enumerator = HandleGetAs<CProfSectionEnum>(enumerator_, PROF_SECTION_ENUM_KEY);
    ASSERT(enumerator);
    ProfSection * section = enumerator->next;
    if (!section)
        return nullptr;
    enumerator->next = enumerator->profile->sections.HashNext(section);
    return section->name;
}

HProfKeyEnum ProfileEnumKeys (HProfile profile, const wchar_t sectionStr[]) {
    CProfile * prof = ProfileFromHandle(profile);
    ASSERT(prof);
    ASSERT(sectionStr);
    ParsePending(prof);
    CProfKeyEnum * enumerator = new CProfKeyEnum(prof, FindSection(prof, sectionStr));
    return HandleCreateAs<HProfKeyEnum>(enumerator, "HProfKeyEnum", PROF_KEY_ENUM_KEY);
}

const wchar_t * ProfileEnumNextKey (HProfKeyEnum enumerator_) {
    CProfKeyEnum * enumerator = HandleGetAs<CProfKeyEnum>(enumerator_, PROF_KEY_ENUM_KEY);
    ASSERT(enumerator);
    ProfKey * key = enumerator->next;
    if (!key)
        return nullptr;
    enumerator->next = enumerator->section->keys.HashNext(key);
    return key->name;
}
