#include "base/services/profile.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Profiles read and write an in-memory file system in these tests.
static std::map<std::wstring, std::vector<uint8_t>> s_files;

static bool MemRead (const wchar_t path[], TArray<uint8_t> * data) {
    auto it = s_files.find(path);
    if (it == s_files.end())
        return false;
    data->ArrayAssign(it->second.data(), (unsigned)it->second.size());
    return true;
}

static bool MemWrite (const wchar_t path[], const void * data, unsigned bytes) {
    if (std::wstring(path) == L"readonly")
        return false;
    s_files[path].assign((const uint8_t *)data, (const uint8_t *)data + bytes);
    return true;
}

static void PutText (const wchar_t path[], const std::wstring & text) {
    std::vector<uint8_t> & bytes = s_files[path];
    bytes = { 0xFF, 0xFE };
    for (wchar_t ch : text) {
        bytes.push_back((uint8_t)ch);
        bytes.push_back((uint8_t)(ch >> 8));
    }
}

static std::wstring GetText (const wchar_t path[]) {
    const std::vector<uint8_t> & bytes = s_files[path];
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += (wchar_t)(bytes[i] | (bytes[i + 1] << 8));
    return text;
}

class ProfileTest : public testing::Test {
protected:
    void SetUp () override {
        s_files.clear();
        ProfileSetFileProcs(MemRead, MemWrite);
        m_profile = ProfileCreate();
    }
    void TearDown () override {
        HandleClose(m_profile);
        ProfileSetFileProcs(nullptr, nullptr);
    }

    HProfile Load (const std::wstring & text) {
        PutText(L"test.ini", text);
        EXPECT_TRUE(ProfileAddFile(m_profile, L"test.ini"));
        return m_profile;
    }

    // The value, "<none>" for a missing or empty one.
    std::wstring Get (const wchar_t section[], const wchar_t key[], unsigned index) {
        const wchar_t * value = ProfileGetString(m_profile, section, key, nullptr, index);
        return value ? value : L"<none>";
    }

    unsigned ValueCount (const wchar_t section[], const wchar_t key[]) {
        unsigned n = 0;
        while (n < 100 && ProfileGetString(m_profile, section, key, nullptr, n))
            ++n;
        return n;
    }

    HProfile m_profile;
};

TEST_F(ProfileTest, ParsesLines) {
    struct ParseCase {
        const wchar_t * text;
        std::vector<std::wstring> values; // of section "" key "k"
    };
    static const ParseCase s_cases[] = {
        { L"k=1, 2 ,3", { L"1", L"2", L"3" } },
        { L"k=a,,b", { L"a", L"<none>", L"b" } },
        { L"k=a,\r\n", { L"a" } },
        { L"k = x\r\n", { L"x" } },
        { L"k\r\n", {} },
        { L"k=\"a, b\" c\r\n", { L"a, b c" } },
        { L"k=x ;note\r\n", { L"x" } },
        { L"k=x;y\r\n", { L"x;y" } },
        { L"k=\"\"\r\n", {} },
        { L"k=\"x\ny\"\r\n", { L"x\ny" } },
        { L"k=\"x\r\ny\"\r\n", { L"x\ny" } },
        { L"k=\" padded \"\r\n", { L" padded " } },
        { L"k=\"a;b\",c\r\n", { L"a;b", L"c" } },
        { L"  k=x\t\r\n", { L"x" } },
        { L"k=x  ", { L"x" } }, // the text's end trims as a line break does
        { L";k=1\r\nk=2", { L"2" } },
        { L"k=1 ; a comment, with commas\r\n", { L"1" } },
        { L"k=x\n", { L"x" } },
    };
    for (const ParseCase & c : s_cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.text)));
        HandleClose(m_profile);
        m_profile = ProfileCreate();
        Load(c.text);
        for (unsigned i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(Get(L"", L"k", i), c.values[i]) << i;
        EXPECT_EQ(Get(L"", L"k", (unsigned)c.values.size()), L"<none>");
    }
}

