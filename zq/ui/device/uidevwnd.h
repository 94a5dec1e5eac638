// For the device tests of the game's windows: one English string file
// holding the given texts by id (every other id empty), a wait for the
// decodes in flight, the forms the windows lay out by (all inside the
// test's event context), and plain panel art for the skins they draw with.
#pragma once

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/text/text.h"
#include "engine/text/textlocal.h"
#include "engine/text/texttest.h"
#include "zq/ui/device/uidevice.h"
#include "zq/ui/ui.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace uidevice {

inline void UseStrings (const std::wstring & path, const std::map<uint32_t, std::wstring> & strings) {
    const uint32_t count = strings.empty() ? 1 : strings.rbegin()->first + 1;
    std::string records;
    for (uint32_t id = 0; id < count; ++id) {
        const auto found = strings.find(id);
        records += TextWriterPlain(found == strings.end() ? std::wstring() : found->second);
    }
    ASSERT_TRUE(TestWriteFile(path, records));
    TextSetDownloadFunc(nullptr, count);
    const wchar_t * paths[] = { path.c_str() };
    TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
}

inline void SettleText () {
    const DWORD start = GetTickCount();
    while (ITextActiveRequests() && GetTickCount() - start < FILE_TEST_DEADLINE_MS) {
        Sleep(1);
        TextTestPoll();
    }
    EXPECT_EQ(ITextActiveRequests(), 0u);
}

// A panel for art drawn in thirds: a border of two texels round the fill.
inline void StorePanelArt (FileId id, uint32_t fill, uint32_t border, unsigned w = 32, unsigned h = 32) {
    StoreArt(id, w, h, [=] (unsigned x, unsigned y) { return x < 2 || y < 2 || x + 2 >= w || y + 2 >= h ? border : fill; });
}

// A form as the game's form file gives it (the program's data holds them;
// the tests have none), registered through a frame made for the purpose.
inline void RegisterForm (const wchar_t name[], const FrameDims & size, std::initializer_list<FrameFormControl> controls) {
    const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 0x7ffe, FrameDefProc, nullptr, nullptr);
    FrameRegisterForm(scratch, name, size, (unsigned)controls.size(), controls.begin());
    FrameDestroy(scratch);
}

// The game's windows on the device: frames drawn until the texts they
// decode have arrived and been laid out.
class WindowsOnDevice : public UiOnDevice {
protected:
    std::vector<uint32_t> Settled (unsigned passes = 5) {
        std::vector<uint32_t> pixels;
        for (unsigned i = 0; i < passes; ++i) {
            In([] { SettleText(); });
            pixels = Draw(0.016f);
        }
        return pixels;
    }
};

} // namespace uidevice
