// The store screen: its states and named frames, its transactions and
// their replies, its dialogs, and the 3D backdrop behind its pages.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/lang/lang.h"

#include <cmath>

namespace {

// A store transaction's reply as frame message 66 brings it: the reply id,
// the event's source and the record's size, then the reply's record.
using ServerReplyMsg = FrameMsgAppMessage;

// Interface message that closes the store.
constexpr uint32_t UI_MSG_STORE_CLOSE = 0x1000009B;
constexpr uint32_t STORE_SCREEN_MSG_GET_INFO = 0x7ffffff0; // result: StoreScreenInfo
constexpr float FADE_SECONDS = 0.25f;
constexpr uint32_t TEXT_PLEASE_WAIT = 41250;
constexpr uint32_t TEXT_INACTIVE = 41252;
constexpr uint32_t TEXT_CLOSE_QUESTION = 38537;
constexpr uint32_t TEXT_LANGUAGE_REFUSED = 40930;
constexpr uint32_t STATUS_NONE = 0;
constexpr uint32_t STATUS_AWAITING = 1;
constexpr uint32_t STATUS_LINKED = 2;

// A row describes one child frame of the screen. Bit s of the mask shows it in state s: 0x30 means
// states 4 and 5, and 0xfffffeff means all but state 8. A frame that needs a next state is
// disabled while there is none, and a panel gets StorePanelClass when it is created.
struct StoreNamedFrame {
    const wchar_t * name;
    FrameProc proc;
    uint32_t mask;
    int32_t layer;
    uint32_t style;
    bool focus;
    bool needsNext;
    bool panel;
};

// The row number is also the child id, so the order must match the STORE_CHILD ids by which the
// rest of the code finds these frames. Inserting a row in the middle would send notifications and
// messages to the wrong pages.
const StoreNamedFrame s_storeNamedFrames[STORE_NAMED_FRAMES] = {
    { L"BtnCancel", StoreBtnCancelProc, 0x30, 1, 0, false, false, false },
    { L"BtnNext", StoreBtnNextProc, 0x18, 1, 0, false, true, false },
    { L"BtnPrev", StoreBtnPrevProc, 0x4d, 1, 0, false, false, false },
    { L"BtnShopPrev", StoreBtnPrevProc, 0x600, 1, 0, false, false, false },
    { L"Categories", StoreCategoriesProc, 0x680, 2, 0, false, false, false },
    { L"Checkout", StoreCheckoutProc, 0x1, 0, 0, true, false, true },
    { L"CheckoutNext", StoreBtnCheckoutProc, 0x1, 0, 0, false, true, false },
    { L"Confirm", StoreConfirmProc, 0x2, 0, 0, true, false, true },
    { L"CreateLogin", StoreCreateLoginProc, 0x4, 0, 0, true, false, true },
    { L"CreateNew", StoreCreateNewProc, 0x8, 0, 0, true, false, true },
    { L"NewNext", StoreBtnNextProc, 0x4, 0, 0, false, true, false },
    { L"LinkExisting", StoreLinkExistingProc, 0x30, -1, 0, true, false, true },
    { L"LoginNext", StoreBtnNextProc, 0x20, 1, 0, false, true, false },
    { L"Logo", StoreLogoProc, 0xfffffeff, 5, 0, false, false, false },
    { L"PhonePayment", StorePhoneProc, 0x40, 1, 0, true, false, false },
    { L"Promo", StorePromoProc, 0x80, 2, 0, true, false, false },
    { L"NavBar", StoreNavBarProc, 0x780, 4, 0, false, false, false },
    { L"StartPage", StoreStartPageProc, 0x100, 1, 0, true, false, false },
    { L"Store", StoreDisplayProc, 0x600, 0, 0, false, false, false },
    { L"TopBar", StoreTopBarProc, 0x780, -1, 0, false, false, false },
    { L"Warning", StoreWarningProc, 0x641, 0, 0, false, false, false },
};

// Null means that the state uses the Store-Base form as it is, without a form of its own on top.
const wchar_t * FormOf (unsigned state) {
    switch (state) {
        case STORE_STATE_CHECKOUT:
            return L"Store-Checkout";
        case STORE_STATE_CREATE_LOGIN:
        case STORE_STATE_CREATE_NEW:
            return L"Store-CreateNew";
        case STORE_STATE_LINK_CHOICE:
        case STORE_STATE_LINK_LOGIN:
            return L"Store-Link";
        case STORE_STATE_PHONE:
            return L"Store-PhonePay";
        default:
            return nullptr;
    }
}

// The backdrop.
constexpr unsigned MODELS = 5;
constexpr uint32_t s_modelFiles[MODELS] = { 193159, 193156, 296983, 272066, 200569 };
constexpr uint32_t MODEL_FLAGS = 130;
constexpr uint32_t OVERLAY_ART = 200556;
constexpr float OVERLAY_MARGIN = 105;
constexpr float FOV = 1.3089970f;
constexpr float FAR_PLANE = 1000;

struct StateLook {
    unsigned model;
    uint8_t color[3];
};
// Indexed by state, so the rows follow the order of the state values. The model is an index into
// s_modelFiles, and the color is the target of the background's spring in units of 0 to 255.
constexpr StateLook s_stateLooks[STORE_STATES] = {
    { 0, { 4, 16, 97 } },
    { 4, { 95, 66, 22 } },
    { 0, { 42, 41, 71 } },
    { 0, { 4, 16, 97 } },
    { 0, { 0, 51, 153 } },
    { 0, { 37, 75, 43 } },
    { 0, { 0, 51, 153 } },
    { 2, { 60, 25, 39 } },
    { 0, { 77, 37, 26 } },
    { 1, { 95, 66, 22 } },
    { 4, { 37, 75, 43 } },
};

// The product looks: index into s_productLooks by product, -1 for none.
struct ProductLook {
    unsigned model;
    uint8_t color[3];
    uint32_t music;
};
constexpr ProductLook s_productLooks[] = {
    { 0, { 4, 16, 97 }, 0xa916deda },
    { 1, { 95, 66, 22 }, 0x41bdbc26 },
    { 3, { 113, 63, 106 }, 0x6838b489 },
    { 2, { 60, 25, 39 }, STORE_MUSIC_CLOSED },
};
// Products outside the listed ranges give -1, and the screen then keeps the look of its state.
// Product 8 gives look 1, product 17 look 3, and product 19 none.
int ProductLookOf (unsigned product) {
    if (product <= 6 || product == 27 || (product >= 31 && product <= 36) || (product >= 43 && product <= 48))
        return 0;
    if ((product >= 7 && product <= 13) || product == 28)
        return 1;
    if (product == 14 || product == 15 || product == 29)
        return 2;
    if (product == 16 || product == 17)
        return 3;
    return -1;
}

// One model's fade. The smooth value is the time scale in seconds and is divided by, so it must
// not be zero. The velocity is carried from step to step, which lets a target change in mid-fade
// without a jump.
struct AlphaSpring {
    float smooth;
    float current;
    float target;
    float velocity;
};

// The alpha springs' step, the same critically damped update as the
// math library's springs.
void AlphaSpringUpdate (AlphaSpring * s, float dt) {
    const float x = dt * 2 / s->smooth;
    // Approximates exp(-x) by a short series. With smooth 0.25 and dt 0.125, x is 1 and e is
    // 0.375. Starting at rest from 0 towards 1, change and temp are both -1, so the new value is 1
    // - 2 * 0.375 = 0.25 and the new velocity is 3.
    const float e = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    const float change = s->current - s->target;
    const float temp = dt * (s->velocity + change * 2 / s->smooth);
    s->current = s->target + (change + temp) * e;
    s->velocity = (s->velocity - temp * 2 / s->smooth) * e;
}

// Given to the shop as its notifier. It turns the shop's events into frame messages with the value
// packed into the message pointer, and StoreProc unpacks it again. In this way the screen hears of
// cart changes through the same subscriptions as other frames.
void Broadcast (void *, uint32_t msg, uintptr_t value) {
    FrameBroadcast(msg, reinterpret_cast<void *>(value), nullptr);
}

// The overlay quad's vertices {x, y, z, u, v}.
struct OverlayVertex {
    // The field order must agree with OVERLAY_FVF, with which BuildOverlay hands these vertices
    // over.
    float x, y, z, u, v;
};
constexpr uint32_t OVERLAY_FVF = 0x101;

// The state of one open store. Child notifications and server replies change m_state, the shop or
// the account status, and StoreApplyState then brings frames and backdrop into line with the
// current state. Requests disable the whole frame, and the reply's handler or the answer to its
// error dialog enables it again, so a new way out of a request has to do the same.
class StoreInstance : public UiCtlInstance {
public:
    HModel m_models[MODELS] = {};
    MathSpring3 m_color = { 1.0f, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 } };
    StoreShop m_shop = {};
    // Kept after creation because trying a failed open again sends the same argument.
    uint32_t m_openArgument = 0;
    AlphaSpring m_alpha[MODELS] = {};
    // The product whose look the backdrop takes. CONST_STORE_NO_ITEM has no look, so until a
    // product is selected the state's own look is used.
    uint32_t m_backdropProduct = CONST_STORE_NO_ITEM;
    // Awaiting lasts from a sent login or account creation until the item list that follows it.
    // That list then leads on to payment instead of the start page.
    uint32_t m_accountStatus = STATUS_NONE;
    // The link page's last word on whether its login fields are filled in. It is remembered so
    // that switching from a new account back to the log-in restores the next button.
    uint32_t m_loginComplete = 0;
    HGrModel m_overlay = nullptr;
    // Set by a direct purchase and cleared by the cart's checkout. It decides which payment page
    // follows a login and where a failed purchase is tried again.
    uint32_t m_phoneMode = 0;
    // A request from the creator to open the promotion. It is used up by the first item list that
    // is accepted, so later lists do not show the promotion again.
    uint32_t m_showPromo = 0;
    // One state more than the screen has: a next state of STORE_STATES
    // marks a page whose input is complete, and is never entered.
    UiInterfaceState m_state{ STORE_STATES + 1, STORE_STATE_LINK_CHOICE };
    // Whether an item list arrived: before it, no state is applied and a
    // dismissed error closes the store.
    bool m_haveItems = false;
    unsigned m_backdropModel = 0;
    uint32_t m_music = 0;
    bool m_closing = false;

