// For the controls' tests: the frame system started in an event context
// over the graphics core's recording back end, input raised through the
// event system, a parent that logs its children's notifications, string
// files for decoded labels, and readers of the models a control drew.
#pragma once

#include "engine/controls/ctl.h"

#include "engine/frame/frinputtest.h"
#include "engine/frame/frtext.h"

#include "engine/gr/grbuild.h"

#include "base/rtl/testcatch.h"

#include "engine/text/texttest.h"

#include <cstring>
#include <string>
#include <vector>

namespace ctltest {

// One notification a parent received.
struct Note {
    int32_t childId;
    uint32_t notifyId;
    uint32_t value;

    bool operator== (const Note &) const = default;
};

inline std::vector<Note> & Notes () {
    static std::vector<Note> s_notes;
    return s_notes;
}

// A plain frame that logs the notifications of its children.
inline int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        if (note.notifyId >= FRAME_NOTIFY_EX)
            Notes().push_back({ note.childId, note.notifyId, note.value });
    }
    return FrameDefProc(hdr, msg, result);
}

// A dialog that logs its children's notifications.
inline int32_t DialogProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
    return ParentProc(hdr, msg, result);
}

struct Vertex {
    float x, y, z, u, v;
};

// {x0, y0, x1, y1} spanned by a model's vertices, in its frame's units.
inline MathRect Bounds (HGrModel model) {
    std::vector<Vertex> v = frgr::Vertices<Vertex>(model);
    MathRect r = { 1e9f, 1e9f, -1e9f, -1e9f };
    for (const Vertex & p : v) {
        r.x0 = MathMin(r.x0, p.x);
        r.y0 = MathMin(r.y0, p.y);
        r.x1 = MathMax(r.x1, p.x);
        r.y1 = MathMax(r.y1, p.y);
    }
    return r;
}

// Whether a model's material is the solid colour.
inline bool IsSolid (HGrModel model, uint32_t color) {
    frgr::Material m = frgr::MaterialOf(model);
    if (m.textureIds.empty())
        return false;
    uint8_t want[16] = {}, got[16] = {};
    const uint32_t format = IGrBuildSolidBlock(color, want);
    const unsigned bytes = format == GR_FORMAT_DXT1 ? 8 : 16;
    DdiTextureBlt(m.textureIds[0], got, format, bytes, 0);
    return std::memcmp(want, got, bytes) == 0;
}

inline std::vector<int> RectOfInts (const MathRect & r) {
    return { (int)MathRound(r.x0), (int)MathRound(r.y0), (int)MathRound(r.x1), (int)MathRound(r.y1) };
}

// A model's own colour word (of its first submodel).
inline uint32_t ColorOf (HGrModel model) {
    return frgr::Submodel(model)->color;
}

// The colour a text model's glyphs are inked in, to 4 bits a channel:
// the most opaque texel of the model's part of its page.
inline uint32_t TextColorOf (HGrModel model) {
    frgr::Material m = frgr::MaterialOf(model);
    if (m.textureIds.empty())
        return 0;
    const GrDims dims = frgr::TextureDims(m.textureIds[0]);
    std::vector<uint32_t> pixels(dims.x * dims.y);
    DdiTextureBlt(m.textureIds[0], pixels.data(), GR_FORMAT_ARGB8888, dims.x * 4, 0);
    float u0 = 1e9f, v0 = 1e9f, u1 = -1e9f, v1 = -1e9f;
    for (const Vertex & p : frgr::Vertices<Vertex>(model)) {
        u0 = MathMin(u0, p.u), v0 = MathMin(v0, p.v);
        u1 = MathMax(u1, p.u), v1 = MathMax(v1, p.v);
    }
    uint32_t best = 0;
    for (unsigned y = (unsigned)MathMax(0.0f, v0 * (float)dims.y); y < MathMin((float)dims.y, v1 * (float)dims.y); ++y)
        for (unsigned x = (unsigned)MathMax(0.0f, u0 * (float)dims.x); x < MathMin((float)dims.x, u1 * (float)dims.x); ++x)
            if ((pixels[y * dims.x + x] >> 24) > (best >> 24))
                best = pixels[y * dims.x + x];
    return (best | 0xFF000000u) & 0xFFF0F0F0u;
}

