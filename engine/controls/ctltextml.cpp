// The marked-up text control: coded text laid out by the markup walk, with
// child pictures for images and child text buttons for anchors.
#include "engine/controls/ctllocal.h"
#include "engine/controls/ctlmarkup.h"

#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/str.h"

#include <cwchar>

namespace CtlTextMl {

// What an anchor button stands for. The button holds the address of this record as its user data,
// and clicks and text queries find the anchor through it.
struct AnchorParam {
    uint32_t anchorId;
    wchar_t anchorText[CTL_TEXTML_ANCHOR_CHARS];
};

} // namespace CtlTextMl

namespace {

using CtlTextMl::AnchorParam;
using CtlTextMl::Style;

constexpr uint32_t LAYER_TEXT = 6;

// Shared by all text controls. Each control returns its own records through ReleaseParams.
TPool<AnchorParam> s_anchorParams;

// One record per control. The markup is not kept in parsed form: each measure, draw and layout
// walks the decoded text again through Walk and RunProc.
struct TextMl {
    // Holds the coded text with its terminator and, once decoded, the decoded text right behind
    // it.
    TArray<wchar_t> m_text{ 128 };
    // Index in m_text where the decoded text starts, or -1 while there is none. A coded text of 5
    // characters takes 6 places, so its decoded text starts at 6.
    int32_t m_decoded = -1;
    // When set, the parent may edit each newly decoded text before it is stored.
    uint32_t m_redecode = 0;
    FrameId m_frame = 0;
    Style m_base = CtlTextMl::DefaultStyle();
    // Filled only for controls that report their anchors to the parent instead of showing them.
    TArray<CtlTextMlAnchor> m_anchors{ 32 };
    // The records behind the present anchor buttons, kept here because the buttons only borrow
    // them.
    TArray<AnchorParam *> m_params{ 64 };
    // Owned materials, in the order of the file names. An entry is null if its file gave no
    // texture, which is why they are closed with HandleCloseSafe.
    TArray<HGrMaterial> m_images{ 64 };

    // Points into m_text, so it must not be kept across a change to that array.
    const wchar_t * Decoded () const { return m_decoded >= 0 && m_text.Count() ? m_text.Ptr() + m_decoded : nullptr; }

    // The anchor buttons must be gone or about to go, since their user data still points at these
    // records.
    void ReleaseParams () {
        for (AnchorParam * p : m_params)
            s_anchorParams.PoolFree(p);
        m_params.ArraySetCount(0);
    }
    void ReleaseImages () {
        for (HGrMaterial m : m_images)
            HandleCloseSafe(m);
        m_images.ArraySetCount(0);
    }
};

TextMl * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<TextMl *>(*hdr.param);
}

// What a walk is for. LAYOUT makes the child frames, DRAW adds the plain text, MEASURE only takes
// bounds, and COLLECT gathers anchor texts without any layout.
enum class Use {
    DRAW,
    MEASURE,
    LAYOUT,
    COLLECT
};

struct WalkContext {
    TextMl * ml;
    Use use;
};

bool AnchorsHidden (const TextMl * ml) {
    return FrameTestStyles(ml->m_frame, CTL_TEXTML_STYLE_ANCHORS_TO_PARENT) != 0;
}

