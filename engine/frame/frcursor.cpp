// The mouse cursor: six system cursors, a cursor of a frame's own shown
// while it is hovered, the hide and show count, the device cursor or a
// drawn model where the adapter cannot show one, and the drag frame that
// follows the mouse.
#include "engine/frame/frame.h"
#include "engine/frame/frlocal.h"

#include "engine/event/event.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <array>
#include <string>
#include <vector>

// Decides which cursor art is active and gets it on screen in one of two ways. Select picks the
// hovered frame's own art, the arrow or the current system cursor, and Activate makes it current.
// Without swCursorModel it only marks the art dirty, and IFrameCursorUpdate later hands it to the
// device; with the model it swaps material and transform, and IFrameCursorDraw renders it at the
// mouse. The first frame starts the shared state and the last one stops it. Activate ignores art
// that is already active, so code that changed or freed the active art resets activeArt first.
struct FrameCursorArt {
    uint32_t hotX = 0;
    uint32_t hotY = 0;
    HGrMaterial material = nullptr; // for the drawn cursor, made on first use
    HGrTexture texture = nullptr;
    bool dirty = false; // the device must be given this cursor again
};

namespace {

constexpr uint32_t CURSOR_TEXTURE_FLAGS = GR_TEXTURE_CURSOR | GR_TEXTURE_ENABLE_MODIFICATION;
// Tested against the adapter caps in Start; when it is clear, the drawn model is used.
constexpr uint32_t ADAPTER_DEVICE_CURSOR = 0x40;

// One pixel of the default arrow (x right, y down from the tip at the
// top left): 0 black, 1 white, 3 transparent.
constexpr unsigned ArrowPixel (int x, int y) {
    auto inside = [] (int px, int py) {
        // Counting negative coordinates as outside is what gives the pixels of column 0 a black
        // edge.
        if (px < 0 || py < 0)
            return false;
        if (py < 17)
            return px <= py * 11 / 16; // the head
        return py < 24 && px >= 3 && px <= 6; // the stem
    };
    if (!inside(x, y))
        return 3;
    // A pixel is edge when one of its four neighbours lies outside. In row 8, x 0 is black because
    // x -1 is outside, while x 2 has all four neighbours inside and is white.
    bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
    return edge ? 0 : 1;
}

// The index words of the 8 x 8 blocks of the default arrow, rows of blocks
// from the top.
constexpr std::array<uint32_t, 64> ArrowIndices () {
    std::array<uint32_t, 64> words = {};
    // Block 9 covers x 4 to 7 and y 4 to 7. Each pixel takes two bits from the lowest up, row by
    // row: the pixel at i 1, j 2 goes to bits 18 and 19.
    for (int block = 0; block < 64; ++block) {
        uint32_t word = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                word |= ArrowPixel(block % 8 * 4 + i, block / 8 * 4 + j) << (2 * (4 * j + i));
        words[block] = word;
    }
    return words;
}
constexpr std::array<uint32_t, 64> ARROW_INDICES = ArrowIndices();

struct CachedTexture {
    std::wstring name;
    HGrTexture texture;
};

// activeArt points into sysArt or at a frame's own art and owns neither, so it has to be cleared
// or moved before that art is freed. A null shown means that the system cursor applies, and a null
// swCursorModel that the device shows the cursor. cursorCount counts the living frames.
struct CursorState {
    FrameCursorArt sysArt[FRAME_CURSORS];
    FrameCursorArt * activeArt = nullptr;
    Frame * shown = nullptr; // the frame whose cursor is shown
    uint32_t sysCursor = 0;
    int cursorCount = 0;
    int showCount = 0;
    HGrModel swCursorModel = nullptr;
    std::vector<CachedTexture> cache;
    MathVec2 dragHotSpot = {};
    MathVec2 mouse = {}; // fractions of the screen
};

FrameId s_dragFrame; // the one drag frame, 0 for none

CursorState & S () {
    static CursorState s_state;
    return s_state;
}

// The handle stays with the cache until Stop closes it. Callers duplicate it or copy from it and
// must not close it. Names are compared without regard to case.
HGrTexture CachedFileTexture (const wchar_t filename[]) {
    for (const CachedTexture & entry : S().cache)
        if (!StrCmpI(entry.name.c_str(), filename))
            return entry.texture;
    HGrTexture texture = GrTextureCreateFromFile(filename, CURSOR_TEXTURE_FLAGS);
    S().cache.push_back({ filename, texture });
    return texture;
}

// Leaves both handles null, so the art can be filled again or freed twice. It does not look at
// activeArt; that is up to the caller.
void FreeArt (FrameCursorArt * art) {
    if (art->texture)
        HandleClose(art->texture);
    if (art->material)
        HandleClose(art->material);
    art->texture = nullptr;
    art->material = nullptr;
}

// The art takes a texture: copied into its own one when it has one, else a
// duplicate handle of it.
void TakeTexture (FrameCursorArt * art, HGrTexture texture) {
    if (art->texture)
        GrTextureCopy(art->texture, { 0, 0 }, texture, 0);
    else
        art->texture = GrTextureDuplicate(texture);
}

// The art takes a texture in place of its own; its material is made again
// on first use.
void ReplaceTexture (FrameCursorArt * art, HGrTexture texture) {
    // The new handle is duplicated before the old ones are closed, so the order holds even when
    // the art's own texture is passed in. Dropping the material matters too, as it was built from
    // the old texture.
    HGrTexture held = GrTextureDuplicate(texture);
    FreeArt(art);
    art->texture = held;
}

// The mouse is kept as fractions of the screen: x 0.5 on a root 1024 wide puts the model at 512.
void PlaceModel () {
    CursorState & s = S();
    if (!s.swCursorModel)
        return;
    float w, h;
    IFrameGetRootSize(&w, &h);
    IFrameSetOrthoView(IFrameGetClipRect(IFrameGetRoot()));
    GrTransformTranslate(1, { s.mouse.x * w, s.mouse.y * h, 0 });
    GrModelBindTransform(s.swCursorModel);
}

void Activate (FrameCursorArt * art) {
    CursorState & s = S();
    // A repeated call for the same art costs nothing, but it also means that a changed art is not
    // picked up until activeArt has been reset.
    if (art == s.activeArt)
        return;
    s.activeArt = art;
    // With a device cursor nothing is sent from here. The flag makes the next IFrameCursorUpdate
    // do it.
    if (!s.swCursorModel) {
        art->dirty = true;
        return;
    }
    if (!art->material) {
        const uint32_t op = 0, flags = 0;
        art->material = GrMaterialCreate(1, &art->texture, &op, &flags, nullptr, nullptr, 992, 11);
    }
    GrModelSetMaterial(s.swCursorModel, 0, art->material);
    float size = 32 * FrameGetPixelScale();
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    // Moves the image so that the centre of the hot pixel lies at the model's origin, which
    // PlaceModel puts at the mouse. hotY counts from the top while the model's y runs from the
    // bottom, hence the 1 minus. At scale 1 with hot spot 0, 0 the shift is -0.5 and -31.5.
    GrTransformTranslate(GR_TRANSFORM_WORLD, { -(art->hotX / 32.0f + 1 / 64.0f) * size, -(1 - art->hotY / 32.0f - 1 / 64.0f) * size, 0 });
    GrModelSetTransform(s.swCursorModel, 0);
}

// The active art once more, after its texture changed.
void Reactivate (FrameCursorArt * art) {
    S().activeArt = nullptr;
    Activate(art);
}

// The model starts with the arrow's material and no hot spot shift. Callers have to reset
// activeArt and call Activate afterwards to give it the right art.
void BuildModel () {
    CursorState & s = S();
    float size = 32 * FrameGetPixelScale();
    FrameCursorArt & arrow = s.sysArt[0];
    if (!arrow.material) {
        const uint32_t op = 0, flags = 0;
        arrow.material = GrMaterialCreate(1, &arrow.texture, &op, &flags, nullptr, nullptr, 992, 11);
    }
    // The model takes a handle of its own.
    HGrMaterial material = HandleDuplicateAs(arrow.material);
    s.swCursorModel = IFrameModelImage({ 0, 0, size, size }, { 0, 0 }, { 1, 1 }, material);
}

void Start () {
    CursorState & s = S();
    GrDims dims = { 32, 32 };
    uint32_t blocks[64][2];
    for (unsigned i = 0; i < 64; ++i) {
        // A DXT1 block holds two 16-bit colours and then the index word. With the first colour not
        // greater than the second, the format treats index 3 as transparent; with the colours
        // swapped the area around the arrow would be opaque.
        blocks[i][0] = 0xFFFF0000; // colour words 0x0000, then 0xFFFF
        blocks[i][1] = ARROW_INDICES[i];
    }
    // The texture takes image memory: level pointers, one level here.
    void * levels[1] = { blocks };
    HGrTexture arrow = GrTextureCreate({ levels, GR_FORMAT_DXT1, dims, 1, CURSOR_TEXTURE_FLAGS });
    for (FrameCursorArt & art : s.sysArt) {
        TakeTexture(&art, arrow);
        art.hotX = art.hotY = 0;
        art.dirty = true;
    }
    // The arts hold textures of their own by now, so only the local handle is given up.
    HandleClose(arrow);
    uint32_t word = 0, caps = 0;
    GrDeviceEnumAdapter(GR_INTERFACE_CHOOSE, 0, 0, nullptr, &word, &caps);
    if (!(caps & ADAPTER_DEVICE_CURSOR))
        BuildModel();
    s.activeArt = nullptr;
    Activate(&s.sysArt[s.sysCursor]);
}

// Runs when the last frame goes, after the frames have freed their own art. sysCursor, showCount
// and the mouse position are kept for the next Start.
void Stop () {
    CursorState & s = S();
    if (s.swCursorModel)
        HandleClose(s.swCursorModel);
    s.swCursorModel = nullptr;
    for (FrameCursorArt & art : s.sysArt)
        FreeArt(&art);
    for (CachedTexture & entry : s.cache)
        HandleClose(entry.texture);
    s.cache.clear();
    s.activeArt = nullptr;
    s.shown = nullptr;
}

// The cursor of a frame (its own, else the arrow), or of none: the current
// system cursor.
void Select (Frame * frame) {
    CursorState & s = S();
    // Remembered so that later changes to a frame's cursor or to the system cursor can tell
    // whether they affect what is on screen.
    s.shown = frame;
    if (!frame)
        Activate(&s.sysArt[s.sysCursor]);
    else
        Activate(frame->cursor ? frame->cursor : &s.sysArt[0]);
}

// made tells the caller that the art is new and so cannot be the active one yet. Reselect uses it
// to switch a shown frame from the arrow to its new art.
FrameCursorArt * OwnArt (Frame * frame, bool * made) {
    *made = !frame->cursor;
    if (!frame->cursor)
        frame->cursor = new FrameCursorArt;
    return frame->cursor;
}

void Reselect (Frame * frame, bool made) {
    if (made && S().shown == frame) {
        S().activeArt = nullptr;
        Select(frame);
    }
}

void SetOwnTexture (FrameId frameId, HGrTexture texture) {
    Frame * frame = IFrameLookup(frameId);
    bool made = !frame->cursor;
    if (made) {
        frame->cursor = new FrameCursorArt;
        frame->cursor->texture = GrTextureDuplicate(S().sysArt[0].texture);
        frame->cursor->hotX = S().sysArt[0].hotX;
        frame->cursor->hotY = S().sysArt[0].hotY;
    }
    GrTextureCopy(frame->cursor->texture, { 0, 0 }, texture, 0);
    frame->cursor->dirty = true;
    Reselect(frame, made);
}

void OnCursorShow (const EventHdr & hdr, const void * payload) {
    // The payload is read as one 32-bit word, so its size is checked first; any value but zero
    // shows the cursor.
    ASSERT(hdr.bytes >= sizeof(uint32_t));
    FrameShowCursor(*static_cast<const uint32_t *>(payload) != 0);
}

} // namespace

