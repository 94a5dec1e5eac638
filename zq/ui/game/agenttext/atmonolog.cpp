// The speech bubble over an agent: its decoded line, cleaned of tags and
// filtered words, shown until it fades.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "zq/chat/chat.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmchat.h"

#include <algorithm>
#include <cwchar>

namespace {

// Runs the speech bubble from coded line to fade. A hidden text child decodes the line and
// notifies the bubble, which copies the raw text, cleans it, gives the clean text back to the
// child for measuring and draws it itself on its own layer. The raw copy stays untouched, so a
// change of the chat filter level can clean it afresh. The background is one model whose geometry
// is rewritten for each grid; models of destroyed bubbles go into a small shared store that
// AtMonologRelease empties together with the shared material.
constexpr int32_t CHILD_TEXT = 3;
constexpr uint32_t TEXT_STYLE = 0x100001;
constexpr uint32_t TIMER_FADE = 0;
constexpr float MEASURE_WIDTH_MAX = 256;
// A text of up to 31 characters fits whole; a longer one becomes 28 characters, three dots and the
// terminator, which is 32 again.
constexpr unsigned TRUNCATE_STORED = 32; // characters with the terminator
constexpr unsigned TRUNCATE_KEEP = 28;
constexpr uint32_t LAYER_TEXT = 6;

// A bubble's model and the geometry set it draws, rewritten in place
// for each grid.
struct BubbleModel {
    // Both handles are set or both are null between calls: BubbleModelFor closes the geometry set
    // again when the model can't be made.
    HGrModel model = nullptr;
    HGrGeoset geoset = nullptr;
};

// The models of bubbles gone, kept for the next bubbles while the
// floaters are set up: at most MONOLOG_MODELS_KEPT (one more is closed).
constexpr unsigned MONOLOG_MODELS_KEPT = 8;
BubbleModel s_keptModels[MONOLOG_MODELS_KEPT];
// Slots below this count hold models, the next one given out being the last one stored.
unsigned s_keptModelCount;

void CloseBubbleModel (BubbleModel * b) {
    if (b->model)
        HandleClose(b->model);
    if (b->geoset)
        HandleClose(b->geoset);
    *b = BubbleModel{};
}

// Takes the handles out of *b in either case, which leaves it empty. Once the agent texts are no
// longer initialized the model is closed, since a model stored after AtMonologRelease would stay
// in the array unclosed.
void KeepBubbleModel (BubbleModel * b) {
    if (!b->model)
        return;
    if (AgentTextIsInitialized() && s_keptModelCount < MONOLOG_MODELS_KEPT) {
        s_keptModels[s_keptModelCount++] = *b;
        *b = BubbleModel{};
    } else
        CloseBubbleModel(b);
}

class CAgentTextMonolog : public CAgentTextAvoid {
public:
    using CAgentTextAvoid::CAgentTextAvoid;
    ~CAgentTextMonolog() override { KeepBubbleModel(&m_bubble); }
    // No copies: two objects with the same bubble handles would each give them up in the
    // destructor.
    CAgentTextMonolog(const CAgentTextMonolog &) = delete;
    CAgentTextMonolog & operator= (const CAgentTextMonolog &) = delete;
    TArray<wchar_t> m_raw; // the decoded text as it came
    TArray<wchar_t> m_text; // the text shown, cleaned
    // Set only while ShowClean hands text to the child, so that a decoded notice raised by that
    // call doesn't start ShowDecoded again.
    bool m_showing = false; // the text child is being given the clean text
    BubbleModel m_bubble; // made at the first draw (or taken from the kept ones)
};

// Keeps "[", a tag's first part and "]" of each "[first;second]".
unsigned StripBrackets (wchar_t text[], unsigned length) {
    // Works in place and returns the new length without writing a terminator. "x[ab;cd]y" has its
    // semicolon at 4 and its closing bracket at 7: "x[ab" is kept, reading goes on at 7, and the
    // tail "]y" makes "x[ab]y", length 6.
    unsigned in = 0, out = 0;
    while (in < length) {
        const wchar_t * open = std::wmemchr(text + in, L'[', length - in);
        if (!open)
            break;
        const unsigned b = (unsigned)(open - text);
        const wchar_t * semi = std::wmemchr(text + b + 1, L';', length - b - 1);
        // An empty first part, like an empty second part below, ends the search; the rest of the
        // text is then kept as it is.
        if (!semi || semi == open + 1)
            break;
        const unsigned s = (unsigned)(semi - text);
        const wchar_t * close = std::wmemchr(text + s + 1, L']', length - s - 1);
        if (!close || close == semi + 1)
            break;
        // The closing bracket isn't copied here: reading resumes on it, so it goes out with the
        // next piece or with the tail.
        std::wmemmove(text + out, text + in, s - in);
        out += s - in;
        in = (unsigned)(close - text);
    }
    std::wmemmove(text + out, text + in, length - in);
    return out + (length - in);
}

constexpr uint32_t BUBBLE_ART = 144538;
HGrMaterial s_bubbleMaterial;

HGrMaterial BubbleMaterial () {
    // Made at first use and shared by the bubbles. After a failed creation the pointer is still
    // null, so the next call tries again.
    if (!s_bubbleMaterial) {
        HGrTexture texture = GrTextureCreateFromFile(UiArtPath(BUBBLE_ART).chars, 48);
        const uint32_t op = 7, flags = 402;
        s_bubbleMaterial = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 992, 0);
        if (texture)
            HandleClose(texture);
    }
    return s_bubbleMaterial;
}

