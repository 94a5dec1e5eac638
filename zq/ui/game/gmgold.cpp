// The gold display and its coin icons.
#include "zq/ui/game/gmgold.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>

namespace {

// Two frame procedures keep their state in the slot behind hdr.param: the display holds the shown
// amount, and each coin icon holds an image index, an image list handle and a drag flag. Creating
// the display builds the texts and icons, subscribes to the gold its style names and ends in Show,
// through which later amounts pass too. Show fills and hides children, then asks for a new layout.
// Layout and the measure message both start from Measure, so the wanted width and the placing
// agree. An icon runs its own drag, and the display passes the drag's end on to its parent.
constexpr uint32_t TEXT_STYLE = 0xa8300;
constexpr uint32_t LABEL_TEXT_STYLE = 16;
constexpr uint32_t TEXT_NUMBER = 4;
constexpr uint32_t TEXT_LABEL = 31685;
constexpr uint32_t TIP_PLATINUM = 766;
constexpr uint32_t TIP_GOLD = 765;
// A layer number, not a mask: the content handlers test bit 1 << 5, which is 32, in invalidLayers
// but pass the plain 5 when adding the image.
constexpr uint32_t CONTENT_LAYER = 5;
constexpr uint32_t CURSOR_GOLD = 134684;
constexpr uint32_t CURSOR_DROP_NONE = 89820;
constexpr uint32_t CURSOR_DROP = 9075;

// Allocated on the display's create message and deleted on destroy. The amount is kept so that a
// change in the player's gold can recolour a price without a new amount being sent.
struct Gold {
    uint32_t amount;
    FrameId frame;
};

// Create record of both the coin icon and the drag frame, and also the drag frame's own state. In
// a record the handle is borrowed and the receiver duplicates it; in the drag frame's state it is
// owned and closed on destroy.
struct CoinCreate {
    unsigned index;
    HFrameImageList images;
};

struct Coin {
    // Set by BeginDrag and cleared when the mouse operation ends. It keeps a second press from
    // starting another drag.
    bool dragging;
    FrameId frame;
    unsigned index;
    HFrameImageList images;
};

bool Afford (uint32_t style) {
    return style & (GM_GOLD_STYLE_AFFORD | GM_GOLD_STYLE_AFFORD_WITH_ACCOUNT);
}

// Reads the gold from the item client, so it needs no message data. Gold equal to the price is
// enough: for a price of 1500, 1499 gives the unaffordable colour and 1500 the normal one.
// Children that do not exist, such as the label outside the plain form, are skipped.
void Recolor (const Gold & g, uint32_t style) {
    // 64-bit: the carried and stored gold together pass 32 bits.
    uint64_t available = ItemCliGetGold();
    if (style & GM_GOLD_STYLE_AFFORD_WITH_ACCOUNT)
        available += ItemCliGetStorageGold();
    const uint32_t color = available < g.amount ? GM_GOLD_COLOR_UNAFFORDABLE : GM_GOLD_COLOR;
    for (int32_t c : { GM_GOLD_CHILD_PLATINUM_TEXT, GM_GOLD_CHILD_GOLD_TEXT, GM_GOLD_CHILD_LABEL })
        if (const FrameId child = FrameGetChild(g.frame, c))
            CtlTextSetColor(child, color);
}

// Needs the child frames, so Create calls it last. An amount of 123456 becomes 123 platinum and
// 456 gold; 999 hides the platinum pair unless the style keeps it, and the plain form puts the
// whole number in the gold text.
void Show (Gold * g, uint32_t style, uint32_t amount) {
    // Stored before anything else because Recolor compares the gold with g->amount, not with the
    // argument.
    g->amount = amount;
    const FrameId goldText = FrameGetChild(g->frame, GM_GOLD_CHILD_GOLD_TEXT);
    const FrameId platText = FrameGetChild(g->frame, GM_GOLD_CHILD_PLATINUM_TEXT);
    const FrameId platIcon = FrameGetChild(g->frame, GM_GOLD_CHILD_PLATINUM_ICON);
    const FrameId goldIcon = FrameGetChild(g->frame, GM_GOLD_CHILD_GOLD_ICON);
    if (style & GM_GOLD_STYLE_PLAIN) {
        FrameShow(platText, 0);
        FrameShow(platIcon, 0);
        CtlTextSetCodedText(goldText, TextEncodeFormat(TEXT_NUMBER, 1, amount, 0));
    } else {
        const bool platinum = amount / 1000 || (style & GM_GOLD_STYLE_ALWAYS_PLATINUM);
        FrameShow(platText, platinum);
        FrameShow(platIcon, platinum);
        CtlTextSetCodedText(goldText, TextEncodeFormat(TEXT_NUMBER, 1, amount % 1000, 0));
        CtlTextSetCodedText(platText, TextEncodeFormat(TEXT_NUMBER, 1, amount / 1000, 0));
    }
    FrameShow(goldText, 1);
    FrameShow(goldIcon, 1);
    if (Afford(style))
        Recolor(*g, style);
    // New digits change the text widths and the platinum pair may appear or vanish, so the
    // children have to be placed again.
    FrameInvalidateLayout(g->frame);
}

// Returns 0 when the frame cannot be created. A null coded string leaves the text unset, which
// suits the two numbers that Show fills later.
FrameId Text (FrameId parent, int32_t childId, const wchar_t coded[]) {
    const FrameId text = FrameCreate(parent, TEXT_STYLE, childId, CtlTextProc, nullptr, nullptr);
    if (!text)
        return 0;
    CtlTextSetColor(text, GM_GOLD_COLOR);
    FrameSetTextStyle(text, LABEL_TEXT_STYLE);
    if (coded)
        CtlTextSetCodedText(text, coded);
    return text;
}

void Tip (FrameId frame, uint32_t textId) {
    const wchar_t * coded = TextEncode(textId);
    unsigned chars = 0;
    while (coded[chars])
        ++chars;
    // The size is in bytes and includes the terminating zero: 3 coded characters give 4 *
    // sizeof(wchar_t).
    FrameSetTooltip(frame, 0, UiTipProc, coded, (chars + 1) * sizeof(wchar_t));
}

void Create (Gold * g, uint32_t style) {
    ASSERT(!((style & GM_GOLD_STYLE_AFFORD) && (style & GM_GOLD_STYLE_AFFORD_WITH_ACCOUNT)));
    FrameSetMouseFlags(g->frame, 0, 0xffffffff);
    Text(g->frame, GM_GOLD_CHILD_PLATINUM_TEXT, nullptr);
    Text(g->frame, GM_GOLD_CHILD_GOLD_TEXT, nullptr);
    // Only the plain form has a label. Elsewhere the child lookup finds none and Measure counts
    // its width as 0.
    if (style & GM_GOLD_STYLE_PLAIN)
        Text(g->frame, GM_GOLD_CHILD_LABEL, TextEncode(TEXT_LABEL));
    HFrameImageList images = FrameImageListCreate(0x11, 7, 0, { 32, 32 }, { 64, 32 }, UiArtPath(GM_GOLD_ART_COINS).chars, 2);
    // With 0 the icon cannot be dragged, as GmGoldCoinProc disables a frame that has neither
    // source bit. If both sources are set the character wins, as it does for the starting amount
    // below.
    uint32_t iconStyle = 0;
    if (!(style & GM_GOLD_STYLE_NO_DRAG))
        iconStyle = (style & GM_GOLD_STYLE_CHARACTER) ? GM_GOLD_COIN_STYLE_CHARACTER : (style & GM_GOLD_STYLE_STORAGE) ? GM_GOLD_COIN_STYLE_STORAGE
                                                                                                                       : 0;
    // The image indexes run opposite to the child ids: platinum is image 0 but child 1, gold is
    // image 1 but child 0.
    CoinCreate platinum = { 0, images }, gold = { 1, images };
    Tip(FrameCreate(g->frame, iconStyle, GM_GOLD_CHILD_PLATINUM_ICON, GmGoldCoinProc, &platinum, nullptr), TIP_PLATINUM);
    Tip(FrameCreate(g->frame, iconStyle, GM_GOLD_CHILD_GOLD_ICON, GmGoldCoinProc, &gold, nullptr), TIP_GOLD);
    // Each icon duplicates the handle in its create message, so this reference is closed only
    // after both icons have been created.
    if (images)
        HandleClose(images);
    // A display bound to no gold starts at 0 and waits for GM_GOLD_MSG_SET_AMOUNT.
    uint32_t amount = 0;
    if (style & GM_GOLD_STYLE_CHARACTER) {
        FrameSubscribe(g->frame, UI_MSG_GOLD_CHARACTER_CHANGED);
        amount = ItemCliGetGold();
    } else if (style & GM_GOLD_STYLE_STORAGE) {
        FrameSubscribe(g->frame, UI_MSG_GOLD_STORAGE_CHANGED);
        amount = ItemCliGetStorageGold();
    }
    if (style & (GM_GOLD_STYLE_AFFORD | GM_GOLD_STYLE_AFFORD_WITH_ACCOUNT))
        FrameSubscribe(g->frame, UI_MSG_GOLD_CHARACTER_CHANGED);
    if (style & GM_GOLD_STYLE_AFFORD_WITH_ACCOUNT)
        FrameSubscribe(g->frame, UI_MSG_GOLD_STORAGE_CHANGED);
    Show(g, style, amount);
}

// A missing or hidden text measures 0 x 0, so it takes no room in the sums made from Measure.
MathVec2 TextSize (FrameId text, float s) {
    MathVec2 size = { 0, 0 };
    if (text && FrameIsShown(text))
        FrameMeasure(&size, text, { 100000, s });
    return { std::max(0.0f, size.x), size.y };
}

// The children's sizes: icons s x s, texts their width x s.
struct Parts {
    float s;
    FrameId goldIcon, platIcon, goldText, platText, label;
    MathVec2 gold, plat, lab;
    bool platinum;
};

// Icons are as high as the frame allows, up to the 32 of the coin images: height 20 gives s = 20,
// height 100 gives s = 32.
Parts Measure (FrameId frame, float height) {
    Parts p;
    p.s = std::min(height, 32.0f);
    p.goldIcon = FrameGetChild(frame, GM_GOLD_CHILD_GOLD_ICON);
    p.platIcon = FrameGetChild(frame, GM_GOLD_CHILD_PLATINUM_ICON);
    p.goldText = FrameGetChild(frame, GM_GOLD_CHILD_GOLD_TEXT);
    p.platText = FrameGetChild(frame, GM_GOLD_CHILD_PLATINUM_TEXT);
    p.label = FrameGetChild(frame, GM_GOLD_CHILD_LABEL);
    p.gold = TextSize(p.goldText, p.s);
    p.plat = TextSize(p.platText, p.s);
    p.lab = TextSize(p.label, p.s);
    // Taken from the text's visibility, so the layout follows what Show decided instead of
    // splitting the amount again.
    p.platinum = p.platText && FrameIsShown(p.platText);
    return p;
}

// Both branches keep the same order from left to right: platinum text and icon, a gap of 4, gold
// text and icon, label. With s = 20, platinum text 12 wide, gold text 30 and no label, packing
// from the left puts the pieces at 0, 12, 36 and 66.
void Layout (FrameId frame, uint32_t style, float w, float h) {
    const Parts p = Measure(frame, h);
    const float s = p.s;
    auto place = [&] (FrameId child, float x, float y, float width) {
        if (child)
            FrameSetRect(child, { x, y }, { width, s });
    };
    if (style & GM_GOLD_STYLE_FROM_LEFT) {
        float x = 0;
        if (p.platinum) {
            place(p.platText, x, -1, p.plat.x);
            x += p.plat.x;
            place(p.platIcon, x, 0, s);
            x += s + 4;
        }
        place(p.goldText, x, -1, p.gold.x);
        x += p.gold.x;
        place(p.goldIcon, x, 0, s);
        x += s;
        place(p.label, x, -1, p.lab.x);
    } else {
        // Works backwards from the right edge, so x is reduced before each placing. The same sizes
        // in a width of 300 put the gold icon at 280, its text at 250, the platinum icon at 226
        // and its text at 214.
        float x = w;
        x -= p.lab.x;
        place(p.label, x, -1, p.lab.x);
        x -= s;
        place(p.goldIcon, x, 0, s);
        x -= p.gold.x;
        place(p.goldText, x, -1, p.gold.x);
        if (p.platinum) {
            x -= 4 + s;
            place(p.platIcon, x, 0, s);
            x -= p.plat.x;
            place(p.platText, x, -1, p.plat.x);
        }
    }
}

// A bound display takes its new amount from the message and ignores a null one. A price keeps its
// amount and is only coloured again, so there the message content does not matter.
void OnGoldMessage (Gold * g, uint32_t style, const UiMsgGoldChanged * m) {
    if (style & (GM_GOLD_STYLE_CHARACTER | GM_GOLD_STYLE_STORAGE)) {
        if (m)
            Show(g, style, m->amount);
    } else if (Afford(style)) {
        Recolor(*g, style);
    }
}

// The coin icon's gold source, and whether it holds gold.
bool SourceHoldsGold (uint32_t iconStyle) {
    if (iconStyle & GM_GOLD_COIN_STYLE_CHARACTER)
        return ItemCliGetGold() != 0;
    if (iconStyle & GM_GOLD_COIN_STYLE_STORAGE)
        return ItemCliGetStorageGold() != 0;
    return false;
}

// Uses the same test as BeginDrag, so the gold cursor goes with a source that has something to
// drag.
void SetCursor (FrameId frame, uint32_t iconStyle) {
    if (SourceHoldsGold(iconStyle))
        FrameSetCursorImage(frame, UiArtPath(CURSOR_GOLD).chars, { 7, 14 });
    else
        FrameClearCursor(frame);
}

// The drag frame: the coin's image, following the mouse.
int32_t DragProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // On create, msg points to a pointer to the creator's record, hence the double step.
            const auto * create = msg ? static_cast<const CoinCreate *>(*static_cast<void **>(msg)) : nullptr;
            // With a duplicate of its own, the drag frame does not depend on how long the icon
            // keeps its handle.
            auto * c = new CoinCreate{ create ? create->index : 0, create && create->images ? HandleDuplicateAs(create->images) : nullptr };
            *hdr.param = c;
            break;
        }
        case FRAME_MSG_DESTROY:
            if (auto * c = static_cast<CoinCreate *>(*hdr.param)) {
                if (c->images)
                    HandleClose(c->images);
                delete c;
            }
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * c = static_cast<const CoinCreate *>(*hdr.param);
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            if (c && c->images && u && (u->invalidLayers & (1u << CONTENT_LAYER)))
                FrameAddImageContent(hdr.frameId, { 0, 0, 32, 32 }, c->images, c->index, CONTENT_LAYER, nullptr);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void BeginDrag (Coin * c, uint32_t iconStyle) {
    uint32_t code;
    if (iconStyle & GM_GOLD_COIN_STYLE_CHARACTER)
        code = MOUSE_OP_DRAG_CHARACTER_GOLD;
    else if (iconStyle & GM_GOLD_COIN_STYLE_STORAGE)
        code = MOUSE_OP_DRAG_STORAGE_GOLD;
    else
        return;
    if (!SourceHoldsGold(iconStyle) || c->dragging)
        return;
    CoinCreate image = { c->index, c->images };
    (void)FrameDragBegin(0, DragProc, &image, { 32, 32 }, { 0, 0 });
    // Set before the mouse operation begins, so an end message arriving during that call would
    // already find the drag marked as running.
    c->dragging = true;
    FrameMouseOpBegin(c->frame, 0, 0, code, nullptr, 0);
}

} // namespace

