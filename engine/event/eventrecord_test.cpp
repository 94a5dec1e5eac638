// Recording and playback.
#include "engine/event/eventtest.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/testmutate.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <windows.h>

using namespace evtest;

namespace {

// The process id in the name keeps test runs at the same time apart, as in
// zqevent1234_script.rizi.
std::wstring TempPath (const wchar_t name[]) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"zqevent" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

// A missing file and an empty one both give an empty vector; callers that care check the size. The
// :: below picks the system function over this one.
std::vector<uint8_t> ReadFile (const std::wstring & path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, nullptr);
    bytes.resize(size);
    DWORD read = 0;
    if (size)
        ::ReadFile(file, bytes.data(), size, &read, nullptr);
    CloseHandle(file);
    return bytes;
}

void WriteFile (const std::wstring & path, const std::vector<uint8_t> & bytes) {
    // A replay that has just ended may still be closing its recording on a
    // worker thread: wait for the file to be free, within a deadline.
    HANDLE file = INVALID_HANDLE_VALUE;
    // 500 tries with 10 ms between them make the 5 s deadline. Errors other than a sharing
    // violation end the wait at once.
    for (int tries = 0; tries < 500; ++tries) {
        file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        Sleep(10);
    }
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError() << " (in use for 5 s when 32)";
    DWORD written = 0;
    if (!bytes.empty())
        ::WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
}

bool Exists (const std::wstring & path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Collects log lines from the moment it is made.
class LogReader {
public:
    LogReader() { m_queue = LogQueueCreate(0); }
    ~LogReader() { LogQueueDestroy(m_queue); }
    // Takes the waiting lines out of the queue, so each line is returned once.
    std::vector<std::wstring> Lines () {
        std::vector<std::wstring> lines;
        int severity;
        while (const wchar_t * line = LogQueueNext(m_queue, &severity))
            lines.push_back(line);
        return lines;
    }
    // Uses up the lines it looks at: a second call on the same reader sees just what was logged
    // since. To look for two texts in the same output, call Lines once and search the result.
    bool Has (const wchar_t part[]) {
        for (const std::wstring & line : Lines())
            if (line.find(part) != std::wstring::npos)
                return true;
        return false;
    }

private:
    LogQueue * m_queue;
};

// A byte writer for recordings made by hand.
struct Rec {
    std::vector<uint8_t> bytes;

    // The defaults make a header that EventReadHeader accepts; tests pass other values to have it
    // refused. Streams handed straight to a context go without a header.
    Rec & Header (uint32_t signature = EVENT_RECORD_SIGNATURE, uint32_t build = AppGetBuildId()) {
        Put32(signature);
        Put32(build);
        return *this;
    }
    void Put8 (uint8_t v) { bytes.push_back(v); }
    // Low byte first, the order in which the recorder's native words lie in the file: 0x1234
    // becomes 34 12.
    void Put16 (uint16_t v) {
        Put8((uint8_t)v);
        Put8((uint8_t)(v >> 8));
    }
    void Put32 (uint32_t v) {
        Put16((uint16_t)v);
        Put16((uint16_t)(v >> 16));
    }
    // Writes no size, so the words must add up to exactly the table's size for the id, or the
    // reader takes the next record from the wrong place.
    Rec & Fixed (unsigned id, std::vector<uint32_t> words, bool source = true) {
        Put8((uint8_t)(id | (source ? 0x80 : 0)));
        for (uint32_t w : words)
            Put32(w);
        return *this;
    }
    // The size field counts bytes, not words: three words write a size of 12.
    Rec & Variable (unsigned id, std::vector<uint32_t> words, bool source = true) {
        Put8((uint8_t)(id | (source ? 0x80 : 0)));
        Put16((uint16_t)(4 * words.size()));
        for (uint32_t w : words)
            Put32(w);
        return *this;
    }
    // The first two words are the real time, which must not both be zero or the payload is
    // invalid. Then come the clock and the byte count of the start-up data, here none.
    Rec & ClockStart (uint32_t clock) { return Variable(EVENT_CLOCK_START, { 0x12345678, 0x01D00000, clock, 0 }); }
};

// The scripted run: the same handlers serve the live run and its replay.
struct Script {
    EventContext * context = nullptr;
    unsigned frames = 0;
    // Makes the second frame report 77 in place of its elapsed time, to provoke one mismatch.
    bool replayDiffers = false;
};
// The handlers are plain functions, so their state lives here. It must be reset between a live run
// and its replay, or the frame count would go on from the old run.
Script s_script;

// Drops the replayed bit from the logged mode, so that a live call and its replay compare equal.
void ScriptLog (const char tag[], const EventHdr & hdr, const void * data) {
    Log(tag, hdr, data);
    Calls().back().mode &= ~EVENT_MODE_REPLAYED; // compared apart
}

void ScriptTick (const EventHdr & hdr, const void * data) {
    ScriptLog("tick", hdr, data);
}
void ScriptMessage (const EventHdr & hdr, const void * data) {
    ScriptLog("message", hdr, data);
}
void ScriptKey (const EventHdr & hdr, const void * data) {
    ScriptLog("key", hdr, data);
}
void ScriptQuit (const EventHdr & hdr, const void * data) {
    ScriptLog("quit", hdr, data);
}
void ScriptMismatch (const EventHdr & hdr, const void * data) {
    Log("mismatch", hdr, data);
}

// Stores the whole EventTimerData for the byte comparison. Unlike ScriptLog it keeps the replayed
// bit, so a timer raised from the recording, and not fired by the replay itself, would show as a
// difference.
void ScriptTimer (const EventHdr & hdr, const void * data) {
    Log("timer", hdr, data);
    Calls().back().data.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + sizeof(EventTimerData));
}

