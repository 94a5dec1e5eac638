// The creation context: appearance words per chapter, sex and profession,
// the choice lists, and the throttled profession and colour requests.
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/uitest.h"

#include "zq/char/cli/charappear.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/main/standin/compositestandin.h"

#include <memory>
#include <set>
#include <vector>

namespace {

// The private broadcasts in the order they came, with their first word.
struct Heard {
    uint32_t msgId;
    // Holds 0 when the broadcast came without a record, so a 0 here can also be a real first word,
    // such as chapter index 0.
    uint32_t value;
};
// Shared between the frame procedure, which has no access to the fixture, and the tests. SetUp
// empties it, and a test that wants to count from a later point clears it again.
std::vector<Heard> s_heard;

int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // The loop takes in the whole id range up to CR_MSG_STATE_CHANGED, including 0x20000007,
        // which has no named message. Without these subscriptions the procedure would record
        // nothing and the counts would stay 0.
        for (uint32_t id = CR_MSG_APPEARANCE_CHANGED; id <= CR_MSG_STATE_CHANGED; ++id)
            FrameSubscribe(hdr.frameId, id);
        return 0;
    }
    if (hdr.msgId >= CR_MSG_APPEARANCE_CHANGED && hdr.msgId <= CR_MSG_STATE_CHANGED) {
        // Only the first 32-bit word is copied, and at once, so nothing kept in the list points
        // into the sender's record.
        s_heard.push_back({ hdr.msgId, msg ? *static_cast<const uint32_t *>(msg) : 0 });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Each test gets a new context in PvE mode and a listening frame. Work on the context goes through
// In, and Pass lets time go by between two such steps, which is how the tests step over the
// request intervals.
class Context : public uitest::Interface {
protected:
    std::unique_ptr<CrContext> m_ctx;
    FrameId m_listener = 0;

    void SetUp () override {
        uitest::Interface::SetUp();
        In([&] {
            // The listener exists before the context, so it is already subscribed when the first
            // changes are made.
            m_listener = FrameCreate(UiGetRootFrame(), 0, 400, ListenerProc, nullptr, nullptr);
            m_ctx = std::make_unique<CrContext>(0);
            m_ctx->SetPveMode();
        });
        // Drops whatever the construction and the mode change broadcast, so that every test counts
        // from zero.
        s_heard.clear();
    }
    void TearDown () override {
        In([&] {
            m_ctx.reset();
            FrameDestroy(m_listener);
            // The part counts outlive the fixture, so counts set by one test would otherwise
            // change the lists the next one sees.
            CompositeStandinResetPartCounts();
        });
        uitest::Interface::TearDown();
    }
    unsigned Count (uint32_t msgId) const {
        unsigned n = 0;
        // The comparison adds 1 or 0, so the loop counts the matching records.
        for (const Heard & h : s_heard)
            n += h.msgId == msgId;
        return n;
    }
    // The first profession request goes out and its answer comes back.
    void Confirm (unsigned profession) {
        In([&] { m_ctx->SetProfession(profession); });
    }
};

// The words are stored by chapter, sex and profession, so changing the sex selects another word
// and leaves the first untouched.
TEST_F(Context, EachSexKeepsItsOwnAppearance) {
    In([&] {
        m_ctx->SetSex(0);
        m_ctx->SetProperty(CHAR_APPEARANCE_HAIR_STYLE, 2);
        // -8 is the lowest height, so this also shows that the sign survives packing and
        // unpacking.
        m_ctx->SetProperty(CHAR_APPEARANCE_HEIGHT, -8);
        const uint32_t first = m_ctx->GetAppearance();
        m_ctx->SetSex(1);
        m_ctx->SetProperty(CHAR_APPEARANCE_HAIR_STYLE, 5);
        // Reads the word of the sex that is not selected, which must not depend on the current
        // selection.
        EXPECT_EQ(m_ctx->GetAppearanceForSex(0), first);
        m_ctx->SetSex(0);
        EXPECT_EQ(m_ctx->GetAppearance(), first);
        EXPECT_EQ(m_ctx->GetProperty(CHAR_APPEARANCE_HEIGHT), -8);
        EXPECT_EQ(m_ctx->GetPropertyIndex(CHAR_APPEARANCE_HAIR_STYLE), 2);
    });
}

TEST_F(Context, ChangesBroadcastOnlyWhenTheyChangeSomething) {
    In([&] {
        // Brings the face to a known choice whatever word the context started with, so the same
        // call after the clear is certain to change nothing.
        m_ctx->SetProperty(CHAR_APPEARANCE_FACE, 1);
        s_heard.clear();
        m_ctx->SetProperty(CHAR_APPEARANCE_FACE, 1);
        // Silence here also means that SetPveMode has already moved the state from CR_STATE_NONE
        // to the chapter page.
        m_ctx->SetState(CR_STATE_CHAPTER);
        m_ctx->SetFlags(0);
        EXPECT_TRUE(s_heard.empty());
        m_ctx->SetProperty(CHAR_APPEARANCE_FACE, 2);
        m_ctx->SetState(CR_STATE_SEX);
        m_ctx->SetFlags(CR_FLAG_SHOW_HEAD);
        m_ctx->SetFlags(CR_FLAG_SHOW_HEAD);
    });
    // Four calls give three broadcasts, because the second SetFlags finds its bit already set. The
    // check is an ASSERT since the lines after it index the list.
    ASSERT_EQ(s_heard.size(), 3u);
    EXPECT_EQ(s_heard[0].msgId, CR_MSG_APPEARANCE_CHANGED);
    EXPECT_EQ(s_heard[0].value, CHAR_APPEARANCE_FACE);
    EXPECT_EQ(s_heard[1].msgId, CR_MSG_STATE_CHANGED);
    EXPECT_EQ(s_heard[2].msgId, CR_MSG_FLAGS_CHANGED);
}

// A value is the choice index plus the list lengths of all races before it. If race 0 had 6 faces,
// choice 1 of race 1 would be value 7. The height has no such offset and is the same for each
// race.
TEST_F(Context, ChoicesOfLaterRacesFollowThoseBefore) {
    // The constant tables take race, profession, sex, while ChoiceToValue and ValueToChoice take
    // race, sex, profession. The 1, 0 here and the 0, 1 below therefore name the same combination.
    const unsigned faces0 = ConstCharGetAppearanceCount(CHAR_APPEARANCE_FACE, 0, 1, 0);
    const unsigned faces1 = ConstCharGetAppearanceCount(CHAR_APPEARANCE_FACE, 1, 1, 0);
    const unsigned hair0 = ConstCharGetAppearanceCount(CHAR_APPEARANCE_HAIR_COLOR, 0, 1, 0);
    struct Case {
        unsigned property;
        int32_t index;
        unsigned race;
        int32_t value;
    } cases[] = {
        { CHAR_APPEARANCE_FACE, 1, 0, 1 },
        { CHAR_APPEARANCE_FACE, 1, 1, (int32_t)faces0 + 1 },
        { CHAR_APPEARANCE_FACE, 0, 2, (int32_t)(faces0 + faces1) },
        { CHAR_APPEARANCE_HAIR_COLOR, 2, 1, (int32_t)hair0 + 2 },
        { CHAR_APPEARANCE_HEIGHT, -3, 2, -3 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "property " << c.property << " race " << c.race);
        EXPECT_EQ(CrContext::ChoiceToValue(c.property, c.index, c.race, 0, 1), c.value);
        EXPECT_EQ(CrContext::ValueToChoice(c.property, c.value, c.race, 0, 1), c.index);
    }
    // A value no list of the race holds maps to itself.
    EXPECT_EQ(CrContext::ValueToChoice(CHAR_APPEARANCE_HAIR_COLOR, 30, 1, 0, 1), 30);
}

TEST_F(Context, RandomAppearancesStayInTheirLists) {
    In([] {
        for (unsigned round = 0; round < 50; ++round) {
            // The pattern repeats after 30 rounds. Round 7 gives race 1, profession 8 and sex 1.
            // Since 10 is even, odd professions come with sex 0 and even ones with sex 1.
            const unsigned race = round % 3, profession = 1 + round % 10, sex = round & 1;
            const uint32_t word = CrContext::RandomAppearance(race, profession, sex);
            EXPECT_EQ((unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_RACE, word), race);
            EXPECT_EQ((unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, word), profession);
            EXPECT_EQ((unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, word), sex);
            const int32_t height = CharCliAppearanceUnpack(CHAR_APPEARANCE_HEIGHT, word);
            EXPECT_TRUE(height >= -8 && height <= 7) << height;
            for (unsigned property : { CHAR_APPEARANCE_FACE, CHAR_APPEARANCE_HAIR_COLOR, CHAR_APPEARANCE_HAIR_STYLE, CHAR_APPEARANCE_SKIN_COLOR }) {
                // The unpacked value still contains the offset of the earlier races, so it is
                // turned back into an index before it is held against the length of this race's
                // list.
                const int32_t index = CrContext::ValueToChoice(property, CharCliAppearanceUnpack(property, word), race, sex, profession);
                EXPECT_TRUE(index >= 0 && index < (int32_t)CrContext::ChoiceCount(property, race, sex, profession)) << property << " " << index;
            }
        }
        // Race and sex are 0 as well, so the parts that remain when a list is empty also pack to
        // 0.
        EXPECT_EQ(CrContext::RandomAppearance(0, 0, 0), 0u); // no profession: empty lists
    });
}

// Faces and hair styles are as many as the composite appearance has parts
// of the sex; every face of them is drawn. A combination without hair
// styles keeps its race, profession and sex with no looks.
TEST_F(Context, FacesAndHairStylesAreTheCompositesParts) {
    In([] {
        // The sex is chosen by the part, and the numbers after it are race, profession and count.
        // This line gives race 1, profession 2 three faces for sex 0.
        CompositeStandinSetPartCount(COMPOSITE_PART_FACE_SEX0, 1, 2, 3);
        CompositeStandinSetPartCount(COMPOSITE_PART_FACE_SEX1, 1, 2, 1);
        CompositeStandinSetPartCount(COMPOSITE_PART_HAIR_SEX1, 1, 2, 9);
        CompositeStandinSetPartCount(COMPOSITE_PART_HAIR_SEX0, 2, 4, 0);
    });
    EXPECT_EQ(CrContext::ChoiceCount(CHAR_APPEARANCE_FACE, 1, 0, 2), 3u);
    EXPECT_EQ(CrContext::ChoiceCount(CHAR_APPEARANCE_FACE, 1, 1, 2), 1u);
    EXPECT_EQ(CrContext::ChoiceCount(CHAR_APPEARANCE_HAIR_STYLE, 1, 1, 2), 9u);
    // No count was set for this combination, so the 6 is the one it has by default. It shows that
    // the 9 set for the other sex does not leak over.
    EXPECT_EQ(CrContext::ChoiceCount(CHAR_APPEARANCE_HAIR_STYLE, 1, 0, 2), 6u);
    EXPECT_EQ(CrContext::ChoiceCount(CHAR_APPEARANCE_SKIN_COLOR, 1, 0, 2), ConstCharGetAppearanceCount(CHAR_APPEARANCE_SKIN_COLOR, 1, 2, 0));
    In([] {
        std::set<int32_t> faces0, faces1, styles1;
        // If the draw is even, the chance that one given style of nine is missed in 200 rounds is
        // (8/9)^200, about 6 in 100 billion, so the set sizes below can be checked exactly.
        for (unsigned round = 0; round < 200; ++round) {
            faces0.insert(CrContext::ValueToChoice(CHAR_APPEARANCE_FACE, CharCliAppearanceUnpack(CHAR_APPEARANCE_FACE, CrContext::RandomAppearance(1, 2, 0)), 1, 0, 2));
            const uint32_t word = CrContext::RandomAppearance(1, 2, 1);
            faces1.insert(CrContext::ValueToChoice(CHAR_APPEARANCE_FACE, CharCliAppearanceUnpack(CHAR_APPEARANCE_FACE, word), 1, 1, 2));
            // Raw values are enough here, because only the number of different styles is compared
            // and the race offset does not change it.
            styles1.insert(CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, word));
        }
        EXPECT_EQ(faces0, (std::set<int32_t>{ 0, 1, 2 }));
        EXPECT_EQ(faces1, (std::set<int32_t>{ 0 }));
        EXPECT_EQ(styles1.size(), 9u);
        const uint32_t bare = CrContext::RandomAppearance(2, 4, 0);
        // Sex 0 packs to 0 and so needs no term of its own. The missing hair styles leave the face
        // and colours at 0 too, not just the hair.
        EXPECT_EQ(bare, CharCliAppearancePack(CHAR_APPEARANCE_RACE, 2) | CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, 4));
    });
}

