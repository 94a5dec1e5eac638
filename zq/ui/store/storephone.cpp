// The phone payment page: one product paid with a code obtained by phone.
// It asks the server how the product is paid by phone, slides in the code
// panel of the method with the price and the instructions, and sends the
// typed code; the store frame takes the payment's reply as a card order's.
// The code is a secret field, wiped once sent.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Both the panels' slide and the help dialog's closing fade take this time, so a change here
// alters the two together.
constexpr float SPRING_SECONDS = 0.25f;
constexpr float CODE_PANEL_WIDTH = 575;
constexpr float CODE_PANEL_HEIGHT = 406;
// One past the two methods, 0 and 1, so comparing it with a method panel's child id fails for both
// and neither counts as chosen.
constexpr uint32_t METHOD_NONE = 2;
// The page's children 0 and 1 are the method panels, 2 and 3 their code panels; the wait dialog
// takes the next id.
constexpr int32_t CHILD_WAIT = 4;
// The other ids of a code panel stand as plain numbers in its methods: 1 to 5 are pictures, 10 to
// 15 texts. A new child must avoid both sets.
constexpr int32_t CODE_CHILD_SEND = 0, CODE_CHILD_EDIT = 6, CODE_CHILD_PRICE = 7, CODE_CHILD_NAME = 8, CODE_CHILD_INFO = 9, CODE_CHILD_HELP = 17;
constexpr unsigned CODE_CHARS = GC_STORE_PHONE_CODE_CHARS; // 18 and the terminator
// The panels' private messages.
constexpr uint32_t CODE_MSG_RESET = 70;
constexpr uint32_t CODE_MSG_INFO = 71;
constexpr uint32_t CODE_MSG_PRICE = 72;
// The same number as CODE_MSG_RESET. The two don't clash because one goes to page children 0 and 1
// and the other to 2 and 3, whose Private functions read it differently.
constexpr uint32_t METHOD_MSG_PRICE = 70;
constexpr uint32_t TEXT_PLEASE_WAIT = 41250;

// The shop comes back through the broadcast's result pointer. If nothing fills it in, the null it
// started with is returned, so callers test it before use.
StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

// The phone service's help pages: privacy, support and terms, by product
// group and method; 0 for none.
constexpr const char * PHONE_HELP_HOST = "pay.example.test";
// Indexed by link number, which is the clicked text's child id less 13. The order must match the
// code panel's children 13, 14 and 15.
constexpr const char * s_helpPaths[3] = { "/privacy.aspx", "/support.aspx", "/terms.aspx" };
// Three rows of eight, flattened: the row starts at 0, 8 or 16 and the help group is added as the
// column. Groups 2 to 7 have no page under method 0.
constexpr unsigned s_helpIds[24] = {
    922, 921, 0, 0, 0, 0, 0, 0, // method 0
    912, 911, 2102, 2122, 2124, 2126, 2128, 2130, // method 1
    942, 941, 2105, 2123, 2125, 2127, 2129, 2131, // language index 1
};

// The product's help group, -1 for none.
int HelpGroup (uint32_t product) {
    // The result is a column of s_helpIds, so it must stay within 0 to 7; a larger group would
    // read into the next row, or past the table from the last one.
    if (product == 19)
        return 1;
    if (product >= 37 && product <= 42)
        return 0;
    switch (product) {
        case 49:
            return 3;
        case 50:
            return 4;
        case 51:
            return 5;
        case 52:
            return 6;
        case 53:
            return 7;
        case 55:
            return 2;
        default:
            return -1;
    }
}

} // namespace

// Builds the address from a path, a page id and, for language 1, a language suffix. Product 50 is
// group 4: method 1 in language 0 reads entry 12, id 2124, while language 1 reads entry 20, id
// 2125. A false result means that out holds no usable address.
bool StorePhoneHelpAddress (unsigned link, uint32_t product, uint32_t method, uint32_t language, char out[], unsigned chars) {
    const int group = HelpGroup(product);
    if (link >= 3 || group < 0 || !chars)
        return false;
    // Language 1 is tested first and has a single row, so the method makes no difference there. In
    // other languages method 0 reads the first row and other methods the second.
    const unsigned entry = language == 1 ? 16 + (unsigned)group : method == 0 ? (unsigned)group
                                                                              : 8 + (unsigned)group;
    const unsigned id = s_helpIds[entry];
    if (!id)
        return false;
    const int n = snprintf(out, chars, "https://%s%s?PaywinID=%u%s", PHONE_HELP_HOST, s_helpPaths[link], id, entry >= 16 ? "&langID=2" : "");
    // snprintf returns the length the whole address needs, so a result of chars or more means it
    // was cut. That counts as failure, so a shortened address isn't opened.
    return n > 0 && (unsigned)n < chars;
}

