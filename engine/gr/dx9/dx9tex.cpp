// Device textures: made on first use in a format the device supports,
// uploaded through the core, bound to samplers, kept inside the video
// memory budget by their level of detail, and made again after a reset.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <limits>

namespace {

// Packs four characters with the first in the lowest byte, the layout Direct3D uses for its
// compressed formats: 'D','X','T','1' gives 0x31545844. The casts to uint8_t keep a negative char
// from spreading its sign over the higher bytes.
constexpr D3DFORMAT FourCC (char a, char b, char c, char d) {
    return D3DFORMAT(uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) | (uint32_t(uint8_t(d)) << 24));
}

struct FormatRow {
    D3DFORMAT format;
    bool alpha;
};
// The row index is the engine's format number and also the bit number in texSupportedFormats and
// texSupportedRenderTargets, so the order of rows must not change. A row with D3DFMT_UNKNOWN has
// no device format and is passed over by detection. Several rows may share one device format, as
// the DXT5 rows do, and differ in the alpha column, which feeds the render target alpha
// capability.
const FormatRow s_formats[DX_GR_FORMATS] = {
    { D3DFMT_A8R8G8B8, true },
    { D3DFMT_X8R8G8B8, false },
    { D3DFMT_A4R4G4B4, true },
    { D3DFMT_A1R5G5B5, true },
    { D3DFMT_R8G8B8, false },
    { D3DFMT_R5G6B5, false },
    { D3DFMT_X1R5G5B5, false },
    { D3DFMT_R32F, false },
    { D3DFMT_A8L8, true },
    { D3DFMT_A4L4, true },
    { D3DFMT_UNKNOWN, false },
    { D3DFMT_L8, false },
    { D3DFMT_A8, true },
    { D3DFMT_UNKNOWN, false },
    { D3DFMT_V8U8, false },
    { FourCC('D', 'X', 'T', '1'), true },
    { FourCC('D', 'X', 'T', '2'), true },
    { FourCC('D', 'X', 'T', '3'), true },
    { FourCC('D', 'X', 'T', '4'), true },
    { FourCC('D', 'X', 'T', '5'), true },
    { D3DFMT_UNKNOWN, true },
    { FourCC('D', 'X', 'T', '5'), false },
    { FourCC('D', 'X', 'T', '5'), false },
};
// Index of the D3DFMT_A4R4G4B4 row in s_formats. It has to stay in step with the format that
// MakeDeviceTexture passes for its placeholder.
constexpr uint32_t GR_FORMAT_ARGB4444_CODE = 2;

template <class T>
void ReleaseRef (T *& ref) {
    if (ref) {
        ref->Release();
        ref = nullptr;
    }
}

// Pool 1 is D3DPOOL_MANAGED and 0 is D3DPOOL_DEFAULT. Managed textures survive a device reset and
// accept SetLOD; those in the default pool must be released before the reset.
bool Managed (const DxTexture * t) {
    return t->m_pool == 1;
}

// Estimates the video memory in use at the current level of detail. A full mip chain adds about a
// third to its top level, hence 4/3: 256x256 at 32 bits with mips and m_lod 1 counts 128 * 128 * 4
// = 65536, then 87381 bytes. Call it again whenever size, format or m_lod changes, since the
// budget works on m_byteSize.
void ComputeBytes (DxTexture * t) {
    uint32_t lod = t->m_levelCount > 1 ? t->m_lod : 0;
    // A long, narrow texture reaches zero on its short side first; the floor of 1 matches how mip
    // sizes are defined.
    uint32_t w = std::max(1u, t->m_width >> lod);
    uint32_t h = std::max(1u, t->m_height >> lod);
    uint64_t bytes = uint64_t(t->m_bitsPerPixel) * w * h / 8;
    if (t->m_levelCount > 1)
        bytes = bytes * 4 / 3;
    // The sum is done in 64 bits and held at the 32-bit maximum, so a huge texture cannot wrap
    // round to a small size.
    t->m_byteSize = bytes > 0xffffffffu ? 0xffffffffu : uint32_t(bytes);
}

// Moves the texture to the back of texLru, so the front holds the one unused for longest. The old
// entry is erased first to keep a texture from being listed twice. The search is linear in the
// number of textures.
void Touch (DxTexture * t) {
    auto & lru = t->m_context->texLru;
    auto it = std::find(lru.begin(), lru.end(), t);
    if (it != lru.end())
        lru.erase(it);
    lru.push_back(t);
}

bool Is16BitBackBuffer (uint32_t format) {
    return (format >= D3DFMT_R5G6B5 && format <= D3DFMT_A4R4G4B4) || format == D3DFMT_X4R4G4B4;
}