struct BubbleVertex {
    float x, y, z, u, v;
};

// The bubble's model for the grid: the bubble's own, else a kept one,
// else a new one; its geometry rewritten for the grid.
HGrModel BubbleModelFor (CAgentTextMonolog & t, const BubbleVertex vertices[24], const uint16_t indices[90]) {
    BubbleModel & b = t.m_bubble;
    // A kept model fits any bubble because the vertex and index counts are always 24 and 90; only
    // the values differ. Taking it lowers the count, so that no two bubbles share one.
    if (!b.model && s_keptModelCount)
        b = s_keptModels[--s_keptModelCount];
    if (b.model)
        return GrGeosetSetVertices(b.geoset, 24, vertices, 90, indices) ? b.model : nullptr;
    b.geoset = GrGeosetCreate(24, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 90, indices, 0);
    if (!b.geoset)
        return nullptr;
    HGrMaterial material = BubbleMaterial();
    b.model = GrModelCreate(1, &b.geoset, &material, nullptr, nullptr);
    // Closes the new geometry set too, so that the next draw starts from an empty pair.
    if (!b.model)
        CloseBubbleModel(&b);
    return b.model;
}

// Draws the bubble as a grid of 6 by 4 vertices. The outer columns and rows keep the border at a
// fixed size and the middle column carries the tail, so the texture stretches only in the cells
// between them.
void AddBubble (CAgentTextMonolog & t, const MathRect & r) {
    AtBubbleGrid grid;
    // The tail's place is the anchor's x measured from the bubble's own position.
    AtMonologBubbleGrid(r, t.m_anchor.x - t.m_pos.x, t.m_rect.right - t.m_rect.left, &grid);
    static constexpr float U[6] = { 0, 0.0625f, 0.4375f, 0.5625f, 0.9375f, 1 };
    static constexpr float V[4] = { 0, 0.0625f, 0.84375f, 1 };
    BubbleVertex vertices[24];
    uint16_t indices[90];
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned col = 0; col < 6; ++col)
            vertices[row * 6 + col] = BubbleVertex{ grid.x[col], grid.y[row], 0, U[col], V[row] };
    unsigned n = 0;
    for (unsigned row = 0; row < 3; ++row) {
        for (unsigned col = 0; col < 5; ++col) {
            // The cell's four corners in a row-major grid of 6 columns. The first cell has 0, 1, 6
            // and 7 and gives the triangles 0, 1, 6 and 6, 1, 7; 15 cells of 6 indices fill the
            // 90.
            const uint16_t a = (uint16_t)(row * 6 + col), b = (uint16_t)(a + 1), c = (uint16_t)(a + 6), d = (uint16_t)(a + 7);
            const uint16_t cell[6] = { a, b, c, c, b, d };
            for (uint16_t i : cell)
                indices[n++] = i;
        }
    }
    HGrModel model = BubbleModelFor(t, vertices, indices);
    if (!model)
        return;
    // White with the frame's opacity in the top byte, so the bubble follows the frame: opacity 0.5
    // gives 127, or 0x7FFFFFFF.
    const uint32_t color = 0x00FFFFFFu | (uint32_t)(FrameGetOpacity(t.m_frameId) * 255.0f) << 24;
    GrModelSetColor(model, &color);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    FrameAddModelContent(t.m_frameId, 1, &model, 0);
}

CAgentTextMonolog * Get (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<CAgentTextMonolog *>(*hdr.param) : nullptr;
}