    unsigned State () const { return (unsigned)m_state.GetState(); }

    // Requests and state changes.
    void StoreApplyState ();
    void StoreRefreshCheckout ();
    void StoreGoBack ();
    void StoreGoHome ();
    void StoreClose ();
    // The frames are updated only when the state machine reports a replacement; otherwise they are
    // left as they are.
    void ReplaceState (unsigned s) {
        if (m_state.ReplaceState(s))
            StoreApplyState();
    }
    // An unchanged next state returns without applying, since applying would restart the fades of
    // the visible frames. A page can therefore report the same completeness repeatedly at no cost.
    // -1 takes another call because it means none and is not a state.
    void SetNext (int s) {
        if (m_state.GetNextState() != s) {
            if (s == -1)
                m_state.SetNextStateOf(State(), -1);
            else
                m_state.SetNextState((unsigned)s);
            StoreApplyState();
        }
    }
    void ClearNext () { SetNext(-1); }
    void GoNext () {
        m_state.GoNext();
        StoreApplyState();
    }
    void StoreRequestOpen ();
    void RequestItems ();
    void StoreSendLogin ();
    void StoreSendCreateAccount ();
    void StoreSendBilling ();
    void ShowWait (int32_t child, uint32_t style);
    void ShowError (int32_t child, uint32_t replyId, const void * record);
    void AskLoginAgain ();
    void BuyDirect (uint32_t product);
    void ShowCategory (unsigned category);
    void ShowPromo ();

    // Replies.
    void OnStatusReply (const ServerReplyMsg & m);
    void OnItemsReply (const ServerReplyMsg & m);
    void OnPurchaseReply (const ServerReplyMsg & m);

    // The backdrop.
    void StoreUpdateBackdrop ();
    // The handle is set to null so that Render skips the overlay and a second close finds nothing
    // to release.
    void CloseOverlay () {
        HandleCloseSafe(m_overlay);
        m_overlay = nullptr;
    }
    void BuildOverlay (const FrameMsgUpdateContent & m);

    void OnCreate (void * createParam) override { StoreOnCreate(createParam); }
    void StoreOnCreate (void * createParam);
    void OnDestroy () override;
    void OnTick (const FrameMsgTick & m) override;
    void OnPaintLayers (const FrameMsgUpdateContent & m) override;
    // Prices and currency depend on the region, so the shop selects it again when the language
    // message arrives.
    void OnLanguage (const FrameMsgLanguage &) override { StoreShopSelectRegion(&m_shop, StoreGetRegion()); }
    // A store transaction's replies come as frame message 66.
    void OnAppMessage (const FrameMsgAppMessage & m) override { StoreOnServerReply(m); }
    void StoreOnServerReply (const ServerReplyMsg & m);
    void OnChildNotify (const FrameNotify & n) override { StoreOnChildNotify(n); }
    void StoreOnChildNotify (const FrameNotify & n);
    void OnButtonPressed (int32_t childId);
    void OnCheckoutNotify (const FrameNotify & n);
    void OnConfirmNotify (const FrameNotify & n);
    void OnLinkExistingNotify (const FrameNotify & n);
    void GoToCheckout ();
    void AskToClose ();
    void GiveCartRect (const FrameNotify & n);
    void CloseAnswered ();
    void OnStatusErrorNotify (const FrameNotify & n, unsigned state);
    void OnPurchaseErrorNotify (const FrameNotify & n, unsigned state);
    void PreDraw ();
    void Render (const FrameMsgRender & m);
    // Copies the state for StoreGetScreenInfo. The color and alpha values are where the springs
    // stand at the moment, while colorTarget is where the color is heading, so the two differ
    // during a change.
    void GetInfo (StoreScreenInfo * info) const {
        info->state = State();
        info->next = m_state.GetNextState();
        info->back = m_state.GetBackState();
        info->accountStatus = m_accountStatus;
        info->loginComplete = m_loginComplete;
        info->phoneMode = m_phoneMode;
        info->showPromo = m_showPromo;
        info->backdropProduct = m_backdropProduct;
        info->backdropModel = m_backdropModel;
        for (unsigned c = 0; c < 3; ++c) {
            info->colorTarget[c] = m_color.target[c];
            info->color[c] = m_color.position[c];
        }
        for (unsigned k = 0; k < MODELS; ++k)
            info->alpha[k] = m_alpha[k].current;
        info->music = m_music;
    }
};

FrameId Child (FrameId frame, int32_t child) {
    return FrameGetChild(frame, child);
}

// Does nothing when the child does not exist. Callers can therefore run it before creating a
// dialog, so that no two dialogs share one id.
void DestroyChild (FrameId frame, int32_t child) {
    if (const FrameId id = FrameGetChild(frame, child))
        FrameDestroy(id);
}

