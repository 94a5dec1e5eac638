// Effect models: spawned once downloaded, in the order they came; the
// waiting list bounded; forgotten with their owner or target; and how the
// file and the mode place them.
#include "zq/agentview/aveffect.h"

#include "zq/agentview/avghost.h"

#include "zq/agentview/test/avrecordtest.h"

#include "base/rtl/exe/filetestutil.h"

#include <string>

using namespace avtest;

namespace {

// Drives AvEffectSubmit and the waiting list against test doubles for models and agents. The
// doubles decide which files are missing, and the tests read the results from the ghost count, the
// pending count and the recorded links.
class Effect : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        AvTriggerClockReset();
    }
    void TearDown () override {
        // The waiting list is a global of the effect code, so entries left by one test would be
        // spawned or counted in the next.
        AvEffectShutdown();
        AvGhostClearAll();
        AvTriggerClearAll();
        AvActionPoolsClear();
        AgentView::TearDown();
    }
    // Owner 0 has no view, which is fine here because AV_EFFECT_AT_POINT needs none. The ghost
    // lives 5 seconds and plays sequence 1.
    static AvEffectModel AtPoint (FileId file, const MathVec3 & point, AgentId owner = 0) {
        return { owner, 5, file, nullptr, AV_EFFECT_AT_POINT, 1, 0, 0, point, 0, 0 };
    }
    static unsigned Links (HModel model) { return (unsigned)ModelRecordOf(model)->m_linkCount; }
};

TEST_F(Effect, ModelsWaitForTheirFilesAndComeInOrder) {
    const FileId a = ModelFileStoreId({}), b = ModelFileStoreId({});
    ModelDoubleSetMissing(ModelFileName(a), true);
    ModelDoubleSetMissing(ModelFileName(b), true);
    EXPECT_EQ(AvEffectSubmit(AtPoint(a, { 1, 0, 0 })), nullptr);
    EXPECT_EQ(AvEffectSubmit(AtPoint(b, { 2, 0, 0 })), nullptr);
    EXPECT_EQ(AvEffectSubmit(AtPoint(a, { 3, 0, 0 })), nullptr);
    EXPECT_EQ(AvEffectPendingCount(), 3u);
    AvEffectUpdatePending();
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    // Each waiting one asks for its file every frame.
    EXPECT_EQ(ModelDoublePreloads(ModelFileName(a)), 4u);
    // File b's entry sits between the two of a, so this update must step over a missing one, erase
    // from the middle and leave two waiting.
    ModelDoubleSetMissing(ModelFileName(b), false);
    AvEffectUpdatePending();
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    EXPECT_EQ(AvEffectPendingCount(), 2u);
    ModelDoubleSetMissing(ModelFileName(a), false);
    AvEffectUpdatePending();
    EXPECT_EQ(AvGhostActiveCount(), 3u);
    EXPECT_EQ(AvEffectPendingCount(), 0u);
    // A file that is there, or a plain name, spawns at once.
    EXPECT_NE(AvEffectSubmit(AtPoint(a, { 4, 0, 0 })), nullptr);
    const std::wstring name = ModelFileStore({});
    // Id 0 makes the submit take the name, which skips both the preload and the waiting list.
    AvEffectModel plain = AtPoint(0, { 5, 0, 0 });
    plain.fileName = name.c_str();
    AvGhost * g = AvEffectSubmit(plain);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->position.x, 5);
    CLogCapture log;
    EXPECT_EQ(AvEffectSubmit(AtPoint(0, {})), nullptr);
    EXPECT_TRUE(log.Contains("Effect model without a file refused"));
}

TEST_F(Effect, AtMostTheBoundWaitAndTheOldestGoes) {
    const FileId missing = ModelFileStoreId({});
    ModelDoubleSetMissing(ModelFileName(missing), true);
    CLogCapture log;
    // The bound is included in the loop, so 257 are submitted and exactly one, the first, has to
    // go.
    for (unsigned i = 0; i <= AV_EFFECTS_PENDING_MAX; ++i)
        AvEffectSubmit(AtPoint(missing, { (float)i, 0, 0 }));
    EXPECT_EQ(AvEffectPendingCount(), AV_EFFECTS_PENDING_MAX);
    EXPECT_TRUE(log.Contains("still waiting for its file: dropped"));
    // The rest are spawned once the file comes.
    ModelDoubleSetMissing(ModelFileName(missing), false);
    AvEffectUpdatePending();
    EXPECT_EQ(AvGhostActiveCount(), AV_EFFECTS_PENDING_MAX);
}

TEST_F(Effect, WaitingModelsGoWithTheirOwnerOrTarget) {
    AddWithModel(2, 100, 100);
    AddWithModel(3, 200, 100);
    const FileId missing = ModelFileStoreId({});
    ModelDoubleSetMissing(ModelFileName(missing), true);
    AvEffectModel owned = AtPoint(missing, {}, 2);
    // Without an owner, this entry can only be removed through its target, so the two destroyed
    // agents test the two halves of the match separately.
    AvEffectModel aimed = AtPoint(missing, {}, 0);
    aimed.target = 3;
    AvEffectSubmit(owned);
    AvEffectSubmit(aimed);
    // Has neither owner nor target, and is the one left at the end.
    AvEffectSubmit(AtPoint(missing, {}, 0));
    ManagerDestroyAgent(ManagerFindAgent(2));
    EXPECT_EQ(AvEffectPendingCount(), 2u);
    ManagerDestroyAgent(ManagerFindAgent(3));
    EXPECT_EQ(AvEffectPendingCount(), 1u);
}