// Handles one run of text for the markup walk. On entry chars is the length of the run and pen its
// start; on return they tell how much was placed and where the next run begins. Draw, measure and
// layout all go through here, so that they break lines alike.
void RunProc (const Style & style, const MathRect & runRect, MathVec2 * pen, MathRect * bounds, unsigned * chars, const wchar_t text[], void * param) {
    WalkContext & c = *static_cast<WalkContext *>(param);
    TextMl * ml = c.ml;
    const FrameId frameId = ml->m_frame;
    const bool anchor = style.inAnchor != 0;
    if (c.use == Use::COLLECT) {
        if (anchor && ml->m_anchors.Count() < CTL_TEXTML_ANCHORS_MAX) {
            CtlTextMlAnchor entry = { style.anchorId, {} };
            // Leaves room for the terminator: a longer run is cut to CTL_TEXTML_ANCHOR_CHARS - 1
            // characters.
            const unsigned n = *chars < CTL_TEXTML_ANCHOR_CHARS - 1 ? *chars : CTL_TEXTML_ANCHOR_CHARS - 1;
            wmemcpy(entry.text, text, n);
            entry.text[n] = 0;
            ml->m_anchors.ArrayAdd(entry);
        }
        *bounds = { 0, 0, 0, 0 };
        return;
    }
    // Hidden anchors take no room.
    if (anchor && AnchorsHidden(ml)) {
        *bounds = { 0, 0, 0, 0 };
        return;
    }
    const uint32_t align = FrameTestStyles(frameId, CTL_TEXTML_STYLE_SINGLE_LINE) ? FRAME_TEXT_SINGLE_LINE : 0;
    // Only an anchor's layout places buttons over its lines: a measure or a
    // draw asks for no lines, so a frame's measure of the text allocates
    // nothing.
    const bool wantLines = c.use == Use::LAYOUT && anchor;
    TArray<FrameTextLine> lines;
    FrameTextParams params = { FRAME_TEXT_WANT_BOUNDS | FRAME_TEXT_WANT_CHARS | FRAME_TEXT_START_POS | (wantLines ? FRAME_TEXT_WANT_LINES : 0u), {}, 0, &lines, { pen->x, pen->y } };
    const uint32_t flags = anchor ? style.anchorStyleFlags : style.textStyleFlags;
    // An anchor is measured even in a draw, because its button draws the text. The measure still
    // moves the pen, so the text behind the anchor starts in the right place.
    if (c.use == Use::DRAW && !anchor)
        FrameAddTextContent(frameId, text, (int32_t)*chars, &runRect.x0, align, style.font, flags, CtlTextColor(style.textColor), &params, nullptr, LAYER_TEXT);
    else
        FrameMeasureText(frameId, text, (int32_t)*chars, &runRect.x0, align, style.font, flags, &params);
    *chars = params.chars;
    *pen = { params.startPos[0], params.startPos[1] };
    *bounds = { params.bounds[0], params.bounds[1], params.bounds[2], params.bounds[3] };
    if (!wantLines)
        return;
    for (const FrameTextLine & line : lines) {
        if (!line.chars)
            continue;
        // One record and one button per line: an anchor broken over two lines gets two of each,
        // with the same id and parameter text. The query for the anchor's text joins them again.
        AnchorParam * p = new (s_anchorParams.PoolAlloc(sizeof(AnchorParam), "CtlTextMl::AnchorParam")) AnchorParam;
        p->anchorId = (uint32_t)style.anchorId;
        StrCopy(p->anchorText, style.anchorText, CTL_TEXTML_ANCHOR_CHARS);
        // Listed so that the next layout or the control's end can return it to the pool.
        ml->m_params.ArrayAdd(p);
        const uint32_t btnStyle = FrameTestStyles(frameId, CTL_TEXTML_STYLE_CLICK_ON_PRESS) ? CTL_TEXTBTN_STYLE_CLICK_ON_PRESS : 0;
        const FrameId btn = FrameCreate(frameId, btnStyle, CTL_TEXTML_CHILD_ANCHOR, CtlTextBtnProc, nullptr, nullptr);
        FrameSetUserData(btn, (uint32_t) reinterpret_cast<uintptr_t>(p));
        // The line is already decoded, so it goes in as plain text. It is not terminated where the
        // line ends, hence the count.
        CtlTextBtnSetText(btn, line.text, line.chars);
        FrameSendMessage(btn, CTL_TEXTBTN_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)style.anchorColor), nullptr);
        FrameSendMessage(btn, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, reinterpret_cast<void *>((uintptr_t)style.anchorHoverColor), nullptr);
        CtlTextBtnSetTextStyle(btn, style.anchorStyleFlags);
        // y runs upwards, so the position is the bottom-left corner and the height is top minus
        // bottom.
        FrameSetRect(btn, { line.left, line.bottom }, { line.right - line.left, line.top - line.bottom });
    }
}

