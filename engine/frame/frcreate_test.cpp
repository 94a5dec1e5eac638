// Frame records, ids and lifetime; class stacks.
#include "engine/frame/frtest.h"

using namespace frtest;

namespace {

using Seqs = std::vector<std::string>;

class FrameLife : public FrameTest {};

// Entry 0 of the id table is reserved, so the root made before the test body takes 1 and the next
// frame 2. The root has no parent, which reads as id 0.
TEST_F(FrameLife, RootIsOneAndTheFirstFrameTwo) {
    EXPECT_EQ(m_root, 1u);
    EXPECT_EQ(Make(D), 2u);
    EXPECT_EQ(FrameGetParent(2), m_root);
    EXPECT_EQ(FrameGetParent(m_root), 0u);
}

TEST_F(FrameLife, DestroyedIdsAreReusedAfterTheReleaseLastFirst) {
    // The root holds 1, so the seven frames get 2 to 8, which puts 5 at ids[3] and 7 at ids[5].
    FrameId ids[7];
    for (FrameId & id : ids)
        id = Make(D);
    ASSERT_EQ(ids[3], 5u);
    ASSERT_EQ(ids[5], 7u);
    FrameDestroy(5);
    FrameDestroy(7);
    EXPECT_FALSE(FrameIsValid(5));
    EXPECT_FALSE(FrameIsValid(7));
    // Before the release the destroyed ids are not reused.
    EXPECT_EQ(Make(D), 9u);
    // The release pushes 5 and then 7 on the free stack, so 7 comes back first. With the stack
    // empty again the table has entries 0 to 9, and the next frame takes 10.
    CMsg::ReleaseIds();
    EXPECT_EQ(Make(D), 7u);
    EXPECT_EQ(Make(D), 5u);
    EXPECT_EQ(Make(D), 10u);
}

TEST_F(FrameLife, ValidityOfZeroStaleAndOutOfRangeIds) {
    EXPECT_FALSE(FrameIsValid(0));
    EXPECT_FALSE(FrameIsValid(1000));
    FrameId id = Make(D);
    EXPECT_TRUE(FrameIsValid(id));
    FrameDestroy(id);
    EXPECT_FALSE(FrameIsValid(id));
    // Destroying by a stale id does nothing, so callers need not check first. The getters below
    // assert instead.
    FrameDestroy(id); // silent
    FrameDestroyChildren(id);
    // The assertion text tells the two failures apart: 0 is caught by the check of the id itself,
    // a stale id by the one in CMsg::Lookup.
    EXPECT_EQ(AssertionOf([&] { FrameDestroy(0); }), "frameId");
    EXPECT_EQ(AssertionOf([&] { FrameGetChildId(id); }), "Validate(id)");
    EXPECT_EQ(AssertionOf([&] { FrameAssertValid(0); }), "frameId");
    EXPECT_EQ(AssertionOf([&] { FrameCheckRect(id, nullptr); }), "Validate(id)");
}

TEST_F(FrameLife, CreationBuildsTheStackAndSendsInOrder) {
    int param = 0;
    FrameId parent = Make(E);
    Log().clear();
    FrameId id = FrameCreate(parent, 0, 42, A, &param, nullptr);
    // Each entry is a procedure's letter and a message number. Init (5) and class query (4) run
    // from the top class A down to the base C, because the query is what names the next class.
    // Create (9) then runs from C up, so a class finds its bases ready. The notification goes to
    // the frame (47) and then to the parent E (46), and the created message (10) comes last, from
    // A down.
    EXPECT_EQ(Seq(), (Seqs{ "A5", "A4", "B5", "B4", "C5", "C4", "C9", "B9", "A9", "A47", "B47", "C47", "E46", "A10", "B10", "C10" }));
    EXPECT_EQ(FrameGetChildId(id), 42);
    // The class entries: deepest base first, each with the flags its
    // derived class declared.
    Frame * frame = CMsg::Lookup(id);
    ASSERT_EQ(frame->msg.m_classes.Count(), 3u);
    EXPECT_EQ(frame->msg.m_classes[0].proc, C);
    // The dispatchable bit is masked out to leave the declared flags: C carries the 0x20 that B
    // declared for it, B the 0x10 from A, and the top class A has none.
    EXPECT_EQ(frame->msg.m_classes[0].flags & ~CLASS_FLAG_DISPATCHABLE, 0x20u);
    EXPECT_EQ(frame->msg.m_classes[1].flags & ~CLASS_FLAG_DISPATCHABLE, 0x10u);
    EXPECT_EQ(frame->msg.m_classes[2].flags, CLASS_FLAG_DISPATCHABLE);
    // The create messages carry the flags before the bit, index 0 and the
    // class's own param (the base param left as it was).
    for (const Msg & m : Of(FRAME_MSG_CREATE)) {
        SCOPED_TRACE(m.proc);
        EXPECT_EQ(m.frameId, id);
        EXPECT_EQ(m.reserved, 0u);
        EXPECT_EQ(m.createParam, &param);
        EXPECT_EQ(m.classFlags, m.proc == "C" ? 0x20u : m.proc == "B" ? 0x10u
                                                                      : 0u);
    }
    // The class query and init concern no frame.
    for (const Msg & m : Of(FRAME_MSG_CLASS_QUERY))
        EXPECT_EQ(m.frameId, 0u);
    // The notification: created, raised by the frame with its child id.
    EXPECT_TRUE(frame->state.Test(FRAME_STATE_CREATED));
    // Testing with all bits set returns the whole state, so this also shows that no other bit was
    // set on the way.
    EXPECT_EQ(frame->state.Test(0xFFFFFFFF), FRAME_STATE_INITIAL | FRAME_STATE_CREATED);
}

TEST_F(FrameLife, ClassQueryChangesTheParamsAndStyleThatFollow) {
    // The hook is a lambda without captures, so it can only reach the value if it is static.
    static int s_baseParam;
    // This hook belongs to B. What B writes through baseParam is meant for the class below it: C
    // is created with s_baseParam while B still gets the caller's param.
    ScriptOf<1>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
            FrameClassQuery * query = static_cast<FrameClassQuery *>(msg);
            *query->baseParam = &s_baseParam;
            *query->style |= FRAME_STYLE_HIDDEN;
        }
        if (hdr.msgId == FRAME_MSG_CREATE) {
            // Hidden before the create messages.
            EXPECT_TRUE(hdr.style & FRAME_STYLE_HIDDEN);
            EXPECT_FALSE(FrameIsShown(hdr.frameId));
        }
        return false;
    };
    int param = 0;
    FrameId id = FrameCreate(0, 0, 0, A, &param, nullptr);
    // Create messages run from the base up, so index 0 is C and index 1 is B.
    std::vector<Msg> creates = Of(FRAME_MSG_CREATE);
    ASSERT_EQ(creates.size(), 3u);
    EXPECT_EQ(creates[0].createParam, &s_baseParam); // C
    EXPECT_EQ(creates[1].createParam, &param); // B
    EXPECT_EQ(FrameTestStyles(id, 0xFFFFFFFF), FRAME_STYLE_HIDDEN);
}