// The shop and its flags are set up first, then the models, the subscriptions and the open
// request. No page is shown yet: frames appear when the first item list is accepted. A null
// parameter leaves the open argument, the promotion and the flags at zero.
void StoreInstance::StoreOnCreate(void * createParam) {
    StoreShopInit(&m_shop, Broadcast, nullptr);
    StoreCreateParam param = {};
    if (createParam)
        param = *static_cast<const StoreCreateParam *>(createParam);
    m_openArgument = param.openArgument;
    m_showPromo = param.showPromo;
    StoreShopSetFlags(&m_shop, param.shopFlags);
    for (unsigned k = 0; k < MODELS; ++k) {
        // The models start at alpha 0 with target 0; StoreUpdateBackdrop later raises the target
        // of one of them.
        m_alpha[k] = { 0.25f, 0, 0, 0 };
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(s_modelFiles[k], path);
        const MathVec3 origin = { 0, 0, 0 };
        m_models[k] = ModelCreate(path, &origin, MODEL_FLAGS, nullptr);
    }
    // StoreProc's cases for broadcast messages depend on this list: a new one must be added here
    // too. STORE_SCREEN_MSG_GET_INFO is absent because it is sent straight to the frame.
    static const uint32_t s_subscriptions[] = {
        FRAME_MSG_RENDER,
        FRAME_MSG_TICK,
        FRAME_MSG_LANGUAGE,
        FRAME_MSG_APP_MESSAGE,
        FRAME_MSG_PRE_DRAW,
        UI_MSG_STORE_CLOSE,
        STORE_MSG_ITEM_ADDED,
        STORE_MSG_SHOW_CATEGORY,
        STORE_MSG_GET_SHOP,
        STORE_MSG_GET_CATEGORY,
        STORE_MSG_SELECT_ITEM,
        STORE_MSG_BUY_DIRECT,
        STORE_MSG_PHONE_SUBMITTED,
        STORE_MSG_ITEM_REMOVED,
        STORE_MSG_SHOW_PROMO,
        STORE_MSG_COUNT_CHANGED,
    };
    for (uint32_t msg : s_subscriptions)
        FrameSubscribe(m_frameId, msg);
    // Sent after the subscriptions, because the reply comes back as FRAME_MSG_APP_MESSAGE.
    StoreRequestOpen();
    const unsigned language = UiGetLanguage(UI_LANGUAGE_USE_TEXT);
    unsigned reason = 0;
    // A language the screen cannot use is replaced by the default one while the store is open, and
    // OnDestroy restores it. The user is told only when the reason is UI_LANGUAGE_REFUSED_SCREEN,
    // in a message that names the refused language.
    if (!UiLanguageIsUsable(language, UI_LANGUAGE_USE_TEXT, &reason)) {
        UiLanguageApplyDefault();
        if (reason == UI_LANGUAGE_REFUSED_SCREEN) {
            TArray<wchar_t> name;
            TextEncodeTo(&name, LangGetNameTextId(language));
            UiCreateMessageFrame(UiGetRootFrame(), 0, TextEncodeFormat(TEXT_LANGUAGE_REFUSED, 10, name.Ptr(), 0));
        }
    }
}

void StoreInstance::OnDestroy() {
    UiLanguageRestore();
    CloseOverlay();
    for (HModel & model : m_models) {
        HandleCloseSafe(model);
        model = nullptr;
    }
    StoreFilesRelease();
    GcStoreClose();
    SndSetMusicState(4, (int32_t)STORE_MUSIC_CLOSED);
}

// Makes the children match the current state. Frames are created the first time their state is
// entered and afterwards only faded and disabled, so a page keeps its frame while the user goes on
// and comes back. Code that sends a message to a page must therefore do so after the state has
// been applied, or the child may not exist.
void StoreInstance::StoreApplyState() {
    const unsigned state = State();
    // The marker value STORE_STATES can be a next state but must not be the current one: no row of
    // s_stateLooks belongs to it.
    ASSERT(m_state.ValidateState(state) && state < STORE_STATES);
    StoreUpdateBackdrop();
    for (unsigned row = 0; row < STORE_NAMED_FRAMES; ++row) {
        const StoreNamedFrame & n = s_storeNamedFrames[row];
        FrameId frame = Child(m_frameId, (int32_t)row);
        if (n.mask & (1u << state)) {
            if (frame)
                FrameFade(frame, 0, 1, FADE_SECONDS, 0);
            else {
                frame = FrameCreate(m_frameId, n.style, (int32_t)row, n.proc, nullptr, n.name);
                // A frame that could not be created is skipped, and the next call tries again
                // because the child is still missing.
                if (!FrameIsValid(frame))
                    continue;
                FrameSetLayer(frame, n.layer);
                FrameFade(frame, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
                if (n.panel)
                    FrameAddClass(frame, StorePanelClass, 0);
            }
            // Focus moves only when it is not already inside the page. This function also runs
            // when the next state changes while the user types, and taking the focus then would
            // pull the cursor out of the field.
            if (n.focus) {
                const FrameId focus = FrameGetFocus();
                if (!focus || !FrameIsAncestor(frame, focus))
                    FrameSetFocus(frame);
            }
            // The marker STORE_STATES also differs from -1, so a page with complete input enables
            // its next button although there is no state to enter.
            FrameEnable(frame, !n.needsNext || m_state.GetNextState() != -1);
        } else if (frame) {
            FrameFade(frame, 1, 0, FADE_SECONDS, 0);
            FrameEnable(frame, false);
        }
    }
    if (state == STORE_STATE_LINK_CHOICE || state == STORE_STATE_LINK_LOGIN)
        FrameBroadcast(STORE_MSG_ACCOUNT_PAGE, nullptr, nullptr);
    // The common form goes first and the state's own form after it.
    FrameApplyForm(m_frameId, L"Store-Base");
    if (const wchar_t * form = FormOf(state))
        FrameApplyForm(m_frameId, form);
    // The overlay's presence and margin depend on the state, so the content has to be painted
    // again.
    FrameInvalidate(m_frameId);
}

// False for an empty cart and for a cart with any line of count 0. Such a line can occur because a
// count can be set to 0: lines of 2 and 0 units are not payable until the second is changed or
// removed.
bool Payable (const StoreShop & shop) {
    if (!shop.cartCount)
        return false;
    for (unsigned i = 0; i < shop.cartCount; ++i) {
        if (!shop.cart[i].count)
            return false;
    }
    return true;
}

void StoreInstance::AskLoginAgain() {
    m_loginComplete = 0;
    if (const FrameId link = Child(m_frameId, STORE_CHILD_LINK_EXISTING))
        FrameSendMessage(link, STORE_PAGE_MSG_FILL, nullptr, nullptr);
}

// Brings the next state and the navigation bar's glow into line with the cart. It runs after cart
// changes, after going back and after an item list. On the start and store pages a payable cart
// leads to the checkout, or to the link page while no account is linked. In the remaining states,
// apart from the checkout, it does nothing.
void StoreInstance::StoreRefreshCheckout() {
    const unsigned state = State();
    const FrameId nav = Child(m_frameId, STORE_CHILD_NAV_BAR);
    const bool catalogue = state == STORE_STATE_START_PAGE || state == STORE_STATE_STORE_START || state == STORE_STATE_STORE_LAST;
    if (Payable(m_shop)) {
        if (state == STORE_STATE_CHECKOUT) {
            if (const FrameId checkout = Child(m_frameId, STORE_CHILD_CHECKOUT))
                FrameSendMessage(checkout, STORE_PAGE_MSG_FILL_LOGIN, nullptr, nullptr);
        } else if (catalogue) {
            if (nav)
                FrameSendMessage(nav, STORE_NAV_MSG_GLOW, reinterpret_cast<void *>(1), nullptr);
            if (m_accountStatus == STATUS_LINKED)
                SetNext(STORE_STATE_CHECKOUT);
            else {
                AskLoginAgain();
                SetNext(STORE_STATE_LINK_CHOICE);
            }
        }
        return;
    }
    if (state == STORE_STATE_CHECKOUT) {
        // An empty cart leaves the checkout page, while a cart with a zero count stays so that the
        // count can be corrected. The call to itself happens only on a store page, which is not
        // the checkout state, so it goes one level deep.
        if (!m_shop.cartCount) {
            m_state.GoBack();
            StoreApplyState();
            const unsigned now = State();
            if (now == STORE_STATE_STORE_START || now == STORE_STATE_STORE_LAST)
                StoreRefreshCheckout();
        }
        if (const FrameId checkout = Child(m_frameId, STORE_CHILD_CHECKOUT))
            FrameSendMessage(checkout, STORE_PAGE_MSG_FILL_LOGIN, nullptr, nullptr);
        ClearNext();
        if (const FrameId n = Child(m_frameId, STORE_CHILD_NAV_BAR))
            FrameSendMessage(n, STORE_NAV_MSG_GLOW, nullptr, nullptr);
    } else if (catalogue) {
        ClearNext();
        if (nav)
            FrameSendMessage(nav, STORE_NAV_MSG_GLOW, nullptr, nullptr);
    }
}

// The cart may have changed since the store page was last shown, so its next state and glow are
// worked out again.
void StoreInstance::StoreGoBack() {
    m_state.GoBack();
    StoreApplyState();
    const unsigned state = State();
    if (state == STORE_STATE_STORE_START || state == STORE_STATE_STORE_LAST)
        StoreRefreshCheckout();
}

// Leaves the promotion by its back state and a store page by replacing it with the start page. In
// other states the press has no effect, so the logo cannot abandon a payment or an account form.
void StoreInstance::StoreGoHome() {
    const unsigned state = State();
    if (state == STORE_STATE_PROMO)
        StoreGoBack();
    else if (state == STORE_STATE_STORE_START || state == STORE_STATE_STORE_LAST)
        ReplaceState(STORE_STATE_START_PAGE);
}

// Several paths lead here, and the flag keeps a second one from starting another fade or notifying
// the parent twice. The parent is told at once, while the frame is still fading out and is
// destroyed at the end of the fade.
void StoreInstance::StoreClose() {
    if (m_closing)
        return;
    m_closing = true;
    FrameEnable(m_frameId, false);
    FrameFade(m_frameId, 1, 0, FADE_SECONDS, FRAME_FADE_DESTROY);
    FrameNotifyParent(m_frameId, STORE_NOTIFY_CLOSED, 0, nullptr);
}

void StoreInstance::ShowWait(int32_t child, uint32_t style) {
    DestroyChild(m_frameId, child);
    const FrameId wait = FrameCreate(m_frameId, style, child, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_PLEASE_WAIT)), nullptr);
    if (FrameIsValid(wait))
        FrameAddClass(wait, UiCtlDlgProc, 0);
}

