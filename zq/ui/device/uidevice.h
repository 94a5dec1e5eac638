// The interface on the real Direct3D 9 device: the frame system inside an
// event context on the injected platform (as the interface's other tests
// run it), drawing on the device; frames read back and compared with
// golden images (TGA, 32 bits, written by the image layer's writer)
// within 2 a channel, a few edge pixels allowed. After a deliberate change
// to the drawing, remake them with
//
//   ZQ_UI_GOLDEN_WRITE=1 ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/ui_device_test.exe'
//
// and look at them before committing. Each area of the interface has a
// test file of its own here (*_test.cpp) over this fixture.
#pragma once

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/event/eventtest.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdev.h"
#include "engine/gr/writer/grwriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace uidevice {

// The interface keeps at least 792 by 536 units: a screen of that size
// draws it one to one.
constexpr unsigned WIDTH = 792;
constexpr unsigned HEIGHT = 536;

// Stores a file of the archive by id.
void StoreFile (FileId id, const std::vector<uint8_t> & bytes);

// Art made here: an ARGB image of w by h texels, each the texel function's
// colour (bytes blue, green, red, alpha in the file).
template <class F>
void StoreArt (FileId id, unsigned w, unsigned h, F texel) {
    StoreFile(id, GrWriterArgbTgaFile(w, h, texel));
}

// A white ring (inner radius r0, outer r1, in cells of the texture's side)
// or disc (r0 0) in each cell of a cols by rows grid.
uint32_t RingTexel (unsigned x, unsigned y, unsigned cell, float r0, float r1, uint32_t color = 0xffffffff);

// A frame drawn as a dim outline of its rectangle, to see where frames lie.
int32_t OutlineProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Hides every child of the interface's root, so that only the frames a
// test makes show over the black screen.
void HideRootChildren ();

// Writes the picture as the golden image, or compares it with it.
void CheckGolden (const char * name, const std::vector<uint32_t> & pixels);

class UiOnDevice : public testing::Test {
protected:
    EventContext * m_context = nullptr;
    HGrDevice m_device = nullptr;
    CFileTestDir m_dir{ L"uidevice" };
    HArchive m_archive = nullptr;

    void SetUp () override;
    void TearDown () override;
    void CloseArchive ();

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    // One pass of the frame system drawn on black and read back.
    std::vector<uint32_t> Draw (float seconds);
    // Draws frames that take no time until the art the frames show has
    // reached the device (a failure of the test after the file tests'
    // deadline): a texture is first asked for when a frame draws it, its
    // file is read in the background and the loader tries a file whose
    // bytes have not come only every few frames.
    void SettleArt ();
};

} // namespace uidevice