TEST_F(FrameLife, StyleBitsSetTheStateBeforeTheCreateMessages) {
    // The checks sit inside D's create message, since looking only after Make would not show that
    // the state was set this early.
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_CREATE) {
            EXPECT_FALSE(FrameIsShown(hdr.frameId));
            EXPECT_FALSE(FrameIsEnabled(hdr.frameId));
        }
        return false;
    };
    FrameId id = Make(D, 0, FRAME_STYLE_HIDDEN | FRAME_STYLE_DISABLED);
    EXPECT_FALSE(FrameIsShown(id));
    EXPECT_FALSE(FrameIsEnabled(id));
}

TEST_F(FrameLife, DestructionReachesChildrenLastFirstAndDepthFirst) {
    FrameId parent = Make(E, 0, 0, 1);
    FrameId first = Make(D, parent, 0, 11);
    FrameId grandchild = Make(D, first, 0, 111);
    FrameId second = Make(D, parent, 0, 12);
    Log().clear();
    FrameDestroy(parent);
    std::vector<std::string> seq;
    for (const Msg & m : Log())
        seq.push_back(m.proc + std::to_string(m.msgId) + ":" + std::to_string(m.frameId));
    auto at = [] (const char p[], uint32_t msg, FrameId id) { return std::string(p) + std::to_string(msg) + ":" + std::to_string(id); };
    // The parent is told first (47), then its last child goes. The second child notifies itself
    // and its parent, and having no children gets its destroy message (11) at once. The first
    // child is notified next, but its 11 waits until the grandchild has had its own. The parent's
    // 11 comes at the very end, when no child is left. The root above it logs nothing.
    EXPECT_EQ(seq, (Seqs{
                       at("E", 47, parent),
                       at("D", 47, second),
                       at("E", 46, parent),
                       at("D", 11, second),
                       at("D", 47, first),
                       at("E", 46, parent),
                       at("D", 47, grandchild),
                       at("D", 46, first),
                       at("D", 11, grandchild),
                       at("D", 11, first),
                       at("E", 11, parent),
                   }));
    for (FrameId id : { parent, first, grandchild, second })
        EXPECT_FALSE(FrameIsValid(id));
}