// A random appearance draws its hair and skin colours only from the list
// entries flagged for it, and each of those in turn.
TEST_F(Context, RandomAppearancesTakeOnlyTheColoursFlaggedForThem) {
    In([] {
        for (unsigned race = 0; race < CR_CHAPTERS; ++race) {
            std::set<int32_t> hair, skin;
            for (unsigned round = 0; round < 200; ++round) {
                const unsigned profession = 1 + round % 10, sex = round & 1;
                const uint32_t word = CrContext::RandomAppearance(race, profession, sex);
                hair.insert(CrContext::ValueToChoice(CHAR_APPEARANCE_HAIR_COLOR, CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_COLOR, word), race, sex, profession));
                skin.insert(CrContext::ValueToChoice(CHAR_APPEARANCE_SKIN_COLOR, CharCliAppearanceUnpack(CHAR_APPEARANCE_SKIN_COLOR, word), race, sex, profession));
            }
            std::set<int32_t> flaggedHair, flaggedSkin;
            unsigned count = 0;
            // ASSERT returns from the lambda only. The count read here bounds the skin loop as
            // well, so the check counts on both lists being equally long.
            ASSERT_TRUE(ConstColorHairGet(race, 0, 1, &count));
            for (unsigned i = 0; i < count; ++i) {
                // The flags are looked up by list index without a race, so the same entries are
                // expected for all three races.
                if (ConstColorHairGetFlags(i) & CONST_COLOR_FLAG_RANDOM)
                    flaggedHair.insert((int32_t)i);
                if (ConstColorSkinGetFlags(i) & CONST_COLOR_FLAG_RANDOM)
                    flaggedSkin.insert((int32_t)i);
            }
            ASSERT_LT(flaggedHair.size(), count); // the tables keep one back
            EXPECT_EQ(hair, flaggedHair) << race;
            EXPECT_EQ(skin, flaggedSkin) << race;
        }
    });
}