// The child id picks the handler: StoreOnChildNotify uses it to decide what dismissing the dialog
// or trying again does. An error that needs different handling needs its own id.
void StoreInstance::ShowError(int32_t child, uint32_t replyId, const void * record) {
    DestroyChild(m_frameId, child);
    UiCreateErrorFrame(m_frameId, child, replyId, record);
}

// Also serves as the retry, so an earlier wait dialog is removed first. Cancelling the dialog
// closes the store, and OnStatusReply removes it when an answer comes.
void StoreInstance::StoreRequestOpen() {
    DestroyChild(m_frameId, STORE_CHILD_OPEN_WAIT);
    FrameCreate(m_frameId, 0, STORE_CHILD_OPEN_WAIT, DlgNetCancelProc, nullptr, nullptr);
    GcStoreOpen(m_openArgument);
}

void StoreInstance::RequestItems() {
    if (m_accountStatus == STATUS_NONE)
        GcStoreRequestItemsUnlinked();
    else
        GcStoreRequestItems();
}

// The link page fills in the record; without that page the texts stay empty. Both are ended by
// force before they are used. The record is zeroed once the request has been made, so a retry has
// to ask the page again. The awaiting status makes the next item list lead to payment.
void StoreInstance::StoreSendLogin() {
    FrameEnable(m_frameId, false);
    StoreLoginRecord record;
    MemZero(&record, sizeof(record));
    if (const FrameId link = Child(m_frameId, STORE_CHILD_LINK_EXISTING))
        FrameSendMessage(link, STORE_PAGE_MSG_FILL_LOGIN, &record, nullptr);
    record.login[std::size(record.login) - 1] = 0;
    record.password[std::size(record.password) - 1] = 0;
    ShowWait(STORE_CHILD_ACCOUNT_WAIT, 0x30);
    GcStoreLogin(record.login, record.password);
    MemZero(&record, sizeof(record));
    m_accountStatus = STATUS_AWAITING;
}

// The account record's texts, each ended within its buffer.
template <size_t N>
const wchar_t * Ended (wchar_t (&text)[N]) {
    // Ends the text at the last element even if the page filled the whole buffer, at the price of
    // its last character. Taking the array by reference gives its true length, and a plain pointer
    // does not compile.
    text[N - 1] = 0;
    return text;
}

void StoreInstance::StoreSendCreateAccount() {
    FrameEnable(m_frameId, false);
    StoreAccountRecord * record = static_cast<StoreAccountRecord *>(ALLOCZERO(sizeof(StoreAccountRecord)));
    // The two pages answer the same message and each adds its own part to one record. Fields that
    // neither page fills in stay zero from the allocation.
    if (const FrameId page = Child(m_frameId, STORE_CHILD_CREATE_NEW))
        FrameSendMessage(page, STORE_PAGE_MSG_FILL, record, nullptr);
    if (const FrameId page = Child(m_frameId, STORE_CHILD_CREATE_LOGIN))
        FrameSendMessage(page, STORE_PAGE_MSG_FILL, record, nullptr);
    ShowWait(STORE_CHILD_ACCOUNT_WAIT, 0x8030);
    // The texts point into the record, so the record must exist until the request has been made.
    // Only then is it zeroed and freed, in that order.
    GcStoreAccountData data = {};
    data.birthYear = record->birthYear;
    data.birthMonth = record->birthMonth;
    data.birthDay = record->birthDay;
    data.choice = record->choice;
    data.offers = record->offers;
    data.login = Ended(record->login);
    data.password = Ended(record->password);
    data.textA = Ended(record->textA);
    data.textB = Ended(record->textB);
    data.firstName = Ended(record->firstName);
    data.lastName = Ended(record->lastName);
    data.address1 = Ended(record->address1);
    data.address2 = Ended(record->address2);
    data.city = Ended(record->city);
    data.state = Ended(record->state);
    data.province = Ended(record->province);
    data.country = Ended(record->country);
    data.extra = Ended(record->extra);
    data.postal = Ended(record->postal);
    data.phone = Ended(record->phone);
    data.email = Ended(record->email);
    GcStoreCreateAccount(data);
    MemZero(record, sizeof(*record));
    FREE(record);
    m_accountStatus = STATUS_AWAITING;
}

// Follows the same steps as the account creation, but leaves the account status alone because the
// answer is a purchase reply. The screen stays on the checkout page until that reply arrives.
void StoreInstance::StoreSendBilling() {
    FrameEnable(m_frameId, false);
    StoreBillingRecord * record = static_cast<StoreBillingRecord *>(ALLOCZERO(sizeof(StoreBillingRecord)));
    if (const FrameId page = Child(m_frameId, STORE_CHILD_CHECKOUT))
        FrameSendMessage(page, STORE_PAGE_MSG_FILL, record, nullptr);
    ShowWait(STORE_CHILD_PURCHASE_WAIT, 0x30);
    GcStoreBillingData data = {};
    data.cardKind = record->cardKind;
    data.issue = record->issue;
    data.startMonth = record->startMonth;
    data.startYear = record->startYear;
    data.name = Ended(record->name);
    data.address = Ended(record->address);
    data.city = Ended(record->city);
    data.state = Ended(record->state);
    data.country = Ended(record->country);
    data.cardNumber = Ended(record->cardNumber);
    data.postal = Ended(record->postal);
    data.expiry = Ended(record->expiry);
    data.province = Ended(record->province);
    data.countryText = Ended(record->countryText);
    data.kind12a = Ended(record->kind12a);
    data.kind12b = Ended(record->kind12b);
    data.kind12c = Ended(record->kind12c);
    data.securityCode = Ended(record->securityCode);
    // The count comes from the page and is held to the number of store products before the ids and
    // counts are passed on.
    const unsigned count = record->count < CONST_STORE_ITEMS ? record->count : CONST_STORE_ITEMS;
    GcStoreBilling(count, record->serverIds, record->counts, data);
    MemZero(record, sizeof(*record));
    FREE(record);
}

// The product arrives as a plain number in a broadcast, so it is checked before it is stored. A
// linked account goes straight to the phone page. Any other goes through the link page, and the
// phone mode set here makes OnItemsReply continue to the phone page after the login.
void StoreInstance::BuyDirect(uint32_t product) {
    if (product >= CONST_STORE_ITEMS) {
        LogMsg(1, "Store: no product %u to pay by phone", product);
        return;
    }
    // The shop names the product (StoreShopPayByPhone sent this).
    m_shop.phoneProduct = product;
    m_phoneMode = 1;
    // On the phone page already: the page starts over for the product.
    if (State() == STORE_STATE_PHONE)
        return;
    if (m_accountStatus == STATUS_LINKED)
        SetNext(STORE_STATE_PHONE);
    else {
        AskLoginAgain();
        SetNext(STORE_STATE_LINK_CHOICE);
    }
    GoNext();
}