// Fills the frame record that a replay compares with the recording: the running frame number and
// the first word of the frame's data, the elapsed time. Frame 2 of the script gives 2 and 20.
void ScriptFrame (const EventHdr & hdr, const void * data) {
    ScriptLog("frame", hdr, data);
    EventFrameRecord * record = static_cast<EventFrameRecord *>(hdr.param);
    record->first = ++s_script.frames;
    record->second = s_script.replayDiffers && s_script.frames == 2 ? 77 : *static_cast<const uint32_t *>(data);
}

// Runs once the clock has started. Every other handler is registered here, so a replay that fails
// before its clock start logs no calls at all.
void ScriptStart (const EventHdr & hdr, const void * data) {
    ScriptLog("start", hdr, data);
    s_script.context = EventContextGetActive();
    EventRegister(EVENT_TICK, ScriptTick, 0);
    EventRegister(EVENT_FRAME, ScriptFrame, 0);
    EventRegister(EVENT_MESSAGE, ScriptMessage, 0);
    EventRegister(EVENT_KEY_DOWN, ScriptKey, 0);
    EventRegister(EVENT_QUIT, ScriptQuit, 0);
    EventRegister(EVENT_PLAYBACK_MISMATCH, ScriptMismatch, 0);
    // 0.05 s puts the timer between the frames at 1030 and 1060 of the recorded script.
    EventSetTimer(0.05f, ScriptTimer, 21);
}

// The start-up record of the script: an e-mail, a password and a flag.
struct StartRecord {
    char email[16];
    char password[12];
    uint32_t flags;
};

// Keeps the list of files to delete and supplies the live run that several tests replay.
class Recording : public EventTest {
protected:
    std::vector<std::wstring> m_files;

    void SetUp () override {
        EventTest::SetUp();
        s_script = Script();
    }

    void TearDown () override {
        EventTest::TearDown();
        // A file that was never created just fails to delete, which is ignored.
        for (const std::wstring & file : m_files)
            DeleteFileW(file.c_str());
    }

    // Creates nothing; it makes a path and notes it for deletion in TearDown.
    std::wstring File (const wchar_t name[]) {
        m_files.push_back(TempPath(name));
        return m_files.back();
    }

    // Steps until no context is left (at most rounds calls).
    static void RunOut (unsigned rounds = 50) {
        for (unsigned round = 0; round < rounds && EventContextCount(); ++round)
            Idle(F().ms + 1);
    }

    // The live half of the script, recorded to path.
    static void RecordScript (const std::wstring & path, const StartRecord & start) {
        // Names the bytes of the start-up record to blank in the recording: 12 bytes from offset
        // 16. The live start handler still gets them.
        EventSecret secret = { offsetof(StartRecord, password), sizeof(start.password) };
        EventContextCreate(ScriptStart, sizeof(start), &start, path.c_str(), &secret, 1);
        Idle(1000);
        EventContext * c = s_script.context;
        ASSERT_TRUE(c);
        ASSERT_TRUE(EventPost(c, 0, 5, "abc", 4));
        Idle(1010);
        OsInputMsg key = { OSINPUT_KEY_DOWN, 0, 0, KEY_A, 0, 0 };
        EventFromOsInput(key, &c->m_eventQueue);
        Idle(1030);
        // Puts a marker into the recording, so a replay stops there until the test signals marker
        // 3 again.
        EventSignalMarker(c, 3);
        Idle(1060); // the timer fires at this frame
        // Runs inside the context, since EventPostQuit takes no context argument.
        In(c, [] { EventPostQuit(); });
        Idle(1070);
        EXPECT_EQ(EventContextCount(), 0u);
    }
};

