// Manifests: id lists, priorities, the loading-screen drop, the cache file
// and its mask, and the version list.
#include "zq/mission/cli/mcfixture.h"

#include "base/services/riff.h"

using namespace mctest;

namespace {

// Plays the server's side of a manifest: Phase sends the lists, Manifest3 the closing record that
// starts the download, and RunIdle stands in for the downloads finishing. D() holds what the
// download calls were given.
class Manifest : public MissionTest {
protected:
    // Sends a phase and its data in one piece.
    void Phase (unsigned phase, const std::vector<uint8_t> & data) {
        Server(McMsgValue{ MS_MSG_MANIFEST_PHASE, phase });
        McMsgManifestData m = {};
        m.code = MS_MSG_MANIFEST_DATA;
        m.count = (uint32_t)data.size();
        // The data must fit one record; longer lists need several data records.
        std::memcpy(m.data, data.data(), data.size());
        Server(m);
    }
    // Without a Phase call before it the lists are empty, and the request shows as
    // "DownloadRequest 0".
    void Manifest3 (unsigned type, unsigned mission, uint32_t version) {
        Server(McMsgValue3{ MS_MSG_MANIFEST, type, mission, version });
    }
    void RunIdle () {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(D().idleProc);
        In([] { D().idleProc(); });
    }
};

// Returns the ids even when decoding fails, so the tests can see what was read up to the fault.
std::vector<uint32_t> Decode (const std::vector<uint8_t> & bytes, bool * ok = nullptr) {
    TArray<uint32_t> out;
    bool whole = MissionCliDecodeIdList((unsigned)bytes.size(), bytes.data(), &out);
    if (ok)
        *ok = whole;
    return std::vector<uint32_t>(out.begin(), out.end());
}

TEST(ManifestIdList, Decodes) {
    struct Case {
        const char * name;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> ids;
        bool whole;
    };
    // In the long delta, 255 is followed by 0, 0, 1, 0, which is 65536, and 1 + 65536 gives 65537.
    // The lists that end early keep the ids before the cut: a count of 4 over 5, 0, 0 yields 5, 6,
    // 7 and then fails.
    const Case cases[] = {
        { "the deltas", { 3, 0, 100, 0, 0, 0, 0, 254, 0, 0 }, { 100, 101, 356 }, true },
        { "a long delta", { 2, 0, 1, 0, 0, 0, 255, 0, 0, 1, 0 }, { 1, 65537 }, true },
        { "the largest short delta", { 2, 0, 1, 0, 0, 0, 253 }, { 1, 255 }, true },
        { "count 0, whatever follows", { 0, 0, 1, 2, 3, 4, 5 }, {}, true },
        { "more ids than the count", { 1, 0, 5, 0, 0, 0, 0, 0, 0 }, { 5 }, false },
        { "fewer ids than the count", { 4, 0, 5, 0, 0, 0, 0, 0 }, { 5, 6, 7 }, false },
        { "a count of 65535 over two ids", { 0xff, 0xff, 5, 0, 0, 0, 0 }, { 5, 6 }, false },
        { "empty", {}, {}, true },
        { "one byte", { 3 }, {}, false },
        { "a cut first id", { 1, 0, 5, 0, 0 }, {}, false },
        { "a cut word delta", { 2, 0, 5, 0, 0, 0, 254, 1 }, { 5 }, false },
        { "a cut long delta", { 2, 0, 5, 0, 0, 0, 255, 1, 0, 0 }, { 5 }, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected result, so a flag that is never written fails the
        // check.
        bool whole = !c.whole;
        EXPECT_EQ(Decode(c.bytes, &whole), c.ids);
        EXPECT_EQ(whole, c.whole);
    }
}

TEST_F(Manifest, GameMapManifestDownloadsAndReportsSkillFiles) {
    ConnectOk();
    MapInfo(4, MISSION_MAP_GAME);
    // Takes what connecting and the map have sent, so the later check sees only the answer to the
    // manifest.
    Received();
    // Skill 5 names file 0x10005 (every fifth skill has one); 0x10006 is none.
    Phase(1, { 2, 0, 0x05, 0x00, 0x01, 0x00, 0 });
    Phase(0, { 1, 0, 0x20, 0, 0, 0 });
    Manifest3(0, 4, 9);
    // The delta 0 turns 0x10005 into 0x10006. Composite 0x20 comes out as file 0x1020, after the
    // listed files.
    EXPECT_EQ(D().downloads, (std::vector<uint32_t>{ 0x10005, 0x10006, 0x1020 }));
    EXPECT_EQ(D().downloadFlags, 0x03u);
    EXPECT_EQ(CallsOf("DownloadWhenIdle"), std::vector<std::string>{ "DownloadWhenIdle 1" });
    // Before the idle call the manifest still counts as running.
    In([] { EXPECT_EQ(MissionCliGetManifestType(), 0u); });
    RunIdle();
    std::vector<Post> ready = PostsOf(UI_MSG_MISSION_FILES_READY);
    ASSERT_EQ(ready.size(), 1u);
    // Of the three downloads only 0x10005 is a skill file.
    EXPECT_EQ(ready[0].words, std::vector<uint32_t>{ 0x10005 });
    // A type-0 manifest ends with the done message alone; it neither sends the mask nor goes on
    // with the queue.
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_MANIFEST_DONE });
    In([] {
        EXPECT_EQ(MissionCliGetManifestType(), MANIFEST_TYPES);
        EXPECT_EQ(MissionCliGetMissionVersion(4), 9u);
        // Mission 4 is bit 4 of the first byte.
        EXPECT_TRUE(MissionCliGetMissionMask()[0] & 0x10);
    });
    // The idle handler saves by itself; the test never calls for a save.
    EXPECT_TRUE(HasFile(MISSION_FILE_CACHE));
}