int32_t GmGoldProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * g = static_cast<Gold *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!g);
            g = new Gold{ 0, hdr.frameId };
            *hdr.param = g;
            Create(g, hdr.style);
            break;
        case FRAME_MSG_DESTROY:
            delete g;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // The display sends the notification on under its own frame, so its parent need not
            // know the icons. The value and the drag's record pass through unchanged.
            if (n && (n->childId == GM_GOLD_CHILD_GOLD_ICON || n->childId == GM_GOLD_CHILD_PLATINUM_ICON) && n->notifyId == GM_GOLD_NOTIFY_DRAG_END)
                FrameNotifyParent(hdr.frameId, GM_GOLD_NOTIFY_DRAG_END, n->value, n->param);
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (g && msg) {
                const auto * l = static_cast<const FrameMsgLayout *>(msg);
                Layout(hdr.frameId, hdr.style, l->width, l->height);
                return 1;
            }
            break;
        case FRAME_MSG_MEASURE:
            if (g && msg) {
                const auto * m = static_cast<const FrameMsgMeasure *>(msg);
                const Parts p = Measure(hdr.frameId, m->height);
                // Must add up the same pieces as Layout. For the sizes in its example: 20 + 30 +
                // 0, plus 20 + 4 + 12 for platinum, makes 86, which is also 300 - 214.
                float width = p.s + p.gold.x + p.lab.x;
                if (p.platinum)
                    width += p.s + 4 + p.plat.x;
                if (m->size)
                    *m->size = { width, std::max(p.s, std::max(p.gold.y, std::max(p.plat.y, p.lab.y))) };
                return 1;
            }
            break;
        case GM_GOLD_MSG_SET_AMOUNT:
            // msg carries the number itself, cast to a pointer, and must not be dereferenced.
            if (g)
                Show(g, hdr.style, (uint32_t)(uintptr_t)msg);
            return 0;
        case UI_MSG_GOLD_CHARACTER_CHANGED:
        case UI_MSG_GOLD_STORAGE_CHANGED:
            if (g)
                OnGoldMessage(g, hdr.style, static_cast<const UiMsgGoldChanged *>(msg));
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmGoldCoinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * c = static_cast<Coin *>(*hdr.param);
    const uint32_t iconStyle = hdr.style & (GM_GOLD_COIN_STYLE_CHARACTER | GM_GOLD_COIN_STYLE_STORAGE);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!c);
            const auto * create = msg ? static_cast<const CoinCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(create);
            c = new Coin{ false, hdr.frameId, create->index, create->images ? HandleDuplicateAs(create->images) : nullptr };
            *hdr.param = c;
            // Both messages are subscribed whichever source is set; SetCursor reads the icon's own
            // source again, so a message about the other one changes nothing.
            if (iconStyle) {
                FrameSubscribe(hdr.frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
                FrameSubscribe(hdr.frameId, UI_MSG_GOLD_STORAGE_CHANGED);
                SetCursor(hdr.frameId, iconStyle);
            } else {
                FrameEnable(hdr.frameId, 0);
            }
            break;
        }
        case FRAME_MSG_DESTROY:
            if (c) {
                // An icon destroyed in mid-drag ends the drag here, and this path sends the parent
                // no GM_GOLD_NOTIFY_DRAG_END.
                if (c->dragging)
                    FrameDragEnd();
                if (c->images)
                    HandleClose(c->images);
                delete c;
            }
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            // Draws into the rectangle from the message, so the coin follows the icon's laid-out
            // size, unlike the drag frame's fixed 32 x 32.
            if (c && c->images && u && (u->invalidLayers & (1u << CONTENT_LAYER)))
                FrameAddImageContent(hdr.frameId, u->rect, c->images, c->index, CONTENT_LAYER, nullptr);
            break;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            if (c && m && m->button == 0)
                BeginDrag(c, iconStyle);
            break;
        }
        case FRAME_MSG_MOUSE_OP_END:
            // Ignored unless a drag runs, so a repeated end message notifies the parent once. The
            // flag is cleared before the notification, so a parent that asks the icon while
            // handling it is told that the drag is over.
            if (c && c->dragging) {
                SetCursor(hdr.frameId, iconStyle);
                FrameDragEnd();
                c->dragging = false;
                FrameNotifyParent(hdr.frameId, GM_GOLD_NOTIFY_DRAG_END, 0, msg);
            }
            break;
        case FRAME_MSG_DRAG_MOVE: {
            const auto * d = static_cast<const FrameMsgDrag *>(msg);
            // These cursors replace the one from SetCursor while the drag moves, which is why the
            // end of the operation sets it again.
            if (d && !d->accept)
                FrameSetCursorImage(hdr.frameId, UiArtPath(CURSOR_DROP_NONE).chars, { 0, 0 });
            else if (d)
                FrameSetCursorImage(hdr.frameId, UiArtPath(CURSOR_DROP).chars, { 0, 0 });
            break;
        }
        case GM_GOLD_COIN_MSG_DRAGGING:
            return c && c->dragging ? 1 : 0;
        case UI_MSG_GOLD_CHARACTER_CHANGED:
        case UI_MSG_GOLD_STORAGE_CHANGED:
            SetCursor(hdr.frameId, iconStyle);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
