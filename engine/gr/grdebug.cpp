// Debug sets: the flat-coloured materials of the debug drawing modes.
#include "engine/gr/grdebug.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"

namespace {

constexpr uint32_t MATERIAL_FLAG_EVEN = 0x100;
// The even flags plus the NO_CULL bit: 0x100 + 0x80.
constexpr uint32_t MATERIAL_FLAG_ODD = 0x180;
constexpr uint32_t NO_CULL = 0x80;
constexpr uint32_t CLEAR_OVERRIDE_COLOR = 0x00000080;

// A material and its draw info, read once when the entry is made, so that GetMaterial only copies
// fields. The entry owns one reference to the material.
struct Entry {
    CIGrMaterial * m_material = nullptr;
    uint32_t collageId = 0;
    uint32_t shaderId = 0;
    uint32_t shaderFlags = 0;
    uint32_t materialFlags = 0;
};

// A 4 x 4 DXT1 texture of one colour, with one reference.
CIGrTextureView * FlatTexture (uint32_t color) {
    void ** bits = ImgMemAlloc(GR_FORMAT_DXT1, { 4, 4 }, 1, nullptr);
    ImgDxtSolidColorBlock(static_cast<uint8_t *>(bits[0]), color, true);
    // The bits go over to the texture with the ownership flag, so they are not freed here.
    return IGrTextureCreate({ bits, GR_FORMAT_DXT1, { 4, 4 }, 1, GR_TEXTURE_TRANSFER_OWNERSHIP });
}

} // namespace

// A counted set of replacement materials. The derived class fixes the number of entries, at most
// the six the array holds, and Choose must return an index below that number.
class CIGrDebugSet : public HandleObject {
public:
    uint32_t m_clearOverride = 0;
    unsigned m_entryCount;
    Entry m_entries[6];

    explicit CIGrDebugSet(unsigned entryCount)
        : m_entryCount(entryCount) {}
    ~CIGrDebugSet() override {
        for (unsigned i = 0; i < m_entryCount; ++i) {
            ASSERT(m_entries[i].m_material);
            // A set given up halfway by BuildSet still has null entries, hence the test.
            if (m_entries[i].m_material)
                IGrMaterialRelease(m_entries[i].m_material);
        }
        // Holds for a set that BuildSet deletes too, since the first reference is added only in
        // IGrDebugCreate.
        ASSERT(!m_refCount);
    }

    // The entry that stands for a submodel's material.
    virtual unsigned Choose (uint32_t shaderFlags, uint32_t materialFlags) const = 0;

    // The two flag words are both input and output: Choose reads the submodel's own values before
    // they are overwritten. The two ids are only written.
    void GetMaterial (uint32_t * shaderId, uint32_t * shaderFlags, uint32_t * collageId, uint32_t * materialFlags) const {
        const Entry & entry = m_entries[Choose(*shaderFlags, *materialFlags)];
        ASSERT(entry.m_material);
        *shaderId = entry.shaderId;
        *shaderFlags = entry.shaderFlags;
        *collageId = entry.collageId;
        *materialFlags = entry.materialFlags;
    }

    // Entry index gets a material of the layers; false when none was made.
    bool SetEntry (unsigned index, unsigned layers, CIGrTextureView * const textures[], const uint32_t texOp[], const uint32_t texFlags[], const int32_t texArray[]) {
        // Odd entries carry the NO_CULL bit, matching Choose in both derived classes, which adds 1
        // for a material that has it. The replacement thus keeps the original's culling.
        uint32_t flags = (index & 1) ? MATERIAL_FLAG_ODD : MATERIAL_FLAG_EVEN;
        CIGrMaterial * material = IGrMaterialCreate(layers, textures, texOp, texFlags, texArray, nullptr, flags, 0);
        ASSERT(material);
        if (!material)
            return false;
        Entry & entry = m_entries[index];
        entry.m_material = material;
        unsigned sortOrder;
        IGrMaterialGetDrawInfo(material, &entry.shaderId, &entry.shaderFlags, &entry.collageId, &entry.materialFlags, &sortOrder);
        return true;
    }
};

