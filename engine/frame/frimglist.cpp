// Image lists: many small images of one size kept in a few page textures,
// drawn through one material per page.
#include "engine/frame/frlocal.h"

#include "engine/gr/grmat.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/err.h"

namespace {

// NewList stamps this key on the handle and ListOf asks for it again, so a handle of another kind
// does not pass for an image list. Both must use the same key.
constexpr uint32_t FRAME_IMAGE_LIST_KEY = HandleKey('f', 'r', 'i', 'l');
constexpr uint32_t PAGE_TEXTURE_FLAGS = 0x70; // GR_TEXTURE_ENABLE_MODIFICATION | 0x30
constexpr uint32_t MAX_PAGE = 512;

// One texture stage of the list. Both layers share the list's grid, so an image has the same page
// number and position in each, but each layer has page textures of its own.
struct ListLayer {
    uint32_t format = 0;
    uint32_t texOp = 0;
    uint32_t texFlags = 0;
    // Indexed by page number. An entry is null until something is written to that page in this
    // layer, and the array may be shorter than another layer's.
    TArray<HGrTexture> pages;
};

class CImageList : public HandleObject {
public:
    unsigned m_layerCount = 1;
    ListLayer m_layers[FRAME_IMAGE_LIST_LAYERS];
    // Indexed by page number and filled by Material() on demand. An entry is null until its page
    // is first asked for, and again after DropMaterial.
    TArray<HGrMaterial> m_materials;
    FrameDims m_imgDims = {};
    FrameDims m_pageDims = {};
    // One past the highest index handed out. It does not go down when images are freed; their
    // indices wait in m_freeList.
    unsigned m_nextIndex = 0;
    TArray<unsigned> m_freeList;
    uint32_t m_materialFlags = 0;
    uint32_t m_materialSecond = 0;
    uint32_t m_ownerWord = 0;

    // Runs once the last reference is gone. Pages and materials hold separate references, so both
    // arrays are closed, skipping the null entries that stand for pages or materials not yet made.
    ~CImageList() override {
        ASSERT(!m_refCount);
        for (unsigned l = 0; l < m_layerCount; ++l)
            for (HGrTexture t : m_layers[l].pages)
                if (t)
                    HandleClose(t);
        for (HGrMaterial m : m_materials)
            if (m)
                HandleClose(m);
    }

    // An index is live if it was handed out and is not waiting in m_freeList, so freeing an image
    // twice or using it after the free asserts here. The walk grows with the number of freed
    // images.
    void Validate (unsigned index) const {
        ASSERT(index < m_nextIndex);
        for (const unsigned * ptr = m_freeList.begin(); ptr != m_freeList.end(); ++ptr)
            ASSERT(index != *ptr);
    }

    unsigned PerRow () const { return m_pageDims.x / m_imgDims.x; }
    unsigned PerPage () const { return PerRow() * (m_pageDims.y / m_imgDims.y); }

    // Images run left to right, then down, then on to the next page. With 32 x 32 images on a 128
    // x 64 page there are 4 to a row and 8 to a page: index 13 is image 5 of page 1, at pixel (32,
    // 32). Returns the page number.
    unsigned Locate (unsigned index, FrameDims * pos) const {
        unsigned perPage = PerPage();
        unsigned i = index % perPage;
        pos->x = (i % PerRow()) * m_imgDims.x;
        pos->y = (i / PerRow()) * m_imgDims.y;
        ASSERT(pos->x < m_pageDims.x);
        ASSERT(pos->y < m_pageDims.y);
        return index / perPage;
    }

    // Reads without creating: null means that nothing has been put on this page in this layer.
    // MakePage is the variant for writing.
    HGrTexture PageTexture (unsigned layer, unsigned page) const {
        const TArray<HGrTexture> & pages = m_layers[layer].pages;
        return page < pages.Count() ? pages[page] : nullptr;
    }

    void DropMaterial (unsigned page) {
        if (page < m_materials.Count() && m_materials[page]) {
            HandleClose(m_materials[page]);
            m_materials[page] = nullptr;
        }
    }