TEST_F(Manifest, OutpostManifestAddsTheWholeCompositeTable) {
    MapInfo(4, MISSION_MAP_OUTPOST);
    // No phase 0 is sent, so 7 and 8 can only come from the whole table, which is added for type 0
    // on an outpost map.
    D().allComposites = { 7, 8 };
    Phase(1, { 1, 0, 3, 0, 0, 0 });
    Manifest3(0, 4, 1);
    EXPECT_EQ(D().downloads, (std::vector<uint32_t>{ 3, 7, 8 }));
}

TEST_F(Manifest, PrioritiesDecideBetweenManifests) {
    MapInfo(4, MISSION_MAP_OUTPOST);
    // A type-1 manifest during a type-3 download cancels it.
    Manifest3(3, 5, 1);
    D().calls.clear();
    // Priority 2 against 1. The order of the calls matters too: the callback is withdrawn before
    // the downloads are cancelled, and the new request follows.
    Manifest3(1, 6, 1);
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "DownloadCancelWhenIdle", "DownloadCancelAll", "DownloadRequest 0 0x11", "DownloadWhenIdle 1" }));
    // A type-3 manifest during a type-0 download is dropped with its data.
    Manifest3(0, 7, 1);
    D().calls.clear();
    Phase(1, { 1, 0, 3, 0, 0, 0 });
    // Type 0 had replaced type 1 (3 against 2); type 3 with priority 1 cannot replace it in turn.
    Manifest3(3, 8, 1);
    EXPECT_TRUE(D().calls.empty());
    In([] {
        EXPECT_EQ(MissionCliGetManifestType(), 0u);
        // The refused list must not remain for the next manifest to pick up.
        EXPECT_EQ(MissionCliContext()->phaseBuffers[1].Count(), 0u);
    });
    // Equal priority goes on without cancelling.
    Manifest3(2, 9, 1);
    // Types 0 and 2 both have priority 3. DownloadWhenIdle is absent because the row of type 2
    // does not wait.
    EXPECT_EQ(D().calls, std::vector<std::string>{ "DownloadRequest 0 0x1" });
}

TEST_F(Manifest, LowPriorityManifestIsDroppedUnderTheLoadingScreen) {
    MapInfo(4, MISSION_MAP_OUTPOST);
    // Type 3 is held back by the loading screen while type 1 is not, as the two halves of this
    // test show.
    D().loadingScreen = true;
    Phase(1, { 1, 0, 3, 0, 0, 0 });
    Manifest3(3, 5, 1);
    EXPECT_TRUE(CallsOf("Download").empty());
    In([] {
        EXPECT_EQ(MissionCliGetManifestType(), MANIFEST_TYPES);
        EXPECT_EQ(MissionCliContext()->phaseBuffers[1].Count(), 0u);
    });
    Manifest3(1, 5, 1);
    // The 0 shows that the list sent for the dropped type-3 manifest was not carried over into
    // this one.
    EXPECT_EQ(CallsOf("DownloadRequest"), std::vector<std::string>{ "DownloadRequest 0 0x11" });
}

