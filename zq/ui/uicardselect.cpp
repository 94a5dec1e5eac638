// The card carousel: its cards, selection, input, positions along the
// path, scrolling and the flip-in.
#include "zq/ui/uicardselect.h"
#include "zq/ui/uicardselecttest.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include <cmath>

namespace {

// Runs a row of picture cards along a curved path in a small 3D scene with a camera of its own.
// Messages add cards, change them and select among them; mouse and keys go through Select, which
// asks the parent before marking the card. Before a draw, Animate advances the springs for scroll,
// size and flip-in and lets Place set the transforms of the cards on the path; OnRender then draws
// those it flagged. The free functions at the end hold the row, path and hit arithmetic. Drawing
// and hit testing build the same camera and card basis separately, so both must change together.
constexpr unsigned CARDS_MAX = 512;
constexpr uint32_t SOUND_FLIP = 0x2ACDE;
constexpr uint32_t SOUND_HIGHLIGHT = 0x2ACDC;
constexpr uint32_t SOUND_SELECT = 0x2ACE2;
// The mouse must be further than this from the middle, on a scale where 1 is the frame's edge,
// before the row scrolls.
constexpr float EDGE = 0.75f;

void PlaySound (uint32_t fileId) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    UiPlaySound(path);
}

constexpr uint32_t BORDER_ART = 0x2822D;
constexpr float FACE_DEPTH = -0.005f;
constexpr float BORDER_DEPTH = -0.015f;
constexpr float BORDER_WIDTH = 0.0234375f;
constexpr float CAMERA_DISTANCE = -1.3032253f;
constexpr float PI = 3.14159265f;

struct QuadVertex {
    // The field order is what the geoset reads under QUAD_FVF, so the two must change together.
    float x, y, z, u, v;
};
constexpr uint32_t QUAD_FVF = 0x101;

// The picture of a card: one quad over the rectangle r.
HGrModel MakeFace (const MathRect & r, const float tex[4], HGrMaterial material) {
    // A card may be added before its picture is known; it then has no face until
    // UI_CARDSELECT_MSG_SET_MATERIAL makes one.
    if (!material)
        return nullptr;
    // The corners run bottom left, top left, bottom right, top right. y grows upwards while tex is
    // left, top, right, bottom, so the low side r.y0 takes tex[3].
    const QuadVertex v[4] = { { r.x0, r.y0, FACE_DEPTH, tex[0], tex[3] }, { r.x0, r.y1, FACE_DEPTH, tex[0], tex[1] }, { r.x1, r.y0, FACE_DEPTH, tex[2], tex[3] }, { r.x1, r.y1, FACE_DEPTH, tex[2], tex[1] } };
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, QUAD_FVF, v, 6, indices, 0);
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    return model;
}

// A ring of width d inside the rectangle r, its texture's v running from
// outer to inner.
HGrGeoset MakeRing (const MathRect & r, float outer, float inner) {
    // Five outer vertices, then five inner ones: the top left corner occurs twice because u is 0
    // where the ring starts and 1 where it closes. With a single vertex there, the last side would
    // run its texture backwards from 0.75 to 0.
    const float d = BORDER_WIDTH, z = BORDER_DEPTH;
    const QuadVertex v[10] = {
        { r.x0, r.y1, z, 0, outer },
        { r.x1, r.y1, z, 0.25f, outer },
        { r.x1, r.y0, z, 0.5f, outer },
        { r.x0, r.y0, z, 0.75f, outer },
        { r.x0, r.y1, z, 1, outer },
        { r.x0 + d, r.y1 - d, z, 0, inner },
        { r.x1 - d, r.y1 - d, z, 0.25f, inner },
        { r.x1 - d, r.y0 + d, z, 0.5f, inner },
        { r.x0 + d, r.y0 + d, z, 0.75f, inner },
        { r.x0 + d, r.y1 - d, z, 1, inner },
    };
    // Two triangles a side, in the order top, right, bottom, left.
    const uint16_t indices[24] = { 0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7, 8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8, 3 };
    return GrGeosetCreate(10, QUAD_FVF, v, 24, indices, 0);
}

// The animated border of the selected card: two rings of the border art.
HGrModel MakeBorder (const MathRect & r) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(BORDER_ART, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 0x20);
    if (!texture)
        return nullptr;
    const uint32_t op = 3, flagsA = 0x300, flagsB = 0xB00;
    const int32_t transform = 0;
    // Only the second material names texture transform 0, the one Place scrolls, so the second
    // ring's art moves and the first ring's stands still.
    HGrMaterial materials[2] = { GrMaterialCreate(1, &texture, &op, &flagsA, nullptr, nullptr, 0x180, 15), GrMaterialCreate(1, &texture, &op, &flagsB, nullptr, &transform, 0x180, 15) };
    HandleClose(texture);
    HGrGeoset geosets[2] = { MakeRing(r, 0.5f, 1.0f), MakeRing(r, 0, 0.5f) };
    // The border needs all four parts. The loop below closes whichever of them exist, whether or
    // not the model was made.
    HGrModel model = materials[0] && materials[1] && geosets[0] && geosets[1] ? GrModelCreate(2, geosets, materials, nullptr, nullptr) : nullptr;
    for (unsigned i = 0; i < 2; ++i) {
        HandleCloseSafe(materials[i]);
        HandleCloseSafe(geosets[i]);
    }
    return model;
}

// A character of a caption laid out alone: its layout bounds and its
// glyph models.
struct Glyph {
    MathRect bounds;
    // The character's models are this range of the card's glyphModels; the range may be empty.
    unsigned firstModel, models;
};

// The text language whose vertical captions stack their characters.
constexpr unsigned STACKED_LANGUAGE = 7;
// The caption sits this far (of its box's height) below the card's middle.
constexpr float CAPTION_DROP = 0.46875f;

// The frame every card wears: a bevelled rim around the card in four
// corner groups, each moved by its own transform to its corner, made on
// the first card and shared by clones while a card lives.
constexpr uint32_t FRAME_ART = 0x281D3;
// How far a corner group's origin lies inside the card from both of its edges.
constexpr float FRAME_CORNER = 0.18036f;
constexpr float FRAME_RIM = 0.02f;
constexpr float FRAME_RIDGE_DEPTH = -0.025f;
constexpr float FRAME_EDGE_DEPTH = -0.01f;
constexpr unsigned FRAME_GROUPS = 4;
// Counts the living cards of all carousels, with or without a frame, since the model is shared
// between them.
unsigned s_cardCount;
HGrModel s_frameModel;
bool s_frameRefused; // the frame's art is missing: no frame (logged once)

// The field order follows FRAME_FVF. group picks which of the four corner transforms moves the
// vertex.
struct FrameVertex {
    float x, y, z;
    uint32_t group;
    float nx, ny, nz;
    float u, v;
};
constexpr uint32_t FRAME_FVF = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TEXCOORD0;

// The corners' group translations of a card rectangle: top left, top
// right, bottom left, bottom right.
void FrameCorners (const MathRect & r, MathVec2 corners[FRAME_GROUPS]) {
    corners[0] = { r.x0 + FRAME_CORNER, r.y1 - FRAME_CORNER };
    corners[1] = { r.x1 - FRAME_CORNER, r.y1 - FRAME_CORNER };
    corners[2] = { r.x0 + FRAME_CORNER, r.y0 + FRAME_CORNER };
    corners[3] = { r.x1 - FRAME_CORNER, r.y0 + FRAME_CORNER };
}