// A new chapter previews the current profession when every chapter or that
// chapter offers it, else the first.
TEST_F(Context, ChapterKeepsProfessionsItOffers) {
    struct Case {
        unsigned profession;
        unsigned chapter;
        unsigned preview;
    } cases[] = {
        { 3, 1, 3 },
        { 3, 2, 3 },
        { 6, 3, 6 },
        { 7, 2, 7 },
        { 7, 1, 1 },
        { 8, 3, 1 },
        { 9, 3, 9 },
        { 10, 2, 1 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "profession " << c.profession << " chapter " << c.chapter);
        In([&] {
            // A context cannot be unlocked again, so each case needs a new one.
            m_ctx = std::make_unique<CrContext>(0);
            m_ctx->SetProfession(c.profession);
            // While locked, the preview stays in the queue, where it can be read, instead of
            // leaving as a request.
            m_ctx->Lock();
            s_heard.clear();
            m_ctx->SetChapter(c.chapter);
            EXPECT_EQ(m_ctx->GetQueuedProfession(), c.preview);
            EXPECT_EQ(m_ctx->GetChapterIndex(), c.chapter - 1);
            // The race in the word is the chapter index: chapter 3 gives race 2.
            EXPECT_EQ((unsigned)m_ctx->GetProperty(CHAR_APPEARANCE_RACE), c.chapter - 1);
            EXPECT_EQ(m_ctx->GetProfession(), c.profession); // changes on the server's word only
            // Going back to no chapter also withdraws the queued preview.
            m_ctx->SetChapter(0);
            EXPECT_EQ(m_ctx->GetQueuedProfession(), CR_PROFESSION_NONE);
        });
        // Exactly one, so the return to chapter 0 does not send this message.
        EXPECT_EQ(Count(CR_MSG_CHAPTER_CHANGED), 1u);
    }
}