// Used for drawing and measuring, where images need no work: they are child frames that a layout
// has made.
void NoImage (const Style &, HGrMaterial, const MathVec2 &, const MathVec2 &, const MathVec2 &, const MathVec2 &, const MathVec2 &, void *) {}

// Makes a child picture showing part of the art, given as fractions of it. With art 64 wide, a
// view at 16 that is 32 wide gives offset 0.25 and scale 0.5. The art size must not be zero.
void LayoutImage (const Style & style, HGrMaterial material, const MathVec2 & pos, const MathVec2 & size, const MathVec2 & artSize, const MathVec2 & viewPos, const MathVec2 & viewSize, void * param) {
    ASSERT(material);
    TextMl * ml = static_cast<WalkContext *>(param)->ml;
    const bool anchor = style.inAnchor != 0;
    CtlImgImage image = { material, { viewSize.x / artSize.x, viewSize.y / artSize.y }, { viewPos.x / artSize.x, viewPos.y / artSize.y }, size };
    const FrameId pic = FrameCreate(ml->m_frame, 0, anchor ? CTL_TEXTML_CHILD_ANCHOR_IMAGE : CTL_TEXTML_CHILD_IMAGE, CtlImgProc, &image, nullptr);
    FrameSetRect(pic, pos, size);
    if (anchor) {
        // A picture takes no mouse input by itself, so one inside an anchor has to be told to.
        FrameSetMouseFlags(pic, FRAME_MOUSE_BUTTON0 | FRAME_MOUSE_HOVER, 0);
        // Here the user data is the anchor id itself, not a record's address as with the buttons.
        // The two child ids tell the cases apart.
        FrameSetUserData(pic, (uint32_t)style.anchorId);
    }
}

// The one way into the markup walk, so all uses share the same base style, line height and images.
// Without a decoded text nothing is walked and the bounds are empty.
MathRect Walk (TextMl * ml, Use use, const MathRect & rect) {
    MathRect bounds = { 0, 0, 0, 0 };
    const wchar_t * text = ml->Decoded();
    if (!text)
        return bounds;
    WalkContext c = { ml, use };
    CtlTextMl::FImageProc image = use == Use::LAYOUT ? LayoutImage : use == Use::COLLECT ? nullptr
                                                                                         : NoImage;
    CtlTextMl::Markup(ml->m_base, FrameGetTextHeight(ml->m_frame), rect, &bounds, text, ml->m_images.Ptr(), ml->m_images.Count(), image, RunProc, &c);
    return bounds;
}

// Rebuilds the child frames and then redraws. The layout update can end the frame, so it is
// checked before the redraw, and callers with more to do must check it too.
void Relayout (FrameId frameId) {
    FrameInvalidateLayout(frameId);
    FrameUpdateLayout(frameId);
    if (FrameIsValid(frameId))
        FrameInvalidate(frameId);
}

// Replaces both the coded and the decoded text, then asks for a decode. The answer comes as
// FRAME_MSG_DECODED_TEXT.
void SetCoded (TextMl * ml, const wchar_t * coded) {
    ASSERT(coded);
    ml->m_text.ArrayAssign(coded, StrLen(coded) + 1);
    // Reset before the request, because Decoded takes an answer only while this is -1.
    ml->m_decoded = -1;
    FrameDecodeText(ml->m_frame, ml->m_text.Ptr(), 0);
}

// Cuts the buffer back to the coded text and asks again. With the decoded text starting at 6, the
// first 6 elements stay, terminator included. A control that never had a text does nothing.
void Redecode (TextMl * ml, uint32_t code) {
    if (!ml->m_text.Count())
        return;
    if (ml->m_decoded >= 0)
        ml->m_text.ArrayTruncate((unsigned)ml->m_decoded);
    ml->m_decoded = -1;
    FrameDecodeText(ml->m_frame, ml->m_text.Ptr(), code);
}

