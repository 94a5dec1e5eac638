// The profession page: a carousel of the professions the chosen chapter
// offers, with the current profession's name and description.
#include "zq/ui/game/charcreate/crcards.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/uicardselect.h"

namespace {

// Shows a card for each profession the context's chapter offers and turns a picked card into a
// profession request. The cards are built from a fixed table, and m_professions records which
// profession each card stands for. A pick only asks the context; the texts change when the context
// answers with CR_MSG_PROFESSION_CHANGED. A change of chapter or sex builds the cards again, which
// also renews the record.
constexpr int32_t CHILD_CAROUSEL = 0;
constexpr int32_t CHILD_DESCRIPTION = 1;
constexpr int32_t CHILD_NAME = 2;
constexpr float DESCRIPTION_Y = 68;

// What one profession shows. The last three fields are text ids, with name used both alone and
// inside the description.
struct ProfessionCard {
    uint32_t texture;
    uint32_t caption;
    uint32_t name;
    uint32_t description;
};
// Indexed by profession number. Row 0 is empty because 0 is no profession, and both loops and
// lookups start from 1.
const ProfessionCard s_professionCards[CR_PROFESSIONS] = {
    {},
    { 0x28267, 2059, 2041, 425 },
    { 0x28263, 2060, 2042, 428 },
    { 0x2825F, 2061, 2043, 429 },
    { 0x28261, 2062, 2044, 430 },
    { 0x2825D, 2063, 2045, 431 },
    { 0x2825B, 2064, 2046, 432 },
    { 0x28259, 2065, 2047, 426 },
    { 0x28265, 2066, 2048, 427 },
    { 0x32298, 31556, 31548, 31546 },
    { 0x32296, 34524, 31549, 31547 },
};

// The page's instance, created and called through UiCtlInstanceProc. It borrows the context, which
// has to be set before any card or text is built.
class CProfessionPage : public UiCtlInstance {
public:
    CrContext * m_context = nullptr;
    // Maps a card's index to its profession. The two differ once a profession is left out: if 1 to
    // 8 and 10 are offered, card 8 is profession 10.
    TArray<uint32_t> m_professions;