namespace {

// A server text of its field's size as a terminated copy: one that fills
// its field is cut there, logged.
template <size_t N>
void CopyServerText (wchar_t (&out)[N + 1], const wchar_t (&field)[N], const char * what) {
    // The count stops at N even without a terminator, so the field isn't read past its end. The
    // output has one element more than the field: a full field of 4 characters gives 4 characters
    // and a terminator in a buffer of 5.
    unsigned n = 0;
    while (n < N && field[n])
        ++n;
    if (n == N)
        LogMsg(1, "Store: phone details' %s has no end within its %u characters", what, (unsigned)N);
    MemCopy(out, field, n * (unsigned)sizeof(wchar_t));
    out[n] = 0;
}

// Text id 0 creates the frame without a text, for callers that set a coded one later.
FrameId Text (FrameId parent, int32_t child, uint32_t text) {
    const FrameId t = FrameCreate(parent, 0x300, child, CtlTextMlProc, const_cast<wchar_t *>(text ? TextEncode(text) : nullptr), nullptr);
    if (t)
        FrameSetTextStyle(t, 7);
    return t;
}

// Owns the materials of one panel's pictures, eight at most; the fullest user here adds six. The
// owner must call Close from its OnDestroy, as no destructor releases them.
class PictureSet {
public:
    HGrMaterial m_materials[8] = {};
    unsigned m_count = 0;

    void Add (FrameId parent, int32_t child, uint32_t art, const MathVec2 & size, const MathVec2 & tex, const MathVec2 & texPos = { 0, 0 }) {
        const FrameId picture = FrameCreate(parent, 0x300, child, CtlImgProc, nullptr, nullptr);
        if (!picture || m_count >= std::size(m_materials))
            return;
        // The slot is counted before the load is known to have worked. A failed load leaves a null
        // material in it and a picture frame without an image.
        HGrMaterial & m = m_materials[m_count++];
        m = StoreMaterialFromFile(UiArtPath(art).chars, false);
        if (m)
            CtlImgSetImage(picture, m, size, tex, texPos);
    }
    void Close () {
        // Walks the whole array and not just the counted slots, so null entries pass through
        // HandleCloseSafe too. Clearing the handles and the count lets the set be filled again.
        for (HGrMaterial & m : m_materials) {
            HandleCloseSafe(m);
            m = nullptr;
        }
        m_count = 0;
    }
};

// The phone help dialog.
class PhoneHelpInstance : public UiCtlInstance {
public:
    PictureSet m_pictures;

    void OnCreate (void * param) override {
        // Six slices of one 512 by 64 art, side by side and 83 wide: picture 2 starts at 166/512.
        // The cast-free product is still a float, because 83.0f is.
        for (int32_t i = 0; i < 6; ++i)
            m_pictures.Add(m_frameId, i, 327195, { 83, 60 }, { 83.0f / 512, 60.0f / 64 }, { i * 83.0f / 512, 0 });
        // The parameter is the code panel's m_info text, handed over when the dialog is created;
        // without one the format gets an empty text.
        const wchar_t * info = param ? static_cast<const wchar_t *>(param) : L"";
        if (const FrameId t = Text(m_frameId, 7, 0))
            CtlTextMlSetCodedText(t, TextEncodeFormat(63377, 7, info, 0));
        static const uint32_t s_texts[] = { 63426, 63427, 63433, 63434, 63435 };
        // Texts take ids 8 to 12 after the info text's 7, so text 7 + i belongs to picture i.
        // OnLayout relies on this pairing.
        for (int32_t i = 0; i < 5; ++i)
            Text(m_frameId, 8 + i, s_texts[i]);
        FrameCreate(m_frameId, 0x26300, 14, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(40)), nullptr);
        FrameAddClass(m_frameId, UiCtlDlgProc, 0);
    }
    void OnDestroy () override { m_pictures.Close(); }
    void OnChildNotify (const FrameNotify & n) override {
        // Once the fade has destroyed the dialog, the code panel no longer finds its help child,
        // and the next click on the link can create a new one.
        if (n.childId == 14 && n.notifyId == 6) {
            UiPlayClickSound();
            FrameFade(m_frameId, 1, 0, SPRING_SECONDS, FRAME_FADE_DESTROY);
        }
    }
    // Two rows of three picture-and-text pairs, each 150 wide.
    void OnLayout (const FrameMsgLayout & m) override {
        // Half a line serves as the margin. With a height of 400 and a margin of 10, the first
        // row's top is at 390 and the second's at 200. The first picture fills 330 to 390 and its
        // text 200 to 320, since y grows upward.
        const float h = FrameGetTextHeight(m_frameId) / 2;
        for (int32_t i = 0; i < 6; ++i) {
            const float x = h + (float)(i % 3) * 150;
            const float top = m.height - h - (float)(i / 3) * (m.height / 2 - h);
            if (const FrameId picture = FrameGetChild(m_frameId, i))
                FrameSetRect(picture, { x, top - 60 }, { 83, 60 });
            if (const FrameId text = FrameGetChild(m_frameId, 7 + i))
                FrameSetRect(text, { x, std::max(0.0f, top - m.height / 2 + h) }, { 150 - h, std::max(1.0f, m.height / 2 - 60 - 2 * h) });
        }
        if (const FrameId close = FrameGetChild(m_frameId, 14)) {
            MathVec2 size = {};
            FrameMeasure(&size, close, { m.width, m.height });
            FrameSetRect(close, { (m.width - size.x) / 2, h / 2 }, size);
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { 3 * 150 + FrameGetTextHeight(m_frameId), 400 };
    }
};

int32_t StorePhoneHelpProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<PhoneHelpInstance>(hdr, msg, result);
}