TEST_F(FrameLife, DestroyChildrenKeepsTheFrame) {
    FrameId parent = Make(E);
    Make(D, parent);
    Make(D, parent);
    // The same last-child loop as in a full destruction, but the frame itself is never marked as
    // being destroyed.
    FrameDestroyChildren(parent);
    EXPECT_TRUE(FrameIsValid(parent));
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0), 0u);
}

TEST_F(FrameLife, AFrameDestroyedByItsOwnHandlerWhileBeingDestroyed) {
    static FrameId s_parent;
    s_parent = Make(E);
    FrameId first = Make(D, s_parent);
    FrameId second = Make(D, s_parent);
    // The parent destroys itself when the second child tells it that it
    // goes: the inner destruction runs whole, the outer one stops.
    ScriptOf<4>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<FrameNotify *>(msg)->notifyId == FRAME_NOTIFY_DESTROYED)
            FrameDestroy(s_parent);
        return false;
    };
    Log().clear();
    // The outer call notifies the parent, then starts on the second child, whose notification
    // makes the hook destroy the parent again. That inner call finds both already marked, so it
    // sends no new notification; it finishes the second child and moves to the first, where the
    // hook fires once more. The innermost call removes what is left, and every outer one stops at
    // its Validate check.
    FrameDestroy(s_parent);
    for (FrameId id : { s_parent, first, second })
        EXPECT_FALSE(FrameIsValid(id));
    // Each frame got one destroy message; the parent one notification.
    EXPECT_EQ(Of(FRAME_MSG_DESTROY).size(), 3u);
    unsigned parentNotifies = 0;
    for (const Msg & m : Of(FRAME_MSG_NOTIFY))
        parentNotifies += m.frameId == s_parent;
    EXPECT_EQ(parentNotifies, 1u);
}