// A soft round spot: alpha 255, grey falling off with the square of the
// distance from the middle.
HGrTexture MakeSpot () {
    uint32_t texels[32 * 32];
    for (unsigned i = 0; i < 32; ++i) {
        for (unsigned j = 0; j < 32; ++j) {
            const float x = 2 * ((float)j / 32 - 0.5f), y = 2 * ((float)i / 32 - 0.5f);
            // Beyond a distance of 1 the difference would be negative and its square would
            // brighten the corners again, hence the clamp to 0.
            const float f = std::fmax(0.0f, 1 - std::sqrt(x * x + y * y));
            const uint32_t g = (uint32_t)std::floor(200 * f * f);
            // The product copies g into the three low bytes; g is at most 200, so nothing carries
            // over. The middle texel (16, 16) has f = 1 and becomes 0xFFC8C8C8, while (16, 0) has
            // f = 0 and becomes 0xFF000000.
            texels[i * 32 + j] = 0xFF000000u + g * 0x010101u;
        }
    }
    const void * levels[1] = { texels };
    const GrTextureCreateInfo info = { levels, 0, { 32, 32 }, 1, 0x10 };
    return GrTextureCreate(info);
}

// The rim of the rectangle r: from its edge up to a ridge and down to the
// outer edge, each side a band of two quads whose ends belong to the
// corners' groups (so the sides stretch between the corners), in the
// groups' own coordinates.
HGrModel MakeFrameModel (const MathRect & r) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(FRAME_ART, path);
    HGrTexture art = GrTextureCreateFromFile(path, 0);
    if (!art)
        return nullptr;
    HGrTexture spot = MakeSpot();
    const HGrTexture textures[2] = { art, spot };
    const uint32_t ops[2] = { 0, 3 }, flags[2] = { 0x100, 0xE00 };
    const int32_t values[2] = { 0, -3 }, transforms[2] = { -1, 0 };
    HGrMaterial material = spot ? GrMaterialCreate(2, textures, ops, flags, values, transforms, 0x180, 1) : nullptr;
    // Both texture handles are closed before the material is tested, so the early return leaves
    // neither open.
    HandleCloseSafe(art);
    HandleCloseSafe(spot);
    if (!material)
        return nullptr;
    MathVec2 corners[FRAME_GROUPS];
    FrameCorners(r, corners);
    // Half the size of the outer edge. Dividing by it makes the texture coordinates run from -1 to
    // 1 across the whole rim, which Place's texture transform then turns into 0 to 1.
    const float hw = (r.x1 - r.x0) / 2 + FRAME_RIM, hh = (r.y1 - r.y0) / 2 + FRAME_RIM;
    const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    // The rings: the card's edge, the ridge half way out, the outer edge.
    const float grow[3] = { 0, FRAME_RIM / 2, FRAME_RIM };
    const float depth[3] = { FRAME_EDGE_DEPTH, FRAME_RIDGE_DEPTH, FRAME_EDGE_DEPTH };
    // Each side from corner a to corner b, outwards along (ox, oy).
    const struct {
        // Corner numbers are those of FrameCorners, and the sides go round as top, right, bottom,
        // left.
        unsigned a, b;
        float ox, oy;
    } sides[4] = { { 0, 1, 0, 1 }, { 1, 3, 1, 0 }, { 3, 2, 0, -1 }, { 2, 0, -1, 0 } };
    const float cornerSigns[FRAME_GROUPS][2] = { { -1, 1 }, { 1, 1 }, { -1, -1 }, { 1, -1 } };
    // Four sides of two bands with four vertices each, 32 in all, and 48 indices. The bands do not
    // share the ridge's vertices because each has its own normal there.
    FrameVertex vertices[4 * 2 * 4];
    uint16_t indices[4 * 2 * 6];
    unsigned nv = 0, ni = 0;
    for (const auto & side : sides) {
        for (unsigned band = 0; band < 2; ++band) {
            // A band's normal leans out (rising) or in (falling).
            const float lean = band == 0 ? -0.7f : 0.7f;
            // Negative z points towards the camera, which stands at a negative z.
            const float nz = -0.7f;
            const uint16_t first = (uint16_t)nv;
            for (unsigned ring = band; ring <= band + 1; ++ring) {
                for (unsigned end = 0; end < 2; ++end) {
                    const unsigned g = end ? side.b : side.a;
                    // The group chooses the card's edge and the sign pushes the point outwards
                    // from it by the ring's growth.
                    const float x = (g == 0 || g == 2 ? r.x0 : r.x1) + cornerSigns[g][0] * grow[ring];
                    const float y = (g == 0 || g == 1 ? r.y1 : r.y0) + cornerSigns[g][1] * grow[ring];
                    // Positions are stored relative to the group's origin, which Place adds again
                    // for each card. The card's size cancels out: an outer left vertex is at x0 -
                    // 0.02 - (x0 + 0.18036) = -0.20036 for any x0. That is why a model made from
                    // the first card's rectangle also fits the corners of others.
                    vertices[nv++] = { x - corners[g].x, y - corners[g].y, depth[ring], g, side.ox * lean, side.oy * lean, nz, (x - cx) / hw, (y - cy) / hh };
                }
            }
            // The four vertices came as inner a, inner b, outer a, outer b; the two triangles
            // share the edge from inner b to outer a.
            const uint16_t quad[6] = { first, (uint16_t)(first + 1), (uint16_t)(first + 2), (uint16_t)(first + 2), (uint16_t)(first + 1), (uint16_t)(first + 3) };
            for (uint16_t index : quad)
                indices[ni++] = index;
        }
    }
    const uint32_t slots[FRAME_GROUPS] = { 0, 1, 2, 3 };
    HGrGeoset geoset = GrGeosetCreateGrouped(nv, FRAME_FVF, vertices, ni, indices, FRAME_GROUPS, nullptr, FRAME_GROUPS, slots, 0);
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleClose(material);
    return model;
}

// A card's clone of the shared frame; null while there is none.
HGrModel AcquireFrame (const MathRect & r) {
    // The card is counted even when it gets no frame, so each call needs exactly one ReleaseFrame,
    // with null too.
    ++s_cardCount;
    // The refusal is remembered so that later cards neither try to load the art again nor repeat
    // the log line.
    if (!s_frameModel && !s_frameRefused) {
        s_frameModel = MakeFrameModel(r);
        if (!s_frameModel) {
            s_frameRefused = true;
            LogMsg(1, "CardSelect: the card frame's art %u is missing: cards without their frame", FRAME_ART);
        }
    }
    return s_frameModel ? GrModelClone(s_frameModel) : nullptr;
}

// Undoes one AcquireFrame. The last card to go closes the shared model and forgets a refusal, so
// the next card tries the art afresh.
void ReleaseFrame (HGrModel clone) {
    HandleCloseSafe(clone);
    ASSERT(s_cardCount);
    if (s_cardCount && !--s_cardCount) {
        HandleCloseSafe(s_frameModel);
        s_frameModel = nullptr;
        s_frameRefused = false;
    }
}

