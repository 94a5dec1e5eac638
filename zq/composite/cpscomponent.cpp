// Components: a composite id bound to its geometry and four textures, with
// the colours of its two layers.
#include "zq/composite/cpslocal.h"

namespace {

// Binds a composite id to its geometry file and textures, and draws those textures into a model.
// Set picks the files for the sex and resolution and takes the textures from the cache, possibly
// as placeholders; Refresh swaps the placeholders for full files later, and Apply blits both
// layers with their colours. The pending bits in m_flags link Set to Refresh. A component owns its
// texture handles and colour objects but has no destructor, so Clear has to run before it goes
// away.
constexpr unsigned LAYER1 = 0; // m_color index of layer 1
constexpr unsigned LAYER0 = 1;

// Half size wins over the placeholder flag. The cache makes placeholders for full-size requests
// only, so a half-size component does not become pending.
unsigned CacheFlags (const CompositeComponent & c, bool placeholder) {
    if (c.m_flags & COMPONENT_FLAG_HALF)
        return COMPOSITE_CACHE_HALF;
    return placeholder ? COMPOSITE_CACHE_PLACEHOLDER : 0;
}

// Takes ownership of the new colour and deletes the old one; null just drops it.
void SetColor (CompositeComponent * c, unsigned layer, CCompositeColor * color) {
    delete c->m_color[layer];
    c->m_color[layer] = color;
}

} // namespace

// The flags are rebuilt from nothing, which also forgets the pending bits of the previous id. The
// colours are left as they were, so callers set or clear them afterwards.
void CompositeComponentSet (CompositeComponent * c, unsigned compositeId, unsigned sex, unsigned resolution, bool * pending) {
    const CompositeDataItem & row = CompositeDataGetItem(compositeId);
    c->m_fileBase = sex ? COMPOSITE_FILE_SEX1 : 0;
    c->m_flags = (row.flags & COMPOSITE_FLAG_OVERLAY) ? COMPONENT_FLAG_OVERLAY : 0;
    if (resolution == 1)
        c->m_flags |= COMPONENT_FLAG_HALF;
    const uint32_t * files = row.file + c->m_fileBase;
    // Item parts take a colour on layer 1 only with a mask file, and on layer 0 with a mask file
    // or the row's dye flag; other classes take colours on both.
    if (CompositeItemClass(row) >= COMPOSITE_CLASS_ITEM) {
        if (files[2])
            c->m_flags |= COMPONENT_FLAG_COLOR1;
        if (files[4] || (row.flags & COMPOSITE_FLAG_DYE_LAYER0))
            c->m_flags |= COMPONENT_FLAG_COLOR0;
    } else {
        c->m_flags |= COMPONENT_FLAG_COLOR1 | COMPONENT_FLAG_COLOR0;
    }
    c->m_id = compositeId;
    c->m_geometry = files[0];
    for (unsigned i = 0; i < 4; ++i) {
        if (c->m_texture[i])
            HandleClose(c->m_texture[i]);
        c->m_texture[i] = nullptr;
        if (!files[1 + i])
            continue;
        bool waiting = false;
        c->m_texture[i] = CompositeCacheGetTexture(files[1 + i], CacheFlags(*c, true), &waiting);
        // Texture 2, for example, sets bit 5 + 2 = 7, which is 0x80.
        if (waiting)
            c->m_flags |= 1u << (COMPONENT_PENDING_SHIFT + i);
    }
    *pending = (c->m_flags & COMPONENT_PENDING) != 0;
}

void CompositeComponentRefresh (CompositeComponent * c, bool * pending) {
    if (c->m_flags & COMPONENT_PENDING) {
        const CompositeDataItem & row = CompositeDataGetItem(c->m_id);
        for (unsigned i = 0; i < 4; ++i) {
            const uint32_t bit = 1u << (COMPONENT_PENDING_SHIFT + i);
            if (!(c->m_flags & bit))
                continue;
            bool waiting = false;
            // Asking without the placeholder flag makes the cache load the full file if it has
            // arrived; if not, the same placeholder comes back with waiting set, and that extra
            // handle is closed.
            HGrTexture texture = CompositeCacheGetTexture(row.file[c->m_fileBase + 1 + i], CacheFlags(*c, false), &waiting);
            if (waiting) {
                HandleClose(texture);
                continue;
            }
            if (c->m_texture[i])
                HandleClose(c->m_texture[i]);
            c->m_texture[i] = texture;
            c->m_flags &= ~bit;
        }
    }
    *pending = (c->m_flags & COMPONENT_PENDING) != 0;
}

void CompositeComponentApply (const CompositeComponent & c, HModel model, unsigned profession, unsigned sex, unsigned index, unsigned resolution) {
    // Layer 0 is alpha-blended into blit texture 0 and layer 1 copied into blit texture 1. A layer
    // is dyed only when its flag is set and it has a colour.
    if (c.m_texture[2]) {
        if ((c.m_flags & COMPONENT_FLAG_COLOR0) && c.m_color[LAYER0])
            CompositeTextureBlitDyed(model, c.m_texture[2], profession, sex, 0, index, resolution, GR_BLT_ALPHA_BLEND, *c.m_color[LAYER0], c.m_texture[3]);
        else
            CompositeTextureBlit(model, c.m_texture[2], profession, sex, 0, index, resolution, GR_BLT_ALPHA_BLEND);
    }
    if (c.m_texture[0]) {
        if ((c.m_flags & COMPONENT_FLAG_COLOR1) && c.m_color[LAYER1])
            CompositeTextureBlitDyed(model, c.m_texture[0], profession, sex, 1, index, resolution, 0, *c.m_color[LAYER1], c.m_texture[1]);
        else
            CompositeTextureBlit(model, c.m_texture[0], profession, sex, 1, index, resolution, 0);
    }
}

uint32_t CompositeComponentGetGeometry (const CompositeComponent & c, bool * overlay) {
    *overlay = (c.m_flags & COMPONENT_FLAG_OVERLAY) != 0;
    return c.m_id ? c.m_geometry : 0;
}

void CompositeComponentClear (CompositeComponent * c) {
    for (HGrTexture & t : c->m_texture) {
        if (t)
            HandleClose(t);
        t = nullptr;
    }
    SetColor(c, LAYER1, nullptr);
    SetColor(c, LAYER0, nullptr);
    c->m_flags = c->m_fileBase = c->m_id = c->m_geometry = 0;
}

void CompositeComponentSetColor1 (CompositeComponent * c, const ConstAppearanceColor & color) {
    SetColor(c, LAYER1, new CCompositeColor(ConstColorUnpackAppearance(color)));
}

void CompositeComponentSetColor0 (CompositeComponent * c, const ConstAppearanceColor & color) {
    SetColor(c, LAYER0, new CCompositeColor(ConstColorUnpackAppearance(color)));
}

void CompositeComponentSetDye (CompositeComponent * c, const ConstColorAdjust & dye) {
    SetColor(c, LAYER1, new CCompositeColor(dye));
    // Each layer gets its own object because SetColor deletes them separately.
    SetColor(c, LAYER0, new CCompositeColor(dye));
}

void CompositeComponentClearDye (CompositeComponent * c) {
    SetColor(c, LAYER1, nullptr);
    SetColor(c, LAYER0, nullptr);
}
