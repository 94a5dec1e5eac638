// The reconnect question: the timed form holds Yes back while it counts
// down; the buttons tell the parent.
#include "zq/ui/uireconnect/uireconnect.h"

#include "base/services/profile.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltest.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/ui/uireconnect/uicountdown.h"

#include <gtest/gtest.h>

#include <string>

using namespace ctltest;

namespace {

std::wstring Clock (const wchar_t minutes[], const wchar_t seconds[]) {
    return TextEncodeFormat(1130, 7, minutes, 8, seconds, 0);
}

// Seconds counted, the clock shown: minutes and seconds of the whole
// seconds left, rounded down.
TEST(Countdown, FormatsMinutesAndSeconds) {
    struct FormatCase {
        float value;
        const wchar_t * minutes;
        const wchar_t * seconds;
    };
    const FormatCase cases[] = {
        { -3, L"00", L"03" },
        { -0.5f, L"00", L"01" },
        { 0, L"00", L"00" },
        { 125, L"02", L"05" },
        { -125.5f, L"02", L"06" },
    };
    for (const FormatCase & c : cases) {
        SCOPED_TRACE(c.value);
        UiCountdown countdown;
        countdown.m_seconds = c.value;
        EXPECT_EQ(std::wstring(countdown.Format()), Clock(c.minutes, c.seconds));
    }
}

class Reconnect : public CtlTest {
protected:
    FrameId Dialog (bool timed, FrameId parent) {
        const UiReconnectParam param = { timed ? 1u : 0u, nullptr };
        return Create(parent, 0, 9, UiReconnectProc, const_cast<UiReconnectParam *>(&param), { 0, 0, 420, 200 });
    }
    bool YesEnabled (FrameId dialog) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(FrameGetChild(dialog, UI_RECONNECT_CHILD_YES)) != 0; });
        return enabled;
    }
    std::wstring TimerText (FrameId dialog) {
        std::wstring text;
        In([&] {
            const FrameId timer = FrameGetChild(dialog, UI_RECONNECT_CHILD_TIMER);
            if (!timer)
                return;
            TArray<wchar_t> coded;
            CtlTextGetCodedText(timer, &coded);
            text.assign(coded.Ptr(), coded.Count() && !coded[coded.Count() - 1] ? coded.Count() - 1 : coded.Count());
        });
        return text;
    }
};

// Yes waits three whole seconds, the clock counting them; at 0 the clock
// goes and Yes may be pressed.
TEST_F(Reconnect, TheTimedFormHoldsYesBackForThreeSeconds) {
    const FrameId parent = Parent();
    const FrameId dialog = Dialog(true, parent);
    EXPECT_FALSE(YesEnabled(dialog));
    EXPECT_EQ(TimerText(dialog), Clock(L"00", L"03"));
    Tick(0.5f);
    EXPECT_EQ(TimerText(dialog), Clock(L"00", L"03"));
    Tick(0.6f);
    EXPECT_EQ(TimerText(dialog), Clock(L"00", L"02"));
    Tick(1.4f);
    EXPECT_EQ(TimerText(dialog), Clock(L"00", L"01"));
    EXPECT_FALSE(YesEnabled(dialog));
    Tick(0.5f);
    EXPECT_TRUE(YesEnabled(dialog));
    EXPECT_EQ(TimerText(dialog), L"");
    In([&] { FrameDestroy(parent); });
}

// A long frame enables Yes at the first tick; the untimed form has no
// clock and Yes from the start; each button tells the parent.
TEST_F(Reconnect, ALongFrameAndTheUntimedForm) {
    const FrameId parent = Parent();
    FrameId dialog = Dialog(true, parent);
    Tick(3.5f);
    EXPECT_TRUE(YesEnabled(dialog));
    In([&] {
        EXPECT_FALSE(FrameGetChild(dialog, UI_RECONNECT_CHILD_TIMER));
        FrameDestroy(dialog);
    });
    dialog = Dialog(false, parent);
    EXPECT_TRUE(YesEnabled(dialog));
    Notes().clear();
    In([&] {
        EXPECT_FALSE(FrameGetChild(dialog, UI_RECONNECT_CHILD_TIMER));
        FrameNotifyParent(FrameGetChild(dialog, UI_RECONNECT_CHILD_YES), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        FrameNotifyParent(FrameGetChild(dialog, UI_RECONNECT_CHILD_NO), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    });
    const std::vector<Note> expected = { { 9, UI_RECONNECT_NOTIFY_YES, 0 }, { 9, UI_RECONNECT_NOTIFY_NO, 0 } };
    EXPECT_EQ(Notes(), expected);
    In([&] { FrameDestroy(parent); });
}

// A form that places Yes only: Yes goes where the form puts it, No stays
// where the dialog does.
bool ReadReconnectForm (const wchar_t path[], TArray<uint8_t> * data) {
    if (wcscmp(path, L"forms.ini"))
        return false;
    const wchar_t text[] = L"\xFEFF[DlgReconnect]\r\nDefSize=420,200\r\nBtnYes=30,150,100,30,LT\r\n";
    data->ArrayAssign(reinterpret_cast<const uint8_t *>(text), (unsigned)(sizeof(text) - sizeof(wchar_t)));
    return true;
}

TEST_F(Reconnect, TheFormPlacesTheButtonsItNames) {
    In([] {
        ProfileSetFileProcs(ReadReconnectForm, nullptr);
        EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
        ProfileSetFileProcs(nullptr, nullptr);
    });
    const FrameId parent = Parent();
    const FrameId dialog = Dialog(false, parent);
    Pass();
    Pass();
    In([&] {
        auto rectOf = [&] (int32_t child) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(FrameGetChild(dialog, child), &pos, &size, nullptr, nullptr);
            return std::vector<float>{ pos.x, pos.y, size.x, size.y };
        };
        // 150 below the top of the dialog's client area.
        MathVec2 client = {};
        FrameGetRects(FrameGetChild(dialog, UI_RECONNECT_CHILD_YES), nullptr, nullptr, &client, nullptr);
        EXPECT_EQ(rectOf(UI_RECONNECT_CHILD_YES), (std::vector<float>{ 30, client.y - 180, 100, 30 }));
        const std::vector<float> no = rectOf(UI_RECONNECT_CHILD_NO);
        EXPECT_GT(no[0], 130);
        FrameDestroy(parent);
        IFrameFormsResetForTest();
    });
}

} // namespace