// The store states are consecutive, one per category, so the check on the category also keeps the
// sum below in range. Category 0 is STORE_STATE_STORE_START.
void StoreInstance::ShowCategory(unsigned category) {
    if (category >= CONST_STORE_CATEGORIES) {
        LogMsg(1, "Store: no category %u", category);
        return;
    }
    // The promotion is left first without applying, so that the replacement below acts on the page
    // beneath it and the frames change once.
    if (State() == STORE_STATE_PROMO)
        m_state.GoBack();
    ReplaceState(STORE_STATE_STORE_START + category);
    StoreRefreshCheckout();
    FrameBroadcast(STORE_MSG_CATEGORY_SHOWN, reinterpret_cast<void *>((uintptr_t)category), nullptr);
}

void StoreInstance::ShowPromo() {
    // The back state is set by hand so that leaving the promotion leads to the start page,
    // whatever page was open before.
    m_state.SetState(STORE_STATE_PROMO);
    m_state.SetBackStateOf(STORE_STATE_PROMO, STORE_STATE_START_PAGE);
    StoreApplyState();
}

// A reply's record when it holds at least the bytes of T, else null.
template <class T>
const T * RecordOf (const ServerReplyMsg & m) {
    // A longer record is accepted and its extra bytes are ignored. A null result covers a missing
    // and a short record alike, and the callers treat both as a server error.
    if (!m.data || m.bytes < sizeof(T)) {
        LogMsg(1, "Store: reply %u of %u bytes is shorter than its %u", m.code, m.bytes, (unsigned)sizeof(T));
        return nullptr;
    }
    return static_cast<const T *>(m.data);
}

// Stands in for a record when the reply has none that can be used. It has a lasting address
// because error dialogs are given a pointer.
const uint32_t s_serverError = GC_STORE_RESULT_SERVER;

// One reply answers the open, the login and the account creation, so both wait dialogs are
// removed. The account status tells them apart: after a login it stays awaiting here, so that
// OnItemsReply can still see it. A reply without an account still gets an item list, through the
// unlinked request, and so the store can be browsed.
void StoreInstance::OnStatusReply(const ServerReplyMsg & m) {
    DestroyChild(m_frameId, STORE_CHILD_OPEN_WAIT);
    DestroyChild(m_frameId, STORE_CHILD_ACCOUNT_WAIT);
    const uint32_t * record = RecordOf<uint32_t>(m);
    const uint32_t error = record ? *record : GC_STORE_RESULT_SERVER;
    switch (error) {
        case 0:
            GcStoreRequestItems();
            if (m_accountStatus != STATUS_AWAITING)
                m_accountStatus = STATUS_LINKED;
            break;
        case GC_STORE_RESULT_NO_ACCOUNT:
            GcStoreRequestItemsUnlinked();
            m_accountStatus = STATUS_NONE;
            break;
        case GC_STORE_RESULT_UNAVAILABLE:
            ShowError(STORE_CHILD_ERROR_UNAVAILABLE, GC_STORE_REPLY_STATUS, record);
            break;
        default:
            // A login or creation that failed leaves no account awaited.
            if (m_accountStatus == STATUS_AWAITING)
                m_accountStatus = STATUS_NONE;
            ShowError(STORE_CHILD_ERROR_STATUS, GC_STORE_REPLY_STATUS, record ? record : &s_serverError);
            break;
    }
}

void StoreInstance::OnItemsReply(const ServerReplyMsg & m) {
    const ShopItemsReply * reply = RecordOf<ShopItemsReply>(m);
    if (reply && reply->error) {
        ShowError(STORE_CHILD_ERROR_ITEMS, GC_STORE_REPLY_ITEMS, reply);
        return;
    }
    // A list outside its limits is the server's error, as one it reported.
    if (!reply || !StoreShopSetPrices(&m_shop, *reply)) {
        ShowError(STORE_CHILD_ERROR_ITEMS, GC_STORE_REPLY_ITEMS, &s_serverError);
        return;
    }
    // Set before any state is applied, since PreDraw requests no files without it. From here on a
    // dismissed status error returns to the page instead of closing the store.
    m_haveItems = true;
    if (m_accountStatus == STATUS_AWAITING) {
        const unsigned s = m_phoneMode ? STORE_STATE_PHONE : STORE_STATE_CHECKOUT;
        // After a login the payment page takes the place of the link page, and it is entered
        // directly if it cannot be replaced. Its back state becomes the start page, so going back
        // does not return to the login form.
        if (!m_state.ReplaceState(s))
            m_state.SetState(s);
        m_state.SetBackStateOf(s, STORE_STATE_START_PAGE);
        StoreApplyState();
        m_accountStatus = STATUS_LINKED;
    } else if (!m_state.ReplaceState(STORE_STATE_START_PAGE))
        StoreApplyState();
    else
        StoreApplyState();
    // Runs after the start page has been applied, so the promotion opens on top of it. The
    // broadcast comes back to this screen through its own subscription.
    if (m_showPromo == 1) {
        m_showPromo = 0;
        FrameBroadcast(STORE_MSG_SHOW_PROMO, nullptr, nullptr);
    }
    // Ends the disabled time that began when a login or an account creation was sent.
    FrameEnable(m_frameId, true);
    StoreRefreshCheckout();
}

// Card and phone purchases end here alike. On failure the frame stays disabled until the error
// dialog is answered, and on success it is enabled here.
void StoreInstance::OnPurchaseReply(const ServerReplyMsg & m) {
    DestroyChild(m_frameId, STORE_CHILD_PURCHASE_WAIT);
    const ShopPurchaseReply * reply = RecordOf<ShopPurchaseReply>(m);
    uintptr_t result = 0;
    // The currency is checked against the number of currencies only when the reply reports no
    // error. A value out of range turns the reply into a server error, so neither the confirmation
    // page nor the shop sees it.
    if (reply && !reply->error && reply->currency >= NET_SHOP_CURS) {
        LogMsg(1, "Store: purchase reply with currency %u", reply->currency);
        reply = nullptr;
    }
    if (!reply)
        ShowError(STORE_CHILD_ERROR_PURCHASE, GC_STORE_REPLY_PURCHASE, &s_serverError);
    else if (reply->error)
        ShowError(STORE_CHILD_ERROR_PURCHASE, GC_STORE_REPLY_PURCHASE, reply);
    else {
        // Applying the state creates the confirmation page, which has to exist before it can be
        // sent the reply.
        ReplaceState(STORE_STATE_CONFIRM);
        SetNext(STORE_STATES);
        if (const FrameId confirm = Child(m_frameId, STORE_CHILD_CONFIRM))
            FrameSendMessage(confirm, STORE_PAGE_MSG_FILL, const_cast<ShopPurchaseReply *>(reply), nullptr);
        StoreShopMarkPaid(&m_shop, *reply);
        FrameEnable(m_frameId, true);
        result = 1;
    }
    // Broadcast on both outcomes, with 1 for a completed purchase and 0 for a failed one, so that
    // listeners also learn of a failure.
    FrameBroadcast(STORE_MSG_PURCHASE_DONE, reinterpret_cast<void *>(result), nullptr);
}

void StoreInstance::StoreOnServerReply(const ServerReplyMsg & m) {
    switch (m.code) {
        case GC_STORE_REPLY_STATUS:
            OnStatusReply(m);
            break;
        case GC_STORE_REPLY_ITEMS:
            OnItemsReply(m);
            break;
        case GC_STORE_REPLY_PURCHASE:
        case GC_STORE_REPLY_PHONE_PURCHASE:
            OnPurchaseReply(m);
            break;
        default:
            break;
    }
}

// The page buttons' presses (the logo and the promotion go home).
void StoreInstance::OnButtonPressed(int32_t childId) {
    switch (childId) {
        case STORE_CHILD_BTN_CANCEL:
        case STORE_CHILD_BTN_PREV:
            StoreGoBack();
            UiPlayClickSound();
            break;
        case STORE_CHILD_BTN_NEXT:
            // The marker STORE_STATES lies outside this range, so a press on a page that is merely
            // complete does not try to enter it. The checkout, account and login buttons send a
            // request instead, and their state changes when the reply comes.
            if (m_state.GetNextState() >= 0 && m_state.GetNextState() < (int)STORE_STATES) {
                GoNext();
                UiPlayClickSound();
            }
            break;
        case STORE_CHILD_BTN_SHOP_PREV:
            ReplaceState(STORE_STATE_START_PAGE);
            UiPlayClickSound();
            break;
        case STORE_CHILD_CHECKOUT_NEXT:
            StoreSendBilling();
            UiPlayClickSound();
            break;
        case STORE_CHILD_NEW_NEXT:
            StoreSendCreateAccount();
            UiPlayClickSound();
            break;
        case STORE_CHILD_LOGIN_NEXT:
            StoreSendLogin();
            UiPlayClickSound();
            break;
        case STORE_CHILD_LOGO:
        case STORE_CHILD_PROMO:
            StoreGoHome();
            break;
        default:
            break;
    }
}