TEST_F(Context, ProfessionsLeaveOneAtATimeAtMostEvery50Ms) {
    In([&] {
        m_ctx->SetNameValid(true);
        // Nothing is out and nothing was sent shortly before, so this one leaves at once and the
        // queue stays empty.
        m_ctx->RequestProfession(2);
        EXPECT_TRUE(m_ctx->IsRequestPending());
        EXPECT_EQ(m_ctx->GetQueuedProfession(), CR_PROFESSION_NONE);
        m_ctx->RequestProfession(3);
        m_ctx->RequestProfession(4); // replaces the queued one
        EXPECT_EQ(m_ctx->GetQueuedProfession(), 4u);
        EXPECT_FALSE(m_ctx->CanCreate());
        m_ctx->Tick(); // the first is still out
        EXPECT_EQ(m_ctx->GetQueuedProfession(), 4u);
        // The answer ends the request but does not send profession 4 itself; that is left to a
        // later Tick.
        m_ctx->SetProfession(2);
        EXPECT_FALSE(m_ctx->IsRequestPending());
    });
    Pass(20);
    In([&] {
        m_ctx->Tick(); // too soon after the pick
        EXPECT_EQ(m_ctx->GetQueuedProfession(), 4u);
    });
    // 60 ms have now gone by since the pick, more than the 50 ms interval.
    Pass(40);
    In([&] {
        m_ctx->Tick();
        EXPECT_EQ(m_ctx->GetQueuedProfession(), CR_PROFESSION_NONE);
        EXPECT_TRUE(m_ctx->IsRequestPending());
        // The queue is empty here, so the request that is out is enough to block creation.
        EXPECT_FALSE(m_ctx->CanCreate());
        m_ctx->SetProfession(4);
        EXPECT_TRUE(m_ctx->CanCreate());
        EXPECT_EQ(m_ctx->GetProfession(), 4u);
    });
    // One for profession 2 and one for 4. Profession 3 was replaced in the queue and never reached
    // the server.
    EXPECT_EQ(Count(CR_MSG_PROFESSION_CHANGED), 2u);
    EXPECT_GE(Count(CR_MSG_CAN_CREATE_CHANGED), 2u);
}

