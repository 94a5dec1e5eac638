// The loopback game server's list of maps ("maps.txt"): good lines are
// kept, each damaged one is refused with a log line, and the list has its
// bounds.
#include "zq/netsrv/gcsrv.h"

#include "base/rtl/exe/filetestutil.h"

#include <string>

namespace {

class Maps : public testing::Test {
protected:
    GcSrv * m_srv = nullptr;
    void SetUp () override {
        m_srv = GcSrvStart(0, GC_SRV_ANSWER);
        ASSERT_TRUE(m_srv);
    }
    void TearDown () override {
        if (m_srv)
            GcSrvStop(m_srv);
    }
};

TEST_F(Maps, GoodLinesAreKeptAndDamagedOnesRefused) {
    struct Case {
        const char * text;
        unsigned kept;
        const char * logged; // null: nothing refused
    };
    const Case cases[] = {
        { "", 0, nullptr },
        { "# only a comment\n\n   \n", 0, nullptr },
        { "126 327681 327690 327691\n210 327682\n", 2, nullptr },
        { "126 327681 # the start map\r\n", 1, nullptr },
        { "126\n", 0, "no map file id" },
        { "126 0\n", 0, "names no file" },
        { "126 2147483648\n", 0, "names no file" },
        { "126 12 -4\n", 0, "no decimal number" },
        { "126 12x\n", 0, "no decimal number" },
        { "126 99999999999\n", 0, "no decimal number" },
        { "877 12\n", 0, "past the missions" },
        { "126 12\n126 13\n210 14\n", 2, "listed twice" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.text);
        CLogCapture log;
        EXPECT_EQ(GcSrvSetMaps(m_srv, c.text), c.kept);
        if (c.logged)
            EXPECT_TRUE(log.Contains(c.logged));
        else
            EXPECT_FALSE(log.Contains("refused"));
    }
}

TEST_F(Maps, TheListHasItsBounds) {
    std::string text;
    for (unsigned m = 1; m <= 70; ++m)
        text += std::to_string(m) + " " + std::to_string(1000 + m) + "\n";
    CLogCapture log;
    EXPECT_EQ(GcSrvSetMaps(m_srv, text.c_str()), 64u);
    EXPECT_TRUE(log.Contains("more than 64 maps"));
    // A map of more files than a manifest may list.
    std::string files = "126 12";
    for (unsigned f = 0; f < 4097; ++f)
        files += " " + std::to_string(100 + f);
    EXPECT_EQ(GcSrvSetMaps(m_srv, files.c_str()), 0u);
    EXPECT_TRUE(log.Contains("more files than a map may list"));
    // A folder without the list (here: none) serves no maps.
    CFileTestDir dir(L"gcsrvmaps");
    EXPECT_EQ(GcSrvReadMaps(m_srv, dir.Path(L"none").c_str()), 0u);
    EXPECT_TRUE(log.Contains("no maps.txt"));
}

} // namespace