// One card with everything it draws. It owns its material, face, border, glyph models and frame
// clone, and closes them when the carousel deletes it. Its flags are the UI_CARD_ bits, of which
// enabled, selected and vertical come from outside and highlighted, drawn and flipped are kept by
// Animate.
struct UiCard {
    uint32_t flags = 0;
    HGrMaterial__ * material = nullptr;
    float tex[4] = {};
    MathRect rect = {};
    HGrModel face = nullptr;
    HGrModel border = nullptr;
    HGrModel frame = nullptr; // its clone of the shared frame
    float borderScroll = 0;
    // The drawn size: Animate aims it at 1, 1.1 or 1.2.
    MathSpring1 scale = { 0.1f, { 1 }, { 1 }, { 0 } };
    // The flip-in: 0 is edge-on to the viewer, 1 is facing. Animate leaves it at 0 until the
    // card's turn comes.
    MathSpring1 fadeIn = { 0.2f, { 0 }, { 1 }, { 0 } };
    // The coded caption and its terminator, then from decodedStart (-1:
    // not decoded) the decoded caption and its terminator.
    TArray<wchar_t> caption{ 128 };
    uint32_t decodedStart = (uint32_t)-1;
    // Filled only for a stacked caption; PlaceCaption tells the two kinds of vertical caption
    // apart by whether this is empty.
    TArray<Glyph> glyphs{ 16 };
    TArray<HGrModel> glyphModels;
    // In caption box pixels, to be applied inside m_captionScale.
    float captionOffset[2] = {};
    explicit UiCard(const MathRect & r)
        : rect(r), frame(AcquireFrame(r)) {}
    ~UiCard() {
        HandleCloseSafe(material);
        HandleCloseSafe(face);
        HandleCloseSafe(border);
        CloseGlyphs();
        // Called for a null frame as well, since the constructor counted this card.
        ReleaseFrame(frame);
    }
    // Both arrays are emptied together because the glyphs hold indices into glyphModels.
    void CloseGlyphs () {
        for (unsigned i = 0; i < glyphModels.Count(); ++i)
            HandleCloseSafe(glyphModels[i]);
        glyphModels.ArraySetCount(0);
        glyphs.ArraySetCount(0);
    }
    // Points into the caption's own buffer, so it is good only until the caption array changes.
    const wchar_t * Decoded () const { return decodedStart == (uint32_t)-1 ? nullptr : caption.Ptr() + decodedStart; }
    // Cuts the array back to the coded caption and its terminator. With a coded text of 12
    // characters decodedStart is 13, and 13 elements remain.
    void DropDecoded () {
        if (decodedStart != (uint32_t)-1)
            caption.ArraySetCount(decodedStart);
        decodedStart = (uint32_t)-1;
    }
};

// One carousel. A card is known to the outside by its index in m_cards, and that index also
// travels as the code of a text decoding request. Cards are appended one at a time and removed
// only all together, so an index holds until Clear.
class UiCardSelect : public UiCtlInstance {
public:
    UiCardSelectParams m_params = {};
    TArray<UiCard *> m_cards{ 64 };
    float m_width = 0, m_height = 0;
    // Measured from the frame's middle, with -1 and 1 at its edges, as UiCardSelectHit and
    // UiCardSelectEdgeScroll expect.
    float m_mouseX = 0, m_mouseY = 0;
    bool m_mouseOver = false;
    // An index into m_cards, or -1 for none.
    int32_t m_selected = -1;
    MathSpring1 m_scroll = { 0.5f, { 0 }, { 0 }, { 0 } };
    // Counts the first two animation steps after creation or a restart, then stays at 2. Only from
    // there on does m_elapsed grow.
    uint32_t m_phase = 0;
    float m_elapsed = 0;
    // The value word of the selection notification under way.
    UiCardSelectNote m_note = {};
    // The rectangle of a card about its own middle, given to all cards and used for hits and the
    // caption box.
    MathRect m_inner = {};
    UiCardSelectPath m_path = {};
    // Handles borrowed from the cards during OnRender; the list closes none of them.
    TArray<HGrModel> m_draw{ 64 };
    // The caption box in pixels and the scale from it to the card; no box
    // (and no caption laid out) before a layout of a size.
    bool m_captionBox = false;
    float m_captionWidth = 0, m_captionHeight = 0;
    MathVec3 m_captionScale = {};

    ~UiCardSelect() override { Clear(); }

    unsigned Count () const { return m_cards.Count(); }
    // Where card i stands: 0 to 1 is on the path, anything else is off it and not shown.
    float Position (unsigned i) const { return UiCardSelectPosition(i, Count(), m_params.visibleCards, m_scroll.position[0]); }
    bool Visible (unsigned i) const {
        const float t = Position(i);
        return t >= 0 && t <= 1;
    }

    // Deletes the cards and the selection with them. The scroll is left alone; with no cards the
    // next Animate brings it back to 0.
    void Clear () {
        for (UiCard * card : m_cards)
            delete card;
        m_cards.ArraySetCount(0);
        m_selected = -1;
    }

    void OnCreate (void * param) override {
        ASSERT(param);
        m_params = *static_cast<const UiCardSelectParams *>(param);
        ASSERT(m_params.visibleCards >= 2);
        // Half of 0.875 of the card's size, so a card 1 wide runs from -0.4375 to 0.4375.
        const float w = 0.875f * m_params.cardWidth / 2, h = 0.875f * m_params.cardHeight / 2;
        m_inner = { -w, -h, w, h };
        // The frame has no size yet, so the path assumes a square one; OnLayout makes it again.
        UiCardSelectMakePath(m_params, 1, &m_path);
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
        FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
        // Treats the codes from CTL_KEY_DOWN to CTL_KEY_UP as one unbroken range; OnKeyDown tests
        // the same range.
        for (uint32_t key = CTL_KEY_DOWN; key <= CTL_KEY_UP; ++key)
            FrameAddHotkey(m_frameId, key, 4);
    }

    // Aims the scroll so that a selected card at or past an end of the path comes well inside it;
    // a card between 0.1 and 0.9 moves nothing.
    void ScrollIntoView () {
        if (m_selected < 0)
            return;
        int32_t first = -1;
        for (unsigned i = 0; i < Count(); ++i)
            if (Visible(i)) {
                first = (int32_t)i;
                break;
            }
        const unsigned V = m_params.visibleCards;
        const float p = Position((unsigned)m_selected);
        // t of any index, in the row or past its ends.
        auto at = [&] (int32_t i) { return 0.5f - 0.5f * (float)(Count() - 1) / (float)(V - 1) + (float)i / (float)(V - 1) + m_scroll.position[0]; };
        // Both positions are taken at the present scroll, so their difference is the distance to
        // move. Ten cards with five visible stand 0.25 apart and the first on the path is 3.
        // Selecting card 7, at 1.125, aims it at the place of card 3 + 5 - 3 = 5, which is 0.625,
        // so the target is -0.5.
        if (p > 0.9f)
            m_scroll.target[0] = m_scroll.position[0] - (p - at(first + (int32_t)V - 3));
        else if (p < 0.1f)
            m_scroll.target[0] = m_scroll.position[0] - (p - at(first + 1));
    }

    void Select (unsigned index, uint32_t value) {
        PlaySound(SOUND_SELECT);
        m_selected = (int32_t)index;
        // value is 1 for a double click, else 0. The parent gets the note by address and can
        // change its value: a nonzero one on return ends the selection here, before any card is
        // marked, though m_selected is already set. A double click therefore marks the card only
        // when the parent clears the value.
        m_note = { value, index };
        FrameNotifyParent(m_frameId, UI_CARDSELECT_NOTIFY_SELECT, value, &m_note);
        if (!FrameIsValid(m_frameId) || m_note.value)
            return;
        for (unsigned i = 0; i < Count(); ++i)
            m_cards[i]->flags &= ~UI_CARD_SELECTED;
        // The index is tested again because the parent's handler may have changed the row.
        if (index < Count())
            m_cards[index]->flags |= UI_CARD_SELECTED;
        ScrollIntoView();
    }

    void OnKeyDown (const FrameMsgKey & key) override {
        if (!Count() || key.code < CTL_KEY_DOWN || key.code > CTL_KEY_UP)
            return;
        // UiCardSelectStep works on plain flags rather than cards, so they are copied out for it.
        TArray<uint32_t> flags;
        for (UiCard * card : m_cards)
            flags.ArrayAdd(card->flags);
        const bool forwards = key.code == CTL_KEY_RIGHT || key.code == CTL_KEY_UP;
        const int32_t found = UiCardSelectStep(flags.Ptr(), Count(), m_selected, forwards);
        if (found >= 0)
            Select((unsigned)found, 0);
    }