// Fills the device texture by locking its levels and letting the core write into the locked
// memory, in t->m_format and at the pitch the driver returned. A level that fails to lock is
// skipped and the others are still filled.
void Upload (DxTexture * t) {
    IDirect3DDevice9 * device = t->m_context->device;
    if (t->m_type == DDI_TEXTURE_CUBE) {
        auto * cube = static_cast<IDirect3DCubeTexture9 *>(t->m_texture);
        for (unsigned face = 0; face < 6; ++face) {
            for (unsigned level = 0; level < t->m_levelCount; ++level) {
                D3DLOCKED_RECT lock;
                if (FAILED(cube->LockRect(D3DCUBEMAP_FACES(face), level, &lock, nullptr, 0)))
                    continue;
                IDxCore().DdiTextureCubeBlt(t->m_textureId, face, lock.pBits, t->m_format, unsigned(lock.Pitch), level);
                cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
            }
        }
    } else {
        auto * texture = static_cast<IDirect3DTexture9 *>(t->m_texture);
        IDirect3DTexture9 * target = texture;
        if (!Managed(t)) {
            if (FAILED(device->CreateTexture(t->m_width, t->m_height, t->m_levelCount, 0, IDxTextureD3DFormat(t->m_format), D3DPOOL_SYSTEMMEM, &t->m_bufferStaging, nullptr)))
                return;
            target = t->m_bufferStaging;
        }
        for (unsigned level = 0; level < t->m_levelCount; ++level) {
            D3DLOCKED_RECT lock;
            if (FAILED(target->LockRect(level, &lock, nullptr, 0)))
                continue;
            IDxCore().DdiTextureBlt(t->m_textureId, lock.pBits, t->m_format, unsigned(lock.Pitch), level);
            target->UnlockRect(level);
        }
        if (t->m_bufferStaging) {
            device->UpdateTexture(t->m_bufferStaging, texture);
            ReleaseRef(t->m_bufferStaging);
        }
    }
    if (t->m_flags & DDI_TEXTURE_TRANSFER_DEVICE)
        IDxCore().DdiTextureReleaseBits(t->m_textureId);
}

// Makes the device texture of an object whose fields say what it holds.
void MakeDeviceTexture (DxTexture * t) {
    DxContext * context = t->m_context;
    IDirect3DDevice9 * device = context->device;
    bool renderTarget = (t->m_flags & DDI_TEXTURE_RENDER_TARGET) != 0;
    D3DFORMAT format = IDxTextureD3DFormat(t->m_format);
    // Reached when the core offered no usable format number, or one whose row has no device
    // format. The fields are rewritten to describe the 4x4 texture really made, so that later
    // size, pool and level checks agree with it. No pixels are uploaded.
    if (format == D3DFMT_UNKNOWN) {
        // No device format: a small placeholder.
        t->m_format = GR_FORMAT_ARGB4444_CODE;
        t->m_bitsPerPixel = 16;
        t->m_width = t->m_height = 4;
        t->m_levelCount = 1;
        // Without this the object would still pass for a render target although it now lives in
        // the managed pool.
        t->m_flags &= ~DDI_TEXTURE_RENDER_TARGET;
        t->m_pool = 1;
        HRESULT hr;
        if (t->m_type == DDI_TEXTURE_CUBE)
            hr = device->CreateCubeTexture(4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, reinterpret_cast<IDirect3DCubeTexture9 **>(&t->m_texture), nullptr);
        else
            hr = device->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, reinterpret_cast<IDirect3DTexture9 **>(&t->m_texture), nullptr);
        if (FAILED(hr))
            t->m_texture = nullptr;
        return;
    }
    // Direct3D accepts render targets in the default pool only, which is why they are the ones
    // lost at a reset.
    t->m_pool = renderTarget ? 0 : 1;
    auto create = [&] {
        if (t->m_type == DDI_TEXTURE_CUBE)
            return device->CreateCubeTexture(t->m_width, t->m_levelCount, renderTarget ? D3DUSAGE_RENDERTARGET : 0, format, renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, reinterpret_cast<IDirect3DCubeTexture9 **>(&t->m_texture), nullptr);
        return device->CreateTexture(t->m_width, t->m_height, t->m_levelCount, renderTarget ? D3DUSAGE_RENDERTARGET : 0, format, renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, reinterpret_cast<IDirect3DTexture9 **>(&t->m_texture), nullptr);
    };
    HRESULT hr = create();
    // Managed textures may be filling video memory. Evicting them drops just their device copies,
    // which the runtime restores from system memory on next use, and gives the render target a
    // second chance.
    if (FAILED(hr) && renderTarget) {
        device->EvictManagedResources();
        hr = create();
    }
    // The object stays valid with a null m_texture. Callers test for that, and
    // IDxTextureRecreateLost tries such textures again.
    if (FAILED(hr)) {
        t->m_texture = nullptr;
        return;
    }
    if (t->m_flags & 0x200) {
        t->m_texture->SetPriority(1);
        t->m_texture->PreLoad();
    }
    // Applies the global bias to a new texture, with flag 0x10 and sizes up to 4x4 exempt. Flag
    // 0x8 keeps one level more; the bias is nonzero here, so the subtraction cannot wrap. With
    // bias 2, flag 0x8 and three levels, m_lod becomes min(1, 2) = 1; with bias 5 and no flag it
    // stops at the last level, 2.
    if (context->texLodBias && Managed(t) && !(t->m_flags & 0x10) && (t->m_width > 4 || t->m_height > 4)) {
        uint32_t lod = context->texLodBias - ((t->m_flags & 0x8) ? 1 : 0);
        t->m_lod = std::min(lod, t->m_levelCount - 1);
        t->m_texture->SetLOD(t->m_lod);
        if (t->m_lod > context->texLodBias)
            ++context->texReducedCount;
    }
    // Render targets get their contents by being drawn to, so they are not filled from the core
    // here.
    if (!renderTarget)
        Upload(t);
}

} // namespace