void Decoded (TextMl * ml, const FrameMsgDecodedText & decoded) {
    const FrameId frameId = ml->m_frame;
    // Ignores an answer that nobody waits for: one is already stored, there is no coded text, or
    // the decode gave none.
    if (ml->m_decoded != -1 || !ml->m_text.Count() || !decoded.text)
        return;
    TArray<wchar_t> text;
    // A copy of its own, because the parent may change it in the notification below.
    text.ArrayAssign(decoded.text, StrLen(decoded.text) + 1);
    if (ml->m_redecode) {
        FrameNotifyParent(frameId, CTL_TEXTML_NOTIFY_REDECODED, 0, &text);
        if (!FrameIsValid(frameId))
            return;
        // The parent may have emptied the text or dropped its terminator, and the walk relies on
        // one.
        if (!text.Count() || text[text.Count() - 1])
            text.ArrayAdd(0);
    }
    // Must be read before the append: the count at this point is where the decoded text will
    // start.
    ml->m_decoded = (int32_t)ml->m_text.Count();
    ml->m_text.ArrayAppend(text.Ptr(), text.Count());
    Relayout(frameId);
    if (!FrameIsValid(frameId))
        return;
    FrameNotifyParent(frameId, CTL_TEXTML_NOTIFY_DECODED, decoded.code, nullptr);
    if (!FrameIsValid(frameId) || !AnchorsHidden(ml))
        return;
    ml->m_anchors.ArraySetCount(0);
    MathVec2 size = {};
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    // A frame without a height yet is walked with a very tall one instead.
    Walk(ml, Use::COLLECT, { 0, 0, size.x, size.y > 0 ? size.y : 100000.0f });
    // Lives on the stack and points into m_anchors, so the parent must copy what it wants to keep.
    // With no anchors the pointer is null and the count 0.
    CtlTextMlAnchors anchors = { ml->m_anchors.Count() ? ml->m_anchors.Ptr() : nullptr, ml->m_anchors.Count() };
    FrameNotifyParent(frameId, CTL_TEXTML_NOTIFY_ANCHORS, (uint32_t) reinterpret_cast<uintptr_t>(&anchors), nullptr);
}

// The anchor buttons of an id in child order.
template <class F>
void ForAnchorButtons (FrameId frameId, uint32_t anchorId, F f) {
    // The callback returns false to stop. It must not destroy the button it is given, because the
    // next sibling is looked up from that button.
    for (FrameId c = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, c)) {
        // Must come before the user data is used as an address: for anchor images it is a plain
        // id.
        if (FrameGetChildId(c) != CTL_TEXTML_CHILD_ANCHOR)
            continue;
        const AnchorParam * p = reinterpret_cast<const AnchorParam *>((uintptr_t)FrameGetUserData(c));
        if (p && p->anchorId == anchorId && !f(c, *p))
            return;
    }
}

// Takes the colour by address and tells whether it changed, so that setting the same value again
// costs no layout.
bool SetColor (uint32_t * field, const void * msg) {
    ASSERT(msg);
    const uint32_t value = *static_cast<const uint32_t *>(msg);
    if (value == *field)
        return false;
    *field = value;
    return true;
}

// Like SetColor, but the value is the pointer itself, so null simply means 0.
bool SetWord (uint32_t * field, const void * msg) {
    const uint32_t value = (uint32_t) reinterpret_cast<uintptr_t>(msg);
    if (value == *field)
        return false;
    *field = value;
    return true;
}

} // namespace