// A child's teardown that destroys an ancestor again, at any depth, leaves
// the ancestor to the destruction already under way: every frame goes and
// the destruction ends.
TEST_F(FrameLife, ATeardownThatDestroysAnAncestorAgainEnds) {
    static FrameId s_parent;
    s_parent = Make(E);
    FrameId child = Make(D, s_parent);
    FrameId grandchild = Make(D, child);
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_DESTROY && FrameIsValid(s_parent))
            FrameDestroy(s_parent);
        return false;
    };
    // The grandchild's destroy message calls for the parent again. That nested call walks down to
    // the grandchild, which is already being torn down and returns at once; as it is still valid
    // and still the last child, DestroyChild gives false at both levels. The nested call unwinds,
    // the grandchild finishes, and the first call goes on with the child, where the same happens
    // once more.
    FrameDestroy(s_parent);
    for (FrameId id : { s_parent, child, grandchild })
        EXPECT_FALSE(FrameIsValid(id));
    ScriptOf<3>().hook = nullptr;
}

TEST_F(FrameLife, CloseIsVetoedByTheFrameOrItsParent) {
    static uint32_t s_frameVeto, s_parentVeto;
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void * result, int32_t *) {
        // The result pointer of the close query is the veto that FrameCloseInternal starts at 0.
        if (hdr.msgId == FRAME_MSG_CLOSE_QUERY)
            *static_cast<uint32_t *>(result) = s_frameVeto;
        return false;
    };
    ScriptOf<4>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        FrameNotify * notify = static_cast<FrameNotify *>(msg);
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && notify->notifyId == FRAME_NOTIFY_CLOSE)
            *static_cast<uint32_t *>(notify->param) = s_parentVeto;
        return false;
    };
    FrameId parent = Make(E);
    FrameId child = Make(D, parent);

    s_frameVeto = 1;
    Log().clear();
    FrameClose(child);
    EXPECT_TRUE(FrameIsValid(child));
    EXPECT_EQ(Seq(), (Seqs{ "D7" })); // no close notification

    // The frame now agrees, so the notification reaches the parent, which sets the veto to 1 and
    // keeps the child alive.
    s_frameVeto = 0;
    s_parentVeto = 1;
    FrameClose(child);
    EXPECT_TRUE(FrameIsValid(child));

    s_parentVeto = 0;
    FrameClose(child);
    EXPECT_FALSE(FrameIsValid(child));
}

TEST_F(FrameLife, CreatedHandlerThatDestroysTheFrame) {
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_CREATED)
            FrameDestroy(hdr.frameId);
        return false;
    };
    FrameId id = Make(D);
    // FrameCreate read the id before it sent the message, so it returns a real id that is already
    // stale.
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(FrameIsValid(id));
}

TEST_F(FrameLife, NotifyHandlerThatDestroysTheNewFrame) {
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        // The hook fires for the created notification and again for the destroyed one that its own
        // FrameDestroy raises. The second, nested call sends no notification and completes the
        // destruction; the first then finds the id invalid and returns.
        if (hdr.msgId == FRAME_MSG_NOTIFY)
            FrameDestroy(hdr.frameId);
        return false;
    };
    FrameId parent = Make(E);
    Log().clear();
    FrameId id = Make(D, parent);
    EXPECT_FALSE(FrameIsValid(id));
    // Neither the parent's notification nor message 10 follows.
    EXPECT_EQ(Seq({ FRAME_MSG_CHILD_NOTIFY, FRAME_MSG_CREATED }), (Seqs{}));
}

// Class stacks.

class FrameClasses : public FrameTest {};

TEST_F(FrameClasses, InitOnceAndTermOnceWhenTheLastFrameGoes) {
    Make(D);
    Make(D);
    EXPECT_EQ(Seq({ FRAME_MSG_CLASS_INIT }), (Seqs{ "D5" }));
    EXPECT_EQ(IFrameClassRegistryCount(), 1u);
    // The root takes both frames with it. The frame count reaches zero, and that ends the registry
    // and sends the term message, once for the class although two frames used it.
    FrameDestroy(m_root);
    EXPECT_EQ(Seq({ FRAME_MSG_CLASS_TERM }), (Seqs{ "D6" }));
    EXPECT_EQ(IFrameClassRegistryCount(), 0u);
    // A later frame starts the registry again.
    m_root = IFrameRootCreate();
    Log().clear();
    Make(D);
    EXPECT_EQ(Seq({ FRAME_MSG_CLASS_INIT }), (Seqs{ "D5" }));
}