TEST_F(Recording, ReplayOfAScriptedRunMakesTheSameHandlerCalls) {
    std::wstring path = File(L"script.rizi");
    StartRecord start = { "me@example.org", "hunter2", 0x55 };
    RecordScript(path, start);
    // Copied because Calls is cleared before the replay.
    std::vector<Call> live = Calls();
    ASSERT_EQ(CallsOf(EVENT_FRAME).size(), 3u);
    ASSERT_EQ(Tags().back(), "quit");

    // The recording holds no trace of the password.
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), "rizi", 4), 0);
    uint32_t build;
    std::memcpy(&build, file.data() + 4, 4);
    EXPECT_EQ(build, AppGetBuildId());
    // The range is the 7 characters of the password without its terminator; the search for the 14
    // characters of the e-mail shows that the record itself was written.
    EXPECT_EQ(std::search(file.begin(), file.end(), start.password, start.password + 7), file.end());
    EXPECT_NE(std::search(file.begin(), file.end(), start.email, start.email + 14), file.end());

    // Replay.
    EventResetForTest();
    s_script = Script();
    Calls().clear();
    // A start time far from the recorded 1000 shows that the times the handlers see come from the
    // recording and not from the clock.
    F().ms = 50000;
    ASSERT_TRUE(EventContextCreatePlayback(ScriptStart, path.c_str()));
    RunOut(20);
    // The replay waits at the marker until it is signalled again: the game
    // context is not due meanwhile, rather than stepped on every pass.
    ASSERT_EQ(EventContextCount(), 1u);
    // The signed difference gives the right answer even if the millisecond clock wraps.
    EXPECT_GT((int32_t)(s_script.context->m_due - F().ms), 0);
    size_t before = Calls().size();
    RunOut(5);
    EXPECT_EQ(Calls().size(), before);
    EventSignalMarker(s_script.context, 3);
    RunOut();
    EXPECT_EQ(EventContextCount(), 0u);
    std::vector<Call> replay = Calls();

    // The same calls, with the password zeroed in the start-up record; the
    // replay ends with its own quit, which is not live.
    ASSERT_EQ(replay.size(), live.size());
    for (size_t index = 0; index < live.size(); ++index) {
        SCOPED_TRACE(index);
        const Call & a = live[index];
        const Call & b = replay[index];
        EXPECT_EQ(a.tag, b.tag);
        EXPECT_EQ(a.id, b.id);
        // The live quit was posted and has the source mode; the replay's quit is made when
        // playback ends and has none.
        if (a.tag == "quit") {
            EXPECT_EQ(a.mode, EVENT_MODE_SOURCE);
            EXPECT_EQ(b.mode, 0u);
            continue;
        }
        EXPECT_EQ(a.mode, b.mode);
        if (a.tag == "start") {
            // The start handler's data is the four words of the clock start, 16 bytes, followed by
            // the start-up record.
            ASSERT_EQ(b.data.size(), 16 + sizeof(StartRecord));
            StartRecord replayed;
            std::memcpy(&replayed, b.data.data() + 16, sizeof(replayed));
            EXPECT_STREQ(replayed.email, start.email);
            EXPECT_EQ(replayed.flags, start.flags);
            for (char ch : replayed.password)
                EXPECT_EQ(ch, 0);
            // These 16 bytes hold the real time and the clock, so the replay reports the time of
            // the recording.
            EXPECT_EQ(std::vector<uint8_t>(a.data.begin(), a.data.begin() + 16), std::vector<uint8_t>(b.data.begin(), b.data.begin() + 16));
            continue;
        }
        EXPECT_EQ(a.data, b.data);
    }
}

TEST_F(Recording, ReplayThatDiffersRaisesAMismatchOnce) {
    std::wstring path = File(L"mismatch.rizi");
    StartRecord start = { "a@b.c", "pw", 1 };
    RecordScript(path, start);
    EventResetForTest();
    s_script = Script();
    // Frame 2 now reports 77 where the recording has 20. Frames 1 and 3 agree, so exactly one
    // mismatch is expected.
    s_script.replayDiffers = true;
    Calls().clear();
    ASSERT_TRUE(EventContextCreatePlayback(ScriptStart, path.c_str()));
    RunOut(20);
    EventSignalMarker(s_script.context, 3);
    RunOut();
    std::vector<Call> mismatches;
    for (const Call & c : Calls())
        if (c.tag == "mismatch")
            mismatches.push_back(c);
    ASSERT_EQ(mismatches.size(), 1u);
    // The mismatch is dispatched directly, not raised from the recording, so its mode is empty.
    // The recorded pair 2 and 20 comes before the live pair 2 and 77.
    EXPECT_EQ(mismatches[0].mode, 0u);
    EXPECT_EQ(mismatches[0].Word(0), 2u);
    EXPECT_EQ(mismatches[0].Word(1), 20u); // the recorded elapsed time
    EXPECT_EQ(mismatches[0].Word(2), 2u);
    EXPECT_EQ(mismatches[0].Word(3), 77u);
}