void IFrameCursorCreate (Frame * frame) {
    frame->cursor = nullptr;
    // Each frame adds one to the count, and only the first builds the textures and, where needed,
    // the model.
    if (S().cursorCount++ == 0)
        Start();
}

void IFrameCursorDestroy (Frame * frame) {
    CursorState & s = S();
    // The id is about to become invalid; forgetting it here keeps the next mouse move from using
    // it.
    if (s_dragFrame == frame->msg.m_id)
        s_dragFrame = 0;
    // Done before the frame's art is freed, so that activeArt moves off it to the system cursor.
    if (s.shown == frame)
        Select(nullptr);
    if (frame->cursor) {
        if (s.activeArt == frame->cursor)
            s.activeArt = nullptr;
        FreeArt(frame->cursor);
        delete frame->cursor;
        frame->cursor = nullptr;
    }
    ASSERT(s.cursorCount);
    if (--s.cursorCount == 0)
        Stop();
}

void IFrameCursorShow (Frame * hovered) {
    Select(hovered);
}

void IFrameCursorShowResize (uint32_t cursor) {
    ASSERT(cursor < FRAME_CURSORS && "cursor < arrsize(s_sysArt)");
    CursorState & s = S();
    s.sysCursor = cursor;
    // While a frame's cursor is shown, the choice is only stored and takes effect at the next
    // Select(nullptr). With no frames there are no textures to activate; Start reads sysCursor
    // later.
    if (!s.shown && s.cursorCount)
        Activate(&s.sysArt[cursor]);
}