// Numbers past the table, including the DX_GR_FORMATS start value set by IDxTextureCreate, give
// D3DFMT_UNKNOWN and so lead to the placeholder.
D3DFORMAT IDxTextureD3DFormat (uint32_t grFormat) {
    return grFormat < DX_GR_FORMATS ? s_formats[grFormat].format : D3DFMT_UNKNOWN;
}

// Size of one surface level, from bits per pixel: 640x480 at 16 bits is 614400 bytes, and 256x256
// in DXT1 at 4 bits is 32768. The product is taken in 64 bits before the division. A format not
// listed here counts as 0 bytes.
unsigned IDxSurfaceGetBytes (const D3DSURFACE_DESC & desc) {
    unsigned bits = 0;
    switch (uint32_t(desc.Format)) {
        case 20:
            bits = 24;
            break;
        case 21:
        case 22:
        case 34:
        case 64:
            bits = 32;
            break;
        case 23:
        case 24:
        case 25:
        case 26:
        case 29:
        case 30:
        case 40:
        case 60:
            bits = 16;
            break;
        case 27:
        case 28:
            bits = 8;
            break;
        default:
            if (desc.Format == FourCC('D', 'X', 'T', '1'))
                bits = 4;
            else if (desc.Format == FourCC('D', 'X', 'T', '2') || desc.Format == FourCC('D', 'X', 'T', '3') || desc.Format == FourCC('D', 'X', 'T', '4') || desc.Format == FourCC('D', 'X', 'T', '5'))
                bits = 8;
            break;
    }
    return unsigned(uint64_t(bits) * desc.Width * desc.Height / 8);
}