// The name has characters outside most ANSI code pages, so a conversion to narrow text on the way
// to the file would lose it.
TEST_F(Recording, WideFileNamesAreKept) {
    std::wstring path = File(L"\u5f55\u50cf.rizi");
    StartRecord start = { "x", "y", 0 };
    RecordScript(path, start);
    EXPECT_TRUE(Exists(path));
}

// Posts ten blocks of 60000 bytes each frame; a block stays below the 65535 that a record's 16-bit
// size can hold.
void PostBig (const EventHdr &, const void *) {
    static std::vector<uint8_t> s_block(60000, 0xAB);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(EventPost(EventContextGetActive(), 0, 9, s_block.data(), (unsigned)s_block.size()));
}

void StartBig (const EventHdr &, const void *) {
    EventRegister(EVENT_FRAME, PostBig, 0);
}

TEST_F(Recording, RecordingPastItsLimitIsDroppedAndTheLossLogged) {
    std::wstring path = File(L"big.rizi");
    LogReader log;
    EventContextCreate(StartBig, 0, nullptr, path.c_str());
    Idle(1000);
    // Every frame posts 600000 bytes: ten steps pass 5242880 bytes.
    for (unsigned step = 0; step < 8; ++step)
        Idle(1001 + step);
    // Eight frames have posted 4800000 bytes, still below the limit of 5242880.
    EXPECT_FALSE(log.Has(L"dropped"));
    // The next two frames bring the total to 6000000 bytes, past the limit.
    Idle(1010);
    Idle(1011);
    EXPECT_TRUE(log.Has(L"dropped"));
    EventQuitAll();
    RunOut();
    // After a loss no partial file is left when the context ends.
    EXPECT_FALSE(Exists(path));
}

// The folder does not exist, so the path is valid but the file cannot be created. The path comes
// from TempPath because there is nothing to delete afterwards.
TEST_F(Recording, SaveErrorIsLogged) {
    std::wstring path = TempPath(L"missing_folder\\rec.rizi");
    LogReader log;
    EventContextCreate(DefaultCreate, 0, nullptr, path.c_str());
    Idle(1000);
    EventQuitAll();
    RunOut();
    EXPECT_TRUE(log.Has(L"Failed to save the event recording"));
    EXPECT_FALSE(Exists(path));
}

TEST_F(Recording, ForeignOrDamagedFilesAreRefusedWithTheirMessage) {
    struct Case {
        const char * name;
        std::vector<uint8_t> bytes;
        const char * message;
    };
    // The short file has 7 bytes, one less than a header. The last case has the right signature
    // and a foreign build, which must give the message with both ids.
    const Case cases[] = {
        { "empty", {}, "Invalid playback file '%S'" },
        { "short", { 'r', 'i', 'z', 'i', 1, 2, 3 }, "Invalid playback file '%S'" },
        { "other signature", Rec().Header(0x30304d5a).bytes, "Invalid playback file '%S'" },
        { "other build", Rec().Header(EVENT_RECORD_SIGNATURE, 12).bytes, "Incorrect build id for playback file '%S': found 12, expected %u" },
    };
    std::wstring path = File(L"foreign.rizi");
    for (const Case & k : cases) {
        SCOPED_TRACE(k.name);
        WriteFile(path, k.bytes);
        // Copies character by character, which suits a plain ASCII path; the expected text is
        // widened again in the same way.
        std::string narrow(path.begin(), path.end());
        std::string text = k.message;
        text.replace(text.find("%S"), 2, narrow);
        if (text.find("%u") != std::string::npos)
            text.replace(text.find("%u"), 2, std::to_string(AppGetBuildId()));
        // Made anew for each case, so a message of the previous case cannot satisfy this one.
        LogReader log;
        // An empty string means that no assertion fired: a bad file is refused by a false result,
        // not by a failed check.
        EXPECT_EQ(AssertionOf([&] { EXPECT_FALSE(EventContextCreatePlayback(ScriptStart, path.c_str())); }), "");
        EXPECT_TRUE(log.Has(std::wstring(text.begin(), text.end()).c_str()));
        EXPECT_EQ(EventContextCount(), 0u);
    }
    std::wstring missing = TempPath(L"none.rizi");
    LogReader log;
    EXPECT_EQ(AssertionOf([&] { EXPECT_FALSE(EventContextCreatePlayback(ScriptStart, missing.c_str())); }), "");
    EXPECT_TRUE(log.Has((L"Failed to open playback file '" + missing + L"'").c_str()));
    EXPECT_EQ(EventContextCount(), 0u);
}

