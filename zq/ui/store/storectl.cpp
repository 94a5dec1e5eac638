// The store's small controls and classes: the tab button, the panel and
// hover classes, the badge, the fly-to-cart picture, the error marker, the
// edit filter, materials from picture files and the click sound.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"

#include <cmath>
#include <new>

namespace {

// Passed as the art operation in every picture and material call below, so the controls and
// StoreMaterialFromFile draw in the same way.
constexpr uint32_t ART_OP = 7;
constexpr float TAB_HEIGHT = 32;
// Indexed by the result of List(), which stays in 0 to 4. A new look needs an entry here and a
// case there, and a decision in OnPaintLayers and OnLayout on which end its square sits.
constexpr uint32_t s_tabArt[5] = { 200541, 200542, 200543, 200544, 200547 };
constexpr uint32_t COLOR_DISABLED_TINT = 0x8f8f8f8f;
constexpr uint32_t LABEL_HOVER = 0xffffffff;
constexpr uint32_t LABEL_ENABLED = 0xffdcdcdc;
constexpr uint32_t LABEL_DISABLED = 0xff808080;

MathRect RectOf (const FrameMsgUpdateContent & m) {
    return m.client;
}

// The tab button.
class TabInstance : public UiCtlInstance {
public:
    // Filled by OnPaintLayers while the glow is on and null otherwise. SetGlowAlpha tests it,
    // because the pre-draw ticks can begin before the first paint has made the model.
    HGrModel m_glowModel = nullptr;
    MathSpring1 m_glow = { 0.5f, { 0 }, { 0 }, { 0 } };
    bool m_glowOn = false;
    // A click only ever sets this. It is cleared by STORE_TAB_MSG_CHECK with a null msg, so
    // whoever groups the tabs must uncheck the others.
    bool m_checked = false;

    uint32_t Style () const { return FrameTestStyles(m_frameId, 0xffffffffu); }
    // Maps the style bits to an index into s_tabArt. The order of the tests decides when several
    // bits are set: 0x1000 together with 0x10000 gives 0, not 4. A style with none of the bits
    // also gives 0.
    unsigned List () const {
        const uint32_t style = Style();
        if (style & 0x1000)
            return 0;
        if (style & 0x10000)
            return 4;
        if (style & 0x4000)
            return 2;
        if (style & 0x2000)
            return 1;
        if (style & 0x8000)
            return 3;
        return 0;
    }
    bool Selectable () const { return (Style() & (0x1000 | 0x10000)) != 0; }
    // Picks the quarter of the tab's picture. Hover wins over checked, and a disabled tab gets 0
    // even when it is checked. The fourth quarter, 3, is not returned here because OnPaintLayers
    // uses it for the glow.
    unsigned Image () const {
        const bool enabled = FrameIsEnabled(m_frameId);
        if (enabled && FrameIsMouseOver(m_frameId))
            return 1;
        if (enabled && m_checked && Selectable())
            return 2;
        return 0;
    }
    uint32_t LabelColor () const {
        if (!FrameIsEnabled(m_frameId))
            return LABEL_DISABLED;
        return FrameIsMouseOver(m_frameId) ? LABEL_HOVER : LABEL_ENABLED;
    }
    void UpdateLabel () {
        if (const FrameId label = FrameGetChild(m_frameId, 0))
            CtlTextSetColor(label, LabelColor());
    }
    // Shared by mouse, key and STORE_TAB_MSG_CLICK. The check is set before the parent is
    // notified, so a parent that asks for the state while handling the notification already sees
    // the tab as checked.
    void Click () {
        m_checked = true;
        FrameNotifyParent(m_frameId, 6, 0, nullptr);
        FrameInvalidate(m_frameId);
        UiPlayClickSound();
    }
    void SetGlow (bool on) {
        // A repeated request changes nothing. Without this test a second "on" would put the spring
        // back to 0 and make the pulse jump.
        if (on == m_glowOn)
            return;
        m_glowOn = on;
        if (on) {
            m_glow.position[0] = 0;
            m_glow.target[0] = 1;
            // The pre-draw message is subscribed to only while the glow runs, so an idle tab costs
            // nothing per frame. Each subscribe is paired with the unsubscribe below by the test
            // on m_glowOn.
            FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
        } else {
            FrameUnsubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
            m_glowModel = nullptr;
        }
        FrameInvalidate(m_frameId);
    }