// The raw copy cleaned at the filter level into the text child.
// The hidden text child measures the bubble; the bubble draws the text.
void ShowClean (CAgentTextMonolog & t, FrameId child, unsigned level) {
    t.m_text.ArraySetCount(t.m_raw.Count());
    // Cleaning works in place and loses text, so it runs on a copy; a later filter level then
    // starts from the full line.
    std::wmemcpy(t.m_text.Ptr(), t.m_raw.Ptr(), t.m_raw.Count());
    // The array is cut to the cleaned length plus the terminator, so a count of 1 means that
    // nothing is left to draw.
    t.m_text.ArraySetCount(AtMonologStripTags(t.m_text.Ptr(), level, (t.m_flags & AT_FLAG_TRUNCATE) != 0) + 1);
    t.m_showing = true;
    CtlTextSetText(child, t.m_text.Ptr());
    t.m_showing = false;
}

void ShowDecoded (CAgentTextMonolog & t) {
    const FrameId child = FrameGetChild(t.m_frameId, CHILD_TEXT);
    if (!child)
        return;
    t.m_raw.ArraySetCount(0);
    CtlTextGetDecodedText(child, &t.m_raw);
    // The cleaning measures the text with wcslen, so the raw copy must end in a zero even when the
    // child returned nothing.
    if (!t.m_raw.Count() || t.m_raw.Ptr()[t.m_raw.Count() - 1] != 0)
        t.m_raw.ArrayAdd(0);
    ShowClean(t, child, PrefGetChatFilterLevel());
    // A bubble marked at creation has its own display time already running; the others get a time
    // that depends on the cleaned text.
    if (!(t.m_flags & AT_FLAG_MARKED))
        FrameSetTimer(t.m_frameId, TIMER_FADE, GmTextGetDisplayTime(t.m_text.Ptr()));
    FrameShow(t.m_frameId, (t.m_flags & AT_FLAG_OFFSCREEN) ? 0 : 1);
    FrameInvalidate(t.m_frameId);
}

} // namespace

// The tail column is 8 wide and centred on the tail's place, kept 4 away from both sides. For a
// rectangle from 0 to 100, a tail at 50 gives x = 0, 4, 46, 54, 96, 100; a tail at 2 is moved to 4
// to 12, and one at 100 to 88 to 96.
void AtMonologBubbleGrid (const MathRect & r, float tailAt, float width, AtBubbleGrid * grid) {
    const float t = std::clamp(tailAt, 0.0f, std::max(width, 0.0f));
    const float tailLeft = std::max(std::min(t - 4, (r.x1 - r.x0) - 12), 4.0f);
    const float x[6] = { r.x0, r.x0 + 4, r.x0 + tailLeft, r.x0 + tailLeft + 8, r.x1 - 4, r.x1 };
    // Rows run from y1 down to y0; the last one is 10 high and holds the tail.
    const float y[4] = { r.y1, r.y1 - 4, r.y0 + 10, r.y0 };
    std::copy(x, x + 6, grid->x);
    std::copy(y, y + 4, grid->y);
}

void AtMonologRelease () {
    while (s_keptModelCount)
        CloseBubbleModel(&s_keptModels[--s_keptModelCount]);
    if (s_bubbleMaterial)
        HandleClose(s_bubbleMaterial);
    // Null again, so that a later BubbleMaterial call makes a new material.
    s_bubbleMaterial = nullptr;
}

// Drops every "<p>" up to the first "<" that begins something else.
unsigned AtMonologStripParagraphs (wchar_t text[], unsigned length) {
    // Returns the new length and leaves the terminator to the caller. "<p>Hi<p>you" becomes
    // "Hiyou", length 5, while "<p>a<c>b<p>" becomes "a<c>b<p>", as the first other tag ends the
    // search.
    unsigned in = 0, out = 0;
    while (in < length) {
        if (text[in] == L'<') {
            if (in + 2 < length && text[in + 1] == L'p' && text[in + 2] == L'>') {
                in += 3;
                continue;
            }
            break;
        }
        text[out++] = text[in++];
    }
    std::wmemmove(text + out, text + in, length - in);
    return out + (length - in);
}

unsigned AtMonologStripTags (wchar_t text[], unsigned level, bool truncate) {
    // Cleans in a fixed order: brackets, paragraph tags, chat filter, then the cut. The filter
    // needs the terminator written just before it, and cutting last means it sees the whole line.
    const unsigned before = (unsigned)std::wcslen(text);
    unsigned length = StripBrackets(text, before);
    length = AtMonologStripParagraphs(text, length);
    ASSERT(length <= before);
    text[length] = 0;
    ChatFilterText(text, level);
    // Measured again, since the filter may have changed the text.
    length = (unsigned)std::wcslen(text);
    if (truncate && length + 1 > TRUNCATE_STORED) {
        // Copies four characters, the fourth being the terminator.
        std::wmemcpy(text + TRUNCATE_KEEP, L"...", 4);
        length = TRUNCATE_KEEP + 3;
    }
    return length;
}