// Load logs the general message before the one about the build, so a search for either finds it.
TEST_F(Recording, BuildMismatchIsAlsoLoggedAsInvalid) {
    std::wstring path = File(L"build.rizi");
    WriteFile(path, Rec().Header(EVENT_RECORD_SIGNATURE, 1).bytes);
    LogReader log;
    EXPECT_FALSE(EventContextCreatePlayback(ScriptStart, path.c_str()));
    EXPECT_TRUE(log.Has(L"Invalid playback file"));
}

// A recording made by hand, replayed to its end.
std::vector<std::string> ReplayTags (Recording *, const std::wstring & path, const std::vector<uint8_t> & bytes) {
    // Runs the bytes as a file replay and returns the tags of the handler calls in order. The
    // bytes must have an acceptable header, as the replay is expected to start.
    WriteFile(path, bytes);
    Calls().clear();
    s_script = Script();
    EXPECT_TRUE(EventContextCreatePlayback(ScriptStart, path.c_str()));
    for (unsigned round = 0; round < 30 && EventContextCount(); ++round)
        EventIdleProc(F().ms += 1, 1);
    EXPECT_EQ(EventContextCount(), 0u);
    std::vector<std::string> tags;
    for (const Call & c : Calls())
        if (c.tag != "timer")
            tags.push_back(c.tag);
    return tags;
}

TEST_F(Recording, DamagedRecordsEndTheReplayAfterTheGoodOnes) {
    struct Case {
        const char * name;
        std::vector<uint8_t> tail;
        bool logged;
        // Set where the record is damaged by being cut off: bytes added behind it would complete
        // it, so such a tail must stay last in the file.
        bool atEnd;
    };
    // The third word claims 2 bytes of text while the record holds 4, so the count and the size
    // disagree.
    const std::vector<uint32_t> message = { 5, 0, 2, 0x6968 }; // code, source, 2 bytes... of 4
    // A record that runs past the end counts as the end of the data, hence no log line; a bad id
    // or count is logged. In the overflowing case, 0x40000001 times 4 wraps to 4 in 32 bits and
    // would match the stored size.
    const Case cases[] = {
        { "record cut short", { EVENT_TICK | 0x80, 1, 0 }, false, true },
        { "id past the table", { 42, 0, 0, 0, 0 }, true, false },
        { "message count past its record", Rec().Variable(EVENT_MESSAGE, { 5, 0, 100 }).bytes, true, false },
        { "message count short of its record", Rec().Variable(EVENT_MESSAGE, message).bytes, true, false },
        { "clock start count past its record", Rec().Variable(EVENT_CLOCK_START, { 1, 1, 1, 8, 0 }).bytes, true, false },
        { "clock start without a real time", Rec().Variable(EVENT_CLOCK_START, { 0, 0, 1, 0 }).bytes, true, false },
        { "reading count past its record", Rec().Variable(EVENT_IME_READING, { 0, 3, 0, 12, 0x41 }).bytes, true, false },
        { "reading count overflowing", Rec().Variable(EVENT_IME_READING, { 0, 0x40000001, 0, 4, 0x41 }).bytes, true, false },
        { "candidate texts missing", Rec().Variable(EVENT_IME_CANDIDATE_OPEN, { 0, 3, 0, 0, 0, 3, 3, 4, 0x00000041 }).bytes, true, false },
        { "composition clause count past its record", Rec().Variable(EVENT_IME_COMPOSITION, { 0, 0, 0, 1, 0, 2, 0, 24, 24, 0, 0, 0 }).bytes, true, false },
        { "variable size past the file", { EVENT_MESSAGE | 0x80, 0xFF, 0xFF, 1, 2, 3 }, false, true },
    };
    std::wstring path = File(L"damaged.rizi");
    for (const Case & k : cases) {
        SCOPED_TRACE(k.name);
        Rec rec;
        // Good records for one full frame; every case must replay these before it meets its
        // damage.
        rec.Header().ClockStart(1000).Fixed(EVENT_TICK, { 5 }).Variable(EVENT_MESSAGE, { 1, 0, 0 }).Fixed(EVENT_FRAME, { 5 });
        rec.bytes.insert(rec.bytes.end(), k.tail.begin(), k.tail.end());
        // A good message after the damage is never reached.
        if (!k.atEnd)
            rec.Variable(EVENT_MESSAGE, { 2, 0, 0 }).Fixed(EVENT_FRAME, { 1 });
        LogReader log;
        // The expected calls are the same for all cases: the good records and the quit that ends
        // the replay, with nothing from the second message.
        EXPECT_EQ(ReplayTags(this, path, rec.bytes), (std::vector<std::string>{ "start", "tick", "message", "frame", "quit" }));
        EXPECT_EQ(log.Has(L"Event log file invalid"), k.logged);
        EventResetForTest();
    }
}