    void OnCreate (void * createParam) override {
        // The label is child 0, the number by which UpdateLabel, OnMeasure and OnLayout find it.
        // The tab's own create parameter is passed on as the label's text.
        const FrameId label = FrameCreate(m_frameId, 0x300, 0, CtlTextProc, createParam, nullptr);
        if (FrameIsValid(label) && Selectable())
            FrameSetTextStyle(label, 7);
        UpdateLabel();
    }
    void OnEnable (bool) override { UpdateLabel(); }
    // As wide as its label and the square picture beside it, as high as
    // the label; the picture's side is the button's height, which the bars
    // make TAB_HEIGHT (the label's when taller).
    void OnMeasure (const FrameMsgMeasure & m) override {
        MathVec2 label = {};
        if (const FrameId text = FrameGetChild(m_frameId, 0))
            FrameMeasure(&label, text, { m.width, m.height });
        // A label of 50 by 16 gives 82 by 16, since the square counts as 32 wide. A label of 50 by
        // 40 gives 90 by 40.
        if (m.size)
            *m.size = { label.x + MathMax(label.y, TAB_HEIGHT), label.y };
    }
    void OnMouseOver (bool) override {
        UpdateLabel();
        FrameInvalidate(m_frameId);
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button == 0)
            Click();
    }
    // A key bound to the tab (FrameAddHotkey) clicks it.
    void OnKeyDown (const FrameMsgKey &) override {
        if (FrameIsEnabled(m_frameId))
            Click();
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        const MathRect r = RectOf(m);
        const float side = MathMin(r.x1 - r.x0, r.y1 - r.y0);
        if (!(side > 0))
            return;
        const unsigned list = List();
        const bool left = list == 0 || list == 4;
        // The square takes the shorter side of the button. In a button of 160 by 32 it covers x 0
        // to 32 for looks 0 and 4, and x 128 to 160 for the others. OnLayout repeats this choice,
        // and the two must agree or the label runs over the picture.
        const MathRect square = left ? MathRect{ r.x0, r.y0, r.x0 + side, r.y0 + side } : MathRect{ r.x1 - side, r.y0, r.x1, r.y0 + side };
        const unsigned image = Image();
        // The 128 by 128 picture holds four quarters of 64. Image 0 starts at (0, 0), image 1 at
        // (64, 0) and image 2 at (0, 64); the glow below takes (64, 64).
        const uint32_t piece[4] = { (image % 2) * 64, (image / 2) * 64, 64, 64 };
        HGrModel model = nullptr;
        FrameAddArtContent(m_frameId, square, UiArtPath(s_tabArt[list]).chars, { 128, 128 }, piece, ART_OP, 0, 0, &model);
        if (model && !FrameIsEnabled(m_frameId))
            GrModelSetColor(model, &COLOR_DISABLED_TINT);
        // Dropped before each rebuild, so that a tab painted with the glow off keeps no handle to
        // the model of an earlier paint.
        m_glowModel = nullptr;
        if (m_glowOn) {
            const uint32_t glow[4] = { 64, 64, 64, 64 };
            FrameAddArtContent(m_frameId, square, UiArtPath(s_tabArt[list]).chars, { 128, 128 }, glow, ART_OP, 0, 1, &m_glowModel);
            // Gives the new model the pulse's present strength at once, so a repaint in mid-pulse
            // does not flash at full alpha until the next tick.
            SetGlowAlpha();
        }
    }
    void SetGlowAlpha () {
        if (!m_glowModel)
            return;
        const float a = m_glow.position[0] * 255;
        // The spring may run past its target, and converting a float outside 0 to 255 to uint8_t
        // is undefined, so the value is clamped first. A position of 0.5 gives 127.
        GrModelSetAlpha(m_glowModel, (uint8_t)(a > 255 ? 255 : a < 0 ? 0
                                                                     : a));
    }
    void OnPreDraw (const FrameMsgPreDraw & m) override {
        if (!m_glowOn || !(m.renderSeconds > 0))
            return;
        MathSpringUpdate1(&m_glow, m.renderSeconds);
        // The pulse swings by swapping the target: past 0.9 it turns to 0, below 0.1 back to 1.
        // The turn comes short of the ends because a spring slows down near its target and might
        // take long to reach it exactly.
        if (m_glow.position[0] > 0.9f && m_glow.target[0] == 1)
            m_glow.target[0] = 0;
        else if (m_glow.position[0] < 0.1f && m_glow.target[0] == 0)
            m_glow.target[0] = 1;
        SetGlowAlpha();
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const FrameId label = FrameGetChild(m_frameId, 0);
        if (!label)
            return;
        MathRect area = { 0, 0, m.width, m.height };
        const float side = MathMin(m.width, m.height);
        const bool left = List() == 0 || List() == 4;
        // Takes the square's width off the area before the label is placed. In a tab of 160 by 32
        // the label is left 128, starting at x 32 for a left square and at 0 for a right one.
        FrameMarginsConsume(side, left ? FRAME_MARGINS_LEFT : FRAME_MARGINS_RIGHT, &area);
        // The label keeps its own line's height, centred on the square's
        // middle: a bar taller than the line (the category tabs') would
        // otherwise show it at the top, above the rule the square sits on.
        FrameMarginsPlace(label, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CENTER, &area, nullptr);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * tab = static_cast<TabInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_TAB_MSG_CLICK:
                tab->Click();
                return true;
            case STORE_TAB_MSG_GLOW:
                // For GLOW and CHECK the msg pointer itself is the flag: null is off, anything
                // else is on. It is not dereferenced, so callers may pass a plain 1 cast to a
                // pointer.
                tab->SetGlow(msg != nullptr);
                return true;
            case STORE_TAB_MSG_CHECK:
                tab->m_checked = msg != nullptr;
                FrameInvalidate(hdr.frameId);
                return true;
            case STORE_TAB_MSG_GET_STATE:
                if (result)
                    *static_cast<StoreTabState *>(result) = { tab->m_glowOn, tab->m_checked, tab->List(), tab->Image(), tab->LabelColor(), tab->m_glow.position[0], tab->m_glow.target[0] };
                return true;
            default:
                return false;
        }
    }
};

