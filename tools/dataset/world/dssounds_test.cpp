// The data set's sounds through the sound engine (on its mute device):
// the MP3 files the data set's script encodes (ctest makes the data set
// first, into ZQ_TEST_DIR/files), stored in an archive and played by their
// id paths as the map and the characters name them.
#include "tools/dataset/dsfiles.h"

#include "engine/sound/soundtestenv.h"

#include "base/rtl/exe/filetestutil.h"

#include <cstdio>

namespace {

std::vector<uint8_t> ReadDataSetFile (FileId id) {
    const char * dir = getenv("ZQ_TEST_DIR");
    if (!dir)
        return {};
    char path[1024];
    snprintf(path, sizeof path, "Z:%s/files/%08x", dir, (unsigned)id);
    std::vector<uint8_t> bytes;
    if (FILE * f = fopen(path, "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        fclose(f);
    }
    return bytes;
}

class DsSoundTest : public sndtest::SoundEngine {
protected:
    CFileTestDir m_dir{ L"dssounds" };
    HArchive m_archive = nullptr;
    void SetUp () override {
        if (ReadDataSetFile(DS_MAP_START).empty())
            GTEST_SKIP() << "no data set in ZQ_TEST_DIR/files: run through ctest, which makes it";
        if (ReadDataSetFile(DS_MUSIC).empty())
            GTEST_SKIP() << "the data set has no sounds: lame was not installed when it was made";
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        for (const DsSignal & s : DsWorldSignals()) {
            const std::vector<uint8_t> bytes = ReadDataSetFile(s.id);
            HFile file = FileOpenIdStream(nullptr, s.id, 0, FILE_OPEN_WRITE, nullptr);
            ASSERT_TRUE(file);
            EXPECT_TRUE(FileWrite(file, bytes.data(), (unsigned)bytes.size()));
            EXPECT_TRUE(FileClose(file));
        }
        sndtest::SoundEngine::SetUp();
    }
    void TearDown () override {
        if (!m_archive)
            return;
        sndtest::SoundEngine::TearDown();
        FileTestCloseArchive(m_archive);
    }
    HSound PlayFile (FileId id, uint32_t flags) {
        HSound sound = SndPlay(DsIdPath(id).c_str(), flags);
        Settle();
        return sound;
    }
};

} // namespace

// The footsteps decode whole (a quarter second of 22.05 kHz mono each)
// and end; the ambient loop plays on past its length.
TEST_F(DsSoundTest, FootstepsPlayOnceAndTheAmbientLoops) {
    for (FileId id : { DS_SOUND_STEP, DS_SOUND_STEP + 1 }) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        HSound step = PlayFile(id, SND_TYPE_EFFECT);
        ASSERT_TRUE(step);
        EXPECT_TRUE(SndIsPlaying(step));
        EXPECT_GE(SndGetStat(3), 22050u / 4 * 2);
        for (int i = 0; i < 10; ++i)
            Advance(100);
        EXPECT_FALSE(SndIsPlaying(step));
        HandleClose(step);
    }
    HSound ambient = PlayFile(DS_SOUND_AMBIENT, SND_TYPE_BACKGROUND | SND_FLAG_LOOPING);
    ASSERT_TRUE(ambient);
    for (int i = 0; i < 80; ++i)
        Advance(100);
    EXPECT_TRUE(SndIsPlaying(ambient));
    HandleClose(ambient);
}

TEST_F(DsSoundTest, TheMusicIsStreamed) {
    HSound music = PlayFile(DS_MUSIC, SND_TYPE_MUSIC);
    ASSERT_TRUE(music);
    Advance(10);
    EXPECT_TRUE(SndIsPlaying(music));
    EXPECT_EQ(SndGetStat(1), 1u);
    SndStop(music, 0);
    HandleClose(music);
}
