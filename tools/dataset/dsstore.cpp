// The store's backdrop in the local data set: its five models, each a box
// round the store's camera, and their pictures, bands of the store's blues
// and violets.
#include "tools/dataset/dsui.h"

#include "zq/ui/store/test/storeartmodels.h"

bool DsWriteStoreBackdrops (const FDsArtSink & sink) {
    static const uint32_t colors[5][2] = { { 0xff24345cu, 0xff1a2440u }, { 0xff302a52u, 0xff201c3au }, { 0xff2a3a64u, 0xff1c2848u }, { 0xff38305eu, 0xff241f40u }, { 0xff203a52u, 0xff16283au } };
    return StoreArtBackdropFiles(colors, sink);
}
