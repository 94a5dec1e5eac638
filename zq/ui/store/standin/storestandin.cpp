// The store pages not part of the program yet.
#include "zq/ui/store/standin/storestandin.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

struct Card {
    uint32_t kind;
    wchar_t name[64];
    wchar_t number[64];
    wchar_t security[6];
    wchar_t expiry[64];
} s_card;
bool s_haveCard;

StoreShop * GetShop () {
    StoreShop * shop = nullptr;
    FrameBroadcast(STORE_MSG_GET_SHOP, nullptr, &shop);
    return shop;
}

int32_t Empty (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

} // namespace

void StoreStandinSetCard (uint32_t cardKind, const wchar_t name[], const wchar_t cardNumber[], const wchar_t securityCode[], const wchar_t expiry[]) {
    s_card.kind = cardKind;
    StrCopy(s_card.name, name ? name : L"", 64);
    StrCopy(s_card.number, cardNumber ? cardNumber : L"", 64);
    StrCopy(s_card.security, securityCode ? securityCode : L"", 6);
    StrCopy(s_card.expiry, expiry ? expiry : L"", 64);
    s_haveCard = true;
}

int32_t StoreCheckoutProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == STORE_PAGE_MSG_FILL && msg) {
        auto * record = static_cast<StoreBillingRecord *>(msg);
        if (const StoreShop * shop = GetShop()) {
            record->count = shop->cartCount;
            for (unsigned i = 0; i < shop->cartCount && i < CONST_STORE_ITEMS; ++i) {
                record->serverIds[i] = StoreGetServerProductId(shop->cart[i].row->id);
                record->counts[i] = shop->cart[i].count;
            }
        }
        if (s_haveCard) {
            record->cardKind = s_card.kind;
            StrCopy(record->name, s_card.name, 64);
            StrCopy(record->cardNumber, s_card.number, 64);
            StrCopy(record->securityCode, s_card.security, 6);
            StrCopy(record->expiry, s_card.expiry, 64);
            MemZero(&s_card, sizeof(s_card));
            s_haveCard = false;
        }
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t StorePhonePaymentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Empty(hdr, msg, result);
}

int32_t StoreTotalsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return Empty(hdr, msg, result);
}