TEST_F(FrameClasses, TermGoesToEveryClassLastAddressFirst) {
    // One frame is enough to register three classes, since A brings in its bases B and C.
    Make(A);
    FrameDestroy(m_root);
    std::vector<FrameProc> procs = { A, B, C };
    // The addresses of the procedures are known only at run time, so the expected order is
    // computed by sorting them from high to low.
    std::sort(procs.begin(), procs.end(), [] (FrameProc x, FrameProc y) { return (uintptr_t)x > (uintptr_t)y; });
    Seqs expected;
    for (FrameProc p : procs)
        expected.push_back((p == A ? "A" : p == B ? "B"
                                                  : "C") +
            std::string("6"));
    EXPECT_EQ(Seq({ FRAME_MSG_CLASS_TERM }), expected);
    // m_root named a frame that is gone by now; a new root gives it a live one again.
    m_root = IFrameRootCreate();
}

TEST_F(FrameClasses, DefProcWalksDownAndEndsWithZero) {
    // The hook belongs to C, the bottom class, so FrameDefProc has no class left to call and
    // returns 0. Only message 100 is reported as handled; the others take their normal course.
    ScriptOf<2>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t * answer) {
        *answer = FrameDefProc(hdr, nullptr, nullptr);
        return hdr.msgId == 100;
    };
    FrameId id = Make(A);
    Log().clear();
    EXPECT_EQ(FrameSendMessage(id, 100, nullptr, nullptr), 0);
    EXPECT_EQ(Seq(), (Seqs{ "A100", "B100", "C100" }));
    std::vector<Msg> sent = Of(100);
    // The reserved field holds the index of the class being called: A sits at 2, B at 1 and C at
    // 0.
    EXPECT_EQ(sent[0].reserved, 2u);
    EXPECT_EQ(sent[1].reserved, 1u);
    EXPECT_EQ(sent[2].reserved, 0u);
    EXPECT_EQ(sent[1].classFlags & ~CLASS_FLAG_DISPATCHABLE, 0x10u);
}

TEST_F(FrameClasses, SendsDuringCreateAndDestroyReachTheClassesThatAreReady) {
    // B sends message 100 to its own frame while it is being created and again while it is being
    // destroyed. C, hooked below, answers it and ends the walk.
    ScriptOf<1>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_CREATE || hdr.msgId == FRAME_MSG_DESTROY)
            FrameSendMessage(hdr.frameId, 100, nullptr, nullptr);
        return false;
    };
    ScriptOf<2>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) { return hdr.msgId == 100; };
    FrameId id = Make(A);
    // While created: B is the highest class created; A is not yet.
    EXPECT_EQ(Seq({ 100 }), (Seqs{ "B100", "C100" }));
    Log().clear();
    FrameDestroy(id);
    // While destroyed: A is gone, B has not yet been destroyed.
    EXPECT_EQ(Seq({ 100, FRAME_MSG_DESTROY }), (Seqs{ "A11", "B11", "B100", "C100", "C11" }));
}

TEST_F(FrameClasses, AddAndRemoveTheTopClass) {
    FrameId id = Make(D);
    Log().clear();
    unsigned index = FrameAddClass(id, E, 0x5);
    // D keeps slot 0 and E goes on top at 1. Only init and create are sent: no class query asks E
    // for a base of its own.
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Seq(), (Seqs{ "E5", "E9" }));
    EXPECT_EQ(Of(FRAME_MSG_CREATE)[0].createParam, nullptr);
    EXPECT_TRUE(FrameHasClass(id, E));
    Log().clear();
    FrameSendMessage(id, 100, nullptr, nullptr);
    EXPECT_EQ(Seq(), (Seqs{ "E100", "D100" }));
    // Only the top entry can be removed. Index 0 is D with E above it, so the call fails.
    EXPECT_EQ(AssertionOf([&] { FrameRemoveClass(id, 0); }), "index == m_classes.Count() - 1");
    Log().clear();
    FrameRemoveClass(id, index);
    EXPECT_EQ(Seq(), (Seqs{})); // no destroy message
    EXPECT_FALSE(FrameHasClass(id, E));
    EXPECT_EQ(CMsg::Lookup(id)->msg.m_classes.Count(), 1u);
}