    HGrTexture MakePage (unsigned layer, unsigned page) {
        TArray<HGrTexture> & pages = m_layers[layer].pages;
        // Pages can be reached out of order, so the gap up to this one is filled with nulls, which
        // later calls turn into textures when needed.
        while (pages.Count() <= page)
            pages.ArrayAdd(nullptr);
        if (!pages[page]) {
            pages[page] = GrTextureCreateModifiable(m_layers[layer].format, { m_pageDims.x, m_pageDims.y }, 0, PAGE_TEXTURE_FLAGS);
            // A material built earlier for this page was made without this layer's texture, since
            // Material() skips missing ones. Dropping it makes the next request build one that
            // includes the new page.
            DropMaterial(page);
        }
        return pages[page];
    }

    // Builds the page's material on first use and keeps it. The list holds the reference returned
    // here, so code that hands it out must duplicate it, as FrameImageListGetImage does.
    HGrMaterial Material (unsigned page) {
        while (m_materials.Count() <= page)
            m_materials.ArrayAdd(nullptr);
        if (!m_materials[page]) {
            HGrTexture textures[FRAME_IMAGE_LIST_LAYERS];
            uint32_t ops[FRAME_IMAGE_LIST_LAYERS], flags[FRAME_IMAGE_LIST_LAYERS];
            unsigned count = 0;
            for (unsigned l = 0; l < m_layerCount; ++l) {
                // Layers without a texture on this page are left out and the rest close up, so a
                // texture's place in the material can be lower than its layer number. If only
                // layer 1 has been written, it comes first and count is 1.
                if (HGrTexture t = PageTexture(l, page)) {
                    textures[count] = GrTextureDuplicate(t);
                    ops[count] = m_layers[l].texOp;
                    flags[count] = m_layers[l].texFlags;
                    ++count;
                }
            }
            m_materials[page] = GrMaterialCreate(count, textures, ops, flags, nullptr, nullptr, m_materialFlags | 0x3e0, m_materialSecond);
            // Closes only the duplicates taken above; the list's own references in m_layers stay
            // open.
            for (unsigned i = 0; i < count; ++i)
                HandleClose(textures[i]);
        }
        return m_materials[page];
    }
};

CImageList * ListOf (HFrameImageList imgList) {
    ASSERT(imgList);
    CImageList * ptr = HandleGetAs<CImageList>(imgList, FRAME_IMAGE_LIST_KEY);
    ASSERT(ptr);
    return ptr;
}

// Leaves m_pageDims at zero. The caller must set it before any image is located, or PerPage() is 0
// and Locate divides by it.
HFrameImageList NewList (uint32_t format, uint32_t texOp, uint32_t texFlags, const FrameDims & imgDims) {
    CImageList * list = new CImageList;
    list->m_layers[0].format = format;
    list->m_layers[0].texOp = texOp;
    list->m_layers[0].texFlags = texFlags + 0x180;
    list->m_imgDims = imgDims;
    return HandleCreateAs<HFrameImageList>(list, "HFrameImageList", FRAME_IMAGE_LIST_KEY);
}

// Rounds up to a power of two: 20 gives 32, 32 stays 32, and 0 gives 1.
uint32_t NextPow2 (uint32_t value) {
    uint32_t p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

void WriteImage (CImageList * list, unsigned index, const FrameDims & offset, HGrTexture source, const uint32_t sourceRect[4], uint32_t bltFlags, uint32_t options) {
    list->Validate(index);
    FrameDims pos;
    unsigned page = list->Locate(index, &pos);
    // Bit 1 of options picks the layer and bit 0 goes on to the blit, so options 3 writes to layer
    // 1 with a blit option of 1. Choosing layer 1 needs an earlier FrameImageListAddLayer.
    unsigned layer = (options >> 1) & 1;
    ASSERT(layer < list->m_layerCount);
    // The first write to a page is what creates its texture; allocating an index does not.
    HGrTexture dest = list->MakePage(layer, page);
    GrTextureBlt(dest, { (int32_t)(pos.x + offset.x), (int32_t)(pos.y + offset.y) }, source, sourceRect, options & 1, bltFlags);
}

} // namespace

HFrameImageList FrameImageListCreate (uint32_t format, uint32_t texOp, uint32_t texFlags, const FrameDims & imgDims, const FrameDims & artDims, const wchar_t artFilename[], unsigned imageCount) {
    ASSERT(artFilename);
    ASSERT(imgDims.x);
    ASSERT(imgDims.y);
    ASSERT(artDims.x >= imgDims.x);
    ASSERT(artDims.y >= imgDims.y);
    HFrameImageList handle = NewList(format, texOp, texFlags, imgDims);
    CImageList * list = ListOf(handle);
    // The size is taken from the caller, not read from the loaded texture. It sets the grid and
    // the texture coordinates, and pages added later get the same size.
    list->m_pageDims = artDims;
    list->m_layers[0].pages.ArrayAdd(GrTextureCreateFromFile(artFilename, PAGE_TEXTURE_FLAGS));
    // The artwork's images count as allocated from the start. With imageCount 6 and 8 images to a
    // page, the first new image gets index 6, still on the artwork's page, and index 8 starts page
    // 1.
    list->m_nextIndex = imageCount;
    return handle;
}

HFrameImageList FrameImageListCreateBlank (uint32_t format, uint32_t texOp, uint32_t texFlags, const FrameDims & imgDims) {
    // An image of no size, or one larger than the largest page, fits on no
    // page.
    ASSERT(imgDims.x && imgDims.x <= MAX_PAGE);
    ASSERT(imgDims.y && imgDims.y <= MAX_PAGE);
    HFrameImageList handle = NewList(format, texOp, texFlags, imgDims);
    CImageList * list = ListOf(handle);
    list->m_pageDims = { NextPow2(imgDims.x), NextPow2(imgDims.y) };
    return handle;
}

void FrameImageListAddLayer (HFrameImageList imgList, uint32_t format, uint32_t texOp, uint32_t texFlags) {
    CImageList * list = ListOf(imgList);
    unsigned layer = list->m_layerCount;
    ASSERT(layer < FRAME_IMAGE_LIST_LAYERS);
    list->m_layers[layer].format = format;
    list->m_layers[layer].texOp = texOp;
    list->m_layers[layer].texFlags = texFlags + 0x180;
    list->m_layerCount = layer + 1;
}

// The flags are read when a page's material is built, so set them before the first
// FrameImageListGetImage; a material already built keeps the flags it was made with.
void FrameImageListSetMaterialFlags (HFrameImageList imgList, uint32_t materialFlags, uint32_t second) {
    CImageList * list = ListOf(imgList);
    list->m_materialFlags = materialFlags;
    list->m_materialSecond = second;
}

// The word is only stored for the caller; nothing in the list's own work depends on it.
void FrameImageListSetOwnerWord (HFrameImageList imgList, uint32_t word) {
    ListOf(imgList)->m_ownerWord = word;
}

uint32_t FrameImageListGetOwnerWord (HFrameImageList imgList) {
    return ListOf(imgList)->m_ownerWord;
}

void FrameImageListGetDims (MathVec2 * dims, HFrameImageList imgList) {
    CImageList * list = ListOf(imgList);
    *dims = { (float)list->m_imgDims.x, (float)list->m_imgDims.y };
}

// Reuses a freed index before extending the range, which keeps the number of pages down. Nothing
// is cleared: a reused image shows its old pixels until it is written again.
unsigned FrameImageListAllocImage (HFrameImageList imgList) {
    CImageList * list = ListOf(imgList);
    if (list->m_freeList.Count())
        return list->m_freeList.ArrayPop();
    return list->m_nextIndex++;
}

void FrameImageListFreeImage (HFrameImageList imgList, unsigned index) {
    CImageList * list = ListOf(imgList);
    list->Validate(index);
    list->m_freeList.ArrayAdd(index);
}

HGrMaterial FrameImageListGetImage (HFrameImageList imgList, unsigned index, MathVec2 * texDims, MathVec2 * texPos) {
    CImageList * list = ListOf(imgList);
    ASSERT(texDims);
    ASSERT(texPos);
    list->Validate(index);
    FrameDims pos;
    unsigned page = list->Locate(index, &pos);
    // The coordinates run from the centre of the image's first texel to the centre of its last, so
    // filtering does not blend in the neighbours. For a 32 wide image at x 32 on a 128 wide page,
    // texPos.x is 32.5/128 and texDims.x is 31/128, ending at 63.5/128.
    float pw = (float)list->m_pageDims.x, ph = (float)list->m_pageDims.y;
    *texDims = { (float)list->m_imgDims.x / pw - 1 / pw, (float)list->m_imgDims.y / ph - 1 / ph };
    *texPos = { (float)pos.x / pw + 0.5f / pw, (float)pos.y / ph + 0.5f / ph };
    // The caller gets a reference of its own and must close it; the list keeps its cached one.
    return HandleDuplicateAs(list->Material(page));
}

HGrTexture FrameImageListGetImageBits (HFrameImageList imgList, unsigned index, MathVec2 * texDims, MathVec2 * texPos) {
    CImageList * list = ListOf(imgList);
    list->Validate(index);
    FrameDims pos;
    unsigned page = list->Locate(index, &pos);
    GrDims dims = { NextPow2(list->m_imgDims.x), NextPow2(list->m_imgDims.y) };
    *texDims = { ((float)list->m_imgDims.x - 1) / (float)dims.x, ((float)list->m_imgDims.y - 1) / (float)dims.y };
    *texPos = { 0.5f / (float)dims.x, 0.5f / (float)dims.y };
    HGrTexture result = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, dims, 0, PAGE_TEXTURE_FLAGS);
    HGrTexture scratch = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, dims, 0, PAGE_TEXTURE_FLAGS);
    for (unsigned l = 0; l < list->m_layerCount; ++l) {
        HGrTexture pageTexture = list->PageTexture(l, page);
        if (!pageTexture)
            continue;
        // Left, top, right and bottom in page pixels, with right and bottom one past the image.
        const uint32_t rect[4] = { pos.x, pos.y, pos.x + list->m_imgDims.x, pos.y + list->m_imgDims.y };
        GrTextureBlt(scratch, { 0, 0 }, pageTexture, rect, 0, 0);
        GrTextureCopy(result, { 0, 0 }, scratch, l);
    }
    HandleClose(scratch);
    return result;
}