// A confirmation from the server of a profession none of the ten is
// refused: the profession stays and the request ends.
TEST_F(Context, ConfirmedProfessionOutsideTheTenIsRefused) {
    // The appearance table has 11 entries per sex, so 11 is the first index past its end; 0 is a
    // valid index but means no profession.
    for (unsigned bad : { 0u, 11u, 0x7fffffffu }) {
        In([&] {
            m_ctx->RequestProfession(5);
            ASSERT_TRUE(m_ctx->IsRequestPending());
            m_ctx->SetProfession(bad);
            EXPECT_FALSE(m_ctx->IsRequestPending());
            // 1 is the profession a new context starts with.
            EXPECT_EQ(m_ctx->GetProfession(), 1u);
        });
        // Outlasts the 50 ms interval, so the next round's request leaves at once and its pending
        // check can hold.
        Pass(60);
    }
    EXPECT_EQ(Count(CR_MSG_PROFESSION_CHANGED), 0u);
}

TEST_F(Context, ColoursLeaveAtMostEvery500Ms) {
    In([&] {
        m_ctx->SetNameValid(true);
        // Picks a colour the slot does not have, so that the call is a real change whatever the
        // slot starts with.
        const unsigned first = m_ctx->GetSlotColor(0) == 5 ? 6 : 5;
        m_ctx->SetSlotColor(0, first);
        EXPECT_TRUE(m_ctx->IsRequestPending());
        EXPECT_TRUE(m_ctx->IsSlotBusy(0));
        // Slot 2 is queued before slot 1 to show that the order of sending does not follow the
        // order of the calls. The queue is a bit mask: bits 2 and 1 give 4 + 2 = 6.
        m_ctx->SetSlotColor(2, 13);
        m_ctx->SetSlotColor(1, 13);
        EXPECT_EQ(m_ctx->GetQueuedSlots(), 6u);
        EXPECT_FALSE(m_ctx->CanCreate());
        m_ctx->OnItemRemoved(0); // the item update came back
        EXPECT_FALSE(m_ctx->IsRequestPending());
    });
    Pass(200);
    In([&] {
        m_ctx->Tick();
        EXPECT_EQ(m_ctx->GetQueuedSlots(), 6u);
    });
    // 600 ms in all since the first colour left, past the 500 ms interval.
    Pass(400);
    In([&] {
        m_ctx->Tick(); // the lowest queued slot goes first
        EXPECT_EQ(m_ctx->GetQueuedSlots(), 4u);
        EXPECT_TRUE(m_ctx->IsSlotBusy(1));
        m_ctx->OnItemRemoved(0);
    });
    Pass(600);
    In([&] {
        m_ctx->Tick();
        EXPECT_EQ(m_ctx->GetQueuedSlots(), 0u);
        m_ctx->OnItemRemoved(0);
        EXPECT_TRUE(m_ctx->CanCreate());
        EXPECT_EQ(m_ctx->GetSlotColor(2), 13u);
    });
}