void IFrameCursorMove (const EventMouse & evt) {
    CursorState & s = S();
    // Kept for the drawing of the model and for FrameDragBegin, which has no mouse event of its
    // own.
    s.mouse = { evt.x, evt.y };
    PlaceModel();
    if (s_dragFrame) {
        float w, h;
        IFrameGetRootSize(&w, &h);
        // Puts the hot spot under the mouse: at x 0.5 of a root 800 wide with a hot spot of 10,
        // the frame goes to 390.
        FrameSetPos(s_dragFrame, { evt.x * w - s.dragHotSpot.x, evt.y * h - s.dragHotSpot.y });
    }
}

void IFrameDragFrameClose () {
    FrameDragEnd();
}

Frame * IFrameGetDragFrame () {
    return s_dragFrame ? CMsg::Lookup(s_dragFrame) : nullptr;
}

void IFrameCursorUpdate () {
    CursorState & s = S();
    // While the cursor is hidden the dirty flag stays set, so the art still reaches the device
    // once the count is back at 0.
    if (s.swCursorModel || s.showCount < 0 || !s.activeArt || !s.activeArt->dirty)
        return;
    ASSERT(s.activeArt->texture && "m_texture");
    GrDeviceSetCursor(IFrameGetDevice(), s.activeArt->texture, { (int32_t)s.activeArt->hotX, (int32_t)s.activeArt->hotY });
    s.activeArt->dirty = false;
}

