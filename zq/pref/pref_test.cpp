// Preferences: the families' ranges, clamps and broadcasts, and the local
// profile in the archive.
#include "zq/pref/pref.h"

#include "net/msg/msg.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Set once by ArchiveEnvironment, and valid for the helpers below only between its SetUp and its
// TearDown.
HArchive s_archive;

class ArchiveEnvironment : public testing::Environment {
public:
    void SetUp () override {
        m_dir = TestMakeScratchDir(L"zq-pref");
        int error = 0;
        s_archive = ArchiveOpen((m_dir + L"\\data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(s_archive) << error;
        // Later calls pass a null archive or just a path made from a file id, so the test archive
        // has to be the default before the first test runs.
        ArchiveSetDefault(s_archive);
    }
    void TearDown () override {
        // Closed before the directory is removed, since Windows can refuse to delete a file that
        // is still open.
        HandleClose(s_archive);
        TestRemoveTree(m_dir);
        // The channels registered before the entry (the preference channel,
        // the loopback server's) leave the registry empty at exit.
        MsgChannelDestroyAll();
    }

private:
    std::wstring m_dir;
};
// The variable exists so that the call runs during static initialization, before the tests start.
// GoogleTest takes ownership of the environment and deletes it, so nothing here may.
testing::Environment * const s_environment = testing::AddGlobalTestEnvironment(new ArchiveEnvironment);

// One recorded broadcast. For a window, value holds only the placement's flags, so a change of
// rectangle shows up as a new entry but not in its contents.
struct Posted {
    uint32_t msgId;
    uint32_t id;
    int32_t value;
};

// The recorder is a plain function pointer and can carry no state, so the log is a static that is
// built on first use. It outlives each test; the fixture clears it.
std::vector<Posted> & PostedLog () {
    static std::vector<Posted> s_posted;
    return s_posted;
}

void Record (uint32_t msgId, void * msg, void *) {
    // The message id decides which struct msg points to, so it has to be tested before the cast.
    if (msgId == UI_MSG_PREF_WINDOW_CHANGED) {
        const PrefMsgWindowChanged * changed = static_cast<const PrefMsgWindowChanged *>(msg);
        PostedLog().push_back({ msgId, changed->id, (int32_t)changed->window.flags });
        return;
    }
    const PrefMsgChanged * changed = static_cast<const PrefMsgChanged *>(msg);
    PostedLog().push_back({ msgId, changed->id, changed->value });
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper: the calling
// test is marked as failed but goes on. The wait at the end lets the write finish before a test
// loads or reads the file.
void WriteFile (FileId fileId, const void * data, unsigned bytes) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    int error = 0;
    HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(FileWrite(file, data, bytes));
    EXPECT_TRUE(FileClose(file));
    FileTestWaitIdle(FileGetArchive(s_archive));
}

// Reads the profile as stored in the archive, past the preferences in memory, after waiting for
// outstanding writes. A missing file and a missing key both give "(none)", so that answer alone
// does not show that the file exists.
std::wstring ReadLocal (const wchar_t section[], const wchar_t key[]) {
    FileTestWaitIdle(FileGetArchive(s_archive));
    HProfile profile = ProfileCreate();
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(PREF_LOCAL_FILE_ID, path);
    std::wstring value = L"(none)";
    if (ProfileAddFile(profile, path))
        value = ProfileGetString(profile, section, key, L"(none)", 0);
    HandleClose(profile);
    return value;
}

void DeleteLocal () {
    // A write still under way could otherwise put the file back after the deletion. The result is
    // ignored because there may be no file to delete.
    FileTestWaitIdle(FileGetArchive(s_archive));
    (void)ArchiveDeleteFile(nullptr, PREF_LOCAL_FILE_ID);
}

class Prefs : public testing::Test {
protected:
    LogQueue * m_log = nullptr;

    // Brings every test to the same start: no profile from an earlier test, defaults loaded, and
    // whatever loading left dirty flushed. The recorder and the log queue come last, so broadcasts
    // and log lines from this preparation are not counted in a test.
    void SetUp () override {
        DeleteLocal();
        PrefDestroy();
        PrefLoad();
        PrefFlush();
        PostedLog().clear();
        PrefSetNotifyProc(Record);
        m_log = LogQueueCreate(0);
    }
    void TearDown () override {
        PrefSetNotifyProc(nullptr);
        PrefSetKeyMapProc(nullptr);
        PrefDestroy();
        LogQueueDestroy(m_log);
        DeleteLocal();
    }
    // Empties the queue as it reads, so a second call returns only the lines logged since the
    // first. The same holds for LoggedWith, which must not be asked twice about the same lines.
    std::vector<std::wstring> Logged () {
        std::vector<std::wstring> lines;
        int severity;
        while (const wchar_t * line = LogQueueNext(m_log, &severity))
            lines.push_back(line);
        return lines;
    }
    bool LoggedWith (const wchar_t text[]) {
        for (const std::wstring & line : Logged())
            if (line.find(text) != std::wstring::npos)
                return true;
        return false;
    }
};

// Sets, what is kept, and what is posted.
struct SetCase {
    char family; // 'f' flag, 'v' value, 'e' enumeration
    unsigned id;
    // Signed so that rows can hold negative input; flags and values are cast to uint32_t on the
    // way in and back on the way out.
    int32_t set;
    int32_t kept;
    bool posted;
};
// The rows run in order on one state, so posted depends on the rows before. Value 39 starts at
// 100: -20 gives 0 and posts, then 250 gives 100 and posts. With those two swapped, 250 would be
// clamped to the 100 already there and post nothing.
const SetCase s_setCases[] = {
    { 'f', 4, 1, 1, true },
    { 'f', 4, 1, 1, false }, // unchanged: no broadcast
    { 'f', 6, 7, 1, true }, // any non-zero is 1
    { 'v', 1, 5, 2, true }, // chat state 0..2
    { 'v', 2, -1, 0, false }, // chat tab 0..5, already 0
    { 'v', 20, 6, 6, true },
    { 'v', 20, 9, 0, true }, // the storage page: past 7 is page 0
    { 'v', 17, 1, 1, true }, // listed values {1, 0}
    { 'v', 17, 5, 0, true }, // not listed: the default
    { 'v', 10, 40, 17, true }, // languages below 18
    { 'v', 39, -20, 0, true }, // volumes 0..100
    { 'v', 39, 250, 100, true },
    { 'v', 29, -5, -5, true }, // no rule
    { 'e', 6, -3, -1, true }, // "UiScale" -1..2
    { 'e', 6, 2, 2, true },
    { 'e', 7, 9, 3, true }, // "FpsLimit" 0..3
    { 'e', 0, -1, 0, false }, // "CharSortOrder" 0..2, already 0
};

TEST_F(Prefs, SetsAreKeptInRangeAndChangesArePosted) {
    for (const SetCase & c : s_setCases) {
        SCOPED_TRACE(testing::Message() << c.family << c.id << " := " << c.set);
        PostedLog().clear();
        int32_t got = 0;
        uint32_t msgId = 0;
        switch (c.family) {
            case 'f':
                PrefSetFlag(c.id, (uint32_t)c.set);
                got = (int32_t)PrefGetFlag(c.id);
                msgId = UI_MSG_PREF_FLAG_CHANGED;
                break;
            case 'v':
                // For -20 this passes 0xffffffec, and the row expects 0. The clamp therefore has
                // to compare as signed; an unsigned comparison would take the number for a huge
                // one and give 100.
                PrefSetValue(c.id, (uint32_t)c.set);
                got = (int32_t)PrefGetValue(c.id);
                msgId = UI_MSG_PREF_VALUE_CHANGED;
                break;
            default:
                PrefSetEnum(c.id, c.set);
                got = PrefGetEnum(c.id);
                msgId = UI_MSG_PREF_ENUM_CHANGED;
                break;
        }
        EXPECT_EQ(got, c.kept);
        if (c.posted) {
            // An assertion and not an expectation, because the lines below index the first entry.
            ASSERT_EQ(PostedLog().size(), 1u);
            EXPECT_EQ(PostedLog()[0].msgId, msgId);
            EXPECT_EQ(PostedLog()[0].id, c.id);
            EXPECT_EQ(PostedLog()[0].value, c.kept);
        } else {
            // The comparison with the old value comes after the clamp: -1 for value 2 becomes 0,
            // which is already held, so nothing is announced.
            EXPECT_TRUE(PostedLog().empty());
        }
    }
}

TEST_F(Prefs, ChangesMarkTheirLocationDirty) {
    // All three locations have to start clean, or the checks below could not tell which set made
    // which location dirty.
    PrefFlush();
    for (unsigned location = 0; location < PREF_LOCATIONS; ++location)
        EXPECT_FALSE(PrefIsDirty(location));
    PrefSetEnum(PREF_ENUM_FPS_LIMIT, 1); // every enumeration is local
    EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_LOCAL));
    EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_ACCT));
    PrefSetFlag(4, 1); // a chat channel: the account's
    EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_ACCT));
    PrefWindow window = { PREF_WINDOW_VISIBLE, 1, 2, 3, 4 };
    PrefSetWindow(56, window);
    EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_CHAR));
    EXPECT_EQ(PrefGetFlagLocation(44), PREF_LOCATION_LOCAL);
    EXPECT_EQ(PrefGetValueLocation(PREF_VALUE_LANGUAGE), PREF_LOCATION_LOCAL);
}