// No item was added, so slot 3 is empty. The colour test above adds none either, yet its request
// leaves, because SetUp chose PvE mode.
TEST_F(Context, PvpColourForAnEmptySlotSendsNothing) {
    In([&] {
        m_ctx->SetPvpMode();
        m_ctx->SetSlotColor(3, m_ctx->GetSlotColor(3) == 4 ? 5 : 4);
        EXPECT_FALSE(m_ctx->IsRequestPending());
        EXPECT_EQ(m_ctx->GetQueuedSlots(), 0u);
        EXPECT_FALSE(m_ctx->IsSlotBusy(3));
    });
}

TEST_F(Context, LockedContextOnlyQueues) {
    In([&] {
        m_ctx->Lock();
        m_ctx->RequestProfession(2);
        m_ctx->SetSlotColor(0, m_ctx->GetSlotColor(0) == 5 ? 6 : 5);
        EXPECT_FALSE(m_ctx->IsRequestPending());
        EXPECT_EQ(m_ctx->GetQueuedProfession(), 2u);
        // Slot 0 is bit 0 of the mask. Professions and colours wait in separate queues, so both
        // can be held together.
        EXPECT_EQ(m_ctx->GetQueuedSlots(), 1u);
    });
    // Longer than both intervals, so what still holds the requests back at the next Tick is the
    // lock and not the throttle.
    Pass(1000);
    In([&] {
        m_ctx->Tick();
        EXPECT_FALSE(m_ctx->IsRequestPending());
        EXPECT_EQ(m_ctx->GetQueuedProfession(), 2u);
    });
}

} // namespace