void IFrameCursorDraw () {
    CursorState & s = S();
    if (s.swCursorModel && s.showCount >= 0) {
        // Drawn models need a view: the cursor's, at the mouse.
        PlaceModel();
        GrDeviceRenderModels(IFrameGetDevice(), 1, &s.swCursorModel, 0);
    }
}

// The model's size depends on the pixel scale and is fixed when it is built, so a new scale needs
// a new model. The device cursor needs nothing here.
void IFrameCursorDisplaySize () {
    CursorState & s = S();
    if (!s.swCursorModel)
        return;
    HandleClose(s.swCursorModel);
    s.swCursorModel = nullptr;
    BuildModel();
    FrameCursorArt * active = s.activeArt;
    // Reset because the new model has the arrow's material: with activeArt still set, Activate
    // would return early and leave it so.
    s.activeArt = nullptr;
    if (active)
        Activate(active);
    PlaceModel();
}

void IFrameCursorRegisterHandlers () {
    EventRegister(EVENT_CURSOR_SHOW, OnCursorShow, 0);
}

void IFrameCursorResetForTest () {
    CursorState & s = S();
    // With no frames left Stop has already closed the textures and the model, so only plain values
    // remain to be reset.
    ASSERT(!s.cursorCount);
    s.sysCursor = 0;
    s.showCount = 0;
    s_dragFrame = 0;
    s.dragHotSpot = {};
    s.mouse = {};
}

void FrameSetSystemCursor (uint32_t cursor, const wchar_t filename[], const FrameHotSpot & hotSpot) {
    ASSERT(cursor < FRAME_CURSORS && "cursor < FRAME_CURSORS");
    ASSERT(filename && "filename");
    FrameCursorArt & art = S().sysArt[cursor];
    ReplaceTexture(&art, CachedFileTexture(filename));
    if (S().activeArt == &art)
        Reactivate(&art);
    art.hotX = hotSpot.x;
    art.hotY = hotSpot.y;
    art.dirty = true;
}