int32_t CtlTextMlProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            TextMl * ml = CtlNewRecord<TextMl>();
            // Set before the text, as SetCoded asks for the decode on behalf of this frame.
            ml->m_frame = frameId;
            *hdr.param = ml;
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            if (const wchar_t * coded = *static_cast<const wchar_t * const *>(msg))
                SetCoded(ml, coded);
            break;
        }
        case FRAME_MSG_DESTROY: {
            TextMl * ml = Get(hdr);
            ml->ReleaseParams();
            ml->ReleaseImages();
            CtlDeleteRecord(ml);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_DECODED_TEXT:
            Decoded(Get(hdr), *static_cast<const FrameMsgDecodedText *>(msg));
            break;
        case FRAME_MSG_LAYOUT: {
            TextMl * ml = Get(hdr);
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            // A frame on its way out gets no new children.
            if (FrameIsDestroying(frameId))
                break;
            // The order matters: the buttons go first, then the records they point to, and then
            // the walk makes new ones of both.
            FrameDestroyChildren(frameId);
            ml->ReleaseParams();
            Walk(ml, Use::LAYOUT, { 0, 0, layout.width, layout.height });
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & (1u << LAYER_TEXT))
                Walk(Get(hdr), Use::DRAW, { 0, 0, update.width, update.height });
            break;
        }
        case FRAME_MSG_MEASURE: {
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            TextMl * ml = Get(hdr);
            // Until the text is decoded the size is left as it came in.
            if (!ml->Decoded())
                break;
            // The size is the extent of the bounds, not of the rectangle offered, so a short text
            // asks for less than the width it may use.
            const MathRect b = Walk(ml, Use::MEASURE, { 0, 0, measure.width, measure.height });
            *measure.size = { b.x1 - b.x0, b.y1 - b.y0 };
            break;
        }
        // Turns clicks on anchor buttons and presses on anchor images into one notification that
        // carries the anchor id. The child's own note goes along, so the parent can still see what
        // happened. Other notes are not passed on.
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            uint32_t anchorId = 0;
            if (note.childId == CTL_TEXTML_CHILD_ANCHOR && note.notifyId == CTL_TEXTBTN_NOTIFY_CLICK) {
                const AnchorParam * p = reinterpret_cast<const AnchorParam *>((uintptr_t)FrameGetUserData(note.frameId));
                ASSERT(p);
                anchorId = p->anchorId;
            } else if (note.childId == CTL_TEXTML_CHILD_ANCHOR_IMAGE && note.notifyId == CTL_IMG_NOTIFY_MOUSE_DOWN) {
                anchorId = FrameGetUserData(note.frameId);
            } else {
                break;
            }
            FrameNotifyParent(frameId, CTL_TEXTML_NOTIFY_ANCHOR, anchorId, const_cast<FrameNotify *>(&note));
            break;
        }
        case FRAME_MSG_LANGUAGE:
            Redecode(Get(hdr), static_cast<const FrameMsgLanguage *>(msg)->flag);
            break;
        case CTL_TEXTML_MSG_REDECODE: {
            TextMl * ml = Get(hdr);
            // Only of use if the parent edits decoded texts. If a decode is still pending, its
            // answer will go through the parent anyway.
            if (ml->m_redecode && ml->m_decoded >= 0)
                Redecode(ml, 0);
            break;
        }
        case CTL_TEXTML_MSG_GET_ANCHOR_TEXT:
        case CTL_TEXTML_MSG_GET_ANCHOR_PARAM_TEXT: {
            const CtlTextMlAnchorQuery * query = static_cast<const CtlTextMlAnchorQuery *>(msg);
            wchar_t * decodedText = static_cast<wchar_t *>(result);
            ASSERT(decodedText);
            ASSERT(query && query->maxChars);
            // An unknown anchor therefore gives an empty string.
            decodedText[0] = 0;
            unsigned used = 0;
            const bool param = hdr.msgId == CTL_TEXTML_MSG_GET_ANCHOR_PARAM_TEXT;
            ForAnchorButtons(frameId, query->anchorId, [&] (FrameId btn, const AnchorParam & p) {
                if (param) {
                    StrCopy(decodedText, p.anchorText, query->maxChars);
                    // The first button is enough, as all lines of an anchor carry the same
                    // parameter text.
                    return false;
                }
                // Joins the lines with nothing between them. With maxChars 8 and "hello" in place,
                // used is 5 and the next line gets 3 places: two characters and the terminator.
                if (used + 1 < query->maxChars) {
                    CtlTextBtnGetText(btn, decodedText + used, query->maxChars - used);
                    // Counts no terminator, so the next line overwrites the one before it.
                    used += StrLen(decodedText + used);
                }
                return true;
            });
            break;
        }
        case CTL_TEXTML_MSG_GET_DECODED_TEXT: {
            TArray<wchar_t> * decodedText = static_cast<TArray<wchar_t> *>(result);
            ASSERT(decodedText);
            const wchar_t * text = Get(hdr)->Decoded();
            decodedText->ArrayAssign(text ? text : L"", text ? StrLen(text) + 1 : 1);
            break;
        }
        case CTL_TEXTML_MSG_GET_CODED_TEXT: {
            TArray<wchar_t> * codedText = static_cast<TArray<wchar_t> *>(result);
            ASSERT(codedText);
            TextMl * ml = Get(hdr);
            // The coded part ends where the decoded one starts; while a decode is pending it is
            // the whole buffer. Either way the count includes the terminator.
            const unsigned n = ml->m_decoded >= 0 ? (unsigned)ml->m_decoded : ml->m_text.Count();
            if (n)
                codedText->ArrayAssign(ml->m_text.Ptr(), n);
            else
                codedText->ArrayAssign(L"", 1);
            break;
        }
        case CTL_TEXTML_MSG_SET_ANCHOR_COLOR:
            // A redraw would not do, because the buttons got their colours when they were made.
            // The layout makes them again with the new ones.
            if (SetColor(&Get(hdr)->m_base.anchorColor, msg))
                Relayout(frameId);
            break;
        case CTL_TEXTML_MSG_SET_ANCHOR_STYLE_FLAGS:
            if (SetWord(&Get(hdr)->m_base.anchorStyleFlags, msg))
                Relayout(frameId);
            break;
        case CTL_TEXTML_MSG_SET_ANCHOR_HOVER_COLOR:
            if (SetColor(&Get(hdr)->m_base.anchorHoverColor, msg))
                Relayout(frameId);
            break;
        case CTL_TEXTML_MSG_SET_TEXT_COLOR:
            if (SetColor(&Get(hdr)->m_base.textColor, msg))
                Relayout(frameId);
            break;
        case CTL_TEXTML_MSG_SET_REDECODE:
            // Affects only decodes that finish later; CTL_TEXTML_MSG_REDECODE applies it to a text
            // already shown.
            Get(hdr)->m_redecode = msg ? 1 : 0;
            break;
        case CTL_TEXTML_MSG_SET_STYLE_FLAGS:
            if (SetWord(&Get(hdr)->m_base.textStyleFlags, msg))
                Relayout(frameId);
            break;
        case CTL_TEXTML_MSG_SET_STYLE:
            ASSERT(msg);
            // Replaces the whole base style without a layout, so it shows from the next walk on.
            Get(hdr)->m_base = *static_cast<const Style *>(msg);
            break;
        case CTL_TEXTML_MSG_SET_CODED_TEXT: {
            TextMl * ml = Get(hdr);
            // The images belong to the old text. A text that needs images comes through
            // CTL_TEXTML_MSG_SET_IMAGES instead.
            ml->ReleaseImages();
            SetCoded(ml, static_cast<const wchar_t *>(msg));
            break;
        }
        case CTL_TEXTML_MSG_SET_IMAGES: {
            ASSERT(msg);
            const CtlTextMlImages & images = *static_cast<const CtlTextMlImages *>(msg);
            ASSERT(images.codedText);
            ASSERT(!(images.imageCount && !images.imageFilenames));
            ASSERT(images.imageCount <= CTL_TEXTML_IMAGES_MAX);
            TextMl * ml = Get(hdr);
            ml->ReleaseImages();
            for (unsigned i = 0; i < images.imageCount; ++i) {
                const wchar_t * filename = images.imageFilenames[i];
                ASSERT(filename);
                HGrMaterial material = nullptr;
                if (HGrTexture texture = GrTextureCreateFromFile(filename, 0)) {
                    const uint32_t texOp = 0;
                    material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0x3e0, 0);
                    HandleClose(texture);
                }
                // Added even when it is null, so that later images keep their index: if the second
                // of three files fails, the third is still at 2.
                ml->m_images.ArrayAdd(material);
            }
            // Set last, so that the images are in place whenever the decoded text is laid out.
            SetCoded(ml, images.codedText);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Has an effect only after CtlTextMlSetRedecode has been switched on and the text is decoded.