TEST_F(Prefs, FlagsReadZeroBeforeTheyLoadAndTheRestTheirDefaults) {
    // Both settings are moved away from what is expected after PrefDestroy (1 against 0, and 0
    // against 2), so the checks show that the old state is really forgotten.
    PrefSetFlag(13, 1);
    PrefSetEnum(PREF_ENUM_FPS_LIMIT, 0);
    PrefDestroy();
    EXPECT_EQ(PrefGetFlag(13), 0u);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 2);
    EXPECT_EQ(PrefGetValue(39), 100u);
    PrefLoad();
    EXPECT_EQ(PrefGetFlag(13), 1u); // on by default
}

TEST_F(Prefs, WindowsAndTheirVisibility) {
    EXPECT_TRUE(PrefWindowIsDefault(62));
    PrefSetWindowVisible(62, true);
    EXPECT_TRUE(PrefGetWindowVisible(62));
    EXPECT_FALSE(PrefWindowIsDefault(62));
    PrefWindow window;
    // Starts from the stored, already visible placement, so the next set differs only in the
    // rectangle and still has to post.
    PrefGetWindow(62, &window);
    window.x2 = 300;
    PrefSetWindow(62, window);
    PrefSetWindow(62, window); // unchanged
    PrefResetWindow(62);
    EXPECT_TRUE(PrefWindowIsDefault(62));
    // Three posts from four calls: shown, x2 changed, and reset. The repeated set adds none, and
    // the reset posts flags 0.
    ASSERT_EQ(PostedLog().size(), 3u);
    for (const Posted & p : PostedLog()) {
        EXPECT_EQ(p.msgId, UI_MSG_PREF_WINDOW_CHANGED);
        EXPECT_EQ(p.id, 62u);
    }
    EXPECT_EQ(PostedLog()[2].value, 0);
    // The HUD's elements are shown by default, with no placement of their
    // own; a reset shows them again.
    for (unsigned id : { 0u, PREF_WINDOW_HUD_LAST }) {
        EXPECT_TRUE(PrefGetWindowVisible(id)) << id;
        PrefGetWindow(id, &window);
        EXPECT_TRUE(PrefWindowEqual(window, PrefWindow{ PREF_WINDOW_VISIBLE, 0, 0, 0, 0 })) << id;
    }
    EXPECT_FALSE(PrefGetWindowVisible(PREF_WINDOW_HUD_LAST + 1));
    // For a HUD element hidden is the state off its default, the reverse of window 62 above.
    PrefSetWindowVisible(4, false);
    EXPECT_FALSE(PrefWindowIsDefault(4));
    PrefResetWindow(4);
    EXPECT_TRUE(PrefGetWindowVisible(4));
    // PREF_WINDOWS is one past the last id. The expected text is the asserted expression itself,
    // so rewording that assertion breaks this check.
    EXPECT_EQ(AssertionOf([] { PrefGetWindowVisible(PREF_WINDOWS); }), "windowId < PREF_WINDOWS");
}