    void OnMouseMove (const FrameMsgMouse & m) override {
        m_mouseX = m.x;
        m_mouseY = m.y;
    }
    void OnMouseOver (bool over) override { m_mouseOver = over; }

    // The order matters: the path sets the field of view, the caption box is measured through the
    // camera that uses it, and the captions are laid out in that box. Text decoded before the
    // first layout with a size gets its glyphs here.
    void OnLayout (const FrameMsgLayout & l) override {
        m_width = l.width;
        m_height = l.height;
        UiCardSelectMakePath(m_params, l.width > 0 && l.height > 0 ? l.width / l.height : 1, &m_path);
        CaptionBox();
        for (unsigned i = 0; i < Count(); ++i)
            if (m_cards[i]->Decoded())
                RebuildCaption(i);
    }

    void OnLanguage (const FrameMsgLanguage &) override {
        for (unsigned i = 0; i < Count(); ++i) {
            UiCard & card = *m_cards[i];
            if (!card.caption.Count())
                continue;
            // The coded text is kept and decoded again for the new language. The old glyphs stay
            // until OnDecodedText brings the new text.
            card.DropDecoded();
            FrameDecodeText(m_frameId, card.caption.Ptr(), i);
        }
    }

    // The inner rectangle at the far depth on the screen, in pixels over
    // the caption divisor. A frame without a size has no box.
    void CaptionBox () {
        // Cleared first, so that each early return below leaves no box and RebuildCaption does
        // nothing.
        m_captionBox = false;
        if (!(m_width > 0) || !(m_height > 0))
            return;
        // Camera overwrites both transforms, so the caller's are saved around it.
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        Camera();
        const float z = m_params.farDepth;
        // Bottom left, bottom right and top left: enough for one width and one height.
        MathVec3 q[3] = { { m_inner.x0, m_inner.y0, z }, { m_inner.x1, m_inner.y0, z }, { m_inner.x0, m_inner.y1, z } };
        GrTransformPoints(GR_TRANSFORM_VIEW, false, 3, q);
        float clip[3][4];
        for (unsigned i = 0; i < 3; ++i) {
            clip[i][0] = q[i].x;
            clip[i][1] = q[i].y;
            clip[i][2] = q[i].z;
            clip[i][3] = 1;
        }
        GrTransformPoints4(3, clip);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        // A corner whose w is 0 cannot be divided by it. A NaN passes this test and is caught by
        // the isfinite test further down.
        for (const auto & c : clip)
            if (!(c[3] != 0))
                return;
        const float divisor = m_params.captionDivisor;
        // Clip space is 2 wide across the frame, hence the half. Corners at -0.25 and 0.25 in a
        // frame 800 pixels wide with a divisor of 2 give 800 * 0.5 * 0.5 / 2 = 100.
        const float w = m_width * (clip[1][0] / clip[1][3] - clip[0][0] / clip[0][3]) * 0.5f / divisor;
        const float h = m_height * (clip[2][1] / clip[2][3] - clip[0][1] / clip[0][3]) * 0.5f / divisor;
        if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0))
            return;
        m_captionWidth = w;
        m_captionHeight = h;
        // Takes caption pixels back to card units, so the caption box exactly covers the inner
        // rectangle.
        m_captionScale = { (m_inner.x1 - m_inner.x0) / w, (m_inner.y1 - m_inner.y0) / h, 1 };
        m_captionBox = true;
    }

    // The card's decoded caption laid out into glyph models, white on an
    // enabled card, grey on another; a vertical caption in the stacked
    // language lays out each character alone, to stand one above the
    // next.
    void RebuildCaption (unsigned index) {
        ASSERT(index < Count());
        UiCard & card = *m_cards[index];
        const wchar_t * text = card.Decoded();
        // Runs too early are harmless: OnLayout calls again once there is a box, OnDecodedText
        // once there is text.
        if (!m_captionBox || !text)
            return;
        card.CloseGlyphs();
        card.captionOffset[0] = card.captionOffset[1] = 0;
        const FrameTextColor color = (card.flags & UI_CARD_ENABLED) ? FrameTextColor{ 0xff, 0xff, 0xff, 0xff } : FrameTextColor{ 0xa0, 0xa0, 0xa0, 0xff };
        const float W = m_captionWidth, H = m_captionHeight;
        const bool vertical = (card.flags & UI_CARD_VERTICAL) != 0;
        FrameTextParams params = {};
        params.flags = FRAME_TEXT_WANT_BOUNDS;
        if (vertical && TextGetLanguage() == STACKED_LANGUAGE) {
            // A vertical caption runs along the card's height, so the box's sides are swapped.
            const float box[4] = { 0, 0, H, W };
            float total = 0;
            MathRect last = {};
            for (const wchar_t * ch = text; *ch; ++ch) {
                params = {};
                params.flags = FRAME_TEXT_WANT_BOUNDS;
                // The character's models are appended to the card's one list, and what was added
                // since here is its range.
                const unsigned first = card.glyphModels.Count();
                FrameLayoutText(m_frameId, ch, 1, box, FRAME_TEXT_CENTER, FRAME_TEXT_STYLE_DEFAULT, 64, color, &params, &card.glyphModels);
                last = { params.bounds[0], params.bounds[1], params.bounds[2], params.bounds[3] };
                card.glyphs.ArrayAdd({ last, first, card.glyphModels.Count() - first });
                total += last.y1 - last.y0;
            }
            // An empty caption has no characters: nothing to place.
            if (card.glyphs.Count()) {
                // Only the last character's bounds are left here. PlaceCaption lowers it by the
                // sum of all heights, so its lower edge ends at -CAPTION_DROP * H: with heights
                // 10, 10 and 12 and H = 64, that is 32 below the offset, at -30.
                card.captionOffset[0] = -(last.x0 + last.x1) / 2;
                card.captionOffset[1] = total - last.y0 - CAPTION_DROP * H;
            }
            return;
        }
        const float horizontalBox[4] = { 0, 0, W, H }, verticalBox[4] = { 0, 0, H, W };
        FrameLayoutText(m_frameId, text, -1, vertical ? verticalBox : horizontalBox, FRAME_TEXT_CENTER, FRAME_TEXT_STYLE_DEFAULT, 64, color, &params, &card.glyphModels);
        const float * b = params.bounds;
        if (vertical) {
            // The line is still level here, and PlaceCaption turns it afterwards. Its start
            // therefore goes by the card's height and its lower edge by the width.
            card.captionOffset[0] = -b[0] - CAPTION_DROP * H;
            card.captionOffset[1] = -b[1] - CAPTION_DROP * W;
        } else {
            // Centres the line and puts its lower edge at the drop. With H = 64, bounds from (10,
            // 20) to (50, 30) give the offset (-30, -50), which moves the lower edge to -30.
            card.captionOffset[0] = -(b[0] + b[2]) / 2;
            card.captionOffset[1] = -b[1] - CAPTION_DROP * H;
        }
    }

    bool Hits (unsigned i, float x, float y) const {
        const UiCard & card = *m_cards[i];
        // Uses the card's current position, flip and size, so the target follows what is drawn.
        // The last argument widens the rectangle by 0.01 card units on each side.
        return UiCardSelectHit(m_path, m_width, m_height, x, y, Position(i), card.fadeIn.position[0], card.scale.position[0], m_inner, 0.01f);
    }

    void OnMouseDown (const FrameMsgMouse & m) override {
        // Where cards overlap, the lowest index takes the click.
        for (unsigned i = 0; i < Count(); ++i) {
            if (!Visible(i) || !Hits(i, m.x, m.y))
                continue;
            if (m_cards[i]->flags & UI_CARD_ENABLED)
                Select(i, m.doubleClick ? 1 : 0);
            else
                FrameNotifyParent(m_frameId, UI_CARDSELECT_NOTIFY_DISABLED, i, nullptr);
            // One click serves one card, a disabled one included: only the parent hears of that.
            // The loop must not go on, as the parent may have changed the row.
            return;
        }
    }

    void Animate (float dt) {
        const unsigned n = Count();
        // The first two steps add no time, so however long they last they do not bring a card's
        // turn forward.
        if (m_phase < 2)
            ++m_phase;
        else
            m_elapsed += dt;
        for (unsigned i = 0; i < n; ++i) {
            UiCard & card = *m_cards[i];
            // One card flips in at once.
            const float start = n > 1 ? 0.5f * (float)i / (float)(n - 1) : 0;
            if (m_elapsed - start > 0) {
                MathSpringUpdate1(&card.fadeIn, dt);
                // The flag makes the sound play once per card until a restart clears it.
                if (!(card.flags & UI_CARD_FLIPPED)) {
                    card.flags |= UI_CARD_FLIPPED;
                    PlaySound(SOUND_FLIP);
                }
            }
        }
        MathSpringUpdate1(&m_scroll, dt);
        // Edge scrolling waits until the spring has come to rest, so it does not fight a
        // ScrollIntoView under way.
        if (m_mouseOver && std::fabs(m_scroll.position[0] - m_scroll.target[0]) < 0.001f) {
            const float scroll = m_scroll.position[0] + UiCardSelectEdgeScroll(m_mouseX, m_params.visibleCards, dt);
            // Position and target move together; otherwise the spring would pull the row back.
            m_scroll.position[0] = m_scroll.target[0] = scroll;
        }
        const float limit = UiCardSelectScrollLimit(n, m_params.visibleCards);
        float scroll = m_scroll.position[0];
        if (limit <= 0)
            scroll = 0;
        else if (scroll > limit)
            scroll = limit;
        else if (scroll < -limit)
            scroll = -limit;
        // Past the limit the target is moved as well, or the spring would push against the limit
        // on each step.
        if (scroll != m_scroll.position[0])
            m_scroll.position[0] = m_scroll.target[0] = scroll;
        // The parent is notified inside this loop, so the frame is tested again before the next
        // card.
        for (unsigned i = 0; i < n && FrameIsValid(m_frameId); ++i) {
            UiCard & card = *m_cards[i];
            const float t = Position(i);
            if (t < 0 || t > 1) {
                // A card off the path is skipped entirely, keeping its size and highlight as they
                // were.
                card.flags &= ~UI_CARD_DRAWN;
                continue;
            }
            // At 0 the card is still edge-on and is left out of the drawing.
            if (card.fadeIn.position[0] > 0)
                card.flags |= UI_CARD_DRAWN;
            else
                card.flags &= ~UI_CARD_DRAWN;
            card.scale.target[0] = (card.flags & UI_CARD_SELECTED) ? 1.2f : (card.flags & UI_CARD_HIGHLIGHTED) ? 1.1f
                                                                                                               : 1.0f;
            MathSpringUpdate1(&card.scale, dt);
            Place(card, t, dt);
            const bool hit = m_mouseOver && Hits(i, m_mouseX, m_mouseY);
            // The selected card counts as highlighted wherever the mouse is; the note's value
            // tells the parent whether the mouse is on it.
            const bool highlighted = hit || (int32_t)i == m_selected;
            if (highlighted != ((card.flags & UI_CARD_HIGHLIGHTED) != 0)) {
                // Reached only when the state changes, so the flag can be toggled and the parent
                // is told once per change.
                card.flags ^= UI_CARD_HIGHLIGHTED;
                UiCardSelectNote note = { hit ? 1u : 0u, i };
                FrameNotifyParent(m_frameId, UI_CARDSELECT_NOTIFY_HIGHLIGHT, note.value, &note);
                // m_phase is 1 only during the first step after creation or a restart, so
                // highlights found then make no sound.
                if (m_phase != 1)
                    PlaySound(SOUND_HIGHLIGHT);
            }
        }
    }
    void OnPreDraw (const FrameMsgPreDraw & p) override { Animate(p.renderSeconds); }

    // The card at t along the path, turned edge-on by its fade-in and
    // grown by its scale.
    void Place (UiCard & card, float t, float dt) {
        // Half a texture width a second, kept below 1 by wrapping. A step that is not finite adds
        // nothing, as a NaN would otherwise stay in the sum for good.
        card.borderScroll = std::fmod(card.borderScroll + 0.5f * (std::isfinite(dt) ? dt : 0), 1.0f);
        if (card.border) {
            GrTransformIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { -card.borderScroll, 0, 0 });
            GrModelSetTextureTransform(card.border, 0);
        }
        MathVec3 position, tangent;
        UiCardSelectSpline(m_path, t, &position, &tangent);
        const float square = tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z;
        // X is the direction along the path. A path of one point has no direction, so the card
        // then faces the camera squarely.
        const MathVec3 X = square < 1e-8f ? MathVec3{ 1, 0, 0 } : MathVec3{ tangent.x / std::sqrt(square), tangent.y / std::sqrt(square), tangent.z / std::sqrt(square) };
        MathVec3 N = { -X.z, 0, X.x }; // X x (0, 1, 0)
        const float n = std::sqrt(N.x * N.x + N.z * N.z);
        N = n > 1e-6f ? MathVec3{ N.x / n, 0, N.z / n } : MathVec3{ 0, 0, 1 };
        // With X = (1, 0, 0), N is (0, 0, 1) and B is (0, 1, 0): an upright card whose normal
        // points away from the camera.
        const MathVec3 B = { N.y * X.z - N.z * X.y, N.z * X.x - N.x * X.z, N.x * X.y - N.y * X.x };
        // The axes are the columns of the matrix, so each row takes one component of all three.
        const float row0[4] = { X.x, B.x, N.x, 0 }, row1[4] = { X.y, B.y, N.y, 0 }, row2[4] = { X.z, B.z, N.z, 0 };
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, position);
        GrTransformSetBasis(GR_TRANSFORM_WORLD, row0, row1, row2);
        // The card turns about its own X axis from -90 degrees at 0 through -45 at 0.5 to 0 at 1.
        // The calls apply to the model in reverse: size first, then flip, then basis, then
        // position.
        GrTransformRotate(GR_TRANSFORM_WORLD, card.fadeIn.position[0] * PI / 2 - PI / 2, { 1, 0, 0 });
        const float s = card.scale.position[0];
        // A size that is not finite or not positive would collapse the card, so it is drawn at 1.
        GrTransformScale(GR_TRANSFORM_WORLD, std::isfinite(s) && s > 0 ? s : 1);
        if (card.face)
            GrModelSetTransform(card.face, 0);
        if (card.border)
            GrModelSetTransform(card.border, 0);
        if (card.frame) {
            // The frame's spot over the card's middle, its corners at the
            // card's corners.
            GrTransformPush(GR_TRANSFORM_TEXTURE);
            GrTransformIdentity(GR_TRANSFORM_TEXTURE);
            // Takes the rim's coordinates from -1..1 to 0..1 and turns v over: the top edge, 1,
            // becomes 0.
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 0.5f, 0.5f, 0 });
            GrTransformScale3(GR_TRANSFORM_TEXTURE, { 0.5f, -0.5f, 1 });
            GrModelSetTextureTransform(card.frame, 0);
            GrTransformPop(GR_TRANSFORM_TEXTURE);
            MathVec2 corners[FRAME_GROUPS];
            FrameCorners(card.rect, corners);
            for (unsigned g = 0; g < FRAME_GROUPS; ++g) {
                GrTransformPush(GR_TRANSFORM_WORLD);
                // Each group of the frame gets the card's matrix moved to its own corner; the push
                // and pop keep one corner's shift out of the next.
                GrTransformTranslate(GR_TRANSFORM_WORLD, { corners[g].x, corners[g].y, 0 });
                GrModelSetTransform(card.frame, g);
                GrTransformPop(GR_TRANSFORM_WORLD);
            }
        }
        // Comes last because it changes the world transform that the face, border and frame have
        // been given above.
        PlaceCaption(card);
    }

    // The caption under the card's matrix, from the caption box's pixels
    // to the card's units.
    void PlaceCaption (const UiCard & card) {
        if (!card.glyphModels.Count())
            return;
        GrTransformScale3(GR_TRANSFORM_WORLD, m_captionScale);
        const bool vertical = (card.flags & UI_CARD_VERTICAL) != 0;
        if (vertical && card.glyphs.Count()) {
            // Stacked: each character below the one before.
            const MathRect & first = card.glyphs[0].bounds;
            // The offset centres on the last character's middle; half the first one's width is
            // added to it.
            GrTransformTranslate(GR_TRANSFORM_WORLD, { card.captionOffset[0] + (first.x1 - first.x0) / 2, card.captionOffset[1], 0 });
            float down = 0;
            for (const Glyph & glyph : card.glyphs) {
                // The character's own height is added before it is placed, so heights 10, 10 and
                // 12 put the three at -10, -20 and -32.
                down += glyph.bounds.y1 - glyph.bounds.y0;
                GrTransformPush(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, -down, 0 });
                for (unsigned m = glyph.firstModel; m < glyph.firstModel + glyph.models && m < card.glyphModels.Count(); ++m)
                    GrModelSetTransform(card.glyphModels[m], 0);
                GrTransformPop(GR_TRANSFORM_WORLD);
            }
            return;
        }
        // A vertical caption laid out as one line is turned a quarter as a whole. The offset that
        // follows is in the line's own directions, so it must come after the turn.
        if (vertical)
            GrTransformRotate(GR_TRANSFORM_WORLD, -PI / 2, { 0, 0, 1 });
        GrTransformTranslate(GR_TRANSFORM_WORLD, { card.captionOffset[0], card.captionOffset[1], 0 });
        for (unsigned m = 0; m < card.glyphModels.Count(); ++m)
            GrModelSetTransform(card.glyphModels[m], 0);
    }

    // The carousel's own camera: from in front of the path's middle.
    void Camera () const {
        // Half the width of the view at a distance of 100; fov is the horizontal angle, and the
        // height follows from the aspect. UiCardSelectHit repeats these numbers for its ray.
        const float d = 100 * std::tan(m_path.fov / 2);
        const float r = m_width > 0 && m_height > 0 ? m_width / m_height : 1;
        // Replaces the view and projection outright, so callers push both beforehand and pop them
        // afterwards.
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, { 0, 0, CAMERA_DISTANCE }, { 0, 0, 0 }, { 0, 1, 0 });
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -d, -d / r, d, d / r }, 100);
    }

    // The drawn cards over what the page drew: only the depth is cleared.
    void OnRender (const FrameMsgRender & m) override {
        m_draw.ArraySetCount(0);
        for (unsigned i = 0; i < Count(); ++i) {
            const UiCard & card = *m_cards[i];
            if (!(card.flags & UI_CARD_DRAWN))
                continue;
            if (card.face)
                m_draw.ArrayAdd(card.face);
            for (unsigned m = 0; m < card.glyphModels.Count(); ++m)
                m_draw.ArrayAdd(card.glyphModels[m]);
            // Each card has a border model, but only the selected one's is drawn.
            if (card.border && (int32_t)i == m_selected)
                m_draw.ArrayAdd(card.border);
            if (card.frame)
                m_draw.ArrayAdd(card.frame);
        }
        // With nothing to draw, the depth of the page is not cleared either.
        if (!m_draw.Count())
            return;
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        Camera();
        // The models are bound while the carousel's camera is in place; the pops then give the
        // page its own transforms back before the drawing.
        GrModelBindTransforms(m_draw.Count(), m_draw.Ptr());
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        GrDeviceSetViewport(nullptr, m.viewport);
        const uint32_t clear = 0;
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &clear);
        GrDeviceRenderModels(nullptr, m_draw.Count(), m_draw.Ptr(), 0);
        GrDeviceFlush(nullptr);
        // Emptied at once, since the handles belong to cards that may be deleted before the next
        // draw.
        m_draw.ArraySetCount(0);
    }

    void OnDecodedText (const FrameMsgDecodedText & d) override {
        // The code is the card's index from the request. An answer that comes after the row was
        // cleared may be past its end and is dropped.
        if (d.code >= Count() || !d.text)
            return;
        UiCard & card = *m_cards[d.code];
        card.DropDecoded();
        // The decoded text goes behind the coded one and its terminator, both of which stay for
        // the next change of language.
        card.decodedStart = card.caption.Count();
        card.caption.ArrayAppend(d.text, StrLen(d.text) + 1);
        RebuildCaption(d.code);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer);
};