// A method panel.
class MethodInstance : public UiCtlInstance {
public:
    uint32_t m_method = 0;
    PictureSet m_pictures;

    void OnCreate (void * param) override {
        // The page passes the method number itself in the pointer parameter, so it is cast back
        // and not dereferenced.
        m_method = (uint32_t) reinterpret_cast<uintptr_t>(param);
        m_pictures.Add(m_frameId, 0, m_method ? 329733 : 329731, { 128, 128 }, { 1, 1 });
        Text(m_frameId, 1, m_method ? 71950 : 71949);
        FrameCreate(m_frameId, 0x300, 2, StorePriceProc, nullptr, nullptr);
        FrameAddClass(m_frameId, StorePanelClass, 0);
        FrameAddClass(m_frameId, StoreHoverClass, 0);
    }
    void OnDestroy () override { m_pictures.Close(); }
    void OnMouseDown (const FrameMsgMouse &) override {
        // Notification 7 tells the page that this method was picked. The page goes by the child
        // id, which equals the method because it creates panel i with parameter i.
        FrameNotifyParent(m_frameId, 7, m_method, nullptr);
        UiPlayClickSound();
    }
    void OnLayout (const FrameMsgLayout & m) override {
        MathRect area = { 0, 0, m.width, m.height };
        // Picture, name and price are stacked from the top, each using up height from the area.
        // The clamp keeps the area from turning negative when the panel is too short for them.
        for (int32_t child : { 0, 1, 2 }) {
            if (const FrameId f = FrameGetChild(m_frameId, child)) {
                area.y1 = std::max(area.y0, area.y1);
                FrameMarginsPlace(f, FRAME_MARGINS_TOP | FRAME_MARGINS_CENTER | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
            }
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { 160, 200 };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != METHOD_MSG_PRICE)
            return false;
        // Passes the record on to the price child. A null record changes nothing, but the message
        // still counts as handled.
        if (const FrameId price = FrameGetChild(hdr.frameId, 2); price && msg)
            FrameSendMessage(price, STORE_PRICE_MSG_SET, msg, nullptr);
        return true;
    }
};

// A code panel.
class CodeInstance : public UiCtlInstance {
public:
    uint32_t m_method = 0;
    uint32_t m_language = 0; // 0 "GB", 1 "DE"
    // A terminated copy of this method's server text. Info replaces it with each good reply, and
    // the help dialog reads it through its pointer when created.
    TArray<wchar_t> m_info;
    PictureSet m_pictures;

    FrameId Child (int32_t child) const { return FrameGetChild(m_frameId, child); }
    FrameId Edit () const { return Child(CODE_CHILD_EDIT); }