void CtlTextMlRedecode (FrameId frameId) {
    FrameSendMessage(frameId, CTL_TEXTML_MSG_REDECODE, nullptr, nullptr);
}

// Gives the visible text of an anchor, put together from its buttons, so it is empty until a
// layout has made them. maxChars includes the terminator and must not be 0.
void CtlTextMlGetAnchorText (FrameId frameId, uint32_t anchorId, wchar_t decodedText[], unsigned maxChars) {
    ASSERT(decodedText);
    CtlTextMlAnchorQuery query = { anchorId, maxChars };
    FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_ANCHOR_TEXT, &query, decodedText);
}

// Gives the parameter text from the markup, not the text shown on screen. The same limits hold as
// for CtlTextMlGetAnchorText.
void CtlTextMlGetAnchorParamText (FrameId frameId, uint32_t anchorId, wchar_t text[], unsigned maxChars) {
    ASSERT(text);
    CtlTextMlAnchorQuery query = { anchorId, maxChars };
    FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_ANCHOR_PARAM_TEXT, &query, text);
}

void CtlTextMlGetDecodedText (FrameId frameId, TArray<wchar_t> * decodedText) {
    ASSERT(decodedText);
    FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_DECODED_TEXT, nullptr, decodedText);
}

void CtlTextMlGetCodedText (FrameId frameId, TArray<wchar_t> * codedText) {
    ASSERT(codedText);
    FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_CODED_TEXT, nullptr, codedText);
}

