// Vertex formats on the device: the engine's format bits as a Direct3D
// vertex-format word, extended by three bits of its own for the elements
// only a vertex declaration can describe, and the declarations, made once
// per word and kept per device.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"
#include "engine/gr/grfvf.h"

namespace {

struct FvfRow {
    uint32_t grBits;
    uint32_t d3dBits;
};
constexpr FvfRow s_fvfRows[] = {
    { GR_FVF_POSITION | GR_FVF_GROUP, D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR },
    { GR_FVF_POSITION, D3DFVF_XYZ },
    { GR_FVF_NORMAL, D3DFVF_NORMAL },
    { GR_FVF_TANGENT, D3DFVF_TANGENT },
    { GR_FVF_BITANGENT, D3DFVF_BITANGENT },
    { GR_FVF_DIFFUSE, D3DFVF_DIFFUSE },
    { GR_FVF_TANGENT_FRAME, D3DFVF_TANGENT_FRAME },
};

constexpr uint32_t EXTENSION_BITS = D3DFVF_TANGENT | D3DFVF_BITANGENT | D3DFVF_TANGENT_FRAME;

D3DVERTEXELEMENT9 Element (WORD offset, BYTE type, BYTE usage, BYTE index) {
    return { 0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index };
}

} // namespace

uint32_t IDxFvfToD3D (uint32_t grfvf) {
    if (grfvf & GR_FVF_TANGENT_FRAME) {
        if (grfvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT))
            FATAL("!(grfvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT))");
    }
    uint32_t fvf = 0;
    if (uint32_t sets = grfvf & GR_FVF_TEXCOORDS) {
        unsigned highest = 31 - unsigned(__builtin_clz(sets));
        fvf |= (highest - 7) << D3DFVF_TEXCOUNT_SHIFT;
    }
    uint32_t currFlag = grfvf & ~GR_FVF_TEXCOORDS;
    for (const FvfRow & row : s_fvfRows) {
        if (!currFlag)
            break;
        if ((currFlag & row.grBits) == row.grBits) {
            fvf |= row.d3dBits;
            currFlag &= ~row.grBits;
        }
    }
    if (currFlag)
        FATAL("currFlag");
    return fvf;
}

IDirect3DVertexDeclaration9 * IDxFvfCreateDeclaration (DxContext * context, uint32_t fvf) {
    D3DVERTEXELEMENT9 elements[16];
    unsigned count = 0;
    WORD offset = 0;
    elements[count++] = Element(offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    offset += 12;
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZB1) {
        elements[count++] = Element(offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
        offset += 4;
    }
    if (fvf & D3DFVF_NORMAL) {
        elements[count++] = Element(offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
        offset += 12;
    }
    if (fvf & D3DFVF_TANGENT) {
        elements[count++] = Element(offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0);
        offset += 12;
    }
    if (fvf & D3DFVF_BITANGENT) {
        elements[count++] = Element(offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0);
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        elements[count++] = Element(offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
        offset += 4;
    }
    if (fvf & D3DFVF_TANGENT_FRAME) {
        elements[count++] = Element(offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_NORMAL, 0);
        elements[count++] = Element(WORD(offset + 4), D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TANGENT, 0);
        elements[count++] = Element(WORD(offset + 8), D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BINORMAL, 0);
        offset += 12;
    }
    unsigned sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (unsigned i = 0; i < sets; ++i) {
        elements[count++] = Element(offset, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i));
        offset += 8;
    }
    elements[count++] = D3DVERTEXELEMENT9{ 0xff, 0, D3DDECLTYPE_UNUSED, 0, 0, 0 };
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    if (!context->device || FAILED(context->device->CreateVertexDeclaration(elements, &declaration)))
        return nullptr;
    return declaration;
}

void IDxFvfSetDevice (DxContext * context, uint32_t fvf) {
    if (!(fvf & EXTENSION_BITS)) {
        DX_CHECK(context->device->SetFVF(fvf));
        return;
    }
    if ((fvf & D3DFVF_TANGENT_FRAME) && (fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT | D3DFVF_BITANGENT)))
        FATAL("!(fvf & D3DFVF_TANGENT_FRAME) || !(fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT | D3DFVF_BITANGENT))");
    auto found = context->vertexDeclarations.find(fvf);
    IDirect3DVertexDeclaration9 * declaration;
    if (found != context->vertexDeclarations.end()) {
        declaration = found->second;
    } else {
        declaration = IDxFvfCreateDeclaration(context, fvf);
        if (!declaration)
            return;
        context->vertexDeclarations.emplace(fvf, declaration);
    }
    DX_CHECK(context->device->SetVertexDeclaration(declaration));
}

void IDxFvfFreeDeclarations (DxContext * context) {
    for (auto & entry : context->vertexDeclarations)
        entry.second->Release();
    context->vertexDeclarations.clear();
}