// Asks Direct3D which table formats work as textures and as render targets in the current display
// mode, and stores the answers as bit masks. IDxTextureCreate chooses formats from these masks, so
// this has to run before textures are made. The device must have a depth buffer set.
void IDxTextureDetectFormats (DxContext * context) {
    IDirect3D9 * d3d = IDxBindGetDirect3D();
    IDirect3DSurface9 * depthBuffer = nullptr;
    context->device->GetDepthStencilSurface(&depthBuffer);
    ASSERT(depthBuffer);
    D3DSURFACE_DESC depthDesc;
    depthBuffer->GetDesc(&depthDesc);
    // GetDepthStencilSurface added a reference. Left in place, it would keep the surface alive and
    // make a later device reset fail.
    depthBuffer->Release();
    // The capability bits and both masks are cleared because this runs again after a reset, when
    // the display mode or depth format may differ and old answers must not linger.
    context->adapter.devCaps &= ~(DX_CAPS_RENDER_TARGET | DX_CAPS_RENDER_TARGET_ALPHA);
    context->texSupportedFormats = 0;
    context->texSupportedRenderTargets = 0;
    D3DDISPLAYMODE mode;
    DX_CHECK(context->device->GetDisplayMode(0, &mode));
    const DxAdapter & a = context->adapter;
    for (uint32_t i = 0; i < DX_GR_FORMATS; ++i) {
        D3DFORMAT format = s_formats[i].format;
        if (format == D3DFMT_UNKNOWN)
            continue;
        // Rows 0, 1 and 4 are the formats with eight bits for each colour channel: A8R8G8B8,
        // X8R8G8B8 and R8G8B8. Skipping them here rules them out as render targets too.
        if ((a.compatFlags & COMPAT_DISABLE_32BIT_TEXTURES) && (i == 0 || i == 1 || i == 4))
            continue;
        HRESULT hr = d3d->CheckDeviceFormat(a.adapter, D3DDEVTYPE(a.deviceType), mode.Format, 0, D3DRTYPE_TEXTURE, format);
        if (hr != D3D_OK && hr != D3DERR_NOTAVAILABLE)
            FATAL("(result == D3D_OK) || (result == D3DERR_NOTAVAILABLE)");
        if (hr == D3D_OK)
            context->texSupportedFormats |= 1u << i;
        if (a.compatFlags & COMPAT_DISABLE_RENDER_TARGET_TEXTURES)
            continue;
        hr = d3d->CheckDeviceFormat(a.adapter, D3DDEVTYPE(a.deviceType), mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
        // A format that can be rendered to is still of no use if it cannot be paired with the
        // depth buffer in use, so both checks must pass before the bit is set.
        if (hr == D3D_OK)
            hr = d3d->CheckDepthStencilMatch(a.adapter, D3DDEVTYPE(a.deviceType), mode.Format, format, depthDesc.Format);
        if (hr != D3D_OK && hr != D3DERR_NOTAVAILABLE)
            FATAL("(result == D3D_OK) || (result == D3DERR_NOTAVAILABLE)");
        if (hr == D3D_OK) {
            context->texSupportedRenderTargets |= 1u << i;
            context->adapter.devCaps |= DX_CAPS_RENDER_TARGET;
            if (s_formats[i].alpha)
                context->adapter.devCaps |= DX_CAPS_RENDER_TARGET_ALPHA;
        }
    }
}

// Makes the object for an id whose slot is still empty, asks the core for its type, size and
// formats, and builds the device texture if the device is usable. The object belongs to texArray
// and is freed by IDxTextureDestroy.
DxTexture * IDxTextureCreate (DxContext * context, uint32_t textureId) {
    if (context->texArray.size() <= textureId)
        context->texArray.resize(textureId + 1, nullptr);
    ASSERT(!context->texArray[textureId]);
    auto * t = new DxTexture{};
    t->m_context = context;
    t->m_textureId = textureId;
    // Infinity is the neutral start for the minimum taken in IDxTextureBind: a new texture marked
    // as used and then bound in the same frame with priority 0.5 gets min(infinity, 0.5) = 0.5.
    t->m_priority = std::numeric_limits<float>::infinity();
    t->m_format = DX_GR_FORMATS;
    // Not used yet: the first mark or bind counts it into its frame's
    // bytes, so a texture new in a frame does not escape the budget.
    t->m_lastUsedFrame = context->frameNumber - 1;
    t->m_type = IDxCore().DdiTextureGetType(textureId);
    if (t->m_type != DDI_TEXTURE_2D && t->m_type != DDI_TEXTURE_CUBE)
        FATAL("No valid case for switch variable 'm_type'");
    GrDims dims = { 4, 4 };
    unsigned levels = 1;
    IDxCore().DdiTextureGetInfo(textureId, &dims, &levels, &t->m_flags);
    t->m_width = dims.x;
    t->m_height = dims.y;
    // At least one level is kept, because m_levelCount - 1 is used as the highest level of detail
    // and would wrap at zero.
    t->m_levelCount = levels ? levels : 1;
    if (t->m_type == DDI_TEXTURE_CUBE && !(context->adapter.devCaps & DX_CAPS_CUBE_MIPMAP))
        t->m_levelCount = 1;
    bool renderTarget = (t->m_flags & DDI_TEXTURE_RENDER_TARGET) != 0;
    uint32_t supported = renderTarget ? context->texSupportedRenderTargets : context->texSupportedFormats;
    uint32_t format, bits;
    // The core lists its formats by index, and the first one the device supports wins. If none is
    // supported, the last one not skipped stays in m_format: a render target then stops with the
    // error below, while an ordinary texture still tries to be created with it. The two skips come
    // before the assignment so that a ruled-out format cannot remain as this fallback.
    for (unsigned i = 0; IDxCore().DdiTextureGetFormat(textureId, i, &format, &bits); ++i) {
        if (format == GR_FORMAT_DXT1 && (t->m_flags & 0x80) && (context->adapter.compatFlags & COMPAT_DISABLE_DXT1_ALPHA))
            continue;
        if (renderTarget && bits == 16 && (context->adapter.compatFlags & COMPAT_MATCH_16BIT_RENDER_TARGETS) && !Is16BitBackBuffer(context->backBufferDesc.Format))
            continue;
        t->m_format = format;
        t->m_bitsPerPixel = bits;
        if (format < DX_GR_FORMATS && (supported & (1u << format)))
            break;
    }
    if (renderTarget && !(t->m_format < DX_GR_FORMATS && (supported & (1u << t->m_format)))) {
        LogMsg(2, "Format %u, BB format %u, Tex formats 0x%x, Rt formats 0x%x, devCaps 0x%x", t->m_format, unsigned(context->backBufferDesc.Format), context->texSupportedFormats, context->texSupportedRenderTargets, context->adapter.devCaps);
        FATAL("context->texSupportedRenderTargets & (1 << m_format)");
    }
    // With no device, or a lost one, the object is registered without a device texture and
    // IDxTextureRecreateLost replaces it later.
    if (context->device && !context->devLost)
        MakeDeviceTexture(t);
    // Must follow MakeDeviceTexture, which can change the size, format and level of detail that
    // the byte count depends on.
    ComputeBytes(t);
    context->texArray[textureId] = t;
    context->texLru.push_back(t);
    IDxCore().DdiIdSetResident(context->deviceSlot, DDI_ID_TEXTURE, textureId);
    return t;
}

// Undoes IDxTextureCreate and deletes the object, so any pointer to it is dead afterwards. The
// reduced count is corrected first, while m_lod can still be read.
void IDxTextureDestroy (DxTexture * t) {
    DxContext * context = t->m_context;
    ASSERT(t == context->texArray[t->m_textureId]);
    context->texArray[t->m_textureId] = nullptr;
    if (t->m_lod > context->texLodBias)
        --context->texReducedCount;
    // The device holds a reference to a texture set on a sampler, so it must be unset for the
    // memory to go. The id is cleared as well: IDxTextureBind skips ids that match, and a new
    // texture made under the same id would otherwise not be set.
    for (uint32_t i = 0; i < context->boundTextureCount; ++i) {
        if (context->boundTexture[i] == t->m_textureId) {
            if (context->device)
                context->device->SetTexture(i, nullptr);
            context->boundTexture[i] = DDI_INVALID_ID;
        }
    }
    ReleaseRef(t->m_texture);
    ReleaseRef(t->m_bufferStaging);
    auto & lru = context->texLru;
    lru.erase(std::remove(lru.begin(), lru.end(), t), lru.end());
    delete t;
}

// Creates the object on first use, so the result is not null, though its m_texture may be.
DxTexture * IDxTextureGet (DxContext * context, uint32_t textureId) {
    if (textureId < context->texArray.size() && context->texArray[textureId])
        return context->texArray[textureId];
    return IDxTextureCreate(context, textureId);
}

// The command is followed by a bit set of texture ids, 32 to a word: bit 3 of word 1 is id 32 + 3
// = 35. Textures named there are created if needed, counted into the frame's bytes and moved to
// the recent end of texLru.
int IDxTextureMarkUsed (DxContext * context, const DdiCmdTextureUpdate & cmd) {
    if (!context->device || context->devLost)
        return DDI_OK;
    auto * words = reinterpret_cast<const uint32_t *>(&cmd + 1);
    // The word count is limited to what the command's byteSize has room for, so a count that is
    // too large does not read past its end.
    uint32_t room = cmd.byteSize > sizeof(cmd) ? (cmd.byteSize - sizeof(cmd)) / 4 : 0;
    uint32_t count = std::min(cmd.count, room);
    if (!count)
        return DDI_OK;
    if (context->texArray.size() < 32 * count + 1)
        context->texArray.resize(32 * count + 1, nullptr);
    for (uint32_t w = 0; w < count; ++w) {
        for (uint32_t b = 0; b < 32; ++b) {
            if (!(words[w] & (1u << b)))
                continue;
            DxTexture * t = IDxTextureGet(context, 32 * w + b);
            ASSERT(t);
            // A texture counts towards frameBytes once a frame, however often it is marked or
            // bound; m_lastUsedFrame is the guard shared with IDxTextureBind.
            if (t->m_lastUsedFrame != context->frameNumber) {
                t->m_lastUsedFrame = context->frameNumber;
                context->frameBytes += t->m_byteSize;
            }
            Touch(t);
        }
    }
    return DDI_OK;
}

// Copies a changed rectangle from the core into an existing 2D texture. An id without an object
// needs nothing, since its first use uploads the whole texture.
int IDxTextureUpdate (DxContext * context, const DdiCmdTextureSync & cmd) {
    if (cmd.textureId >= context->texArray.size() || !context->texArray[cmd.textureId])
        return DDI_OK;
    DxTexture * t = context->texArray[cmd.textureId];
    // Nothing can be copied to a lost device. Dropping the object makes the next use create it
    // anew with current contents.
    if (context->devLost) {
        IDxTextureDestroy(t);
        return DDI_OK;
    }
    if (!t->m_texture)
        return DDI_OK;
    ASSERT(t->m_type == DDI_TEXTURE_2D);
    if (!Managed(t) && !t->m_bufferStaging) {
        if (FAILED(context->device->CreateTexture(t->m_width, t->m_height, t->m_levelCount, 0, IDxTextureD3DFormat(t->m_format), D3DPOOL_SYSTEMMEM, &t->m_bufferStaging, nullptr)))
            return DDI_OK;
        ASSERT(t->m_bufferStaging);
    }
    // The right and bottom edges are cut to the texture and an empty result ends the update. On a
    // texture 300 wide, a change from 290 to 310 becomes 290 to 300, while one from 320 to 340
    // becomes 320 to 300 and is dropped.
    uint32_t rect[4] = { cmd.change[0], cmd.change[1], std::min(cmd.change[2], t->m_width), std::min(cmd.change[3], t->m_height) };
    if (rect[0] >= rect[2] || rect[1] >= rect[3])
        return DDI_OK;
    auto * target = t->m_bufferStaging ? t->m_bufferStaging : static_cast<IDirect3DTexture9 *>(t->m_texture);
    void * bits[16] = {};
    unsigned pitches[16] = {};
    unsigned levels = std::min(t->m_levelCount, 16u);
    // All levels are locked together because one core call writes them all.
    // D3DLOCK_NO_DIRTY_UPDATE stops these full locks from marking the whole texture as changed;
    // the AddDirtyRect below marks just the rectangle, which limits what is sent to video memory.
    for (unsigned level = 0; level < levels; ++level) {
        D3DLOCKED_RECT lock = {};
        target->LockRect(level, &lock, nullptr, D3DLOCK_NO_DIRTY_UPDATE);
        ASSERT(lock.pBits);
        bits[level] = lock.pBits;
        pitches[level] = unsigned(lock.Pitch);
    }
    GrPoint pos = { int32_t(rect[0]), int32_t(rect[1]) };
    GrDims size = { t->m_width, t->m_height };
    // The core reads one pitch for all levels' rows; each level's own
    // pitch follows in the pitch array for the levels after the first.
    IDxCore().DdiTextureBltStaging(t->m_textureId, bits, t->m_format, &pos, &size, pitches[0], rect, levels);
    for (unsigned level = 0; level < levels; ++level)
        target->UnlockRect(level);
    RECT dirty = { LONG(rect[0]), LONG(rect[1]), LONG(rect[2]), LONG(rect[3]) };
    target->AddDirtyRect(&dirty);
    // UpdateTexture copies the dirty region from system memory to the default pool. A managed
    // texture needs no such step, as the runtime uploads its dirty region when it is next used.
    if (t->m_bufferStaging)
        context->device->UpdateTexture(t->m_bufferStaging, t->m_texture);
    return DDI_OK;
}

// The current render target must be replaced before its texture is freed. An id that has no object
// is ignored.
void IDxTextureFree (DxContext * context, uint32_t textureId) {
    ASSERT(textureId != IDxDeviceGetRenderTarget(context));
    if (textureId < context->texArray.size() && context->texArray[textureId])
        IDxTextureDestroy(context->texArray[textureId]);
}

// Sets the first samplerCount samplers and clears the rest. boundTexture mirrors what the device
// has, so that unchanged samplers cost no device call. A lower priority value means a more
// important use, and the lowest one of a frame is kept.
void IDxTextureBind (DxContext * context, unsigned samplerCount, const uint32_t textureIds[], float priority) {
    ASSERT(samplerCount <= 7);
    while (context->boundTextureCount < samplerCount)
        context->boundTexture[context->boundTextureCount++] = DDI_INVALID_ID;
    // This pass empties samplers that are beyond the count or have no texture. It leaves
    // DDI_INVALID_ID in them, so the next pass finds those ids equal and skips them.
    for (unsigned i = context->boundTextureCount; i-- > 0;) {
        if ((i >= samplerCount || textureIds[i] == DDI_INVALID_ID) && context->boundTexture[i] != DDI_INVALID_ID) {
            context->device->SetTexture(i, nullptr);
            context->boundTexture[i] = DDI_INVALID_ID;
        }
    }
    for (unsigned i = samplerCount; i-- > 0;) {
        if (textureIds[i] == context->boundTexture[i])
            continue;
        ASSERT(textureIds[i] != DDI_INVALID_ID);
        DxTexture * t = IDxTextureGet(context, textureIds[i]);
        if (t->m_lastUsedFrame == context->frameNumber) {
            t->m_priority = std::min(t->m_priority, priority);
        } else {
            t->m_lastUsedFrame = context->frameNumber;
            context->frameBytes += t->m_byteSize;
            t->m_priority = priority;
        }
        Touch(t);
        if (t->m_texture)
            context->device->SetTexture(i, t->m_texture);
        context->boundTexture[i] = textureIds[i];
    }
}

void IDxTextureUnbindAll (DxContext * context) {
    for (unsigned i = 0; i < context->boundTextureCount; ++i) {
        if (context->boundTexture[i] != DDI_INVALID_ID && context->device)
            context->device->SetTexture(i, nullptr);
        context->boundTexture[i] = DDI_INVALID_ID;
    }
}

// Reports 0 by 0 for an id without an object instead of creating it. For a placeholder the answer
// is 4 by 4.
void IDxTextureGetDims (DxContext * context, uint32_t textureId, uint32_t * width, uint32_t * height) {
    *width = *height = 0;
    if (textureId < context->texArray.size() && context->texArray[textureId]) {
        *width = context->texArray[textureId]->m_width;
        *height = context->texArray[textureId]->m_height;
    }
}

// Returns the top level's surface with a reference the caller must release. Format and size are
// filled in even when the call then fails.
int IDxTextureGetSurface (DxContext * context, uint32_t textureId, bool readBack, bool requireTarget, uint32_t * format, GrDims * dims, IDirect3DSurface9 ** surface) {
    *surface = nullptr;
    DxTexture * t = IDxTextureGet(context, textureId);
    ASSERT(t);
    *format = t->m_format;
    *dims = { t->m_width, t->m_height };
    ASSERT(t->m_type == DDI_TEXTURE_2D);
    bool target = (t->m_flags & DDI_TEXTURE_RENDER_TARGET) != 0;
    if (requireTarget && !target)
        return DDI_NOT_AVAILABLE;
    if (!t->m_texture)
        return DDI_OUT_OF_VIDEO_MEMORY;
    IDirect3DSurface9 * textureSurface = nullptr;
    static_cast<IDirect3DTexture9 *>(t->m_texture)->GetSurfaceLevel(0, &textureSurface);
    ASSERT(textureSurface);
    // An ordinary texture is handed out directly, since its managed memory can be locked. A render
    // target cannot be locked, so for reading back it is first copied to a system memory texture,
    // which stays in m_bufferStaging for the next time.
    if (!readBack || !target) {
        *surface = textureSurface;
        return DDI_OK;
    }
    if (!t->m_bufferStaging && FAILED(context->device->CreateTexture(t->m_width, t->m_height, 1, 0, IDxTextureD3DFormat(t->m_format), D3DPOOL_SYSTEMMEM, &t->m_bufferStaging, nullptr))) {
        textureSurface->Release();
        return DDI_OUT_OF_VIDEO_MEMORY;
    }
    IDirect3DSurface9 * stagingSurface = nullptr;
    t->m_bufferStaging->GetSurfaceLevel(0, &stagingSurface);
    ASSERT(stagingSurface);
    HRESULT hr = context->device->GetRenderTargetData(textureSurface, stagingSurface);
    textureSurface->Release();
    int result = DDI_OK;
    // A driver error is answered by marking the device for a reset, whereas a lost device is just
    // reported to the caller.
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        IDxDeviceMarkReset(context);
        result = DDI_DEVICE_RESET;
    } else if (hr == D3DERR_DEVICELOST) {
        result = DDI_DEVICE_LOST;
    } else if (hr == D3DERR_NOTAVAILABLE) {
        result = DDI_NOT_AVAILABLE;
    } else if (FAILED(hr)) {
        LogMsg(2, "GetRenderTargetData of a render-target texture failed: 0x%08x", unsigned(hr));
        result = DDI_FAILED;
    }
    if (result != DDI_OK) {
        stagingSurface->Release();
        return result;
    }
    *surface = stagingSurface;
    return DDI_OK;
}