TEST_F(ProfileTest, SectionsAndKeys) {
    Load(L"top=1\r\n[A]\r\nK=x,y\r\n[a] k2=here\r\nk=z\r\n[B\r\nb=1\r\n[ spaced name ]\r\nq=2\r\n[Dropped");
    EXPECT_EQ(Get(L"", L"top", 0), L"1");
    EXPECT_EQ(Get(L"A", L"k", 0), L"z");
    EXPECT_EQ(Get(L"a", L"K", 1), L"y"); // the later line replaces index 0 only
    EXPECT_EQ(Get(L"A", L"k2", 0), L"here");
    EXPECT_EQ(Get(L"B", L"b", 0), L"1");
    EXPECT_EQ(Get(L" spaced name ", L"q", 0), L"2");

    std::vector<std::wstring> sections;
    HProfSectionEnum se = ProfileEnumSections(m_profile);
    while (const wchar_t * name = ProfileEnumNextSection(se))
        sections.push_back(name);
    HandleClose(se);
    EXPECT_EQ(sections, (std::vector<std::wstring>{ L"", L"A", L"B", L" spaced name " }));

    std::vector<std::wstring> keys;
    HProfKeyEnum ke = ProfileEnumKeys(m_profile, L"a");
    while (const wchar_t * name = ProfileEnumNextKey(ke))
        keys.push_back(name);
    HandleClose(ke);
    EXPECT_EQ(keys, (std::vector<std::wstring>{ L"K", L"k2" }));

    HProfKeyEnum none = ProfileEnumKeys(m_profile, L"missing");
    EXPECT_EQ(ProfileEnumNextKey(none), nullptr);
    HandleClose(none);
}

// A key's trailing blanks go whether a line break or the text's end follows.
TEST_F(ProfileTest, TrailingBlanksOfTheLastKeyAreTrimmed) {
    Load(L"[S]\r\nfirst \t\r\nlast \t ");
    std::vector<std::wstring> keys;
    HProfKeyEnum ke = ProfileEnumKeys(m_profile, L"S");
    while (const wchar_t * name = ProfileEnumNextKey(ke))
        keys.push_back(name);
    HandleClose(ke);
    EXPECT_EQ(keys, (std::vector<std::wstring>{ L"first", L"last" }));
}

TEST_F(ProfileTest, LaterFilesReplaceValuesByIndex) {
    PutText(L"one.ini", L"[S]\r\nk=x,y,w\r\n");
    PutText(L"two.ini", L"[s]\r\nK=z\r\nnew=1\r\n");
    EXPECT_TRUE(ProfileAddFile(m_profile, L"one.ini"));
    EXPECT_TRUE(ProfileAddFile(m_profile, L"two.ini"));
    EXPECT_FALSE(ProfileAddFile(m_profile, L"absent.ini"));
    EXPECT_EQ(Get(L"S", L"k", 0), L"z");
    EXPECT_EQ(Get(L"S", L"k", 1), L"y");
    EXPECT_EQ(Get(L"S", L"k", 2), L"w");
    EXPECT_EQ(Get(L"S", L"new", 0), L"1");
}

TEST_F(ProfileTest, TextEncodings) {
    // UTF-16 big-endian and 8-bit text are read as well.
    s_files[L"be.ini"] = { 0xFE, 0xFF, 0, 'k', 0, '=', 0, 'b', 0, 'e' };
    s_files[L"ansi.ini"] = { 'a', '=', 'n', 's', 'i', '\r', '\n' };
    s_files[L"empty.ini"] = {};
    EXPECT_TRUE(ProfileAddFile(m_profile, L"be.ini"));
    EXPECT_TRUE(ProfileAddFile(m_profile, L"ansi.ini"));
    EXPECT_TRUE(ProfileAddFile(m_profile, L"empty.ini"));
    EXPECT_EQ(Get(L"", L"k", 0), L"be");
    EXPECT_EQ(Get(L"", L"a", 0), L"nsi");
}

static std::vector<std::pair<int, std::wstring>> s_log;
static LogQueue * s_reader;
static void StartLog () {
    s_reader = LogQueueCreate(0);
}
static void StopLog () {
    s_log.clear();
    int severity;
    while (const wchar_t * line = LogQueueNext(s_reader, &severity))
        s_log.push_back({ severity, line });
    LogQueueDestroy(s_reader);
}