// Colours go by address and style flags by value, to match SetColor and SetWord in the handler.
// The local lasts for the whole send.
void CtlTextMlSetAnchorColor (FrameId frameId, uint32_t color) {
    FrameSendMessage(frameId, CTL_TEXTML_MSG_SET_ANCHOR_COLOR, &color, nullptr);
}

void CtlTextMlSetAnchorHoverColor (FrameId frameId, uint32_t color) {
    FrameSendMessage(frameId, CTL_TEXTML_MSG_SET_ANCHOR_HOVER_COLOR, &color, nullptr);
}

void CtlTextMlSetTextColor (FrameId frameId, uint32_t color) {
    FrameSendMessage(frameId, CTL_TEXTML_MSG_SET_TEXT_COLOR, &color, nullptr);
}

// The flag goes in the pointer itself; the handler only tests it for null.
void CtlTextMlSetRedecode (FrameId frameId, bool redecode) {
    FrameSendMessage(frameId, CTL_TEXTML_MSG_SET_REDECODE, reinterpret_cast<void *>((uintptr_t)redecode), nullptr);
}

void CtlTextMlSetStyleFlags (FrameId frameId, uint32_t flags) {
    FrameSendMessage(frameId, CTL_TEXTML_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)flags), nullptr);
}

void CtlTextMlSetFlags (FrameId frameId, uint32_t flags) {
    CtlTextMlSetStyleFlags(frameId, flags);
}

// Drops any images set before, even if the new text is the same.
void CtlTextMlSetCodedText (FrameId frameId, const wchar_t codedText[]) {
    ASSERT(codedText);
    FrameSendMessage(frameId, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(codedText), nullptr);
}