void FrameSetCursor (FrameId frameId, uint32_t cursor) {
    ASSERT(frameId);
    ASSERT(cursor < FRAME_CURSORS && "cursor < arrsize(s_sysArt)");
    Frame * frame = IFrameLookup(frameId);
    bool made;
    FrameCursorArt * art = OwnArt(frame, &made);
    TakeTexture(art, S().sysArt[cursor].texture);
    art->hotX = S().sysArt[cursor].hotX;
    art->hotY = S().sysArt[cursor].hotY;
    art->dirty = true;
    Reselect(frame, made);
}

void FrameSetCursorImage (FrameId frameId, const wchar_t filename[], const FrameHotSpot & hotSpot) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    bool made;
    FrameCursorArt * art = OwnArt(frame, &made);
    ReplaceTexture(art, CachedFileTexture(filename));
    art->hotX = hotSpot.x;
    art->hotY = hotSpot.y;
    art->dirty = true;
    S().activeArt = nullptr;
    Select(frame);
}

void FrameSetCursorTexture (FrameId frameId, HGrTexture texture) {
    ASSERT(frameId);
    ASSERT(texture && "texture");
    SetOwnTexture(frameId, texture);
}

void FrameSetCursorFile (FrameId frameId, const wchar_t filename[]) {
    ASSERT(frameId);
    ASSERT(filename && "filename");
    SetOwnTexture(frameId, CachedFileTexture(filename));
}

void FrameClearCursor (FrameId frameId) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    if (!frame->cursor)
        return;
    CursorState & s = S();
    // The art is deleted below, so activeArt must not go on pointing at it. If the frame is shown,
    // Select then falls back to the arrow.
    if (s.activeArt == frame->cursor)
        s.activeArt = nullptr;
    FreeArt(frame->cursor);
    delete frame->cursor;
    frame->cursor = nullptr;
    if (s.shown == frame)
        Select(frame);
}

void FrameShowCursor (bool show) {
    CursorState & s = S();
    int before = s.showCount;
    // Calls nest: after two hides the count is -2 and it takes two shows to bring the cursor back.
    // Extra shows add up as well, so from 1 a single hide leaves it visible.
    s.showCount += show ? 1 : -1;
    // The device is told only on the step from 0 to -1; deeper hides change just the count. The
    // drawn model needs no call, since IFrameCursorDraw checks the count.
    if (before == 0 && s.showCount == -1 && !s.swCursorModel)
        GrDeviceSetCursor(IFrameGetDevice(), nullptr, { 0, 0 });
    // The device was given no cursor while hidden, so the active art is marked for
    // IFrameCursorUpdate to send again.
    if (before == -1 && s.showCount == 0 && s.activeArt)
        s.activeArt->dirty = true;
}

bool FrameIsCursorVisible () {
    return S().showCount >= 0;
}

FrameId FrameDragBegin (uint32_t style, FrameProc frameProc, void * createParam, const MathVec2 & size, const MathVec2 & hotSpot) {
    CursorState & s = S();
    // One drag at a time: a second one needs FrameDragEnd first.
    ASSERT(frameProc && !s_dragFrame);
    FrameId id = FrameCreate(0, style | FRAME_STYLE_POPUP, -2, frameProc, createParam, nullptr);
    s_dragFrame = id;
    s.dragHotSpot = hotSpot;
    FrameSetMouseFlags(id, 0, 0xFFFFFFFF);
    float w, h;
    IFrameGetRootSize(&w, &h);
    // The frame starts where the next mouse move would put it. With the mouse at x 0.25 of a root
    // 800 wide and a hot spot of 16, that is 184.
    FrameSetRect(id, { s.mouse.x * w - hotSpot.x, s.mouse.y * h - hotSpot.y }, size);
    return id;
}

void FrameDragEnd () {
    if (!s_dragFrame)
        return;
    FrameId id = s_dragFrame;
    // Cleared before the close, so that a handler calling this again returns at once and sees no
    // drag frame. If the close is vetoed, the frame stays but no longer follows the mouse.
    s_dragFrame = 0;
    FrameClose(id);
}