TEST_F(Recording, RecordingThatDoesNotStartWithItsClockIsInvalid) {
    std::wstring path = File(L"order.rizi");
    struct Case {
        const char * name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> tags;
    };
    // In the first case the start handler does not run, so nothing is registered and not even a
    // quit is logged. In the second the context has started, so its calls up to the bad record and
    // a quit are seen.
    const Case cases[] = {
        { "a tick before the clock start", Rec().Header().Fixed(EVENT_TICK, { 5 }).ClockStart(1000).Fixed(EVENT_FRAME, { 5 }).bytes, {} },
        { "a second clock start", Rec().Header().ClockStart(1000).Fixed(EVENT_TICK, { 5 }).ClockStart(2000).Fixed(EVENT_FRAME, { 5 }).bytes, { "start", "tick", "quit" } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.name);
        LogReader log;
        EXPECT_EQ(ReplayTags(this, path, k.bytes), k.tags);
        EXPECT_TRUE(log.Has(L"Event log file invalid"));
        EventResetForTest();
    }
}

// The counterpart of the damaged payloads: counts that agree with the size must pass, so that the
// check does not refuse good recordings.
TEST_F(Recording, ValidVariablePayloadsPass) {
    struct Case {
        unsigned id;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        { EVENT_CLOCK_START, { 1, 1, 1, 4, 9 } },
        { EVENT_MESSAGE, { 1, 0, 0 } },
        { EVENT_IME_READING, { 1, 2, 0, 8, 0x41, 0x42 } },
        { EVENT_IME_CANDIDATE_CHANGE, { 0, 2, 0, 0, 0, 9, 2, 8, 0x00000041, 0x00000042 } },
        { EVENT_IME_COMPOSITION, { 0, 2, 2, 1, 0, 1, 4, 12, 16, 0x00420041, 0, 2, 3 } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.id);
        EXPECT_TRUE(EventPayloadValid(k.id, k.words.data(), (unsigned)(4 * k.words.size())));
    }
    // Both words of the real time are zero, which makes the payload invalid although its count is
    // right.
    const uint32_t noRealTime[4] = { 0, 0, 1, 0 };
    EXPECT_FALSE(EventPayloadValid(EVENT_CLOCK_START, noRealTime, sizeof(noRealTime)));
}

// A player that is not unpaced: the replay keeps to real time.
class StreamPlayer : public CEventPlayer {
public:
    EventContext * m_context = nullptr;
    std::vector<uint8_t> m_stream;
    // Leaves EVENT_CTX_UNPACED unset, unlike the file player's Attach.
    void Attach (EventContext * context) override { m_context = context; }
    // Hands over the whole stream on the first call. The next call returns false, and the replay
    // pass then deletes the player. The stream has no file header, because a context reads bare
    // records.
    bool Feed (unsigned) override {
        if (m_stream.empty())
            return false;
        unsigned bytes = (unsigned)m_stream.size();
        EventPostStream(m_context, m_stream.data(), &bytes);
        m_stream.clear();
        return true;
    }
};

TEST_F(Recording, PacedReplayWaitsForRealTimeBeforeEachTick) {
    // Passed to the context, whose replay pass deletes it; the test must not.
    StreamPlayer * player = new StreamPlayer;
    Rec rec;
    // The recorded clock of 7000 is far from the replay's 1000, so just the distances from each
    // start can match. The ticks fall 50 and 80 ms after it.
    rec.ClockStart(7000).Fixed(EVENT_TICK, { 50 }).Fixed(EVENT_FRAME, { 50 }).Fixed(EVENT_TICK, { 30 }).Fixed(EVENT_FRAME, { 30 });
    player->m_stream = rec.bytes;
    F().ms = 1000;
    EventContext * c = EventContextCreateEx(EVENT_CTX_INTERACTIVE | EVENT_CTX_PLAYBACK | EVENT_CTX_END_WITH_PLAYBACK, ScriptStart, 0, nullptr, nullptr, player, nullptr, 0);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->m_flags & EVENT_CTX_UNPACED);
    Idle(1000); // the player feeds the stream
    Idle(1001); // clock start; the first tick is 49 ms early
    EXPECT_EQ(CallsOf(EVENT_TICK).size(), 0u);
    EXPECT_TRUE(c->m_flags & EVENT_CTX_WAITING);
    EXPECT_EQ(c->m_frame.interval, 49u);
    // 49 ms have passed, 1 ms short of the first tick. At 1050 the times are equal, which is
    // enough for it to run.
    Idle(1049);
    EXPECT_EQ(CallsOf(EVENT_TICK).size(), 0u);
    Idle(1050);
    EXPECT_EQ(CallsOf(EVENT_TICK).size(), 1u);
    EXPECT_EQ(CallsOf(EVENT_FRAME).size(), 1u);
    // The second tick is due 80 ms after the start, so 1060 is too early and 1080 is right.
    Idle(1060);
    EXPECT_EQ(CallsOf(EVENT_TICK).size(), 1u);
    Idle(1080);
    EXPECT_EQ(CallsOf(EVENT_TICK).size(), 2u);
    EXPECT_EQ(s_script.context, c);
    RunOut();
    EXPECT_EQ(Tags().back(), "quit");
}

} // namespace