namespace {

class CIGrDebugSet2 : public CIGrDebugSet {
public:
    CIGrDebugSet2()
        : CIGrDebugSet(2) {}
    unsigned Choose (uint32_t, uint32_t materialFlags) const override { return (materialFlags & NO_CULL) ? 1 : 0; }
};

class CIGrDebugSet6 : public CIGrDebugSet {
public:
    CIGrDebugSet6()
        : CIGrDebugSet(6) {}
    // Entries come in pairs, and the material flag test wins over the shader flag test. Shader
    // flag 0x4000000 with material flags 0x80 gives 2 + 1 = 3; with material flags 0x20080 the
    // result is 5 whatever the shader flags are.
    unsigned Choose (uint32_t shaderFlags, uint32_t materialFlags) const override {
        unsigned base = 0;
        if (materialFlags & 0xE0000)
            base = 4;
        else if (shaderFlags & 0x4000000)
            base = 2;
        return base + ((materialFlags & NO_CULL) ? 1 : 0);
    }
};

// Modes 2 to 4 get a set of two entries, higher modes one of six. The set comes back with no
// reference counted, or null when a material could not be made.
CIGrDebugSet * BuildSet (unsigned mode) {
    const int32_t texArray[2] = { -1, -1 };
    if (mode >= 2 && mode <= 4) {
        auto * set = new CIGrDebugSet2;
        set->m_clearOverride = mode <= 3 ? 1 : 0;
        CIGrTextureView * textures[2];
        uint32_t texOp[2] = { 3, 3 };
        uint32_t texFlags[2] = { 0, 0x400000 };
        unsigned layers = 2;
        if (mode == 4) {
            textures[0] = FlatTexture(0xFFE0E0FF);
            textures[1] = FlatTexture(0xFF303040);
            texOp[0] = texOp[1] = 0;
            texFlags[0] = 0x22;
        } else {
            textures[0] = textures[1] = FlatTexture(0xFF202020);
            layers = mode == 2 ? 1 : 2;
            // Both layers share one texture, so it needs a second reference for the two releases
            // below.
            IGrTextureAddRef(textures[1]);
        }
        // Mode 2 uses only the first layer and passes no texture flags. The second entry is not
        // tried when the first fails.
        bool made = set->SetEntry(0, layers, textures, texOp, mode == 2 ? nullptr : texFlags, texArray) && set->SetEntry(1, layers, textures, texOp, mode == 2 ? nullptr : texFlags, texArray);
        IGrTextureRelease(textures[0]);
        IGrTextureRelease(textures[1]);
        if (made)
            return set;
        delete set;
        return nullptr;
    }
    // Only the first pair differs in colour, so the NO_CULL bit changes the colour just for
    // materials that fall in that pair.
    static const uint32_t COLORS[6] = { 0xFFE0E0E0, 0xFF00A0FF, 0xFFFF0000, 0xFFFF0000, 0xFFE000E0, 0xFFE000E0 };
    auto * set = new CIGrDebugSet6;
    const uint32_t texOp[1] = { 0 };
    const uint32_t texFlags[1] = { 0x22 };
    for (unsigned i = 0; i < 6; ++i) {
        CIGrTextureView * texture = FlatTexture(COLORS[i]);
        bool made = set->SetEntry(i, 1, &texture, texOp, texFlags, texArray);
        IGrTextureRelease(texture);
        if (!made) {
            delete set;
            return nullptr;
        }
    }
    return set;
}

} // namespace

// Returns a set holding one reference for the caller, or null for modes 0 and 1 and on failure.
// The performance display command goes out in every mode when there is a default device, so
// leaving mode 1 for another mode turns the display off again.
CIGrDebugSet * IGrDebugCreate (unsigned mode) {
    CIGrDebugSet * set = mode >= 2 ? BuildSet(mode) : nullptr;
    if (set)
        set->HandleObjectAddRef();
    uint32_t deviceId = IGrDeviceGetDefaultId();
    if (deviceId != DDI_INVALID_ID) {
        auto * cmd = static_cast<DdiCmdWord *>(IGrDeviceAllocCommandById(deviceId, 1, sizeof(DdiCmdWord)));
        cmd->type = DDI_CMD_PERF_HUD;
        cmd->value = mode == 1 ? 1 : 0;
    }
    return set;
}

// The set must not be null, here and in the two functions below, so callers have to handle modes 0
// and 1 themselves.
void IGrDebugRelease (CIGrDebugSet * set) {
    set->HandleObjectRelease();
}

void IGrDebugGetMaterial (CIGrDebugSet * set, uint32_t * shaderId, uint32_t * shaderFlags, uint32_t * collageId, uint32_t * materialFlags) {
    set->GetMaterial(shaderId, shaderFlags, collageId, materialFlags);
}

// Takes effect for modes 2 and 3 only. Flag bit 1 is added to those already there, so 2 becomes 3,
// while the caller's colour is replaced.
void IGrDebugAdjustClear (CIGrDebugSet * set, uint32_t * clearFlags, uint32_t * color) {
    if (!set->m_clearOverride)
        return;
    *clearFlags |= 1;
    *color = CLEAR_OVERRIDE_COLOR;
}
