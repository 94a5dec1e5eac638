/*
 * Tests preloading through its public call, with model files written for each test. Processed
 * stores a file and its processed stream, and Made then repeats the request until the model is
 * there. The two tests cover requests that have nothing to wait for and the limit on made models,
 * which is applied when the model clock advances.
 */
#include "engine/model/mdlpreload.h"

#include "engine/model/mdlbloat.h"
#include "engine/model/mdltestmodel.h"
#include "engine/model/model.h"

#include <gtest/gtest.h>

namespace {

class MdlPreloadTest : public MdlModelTest {
protected:
    void TearDown () override {
        // Preloaded models are released before the base fixture takes its own state down.
        IMdlPreloadDestroyAll();
        MdlModelTest::TearDown();
    }
    // A model file with its processed stream written.
    void Processed (FileId id) {
        ModelFile file;
        Store(id, file);
        const std::vector<uint8_t> bytes = file.Pack();
        ASSERT_TRUE(ModelBloatFile(id, (unsigned)bytes.size(), bytes.data(), nullptr));
    }
    // Waits, with a deadline, for a preload to be made.
    bool Made (FileId id) {
        for (int i = 0; i < 2000; ++i) {
            if (ModelPreload(IdPath(id).c_str()))
                return true;
            Sleep(1);
        }
        return false;
    }
};

TEST_F(MdlPreloadTest, NothingToWaitFor) {
    EXPECT_TRUE(ModelPreload(L"c:\\models\\plain.mdl"));
    // No processed stream.
    ModelFile file;
    Store(0x7401, file);
    EXPECT_TRUE(ModelPreload(IdPath(0x7401).c_str()));
    // Already cached.
    Processed(0x7402);
    HModel model = Create(0x7402);
    EXPECT_TRUE(ModelPreload(IdPath(0x7402).c_str()));
    EXPECT_EQ(IMdlPreloadCount(), 0u);
    HandleClose(model);
}

TEST_F(MdlPreloadTest, MadeModelsStayAndTheOldestGoPastTheLimit) {
    for (FileId id = 0x7410; id < 0x7410 + 40; ++id)
        Processed(id);
    for (FileId id = 0x7410; id < 0x7410 + 40; ++id)
        ASSERT_TRUE(Made(id)) << id;
    EXPECT_EQ(IMdlPreloadCount(), 40u);
    EXPECT_EQ(IModelCount(), 40u);
    // The first is asked for again: it is the most recent now.
    EXPECT_TRUE(ModelPreload(IdPath(0x7410).c_str()));
    // The trim happens in the clock step, not in ModelPreload, so all 40 were still there above.
    ModelAdvanceTime(0);
    EXPECT_EQ(IMdlPreloadCount(), 32u);
    EXPECT_TRUE(IMdlPreloadHas(0x7410));
    // Ids 0x7411 to 0x7418 are the eight oldest, since 0x7410 was just renewed.
    for (FileId id = 0x7411; id < 0x7411 + 8; ++id)
        EXPECT_FALSE(IMdlPreloadHas(id)) << id;
    EXPECT_TRUE(IMdlPreloadHas(0x7419));
    EXPECT_EQ(IModelCount(), 32u);
}

} // namespace