// Returns true only if the level really changed, which IDxTextureManageMemory relies on when it
// adjusts its total. Exempt are textures flagged 0x10, unmanaged ones, those without a device
// texture and those up to 4x4.
bool IDxTextureSetLod (DxTexture * t, uint32_t lod) {
    DxContext * context = t->m_context;
    if (!t->m_texture || (t->m_flags & 0x10) || !Managed(t) || (t->m_width <= 4 && t->m_height <= 4))
        return false;
    lod = std::min(lod, t->m_levelCount - 1);
    if (lod == t->m_lod)
        return false;
    t->m_texture->SetLOD(lod);
    // A texture counts as reduced when its level lies above the global bias, and only crossing
    // that line moves the count. With bias 1, going from 1 to 2 adds one and going from 2 to 3
    // adds none.
    bool wasReduced = t->m_lod > context->texLodBias;
    bool isReduced = lod > context->texLodBias;
    if (isReduced && !wasReduced)
        ++context->texReducedCount;
    else if (!isReduced && wasReduced)
        --context->texReducedCount;
    t->m_lod = lod;
    ComputeBytes(t);
    return true;
}

void IDxTextureSetLodBias (DxContext * context, uint32_t bias) {
    if (bias == context->texLodBias)
        return;
    context->texLodBias = bias;
    context->texReducedCount = 0;
    if (context->devLost)
        return;
    for (DxTexture * t : context->texArray) {
        // Textures with flag 0x8 stay one level finer than the rest: bias 2 gives them 1. Testing
        // bias first keeps a bias of 0 from wrapping.
        if (t)
            IDxTextureSetLod(t, bias && (t->m_flags & 0x8) ? bias - 1 : bias);
    }
    // The count follows the textures that stayed above the new bias.
    context->texReducedCount = 0;
    for (DxTexture * t : context->texArray) {
        if (t && t->m_lod > bias)
            ++context->texReducedCount;
    }
}

