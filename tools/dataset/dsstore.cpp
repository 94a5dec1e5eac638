// The store's backdrop in the local data set: its five models, each a box
// round the store's camera, and their pictures, bands of the store's blues
// and violets.
#include "tools/dataset/dsui.h"

#include "engine/gr/writer/grwriter.h"
#include "zq/const/const.h"
#include "zq/ui/store/writer/storeartwriter.h"

#include <set>

bool DsWriteStoreBackdrops (const FDsArtSink & sink) {
    static const uint32_t colors[5][2] = { { 0xff24345cu, 0xff1a2440u }, { 0xff302a52u, 0xff201c3au }, { 0xff2a3a64u, 0xff1c2848u }, { 0xff38305eu, 0xff241f40u }, { 0xff203a52u, 0xff16283au } };
    return StoreArtBackdropFiles(colors, sink);
}

namespace {

// A product's picture: a framed card in the product's own hue, a lighter
// band across its middle and a gold rule under it; the other files of a
// product are the same card in a darker shade.
uint32_t ProductTexel (unsigned product, unsigned file, unsigned w, unsigned h, unsigned x, unsigned y) {
    static const uint32_t hues[] = { 0xff3a5a9a, 0xff6a3a8a, 0xff3a7a6a, 0xff8a5a3a, 0xff5a6a9a, 0xff7a3a5a };
    const uint32_t hue = hues[product % (sizeof(hues) / sizeof(hues[0]))];
    const unsigned edge = x < 3 || y < 3 || x + 3 >= w || y + 3 >= h;
    if (edge)
        return 0xffb8c6e4;
    if (y == h * 2 / 3 || y == h * 2 / 3 + 1)
        return 0xffd8b868;
    const bool band = y > h / 3 && y < h * 2 / 3;
    uint32_t out = 0xff000000u;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        unsigned c = (hue >> shift) & 0xff;
        c = band ? c + (255 - c) / 3 : c;
        c = file ? c * 2 / 3 : c;
        out |= c << shift;
    }
    return out;
}

} // namespace

bool DsWriteStoreProducts (const FDsArtSink & sink) {
    bool ok = true;
    std::set<uint32_t> written;
    for (unsigned p = 0; p < CONST_STORE_ITEMS; ++p) {
        const ConstStoreItem & row = ConstStoreGetItem(p);
        for (unsigned k = 0; k < CONST_STORE_FILES; ++k) {
            const uint32_t id = row.files[k];
            if (!id || !written.insert(id).second)
                continue;
            // The picture 256 by 128 as the details page shows it, the
            // preview and the other files 128 by 128.
            const unsigned w = k == 0 ? 256 : 128, h = 128;
            ok = sink(id, GrWriterArgbTgaFile(w, h, [p, k, w, h] (unsigned x, unsigned y) { return ProductTexel(p, k, w, h, x, y); })) && ok;
        }
    }
    return ok;
}