    // Takes the context's messages and returns true for those it has handled. A new profession
    // changes the texts alone, so the carousel is not rebuilt under the player's pick.
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        auto * page = static_cast<CProfessionPage *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case CR_MSG_SEX_CHANGED:
            case CR_MSG_CHAPTER_CHANGED:
                page->BuildCards();
                page->SetTexts();
                return true;
            case CR_MSG_PROFESSION_CHANGED:
                page->SetTexts();
                return true;
            default:
                return false;
        }
    }

    void OnCreate (void * createParam) override {
        ASSERT(createParam);
        m_context = static_cast<CrContext *>(createParam);
        FrameCreate(m_frameId, 0x24100, CHILD_DESCRIPTION, CtlTextProc, nullptr, nullptr);
        FrameAddClass(FrameGetChild(m_frameId, CHILD_DESCRIPTION), UiCtlTipProc, 0);
        const FrameId name = FrameCreate(m_frameId, 0x24000, CHILD_NAME, CtlTextProc, nullptr, nullptr);
        FrameAddClass(name, UiCtlTipProc, 0);
        FrameSetTextStyle(name, 8);
        BuildCards();
        SetTexts();
        FrameApplyForm(m_frameId, L"CharCreate-Profession");
        // Called by hand to set the name's visibility for the present language; the subscription
        // below covers later changes.
        OnLanguage({ TextGetLanguage(), 0 });
        FrameSubscribe(m_frameId, CR_MSG_CHAPTER_CHANGED);
        FrameSubscribe(m_frameId, CR_MSG_PROFESSION_CHANGED);
        FrameSubscribe(m_frameId, CR_MSG_SEX_CHANGED);
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
    }

    // The card of the context's profession is selected when the chapter
    // still offers it, else the first card.
    void BuildCards () {
        UiCardSelectParams params = { 0.332962f, 1.3f, 0, 0.988989f, 1.0f, m_context->GetChapter() == 1 ? 8u : 10u };
        const FrameId carousel = CrCardsCreate(m_frameId, params);
        // Emptied together with the new carousel, so that old card indexes cannot point to
        // professions of the previous chapter.
        m_professions.ArraySetCount(0);
        const float rect[4] = { 0, 0, 0.8984375f, 0.876953125f };
        uint32_t selected = 0;
        for (uint32_t p = 1; p < CR_PROFESSIONS; ++p) {
            // 0 means the profession is offered in each chapter, any other number in that chapter
            // alone. One introduced in chapter 2 is left out when the context's chapter is 1.
            const unsigned introduced = ConstCharGetProfessionChapter(p);
            if (introduced != 0 && introduced != m_context->GetChapter())
                continue;
            // Read before the profession is added, when the count equals the index its card is
            // about to get. If no offered profession matches, selected stays 0.
            if (p == m_context->GetProfession())
                selected = m_professions.Count();
            CrCardsAdd(carousel, m_professions.Count(), s_professionCards[p].texture, 0x20, 0x180, rect, 1, s_professionCards[p].caption);
            m_professions.ArrayAdd(p);
        }
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)selected), nullptr);
    }

    // Writes the name by itself and again inside the description. For profession 1 these are texts
    // 2041 and 425.
    void SetTexts () {
        const unsigned p = m_context->GetProfession();
        // With no profession chosen, or a number beyond the table, the earlier texts stay.
        if (!p || p >= CR_PROFESSIONS)
            return;
        const wchar_t * name = TextEncode(s_professionCards[p].name);
        CtlTextSetCodedText(FrameGetChild(m_frameId, CHILD_NAME), name);
        // Holds the encoded name for as long as the description is being formatted with it.
        TArray<wchar_t> nameCopy;
        TextEncodeTo(&nameCopy, s_professionCards[p].name);
        CtlTextSetCodedText(FrameGetChild(m_frameId, CHILD_DESCRIPTION), TextEncodeFormat(s_professionCards[p].description, 10, nameCopy.Ptr(), 0));
    }

    void OnLanguage (const FrameMsgLanguage & l) override {
        // In the other languages the separate name is hidden, but the description still contains
        // it.
        const bool shown = l.language == 1 || l.language == 6 || l.language == 7 || l.language == 8;
        FrameShow(FrameGetChild(m_frameId, CHILD_NAME), shown);
    }

    void OnChildNotify (const FrameNotify & n) override {
        const UiCardSelectNote * picked = CrCardsPicked(n);
        if (!picked)
            return;
        const UiCardSelectNote & note = *picked;
        // The index comes from the carousel and is checked before it is used on the array.
        if (note.index >= m_professions.Count()) {
            LogMsg(1, "Creation: no profession card %u", note.index);
            return;
        }
        // Has to come before the notification below, so that the request is made before creation
        // moves on. The texts are left for the context's answer.
        m_context->RequestProfession(m_professions[note.index]);
        if (note.value)
            FrameNotifyParent(m_frameId, CR_NOTIFY_NEXT, 0, nullptr);
    }

    void OnShow (bool shown) override { CrCardsShown(m_frameId, shown); }

    void OnLayout (const FrameMsgLayout & l) override {
        const FrameId description = FrameGetChild(m_frameId, CHILD_DESCRIPTION);
        MathVec2 size = { 0, 0 };
        // The text may take half the page's width. On a page 800 wide, a text measured at 300 is
        // placed at x = 250, which centres it.
        FrameMeasure(&size, description, { l.width / 2, l.height });
        FrameSetRect(description, { (l.width - size.x) / 2, DESCRIPTION_Y }, size);
        // The carousel fills the whole page, so the description lies within its area.
        FrameSetRect(FrameGetChild(m_frameId, CHILD_CAROUSEL), { 0, 0 }, { l.width, l.height });
    }
};

} // namespace

int32_t CrProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CProfessionPage>(hdr, msg, result);
}