// The checkout page's input complete or not (6), or the page timed out
// (7): it fades and the inactivity notice shows.
void StoreInstance::OnCheckoutNotify(const FrameNotify & n) {
    // A non-zero value means complete input. It sets the marker as next state, which is what
    // enables the checkout's next button; -1 disables it again.
    if (n.notifyId == 6) {
        SetNext(n.value ? (int)STORE_STATES : -1);
        return;
    }
    if (n.notifyId != 7)
        return;
    if (const FrameId checkout = Child(m_frameId, STORE_CHILD_CHECKOUT))
        FrameFade(checkout, 1, 0, FADE_SECONDS, 0);
    DestroyChild(m_frameId, STORE_CHILD_INACTIVITY);
    const FrameId notice = FrameCreate(m_frameId, 0x88030, STORE_CHILD_INACTIVITY, UiCtlDlgMsgProc, const_cast<wchar_t *>(TextEncode(TEXT_INACTIVE)), nullptr);
    if (FrameIsValid(notice)) {
        FrameAddClass(notice, UiCtlDlgProc, 0);
        FrameSendMessage(notice, DLG_MSG_MSG_SET_OK_TEXT, const_cast<wchar_t *>(TextEncode(UI_TEXT_OK)), nullptr);
    }
}

// The confirmation closes the store (6), or starts again on an empty cart
// at the start page (7).
void StoreInstance::OnConfirmNotify(const FrameNotify & n) {
    if (n.notifyId == 6) {
        StoreClose();
        return;
    }
    if (n.notifyId != 7)
        return;
    // The paid cart is emptied before the start page is applied. The old next state of that page
    // led towards payment and is cleared with it, and a store page that already exists is told to
    // refill itself.
    StoreShopClear(&m_shop);
    m_state.SetState(STORE_STATE_START_PAGE);
    m_state.SetNextStateOf(STORE_STATE_START_PAGE, -1);
    StoreApplyState();
    if (const FrameId display = Child(m_frameId, STORE_CHILD_STORE))
        FrameSendMessage(display, STORE_PAGE_MSG_FILL, nullptr, nullptr);
}

// The link page's choice: a new account, or the log-in of an existing one
// (complete or not).
void StoreInstance::OnLinkExistingNotify(const FrameNotify & n) {
    // Notification 7 is the choice between the two options, where value 0 means a new account.
    // Notification 6 reports the login fields, and its value is stored. Choosing the existing
    // account again carries no such report, so the stored value decides whether the next button is
    // enabled.
    if (n.notifyId == 7 && n.value == 0) {
        ReplaceState(STORE_STATE_LINK_CHOICE);
        SetNext(STORE_STATE_CREATE_NEW);
    } else if (n.notifyId == 7 || n.notifyId == 6) {
        if (n.notifyId == 6)
            m_loginComplete = n.value;
        ReplaceState(STORE_STATE_LINK_LOGIN);
        SetNext(m_loginComplete ? (int)STORE_STATES : -1);
    }
}

// The cart's checkout: to the checkout page once the account is linked,
// else to the link's choice first.
void StoreInstance::GoToCheckout() {
    // The cart pays by card, so a phone mode left from an earlier direct purchase must not decide
    // the page after the login.
    m_phoneMode = 0;
    if (m_accountStatus == STATUS_LINKED) {
        SetNext(STORE_STATE_CHECKOUT);
        GoNext();
        if (const FrameId checkout = Child(m_frameId, STORE_CHILD_CHECKOUT))
            FrameSendMessage(checkout, STORE_PAGE_MSG_FILL_LOGIN, nullptr, nullptr);
    } else {
        m_loginComplete = 0;
        SetNext(STORE_STATE_LINK_CHOICE);
        GoNext();
    }
}

// The close button: a cart with items asks first.
void StoreInstance::AskToClose() {
    if (!m_shop.cartCount) {
        StoreClose();
        return;
    }
    DestroyChild(m_frameId, STORE_CHILD_CLOSE_QUESTION);
    const FrameId q = FrameCreate(m_frameId, 0x254030, STORE_CHILD_CLOSE_QUESTION, UiCtlDlgMsgProc, const_cast<wchar_t *>(TextEncode(TEXT_CLOSE_QUESTION)), nullptr);
    if (FrameIsValid(q)) {
        FrameAddClass(q, UiCtlDlgProc, 0);
        FrameSendMessage(q, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(25)), nullptr);
        FrameSendMessage(q, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(26)), nullptr);
    }
}

// The store page asks where the cart's button is, in its own coordinates.
void StoreInstance::GiveCartRect(const FrameNotify & n) {
    const FrameId nav = Child(m_frameId, STORE_CHILD_NAV_BAR);
    if (!nav)
        return;
    MathRect cart = {};
    FrameSendMessage(nav, STORE_NAV_MSG_CART_RECT, nullptr, &cart);
    MathVec2 pos;
    // Only the corner is mapped and the size is carried over, which holds as long as the two
    // frames are not scaled differently. If the cart spans 10 to 42 across and its left edge maps
    // to 110, the result spans 110 to 142. The result is written through the notification's
    // parameter, which the caller has checked for null.
    FrameMapPoint(&pos, nav, { cart.x0, cart.y0 }, n.frameId);
    *static_cast<MathRect *>(n.param) = { pos.x, pos.y, pos.x + (cart.x1 - cart.x0), pos.y + (cart.y1 - cart.y0) };
}

// Yes to the close question: the cart is emptied and the close goes on.
void StoreInstance::CloseAnswered() {
    // The cart has to be empty before the navigation bar is told to close again: AskToClose then
    // finds no items and closes without putting the question a second time.
    StoreShopClear(&m_shop);
    if (const FrameId nav = Child(m_frameId, STORE_CHILD_NAV_BAR))
        FrameSendMessage(nav, STORE_NAV_MSG_CLOSE_AGAIN, nullptr, nullptr);
    else
        StoreClose();
}

// The account status's error dismissed (the store closes before the
// first item list) or tried again.
void StoreInstance::OnStatusErrorNotify(const FrameNotify & n, unsigned state) {
    if (n.notifyId == UI_DIALOG_NOTIFY_OK) {
        // Before the first item list there is no page to return to.
        if (!m_haveItems || state == STORE_STATE_LINK_CHOICE || state == STORE_STATE_LINK_LOGIN)
            StoreClose();
        else
            FrameEnable(m_frameId, true);
    } else if (n.notifyId == UI_DIALOG_NOTIFY_SECOND) {
        // What is tried again depends on the page. The state machine starts at the link choice, so
        // that state without an item list means that the open itself failed.
        if (state == STORE_STATE_CREATE_LOGIN) {
            // The passwords went with the first try: once typed
            // again, the next button sends the account.
            if (m_state.GetNextState() == (int)STORE_STATES)
                StoreSendCreateAccount();
            else
                FrameEnable(m_frameId, true);
        } else if (state == STORE_STATE_LINK_CHOICE && !m_haveItems) // only the open itself is retried
            StoreRequestOpen();
        else if (state == STORE_STATE_LINK_LOGIN)
            StoreSendLogin();
    }
}

// The purchase's error dismissed or tried again.
void StoreInstance::OnPurchaseErrorNotify(const FrameNotify & n, unsigned state) {
    if (n.notifyId == UI_DIALOG_NOTIFY_OK) {
        FrameEnable(m_frameId, true);
        return;
    }
    if (n.notifyId != UI_DIALOG_NOTIFY_SECOND)
        return;
    // A failed phone payment is tried again from the phone page, never as
    // a card order. A card order goes again only while the page's input is
    // complete: the number and security code left with the first try and
    // are to be typed again.
    if (m_phoneMode) {
        if (state != STORE_STATE_PHONE)
            ReplaceState(STORE_STATE_PHONE);
        FrameEnable(m_frameId, true);
    } else if (state == STORE_STATE_CHECKOUT && m_state.GetNextState() == (int)STORE_STATES)
        StoreSendBilling();
    else
        FrameEnable(m_frameId, true);
}