namespace {

TEST_F(Recording, ReplayOutsideTheGameContextSleepsAtAMarkerUntilItIsSignalled) {
    StreamPlayer * player = new StreamPlayer;
    // The marker stands between the tick and the frame, so the tick runs and the frame has to
    // wait.
    player->m_stream = Rec().ClockStart(1000).Fixed(EVENT_TICK, { 5 }).Fixed(EVENT_MARKER, { 4 }).Fixed(EVENT_FRAME, { 5 }).bytes;
    F().ms = 1000;
    EventContext * c = EventContextCreateEx(EVENT_CTX_PLAYBACK | EVENT_CTX_UNPACED, ScriptStart, 0, nullptr, nullptr, player, nullptr, 0);
    ASSERT_TRUE(c);
    EXPECT_EQ(Idle(1000), 0u); // fed: the stream is due at once
    EXPECT_EQ(c->m_due, 1000u);
    Idle(1001);
    EXPECT_EQ(Tags(), (std::vector<std::string>{ "start", "tick" }));
    // At an unsignalled marker the context is next due one interval later, not at once.
    EXPECT_EQ(c->m_due, 1001u + EVENT_INTERVAL_MS);

    // Quitting all from inside a replay is ignored.
    In(c, [] { EventQuitAll(); });
    EXPECT_FALSE(EventQuitAllIsSet());

    F().ms = 1500;
    // Signals from another thread, as a game's worker might. The join completes the signal before
    // the due time is read, which must now be the current time.
    std::thread([c] { EventSignalMarker(c, 4); }).join();
    EXPECT_EQ(c->m_due, 1500u);
    Idle(1500);
    EXPECT_EQ(Tags(), (std::vector<std::string>{ "start", "tick", "frame" }));
    // Next is the start handler's timer, due at time base 1050.
    EXPECT_EQ(c->m_due, 1545u);
    Idle(1545);
    EXPECT_EQ(Tags().back(), "quit");
    EXPECT_EQ(EventContextCount(), 0u);
}

} // namespace

namespace {

// Seeded mutations of recordings replayed from their files: a damaged
// recording is refused or ends its replay early; none reaches a failed
// check, and every replay ends.
TEST_F(Recording, DamagedRecordingsReplayOrAreRefused) {
    std::wstring recorded = File(L"mutation-source.rizi");
    StartRecord start = { "a@example.test", "secret", 7 };
    RecordScript(recorded, start);
    EventResetForTest();
    const std::vector<uint8_t> live = ReadFile(recorded);
    // One real recording and one made by hand, so that mutations reach both the script's records
    // and a short marker sequence.
    const std::vector<TestBytes> corpus = {
        live,
        Rec().Header().ClockStart(1000).Fixed(EVENT_TICK, { 5 }).Fixed(EVENT_MARKER, { 4 }).Fixed(EVENT_FRAME, { 5 }).Variable(EVENT_MESSAGE, { 1, 0, 0 }).bytes,
    };
    const std::wstring path = File(L"mutated.rizi");
    TestMutations(60, corpus, TestMutationCount(2000), [&path] (TestBytes input) {
        WriteFile(path, input);
        s_script = Script();
        // Refusing the damaged file is a valid outcome.
        if (!EventContextCreatePlayback(ScriptStart, path.c_str()))
            return;
        // 40 steps of 100 ms must be enough to end any replay, because the loop below clears the
        // waits.
        for (unsigned round = 0; round < 40 && EventContextCount(); ++round) {
            // A replay waiting at a marker gets the marker it waits for, as
            // the game would give it; one the program could never signal
            // is left by quitting.
            if (round >= 10 && s_script.context) {
                const unsigned marker = s_script.context->m_awaitedMarker;
                if (marker < 0x10000)
                    EventSignalMarker(s_script.context, marker);
                else if (round == 30)
                    EventQuitAll();
            }
            Idle(F().ms + 100);
        }
        if (EventContextCount()) {
            // Builds the report before the assertion below returns; it shows the last 300
            // characters of the calls, where the replay got stuck.
            std::string tags;
            for (const Call & c : Calls())
                tags += c.tag + " ";
            // Null when the replay did not get as far as the start handler, hence the tests for
            // null in the message.
            EventContext * c = s_script.context;
            ADD_FAILURE() << "the replay did not end: " << tags.substr(tags.size() > 300 ? tags.size() - 300 : 0) << " flags " << (c ? c->m_flags : 0) << " player " << (c ? (void *)c->m_player : nullptr) << " streamq " << (c ? c->m_streamQueue.BytesQueued() : 0);
        }
        ASSERT_EQ(EventContextCount(), 0u);
        EventResetForTest();
    });
}

} // namespace