    void OnCreate (void * param) override {
        m_method = (uint32_t) reinterpret_cast<uintptr_t>(param);
        m_info.ArrayAssign(L"", 1);
        // Send starts disabled, and becomes available when the edit box reports a change that
        // leaves text in it.
        if (const FrameId send = FrameCreate(m_frameId, 0x20300, CODE_CHILD_SEND, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(31)), nullptr))
            FrameEnable(send, false);
        if (const FrameId edit = FrameCreate(m_frameId, 0x800300, CODE_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr)) {
            // The same constant sizes the buffer in Send, so the box's limit and that buffer have
            // to change together.
            FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)CODE_CHARS), nullptr);
            FrameAddClass(edit, StoreEditFilterProc, 0);
            CtlEditSetSecret(edit, true);
        }
        if (const FrameId price = FrameCreate(m_frameId, 0x300, CODE_CHILD_PRICE, StorePriceProc, nullptr, nullptr))
            FrameSetTextStyle(price, 7);
        // Name and info start without text: Price fills in the first from the shop's product, Info
        // the second from the server's reply.
        Text(m_frameId, CODE_CHILD_NAME, 0);
        Text(m_frameId, CODE_CHILD_INFO, 0);
        // Text 10 opens the help dialog and 13 to 15 the web pages. The order here is that of
        // creation; the order on the panel comes from the list in OnLayout.
        static const struct {
            int32_t child;
            uint32_t text;
        } s_help[] = { { 10, 63256 }, { 11, 78153 }, { 13, 63437 }, { 14, 68152 }, { 15, 63436 }, { 12, 63046 } };
        for (const auto & t : s_help)
            Text(m_frameId, t.child, t.text);
        m_pictures.Add(m_frameId, 1, 200559, { 16, 16 }, { 1, 1 });
        m_pictures.Add(m_frameId, 2, 200559, { 16, 16 }, { 1, 1 });
        m_pictures.Add(m_frameId, 4, 329737, { 222, 27 }, { 0.8671875f, 0.84375f });
        m_pictures.Add(m_frameId, 5, 329735, { 128, 44 }, { 1, 0.6875f });
        m_pictures.Add(m_frameId, 3, 329739, { 128, 128 }, { 1, 1 });
        FrameAddClass(m_frameId, StorePanelClass, 0);
        // Brings the end of a purchase to the panel, whose Reset then opens again the box and
        // button that Send had locked.
        FrameSubscribe(m_frameId, STORE_MSG_PURCHASE_DONE);
    }
    void OnDestroy () override { m_pictures.Close(); }
    bool HasCode () const {
        const FrameId edit = Edit();
        return edit && CtlEditGetTextLength(edit) > 0;
    }
    // Prepares the panel for a new code, both when it slides in and after a purchase. Send is
    // disabled first and then set by what the box holds after the wipe, the same test that typing
    // uses.
    void Reset () {
        FrameEnable(Child(CODE_CHILD_SEND), false);
        if (const FrameId edit = Edit()) {
            FrameEnable(edit, true);
            CtlEditWipe(edit);
        }
        FrameEnable(Child(CODE_CHILD_SEND), HasCode());
    }
    // Takes the language and this method's text from the reply. Everything needed later is copied,
    // so the reply doesn't have to outlive the call.
    void Info (const ShopPhoneInfoReply & r) {
        wchar_t language[5], text1[21], text0[17];
        CopyServerText<4>(language, r.language, "language");
        CopyServerText<20>(text1, r.method1Text, "method 1 text");
        CopyServerText<16>(text0, r.method0Text, "method 0 text");
        // A language other than these two leaves the former index in place, which is 0 in a new
        // panel.
        if (StrCmp(language, L"GB") == 0)
            m_language = 0;
        else if (StrCmp(language, L"DE") == 0)
            m_language = 1;
        const wchar_t * info = m_method == 0 ? text0 : text1;
        // The extra character is the terminator, which m_info must hold because its pointer is
        // passed on as a plain string.
        m_info.ArrayAssign(info, StrLen(info) + 1);
        if (const FrameId t = Child(CODE_CHILD_INFO))
            CtlTextMlSetCodedText(t, TextEncodeFormat(m_method == 0 ? 63045 : 77599, 7, m_info.Ptr(), 0));
        // The help link belongs to method 0, and picture 4 to method 0 in language 0. OnLayout
        // skips hidden children, so the layout has to be redone for the rest to close the gap.
        FrameShow(Child(10), m_method == 0);
        FrameShow(Child(4), m_method == 0 && m_language == 0);
        FrameInvalidateLayout(m_frameId);
    }
    // The record lives on the stack of PhoneInstance::Start, so its contents may be used here but
    // its address must not be kept.
    void Price (const StorePriceRecord & record) {
        if (const FrameId price = Child(CODE_CHILD_PRICE))
            FrameSendMessage(price, STORE_PRICE_MSG_SET, const_cast<StorePriceRecord *>(&record), nullptr);
        const StoreShop * shop = GetShop();
        // The item number is checked against the table's size before the lookup; without a valid
        // phone product the name stays as it was.
        if (const FrameId name = Child(CODE_CHILD_NAME); name && shop && StoreShopGetPhoneItem(*shop) < CONST_STORE_ITEMS)
            CtlTextMlSetCodedText(name, TextEncode(ConstStoreGetItem(StoreShopGetPhoneItem(*shop)).nameText));
    }
    // Locks the button and the box before the code goes out, so that it can't be sent twice. They
    // stay locked until Reset runs, after the purchase is done or when the panel slides in again.
    void Send () {
        FrameBroadcast(STORE_MSG_PHONE_SUBMITTED, nullptr, nullptr);
        FrameEnable(Child(CODE_CHILD_SEND), false);
        const FrameId edit = Edit();
        FrameEnable(edit, false);
        wchar_t code[CODE_CHARS];
        // Makes the buffer a valid empty string in case there is no edit box to read from.
        code[0] = 0;
        if (edit)
            CtlEditGetText(edit, CODE_CHARS, code);
        // The page hands the code to GcStorePhonePay inside this call. The buffer is cleared right
        // after it, so a receiver must not keep the pointer.
        FrameNotifyParent(m_frameId, 6, m_method, code);
        // Sent: the code leaves its box and this copy.
        if (edit)
            CtlEditWipe(edit);
        MemZero(code, sizeof(code));
        UiPlayClickSound();
    }
    void Help (unsigned link) {
        const StoreShop * shop = GetShop();
        char address[128];
        // The method and the language from the last reply choose the page. A product without a
        // help group, a missing id and an address longer than the buffer all end in the log line.
        if (shop && StorePhoneHelpAddress(link, StoreShopGetPhoneItem(*shop), m_method, m_language, address, sizeof(address)))
            UrlOpen(address);
        else
            LogMsg(1, "Store: no phone help page %u for this product", link);
        UiPlayClickSound();
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case CODE_CHILD_EDIT:
                if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED)
                    FrameEnable(Child(CODE_CHILD_SEND), HasCode());
                break;
            case CODE_CHILD_SEND:
                if (n.notifyId == 6)
                    Send();
                break;
            case 10:
                if (n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR) {
                    // An open dialog is left as it is, so repeated clicks don't stack up several
                    // under the same child id.
                    if (!Child(CODE_CHILD_HELP))
                        FrameCreate(m_frameId, 0x30, CODE_CHILD_HELP, StorePhoneHelpProc, m_info.Ptr(), nullptr);
                    FrameFade(m_frameId, 0, 1, SPRING_SECONDS, FRAME_FADE_FROM_SOURCE);
                    UiPlayClickSound();
                }
                break;
            case 13:
            case 14:
            case 15:
                if (n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR)
                    Help((unsigned)(n.childId - 13));
                break;
            default:
                break;
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        const float h = FrameGetTextHeight(m_frameId) / 2;
        MathRect area = { h, h, std::max(h, m.width - h), std::max(h, m.height - h) };
        // The picture is placed in a copy of the area, and its column is then taken off by hand.
        // With a panel 575 wide and h at 10, the area runs from 10 to 565 and the other children
        // start at 148.
        if (const FrameId picture = FrameGetChild(m_frameId, 3)) {
            MathRect left = area;
            FrameMarginsPlace(picture, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, &left, nullptr);
            FrameMarginsConsume(128 + h, FRAME_MARGINS_LEFT, &area);
            area.x1 = std::max(area.x0, area.x1);
        }
        // This list is the order from top to bottom. Children that are hidden or don't exist are
        // skipped and leave no gap.
        for (int32_t child : { CODE_CHILD_NAME, CODE_CHILD_PRICE, CODE_CHILD_INFO, 4, CODE_CHILD_EDIT, CODE_CHILD_SEND, 5, 10, 11, 12, 13, 14, 15 }) {
            const FrameId f = FrameGetChild(m_frameId, child);
            if (!f || !FrameIsShown(f))
                continue;
            area.y1 = std::max(area.y0, area.y1);
            // The button and the two pictures stand at the left without being stretched; the
            // texts, the price and the box take the full width.
            const uint32_t fill = child == CODE_CHILD_SEND || child == 4 || child == 5 ? FRAME_MARGINS_LEFT : FRAME_MARGINS_FILL_WIDTH;
            FrameMarginsPlace(f, FRAME_MARGINS_TOP | fill | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
            FrameMarginsConsume(h / 2, FRAME_MARGINS_TOP, &area);
        }
        // The help dialog is centred over the panel and takes no part in the stacking.
        if (const FrameId help = Child(CODE_CHILD_HELP)) {
            MathVec2 size = {};
            FrameMeasure(&size, help, { m.width, m.height });
            FrameSetRect(help, { (m.width - size.x) / 2, (m.height - size.y) / 2 }, size);
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { CODE_PANEL_WIDTH, CODE_PANEL_HEIGHT };
    }
    // Handles the messages beyond the usual control events. The end of a purchase resets the panel
    // but returns false, as for a message not handled here, while the panel's own messages return
    // true.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * c = static_cast<CodeInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case CODE_MSG_RESET:
                c->Reset();
                return true;
            case STORE_MSG_PURCHASE_DONE:
                c->Reset();
                return false;
            case CODE_MSG_INFO:
                if (msg)
                    c->Info(*static_cast<const ShopPhoneInfoReply *>(msg));
                return true;
            case CODE_MSG_PRICE:
                if (msg)
                    c->Price(*static_cast<const StorePriceRecord *>(msg));
                return true;
            case STORE_PHONE_MSG_GET_LANGUAGE:
                if (auto * out = static_cast<uint32_t *>(msg))
                    *out = c->m_language;
                return true;
            default:
                return false;
        }
    }
};

