// The rectangle packer of texture sheets: a tree of rectangles whose inner
// nodes are split in two.
#include "engine/gr/grtexsheet.h"

#include "engine/gr/grlocal.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/prop.h"

#include <algorithm>
#include <list>
#include <vector>

namespace {

struct Allocation;

} // namespace

class CIGrRectangleSheet : public HandleObject {
public:
    struct Node {
        static constexpr uint32_t GUARD_VALUE = 0xc4ee1c4e;
        uint32_t guard = GUARD_VALUE;
        Node * parent = nullptr;
        bool used = false;
        Node * child[2] = {};
        uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

        uint32_t Width () const { return x1 - x0; }
        uint32_t Height () const { return y1 - y0; }
        bool IsLeaf () const { return !child[0]; }
    };

    std::list<Allocation *> m_allocations;
    uint32_t m_flags;
    uint32_t m_format;
    uint64_t m_totalTexels;
    uint64_t m_freeTexels;
    Node * m_root;
    std::vector<Allocation *> m_freeRecords;
    CIGrTextureView * m_texture = nullptr;

    CIGrRectangleSheet(const GrDims & dims, uint32_t format, uint32_t flags);
    ~CIGrRectangleSheet() override;

    static void Check (const Node * node) { ASSERT(node->guard == Node::GUARD_VALUE); }

    Node * Find (Node * node, uint32_t w, uint32_t h, bool testOnly) {
        Check(node);
        if (!node->IsLeaf()) {
            unsigned first = h != node->child[0]->Height() ? 1 : 0;
            if (Node * found = Find(node->child[first], w, h, testOnly))
                return found;
            return Find(node->child[1 - first], w, h, testOnly);
        }
        if (node->used || node->Width() < w || node->Height() < h)
            return nullptr;
        if (node->Width() == w && node->Height() == h) {
            if (!testOnly)
                node->used = true;
            return node;
        }
        auto * a = new Node;
        auto * b = new Node;
        a->parent = b->parent = node;
        bool isFirstChild = node->parent && node->parent->child[0] == node;
        if (h == node->Height() || (isFirstChild && w != node->Width())) {
            *a = { Node::GUARD_VALUE, node, false, {}, node->x0, node->y0, node->x0 + w, node->y1 };
            *b = { Node::GUARD_VALUE, node, false, {}, node->x0 + w, node->y0, node->x1, node->y1 };
        } else {
            *a = { Node::GUARD_VALUE, node, false, {}, node->x0, node->y0, node->x1, node->y0 + h };
            *b = { Node::GUARD_VALUE, node, false, {}, node->x0, node->y0 + h, node->x1, node->y1 };
        }
        node->child[0] = a;
        node->child[1] = b;
        return Find(a, w, h, testOnly);
    }

    void Free (Node * node) {
        Check(node);
        ASSERT(node->IsLeaf());
        if (node->used) {
            m_freeTexels += (uint64_t)node->Width() * node->Height();
            ASSERT(m_freeTexels <= m_totalTexels);
            node->used = false;
        }
        while (Node * parent = node->parent) {
            Check(parent);
            Node * other = parent->child[0] == node ? parent->child[1] : parent->child[0];
            Check(other);
            if (!other->IsLeaf() || other->used)
                break;
            delete parent->child[0];
            delete parent->child[1];
            parent->child[0] = parent->child[1] = nullptr;
            node = parent;
        }
    }

    void FreeTree (Node * node) {
        Check(node);
        if (!node->IsLeaf()) {
            FreeTree(node->child[0]);
            FreeTree(node->child[1]);
        }
        delete node;
    }

    CIGrTextureView * Texture () {
        if (!m_texture)
            m_texture = IGrTextureCreateEmpty(m_format, { m_root->Width(), m_root->Height() }, 0, m_flags | GR_TEXTURE_ENABLE_MODIFICATION);
        return m_texture;
    }

    CIGrTextureView * Allocate (const GrDims & dims, uint32_t rect[4], const GrDims * dataDims, void * const bits[], uint32_t format, unsigned levels);
};

namespace {

struct Allocation {
    CIGrRectangleSheet::Node * node = nullptr;
    CIGrRectangleSheet * sheet = nullptr;
    std::list<Allocation *>::iterator at;
};

void ReleaseAllocation (CIGrTextureView *, uintptr_t value) {
    auto * a = reinterpret_cast<Allocation *>(value);
    CIGrRectangleSheet * sheet = a->sheet;
    if (!sheet) {
        delete a;
        return;
    }
    sheet->m_allocations.erase(a->at);
    sheet->Free(a->node);
    a->node = nullptr;
    sheet->m_freeRecords.push_back(a);
}

CIGrRectangleSheet * SheetOf (HGrTextureSheet sheet) {
    auto * ptr = HandleGetAs<CIGrRectangleSheet>(sheet, GR_KEY_TEXTURE_SHEET);
    ASSERT(ptr);
    return ptr;
}

} // namespace

