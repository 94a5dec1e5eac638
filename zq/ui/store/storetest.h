// For the store's tests: the states its screen, pages and controls answer
// through their private messages.
#pragma once

#include "zq/ui/store/store.h"

// The store screen's own state for tests: its state, account status (0 no
// store account, 1 a login or creation awaits its item list, 2 linked) and
// phone mode; false for a frame that is not a store frame.
struct StoreScreenInfo {
    unsigned state;
    int next;
    int back;
    uint32_t accountStatus;
    uint32_t loginComplete;
    uint32_t phoneMode;
    uint32_t showPromo;
    uint32_t backdropProduct;
    unsigned backdropModel; // the model whose alpha moves to 1
    float colorTarget[3];
    float color[3];
    float alpha[5];
    uint32_t music; // the last music parameter set, 0 for none
};
bool StoreGetScreenInfo (FrameId store, StoreScreenInfo * info);

// The tab button's state.
constexpr uint32_t STORE_TAB_MSG_GET_STATE = 73; // result: StoreTabState (for tests)
struct StoreTabState {
    bool glow;
    bool checked;
    unsigned list;
    unsigned image;
    uint32_t labelColor;
    float glowPosition;
    float glowTarget;
};

// The product display's and the product list's views.
struct StoreDisplayInfo {
    int activeView;
    int category;
    int product;
    float listTarget;
    float viewTarget[2];
};
constexpr uint32_t STORE_DISPLAY_MSG_GET_INFO = 71; // result: StoreDisplayInfo (for tests)
struct StoreListInfo {
    int category; // 2: none yet
    int chosen;
    float position;
    float target;
    unsigned rebuilds;
};
constexpr uint32_t STORE_LIST_MSG_GET_INFO = 71; // result: StoreListInfo (for tests)
constexpr uint32_t STORE_LIST_ROW_MSG_GET_PRODUCT = 71; // result: uint32_t, the row's product
constexpr uint32_t STORE_BANNER_MSG_GET_KIND = 70; // result: uint32_t, the banner's kind

// The phone payment page: its chosen method (2: none) and the server id of
// its product (NET_SHOP_ITEMS: none), for tests; its code panels (children
// 2 for method 0, 3 for method 1) answer their language index (0 "GB", 1
// "DE") to STORE_PHONE_MSG_GET_LANGUAGE.
constexpr uint32_t STORE_PHONE_MSG_GET_INFO = 73; // result: StorePhoneInfo
constexpr uint32_t STORE_PHONE_MSG_GET_LANGUAGE = 73; // msg: uint32_t *
struct StorePhoneInfo {
    uint32_t method;
    uint32_t serverId;
};

// The checkout page's flag word (1 address, 2 card, 4 subtotal, 8 cart
// payable; 15 complete) and its card panel's listed payment options with
// the chosen one's kind (0: none).
constexpr uint32_t STORE_CHECKOUT_MSG_GET_FLAGS = 73; // result: uint32_t
constexpr uint32_t STORE_CHECKOUT_MSG_GET_OPTIONS = 73; // to the card panel; msg: StoreCheckoutOptions *
struct StoreCheckoutOptions {
    unsigned count;
    uint32_t kinds[NET_SHOP_CARDS];
    uint32_t chosenKind;
};

// A skill row's two skill ids.
constexpr uint32_t STORE_SKILLROW_MSG_GET_SKILLS = 71; // result: uint32_t[2]

// The account pages' checks: the flags of the new account's details
// (names 1, age 2, address 4, phone 8, e-mail 0x10) and of its login data
// (login 1, password 2, texts 4), for tests.
constexpr uint32_t STORE_ACCOUNT_MSG_GET_FLAGS = 73; // result: uint32_t

// The cart panel's slide (for tests).
constexpr uint32_t STORE_NAV_MSG_GET_INFO = 74; // result: StoreNavInfo
struct StoreNavInfo {
    float panelPosition;
    float panelTarget;
};