UiCardSelect & Of (const FrameMsgHdr & hdr) {
    return *static_cast<UiCardSelect *>(UiCtlInstance::Ptr(hdr));
}

// Handles the carousel's own messages and returns whether the message was one of them. The answer
// is 0 throughout; queries write through result instead.
bool UiCardSelect::Private(const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
    UiCardSelect & c = Of(hdr);
    *answer = 0;
    // Messages that name just a card carry its index in the pointer itself; the others pass the
    // address of a structure, and word means nothing for them.
    const uint32_t word = (uint32_t) reinterpret_cast<uintptr_t>(msg);
    switch (hdr.msgId) {
        case UI_CARDSELECT_MSG_ADD: {
            const auto & add = *static_cast<const UiCardSelectAdd *>(msg);
            // A full row refuses the card with only a log line; the sender's answer is the same as
            // for a success.
            if (c.Count() >= CARDS_MAX) {
                LogMsg(2, "CardSelect: a card past %u refused", CARDS_MAX);
                return true;
            }
            UiCard * card = new UiCard(c.m_inner);
            card->flags = add.enabled ? UI_CARD_ENABLED : 0;
            // The card takes a handle of its own, so the sender keeps and closes its one.
            card->material = add.material ? HandleDuplicateAs(add.material) : nullptr;
            card->tex[0] = add.texLeft;
            card->tex[1] = add.texTop;
            card->tex[2] = add.texRight;
            card->tex[3] = add.texBottom;
            card->face = MakeFace(card->rect, card->tex, card->material);
            card->border = MakeBorder(card->rect);
            c.m_cards.ArrayAdd(card);
            return true;
        }
        case UI_CARDSELECT_MSG_CLEAR:
            c.Clear();
            return true;
        case UI_CARDSELECT_MSG_DISABLE: {
            if (word >= c.Count())
                return true;
            c.m_cards[word]->flags &= ~UI_CARD_ENABLED;
            // The text's colour is fixed when it is laid out, so a change between enabled and
            // disabled needs a new layout.
            c.RebuildCaption(word);
            if (c.m_selected == (int32_t)word) {
                // The selection passes to the next enabled card, going round the end: from card 2
                // of 4 it tries 3, 0, 1 and 2. The last is the card just disabled, so when no
                // other is enabled the selection stays.
                for (unsigned step = 1; step <= c.Count(); ++step) {
                    const unsigned i = (word + step) % c.Count();
                    if (c.m_cards[i]->flags & UI_CARD_ENABLED) {
                        c.Select(i, 0);
                        break;
                    }
                }
            }
            return true;
        }
        case UI_CARDSELECT_MSG_ENABLE:
            if (word < c.Count()) {
                c.m_cards[word]->flags |= UI_CARD_ENABLED;
                c.RebuildCaption(word);
            }
            return true;
        // No selection, -1, reads as 0xFFFFFFFF.
        case UI_CARDSELECT_MSG_GET_SELECTED:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = (uint32_t)c.m_selected;
            return true;
        case UI_CARDSELECT_MSG_IS_VISIBLE:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = word < c.Count() && c.Visible(word) ? 1 : 0;
            return true;
        case UI_CARDSELECT_MSG_RESTART:
            // Plays the flip-in again, delays and sounds included; selection and scroll stay.
            c.m_phase = 0;
            c.m_elapsed = 0;
            for (UiCard * card : c.m_cards) {
                card->fadeIn.position[0] = 0;
                card->fadeIn.target[0] = 1;
                card->flags &= ~UI_CARD_FLIPPED;
            }
            return true;
        case UI_CARDSELECT_MSG_SELECT:
            // Selects without a sound and without asking the parent, unlike Select, and takes a
            // disabled card too. An index out of range clears the selection.
            c.m_selected = word < c.Count() ? (int32_t)word : -1;
            for (unsigned i = 0; i < c.Count(); ++i) {
                if ((int32_t)i == c.m_selected)
                    c.m_cards[i]->flags |= UI_CARD_SELECTED;
                else
                    c.m_cards[i]->flags &= ~UI_CARD_SELECTED;
            }
            c.ScrollIntoView();
            return true;
        case UI_CARDSELECT_MSG_SET_MATERIAL: {
            const auto & m = *static_cast<const UiCardSelectMaterial *>(msg);
            ASSERT(m.index < c.Count());
            UiCard & card = *c.m_cards[m.index];
            if (card.material == m.material)
                return true;
            HandleCloseSafe(card.material);
            card.material = m.material ? HandleDuplicateAs(m.material) : nullptr;
            // A face that exists gets the new material in place; a card without one gets its face
            // now. A null material leaves an existing face as it is.
            if (card.face && card.material)
                GrModelSetMaterialAll(card.face, card.material);
            else if (!card.face)
                card.face = MakeFace(card.rect, card.tex, card.material);
            return true;
        }
        case UI_CARDSELECT_MSG_SET_CAPTION: {
            const auto & caption = *static_cast<const UiCardSelectCaption *>(msg);
            ASSERT(caption.index < c.Count());
            UiCard & card = *c.m_cards[caption.index];
            // Set before the text is decoded, because RebuildCaption reads the direction when the
            // answer comes.
            if (caption.flags & 1)
                card.flags |= UI_CARD_VERTICAL;
            else
                card.flags &= ~UI_CARD_VERTICAL;
            card.decodedStart = (uint32_t)-1;
            card.caption.ArraySetCount(0);
            // A caption that is no coded text (none, or empty) is not
            // decoded: the card shows none.
            if (!caption.codedText || !caption.codedText[0] || !TextValidateCoded(caption.codedText)) {
                LogMsg(1, "CardSelect: card %u's caption is no coded text", caption.index);
                return true;
            }
            // The terminator is stored too, as the array is later read as a string.
            card.caption.ArrayAssign(caption.codedText, StrLen(caption.codedText) + 1);
            FrameDecodeText(hdr.frameId, card.caption.Ptr(), caption.index);
            return true;
        }
        case UI_CARDSELECT_MSG_TEST_FLAGS:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = word < c.Count() ? c.m_cards[word]->flags : 0;
            return true;
        case UI_CARDSELECT_MSG_TEST_CAPTION: {
            ASSERT(result);
            auto & state = *static_cast<UiCardSelectCaptionState *>(result);
            state = {};
            if (word < c.Count()) {
                const UiCard & card = *c.m_cards[word];
                state = { card.Decoded() != nullptr, card.glyphModels.Count(), card.glyphs.Count(), { card.captionOffset[0], card.captionOffset[1] } };
            }
            return true;
        }
        case UI_CARDSELECT_MSG_TEST_DECODED:
            ASSERT(msg);
            // Takes the same way as text from the frame system, so the caption is stored and laid
            // out alike.
            c.OnDecodedText(*static_cast<const FrameMsgDecodedText *>(msg));
            return true;
        case UI_CARDSELECT_MSG_TEST_ANIMATE:
            ASSERT(msg);
            c.Animate(*static_cast<const float *>(msg));
            return true;
        case UI_CARDSELECT_MSG_TEST_SCROLL:
            ASSERT(result);
            *static_cast<float *>(result) = c.m_scroll.position[0];
            return true;
        default:
            return false;
    }
}

} // namespace