// Manifest data the client cannot take is logged and dropped; nothing
// asserts and the connection stays up.
TEST_F(Manifest, CorruptManifestsAreDropped) {
    struct Case {
        const char * name;
        unsigned mapKind;
        int phase; // -1: no phase message
        std::vector<uint8_t> data;
        unsigned type;
        unsigned mission;
        bool runsEmpty; // the manifest itself is sound and runs without the list
    };
    // The first two cases lose only their data: no phase is open, so the list is discarded and
    // type 2 runs with no files. The others are refused as a whole. In the cut list, 255 announces
    // four more bytes and only one follows.
    const Case cases[] = {
        { "phase 2", MISSION_MAP_OUTPOST, 2, { 1, 0, 3, 0, 0, 0 }, 2, 4, true },
        { "data without a phase", MISSION_MAP_OUTPOST, -1, { 1, 0, 3, 0, 0, 0 }, 2, 4, true },
        { "no map", MISSION_MAPS, 1, { 1, 0, 3, 0, 0, 0 }, 0, 4, false },
        { "type 4", MISSION_MAP_OUTPOST, 1, { 1, 0, 3, 0, 0, 0 }, 4, 4, false },
        { "mission 877", MISSION_MAP_OUTPOST, 1, { 1, 0, 3, 0, 0, 0 }, 0, 877, false },
        { "a cut list", MISSION_MAP_OUTPOST, 1, { 2, 0, 3, 0, 0, 0, 255, 1 }, 0, 4, false },
        { "one byte", MISSION_MAP_OUTPOST, 1, { 7 }, 0, 4, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        D().calls.clear();
        // Each case starts without a map, a phase or a running manifest; the "no map" case depends
        // on it.
        In([] { MissionCliResetContext(MissionCliContext()); });
        if (c.mapKind != MISSION_MAPS)
            MapInfo(4, c.mapKind);
        if (c.phase >= 0) {
            Phase((unsigned)c.phase, c.data);
        } else {
            // Built by hand because Phase would open a phase first.
            McMsgManifestData m = {};
            m.code = MS_MSG_MANIFEST_DATA;
            m.count = (uint32_t)c.data.size();
            std::memcpy(m.data, c.data.data(), c.data.size());
            Server(m);
        }
        // A marker value: finding the list empty afterwards proves that the request was made and
        // replaced it.
        D().downloads = { 1 };
        Manifest3(c.type, c.mission, 1);
        if (c.runsEmpty) {
            EXPECT_EQ(CallsOf("DownloadRequest"), std::vector<std::string>{ "DownloadRequest 0 0x1" });
            EXPECT_TRUE(D().downloads.empty());
            continue;
        }
        // A refused manifest must start nothing and must not become the current one.
        EXPECT_TRUE(CallsOf("DownloadRequest").empty());
        In([] { EXPECT_EQ(MissionCliGetManifestType(), MANIFEST_TYPES); });
        // The interface hears of the refusal at once.
        std::vector<Post> dropped = PostsOf(UI_MSG_MISSION_MANIFEST_DROPPED);
        ASSERT_FALSE(dropped.empty());
        // The refusal carries the type and mission as received, even when they are out of range.
        EXPECT_EQ(dropped.back().words, (std::vector<uint32_t>{ c.type, c.mission }));
    }
    // A version list naming mission 877 drops that entry only.
    McMsgVersions v = {};
    v.code = MS_MSG_MANIFEST_VERSIONS;
    v.count = 2;
    // The valid missions are 0 to 876, so 877 is the first one past the end.
    v.entries[0] = { 877, 1 };
    // Its stored version is 0, so version 1 is out of date and has to be requested.
    v.entries[1] = { 12, 1 };
    Server(v);
    std::vector<Sent> sent = Received();
    ASSERT_FALSE(sent.empty());
    // Only the last message is looked at, since the cases above may have sent others.
    EXPECT_EQ(sent.back().code, MC_MSG_REQUEST_MANIFEST);
    EXPECT_EQ(sent.back().Word(1), 12u);
}

TEST_F(Manifest, VersionsUpToDateAnswerWithTheMask) {
    MapInfo(4, MISSION_MAP_OUTPOST);
    McMsgVersions v = {};
    v.code = MS_MSG_MANIFEST_VERSIONS;
    v.count = 2;
    // Version 0 matches the zeros of a fresh cache, so both missions count as up to date and
    // nothing is queued.
    v.entries[0] = { 3, 0 };
    v.entries[1] = { 9, 0 };
    Server(v);
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, MC_MSG_MISSION_MASK);
    EXPECT_EQ(sent[0].Word(1), MISSION_MASK_BYTES);
    // The mask starts at byte 8, after the code and the size. Mission 3 is bit 3 of its first byte
    // and mission 9 is bit 1 of its second.
    EXPECT_EQ(sent[0].record[8], 0x08); // mission 3
    EXPECT_EQ(sent[0].record[9], 0x02); // mission 9
    EXPECT_EQ(sent[0].record.size(), sizeof(McMsgMask));

    // Out of date: the queue asks for each, oldest first, one per idle.
    v.entries[0] = { 3, 5 };
    v.entries[1] = { 9, 6 };
    Server(v);
    sent = Received();
    // Two missions are out of date, yet a single request goes out; the second waits for the idle
    // callback.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, MC_MSG_REQUEST_MANIFEST);
    EXPECT_EQ(sent[0].Word(1), 3u);
    // Type 3 is the type whose idle step goes on with the queue.
    Manifest3(3, 3, 5);
    RunIdle();
    sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Word(1), 9u);
    Manifest3(3, 9, 6);
    RunIdle();
    // With the queue empty, the idle step after the last manifest sends the mask instead of a
    // request.
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_MISSION_MASK });
    In([] { EXPECT_EQ(MissionCliGetMissionVersion(9), 6u); });
}