// The fly-to-cart picture.
class FlyInstance : public UiCtlInstance {
public:
    StoreFlyParam m_param = {};
    MathSpring1 m_progress = { 0.25f, { 0 }, { 1 }, { 0 } };
    bool m_done = false;

    void OnCreate (void * createParam) override {
        // The parameters are copied, so the caller's struct need only live through the creation.
        // Without them everything stays zero and OnPaintLayers draws nothing.
        if (createParam)
            m_param = *static_cast<const StoreFlyParam *>(createParam);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
        // Puts the picture at its start straight away, instead of leaving it unplaced until the
        // first pre-draw.
        Place(0);
    }
    // Moves along the straight line from start to end while shrinking or growing, with one turn of
    // an ellipse added. The added part is zero at a = 0, 0.5 and 1, so both ends are met exactly.
    // At a = 0.25 it is half the start width to the left and half the start height down in y; at
    // 0.75 it is the reverse.
    void Place (float a) {
        MathVec2 size = MathLerp2(m_param.startSize, { m_param.endSide, m_param.endSide }, a);
        MathVec2 pos = MathLerp2(m_param.startPos, m_param.endPos, a);
        constexpr float PI = 3.14159265f;
        pos.x += std::cos(2 * PI * a + PI / 2) * m_param.startSize.x * 0.5f;
        pos.y += std::sin(2 * PI * a) * m_param.startSize.y * 0.5f;
        // A rectangle that is not finite or has a negative size is skipped, and the frame keeps
        // its last one.
        if (std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(size.x) && std::isfinite(size.y) && size.x >= 0 && size.y >= 0)
            FrameSetRect(m_frameId, pos, size);
    }
    void OnPreDraw (const FrameMsgPreDraw & m) override {
        if (m_done || !(m.renderSeconds > 0))
            return;
        MathSpringUpdate1(&m_progress, m.renderSeconds);
        const float a = m_progress.position[0];
        Place(a);
        // Ends a little before 1, since a spring closes in on its target ever more slowly. m_done
        // keeps a later tick from starting the fade a second time.
        if (a > 0.98f) {
            m_done = true;
            FrameUnsubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
            FrameFade(m_frameId, 1, 0, 0.25f, FRAME_FADE_DESTROY);
        }
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        if (!m_param.fileId)
            return;
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(m_param.fileId, path);
        const uint32_t whole[4] = { 0, 0, 256, 256 };
        FrameAddArtContent(m_frameId, m.client, path, { 256, 256 }, whole, ART_OP, 0, 0, nullptr);
    }
};

