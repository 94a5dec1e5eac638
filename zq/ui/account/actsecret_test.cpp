// A login typed into the login screen leaves no piece of the password in
// the process's memory: the edit box, the login request and the digest's
// state are all zeroed once used. The loopback server knows the account by
// its login digest only, so that none of its copies holds the password.
#include "zq/ui/account/act.h"

#include "zq/ui/uitestauth.h"

#include "base/os/win32/osinput.h"
#include "base/os/win32/ostestsecret.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/netsrv/gcsrv.h"

#include <windows.h>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

constexpr wchar_t ACCOUNT[] = L"secret@example.test";
// The password typed below (no run of four of its characters is likely
// in other text the program holds); the digest is SHA-1 over the lower-cased name
// and the password in UTF-16, its five words each stored little-endian.
constexpr wchar_t PASSWORD[] = L"Qz7vXk2Jw9Pf";
const char s_accounts[] = "account secret@example.test - digest=c8f3464f1acc7b9440e04a37d52f1f113ba3027e\n";

class LoginSecret : public uitest::AuthInterface {
protected:
    FrameId m_parent = 0;
    FrameId m_screen = 0;

    void SetUp () override {
        uitest::AuthInterface::SetUp();
        if (TestHeapChecksOn())
            return;
        Connect(s_accounts);
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, FrameDefProc, nullptr, nullptr);
            m_screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
        });
    }
    // Keys as the player types them, through the program's input: each
    // taken by the box before the next.
    void TypeInto (FrameId box, const wchar_t keys[]) {
        unsigned chars = 0;
        In([&] {
            FrameSetFocus(box);
            chars = CtlEditGetTextLength(box);
        });
        for (const wchar_t * k = keys; *k; ++k) {
            const WPARAM key = (WPARAM)(VkKeyScanW(*k) & 0xff);
            const LPARAM scan = (LPARAM)(MapVirtualKeyW((UINT)key, MAPVK_VK_TO_VSC) << 16);
            OsInputPostMessage(nullptr, WM_KEYDOWN, key, scan | 1);
            OsInputPostMessage(nullptr, WM_CHAR, *k, scan | 1);
            Pass(5);
            EXPECT_TRUE(Pump([&] { return CtlEditGetTextLength(box) > chars; })) << "a typed character not taken";
            In([&] { chars = CtlEditGetTextLength(box); });
            OsInputPostMessage(nullptr, WM_KEYUP, key, (LPARAM)(0xc0000001u | (uint32_t)scan));
            Pass(5);
        }
    }
};

TEST_F(LoginSecret, NoPieceOfThePasswordIsLeftInMemoryAfterALogin) {
    if (TestHeapChecksOn()) {
        // The search needs freed blocks as the program left them.
        EXPECT_EQ(TestRunWithoutHeapChecks("LoginSecret.NoPieceOfThePasswordIsLeftInMemoryAfterALogin"), 0);
        return;
    }
    FrameId control = 0;
    In([&] {
        control = ActDlgLoginGetControl(FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN));
        ASSERT_TRUE(control);
        const FrameId account = FrameGetChild(control, ACT_CTL_CHILD_ACCOUNT);
        CtlEditSetText(account, ACCOUNT);
        FrameNotifyParent(account, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    });
    ASSERT_TRUE(control);
    TypeInto(FrameGetChild(control, ACT_CTL_CHILD_PASSWORD), PASSWORD);
    In([&] {
        const FrameId password = FrameGetChild(control, ACT_CTL_CHILD_PASSWORD);
        EXPECT_EQ(CtlEditGetTextLength(password), wcslen(PASSWORD));
        FrameNotifyParent(password, CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
    });
    ASSERT_TRUE(Pump([] {
        wchar_t name[GC_ACCOUNT_CHARS] = {};
        GcGetAccountName(name, GC_ACCOUNT_CHARS);
        return StrCmp(name, ACCOUNT) == 0;
    })) << "no login";
    // The login screen goes, and with it the password box.
    In([&] { FrameDestroy(m_parent); });
    Pass(5);
    const wchar_t * const secrets[] = { PASSWORD };
    const TestSecretHit hit = TestFindSecretPiece(secrets, 1);
    EXPECT_EQ(hit.at, nullptr) << TestDescribeSecretHit(hit);
}

} // namespace