TEST_F(Manifest, ServerDataCannotGrowTheManifestTables) {
    MapInfo(4, MISSION_MAP_OUTPOST);
    Received();
    // A phase that never ends stops at the longest id list.
    Server(McMsgValue{ MS_MSG_MANIFEST_PHASE, 1 });
    McMsgManifestData d = {};
    d.code = MS_MSG_MANIFEST_DATA;
    d.count = sizeof(d.data);
    // Twenty records more than the limit needs, all of them valid by themselves, so only the cap
    // on the buffer can stop the growth.
    for (unsigned i = 0; i < MISSION_MANIFEST_PHASE_BYTES_MAX / sizeof(d.data) + 20; ++i)
        Server(d);
    In([] { EXPECT_EQ(MissionCliContext()->phaseBuffers[1].Count(), MISSION_MANIFEST_PHASE_BYTES_MAX); });
    // The same out-of-date missions sent again and again wait once each.
    McMsgVersions v = {};
    v.code = MS_MSG_MANIFEST_VERSIONS;
    v.count = 16;
    // Missions 3 and 4 in turn, eight times each within one list.
    for (unsigned i = 0; i < 16; ++i)
        v.entries[i] = { 3 + i % 2, 7 };
    for (unsigned i = 0; i < 50; ++i)
        Server(v);
    // Each list leaves one mission waiting. The first queues 3 and 4 and asks for 3, leaving 4;
    // the second adds 3 behind it and asks for 4, leaving 3; and so on.
    In([] { EXPECT_LE(MissionCliContext()->pendingMissions.Count(), 2u); });
}