// The row is centred on 0.5 when the scroll is 0, with visibleCards places from 0 to 1. With five
// places, five cards stand at 0, 0.25, 0.5, 0.75 and 1, three at 0.25, 0.5 and 0.75. An empty row
// is guarded because n - 1 would wrap round.
float UiCardSelectPosition (unsigned i, unsigned n, unsigned visibleCards, float scroll) {
    ASSERT(visibleCards >= 2);
    const float step = 1.0f / (float)(visibleCards - 1);
    return 0.5f - 0.5f * (float)(n ? n - 1 : 0) * step + (float)i * step + scroll;
}

// The change of scroll for one step: 0 in the middle, growing with the square of the distance past
// EDGE. At the right edge k is 1, so five places and a step of 0.1 give -0.16; halfway there, at
// 0.875, it is a quarter of that. The left side gives the same with a plus sign, moving the row to
// the right.
float UiCardSelectEdgeScroll (float mouseX, unsigned visibleCards, float dt) {
    const float V = (float)visibleCards;
    if (mouseX < -EDGE) {
        const float k = (-EDGE - mouseX) * 4;
        return (8 / V) * dt * k * k;
    }
    if (mouseX > EDGE) {
        const float k = (mouseX - EDGE) * 4;
        return -(8 / V) * dt * k * k;
    }
    return 0;
}