// Fits the textures used this frame, plus the given surfaces, into the video memory measured at
// reset. Over budget it lowers detail at once; well under budget it restores detail slowly. When
// surfaces alone take 7/8 of the budget, textures are left as they are.
void IDxTextureManageMemory (DxContext * context, uint32_t surfaceBytes) {
    uint64_t budget = context->videoMemoryAtReset;
    if (!budget || surfaceBytes >= budget * 7 / 8)
        return;
    uint64_t total = uint64_t(context->frameBytes) + surfaceBytes;
    // Textures not used this frame are not part of frameBytes, so changing them would not alter
    // the total being judged.
    auto eligible = [&] (const DxTexture * t) {
        return t && t->m_lastUsedFrame == context->frameNumber && Managed(t) && !(t->m_flags & 0x30) && t->m_texture;
    };
    std::vector<DxTexture *> candidates;
    if (total > budget) {
        context->texLastReduceFrame = context->frameNumber;
        for (DxTexture * t : context->texArray) {
            if (eligible(t) && t->m_lod != t->m_levelCount - 1)
                candidates.push_back(t);
        }
        // The textures with the finest level go first, and among equals the one with the highest
        // priority value, which is the least important. This spreads the loss instead of blurring
        // one texture completely.
        std::stable_sort(candidates.begin(), candidates.end(), [] (const DxTexture * a, const DxTexture * b) {
            return a->m_lod != b->m_lod ? a->m_lod < b->m_lod : a->m_priority > b->m_priority;
        });
        unsigned changed = 0;
        // At most four textures drop one level per call, which bounds the work in a frame. A
        // 256x256 texture at 32 bits with mips goes from 349525 to 87381 bytes.
        for (DxTexture * t : candidates) {
            if (total <= budget || changed == 4)
                break;
            uint32_t before = t->m_byteSize;
            if (IDxTextureSetLod(t, t->m_lod + 1)) {
                ++changed;
                total = total - before + t->m_byteSize;
            }
        }
        return;
    }
    // Detail comes back only after more than 600 frames without a reduction and with over 1 MiB to
    // spare. This margin keeps textures from switching back and forth around the limit.
    if (!context->texReducedCount || context->frameNumber - context->texLastReduceFrame <= 600 || total + 1048576 >= budget)
        return;
    for (DxTexture * t : context->texArray) {
        if (eligible(t) && t->m_lod > context->texLodBias)
            candidates.push_back(t);
    }
    // The reverse order of the reduction: the coarsest texture first, and among equals the most
    // important.
    std::stable_sort(candidates.begin(), candidates.end(), [] (const DxTexture * a, const DxTexture * b) {
        return a->m_lod != b->m_lod ? a->m_lod > b->m_lod : a->m_priority < b->m_priority;
    });
    for (DxTexture * t : candidates) {
        // A copy is used to work out the size at the finer level without touching the device.
        // m_lod is above the bias here, so subtracting 1 cannot wrap. One texture at most is
        // raised per call, by one level.
        DxTexture probe = *t;
        probe.m_lod = t->m_lod - 1;
        ComputeBytes(&probe);
        if (total - t->m_byteSize + probe.m_byteSize < budget - 1048576) {
            IDxTextureSetLod(t, t->m_lod - 1);
            return;
        }
        return;
    }
}