TEST_F(ProfileTest, Numbers) {
    Load(L"[N]\r\nhex=0x10\r\noct=010\r\ndec=-12\r\ntrail=12ab\r\nword=abc\r\nf=2.5\r\nfblank=1.5 \t\r\nbig=4294967295\r\n");
    StartLog();
    EXPECT_EQ(ProfileGetInt(m_profile, L"N", L"hex", 7, 0), 16);
    EXPECT_EQ(ProfileGetInt(m_profile, L"N", L"oct", 7, 0), 8);
    EXPECT_EQ(ProfileGetInt(m_profile, L"N", L"dec", 7, 0), -12);
    EXPECT_EQ(ProfileGetUnsigned(m_profile, L"N", L"big", 7, 0), 4294967295u);
    EXPECT_FLOAT_EQ(ProfileGetFloat(m_profile, L"N", L"f", 7, 0), 2.5f);
    EXPECT_FLOAT_EQ(ProfileGetFloat(m_profile, L"N", L"fblank", 7, 0), 1.5f);
    EXPECT_EQ(ProfileGetInt(m_profile, L"N", L"missing", 7, 0), 7);
    EXPECT_EQ(ProfileGetInt(m_profile, L"N", L"hex", 7, 1), 7);
    StopLog();
    EXPECT_TRUE(s_log.empty());

    StartLog();
    EXPECT_EQ(ProfileGetInt(m_profile, L"N", L"trail", 7, 0), 12);
    EXPECT_EQ(ProfileGetInt(m_profile, L"N", L"word", 7, 0), 7);
    EXPECT_EQ(ProfileGetUnsigned(m_profile, L"N", L"word", 8, 0), 8u);
    EXPECT_FLOAT_EQ(ProfileGetFloat(m_profile, L"N", L"word", 9, 0), 9.0f);
    StopLog();
    ASSERT_EQ(s_log.size(), 4u);
    EXPECT_EQ(s_log[0], std::make_pair(1, std::wstring(L"The profile string [N]:trail:'12ab' contains trailing non-whitespace characters.")));
    EXPECT_EQ(s_log[1], std::make_pair(2, std::wstring(L"The profile string [N]:word:'abc' is not a valid integer.")));
    EXPECT_EQ(s_log[2].second, L"The profile string [N]:word:'abc' is not a valid unsigned integer.");
    EXPECT_EQ(s_log[3].second, L"The profile string [N]:word:'abc' is not a valid float.");
}

TEST_F(ProfileTest, Setters) {
    ProfileSetInt(m_profile, L"S", L"neg", (uint32_t)-1, 0);
    EXPECT_EQ(Get(L"S", L"neg", 0), L"4294967295");
    ProfileSetStringA(m_profile, L"S", L"gap", L"third", 2);
    EXPECT_EQ(Get(L"S", L"gap", 0), L"<none>");
    EXPECT_EQ(Get(L"s", L"GAP", 2), L"third");
    ProfileSetStringA(m_profile, L"S", L"gap", L"", 2);
    EXPECT_EQ(ProfileGetString(m_profile, L"S", L"gap", L"def", 2), std::wstring(L"def"));
}

TEST_F(ProfileTest, SaveFormat) {
    ProfileSetStringA(m_profile, L"", L"top", L"1", 0);
    ProfileSetStringA(m_profile, L"Sec", L"k", L"a", 0);
    ProfileSetStringA(m_profile, L"Sec", L"k", L"c", 2);
    ProfileSetStringA(m_profile, L"Sec", L"empty", L"", 0);
    HProfKeyEnum unused = ProfileEnumKeys(m_profile, L"Sec");
    HandleClose(unused);
    ASSERT_TRUE(ProfileSave(m_profile, L"out.ini"));
    EXPECT_EQ(GetText(L"out.ini"), L"\xFEFF[]\r\ntop=1\r\n\r\n[Sec]\r\nk=a,,c\r\nempty=\r\n\r\n");
    EXPECT_FALSE(ProfileSave(m_profile, L"readonly"));
}

