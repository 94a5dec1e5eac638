// Shared by the store's pages: labelled edit fields and the country and
// state lists of the account and checkout pages.
#pragma once

#include "zq/ui/store/store.h"

#include "engine/controls/ctl.h"

// Places a child as FrameMarginsPlace does and tells the size it was
// given (params, when given, carries the input limits).
inline void StorePlaceSized (FrameId frame, uint32_t flags, MathRect * area, MathVec2 * size, FrameMarginsParams * params = nullptr) {
    FrameMarginsParams local = {};
    if (params)
        local = *params;
    FrameMarginsPlace(frame, flags, area, &local);
    if (params)
        *params = local;
    *size = { local.outWidth, local.outHeight };
}

// The height of the taller of a frame's children 0 and 1 (a title beside
// its picture or link), each measured in the space given; 0 without them.
inline float StoreTallerFirstChildren (FrameId frame, float width, float height) {
    float tallest = 0;
    for (int32_t child : { 0, 1 }) {
        MathVec2 size = {};
        if (const FrameId f = FrameGetChild(frame, child))
            FrameMeasure(&size, f, { width, height });
        tallest = MathMax(tallest, size.y);
    }
    return tallest;
}

// The edit box of a labelled edit field.
inline FrameId StoreFieldBox (FrameId field) {
    return field ? FrameGetChild(field, 0) : 0;
}
// A labelled edit with the store's edit filter; limit counts the
// characters.
FrameId StoreFieldCreate (FrameId page, int32_t child, uint32_t frameStyle, uint32_t editStyle, uint32_t label, unsigned limit);
// Copies a field's text, at most chars - 1 characters, terminated.
void StoreFieldGetText (FrameId page, int32_t child, unsigned chars, wchar_t out[]);
bool StoreFieldIsEmpty (FrameId page, int32_t child);
// Wipes a secret field: the text goes and what held it is cleared.
void StoreFieldWipe (FrameId page, int32_t child);

// The selected entry's data, 0 for none.
uint32_t StoreListSelected (FrameId list);
// Countries carry their table index + 1 as data, 0 is "none" ("__");
// states carry theirs + 1.
const wchar_t * StoreCountryCodeOf (uint32_t data);
const wchar_t * StoreStateCodeOf (uint32_t data);
// Fills the lists in the store's order, keeping the chosen code when it is
// listed, else selecting entry fallback.
void StoreFillCountryList (FrameId list, const wchar_t chosen[], uint32_t fallback);
void StoreFillStateList (FrameId list, const wchar_t chosen[], uint32_t fallback);