int32_t StorePhoneMethodProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<MethodInstance>(hdr, msg, result);
}
int32_t StorePhoneCodeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CodeInstance>(hdr, msg, result);
}

// The page.
class PhoneInstance : public UiCtlInstance {
public:
    // One spring for each of children 0 to 3, with the same index. It moves the panel's position,
    // and OnPreDraw copies that to the frame.
    MathSpring2 m_springs[4] = {};
    // The server's product id and not the store's own item number; NET_SHOP_ITEMS means that there
    // is nothing to pay for.
    uint32_t m_currentItem = NET_SHOP_ITEMS;
    uint32_t m_method = METHOD_NONE;
    // True from the request for the details until a reply comes, good or bad. OnEnable reads it to
    // keep the page disabled.
    bool m_waiting = false;

    FrameId Child (int32_t child) const { return FrameGetChild(m_frameId, child); }

    void OnCreate (void *) override {
        // Child id and method are the same number here, and the code panel of method i is child 2
        // + i. Choose, OnInfo and OnChildNotify depend on this numbering.
        for (int32_t i = 0; i < 2; ++i)
            FrameCreate(m_frameId, 0x300, i, StorePhoneMethodProc, reinterpret_cast<void *>((uintptr_t)i), nullptr);
        for (int32_t i = 0; i < 2; ++i)
            FrameCreate(m_frameId, 0x300, 2 + i, StorePhoneCodeProc, reinterpret_cast<void *>((uintptr_t)i), nullptr);
        for (MathSpring2 & s : m_springs)
            s.smoothingTime = SPRING_SECONDS;
        // Drawing drives the springs, application messages bring the server's reply, and a direct
        // purchase restarts the page with another product.
        FrameSubscribe(m_frameId, FRAME_MSG_PRE_DRAW);
        FrameSubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        FrameSubscribe(m_frameId, STORE_MSG_BUY_DIRECT);
        ResetPositions();
        const StoreShop * shop = GetShop();
        // Start measures, shows and messages the four panels, so it has to come after their
        // creation.
        Start(shop ? StoreShopGetPhoneItem(*shop) : CONST_STORE_NO_ITEM);
        FrameSetMouseFlags(m_frameId, 0, ~0u);
    }
    MathVec2 Size () const {
        MathVec2 pos, size, parent;
        uint32_t align;
        FrameGetRects(m_frameId, &pos, &size, &parent, &align);
        return size;
    }
    // A missing child measures as zero, so the position sums still work without it.
    MathVec2 Measured (int32_t child) const {
        MathVec2 size = {};
        const MathVec2 page = Size();
        if (const FrameId f = Child(child))
            FrameMeasure(&size, f, page);
        return size;
    }
    // Without jump just the target changes and the panel slides there from where it is. With jump
    // it is there at once and at rest, with no speed left from an earlier slide.
    static void Put (MathSpring2 * s, float x, float y, bool jump) {
        s->target[0] = x;
        s->target[1] = y;
        if (jump) {
            s->position[0] = x;
            s->position[1] = y;
            s->velocity[0] = s->velocity[1] = 0;
        }
    }
    // Content coordinates grow upward: "above the page" is past its top.
    void ResetPositions () {
        const MathVec2 page = Size();
        const MathVec2 method = Measured(0), code = Measured(2);
        // The method panels jump above the page and then get their real targets, so they slide in
        // from the top. With a page of 800 by 600 and a panel of 160 by 200, panel 0 goes from
        // (264, 700) to (184, 200).
        Put(&m_springs[0], 0.33f * page.x, page.y + 100, true);
        Put(&m_springs[1], 0.66f * page.x, page.y + 100, true);
        // The code panels are put below the page with no further target, so they wait out of
        // sight: a height of 406 gives y = -812.
        Put(&m_springs[2], (page.x - code.x) / 2, -2 * code.y, true);
        Put(&m_springs[3], (page.x - code.x) / 2, -2 * code.y, true);
        Put(&m_springs[0], 0.33f * page.x - method.x / 2, page.y / 2 - method.y / 2, false);
        Put(&m_springs[1], 0.66f * page.x - method.x / 2, page.y / 2 - method.y / 2, false);
    }
    void Start (uint32_t product) {
        const StoreShop * shop = GetShop();
        const bool offered = shop && product < CONST_STORE_ITEMS && StoreShopOffersPhonePayment(*shop, product);
        // Cleared before Choose(1) below, which would otherwise return at once if method 1 were
        // still chosen from the previous product.
        m_method = METHOD_NONE;
        ResetPositions();
        const uint32_t serverId = StoreGetServerProductId(product);
        // Must be set before Choose, which asks the server about this item. Ids outside the range
        // become the "none" value.
        m_currentItem = serverId < NET_SHOP_ITEMS ? serverId : NET_SHOP_ITEMS;
        // With no choice of method to offer, the page goes straight to method 1 and hides both
        // method panels.
        if (!offered)
            Choose(1);
        FrameShow(Child(0), offered);
        FrameShow(Child(1), offered);
        if (!shop)
            return;
        StorePriceRecord three = {}, two = {};
        // The price rows are found by the shop's phone product, not by the argument, so the two
        // must agree by now. Table 3 serves method 0, children 0 and 2; table 2 serves method 1,
        // children 1 and 3.
        StoreShopGetPhonePrices3(*shop, three.price);
        StoreShopGetPhonePrices2(*shop, two.price);
        three.currency = two.currency = shop->currency;
        FrameSendMessage(Child(0), METHOD_MSG_PRICE, &three, nullptr);
        FrameSendMessage(Child(2), CODE_MSG_PRICE, &three, nullptr);
        FrameSendMessage(Child(1), METHOD_MSG_PRICE, &two, nullptr);
        FrameSendMessage(Child(3), CODE_MSG_PRICE, &two, nullptr);
    }
    // Asks for the details of a method and locks the page until they come. Picking the chosen
    // method again does nothing, so it causes no second request.
    void Choose (uint32_t method) {
        if (method == m_method)
            return;
        m_method = method;
        if (method == METHOD_NONE) {
            ResetPositions();
            return;
        }
        if (m_currentItem >= NET_SHOP_ITEMS) {
            LogMsg(1, "Store: no phone product to pay");
            return;
        }
        // The request counts the methods the other way round: panel 0 is sent as 1 and panel 1 as
        // 0. The payment in OnChildNotify turns the number in the same way.
        GcStorePhoneInfo(m_currentItem, 1 - method);
        m_waiting = true;
        FrameEnable(m_frameId, false);
        // A wait dialog left from an earlier request is removed first, so that child id 4 stays
        // unique.
        if (const FrameId old = Child(CHILD_WAIT))
            FrameDestroy(old);
        if (const FrameId wait = FrameCreate(m_frameId, 0x30, CHILD_WAIT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_PLEASE_WAIT)), nullptr))
            FrameAddClass(wait, UiCtlDlgProc, 0);
    }
    void OnInfo (const FrameMsgAppMessage & m) {
        // Cleared before the page is enabled, because OnEnable would disable it again while the
        // flag is set.
        m_waiting = false;
        FrameEnable(m_frameId, true);
        if (const FrameId wait = Child(CHILD_WAIT))
            FrameDestroy(wait);
        // Sent to the parent when the reply is too short or names an unknown currency, so the
        // parent gets a full error record in those cases too.
        static const ShopPhoneInfoReply s_serverError = { GC_STORE_RESULT_SERVER, 0, 0, {}, {}, {} };
        // The size is checked before the cast; a longer message is accepted and its rest ignored.
        const ShopPhoneInfoReply * reply = m.data && m.bytes >= sizeof(ShopPhoneInfoReply) ? static_cast<const ShopPhoneInfoReply *>(m.data) : nullptr;
        if (!reply)
            LogMsg(1, "Store: phone details of %u bytes", m.bytes);
        else if (!reply->error && reply->currency >= NET_SHOP_CURS) {
            LogMsg(1, "Store: phone details in currency %u", reply->currency);
            reply = nullptr;
        }
        if (!reply || reply->error) {
            // Both the server's own errors and the malformed replies end here, and no code panel
            // slides in.
            FrameNotifyParent(m_frameId, 6, 0, const_cast<ShopPhoneInfoReply *>(reply ? reply : &s_serverError));
            return;
        }
        const MathVec2 page = Size();
        const MathVec2 method = Measured(0);
        // The method panels move to the left edge, one above the other, to make room. With a page
        // height of 600 and panels of 200, their targets are y = 302 and y = 104.
        Put(&m_springs[0], 10, page.y - (0.33f * page.y + method.y / 2), false);
        Put(&m_springs[1], 10, page.y - (0.66f * page.y + method.y / 2), false);
        const int32_t panel = m_method == 1 ? 3 : 2;
        const MathVec2 code = Measured(panel);
        MathSpring2 & s = m_springs[panel];
        // The panel jumps far above the page and then gets the centre as its target, so it drops
        // in from the top. With a page height of 600 and a panel of 406, y runs from 1694 down to
        // 97.
        Put(&s, (page.x - code.x) / 2, page.y + 1500 - code.y, true);
        Put(&s, (page.x - code.x) / 2, (page.y - code.y) / 2, false);
        const FrameId codePanel = Child(panel);
        FrameShow(codePanel, true);
        // Wipes a code left from an earlier visit and unlocks the box, before the new details are
        // filled in.
        FrameSendMessage(codePanel, CODE_MSG_RESET, nullptr, nullptr);
        FrameSendMessage(codePanel, CODE_MSG_INFO, const_cast<ShopPhoneInfoReply *>(reply), nullptr);
    }
    void OnAppMessage (const FrameMsgAppMessage & m) override {
        // The subscription brings other application messages as well, so the code is checked
        // before the data is read.
        if (m.code == GC_STORE_REPLY_PHONE_INFO)
            OnInfo(m);
    }
    // While the details are asked for, the page stays disabled, also when
    // the store shows it.
    void OnEnable (bool on) override {
        // This call comes back to OnEnable with false, which does nothing, so the recursion ends
        // there.
        if (on && m_waiting)
            FrameEnable(m_frameId, false);
    }
    void OnPreDraw (const FrameMsgPreDraw & m) override {
        for (int32_t i = 0; i < 4; ++i) {
            MathSpringUpdate2(&m_springs[i], m.renderSeconds);
            if (const FrameId panel = Child(i)) {
                FrameSetPos(panel, { m_springs[i].position[0], m_springs[i].position[1] });
                // The panels are measured again at each draw, so their size follows the page
                // without a layout of its own.
                FrameSetSize(panel, Measured(i));
            }
        }
    }
    void OnChildNotify (const FrameNotify & n) override {
        // Notification 7 is a press on a method panel. Notification 6 depends on the sender: a
        // method panel asks whether it is the chosen one and gets the answer through param, while
        // a code panel delivers the typed code in it.
        if ((n.childId == 0 || n.childId == 1) && n.notifyId == 7)
            Choose((uint32_t)n.childId);
        else if ((n.childId == 0 || n.childId == 1) && n.notifyId == 6 && n.param)
            *static_cast<uint32_t *>(n.param) = m_method == (uint32_t)n.childId;
        else if ((n.childId == 2 || n.childId == 3) && n.notifyId == 6 && n.param) {
            // Without a product the code is dropped here. The value is the code panel's method,
            // turned round as the server counts it.
            if (m_currentItem < NET_SHOP_ITEMS)
                GcStorePhonePay(m_currentItem, 1 - n.value, static_cast<const wchar_t *>(n.param));
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * p = static_cast<PhoneInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            case STORE_MSG_BUY_DIRECT:
                // The message pointer is the product number itself, not an address. Returning
                // false leaves the broadcast marked as not handled.
                p->Start((uint32_t) reinterpret_cast<uintptr_t>(msg));
                return false;
            case STORE_PHONE_MSG_GET_INFO:
                // The answer goes through result, unlike the code panel's language query, which
                // writes through msg.
                if (result)
                    *static_cast<StorePhoneInfo *>(result) = { p->m_method, p->m_currentItem };
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t StorePhoneProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<PhoneInstance>(hdr, msg, result);
}