// A cache file of the given chunks.
std::vector<uint8_t> CacheFile (unsigned type, uint64_t maskTime, uint32_t count, unsigned maskBytes, unsigned versionBytes, uint8_t maskByte0 = 0xff) {
    // The layout is written out here rather than through MissionCliSaveCache, so the reader is
    // tested on its own and each size can be made wrong separately.
    HRiff riff = RiffCreate(type);
    TArray<uint8_t> * c = RiffLockChunkWrite(riff, 0);
    c->ArrayAppend(reinterpret_cast<const uint8_t *>(&maskTime), 8);
    c->ArrayAppend(reinterpret_cast<const uint8_t *>(&count), 4);
    RiffUnlockChunkWrite(riff, 0);
    c = RiffLockChunkWrite(riff, 1);
    std::vector<uint8_t> mask(maskBytes, 0);
    // The default 0xff marks missions 0 to 7.
    if (maskBytes)
        mask[0] = maskByte0;
    c->ArrayAppend(mask.data(), maskBytes);
    RiffUnlockChunkWrite(riff, 1);
    c = RiffLockChunkWrite(riff, 2);
    std::vector<uint8_t> versions(versionBytes, 0);
    // Versions take four bytes each, low byte first, so byte 4 starts the entry of mission 1.
    if (versionBytes >= 8)
        versions[4] = 42; // mission 1
    c->ArrayAppend(versions.data(), versionBytes);
    RiffUnlockChunkWrite(riff, 2);
    TArray<uint8_t> bytes;
    RiffSave(riff, &bytes);
    HandleClose(riff);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(Manifest, CacheFileIsReadOnlyWhenWhole) {
    uint64_t now = 0;
    In([&now] { now = TimeGetFileTime(); });
    struct Case {
        const char * name;
        std::vector<uint8_t> file;
        bool loaded;
    };
    // The sizes are spelled out so that a change of layout fails here: 877 missions, a mask of 112
    // bytes and 877 * 4 = 3508 bytes of versions. Each bad case alters one thing; 3504 bytes, for
    // example, is one version short.
    const Case cases[] = {
        { "whole", CacheFile(4, now, 877, 112, 3508), true },
        { "another type", CacheFile(3, now, 877, 112, 3508), false },
        { "another count", CacheFile(4, now, 876, 112, 3508), false },
        { "a short mask", CacheFile(4, now, 877, 111, 3508), false },
        { "short versions", CacheFile(4, now, 877, 112, 3504), false },
        { "no container", std::vector<uint8_t>(40, 7), false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(MISSION_FILE_CACHE, c.file.data(), (unsigned)c.file.size());
        In([&c] {
            // Clears what the previous case loaded, so a refused file cannot pass for a good one
            // or the other way round.
            MissionCacheResetMemory(MissionCliContext());
            MissionCliLoadCache();
            EXPECT_EQ(MissionCliGetMissionVersion(1), c.loaded ? 42u : 0u);
            EXPECT_EQ(MissionCliGetMissionMask()[0], c.loaded ? 0xff : 0);
            // A whole file leaves the cache clean. After a refusal it is loaded but dirty, so the
            // next save replaces the bad file.
            EXPECT_EQ(MissionCliGetCacheFlags(), c.loaded ? MISSION_CACHE_FLAG_LOADED : MISSION_CACHE_FLAG_DIRTY | MISSION_CACHE_FLAG_LOADED);
        });
    }
}

TEST_F(Manifest, MaskAgeBoundary) {
    uint64_t now = 0;
    In([&now] { now = TimeGetFileTime(); });
    // An age equal to the limit keeps the mask; one unit more clears it.
    for (uint64_t age : { MISSION_MASK_MAX_AGE, MISSION_MASK_MAX_AGE + 1 }) {
        SCOPED_TRACE(age);
        std::vector<uint8_t> file = CacheFile(4, now - age, 877, 112, 3508);
        WriteFile(MISSION_FILE_CACHE, file.data(), (unsigned)file.size());
        In([age, now] {
            MissionCacheResetMemory(MissionCliContext());
            MissionCliLoadCache();
            bool cleared = age > MISSION_MASK_MAX_AGE;
            EXPECT_EQ(MissionCliGetMissionMask()[0], cleared ? 0 : 0xff);
            // An expired mask takes the current time, a kept one the time from the file. Comparing
            // with now exactly relies on the clock standing still between the two In calls.
            EXPECT_EQ(MissionCliContext()->cache.maskTime, cleared ? now : now - age);
            EXPECT_EQ(MissionCliGetCacheFlags() & MISSION_CACHE_FLAG_DIRTY, cleared ? MISSION_CACHE_FLAG_DIRTY : 0u);
            // The versions outlive the mask in both cases.
            EXPECT_EQ(MissionCliGetMissionVersion(1), 42u);
        });
    }
}

TEST_F(Manifest, SavedCacheGoldenLayout) {
    In([] {
        MissionCliLoadCache();
        // The first and the last mission, so both ends of the mask and of the version table are
        // checked.
        MissionCliSetMissionVersion(0, 0x01020304);
        MissionCliSetMissionVersion(876, 7);
        MissionCliSaveCache();
        EXPECT_EQ(MissionCliGetCacheFlags(), MISSION_CACHE_FLAG_LOADED);
    });
    std::string file = ReadFile(MISSION_FILE_CACHE);
    // Header, then chunks {id, size, data}: 0 (12), 1 (112), 2 (3508).
    ASSERT_EQ(file.size(), 5u + 8 + 12 + 8 + 112 + 8 + 3508);
    // The length is given because the fifth byte, 4, is the container type and not text. The
    // chunks start right after these five bytes.
    EXPECT_EQ(file.substr(0, 5), std::string("ffvh\x04", 5));
    auto word = [&file] (size_t at) {
        uint32_t v;
        std::memcpy(&v, file.data() + at, 4);
        return v;
    };
    EXPECT_EQ(word(5), 0u);
    EXPECT_EQ(word(9), 12u);
    // The data of chunk 0 starts at 13, after its id and size; the count follows the eight bytes
    // of mask time.
    EXPECT_EQ(word(13 + 8), 877u);
    size_t mask = 5 + 8 + 12;
    EXPECT_EQ(word(mask), 1u);
    EXPECT_EQ(word(mask + 4), 112u);
    EXPECT_EQ((uint8_t)file[mask + 8], 0x01); // mission 0
    // 876 / 8 is 109, and 876 & 7 is 4, which gives 0x10.
    EXPECT_EQ((uint8_t)file[mask + 8 + 109], 0x10); // mission 876
    size_t versions = mask + 8 + 112;
    EXPECT_EQ(word(versions), 2u);
    EXPECT_EQ(word(versions + 4), 3508u);
    EXPECT_EQ(word(versions + 8), 0x01020304u);
    // 4 * 876 = 3504, so this is the last word of the file.
    EXPECT_EQ(word(versions + 8 + 4 * 876), 7u);
    // Unchanged, nothing more is written.
    RemoveFile(MISSION_FILE_CACHE);
    // The version matches and the bit is set, so the cache stays clean and the save returns before
    // opening the file.
    In([] {
        MissionCliSetMissionVersion(0, 0x01020304);
        MissionCliSaveCache();
    });
    EXPECT_FALSE(HasFile(MISSION_FILE_CACHE));
}

TEST_F(Manifest, LanguageChangeClearsTheMask) {
    ConnectOk();
    Received();
    In([] {
        MissionCliLoadCache();
        MissionCliSetMissionVersion(5, 1);
        MissionCliSetTextLanguage(3);
        EXPECT_EQ(MissionCliGetMissionMask()[0], 0);
        // The version is the same as before, but the cleared bit must be set again.
        MissionCliSetMissionVersion(5, 1);
        // Refused before anything is sent or cleared, so bit 5 (0x20) is still there.
        MissionCliSetOtherLanguage(11);
        EXPECT_EQ(MissionCliGetMissionMask()[0], 0x20) << "language 11 is ignored";
        MissionCliSetOtherLanguage(2);
    });
    std::vector<Sent> sent = Received();
    // Two messages for three calls: the ignored language sends none.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, MC_MSG_TEXT_LANGUAGE);
    EXPECT_EQ(sent[0].Word(1), 3u);
    EXPECT_EQ(sent[1].code, MC_MSG_OTHER_LANGUAGE);
    EXPECT_EQ(sent[1].Word(1), 2u);
}

TEST_F(Manifest, StopAtTearDownSavesAndForgetsTheCache) {
    ConnectOk();
    MapInfo(4, MISSION_MAP_OUTPOST);
    // Leaves a download running, so the tear-down has something to cancel.
    Manifest3(3, 5, 1);
    In([] {
        // Makes the cache both loaded and dirty, the state in which a save really writes.
        MissionCliLoadCache();
        MissionCliSetMissionVersion(5, 3);
    });
    D().calls.clear();
    Notify(GcNetEventDisconnect{ GC_NET_EVENT_DISCONNECT, GC_DISCONNECT_CLIENT });
    EXPECT_EQ(CallsOf("Download"), (std::vector<std::string>{ "DownloadCancelWhenIdle", "DownloadCancelAll" }));
    In([] {
        // Dirty without loaded is the state after the reset: the memory is forgotten and cannot be
        // saved over the file.
        EXPECT_EQ(MissionCliGetCacheFlags(), MISSION_CACHE_FLAG_DIRTY);
        EXPECT_EQ(MissionCliGetMissionVersion(5), 0u);
        // Reading the file again brings version 3 back, which shows that the save ran before the
        // reset.
        MissionCliLoadCache();
        EXPECT_EQ(MissionCliGetMissionVersion(5), 3u);
    });
}

} // namespace
