// The store pages that are not part of the program yet (the checkout page, the phone
// payment page, the order totals and the product skill list): empty named
// frames that answer the store frame's messages. Their input can be given
// here in their place; each page fills its record once with it and then
// forgets it (zeroed).
#pragma once

#include "zq/ui/store/store.h"

void StoreStandinSetCard (uint32_t cardKind, const wchar_t name[], const wchar_t cardNumber[], const wchar_t securityCode[], const wchar_t expiry[]);
