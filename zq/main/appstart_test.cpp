// The start handler on a game context of its own, on an injected clock.
#include "zq/main/appstart.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/event/eventtest.h"
#include "engine/sound/snd.h"
#include "engine/sound/sndlocal.h"
#include "engine/text/texttest.h"
#include "zq/composite/composite.h"
#include "zq/composite/test/cpstestdata.h"
#include "zq/main/app.h"
#include "zq/main/appparam.h"
#include "zq/net/cli/gc.h"
#include <initializer_list>
#include <set>
#include <string>

#include <windows.h>

using namespace evtest;

namespace {

BOOL CALLBACK FindZqWindow (HWND window, LPARAM param) {
    wchar_t title[16] = L"";
    GetWindowTextW(window, title, 16);
    if (IsWindowVisible(window) && std::wstring(title) == L"Zq") {
        *reinterpret_cast<HWND *>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// The device window that the start handler opens on this thread, or null.
HWND FindDeviceWindow () {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindZqWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

class AppStart : public EventTest {
protected:
    void TearDown () override {
        EventTest::TearDown();
        DrainQuitMessages();
    }
    // The last device window posts the thread's quit message when it goes;
    // the next game context must not read it.
    static void DrainQuitMessages () {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    void StartWithoutCompositeData (bool corrupt);
    // Quits the game context and runs it until it is gone.
    static void Quit (EventContext * c, unsigned from = 1016) {
        EventSetFrameRateLimit(0);
        In(c, [] { EventPostQuit(); });
        for (unsigned now = from; EventContextCount() && now < from + 200; now += 16)
            Idle(now);
        EXPECT_EQ(EventContextCount(), 0u);
    }
};

TEST_F(AppStart, RegistersTheShellHandlersAndTheFrameRateLimit) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    // EVENT_MESSAGE: the network client's, for its sockets' news.
    for (unsigned id : { EVENT_QUIT, EVENT_APP_ACTIVATE, EVENT_FOCUS_GAINED, EVENT_FOCUS_LOST, EVENT_FRAME, EVENT_MESSAGE }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(c->m_handler[id].Head());
    }
    // With the limit of 60 frames a second the next frame is 16 ms away.
    EXPECT_EQ(c->m_due, 1016u);
    HWND window = FindDeviceWindow();
    EXPECT_TRUE(window) << "no visible window titled Zq";
    // The sound devices start on that window.
    EXPECT_EQ(SndGetWindow(), static_cast<void *>(window));
}

TEST_F(AppStart, TheQuitHandlerStopsTheNetworkClient) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    // The session channel is registered while the client runs.
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, GC_MSG_CONNECT_ANSWER), sizeof(GcMsgConnectAnswer));
    // The injected performance counter stands still: no frame would ever
    // be due under the limit.
    EventSetFrameRateLimit(0);
    In(c, [] { EventPostQuit(); });
    for (unsigned now = 1016; EventContextCount() && now < 1200; now += 16)
        Idle(now);
    EXPECT_EQ(EventContextCount(), 0u);
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, GC_MSG_CONNECT_ANSWER), 0u);
    // The device, and with it its window, goes with the game context.
    EXPECT_FALSE(FindDeviceWindow());
}

// The default device is Ovra: the start plays through the library's
// automatic output, and the device reports its channels.
TEST_F(AppStart, TheDefaultDevicePlaysThroughOvra) {
    LogQueue * log = LogQueueCreate(0);
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    bool ovra = false, failed = false;
    int severity = 0;
    while (const wchar_t * text = LogQueueNext(log, &severity)) {
        ovra |= std::wstring(text).find(L"Unable to initialize Ovra.") != std::wstring::npos;
        failed |= std::wstring(text).find(L"Sound failed to init") != std::wstring::npos;
    }
    LogQueueDestroy(log);
    EXPECT_FALSE(ovra);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(SndIsNullDevice());
    EXPECT_NE(DsDeviceLastReport().find("3D channels  = "), std::string::npos) << DsDeviceLastReport();
    EventSetFrameRateLimit(0);
    In(c, [] { EventPostQuit(); });
    for (unsigned now = 1016; EventContextCount() && now < 1200; now += 16)
        Idle(now);
    EXPECT_EQ(EventContextCount(), 0u);
}