// With destroy set, the objects themselves go. Otherwise this prepares for a reset: device
// textures in the default pool are released, as the reset fails while any exist, and their objects
// stay behind with a null m_texture for IDxTextureRecreateLost to find.
void IDxTextureReleaseAll (DxContext * context, bool destroy) {
    if (destroy) {
        for (DxTexture * t : std::vector<DxTexture *>(context->texArray)) {
            if (t)
                IDxTextureDestroy(t);
        }
        context->texArray.clear();
        context->texArray.shrink_to_fit();
        context->boundTextureCount = 0;
        return;
    }
    // Unbinding comes first because a texture still set on a sampler is kept alive by the device's
    // own reference.
    IDxTextureUnbindAll(context);
    for (DxTexture * t : context->texArray) {
        if (t && !Managed(t)) {
            ReleaseRef(t->m_texture);
            ReleaseRef(t->m_bufferStaging);
        }
    }
}

// Replaces objects without a device texture, under the same ids. Formats are detected first
// because creation chooses from the new masks. Pointers to the old objects are invalid afterwards.
void IDxTextureRecreateLost (DxContext * context) {
    IDxTextureDetectFormats(context);
    std::vector<DxTexture *> lost;
    for (DxTexture * t : context->texArray) {
        if (t && !t->m_texture)
            lost.push_back(t);
    }
    // Render targets go first, as they need default pool memory before managed textures compete
    // for it. Then come those flagged 0x200, then the larger ones.
    std::stable_sort(lost.begin(), lost.end(), [] (const DxTexture * a, const DxTexture * b) {
        bool ta = (a->m_flags & DDI_TEXTURE_RENDER_TARGET) != 0, tb = (b->m_flags & DDI_TEXTURE_RENDER_TARGET) != 0;
        if (ta != tb)
            return ta;
        bool pa = (a->m_flags & 0x200) != 0, pb = (b->m_flags & 0x200) != 0;
        if (pa != pb)
            return pa;
        return a->m_byteSize > b->m_byteSize;
    });
    for (DxTexture * t : lost) {
        // The id is saved because the destroy call deletes the object that holds it.
        uint32_t id = t->m_textureId;
        IDxTextureDestroy(t);
        IDxTextureCreate(context, id);
    }
}