// The state is read once, before a handler can change it. Hidden pages keep their frames, so
// reports from the checkout and the two account pages count only in their own state; a late one
// would otherwise set the next state of a different page.
void StoreInstance::StoreOnChildNotify(const FrameNotify & n) {
    const unsigned state = State();
    switch (n.childId) {
        case STORE_CHILD_BTN_CANCEL:
        case STORE_CHILD_BTN_PREV:
        case STORE_CHILD_BTN_NEXT:
        case STORE_CHILD_BTN_SHOP_PREV:
        case STORE_CHILD_CHECKOUT_NEXT:
        case STORE_CHILD_NEW_NEXT:
        case STORE_CHILD_LOGIN_NEXT:
        case STORE_CHILD_LOGO:
        case STORE_CHILD_PROMO:
            if (n.notifyId == 6)
                OnButtonPressed(n.childId);
            break;
        case STORE_CHILD_CHECKOUT:
            if (state == STORE_STATE_CHECKOUT)
                OnCheckoutNotify(n);
            break;
        case STORE_CHILD_CONFIRM:
            OnConfirmNotify(n);
            break;
        case STORE_CHILD_CREATE_LOGIN:
            if (n.notifyId == 6 && state == STORE_STATE_CREATE_LOGIN)
                SetNext(n.value ? (int)STORE_STATES : -1);
            break;
        case STORE_CHILD_CREATE_NEW:
            // Here the next state is a real one: the complete details lead on to the login page,
            // and the request is sent from there.
            if (n.notifyId == 6 && state == STORE_STATE_CREATE_NEW)
                SetNext(n.value ? (int)STORE_STATE_CREATE_LOGIN : -1);
            break;
        case STORE_CHILD_LINK_EXISTING:
            OnLinkExistingNotify(n);
            break;
        case STORE_CHILD_PHONE_PAYMENT:
            if (n.notifyId == 6) {
                // The phone page is left before the error shows, so dismissing the error returns
                // to the page before it.
                StoreGoBack();
                ShowError(STORE_CHILD_ERROR_PHONE, GC_STORE_REPLY_PHONE_INFO, n.param ? n.param : &s_serverError);
            }
            break;
        case STORE_CHILD_NAV_BAR:
            if (n.notifyId == STORE_NAV_NOTIFY_CHECKOUT)
                GoToCheckout();
            else if (n.notifyId == STORE_NAV_NOTIFY_CLOSE)
                AskToClose();
            break;
        case STORE_CHILD_STORE:
            if (n.notifyId == 6 && n.param)
                GiveCartRect(n);
            break;
        case STORE_CHILD_CLOSE_QUESTION:
            if (n.notifyId == DLG_MSG_NOTIFY_YES)
                CloseAnswered();
            break;
        case STORE_CHILD_OPEN_WAIT:
            if (n.notifyId == DLG_NET_CANCEL_NOTIFY)
                StoreClose();
            break;
        case STORE_CHILD_INACTIVITY:
            if (n.notifyId == DLG_MSG_NOTIFY_OK)
                StoreClose();
            break;
        case STORE_CHILD_ERROR_STATUS:
            OnStatusErrorNotify(n, state);
            break;
        case STORE_CHILD_ERROR_ITEMS:
            // Without a valid list there is nothing to sell, so dismissing this error closes the
            // store. Trying again picks the linked or the unlinked request by the account status.
            if (n.notifyId == UI_DIALOG_NOTIFY_OK)
                StoreClose();
            else if (n.notifyId == UI_DIALOG_NOTIFY_SECOND)
                RequestItems();
            break;
        case STORE_CHILD_ERROR_PURCHASE:
            OnPurchaseErrorNotify(n, state);
            break;
        case STORE_CHILD_ERROR_UNAVAILABLE:
            // A store that never opened has nothing to enable: it closes.
            if (n.notifyId == UI_DIALOG_NOTIFY_OK) {
                if (m_haveItems)
                    FrameEnable(m_frameId, true);
                else
                    StoreClose();
            }
            break;
        default:
            break;
    }
}

// The backdrop.

void StoreInstance::StoreUpdateBackdrop() {
    const StoreBackdrop look = StoreGetBackdrop(State(), m_backdropProduct);
    // Looks without music of their own give 0, and then the current music plays on. Leaving a
    // product for a page without a look does not interrupt it.
    if (look.music) {
        SndSetMusicState(4, (int32_t)look.music);
        m_music = look.music;
    }
    for (unsigned c = 0; c < 3; ++c)
        m_color.target[c] = look.color[c];
    // One model gets target 1 and the others 0, so the old model fades out while the new one fades
    // in.
    for (unsigned k = 0; k < MODELS; ++k)
        m_alpha[k].target = k == look.model ? 1.0f : 0.0f;
    m_backdropModel = look.model;
}

void StoreInstance::OnTick(const FrameMsgTick & m) {
    const float dt = m.smoothed;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // steps. A bad step would enter the springs' values and stay there.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    MathSpringUpdate3(&m_color, dt);
    for (AlphaSpring & a : m_alpha)
        AlphaSpringUpdate(&a, dt);
}

void StoreInstance::BuildOverlay(const FrameMsgUpdateContent & m) {
    // The old overlay goes before the tests below, so the promotion and the start page are left
    // without one.
    CloseOverlay();
    const unsigned state = State();
    if (state == STORE_STATE_PROMO || state == STORE_STATE_START_PAGE)
        return;
    const float margin = state == STORE_STATE_STORE_START || state == STORE_STATE_STORE_LAST ? OVERLAY_MARGIN : 0;
    const float height = m.rect.y1 - m.rect.y0;
    // The overlay's height as a share of the frame's, with the margin left free on the store
    // pages. A frame 700 high gives 1 - 105 / 700 = 0.85. An empty frame gives 1 and avoids the
    // division.
    const float h = height > 0 ? 1 - margin / height : 1;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(OVERLAY_ART, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 0x30);
    if (!texture)
        return;
    const uint32_t texOp = 7, texFlags = 0x192;
    // The store's materials all take the flags 992 and sort first.
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 992, 0);
    HandleClose(texture);
    if (!material)
        return;
    // The texture runs over its whole height between y 0 and y h, so a margin squeezes the picture
    // instead of cutting it off. The two triangles below share the edge from vertex 0 to vertex 3.
    const OverlayVertex vertices[4] = { { 0, 0, 0, 0, 1 }, { 0, h, 0, 0, 0 }, { 1, 0, 0, 1, 1 }, { 1, h, 0, 1, 0 } };
    const uint16_t indices[6] = { 0, 3, 1, 0, 2, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, OVERLAY_FVF, vertices, 6, indices, 0);
    if (geoset) {
        m_overlay = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        HandleClose(geoset);
    }
    // The texture, geoset and material handles are closed here in turn, whether or not the model
    // was made, and m_overlay is the only handle kept.
    HandleClose(material);
    if (m_overlay) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(m_overlay, 0);
    }
}

void StoreInstance::OnPaintLayers(const FrameMsgUpdateContent & m) {
    if (m.invalidLayers & 1)
        BuildOverlay(m);
}

// Requests the files of the pages in view: all categories on the start page and one on a store
// page, where the state's distance from the first store state is the category. Before the item
// list arrives nothing is requested.
void StoreInstance::PreDraw() {
    const unsigned state = State();
    if (!m_haveItems)
        return;
    unsigned first, last;
    if (state == STORE_STATE_START_PAGE) {
        for (unsigned c = 0; c < CONST_STORE_CATEGORIES; ++c) {
            ConstStoreGetCategory(c, &first, &last);
            StoreFilesRequestCategory(first, last);
        }
    } else if (state == STORE_STATE_STORE_START || state == STORE_STATE_STORE_LAST) {
        ConstStoreGetCategory(state - STORE_STATE_STORE_START, &first, &last);
        StoreFilesRequestCategory(first, last);
    }
}