// The shell registers the string files of every language it has, by the
// project's own file ids, and a string whose file is in the archive
// decodes.
TEST_F(AppStart, RegistersTheStringFilesOfEachLanguage) {
    CFileTestDir dir{ L"zq-appstrings" };
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"Zq.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    // File 46 of language 0 holds strings 47104..48127; string 47336 is
    // its record 232, string 47337 (its neighbour) is empty.
    std::string data;
    for (unsigned i = 0; i < APP_STRINGS_PER_FILE; ++i)
        data += TextWriterPlain(i == 232 ? L"%num1% KB" : L"");
    HFile file = FileOpenIdStream(nullptr, AppStringFileId(0, 46), 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, data.data(), (unsigned)data.size()));
    EXPECT_TRUE(FileClose(file));

    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    In(c, [] {
        TextContext * context = TextGetContext();
        EXPECT_EQ(context->strCount, APP_STRING_COUNT);
        ASSERT_TRUE(context->securityBits);
        // No string is enciphered.
        unsigned set = 0;
        for (unsigned i = 0; i < (APP_STRING_COUNT + 31) / 32; ++i)
            set += context->securityBits[i] != 0;
        EXPECT_EQ(set, 0u);
        std::set<unsigned> languages(std::begin(APP_STRING_LANGUAGES), std::end(APP_STRING_LANGUAGES));
        std::set<FileId> ids;
        for (unsigned language = 0; language < LANGUAGES; ++language) {
            SCOPED_TRACE(language);
            const TArray<StringFile *> & files = context->cache.m_fileArray[language];
            if (!languages.count(language)) {
                EXPECT_EQ(files.Count(), 0u);
                continue;
            }
            ASSERT_EQ(files.Count(), APP_STRING_FILES);
            for (unsigned i = 0; i < APP_STRING_FILES; ++i) {
                const FileId id = ExtractArchiveFileId(files[i]->path, nullptr);
                EXPECT_EQ(id, AppStringFileId(language, i));
                ids.insert(id);
                EXPECT_EQ(files[i]->firstId, i * APP_STRINGS_PER_FILE);
            }
        }
        // Each file has an id of its own.
        EXPECT_EQ(ids.size(), std::size(APP_STRING_LANGUAGES) * APP_STRING_FILES);
        EXPECT_TRUE(TextSetLanguage(17));
        EXPECT_FALSE(TextSetLanguage(11));
        EXPECT_TRUE(TextSetLanguage(0));

        struct Result {
            unsigned calls = 0;
            std::wstring text;
        } results[2];
        auto done = [] (uintptr_t param, const wchar_t text[]) {
            Result * result = reinterpret_cast<Result *>(param);
            ++result->calls;
            result->text = text;
        };
        TextDecode(TextEncodeFormat(47336, TEXT_PARAM_NUMBER_FIRST, 12, 0), done, reinterpret_cast<uintptr_t>(&results[0]));
        TextDecode(TextEncode(47337), done, reinterpret_cast<uintptr_t>(&results[1]));
        const DWORD start = GetTickCount();
        while (!(results[0].calls && results[1].calls) && GetTickCount() - start < FILE_TEST_DEADLINE_MS) {
            Sleep(1);
            TextTestPoll();
        }
        EXPECT_EQ(results[0].calls, 1u);
        EXPECT_EQ(results[0].text, L"12 KB");
        EXPECT_EQ(results[1].calls, 1u);
        EXPECT_EQ(results[1].text, L"");
    });
    EventSetFrameRateLimit(0);
    In(c, [] { EventPostQuit(); });
    for (unsigned now = 1016; EventContextCount() && now < 1200; now += 16)
        Idle(now);
    EXPECT_EQ(EventContextCount(), 0u);
    FileTestCloseArchive(archive);
}

// The part counts of the composite data: faces and hair styles of each sex
// for race row 0 and profession 1.
std::vector<unsigned> PartCounts () {
    std::vector<unsigned> counts;
    for (unsigned kind : { COMPOSITE_PART_FACE_SEX0, COMPOSITE_PART_FACE_SEX1, COMPOSITE_PART_HAIR_SEX0, COMPOSITE_PART_HAIR_SEX1 }) {
        unsigned count = 99;
        CompositeGetPartCount(kind, 0, 1, &count);
        counts.push_back(count);
    }
    return counts;
}