// Values that the plain form would change come back whole after a save and
// a load.
TEST_F(ProfileTest, SaveThenLoadKeepsAwkwardValues) {
    static const wchar_t * const s_values[] = {
        L"plain",
        L"a,b",
        L"x ;not a comment",
        L";leading",
        L" leading blank",
        L"trailing blank ",
        L"\ttab",
        L"two\nlines",
        L"[not a section]",
        L"key=value",
        L"\u00e9\u4e00\u30a2",
        L"0x10",
    };
    for (unsigned i = 0; i < std::size(s_values); ++i)
        ProfileSetStringA(m_profile, L"S", L"k", s_values[i], i);
    std::wstring longValue(10000, L'v');
    longValue[5000] = L',';
    ProfileSetStringA(m_profile, L"S", L"long", longValue.c_str(), 0);
    ProfileSetStringA(m_profile, L"S", L"after", L"z", 0);
    ASSERT_TRUE(ProfileSave(m_profile, L"round.ini"));

    HProfile loaded = ProfileCreate();
    ASSERT_TRUE(ProfileAddFile(loaded, L"round.ini"));
    for (unsigned i = 0; i < std::size(s_values); ++i)
        EXPECT_EQ(std::wstring(ProfileGetString(loaded, L"S", L"k", L"<none>", i)), s_values[i]) << i;
    EXPECT_EQ(std::wstring(ProfileGetString(loaded, L"S", L"long", L"<none>", 0)), longValue);
    EXPECT_EQ(std::wstring(ProfileGetString(loaded, L"S", L"after", L"<none>", 0)), L"z");

    // Saving the loaded profile gives the same text.
    ASSERT_TRUE(ProfileSave(loaded, L"again.ini"));
    EXPECT_EQ(s_files[L"again.ini"], s_files[L"round.ini"]);
    HandleClose(loaded);
}

TEST_F(ProfileTest, ValueThatCannotBeKeptIsLogged) {
    ProfileSetStringA(m_profile, L"S", L"q", L"say \"hi\"", 0);
    ProfileSetStringA(m_profile, L"S", L"ok", L"fine", 0);
    StartLog();
    ASSERT_TRUE(ProfileSave(m_profile, L"q.ini"));
    StopLog();
    ASSERT_EQ(s_log.size(), 1u);
    EXPECT_EQ(s_log[0].first, 2);
    EXPECT_NE(s_log[0].second.find(L"[S]:q:"), std::wstring::npos);

    HProfile loaded = ProfileCreate();
    ASSERT_TRUE(ProfileAddFile(loaded, L"q.ini"));
    EXPECT_EQ(std::wstring(ProfileGetString(loaded, L"S", L"q", L"", 0)), L"say hi");
    EXPECT_EQ(std::wstring(ProfileGetString(loaded, L"S", L"ok", L"", 0)), L"fine");
    HandleClose(loaded);
}

TEST_F(ProfileTest, EnumeratorKeepsTheProfile) {
    Load(L"[A]\r\n[B]\r\n");
    HProfSectionEnum se = ProfileEnumSections(m_profile);
    HandleClose(m_profile);
    EXPECT_STREQ(ProfileEnumNextSection(se), L"A");
    EXPECT_STREQ(ProfileEnumNextSection(se), L"B");
    EXPECT_EQ(ProfileEnumNextSection(se), nullptr);
    HandleClose(se);
    m_profile = ProfileCreate();
}

// The default file layer: stand-alone OS files; an id path needs a
// default archive.
TEST(Profile, OsFiles) {
    wchar_t dir[260];
    ASSERT_NE(OsGetTempPath(260, dir), 0u);
    std::wstring path = std::wstring(dir) + L"zq_profile_test.ini";

    HProfile profile = ProfileCreate();
    ProfileSetStringA(profile, L"Window", L"pos", L"10, 20", 0);
    ProfileSetInt(profile, L"Window", L"size", 640, 0);
    ASSERT_TRUE(ProfileSave(profile, path.c_str()));
    HandleClose(profile);

    profile = ProfileCreate();
    ASSERT_TRUE(ProfileAddFile(profile, path.c_str()));
    EXPECT_STREQ(ProfileGetString(profile, L"window", L"POS", L"", 0), L"10, 20");
    EXPECT_EQ(ProfileGetInt(profile, L"Window", L"size", 0, 0), 640);
    const wchar_t idPath[] = { 0x101, 0x102, 0 };
    EXPECT_FALSE(ProfileAddFile(profile, idPath));
    EXPECT_FALSE(ProfileSave(profile, idPath));
    HandleClose(profile);
    // The platform layer closes the OS file a moment after its last use.
    FileTestWaitClosed(path);
    EXPECT_TRUE(OsFileDeleteChecked(path.c_str()));
}