// The furthest scroll either way. At the limit the end card stands 1.5 places inside the path's
// end: ten cards with five places give (4.5 - 0.5) / 4 = 1, which puts card 0 at 0.375. A row at
// least two cards shorter than the places does not scroll.
float UiCardSelectScrollLimit (unsigned n, unsigned visibleCards) {
    ASSERT(visibleCards >= 2);
    const float limit = (0.5f * (float)(n ? n - 1 : 0) - (0.5f * (float)visibleCards - 2)) / (float)(visibleCards - 1);
    if (limit < 0 || n + 2 <= visibleCards)
        return 0;
    return limit;
}

int32_t UiCardSelectStep (const uint32_t flags[], unsigned n, int32_t selected, bool forwards) {
    if (!n)
        return -1;
    // With no valid selection it starts one step outside the row, so the first card tried is 0
    // forwards and n - 1 backwards.
    int32_t at = selected >= 0 && (unsigned)selected < n ? selected : forwards ? (int32_t)n - 1
                                                                               : 0;
    for (unsigned step = 0; step < n; ++step) {
        // n is added before the backward remainder, which would be negative for card 0. The n
        // steps end on the starting card, so a lone enabled card is found again.
        at = forwards ? (at + 1) % (int32_t)n : (at + (int32_t)n - 1) % (int32_t)n;
        if (flags[at] & UI_CARD_ENABLED)
            return at;
    }
    return -1;
}

// The carousel becomes a 3D view of its own once its cards are drawn; until
// then a view would only hide the page under it.
int32_t UiCardSelectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // A view: the frame system asks it to draw its cards.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->style |= FRAME_STYLE_VIEW;
    return UiCtlInstanceProc<UiCardSelect>(hdr, msg, result);
}

uint32_t UiCardSelectGetFlags (FrameId carousel, unsigned index) {
    uint32_t flags = 0;
    // The index travels as the pointer's value. An index out of range gives 0.
    FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_FLAGS, reinterpret_cast<void *>((uintptr_t)index), &flags);
    return flags;
}