TEST(PrefWindowPosition, AnchorsMapEdgeByEdgeAndTheVisibleFlagStays) {
    struct Case {
        uint32_t flags, align;
    };
    const Case cases[] = {
        { 0, 0 },
        { PREF_WINDOW_LEFT | PREF_WINDOW_BOTTOM, FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM },
        { PREF_WINDOW_RIGHT | PREF_WINDOW_TOP, FRAME_ALIGN_RIGHT | FRAME_ALIGN_TOP },
        { PREF_WINDOW_AUTO, FRAME_ALIGN_AUTO },
    };
    for (const Case & c : cases) {
        // Four different coordinates, so that any two swapped edges would show.
        const PrefWindow window = { c.flags | PREF_WINDOW_VISIBLE, 10, 20, 110, 220 };
        FramePosition position = {};
        PrefWindowToPosition(window, &position);
        EXPECT_EQ(position.align, c.align) << c.flags;
        EXPECT_EQ(position.left, 10);
        EXPECT_EQ(position.bottom, 20);
        EXPECT_EQ(position.right, 110);
        EXPECT_EQ(position.top, 220);
        // Back: the anchors and rectangle from the position, the visible
        // flag from the record written over.
        for (uint32_t visible : { 0u, PREF_WINDOW_VISIBLE }) {
            // The record starts with anchors that the position may lack. They have to be cleared,
            // not merged: for the case without anchors, only the visible flag may remain.
            PrefWindow back = { visible | PREF_WINDOW_RIGHT | PREF_WINDOW_TOP | PREF_WINDOW_LEFT, 0, 0, 0, 0 };
            PrefWindowFromPosition(position, &back);
            EXPECT_EQ(back.flags, c.flags | visible) << c.flags;
            EXPECT_TRUE(PrefWindowEqual(back, { c.flags | visible, 10, 20, 110, 220 }));
        }
    }
}