// A save whose write fails says so.
TEST(Profile, SaveThatFailsToWriteReturnsFalse) {
    CFileTestDir dir(L"zq-profile-fault");
    const std::wstring path = dir.Path(L"faulty.ini");
    HProfile profile = ProfileCreate();
    ProfileSetStringA(profile, L"S", L"k", L"v", 0);
    {
        CFileFaults faults(L"faulty.ini");
        faults.FailWritesAfter(0);
        EXPECT_FALSE(ProfileSave(profile, path.c_str()));
        FileTestWaitClosed(path);
    }
    EXPECT_TRUE(ProfileSave(profile, path.c_str()));
    HandleClose(profile);
    FileTestWaitClosed(path);
}

// Through the file interface a profile lives in an OS file or in an entry
// of the default archive; a save replaces the whole of what was there, so
// nothing of a longer earlier save is read back after a shorter one.
TEST(Profile, SaveReplacesTheWholeFile) {
    CFileTestDir dir(L"zq-profile");
    int error = -1;
    const std::wstring archivePath = dir.Path(L"local.dat");
    HArchive archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(12, idPath);

    const std::wstring osPath = dir.Path(L"prefs.ini");
    const std::wstring longValue(3000, L'x');
    for (const wchar_t * path : { osPath.c_str(), (const wchar_t *)idPath }) {
        HProfile profile = ProfileCreate();
        ProfileSetStringA(profile, L"Chat", L"filter", L"a, b", 0);
        ProfileSetStringA(profile, L"Chat", L"history", longValue.c_str(), 0);
        ProfileSetStringA(profile, L"Window", L"title", L"Zq", 0);
        ASSERT_TRUE(ProfileSave(profile, path));
        HandleClose(profile);

        profile = ProfileCreate();
        ProfileSetInt(profile, L"Chat", L"size", 9, 0);
        ASSERT_TRUE(ProfileSave(profile, path));
        HandleClose(profile);

        profile = ProfileCreate();
        ASSERT_TRUE(ProfileAddFile(profile, path));
        EXPECT_EQ(ProfileGetInt(profile, L"chat", L"SIZE", 0, 0), 9);
        EXPECT_EQ(ProfileGetString(profile, L"Chat", L"history", nullptr, 0), nullptr);
        HProfSectionEnum sections = ProfileEnumSections(profile);
        EXPECT_STREQ(ProfileEnumNextSection(sections), L"Chat");
        EXPECT_EQ(ProfileEnumNextSection(sections), nullptr);
        HandleClose(sections);
        HandleClose(profile);
    }
    EXPECT_TRUE(ArchiveHasPath(archive, idPath));

    HandleClose(archive);
    FileTestWaitClosed(osPath);
    FileTestWaitClosed(archivePath);
}

// Enough sections and keys to make the tables grow their slots; every one
// stays reachable, in creation order.
TEST_F(ProfileTest, ManySectionsAndKeys) {
    for (unsigned s = 0; s < 40; ++s) {
        for (unsigned k = 0; k < 60; ++k) {
            wchar_t section[16], key[16];
            swprintf(section, 16, L"Section%u", s);
            swprintf(key, 16, L"Key%u", k);
            ProfileSetInt(m_profile, section, key, s * 1000 + k, 0);
        }
    }
    for (unsigned s = 0; s < 40; ++s) {
        for (unsigned k = 0; k < 60; ++k) {
            wchar_t section[16], key[16];
            swprintf(section, 16, L"SECTION%u", s);
            swprintf(key, 16, L"key%u", k);
            ASSERT_EQ(ProfileGetUnsigned(m_profile, section, key, 0, 0), s * 1000 + k);
        }
    }
    HProfKeyEnum keys = ProfileEnumKeys(m_profile, L"Section7");
    for (unsigned k = 0; k < 60; ++k) {
        wchar_t key[16];
        swprintf(key, 16, L"Key%u", k);
        ASSERT_STREQ(ProfileEnumNextKey(keys), key);
    }
    EXPECT_EQ(ProfileEnumNextKey(keys), nullptr);
    HandleClose(keys);
}