float UiCardSelectGetScroll (FrameId carousel) {
    float scroll = 0;
    FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_SCROLL, nullptr, &scroll);
    return scroll;
}

namespace {

// The eye of the hit test must be where Camera puts it.
constexpr float CAMERA_Z = CAMERA_DISTANCE;

MathVec3 Add (const MathVec3 & a, const MathVec3 & b) {
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
MathVec3 Scale (const MathVec3 & a, float s) {
    return { a.x * s, a.y * s, a.z * s };
}
float Dot (const MathVec3 & a, const MathVec3 & b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
MathVec3 Cross (const MathVec3 & a, const MathVec3 & b) {
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
// The fallback stands in for a vector too short to have a direction, such as the tangent of a
// one-point path.
MathVec3 Normalized (const MathVec3 & v, const MathVec3 & fallback) {
    const float square = Dot(v, v);
    return square < 1e-8f ? fallback : Scale(v, 1 / std::sqrt(square));
}

} // namespace

void UiCardSelectMakePath (const UiCardSelectParams & params, float aspect, UiCardSelectPath * path) {
    ASSERT(path);
    ASSERT(params.visibleCards >= 2);
    // Written so that a NaN fails as well.
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 1;
    const float h = params.cardHeight * 1.2f;
    // width is what the camera sees across at depth 0. A width of 2 is kept while the height it
    // gives exceeds 1.2 card heights; in a flatter frame the view widens until it does. For a card
    // 1 high, aspect 1 gives 2, and aspect 2 gives 2 * 1.2 = 2.4.
    if (2 / aspect > h) {
        path->width = 2;
        path->fov = 1.308997f;
    } else {
        path->width = aspect * h;
        // 0.3836635 is half of 1 / 1.3032253, the camera's distance, so the angle just spans the
        // width; at a width of 2 it equals the constant above.
        path->fov = 2 * std::atan(path->width * 0.3836635f);
    }
    unsigned m = params.visibleCards - 1;
    if (m > UI_CARDSELECT_PATH_MAX)
        m = UI_CARDSELECT_PATH_MAX;
    path->count = m;
    // Half a card more than half the view, so at depth 0 a card at either end would stand just
    // outside it.
    const float radius = 0.5f * path->width + 0.5f * params.cardWidth;
    for (unsigned k = 0; k < m; ++k) {
        // A one-point path sits at the near depth.
        const float theta = m > 1 ? 3.14159265f * (float)k / (float)(m - 1) : 0;
        // Half a circle from left to right, with the ends at the near depth and the middle moved
        // towards the far one. Five visible cards give four points, at angles 0, 60, 120 and 180
        // degrees and x of -1, -0.5, 0.5 and 1 times the radius.
        path->points[k] = { m > 1 ? -radius * std::cos(theta) : 0, 0, m > 1 ? radius * std::sin(theta) * (params.farDepth - params.nearDepth) + params.nearDepth : params.nearDepth };
    }
}

// A Catmull-Rom curve, which passes through the path's points. t must be from 0 to 1 and the path
// must have a point, so callers test both first. Either output may be null.
void UiCardSelectSpline (const UiCardSelectPath & path, float t, MathVec3 * position, MathVec3 * tangent) {
    ASSERT(t >= 0.0f && t <= 1.0f);
    ASSERT(path.count);
    const unsigned m = path.count;
    const float f = t * (float)(m - 1);
    // With four points, t = 0.5 gives f = 1.5: between points 1 and 2 at u = 0.5. On a point both
    // indices are the same and u is 0, so the result is that point, and t = 1 does not read past
    // the last.
    const unsigned i0 = (unsigned)std::floor(f), i1 = (unsigned)std::ceil(f);
    ASSERT(i0 < m);
    ASSERT(i1 < m);
    // At the ends the missing neighbour is replaced by the end point itself.
    const unsigned prev = i0 ? i0 - 1 : 0;
    const unsigned next = i1 + 1 < m ? i1 + 1 : i1;
    const float u = f - (float)i0;
    const MathVec3 & p = path.points[prev];
    const MathVec3 & q0 = path.points[i0];
    const MathVec3 & q1 = path.points[i1];
    const MathVec3 & n = path.points[next];
    const MathVec3 a = Scale(Add(Add(Scale(p, -1), Scale(q0, 3)), Add(Scale(q1, -3), n)), 0.5f);
    const MathVec3 b = Add(Add(p, Scale(q0, -2.5f)), Add(Scale(q1, 2), Scale(n, -0.5f)));
    const MathVec3 c = Scale(Add(q1, Scale(p, -1)), 0.5f);
    if (position)
        *position = Add(Scale(Add(Scale(Add(Scale(a, u), b), u), c), u), q0);
    // The derivative of the cubic by u. Its length varies along the path, so callers normalize it.
    if (tangent)
        *tangent = Add(Scale(Add(Scale(a, 3 * u), Scale(b, 2)), u), c);
}

bool UiCardSelectHit (const UiCardSelectPath & path, float frameWidth, float frameHeight, float mouseX, float mouseY, float t, float fade, float scale, const MathRect & r, float tolerance) {
    // Also keeps the spline's conditions and the division by scale further down.
    if (t < 0 || t > 1 || !path.count || !(scale > 0))
        return false;
    // The carousel camera's ray through the mouse.
    const float d = 100 * std::tan(path.fov / 2);
    const float aspect = frameWidth > 0 && frameHeight > 0 ? frameWidth / frameHeight : 1;
    const MathVec3 eye = { 0, 0, CAMERA_Z };
    // Through the point of the view rectangle under the mouse: mouseX = 1 gives its right edge, as
    // in Camera's frustum.
    const MathVec3 dir = { mouseX * d, mouseY * d / aspect, 100 };
    // The card's frame: X along the path, N its normal, B up, turned
    // about X by the flip-in.
    MathVec3 position, tangent;
    UiCardSelectSpline(path, t, &position, &tangent);
    // The same basis and flip angle as in Place; if they differ, clicks miss the card that is
    // seen.
    const MathVec3 X = Normalized(tangent, { 1, 0, 0 });
    const MathVec3 N = Normalized(Cross(X, { 0, 1, 0 }), { 0, 0, 1 });
    const MathVec3 B = Cross(N, X);
    const float angle = fade * 3.14159265f / 2 - 3.14159265f / 2;
    const float cs = std::cos(angle), sn = std::sin(angle);
    // Columns of the rotated basis: x stays X; y and z turn about it.
    const MathVec3 Y = Add(Scale(B, cs), Scale(N, sn));
    const MathVec3 Z = Add(Scale(B, -sn), Scale(N, cs));
    // The axes are perpendicular and of length 1, so the dot products undo the rotation; dividing
    // by scale undoes the size. The card's rectangle can then be compared unscaled.
    auto local = [&] (const MathVec3 & v) { return MathVec3{ Dot(v, X) / scale, Dot(v, Y) / scale, Dot(v, Z) / scale }; };
    const MathVec3 o = local(Add(eye, Scale(position, -1)));
    const MathVec3 v = local(dir);
    // The depth of the picture's quad, as in MakeFace.
    constexpr float FACE_Z = -0.005f;
    // A ray along the card's plane, as with a card edge-on to it, has no single crossing point.
    if (std::fabs(v.z) < 1e-12f)
        return false;
    const float k = (FACE_Z - o.z) / v.z;
    // The plane is crossed behind the camera.
    if (k < 0)
        return false;
    const float x = o.x + v.x * k, y = o.y + v.y * k;
    return x >= r.x0 - tolerance && x <= r.x1 + tolerance && y >= r.y0 - tolerance && y <= r.y1 + tolerance;
}
