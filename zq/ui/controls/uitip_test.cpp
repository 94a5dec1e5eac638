// The plain and the factory tooltips.
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltest.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"

#include <string>

using namespace ctltest;

namespace {

std::wstring CodedOf (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextMlGetCodedText(text, &coded);
    return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
}

using Tooltip = CtlTest;

TEST_F(Tooltip, ThePlainTooltipShowsItsTextInMarkedUpText) {
    const FrameId parent = Parent();
    In([&] {
        const std::wstring coded = TextEncode(1234);
        const FrameId tip = FrameCreate(parent, UI_TIP_STYLE_NARROW, 7, UiTipProc, const_cast<wchar_t *>(coded.c_str()), nullptr);
        const FrameId text = FrameGetChild(tip, UI_TIP_CHILD_TEXT);
        ASSERT_TRUE(text);
        EXPECT_TRUE(FrameHasClass(text, CtlTextMlProc));
        EXPECT_EQ(CodedOf(text), coded);
        FrameDestroy(tip);
        // Text that is no coded text is refused.
        const wchar_t bad[] = { 0x8001, 0 };
        const FrameId other = FrameCreate(parent, 0, 8, UiTipProc, const_cast<wchar_t *>(bad), nullptr);
        EXPECT_EQ(CodedOf(FrameGetChild(other, UI_TIP_CHILD_TEXT)), L"");
        FrameDestroy(other);
    });
}

// The tooltip measures as its text does inside its frame's border (7 at
// the sides, 9 above and below), once the text is decoded: before, it is
// its border alone.
TEST_F(Tooltip, TheTooltipIsAsLargeAsItsDecodedText) {
    Strings({ L"", L"A line of a tooltip\nand another" });
    const FrameId parent = Parent();
    FrameId tip = 0;
    In([&] {
        const std::wstring coded = TextEncode(1);
        tip = FrameCreate(parent, 0, 7, UiTipProc, const_cast<wchar_t *>(coded.c_str()), nullptr);
        EXPECT_TRUE(FrameHasClass(tip, UiCtlTipProc));
        // The string file is read in the background: on a busy machine it
        // may be in before the tooltip asks, and the text comes at once.
        if (ITextActiveRequests()) {
            MathVec2 size = { 1, 1 };
            FrameGetNaturalSize(&size, tip);
            EXPECT_EQ(size.x, 14.0f);
            EXPECT_EQ(size.y, 18.0f);
        }
    });
    Decode();
    In([&] {
        MathVec2 size = {}, text = {};
        FrameGetNaturalSize(&size, tip);
        FrameGetNaturalSize(&text, FrameGetChild(tip, UI_TIP_CHILD_TEXT));
        EXPECT_GT(size.x, 0.0f);
        EXPECT_GT(size.y, 0.0f);
        EXPECT_EQ(size.x, text.x + 14);
        EXPECT_EQ(size.y, text.y + 18);
        FrameDestroy(tip);
    });
}

// A source that counts what the tooltip asks of it.
class CountingSource final : public UiTipSource {
public:
    unsigned m_texts = 0;
    unsigned m_tests = 0;
    unsigned m_destroyed = 0;
    uint32_t m_stringId = 500;

    void Destroy (uint32_t) override { ++m_destroyed; }
    const wchar_t * GetText () override {
        ++m_texts;
        return TextEncode(m_stringId);
    }
    bool IsStale (const FrameMsgHdr & hdr, const void *) override {
        ++m_tests;
        return hdr.msgId == UI_MSG_PREF_VALUE_CHANGED;
    }
    void GetMessages (TArray<uint32_t> * messages) override {
        messages->ArrayAdd(UI_MSG_PREF_VALUE_CHANGED);
        messages->ArrayAdd(UI_MSG_PREF_FLAG_CHANGED);
    }
};

TEST_F(Tooltip, TheFactoryTooltipRebuildsItsTextWhenItsSourceSaysSo) {
    static CountingSource s_source;
    s_source = CountingSource();
    UiTipFactoryParam param = { [] (void * argument) -> UiTipSource * { return static_cast<CountingSource *>(argument); }, &s_source };
    const FrameId parent = Parent();
    In([&] {
        const FrameId tip = FrameCreate(parent, 0, 7, UiTipFactoryProc, &param, nullptr);
        const FrameId text = FrameGetChild(tip, UI_TIP_CHILD_TEXT);
        EXPECT_EQ(CodedOf(text), std::wstring(TextEncode(500)));
        EXPECT_EQ(s_source.m_texts, 1u);
        // A flag change is followed but leaves the text; a value change
        // rebuilds it.
        PrefMsgChanged flag = { 4, 1 };
        FrameBroadcast(UI_MSG_PREF_FLAG_CHANGED, &flag, nullptr);
        EXPECT_EQ(s_source.m_tests, 1u);
        EXPECT_EQ(s_source.m_texts, 1u);
        s_source.m_stringId = 501;
        PrefMsgChanged value = { 1, 2 };
        FrameBroadcast(UI_MSG_PREF_VALUE_CHANGED, &value, nullptr);
        EXPECT_EQ(s_source.m_texts, 2u);
        EXPECT_EQ(CodedOf(text), std::wstring(TextEncode(501)));
        FrameDestroy(tip);
        EXPECT_EQ(s_source.m_destroyed, 1u);
    });
}

} // namespace
