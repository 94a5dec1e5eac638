// The score summary over the game view: two team-coloured halves, or one
// white text when the record names no team colour; a half whose text
// changes flashes.
#include "zq/ui/game/score/score.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "zq/char/cli/charscore.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/compass/compass.h"

#include <algorithm>

namespace {

// Shows a score record as text children and puts a flash effect on a half whose text has changed.
// A set message reaches Private, which passes the record to Update; that refreshes the children
// through Build, compares the new texts with the copies in m_text, and then replaces those copies.
// Creation takes the same kind of record but never flashes. Measuring and layout work from
// whichever children exist at that moment.
constexpr uint32_t TEXT_FORMAT = 8;
constexpr float FLASH_MIN = 24;
constexpr float FLASH_INSET = 12;

// The copy includes the terminator, so null leaves a count of 0, an empty text 1 and "7" 2; Update
// relies on this to tell whether there was an earlier text.
void Store (TArray<wchar_t> * copy, const wchar_t * text) {
    copy->ArraySetCount(0);
    if (text)
        copy->ArrayAppend(text, StrLen(text) + 1);
}

class CScoreSummary : public UiCtlInstance {
public:
    TArray<wchar_t> m_text[2];

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void Destroy (int32_t id) const {
        if (const FrameId c = Child(id))
            FrameDestroy(c);
    }
    // The styles count only when the child is first made; later calls return the existing frame
    // with its styles untouched.
    FrameId Text (int32_t id, uint32_t style, uint32_t textStyle) {
        FrameId t = Child(id);
        if (!t) {
            t = FrameCreate(m_frameId, style, id, CtlTextProc, nullptr, nullptr);
            FrameSendMessage(t, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)TEXT_FORMAT), nullptr);
            FrameSetTextStyle(t, textStyle);
            FrameSetMouseFlags(t, 0, 0xffffffffu);
        }
        return t;
    }
    void Side (int32_t id, uint32_t style, uint32_t colorId, const wchar_t * text) {
        const FrameId t = Text(id, style, 10);
        CtlTextSetCodedText(t, text ? text : L"");
        // Id 0 leaves the half's present colour alone: with ids 0 and 3 both halves are built, but
        // only the second is coloured here.
        if (colorId) {
            uint32_t color = 0;
            ConstColorGetTeamColorAlt(&color, colorId);
            CtlTextSetColor(t, color);
        }
    }
    void Build (const UiMsgScoreSummary & r) {
        if (r.colorId1 || r.colorId2) {
            Side(SCORE_SUMMARY_CHILD_FIRST, 0xa2300, r.colorId1, r.text1);
            Side(SCORE_SUMMARY_CHILD_SECOND, 0xa8300, r.colorId2, r.text2);
        } else {
            // Halves left from an earlier record would otherwise still be laid out beneath the
            // single text.
            Destroy(SCORE_SUMMARY_CHILD_FIRST);
            Destroy(SCORE_SUMMARY_CHILD_SECOND);
            const FrameId t = Text(SCORE_SUMMARY_CHILD_SINGLE, 0xa4300, 8);
            CtlTextSetCodedText(t, r.text1 ? r.text1 : L"");
            CtlTextSetColor(t, 0xffffffff);
        }
    }
    void Flash (unsigned side) {
        const FrameId text = Child(SCORE_SUMMARY_CHILD_FIRST + (int32_t)side);
        if (!text)
            return;
        MathVec2 pos = {}, size = {};
        FrameGetRects(text, &pos, &size, nullptr, nullptr);
        // The effect frame reuses a fixed id per side, so the previous one has to go before a new
        // one is created.
        Destroy(SCORE_SUMMARY_CHILD_FLASH_FIRST + (int32_t)side);
        // The height has a floor before doubling: a text 10 high gives 48, one 30 high gives 60.
        const float effect = 2 * std::max(size.y, FLASH_MIN);
        const FrameId f = FrameCreate(m_frameId, 0x20, SCORE_SUMMARY_CHILD_FLASH_FIRST + (int32_t)side, CompassQuestEffectProc, const_cast<float *>(&effect), nullptr);
        FrameSetSize(f, { 1, 1 });
        // Placed near the half's outer edge at mid-height: for x 100 and width 80, side 0 lands at
        // 112 and side 1 at 168.
        FrameSetPos(f, { side ? pos.x + size.x - FLASH_INSET : pos.x + FLASH_INSET, pos.y + size.y / 2 });
    }
    void Update (const UiMsgScoreSummary & r) {
        // Build runs first because Flash needs the text child to exist; the copies are replaced
        // last because the comparison needs the old texts.
        Build(r);
        if (r.colorId1 || r.colorId2) {
            const wchar_t * texts[2] = { r.text1, r.text2 };
            // A half flashes only if its earlier text was not empty, so "3" to "4" flashes but a
            // first score does not.
            for (unsigned k = 0; k < 2; ++k)
                if (texts[k] && m_text[k].Count() > 1 && StrCmp(m_text[k].Ptr(), texts[k], -1) != 0)
                    Flash(k);
        }
        Store(&m_text[0], r.text1);
        Store(&m_text[1], r.text2);
    }

    float Height (int32_t id, float width, float height) const {
        const FrameId c = Child(id);
        if (!c)
            return 0;
        MathVec2 s;
        FrameMeasure(&s, c, { width, height });
        return s.y;
    }

    void OnCreate (void * param) override {
        if (const auto * r = static_cast<const UiMsgScoreSummary *>(param)) {
            Store(&m_text[0], r->text1);
            Store(&m_text[1], r->text2);
            Build(*r);
        }
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        // A missing child measures 0, so without a single text the halves start at the top.
        const float h4 = Height(SCORE_SUMMARY_CHILD_SINGLE, m.width, m.height);
        const float h = std::max(Height(SCORE_SUMMARY_CHILD_FIRST, m.width, m.height), Height(SCORE_SUMMARY_CHILD_SECOND, m.width, m.height));
        if (const FrameId single = Child(SCORE_SUMMARY_CHILD_SINGLE))
            FrameSetRect(single, { 0, 0 }, { m.width, h4 });
        if (const FrameId first = Child(SCORE_SUMMARY_CHILD_FIRST))
            FrameSetRect(first, { 0, h4 }, { m.width / 2, h });
        if (const FrameId second = Child(SCORE_SUMMARY_CHILD_SECOND))
            FrameSetRect(second, { m.width / 2, h4 }, { m.width / 2, h });
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        const float h4 = Height(SCORE_SUMMARY_CHILD_SINGLE, m.width, m.height);
        const float h = std::max(Height(SCORE_SUMMARY_CHILD_FIRST, m.width, m.height), Height(SCORE_SUMMARY_CHILD_SECOND, m.width, m.height));
        *m.size = { m.width, h4 + h };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != SCORE_SUMMARY_MSG_SET)
            return false;
        // A null record still counts as handled but changes nothing.
        if (msg)
            static_cast<CScoreSummary *>(Ptr(hdr))->Update(*static_cast<const UiMsgScoreSummary *>(msg));
        return true;
    }
};

} // namespace

int32_t ScoreSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CScoreSummary>(hdr, msg, result);
}