TEST_F(Prefs, ChatFilterLevelLivesInTwoFlags) {
    // The order makes each step undo the last: 0 sets the OFF flag, 2 has to clear it and set
    // HIGH, and 1 has to clear both, which the flag checks below rely on.
    const unsigned levels[] = { 0, 2, 1 };
    for (unsigned level : levels) {
        PrefSetChatFilterLevel(level);
        EXPECT_EQ(PrefGetChatFilterLevel(), level);
    }
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_CHAT_FILTER_HIGH), 0u);
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_CHAT_FILTER_OFF), 0u);
    PrefSetHomeTerritory(5);
    EXPECT_EQ(PrefGetChatFilterLevel(), 3u);
}

TEST_F(Prefs, KeyMapNeedsEveryKeyAndTellsTheFrameSystem) {
    static unsigned s_told;
    // The lambda can capture nothing if it is to convert to a plain function pointer, hence the
    // static counter. It is zeroed here because a static keeps its count when the test is repeated
    // in one process.
    s_told = 0;
    PrefSetKeyMapProc([] (unsigned count, const uint32_t keys[]) {
        EXPECT_EQ(count, KEYS);
        EXPECT_EQ(keys[3], 99u);
        ++s_told;
    });
    uint32_t keys[KEYS];
    PrefGetKeyMap(KEYS, keys);
    // The default map is the identity: key 5 holds code 5.
    EXPECT_EQ(keys[5], 5u);
    keys[3] = 99;
    PrefSetKeyMap(KEYS, keys);
    EXPECT_EQ(s_told, 1u);
    EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_ACCT));
    EXPECT_EQ(AssertionOf([&] { PrefSetKeyMap(KEYS - 1, keys); }), "count == KEYS");
}

TEST_F(Prefs, StringsAreCutToTheirSize) {
    std::wstring longName(400, L'x');
    PrefSetString(PREF_STRING_ACCOUNT, longName.c_str());
    // Of the 400 characters 255 stay, which leaves room for the terminator in the 256.
    EXPECT_EQ(std::wstring(PrefGetString(PREF_STRING_ACCOUNT)), longName.substr(0, PREF_STRING_CHARS - 1));
}

// The local location.