// The error marker.
HFrameImageList s_errorImages;
// Counts the living error markers, which share one image list. The first to be created makes the
// list and the last to be destroyed closes it, so each increment needs its decrement.
unsigned s_errorUsers;

class ErrorInstance : public UiCtlInstance {
public:
    void OnCreate (void * createParam) override {
        if (!s_errorUsers++) {
            ASSERT(!s_errorImages && "!sm_imageList");
            s_errorImages = FrameImageListCreate(17, ART_OP, 18, { 32, 32 }, { 64, 64 }, UiArtPath(UI_ART_FLAT_CHECK).chars, 4);
        }
        // Child 0 is the icon and child 1 the text; layout, measuring and STORE_ERROR_MSG_SET look
        // them up by these numbers.
        FrameCreate(m_frameId, 0x300, 0, CtlImageListProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, 1, CtlTextProc, createParam, nullptr);
    }
    void OnDestroy () override {
        if (!--s_errorUsers) {
            ASSERT(s_errorImages && "sm_imageList");
            HandleCloseSafe(s_errorImages);
            s_errorImages = nullptr;
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathRect area = { 0, 0, m.width, m.height };
        if (const FrameId icon = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(icon, 148, &area, nullptr);
        // The gap of half a text line is also part of the width in OnMeasure. Change both
        // together, or the text gets less room than it asked for.
        FrameMarginsConsume(FrameGetTextHeight(m_frameId) / 2, FRAME_MARGINS_LEFT, &area);
        if (const FrameId text = FrameGetChild(m_frameId, 1))
            FrameMarginsPlace(text, 6, &area, nullptr);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        MathVec2 icon = {}, text = {};
        if (const FrameId i = FrameGetChild(m_frameId, 0))
            FrameMeasure(&icon, i, { m.width, m.height });
        if (const FrameId t = FrameGetChild(m_frameId, 1))
            FrameMeasure(&text, t, { m.width, m.height });
        // An icon of 32 by 32, a text of 100 by 16 and a text height of 16 give 140 by 32. A child
        // that cannot be found counts as zero.
        m.size->x = text.x + icon.x + FrameGetTextHeight(m_frameId) / 2;
        m.size->y = MathMax(text.y, icon.y);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != STORE_ERROR_MSG_SET)
            return false;
        if (const FrameId icon = FrameGetChild(hdr.frameId, 0))
            CtlImageListSetImage(icon, s_errorImages, msg ? 3 : 1);
        return true;
    }
};

// The badge.
class BadgeInstance : public UiCtlInstance {
public:
    void OnCreate (void * createParam) override {
        // The create parameter only chooses between two texts, by being null or not; its content
        // is not read.
        const FrameId text = FrameCreate(m_frameId, 0x24000 | 0x300, 0, CtlTextProc, const_cast<wchar_t *>(TextEncode(createParam ? 80522 : 88096)), nullptr);
        if (FrameIsValid(text))
            FrameSetTextStyle(text, 8);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & m) override {
        const uint32_t whole[4] = { 0, 0, 128, 128 };
        FrameAddArtContent(m_frameId, m.client, UiArtPath(366331).chars, { 128, 128 }, whole, ART_OP, 0, STORE_ART_LAYER, nullptr);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathRect area = { 5, 5, m.width - 5, m.height - 5 };
        if (const FrameId text = FrameGetChild(m_frameId, 0))
            FrameMarginsPlace(text, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CENTER, &area, nullptr);
    }
    // The size is fixed to that of the picture, whatever the text. OnLayout fits the text inside
    // it with 5 on each side.
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = { 128, 128 }; }
};