TEST_F(Effect, TheFileAndTheModePlaceTheModel) {
    // One row is one effect owned by agent 2. The mode is the caller's wish, the file flags, data
    // flags and data id belong to the model file, and the last three members are what must come of
    // them.
    struct Case {
        const char * what;
        uint32_t mode;
        uint32_t fileFlags;
        uint32_t dataFlags;
        uint32_t dataId;
        AgentId target;
        bool ghost;
        uint32_t ghostFlags; // expected among the ghost's
        unsigned links;
    };
    // Target 3 is made valid in the loop below, while 9 is never set up and stands for an agent
    // that is gone. The 0x2 in the first row is the flag Spawn adds by itself.
    const Case cases[] = {
        { "on the agent", 0, 0, 0, 0, 0, true, 0x2, 0 },
        { "following", AV_EFFECT_FOLLOW, 0, 0, 0, 0, true, GHOST_FLAG_FOLLOW_AGENT, 0 },
        { "following by its data", 0, 0, 0x10, 0, 0, true, GHOST_FLAG_FOLLOW_AGENT, 0 },
        { "a beam to a live target", 0, 0x200, 0, 0, 3, true, GHOST_FLAG_BEAM | GHOST_FLAG_FOLLOW_AGENT, 0 },
        { "facing a live target", 0, 0, 0x20, 0, 3, true, GHOST_FLAG_AIM, 0 },
        { "no face for a target gone", 0, 0, 0x20, 0, 9, true, 0, 0 },
        { "attached at its key", AV_EFFECT_ATTACH, 0, 0, 0x77, 0, false, 0, 1 },
        { "attached twice by the pair key", AV_EFFECT_ATTACH, 0, 0, AV_EFFECT_KEY_PAIR, 0, false, 0, 2 },
        { "a beam never attaches", AV_EFFECT_ATTACH, 0x200, 0, 0x77, 0, true, GHOST_FLAG_FOLLOW_AGENT, 0 },
        { "no key, no attachment", AV_EFFECT_ATTACH, 0, 0, 0, 0, true, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // The owner's model has the attachment points of the keys.
        AvAgent * owner = Add(2, 100, 100);
        TestModel body;
        for (uint32_t key : { 0x77u, AV_EFFECT_KEY_PAIR_FIRST, AV_EFFECT_KEY_PAIR_SECOND })
            body.attachmentKeys.push_back(key);
        HModel bodyModel = ModelFileCreate(body);
        owner->SetModel(bodyModel);
        HandleClose(bodyModel);
        // Set again for each case, because the reset at the end of the loop clears the agent
        // doubles.
        AgentDouble(3).point = { 300, 100, 0, 0 };
        TestModel file;
        file.fileFlags = c.fileFlags;
        file.dataId = c.dataId;
        const FileId id = ModelFileStoreId(file);
        ModelDoubleSetDataFlags(ModelFileName(id), c.dataFlags);
        AvEffectModel e = { 2, 5, id, nullptr, c.mode, 1, 0, 0, {}, c.target, 0 };
        AvGhost * g = AvEffectSubmit(e);
        // An attached model gives no ghost, so null is the expected result in those rows and the
        // link count below tells it from a failure.
        EXPECT_EQ(g != nullptr, c.ghost);
        if (g) {
            EXPECT_EQ(g->flags & c.ghostFlags, c.ghostFlags);
            // Masking with 0 passes for any flags, so a row that expects none checks instead that
            // the ghost neither follows, aims nor beams.
            if (!c.ghostFlags) {
                EXPECT_FALSE(g->flags & (GHOST_FLAG_FOLLOW_AGENT | GHOST_FLAG_AIM | GHOST_FLAG_BEAM));
            }
            // The effect's own point is zero, so an x of 100 shows that the ghost took its place
            // from the owner.
            EXPECT_EQ(g->position.x, 100);
        }
        EXPECT_EQ(Links(owner->GetModel()), c.links);
        AvGhostClearAll();
        // The owner goes before the next case adds agent 2 again with a fresh body, whose link
        // count starts anew.
        ManagerDestroyAgent(owner);
        AgentDoubleReset();
    }
}

TEST_F(Effect, ScaledByTheOwnersRadius) {
    AddWithModel(2, 100, 100);
    AvEffectModel e = { 2, 5, ModelFileStoreId({}), nullptr, AV_EFFECT_SCALE, 1, 0, 0, {}, 0, 0 };
    AvGhost * g = AvEffectSubmit(e);
    ASSERT_NE(g, nullptr);
    // The owner's radius is 20 here, so the scale is 20 / 14, about 1.43.
    EXPECT_FLOAT_EQ(ModelGetScale(g->model), 20 / 14.0f);
    // Without a view of its owner, only a model at a point is spawned.
    e.owner = 8;
    // Agent 8 was never added, so Spawn finds no owner and refuses, although the file is there.
    EXPECT_EQ(AvEffectSubmit(e), nullptr);
    e.mode = AV_EFFECT_AT_POINT;
    EXPECT_NE(AvEffectSubmit(e), nullptr);
}

} // namespace