TEST_F(FrameClasses, SetClassReplacesAndChecksTheSlot) {
    // D leaves a non-null param in its slot on creation, which is what the first FrameSetClass
    // below runs into.
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_CREATE)
            *hdr.param = (void *)1;
        if (hdr.msgId == FRAME_MSG_DESTROY)
            *hdr.param = nullptr;
        return false;
    };
    FrameId id = Make(D);
    EXPECT_EQ(AssertionOf([&] { FrameSetClass(id, 0, E, 0); }), "!m_classes[index].param");
    // Cleared by hand, as a slot that still holds a param must not change its class. The
    // replacement then sends D its destroy message before E gets init and create.
    CMsg::Lookup(id)->msg.m_classes[0].param = nullptr;
    Log().clear();
    FrameSetClass(id, 0, E, 0);
    EXPECT_EQ(Seq(), (Seqs{ "D11", "E5", "E9" }));
    EXPECT_EQ(AssertionOf([&] { FrameSetClass(id, 1, D, 0); }), "index < m_classes.Count()");
    // A null procedure is skipped by every send.
    FrameSetClass(id, 0, nullptr, 0);
    Log().clear();
    EXPECT_EQ(FrameSendMessage(id, 100, nullptr, nullptr), 0);
    EXPECT_EQ(Seq(), (Seqs{}));
}

TEST_F(FrameClasses, SetClassFlagsChangesEveryEntryOfTheProcedure) {
    FrameId id = Make(D);
    FrameAddClass(id, E, 0x3);
    FrameAddClass(id, D, 0x3);
    // Sets 0x8 and clears 0x1 on both D entries. The first had neither bit and ends with 0x8; the
    // last goes from 0x3 to 0x2 and then 0xA. E, between them, keeps 0x3.
    FrameSetClassFlags(id, D, 0x8, 0x1);
    TArray<FrameClass> & classes = CMsg::Lookup(id)->msg.m_classes;
    EXPECT_EQ(classes[0].flags, 0x8u | CLASS_FLAG_DISPATCHABLE);
    EXPECT_EQ(classes[1].flags, 0x3u | CLASS_FLAG_DISPATCHABLE);
    EXPECT_EQ(classes[2].flags, 0xAu | CLASS_FLAG_DISPATCHABLE);
    // The dispatchable bit is not the caller's to change: asking to set it or to clear it fails,
    // and so does a null procedure.
    EXPECT_EQ(AssertionOf([&] { FrameSetClassFlags(id, D, CLASS_FLAG_DISPATCHABLE, 0); }), "!(set & CLASS_FLAG_DISPATCHABLE)");
    EXPECT_EQ(AssertionOf([&] { FrameSetClassFlags(id, D, 0, CLASS_FLAG_DISPATCHABLE); }), "!(clear & CLASS_FLAG_DISPATCHABLE)");
    EXPECT_EQ(AssertionOf([&] { FrameSetClassFlags(id, nullptr, 0, 0); }), "subclassFrameProc");
}

TEST_F(FrameClasses, AProcedureNamingItselfAsItsBaseIsFatal) {
    // D names itself as its base, so following the bases would never reach an end. The process
    // exits with code 1 instead, which is why this is a death test.
    ScriptOf<3>().base = D;
    EXPECT_EXIT(Make(D), testing::ExitedWithCode(1), "");
}

} // namespace