int32_t AtMonologProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    CAgentTextMonolog * t = Get(hdr);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        const AtMonologCreate * create = msg ? static_cast<const AtMonologCreate *>(*static_cast<void **>(msg)) : nullptr;
        ASSERT(create);
        t = new CAgentTextMonolog(hdr.frameId, create->agent);
        *hdr.param = t;
        if (create->truncate)
            t->m_flags |= AT_FLAG_TRUNCATE;
        if (create->displayMs) {
            // A given display time counts from creation, not from decoding: 2500 ms gives 2.5
            // seconds. The mark keeps ShowDecoded from replacing the timer.
            FrameSetTimer(hdr.frameId, TIMER_FADE, (float)create->displayMs / 1000.0f);
            t->m_flags |= AT_FLAG_MARKED;
        }
        // The object is already in the frame's slot at this point, so a notice from the child can
        // find it.
        if (const FrameId text = FrameCreate(hdr.frameId, TEXT_STYLE, CHILD_TEXT, CtlTextProc, const_cast<wchar_t *>(create->codedText), nullptr)) {
            CtlTextSetColor(text, 0xFFFFFFFF);
            if (create->codedText)
                CtlTextSetCodedText(text, create->codedText);
        }
        FrameEnable(hdr.frameId, 0);
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_FILTER_CHANGED);
        t->m_flags |= AT_FLAG_ANCHOR_HEAD | AT_FLAG_OFFSCREEN;
        FrameShow(hdr.frameId, 0);
        return 0;
    }
    if (!t)
        return AtBaseProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            // The destructor passes the bubble's model on to the store. The slot is then cleared,
            // so that a later message takes the path without an object.
            delete t;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            if (note && note->childId == CHILD_TEXT && note->notifyId == CTL_TEXT_NOTIFY_DECODED) {
                if (!t->m_showing)
                    ShowDecoded(*t);
                return 0;
            }
            break;
        }
        case UI_MSG_CHAT_FILTER_CHANGED:
            // {level}: the decoded text is cleaned again at the new level.
            if (const FrameId child = FrameGetChild(hdr.frameId, CHILD_TEXT); msg && child && t->m_raw.Count() > 1) {
                const uint32_t level = *static_cast<const uint32_t *>(msg);
                // The level comes from the message, and one above 3 leaves the shown text as it
                // was.
                if (level > 3) {
                    LogMsg(2, "AtMonolog: chat filter level %u ignored", level);
                    return 0;
                }
                ShowClean(*t, child, level);
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_TIMER:
            if (msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_FADE) {
                // Killed at its first tick, so the fade starts once.
                FrameKillTimer(hdr.frameId, TIMER_FADE);
                FrameFade(hdr.frameId, 1, 0, 1, 1);
                return 0;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (const FrameMsgUpdateContent * content = static_cast<const FrameMsgUpdateContent *>(msg)) {
                // Layer 0 holds the bubble and layer 6 the text; each is added only when its bit
                // is set in the invalid mask.
                if (content->invalidLayers & 1)
                    AddBubble(*t, content->rect);
                if ((content->invalidLayers & (1u << LAYER_TEXT)) && t->m_text.Count() > 1) {
                    // Text layers draw from the client's corner.
                    const float rect[4] = { 0, 0, content->client.x1 - content->client.x0, content->client.y1 - content->client.y0 };
                    FrameAddTextContent(hdr.frameId, t->m_text.Ptr(), -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, FrameTextColor{ 255, 255, 255, 255 }, nullptr, nullptr, LAYER_TEXT);
                }
            }
            break;
        case FRAME_MSG_GET_MARGINS:
            // The same borders as the grid's: 10 at y0 for the tail row and 4 on the other sides.
            if (result)
                *static_cast<MathRect *>(result) = MathRect{ 4, 10, 4, 4 };
            return 0;
        case FRAME_MSG_LAYOUT:
            // The text fills the bubble inside its margins.
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                if (const FrameId text = FrameGetChild(hdr.frameId, CHILD_TEXT))
                    FrameSetRect(text, MathVec2{ 0, 0 }, MathVec2{ layout->width, layout->height });
            return 0;
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size) {
                MathVec2 size{};
                if (const FrameId text = FrameGetChild(hdr.frameId, CHILD_TEXT))
                    FrameMeasure(&size, text, MathVec2{ std::min(measure->width, MEASURE_WIDTH_MAX), measure->height });
                // Without a text child the size is 2 by 2.
                measure->size->x = size.x + 2;
                measure->size->y = size.y + 2;
            }
            return 0;
        default:
            break;
    }
    return AtBaseProc(hdr, msg, result);
}