namespace {

// The keys and characters of one record file, in order.
struct TypedRecords {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> chars;
};

// Reads with the program's own record reader after skipping the header. The file must hold at
// least a header; reading stops at the first null.
TypedRecords ReadTyped (const std::vector<uint8_t> & file) {
    TypedRecords typed;
    const uint8_t * pos = file.data() + EVENT_RECORD_HEADER_BYTES;
    const uint8_t * end = file.data() + file.size();
    unsigned id, bytes;
    bool source, invalid;
    while (const void * data = EventReadRecord(&pos, end, &id, &bytes, &source, &invalid)) {
        // Key down and key up go into one list, so each key typed appears twice.
        if (id == EVENT_KEY_DOWN || id == EVENT_KEY_UP)
            typed.keys.push_back(EventWord(data, 0));
        else if (id == EVENT_CHAR)
            typed.chars.push_back(EventWord(data, 0));
    }
    return typed;
}

void StartTyping (const EventHdr & hdr, const void * data) {
    ScriptStart(hdr, data);
    // Characters are logged by the key handler; the test tells them apart by event id, not by tag.
    EventRegister(EVENT_CHAR, ScriptKey, 0);
}

} // namespace

// Typing "pw1" with Tab and Enter, the secret input on or off.
constexpr uint32_t KEY_TAB = 22;

TEST_F(Recording, SecretInputRecordsPlaceholdersForTypedKeysAndCharacters) {
    // The run with secret input off is the control: it shows that the real keys and characters
    // would have been recorded.
    for (bool secret : { false, true }) {
        SCOPED_TRACE(secret);
        EventResetForTest();
        s_script = Script();
        Calls().clear();
        const std::wstring path = File(secret ? L"secret.rizi" : L"open.rizi");
        StartRecord start = { "a@b.c", "", 0 };
        EventContextCreate(StartTyping, sizeof(start), &start, path.c_str());
        const unsigned t0 = secret ? 5000 : 1000;
        Idle(t0);
        EventContext * c = s_script.context;
        ASSERT_TRUE(c);
        // Set inside the context and before any key is queued, so that it covers all the typing.
        In(c, [secret] { EventSetSecretInput(secret); });
        // A ch of 0 means that the key sends no character event, as for Tab and Enter here.
        const struct {
            uint32_t key;
            wchar_t ch;
        } typed[] = { { KEY_A + 'P' - 'A', L'p' }, { KEY_A + 'W' - 'A', L'w' }, { KEY_0 + 1, L'1' }, { KEY_TAB, 0 }, { KEY_ENTER, 0 } };
        for (const auto & t : typed) {
            EventFromOsInput({ OSINPUT_KEY_DOWN, 0, 0, t.key, 0, 0 }, &c->m_eventQueue);
            if (t.ch)
                EventFromOsInput({ OSINPUT_CHAR, 0, 0, (uint32_t)t.ch, 0, 0 }, &c->m_eventQueue);
            EventFromOsInput({ OSINPUT_KEY_UP, 0, 0, t.key, 0, 0 }, &c->m_eventQueue);
        }
        Idle(t0 + 10);
        // The live handlers see what was typed either way.
        std::vector<uint32_t> live;
        for (const Call & call : CallsOf(EVENT_CHAR))
            live.push_back(call.Word(0));
        EXPECT_EQ(live, (std::vector<uint32_t>{ L'p', L'w', L'1' }));
        In(c, [secret] {
            EXPECT_EQ(EventIsSecretInput(), secret);
            EventPostQuit();
        });
        Idle(t0 + 20);
        // The context must have ended before the file is read, since its recording is saved on the
        // way out.
        ASSERT_EQ(EventContextCount(), 0u);

        const TypedRecords records = ReadTyped(ReadFile(path));
        // Typed keys all become KEY_OTHER, so their records cannot be told apart, while Tab and
        // Enter keep their codes.
        const uint32_t a = secret ? KEY_OTHER : KEY_A + 'P' - 'A', b = secret ? KEY_OTHER : KEY_A + 'W' - 'A', one = secret ? KEY_OTHER : KEY_0 + 1;
        EXPECT_EQ(records.keys, (std::vector<uint32_t>{ a, a, b, b, one, one, KEY_TAB, KEY_TAB, KEY_ENTER, KEY_ENTER }));
        const uint32_t star = EVENT_SECRET_PLACEHOLDER;
        // One placeholder stands for each character, so the number of characters typed is still in
        // the recording.
        EXPECT_EQ(records.chars, secret ? (std::vector<uint32_t>{ star, star, star }) : (std::vector<uint32_t>{ L'p', L'w', L'1' }));
    }
}