// Colours within 0x20 on each channel: glyph inks come out of a ramp of
// 4 bits a channel.
inline bool NearColor (uint32_t a, uint32_t b) {
    for (unsigned shift = 0; shift < 32; shift += 8) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d < -0x20 || d > 0x20)
            return false;
    }
    return true;
}

class CtlTest : public frtest::InputTest {
protected:
    CFileTestDir m_dir{ L"zq-controls" };
    std::wstring m_strings[2];

    void SetUp () override {
        frtest::InputTest::SetUp();
        Notes().clear();
    }
    void TearDown () override {
        In([] { TextSetLanguage(0); });
        frtest::InputTest::TearDown();
        Notes().clear();
    }

    // String files of languages 0 and 1: string i is texts[i].
    void Strings (const std::vector<std::wstring> & english, const std::vector<std::wstring> & other = {}) {
        static unsigned s_files = 0;
        const std::vector<std::wstring> * sets[2] = { &english, &other };
        for (unsigned lang = 0; lang < 2; ++lang) {
            m_strings[lang] = m_dir.Path((L"strings" + std::to_wstring(++s_files) + L".dat").c_str());
            std::string data;
            for (const std::wstring & text : *sets[lang])
                data += TextWriterPlain(text);
            ASSERT_TRUE(TestWriteFile(m_strings[lang], data));
            const wchar_t * paths[] = { m_strings[lang].c_str() };
            In([&] {
                TextSetDownloadFunc(nullptr, 4);
                TextSetLanguageFiles(lang, 1, paths);
            });
        }
    }

    // Runs the text engine until every decode has delivered.
    void Decode () {
        const DWORD start = GetTickCount();
        In([] { TextUpdate(0); });
        for (;;) {
            unsigned active = 0;
            In([&] {
                TextTestPoll();
                active = ITextActiveRequests();
            });
            if (!active || GetTickCount() - start > FILE_TEST_DEADLINE_MS)
                break;
            Sleep(1);
        }
        In([] { EXPECT_EQ(ITextActiveRequests(), 0u); });
    }

    void Language (uint32_t language) {
        In([&] {
            TextSetLanguage(language);
            FrameSetLanguage(language, 1);
        });
    }

    // One layout and content pass.
    void Pass () {
        In([] {
            IFrameLayoutPass();
            IFrameContentUpdate(0.016f);
        });
    }

    void Timers (float seconds) {
        In([&] { IFrameTimersUpdate(seconds); });
    }

    void Tick (float seconds) {
        In([&] {
            FrameMsgTick tick = { seconds, seconds };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        });
    }

    FrameId Create (FrameId parent, uint32_t style, int32_t childId, FrameProc proc, void * param, MathRect rect = { 0, 0, 0, 0 }) {
        FrameId id = 0;
        In([&] {
            id = FrameCreate(parent, style, childId, proc, param, nullptr);
            if (rect.x1 > rect.x0)
                FrameSetRect(id, { rect.x0, rect.y0 }, { rect.x1 - rect.x0, rect.y1 - rect.y0 });
        });
        return id;
    }

    FrameId Parent (MathRect rect = { 0, 0, 400, 300 }) { return Create(0, 0, 0, ParentProc, nullptr, rect); }

    static const TArray<HGrModel> & Layer (FrameId id, unsigned layer) { return IFrameLookup(id)->content.m_layers[layer]; }

    template <class R = int32_t>
    R Send (FrameId id, uint32_t msgId, const void * msg = nullptr) {
        R result = {};
        In([&] { FrameSendMessage(id, msgId, const_cast<void *>(msg), &result); });
        return result;
    }
    template <class T>
    static void * Word (T value) {
        return reinterpret_cast<void *>((uintptr_t)value);
    }

    // Mouse at a point of the frame's client area.
    MathVec2 At (FrameId id, float x, float y) {
        MathVec2 out = {};
        In([&] { FrameMapPoint(&out, id, { x, y }, 0); });
        return out;
    }
    void Click (FrameId id, float x, float y) {
        MathVec2 p = At(id, x, y);
        Move(p.x, p.y);
        Press(0, p.x, p.y, 1);
        Release(0, p.x, p.y, 0);
    }
};

} // namespace ctltest