// The start handler loads the composite data file of the archive: the
// creation pages count its faces and hair styles.
TEST_F(AppStart, LoadsTheCompositeDataOfTheArchive) {
    CFileTestDir dir{ L"zq-appcomposite" };
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"Zq.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    cpswriter::DataWriter writer(1);
    writer.List(0, 1, COMPOSITE_PART_FACE_SEX0, { 1, 2, 3 });
    writer.List(0, 1, COMPOSITE_PART_FACE_SEX1, { 4 });
    writer.List(0, 1, COMPOSITE_PART_HAIR_SEX0, { 5, 6 });
    writer.List(0, 1, COMPOSITE_PART_HAIR_SEX1, { 7, 8, 9, 10 });
    writer.Row(10, 0);
    const std::vector<uint8_t> data = writer.Build();
    HFile file = FileOpenIdStream(nullptr, COMPOSITE_DATA_FILE, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, data.data(), (unsigned)data.size()));
    EXPECT_TRUE(FileClose(file));

    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    In(c, [] { EXPECT_EQ(PartCounts(), (std::vector<unsigned>{ 3, 1, 2, 4 })); });
    Quit(c);
    FileTestCloseArchive(archive);
}

// Without the file, or with a corrupt one (which goes from the archive),
// the program starts all the same; the file is asked for and, with no file
// server to send it, its absence logged: no part counts.
void AppStart::StartWithoutCompositeData(bool corrupt) {
    CFileTestDir dir{ L"zq-appnocomposite" };
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"Zq.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    if (corrupt) {
        // A count of race rows and then too few bytes for their lists.
        const uint8_t data[] = { 2, 1, 0, 7 };
        HFile file = FileOpenIdStream(nullptr, COMPOSITE_DATA_FILE, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, data, sizeof(data)));
        EXPECT_TRUE(FileClose(file));
    }
    LogQueue * log = LogQueueCreate(0);
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    // The downloader gives up on the file at its next poll, a frame.
    EventSetFrameRateLimit(0);
    for (unsigned now = 1016; now < 1200; now += 16)
        Idle(now);
    bool logged = false;
    int severity = 0;
    while (const wchar_t * text = LogQueueNext(log, &severity))
        logged |= std::wstring(text).find(L"App: no composite data file 13290") != std::wstring::npos;
    LogQueueDestroy(log);
    EXPECT_TRUE(logged);
    ASSERT_EQ(EventContextCount(), 1u);
    In(c, [] {
        EXPECT_EQ(PartCounts(), (std::vector<unsigned>{ 0, 0, 0, 0 }));
        EXPECT_FALSE(ArchiveHasFile(nullptr, COMPOSITE_DATA_FILE, 0));
    });
    // The shell's handlers run as before.
    EXPECT_TRUE(c->m_handler[EVENT_QUIT].Head());
    Quit(c, 1200);
    FileTestCloseArchive(archive);
}

TEST_F(AppStart, StartsWithoutTheCompositeData) {
    StartWithoutCompositeData(false);
}

TEST_F(AppStart, StartsWithACorruptCompositeDataFile) {
    StartWithoutCompositeData(true);
}

std::set<unsigned> s_flags;
bool TestFlag (unsigned param) {
    return s_flags.count(param) != 0;
}

TEST(AppSound, TheFirstDeviceParameterWins) {
    struct Case {
        std::initializer_list<unsigned> flags;
        uint32_t kind;
        uint32_t key;
    } cases[] = {
        { {}, SND_DEVICE_DEFAULT, 0 },
        { { APP_PARAM_NOSOUND, APP_PARAM_DSOUND }, SND_DEVICE_NULL, 0 },
        { { APP_PARAM_MUTE, APP_PARAM_DSOUND }, SND_DEVICE_MUTE, 0 },
        { { APP_PARAM_DSOUND, APP_PARAM_SNDASIO }, SND_DEVICE_DSOUND, 0 },
        { { APP_PARAM_SNDASIO }, SND_DEVICE_OVRA, SND_KEY_OUTPUT_ASIO },
        { { APP_PARAM_SNDWINMM }, SND_DEVICE_OVRA, SND_KEY_OUTPUT_WINMM },
        { { APP_PARAM_SNDFASTBUF }, SND_DEVICE_DEFAULT, SND_KEY_FAST_BUFFER },
    };
    for (const Case & c : cases) {
        for (uint32_t key : { SND_KEY_OUTPUT_ASIO, SND_KEY_OUTPUT_WINMM, SND_KEY_FAST_BUFFER })
            SndSetKeyValue(key, 0);
        s_flags = c.flags;
        EXPECT_EQ(AppChooseSoundDevice(TestFlag), c.kind);
        for (uint32_t key : { SND_KEY_OUTPUT_ASIO, SND_KEY_OUTPUT_WINMM, SND_KEY_FAST_BUFFER })
            EXPECT_EQ(SndGetKeyValue(key), key == c.key ? 1 : 0) << std::hex << key;
    }
}

} // namespace