CIGrRectangleSheet::CIGrRectangleSheet(const GrDims & dims, uint32_t format, uint32_t flags)
    : m_flags(flags), m_format(format), m_totalTexels((uint64_t)dims.x * dims.y), m_freeTexels(m_totalTexels), m_root(new Node) {
    m_root->x1 = dims.x;
    m_root->y1 = dims.y;
    m_freeRecords.reserve(64);
}

CIGrRectangleSheet::~CIGrRectangleSheet() {
    if (m_texture)
        IGrTextureRelease(m_texture);
    for (Allocation * a : m_freeRecords)
        delete a;
    for (Allocation * a : m_allocations)
        a->sheet = nullptr;
    FreeTree(m_root);
}

CIGrTextureView * CIGrRectangleSheet::Allocate(const GrDims & dims, uint32_t rect[4], const GrDims * dataDims, void * const bits[], uint32_t format, unsigned levels) {
    if (dataDims)
        ASSERT(dataDims->x <= dims.x && dataDims->y <= dims.y);
    uint64_t texels = (uint64_t)dims.x * dims.y;
    if (m_freeTexels < texels)
        return nullptr;
    Node * node = Find(m_root, dims.x, dims.y, false);
    if (!node)
        return nullptr;
    m_freeTexels -= texels;
    rect[0] = node->x0;
    rect[1] = node->y0;
    rect[2] = node->x1;
    rect[3] = node->y1;
    CIGrTextureView * texture = Texture();
    if (dataDims) {
        bool mipLevels = (m_flags & GR_TEXTURE_SINGLE_LEVEL) != 0;
        ASSERT(!mipLevels || levels == 1);
        IGrTextureBltBits(texture, { (int32_t)node->x0, (int32_t)node->y0 }, bits, format, *dataDims, levels);
    }
    Allocation * a;
    if (m_freeRecords.empty()) {
        a = new Allocation;
    } else {
        a = m_freeRecords.back();
        m_freeRecords.pop_back();
    }
    a->node = node;
    a->sheet = this;
    a->at = m_allocations.insert(m_allocations.end(), a);
    CIGrTextureView * view = IGrTextureViewCreate(texture->m_data, false);
    IGrTextureSetReleaseCallback(view, ReleaseAllocation, reinterpret_cast<uintptr_t>(a));
    return view;
}

CIGrRectangleSheet * IGrTextureSheetCreate (const GrDims & dims, uint32_t format, uint32_t flags) {
    auto * sheet = new CIGrRectangleSheet(dims, format, flags);
    sheet->HandleObjectAddRef();
    return sheet;
}

void IGrTextureSheetRelease (CIGrRectangleSheet * sheet) {
    sheet->HandleObjectRelease();
}

CIGrTextureView * IGrTextureSheetAllocateData (CIGrRectangleSheet * sheet, const GrDims & dataDims, void * const bits[], uint32_t format, const GrDims & dims, unsigned levels, uint32_t rect[4]) {
    CIGrTextureView * view = sheet->Allocate(dataDims, rect, &dims, bits, format, levels);
    if (view)
        IGrTextureAddRef(view);
    return view;
}

HGrTextureSheet GrTextureSheetCreate (const GrDims & dims) {
    ASSERT(PropIsInteractive());
    return HandleCreateAs<HGrTextureSheet>(new CIGrRectangleSheet(dims, GR_FORMAT_ARGB8888, 0x10110), "HGrTextureSheet", GR_KEY_TEXTURE_SHEET);
}

HGrTexture GrTextureSheetGetTexture (HGrTextureSheet sheet) {
    return IGrTextureCreateHandle(SheetOf(sheet)->Texture());
}

HGrTexture GrTextureSheetReserve (HGrTextureSheet sheet, const GrDims & dims, uint32_t rect[4]) {
    CIGrTextureView * view = SheetOf(sheet)->Allocate(dims, rect, nullptr, nullptr, GR_FORMATS, 0);
    return view ? IGrTextureCreateHandle(view) : nullptr;
}

bool GrTextureSheetCanFit (HGrTextureSheet sheet, const GrDims & dims) {
    CIGrRectangleSheet * ptr = SheetOf(sheet);
    // A rectangle larger than the sheet never fits, whatever its area.
    if (dims.x > ptr->m_root->Width() || dims.y > ptr->m_root->Height())
        return false;
    uint64_t texels = (uint64_t)dims.x * dims.y;
    if (ptr->m_freeTexels < texels)
        return false;
    if (texels * 4 >= ptr->m_totalTexels)
        return true;
    CIGrRectangleSheet::Node * node = ptr->Find(ptr->m_root, dims.x, dims.y, true);
    if (!node)
        return false;
    ptr->Free(node);
    return true;
}

bool GrTextureSheetIsFull (HGrTextureSheet sheet) {
    return SheetOf(sheet)->m_freeTexels == 0;
}

bool IGrTextureSheetIsEmptyTree (HGrTextureSheet sheet) {
    CIGrRectangleSheet * ptr = SheetOf(sheet);
    return ptr->m_root->IsLeaf() && !ptr->m_root->used && ptr->m_freeTexels == ptr->m_totalTexels;
}