// Whether the edit box holds "<" or ">"; they are taken out, and the
// parent hears of the change, so that no insertion (typed, pasted or
// composed) leaves one behind.
void StripBrackets (FrameId edit) {
    const unsigned length = CtlEditGetTextLength(edit);
    if (!length)
        return;
    // One more than the length, for the terminating zero that the loop below stops at.
    wchar_t * text = static_cast<wchar_t *>(ALLOC((length + 1) * sizeof(wchar_t)));
    CtlEditGetText(edit, length + 1, text);
    unsigned kept = 0;
    bool stripped = false;
    // Compacts the text in place. This works because kept is never ahead of i: "a<b>c" becomes
    // "abc", with kept at 3 when i reaches 5.
    for (unsigned i = 0; text[i]; ++i) {
        if (text[i] == L'<' || text[i] == L'>')
            stripped = true;
        else
            text[kept++] = text[i];
    }
    text[kept] = 0;
    // Written back only when something was removed. CtlEditSetText comes round to
    // StoreEditFilterProc again, whose second pass finds no brackets and stops; an unconditional
    // write would recurse without end.
    if (stripped) {
        CtlEditSetText(edit, text);
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    // Clears the whole buffer and not just the kept part, because old characters remain behind the
    // new terminator after stripping.
    MemZero(text, (length + 1) * sizeof(wchar_t));
    FREE(text);
}

} // namespace

int32_t StoreTabProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<TabInstance>(hdr, msg, result);
}

int32_t StoreFlyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<FlyInstance>(hdr, msg, result);
}

int32_t StoreErrorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<ErrorInstance>(hdr, msg, result);
}

int32_t StoreBadgeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<BadgeInstance>(hdr, msg, result);
}

int32_t StorePanelClass (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
            // The shift binds tighter than the &, so this tests the single bit of the art layer.
            // The picture is added again only when that layer is being rebuilt.
            if (m && (m->invalidLayers & 1u << STORE_ART_LAYER)) {
                // Widens the client rectangle on all four sides, so the frame art lies outside the
                // content: 0, 0, 100, 100 becomes -13, -16, 111, 126.
                const MathRect rect = MathRectAdd(m->client, { -13, -16, 11, 26 });
                FrameAddArtGridContentThirds(hdr.frameId, rect, UiArtPath((hdr.classFlags & 1) ? 200554 : 200552).chars, { 128, 128 }, ART_OP, 0, STORE_ART_LAYER, nullptr);
            }
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            // Answered here without the default procedure. When no result is passed, the message
            // goes on to it like any other.
            if (auto * margins = static_cast<MathRect *>(result)) {
                *margins = { 5, 5, 5, 5 };
                return 1;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t StoreHoverClass (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
            if (m && FrameIsMouseOver(hdr.frameId)) {
                const MathRect rect = MathRectAdd(m->client, { -4, -4, 4, 4 });
                FrameAddArtGridContentThirds(hdr.frameId, rect, UiArtPath(296963).chars, { 32, 32 }, ART_OP, 0, 5, nullptr);
            }
            break;
        }
        case FRAME_MSG_MOUSE_OVER:
            // The highlight exists only in content built while the mouse is over the frame, so a
            // change of hover must force a rebuild to show or remove it.
            FrameInvalidate(hdr.frameId);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t StoreEditFilterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CHAR:
            if (const auto * key = static_cast<const FrameMsgKey *>(msg); key && (key->code == L'<' || key->code == L'>'))
                return 1;
            break;
        case FRAME_MSG_KEY_DOWN:
        case FRAME_MSG_IME_COMPOSITION:
        case CTL_EDIT_MSG_SET_TEXT: {
            // The default procedure runs first, because the new text is in the box only
            // afterwards. Its answer is kept and returned, and the frame is tested again since
            // handling the message may have destroyed it.
            const int32_t answer = FrameDefProc(hdr, msg, result);
            if (hdr.frameId && FrameIsValid(hdr.frameId))
                StripBrackets(hdr.frameId);
            return answer;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

HGrMaterial StoreMaterialFromFile (const wchar_t path[], bool greyed) {
    // A greyed picture is loaded with 112, which is 48 with the bit 64 added, and then has its
    // colours adjusted. A failed load gives a null material, which the caller must expect.
    HGrTexture texture = GrTextureCreateFromFile(path, greyed ? 112 : 48);
    if (!texture)
        return nullptr;
    if (greyed)
        GrTextureAdjustColor(texture, 0, 1, 0, 0.3f, 0.8f);
    const uint32_t texOp = ART_OP, texFlags = 18;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 992, 0);
    // The local texture handle is closed once the material is built, so the caller has only the
    // material to release.
    HandleClose(texture);
    return material;
}

void UiPlayClickSound () {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(STORE_SOUND_CLICK, path);
    UiPlaySound(path, nullptr);
}