// Drops the fraction and keeps the low eight bits, so 97.8 gives 97, while a value outside 0 to
// 255 wraps: 300 gives 44. Going through a wide integer avoids converting such a float to a byte
// directly. Infinite and NaN values give 0.
uint8_t ColorByte (float c) {
    if (!std::isfinite(c))
        return 0;
    return (uint8_t)((int64_t)c & 0xff);
}

void StoreInstance::Render(const FrameMsgRender & m) {
    // Packs opaque alpha, red, green and blue from the top byte down: the color 4, 16, 97 becomes
    // 0xff041061.
    const uint32_t clear = 0xff000000u | (uint32_t)ColorByte(m_color.position[0]) << 16 | (uint32_t)ColorByte(m_color.position[1]) << 8 | ColorByte(m_color.position[2]);
    FrameSetPerspective(m_frameId, FOV, FAR_PLANE, 0);
    // The camera starts over each frame: the look-at multiplies onto the
    // view in place.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, { -60, 0, 0 }, { 0, 0, 0 }, { 0, 0, -1 });
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceSetViewport(nullptr, m.viewport);
    GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
    TArray<HGrModel> list{ 64 };
    for (unsigned k = 0; k < MODELS; ++k) {
        if (!m_models[k])
            continue;
        // One list serves the models in turn, so it is emptied before ModelUpdate adds the next
        // model's parts.
        list.ArraySetCount(0);
        ModelUpdate(m_models[k], m.time, &list, 0);
        if (!list.Count())
            continue;
        // A fully shown model is still translucent: alpha 1 gives 1 * 0.4 * 255 = 102, so the
        // background color shows through. Hidden models are updated and drawn too, with alpha 0.
        const float a = m_alpha[k].current * 0.4f * 255;
        const uint8_t alpha = std::isfinite(a) ? (uint8_t)((int64_t)a & 0xff) : 0;
        for (unsigned i = 0; i < list.Count(); ++i)
            GrModelSetAlpha(list[i], alpha);
        GrModelBindTransforms(list.Count(), list.Ptr());
        GrDeviceRenderModels(nullptr, list.Count(), list.Ptr(), 0);
        GrDeviceFlush(nullptr);
    }
    if (!m_overlay)
        return;
    // The overlay needs its own projection and view, so both are saved here and restored below in
    // reverse order.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    const MathRect & v = m.viewport;
    const float cx = (v.x0 + v.x1) / 2, cy = (v.y0 + v.y1) / 2;
    // The frustum is centered on the viewport and the translation below moves the corner back. For
    // a viewport from 0 to 800, cx is 400, the frustum spans -400 to 400, and the shift by -400
    // puts x 0 at its left edge.
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { v.x0 - cx, v.y0 - cy, v.x1 - cx, v.y1 - cy }, 1);
    MathVec3 origin = {};
    GrTransformUnproject(&origin, 0, 0, false);
    // The scale comes from an unprojected point; zero would collapse the overlay and a value that
    // is not finite would spoil the matrix, so the scaling is skipped for both.
    if (std::isfinite(origin.z) && origin.z != 0)
        GrTransformScale(GR_TRANSFORM_PROJECTION, origin.z);
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, { -cx, -cy, 0 });
    GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, 1 });
    GrModelBindTransform(m_overlay);
    GrDeviceRenderModels(nullptr, 1, &m_overlay, 0);
    GrDeviceFlush(nullptr);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
}

// Null while the frame has no instance, so StoreProc tests the result before using it. Messages
// can reach the procedure in that time, the class query among them.
StoreInstance * InstanceOf (const FrameMsgHdr & hdr) {
    return hdr.param && *hdr.param ? static_cast<StoreInstance *>(UiCtlInstance::Ptr(hdr)) : nullptr;
}

} // namespace

// A selected product's look goes before the state's, except on the start page. In a store state
// product 8 gives model 1 with its color and music, while on the start page it gives that page's
// look and music 0. A state out of range falls back to the start page's row instead of reading
// past the table.
StoreBackdrop StoreGetBackdrop (unsigned state, unsigned product) {
    const int look = ProductLookOf(product);
    if (state == STORE_STATE_START_PAGE || look < 0 || product >= CONST_STORE_ITEMS) {
        const StateLook & s = s_stateLooks[state < STORE_STATES ? state : STORE_STATE_START_PAGE];
        return { s.model, { s.color[0], s.color[1], s.color[2] }, 0 };
    }
    const ProductLook & p = s_productLooks[look];
    return { p.model, { p.color[0], p.color[1], p.color[2] }, p.music };
}

// Answers the store's own messages and returns 0 for them. The rest go to UiCtlInstanceProc, which
// leads to the overrides of StoreInstance such as OnCreate and OnTick. Numbers such as a product
// or category arrive in the message pointer itself and must not be followed as addresses.
int32_t StoreProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    StoreInstance * store = InstanceOf(hdr);
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (auto * query = static_cast<FrameClassQuery *>(msg); query && query->baseFlags)
                *query->baseFlags |= 0x80;
            return 0;
        case STORE_SCREEN_MSG_GET_INFO:
            if (store && result)
                store->GetInfo(static_cast<StoreScreenInfo *>(result));
            return 0;
        case FRAME_MSG_RENDER:
            if (store && msg)
                store->Render(*static_cast<const FrameMsgRender *>(msg));
            return 0;
        case FRAME_MSG_PRE_DRAW:
            if (store)
                store->PreDraw();
            return 0;
        case UI_MSG_STORE_CLOSE:
            if (store)
                store->StoreClose();
            return 0;
        case STORE_MSG_ITEM_ADDED:
        case STORE_MSG_ITEM_REMOVED:
        case STORE_MSG_COUNT_CHANGED:
            if (store)
                store->StoreRefreshCheckout();
            return 0;
        case STORE_MSG_GET_SHOP:
            // Hands out the live shop and not a copy. It is part of the instance, so the pointer
            // must not be kept beyond the life of the screen.
            if (store && result)
                *static_cast<StoreShop **>(result) = &store->m_shop;
            return 0;
        case STORE_MSG_GET_CATEGORY:
            if (store && result) {
                const unsigned state = store->State();
                // The question makes sense only on a store page, since in another state the
                // subtraction below would give a number that is no category.
                ASSERT(state >= STORE_STATE_STORE_START && "currentState >= STORE_STATE_STORE_START");
                ASSERT(state <= STORE_STATE_STORE_LAST && "currentState <= STORE_STATE_STORE_LAST");
                *static_cast<uint32_t *>(result) = state - STORE_STATE_STORE_START;
            }
            return 0;
        case STORE_MSG_SELECT_ITEM:
            if (store) {
                store->m_backdropProduct = (uint32_t) reinterpret_cast<uintptr_t>(msg);
                store->StoreUpdateBackdrop();
            }
            return 0;
        case STORE_MSG_BUY_DIRECT:
            if (store)
                store->BuyDirect((uint32_t) reinterpret_cast<uintptr_t>(msg));
            return 0;
        case STORE_MSG_PHONE_SUBMITTED:
            if (store) {
                // The phone page sends its own request, so the screen only locks itself and shows
                // the wait dialog, as it does for a card order. OnPurchaseReply removes the
                // dialog.
                FrameEnable(hdr.frameId, false);
                store->ShowWait(STORE_CHILD_PURCHASE_WAIT, 0x30);
            }
            return 0;
        case STORE_MSG_SHOW_CATEGORY:
            if (store)
                store->ShowCategory((unsigned)reinterpret_cast<uintptr_t>(msg));
            return 0;
        case STORE_MSG_SHOW_PROMO:
            if (store)
                store->ShowPromo();
            return 0;
        default:
            break;
    }
    return UiCtlInstanceProc<StoreInstance>(hdr, msg, result);
}

bool StoreGetScreenInfo (FrameId frameId, StoreScreenInfo * info) {
    // The class is checked because the message id is private to this procedure and another kind of
    // frame would not know it. True means that the frame is a store screen; if it has no instance
    // yet, the info comes back zeroed.
    if (!FrameIsValid(frameId) || !FrameHasClass(frameId, StoreProc))
        return false;
    *info = {};
    FrameSendMessage(frameId, STORE_SCREEN_MSG_GET_INFO, nullptr, info);
    return true;
}