void FrameImageListUpdateImage (HFrameImageList imgList, unsigned index, HGrTexture source, const FrameDims & sourcePos, uint32_t bltFlags, uint32_t options) {
    CImageList * list = ListOf(imgList);
    const uint32_t rect[4] = { sourcePos.x, sourcePos.y, sourcePos.x + list->m_imgDims.x, sourcePos.y + list->m_imgDims.y };
    WriteImage(list, index, { 0, 0 }, source, rect, bltFlags, options);
}

// Writes part of an image, with offset counted from the image's own corner. The caller must keep
// the rectangle inside the image, since neighbours share the page.
void FrameImageListUpdateRect (HFrameImageList imgList, unsigned index, const FrameDims & offset, HGrTexture source, const uint32_t sourceRect[4], uint32_t bltFlags, uint32_t options) {
    WriteImage(ListOf(imgList), index, offset, source, sourceRect, bltFlags, options);
}

void FrameImageListCopyImage (HFrameImageList dstList, unsigned dstIndex, HFrameImageList srcList, unsigned srcIndex, uint32_t options) {
    ASSERT(dstList);
    ASSERT(srcList);
    CImageList * dst = ListOf(dstList);
    CImageList * src = ListOf(srcList);
    // The copy is not scaled, so both lists must have the same image size; their page sizes may
    // differ.
    ASSERT(dst->m_imgDims.x == src->m_imgDims.x && dst->m_imgDims.y == src->m_imgDims.y);
    src->Validate(srcIndex);
    FrameDims pos;
    unsigned page = src->Locate(srcIndex, &pos);
    // Only layer 0 of the source is read, while options can choose the layer written in the
    // destination. If the source page was never written there is nothing to copy, and the
    // destination stays as it was.
    HGrTexture source = src->PageTexture(0, page);
    if (!source)
        return;
    const uint32_t rect[4] = { pos.x, pos.y, pos.x + src->m_imgDims.x, pos.y + src->m_imgDims.y };
    WriteImage(dst, dstIndex, { 0, 0 }, source, rect, 0, options);
}