TEST_F(Prefs, LocalPreferencesRoundTripThroughTheArchive) {
    // Values off their defaults, so that reading them back proves they came from the file. The -1
    // also checks that a negative number survives being stored as text.
    PrefSetEnum(PREF_ENUM_FPS_LIMIT, 1);
    PrefSetEnum(PREF_ENUM_UI_SCALE, -1);
    PrefSetValue(PREF_VALUE_LANGUAGE, 3);
    PrefSetFlag(44, 1);
    PrefSetString(PREF_STRING_ACCOUNT, L"player@example.com");
    PrefSetFlag(4, 1); // the account's: not in the local profile
    PrefFlush();
    EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL));
    EXPECT_EQ(ReadLocal(L"Enums", L"FpsLimit"), L"1");
    EXPECT_EQ(ReadLocal(L"Flags", PrefGetFlagName(4)), L"(none)");

    PrefDestroy();
    PrefLoad();
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 1);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), -1);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 3u);
    EXPECT_EQ(PrefGetFlag(44), 1u);
    EXPECT_EQ(std::wstring(PrefGetString(PREF_STRING_ACCOUNT)), L"player@example.com");
    // Loading an intact profile is not a change, so it must not cause another write.
    EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL));
}

TEST_F(Prefs, TheDelayPassesBeforeALocationIsWritten) {
    PrefSetEnum(PREF_ENUM_FPS_LIMIT, 3);
    // Read after the change, so the first update comes about 0 ms into the delay and the second at
    // least 2001 ms, just past the 2000 of the local location.
    const unsigned now = TimeGetMs();
    PrefUpdate(now);
    EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_LOCAL));
    PrefUpdate(now + PREF_FLUSH_MS_LOCAL + 1);
    EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL));
    EXPECT_EQ(ReadLocal(L"Enums", L"FpsLimit"), L"3");
}

TEST_F(Prefs, ADamagedProfileGivesTheDefaultsAndIsWrittenAgain) {
    const FileId other = 0x1234;
    const char keep[] = "the player's other file";
    WriteFile(other, keep, sizeof(keep));
    const uint8_t garbage[] = { 0xff, 0xfe, 0x00, 0xd8, 0x41, 0x00, 0x5b, 0x00 };
    WriteFile(PREF_LOCAL_FILE_ID, garbage, sizeof(garbage));
    // Differs from the default of 2, so the check after loading cannot pass on a leftover value.
    PrefSetEnum(PREF_ENUM_FPS_LIMIT, 0);
    PrefDestroy();
    PrefLoad();
    EXPECT_TRUE(LoggedWith(L"damaged"));
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 2);
    // No flush is called in this test, so the load itself has to have written the new profile.
    EXPECT_EQ(ReadLocal(L"Prefs", L"Version"), L"1");
    FileTestWaitIdle(FileGetArchive(s_archive));
    EXPECT_TRUE(ArchiveHasFile(nullptr, other, 0));
    (void)ArchiveDeleteFile(nullptr, other);
}

TEST_F(Prefs, OutOfRangeValuesInTheProfileAreClampedWithALogLine) {
    // The version line is needed, or the whole file would count as damaged and no single value
    // would be clamped. The byte order mark's hex escape ends at the bracket, which is no hex
    // digit.
    const wchar_t text[] = L"\xfeff[Prefs]\r\nVersion=1\r\n[Enums]\r\nFpsLimit=9\r\nUiScale=abc\r\n[Values]\r\nVolMaster=0x7fffffff\r\n[Flags]\r\nPostProcess=5\r\n";
    // The size is in bytes and leaves out the literal's terminator, which is not part of the file.
    WriteFile(PREF_LOCAL_FILE_ID, text, sizeof(text) - sizeof(wchar_t));
    PrefDestroy();
    PrefLoad();
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 3);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), 0); // no number: the default
    EXPECT_EQ(PrefGetValue(39), 100u);
    EXPECT_EQ(PrefGetFlag(44), 1u);
    std::vector<std::wstring> lines = Logged();
    unsigned outOfRange = 0;
    for (const std::wstring & line : lines)
        outOfRange += line.find(L"out of range") != std::wstring::npos || line.find(L"no number") != std::wstring::npos;
    // One line for each bad entry: FpsLimit 9 becomes 3, UiScale has no number and becomes 0,
    // VolMaster becomes 100 and PostProcess 5 becomes 1.
    EXPECT_EQ(outOfRange, 4u);
}

} // namespace
