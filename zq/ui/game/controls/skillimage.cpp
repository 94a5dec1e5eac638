// The skill icon control: the icon texture in a border cut from the shared
// frames texture, its overlays, and the requirement marks against the
// current target and weapon.
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmitemhelpers.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/ui.h"

#include <new>
#include <vector>

namespace {

// Broadcasts the warning style follows besides the target's effects and
// the selection.
constexpr uint32_t UI_MSG_AGENT_STATE_CHANGED = 0x1000000a;

constexpr uint32_t DESATURATION_COLOR = 0xC0404040;
constexpr uint32_t FRAMES_TEXTURE_FLAGS = 16;
constexpr uint32_t ICON_MATERIAL_FLAGS = 994;
constexpr unsigned ICON_SORT = 3;
constexpr uint32_t ICON_MODEL_FLAGS = 6;
// Row count of s_cells and length of iconGeosets. SkillImageBorderIndex returns an index below
// this, so the three have to change together.
constexpr unsigned BORDER_CELLS = 12;
constexpr uint32_t OVERLAY_STYLE = 0x80;
constexpr uint32_t HOT_KEY_STYLE = 0x100;
constexpr uint32_t MOUSE_ALL = 0xffffffff;
// The content layer the icon model is drawn on. DropModel invalidates the bit 1 << 5 = 0x20 and
// Draw tests that same bit, so both must go through this constant or a changed icon would not be
// redrawn.
constexpr unsigned ICON_LAYER = 5;

// State of one icon frame, allocated on FRAME_MSG_CREATE and kept in the frame's parameter slot
// until FRAME_MSG_DESTROY.
struct SkillImage {
    FrameId m_frameId;
    bool m_desaturated;
    // Material and model are built on demand by BuildModel and owned by this frame. Null means not
    // built yet, so anything that changes how the icon looks goes through DropModel to null both.
    HGrMaterial m_material;
    HGrModel m_model;
    unsigned m_skillId;
    // Non-zero exactly while this frame holds an acquired reference on that file in the icon
    // cache. SetSkill and the destroy message release it once.
    FileId m_skillIconFileId;
    // The requested state, kept apart from the highlight child because RefreshVisibility removes
    // that child while another overlay state is active and brings it back afterwards.
    bool m_highlight;
    // The agent whose target and weapon are tested against the skill. With 0,
    // SkillImageCheckRequirements skips both tests.
    unsigned m_agent;
};

// Resources shared by all icon frames, filled once by ClassInit and given back by ClassTerm.
// Frames using the empty slot duplicate a material handle from here instead of taking it over.
struct ClassStatics {
    HGrTexture desaturationFallbackTexture;
    HGrTexture framesTexture;
    HGrMaterial emptySkillMaterial;
    HGrMaterial emptySkillDesaturatedMaterial;
    HGrGeoset iconGeosets[BORDER_CELLS];
    // Set once ClassInit has taken its cache reference. ClassTerm returns early without it, so a
    // termination with no matching initialisation releases nothing.
    bool holdsCache;
};
ClassStatics s_class;

// Non-null exactly while the reference count below is above zero. The class holds one reference,
// and other callers can hold their own through SkillImageCacheAcquire.
SkillImageTextureCache * s_iconTextureCache;
unsigned s_iconTextureCacheReferenceCount;

// Top left texel of each 56 by 56 border cell in the frames texture, which is treated as 256 by
// 256. The row order is a contract with SkillImageBorderIndex: each even row is the plain border
// and the odd row after it the elite one.
const uint16_t s_cells[BORDER_CELLS][2] = {
    { 0, 56 },
    { 56, 56 },
    { 112, 56 },
    { 168, 56 },
    { 0, 112 },
    { 56, 112 },
    { 112, 0 },
    { 168, 0 },
    { 0, 0 },
    { 56, 0 },
    { 112, 112 },
    { 168, 112 },
};

// Position followed by two texture coordinate sets: the first for the icon, the second for the
// border cell. The field order has to match the vertex format flags given to GrGeosetCreate.
struct BorderVertex {
    float x, y, z;
    float u0, v0;
    float u1, v1;
};

// Builds a unit square that Draw later scales to the frame's size, so one geoset per border serves
// icons of any size.
HGrGeoset CreateBorderGeoset (unsigned index) {
    const float cx = s_cells[index][0], cy = s_cells[index][1];
    // The icon is sampled from 1/16 to 15/16, which trims a sixteenth off each edge of its
    // texture.
    const float iu0 = 1 / 16.0f, iu1 = 15 / 16.0f;
    // The half texel inset keeps filtering from picking up the neighbouring cell. For index 8, the
    // cell at 0, 0, u runs from 0.5 / 256 to 55.5 / 256, about 0.002 to 0.217.
    const float fu0 = (cx + 0.5f) / 256, fu1 = (cx + 55.5f) / 256;
    // Vertices at y = 0 get the larger v and those at y = 1 the smaller one, because y grows
    // upwards here while v grows down the texture.
    const float fvBottom = (cy + 55.5f) / 256, fvTop = (cy + 0.5f) / 256;
    const BorderVertex vertices[4] = {
        { 0, 0, 0, iu0, iu1, fu0, fvBottom },
        { 1, 0, 0, iu1, iu1, fu1, fvBottom },
        { 0, 1, 0, iu0, iu0, fu0, fvTop },
        { 1, 1, 0, iu1, iu0, fu1, fvTop },
    };
    const uint16_t indices[6] = { 0, 2, 1, 1, 2, 3 };
    // Shifting the TEXCOORD0 flag left by one adds the second coordinate set, the u1 and v1 of
    // BorderVertex.
    return GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0 | GR_FVF_TEXCOORD0 << 1, vertices, 6, indices, 0);
}

// The icon materials: the icon's texture under its border cell, and for
// the grey form a third layer that washes the icon towards the fallback.
HGrMaterial CreateIconMaterial (HGrTexture icon, bool desaturated) {
    std::vector<uint8_t> bytes;
    if (desaturated) {
        const GrMaterialDataLayer layers[3] = { { 0, 0, -1, 0x180, 0 }, { 6, 0, -1, 0x180, 2 }, { 7, 1, -1, 0x180, 1 } };
        GrMaterialDataWrite(3, layers, 3, 0, ICON_SORT, &bytes);
        // Icon and frames keep slots 0 and 1 in both forms, and the fallback is appended as slot
        // 2. The shared textures are read from s_class, so ClassInit has to create them before it
        // builds any material.
        const HGrTexture textures[3] = { icon, s_class.framesTexture, s_class.desaturationFallbackTexture };
        return GrMaterialCreateFromData((unsigned)bytes.size(), bytes.data(), 3, textures, 0, nullptr, ICON_MATERIAL_FLAGS);
    }
    const GrMaterialDataLayer layers[2] = { { 0, 0, -1, 0x180, 0 }, { 7, 1, -1, 0x180, 1 } };
    GrMaterialDataWrite(2, layers, 2, 0, ICON_SORT, &bytes);
    const HGrTexture textures[2] = { icon, s_class.framesTexture };
    return GrMaterialCreateFromData((unsigned)bytes.size(), bytes.data(), 2, textures, 0, nullptr, ICON_MATERIAL_FLAGS);
}

// The order matters: the cache has to exist before the format override and the empty icon, and
// both shared textures before the two empty slot materials that refer to them.
void ClassInit () {
    SkillImageCacheAcquire();
    s_class.holdsCache = true;
    ASSERT(!s_class.desaturationFallbackTexture);
    const uint32_t grey = DESATURATION_COLOR;
    s_class.desaturationFallbackTexture = GrTextureCreateSolid(&grey);
    ASSERT(!s_class.framesTexture);
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(SKILL_IMAGE_FRAMES_FILE, path);
    s_class.framesTexture = GrTextureCreateFromFile(path, FRAMES_TEXTURE_FLAGS);
    // The override is skipped only when bit 0x8000 is set and bit 0x200 is clear. A metric of
    // 0x8000 skips it, while 0x8200 or 0 sets it. It is set before the first icon is acquired from
    // the cache.
    if ((GrDeviceGetMetric(FrameGetDevice(), 19) & 0x8200) != 0x8000) {
        const SkillImageFormatOverride dxt1 = { GR_FORMAT_DXT1, 64, 64 };
        SkillImageTextureCacheSetFormatOverride(s_iconTextureCache, &dxt1);
    }
    HGrTexture empty = nullptr;
    // This reference on the empty icon's file is held for as long as the class lives and released
    // in ClassTerm. The texture handle it yields is separate and is closed as soon as both
    // materials are made.
    SkillImageTextureCacheAcquire(s_iconTextureCache, SKILL_IMAGE_EMPTY_FILE, &empty);
    ASSERT(!s_class.emptySkillDesaturatedMaterial && !s_class.emptySkillMaterial);
    s_class.emptySkillDesaturatedMaterial = CreateIconMaterial(empty, true);
    s_class.emptySkillMaterial = CreateIconMaterial(empty, false);
    if (empty)
        HandleClose(empty);
    for (unsigned i = BORDER_CELLS; i--;) {
        ASSERT(!s_class.iconGeosets[i]);
        s_class.iconGeosets[i] = CreateBorderGeoset(i);
    }
}

void ClassTerm () {
    if (!s_class.holdsCache)
        return;
    HandleCloseSafe(s_class.desaturationFallbackTexture);
    // Has to come before SkillImageCacheRelease below, which may destroy the cache and null the
    // pointer if the class was its last holder.
    SkillImageTextureCacheRelease(s_iconTextureCache, SKILL_IMAGE_EMPTY_FILE);
    HandleCloseSafe(s_class.emptySkillMaterial);
    HandleCloseSafe(s_class.emptySkillDesaturatedMaterial);
    HandleCloseSafe(s_class.framesTexture);
    for (unsigned i = BORDER_CELLS; i--;)
        HandleCloseSafe(s_class.iconGeosets[i]);
    // Clears the closed handles and holdsCache, so that a later ClassInit passes its asserts that
    // nothing is set yet.
    s_class = {};
    SkillImageCacheRelease();
}

// Returns null when there is no parameter slot and also when the slot is empty, which is the case
// before creation and after destruction.
SkillImage * Of (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<SkillImage *>(*hdr.param) : nullptr;
}

FrameId Child (const SkillImage & s, int32_t child) {
    return FrameGetChild(s.m_frameId, child);
}

// Each kind of overlay is created with its own layer number, from 0 for the download overlay to 14
// for the capture effect. A new kind needs an unused number to keep its place in that order. The
// result may be invalid, so callers that send it a message test it first.
FrameId CreateOverlay (const SkillImage & s, int32_t child, FrameProc proc, int32_t layer, uint32_t style = OVERLAY_STYLE, void * param = nullptr) {
    const FrameId id = FrameCreate(s.m_frameId, style, child, proc, param, nullptr);
    if (FrameIsValid(id)) {
        FrameSetLayer(id, layer);
        FrameSetMouseFlags(id, 0, MOUSE_ALL);
    }
    return id;
}

void DestroyChild (const SkillImage & s, int32_t child) {
    if (const FrameId id = Child(s, child))
        FrameDestroy(id);
}

// Shows or removes one of the overlays that only come and go.
void Toggle (const SkillImage & s, int32_t child, FrameProc proc, int32_t layer, bool on) {
    const FrameId id = Child(s, child);
    if (on && !id)
        CreateOverlay(s, child, proc, layer);
    else if (!on && id)
        FrameDestroy(id);
}

// Throws away the built icon and marks its layer invalid. The next content update then reaches
// BuildModel, which finds both handles null and rebuilds from the current skill and desaturation
// state.
void DropModel (SkillImage & s) {
    HandleCloseSafe(s.m_model);
    HandleCloseSafe(s.m_material);
    s.m_model = nullptr;
    s.m_material = nullptr;
    FrameInvalidateLayers(s.m_frameId, 1u << ICON_LAYER);
}

// Recomputes which overlays may be seen together. It has to run after any change to the
// unavailable, recharge, glow, charge or requirements child, since one of them appearing can hide
// another and its removal can reveal it again.
void RefreshVisibility (SkillImage & s) {
    const FrameId wash = Child(s, GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE);
    const FrameId clock = Child(s, GM_CTL_SKILL_IMAGE_CHILD_RECHARGE);
    const FrameId glow = Child(s, GM_CTL_SKILL_IMAGE_CHILD_GLOW);
    const FrameId charge = Child(s, GM_CTL_SKILL_IMAGE_CHILD_CHARGE);
    // Stays 0 when there is no requirements child or it writes no answer, so missing marks count
    // as nothing failed.
    uint32_t failed = 0;
    if (const FrameId marks = Child(s, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS))
        FrameSendMessage(marks, GM_CTL_SKILL_OVERLAY_MSG_SET, nullptr, &failed);
    const SkillImageOverlays o = SkillImageVisibleOverlays(wash != 0, clock != 0, glow != 0, charge != 0, failed != 0);
    // Hidden overlays stay alive as children and keep their state. The numbers are the bit
    // positions tested in o.shown, so they must equal the child constants that
    // SkillImageVisibleOverlays shifts by.
    const std::pair<FrameId, int32_t> shown[] = { { wash, 4 }, { clock, 12 }, { glow, 9 }, { charge, 1 } };
    for (const auto & [id, child] : shown) {
        if (id)
            FrameShow(id, (o.shown >> child) & 1);
    }
    // The highlight gives way to every other state: any bit in o.flags, including a failed
    // requirement, removes the child, and it is created again once the flags return to 0.
    Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT, GmCtlSkillImageMarkProc, 7, s.m_highlight && !o.flags);
}

// Evaluates the requirements again and brings the marks child in line with them. Called whenever
// the skill, the agent or one of the watched game states changes.
void CheckRequirements (SkillImage & s) {
    const SkillImageRequirements r = SkillImageCheckRequirements(s.m_skillId, s.m_agent, FrameTestStyles(s.m_frameId, 0xffffffff));
    // Nothing provided, nothing required and no weapon to show means there is no mark to draw, so
    // the child is removed instead of being kept empty.
    if (r.provided == SKILL_COMBO_NONE && r.requiredCombo == SKILL_COMBO_NONE && r.weapon == SKILL_STIPULATIONS_WEAPON_TYPES) {
        DestroyChild(s, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS);
    } else {
        FrameId marks = Child(s, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS);
        if (!marks)
            marks = CreateOverlay(s, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS, GmCtlSkillImageRequirementsProc, 1);
        // The marks child reports through this whether the record differs from what it had. An
        // unchanged record, or a child that could not be created, skips the visibility pass.
        uint32_t changed = 0;
        SkillImageRequirements record = r;
        if (FrameIsValid(marks))
            FrameSendMessage(marks, GM_CTL_SKILL_OVERLAY_MSG_SET2, &record, &changed);
        if (!changed)
            return;
    }
    RefreshVisibility(s);
}

// Builds only what is missing, so it is cheap to call repeatedly. Draw and the icon model request
// both rely on it.
void BuildModel (SkillImage & s) {
    if (!s.m_material) {
        if (s.m_skillId) {
            HGrTexture texture = nullptr;
            SkillImageTextureCacheGet(s_iconTextureCache, s.m_skillIconFileId, &texture);
            s.m_material = CreateIconMaterial(texture, s.m_desaturated);
            if (texture)
                HandleClose(texture);
        } else {
            HGrMaterial empty = s.m_desaturated ? s_class.emptySkillDesaturatedMaterial : s_class.emptySkillMaterial;
            // Duplicated because DropModel closes m_material. Storing the shared handle directly
            // would let one frame close the material for every other empty slot.
            s.m_material = empty ? HandleDuplicateAs(empty) : nullptr;
        }
    }
    if (!s.m_model && s.m_material) {
        const unsigned index = SkillImageBorderIndex(s.m_skillId, FrameTestStyles(s.m_frameId, 0xffffffff));
        HGrMaterial material = s.m_material;
        s.m_model = GrModelCreate(1, &s_class.iconGeosets[index], &material, nullptr, nullptr);
        if (s.m_model)
            GrModelSetLayer(s.m_model, ICON_MODEL_FLAGS);
    }
}

// Adds the icon only when its layer was invalidated, and builds it at that point if DropModel had
// cleared it.
void Draw (SkillImage & s, const FrameMsgUpdateContent & u) {
    if (!(u.invalidLayers & (1u << ICON_LAYER)))
        return;
    BuildModel(s);
    if (s.m_model && u.rect.x1 > u.rect.x0 && u.rect.y1 > u.rect.y0) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // The geoset is a unit square, so scaling by width and height makes it fill the rectangle.
        // A rectangle without positive width and height adds no model.
        GrTransformScale3(GR_TRANSFORM_WORLD, { u.rect.x1 - u.rect.x0, u.rect.y1 - u.rect.y0, 1 });
        GrModelSetTransform(s.m_model, 0);
        HGrModel model = s.m_model;
        FrameAddModelContent(s.m_frameId, 1, &model, ICON_LAYER);
    }
    // An icon file that is not in the archive yet gets a download overlay, once, with the file id
    // passed as the creation parameter. SetSkill removes it when the skill changes, as it belongs
    // to the old file.
    if (s.m_skillIconFileId && !ArchiveHasFile(nullptr, s.m_skillIconFileId, 0) && !Child(s, GM_CTL_SKILL_IMAGE_CHILD_DOWNLOAD))
        CreateOverlay(s, GM_CTL_SKILL_IMAGE_CHILD_DOWNLOAD, GmCtlSkillImageDownloadProc, 0, OVERLAY_STYLE, reinterpret_cast<void *>((uintptr_t)s.m_skillIconFileId));
}

void SetSkill (SkillImage & s, unsigned skillId) {
    if (skillId >= SKILLS) {
        // Skill bars, options and hints carry the server's ids.
        LogMsg(1, L"Skill icon: skill %u is past the skill table; the empty slot shows", skillId);
        skillId = 0;
    }
    // A new frame starts at skill 0, so setting 0 on it, or an id that was just reduced to 0, does
    // nothing.
    if (skillId == s.m_skillId)
        return;
    s.m_skillId = skillId;
    DropModel(s);
    DestroyChild(s, GM_CTL_SKILL_IMAGE_CHILD_DOWNLOAD);
    // Gives back the old file before taking the new one, which keeps one cache reference per
    // frame. Zeroing the id matters when the new skill is 0, because nothing is acquired then and
    // the destroy message must not release again.
    if (s.m_skillIconFileId) {
        SkillImageTextureCacheRelease(s_iconTextureCache, s.m_skillIconFileId);
        s.m_skillIconFileId = 0;
    }
    if (skillId) {
        // A row without an icon shows the empty slot's art.
        s.m_skillIconFileId = UiGetSkillIconFileId(skillId);
        if (!s.m_skillIconFileId)
            s.m_skillIconFileId = SKILL_IMAGE_EMPTY_FILE;
        SkillImageTextureCacheAcquire(s_iconTextureCache, s.m_skillIconFileId, nullptr);
    }
    // The cast bar otherwise gets its colour only when it is created, so an existing bar has to be
    // told about the new skill here.
    if (const FrameId bar = Child(s, GM_CTL_SKILL_IMAGE_CHILD_CAST_BAR)) {
        uint32_t color = SkillImageSkillColor(s.m_skillId, FrameTestStyles(s.m_frameId, 0xffffffff));
        FrameSendMessage(bar, GM_CTL_SKILL_OVERLAY_MSG_SET, &color, nullptr);
    }
    CheckRequirements(s);
}

// Switch messages carry their boolean in the pointer value itself; msg is not dereferenced.
bool Flag (void * msg) {
    return reinterpret_cast<uintptr_t>(msg) != 0;
}

int32_t Private (SkillImage & s, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE:
            CreateOverlay(s, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE, GmCtlSkillCaptureProc, 14);
            return 0;
        // The caller receives a clone, so this frame can drop its own model later without
        // affecting it. Building first matters because the icon may not have been drawn yet; if
        // the build fails the caller gets a null model.
        case GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL: {
            auto * out = static_cast<GmCtlSkillImageModel *>(result);
            ASSERT(out);
            BuildModel(s);
            *out = { s.m_model ? GrModelClone(s.m_model) : nullptr, 0, 0, 1, 1 };
            return 0;
        }
        case GM_CTL_SKILL_IMAGE_MSG_SET_AGENT: {
            const unsigned agent = (unsigned)reinterpret_cast<uintptr_t>(msg);
            if (agent != s.m_agent) {
                s.m_agent = agent;
                CheckRequirements(s);
            }
            return 0;
        }
        case GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE: {
            const auto * c = static_cast<const GmCtlSkillImageCharge *>(msg);
            const GmCtlSkillImageCharge charge = c ? *c : GmCtlSkillImageCharge{ 0, 0 };
            // A finished charge and a null message, which becomes 0 of 0, both end here. Neither
            // reaches the division below, where 3 of 4 gives a fraction of 0.75.
            if (charge.current >= charge.total) {
                DestroyChild(s, GM_CTL_SKILL_IMAGE_CHILD_CHARGE);
                RefreshVisibility(s);
                return 0;
            }
            FrameId sweep = Child(s, GM_CTL_SKILL_IMAGE_CHILD_CHARGE);
            if (!sweep) {
                sweep = CreateOverlay(s, GM_CTL_SKILL_IMAGE_CHILD_CHARGE, GmCtlSkillImageChargeProc, 3);
                // Needed only on creation, since the set of children changed. Later updates just
                // move the fraction.
                RefreshVisibility(s);
            }
            float fraction = (float)charge.current / (float)charge.total;
            if (FrameIsValid(sweep))
                FrameSendMessage(sweep, GM_CTL_SKILL_OVERLAY_MSG_SET, &fraction, nullptr);
            return 0;
        }
        // Only reaches an existing charge overlay. Without one the timer is dropped, so SET_CHARGE
        // has to come first.
        case GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE_TIMER:
            ASSERT(msg);
            if (const FrameId sweep = Child(s, GM_CTL_SKILL_IMAGE_CHILD_CHARGE))
                FrameSendMessage(sweep, GM_CTL_SKILL_OVERLAY_MSG_SET2, msg, nullptr);
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_0:
            Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_MARK_0, GmCtlSkillImageMarkProc, 8, Flag(msg));
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED:
            // The desaturated form is a different material, so a change forces a rebuild.
            // Repeating the same value keeps the built icon.
            if (Flag(msg) != s.m_desaturated) {
                s.m_desaturated = Flag(msg);
                DropModel(s);
            }
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SET_CAST_BAR: {
            const auto * t = static_cast<const GmCtlSkillImageTimes *>(msg);
            GmCtlSkillImageTimes times = t ? *t : GmCtlSkillImageTimes{ 0, 0 };
            // No message or no time remaining removes the bar. Unlike the recharge clock, the cast
            // bar takes no part in the overlay visibility rules, so no refresh follows.
            if (!(times.remaining > 0)) {
                DestroyChild(s, GM_CTL_SKILL_IMAGE_CHILD_CAST_BAR);
                return 0;
            }
            FrameId bar = Child(s, GM_CTL_SKILL_IMAGE_CHILD_CAST_BAR);
            if (!bar) {
                bar = CreateOverlay(s, GM_CTL_SKILL_IMAGE_CHILD_CAST_BAR, GmCtlSkillImageCastBarProc, 2);
                uint32_t color = SkillImageSkillColor(s.m_skillId, FrameTestStyles(s.m_frameId, 0xffffffff));
                if (FrameIsValid(bar))
                    FrameSendMessage(bar, GM_CTL_SKILL_OVERLAY_MSG_SET, &color, nullptr);
            }
            if (FrameIsValid(bar))
                FrameSendMessage(bar, GM_CTL_SKILL_OVERLAY_MSG_SET2, &times, nullptr);
            return 0;
        }
        case GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE:
            Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE, GmCtlSkillImageUnavailableProc, 11, Flag(msg));
            RefreshVisibility(s);
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_5:
            Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_MARK_5, GmCtlSkillImageMarkProc, 12, Flag(msg));
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY: {
            const uint32_t key = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            // GM_CTL_SKILL_IMAGE_NO_KEY is the upper bound of the range as well as the request to
            // remove the digit; real keys lie below it.
            ASSERT(key <= GM_CTL_SKILL_IMAGE_NO_KEY);
            if (key == GM_CTL_SKILL_IMAGE_NO_KEY) {
                DestroyChild(s, GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY);
                return 0;
            }
            FrameId digit = Child(s, GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY);
            if (!digit)
                digit = CreateOverlay(s, GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY, GmCtlSkillImageHotKeyProc, 10, HOT_KEY_STYLE);
            if (FrameIsValid(digit))
                FrameSendMessage(digit, GM_CTL_SKILL_OVERLAY_MSG_SET, msg, nullptr);
            return 0;
        }
        case GM_CTL_SKILL_IMAGE_MSG_SET_HOVER:
            Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_HOVER, GmCtlSkillImageMarkProc, 13, Flag(msg));
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW:
            Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_GLOW, GmCtlSkillImageGlowProc, 6, Flag(msg));
            RefreshVisibility(s);
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_10:
            Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_MARK_10, GmCtlSkillImageMarkProc, 9, Flag(msg));
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE_CLOCK: {
            const auto * t = static_cast<const GmCtlSkillImageTimes *>(msg);
            GmCtlSkillImageTimes times = t ? *t : GmCtlSkillImageTimes{ 0, 0 };
            // Removing the clock can uncover the glow or the highlight that it kept hidden, hence
            // the refresh.
            if (!(times.remaining > 0)) {
                DestroyChild(s, GM_CTL_SKILL_IMAGE_CHILD_RECHARGE);
                RefreshVisibility(s);
                return 0;
            }
            FrameId clock = Child(s, GM_CTL_SKILL_IMAGE_CHILD_RECHARGE);
            if (!clock) {
                clock = CreateOverlay(s, GM_CTL_SKILL_IMAGE_CHILD_RECHARGE, GmCtlSkillImageRechargeProc, 4);
                RefreshVisibility(s);
            }
            if (FrameIsValid(clock))
                FrameSendMessage(clock, GM_CTL_SKILL_OVERLAY_MSG_SET, &times, nullptr);
            return 0;
        }
        case GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED:
            Toggle(s, GM_CTL_SKILL_IMAGE_CHILD_SELECTED, GmCtlSkillImageMarkProc, 5, Flag(msg));
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT:
            if (Flag(msg) != s.m_highlight) {
                s.m_highlight = Flag(msg);
                RefreshVisibility(s);
            }
            return 0;
        case GM_CTL_SKILL_IMAGE_MSG_SET_SKILL:
            SetSkill(s, (unsigned)reinterpret_cast<uintptr_t>(msg));
            return 0;
        default:
            return FrameDefProc(hdr, msg, result);
    }
}

// Broadcasts after which the warning marks may be out of date. Only frames created with the
// warning style subscribe, which is why their handlers assert that style.
const uint32_t s_warnBroadcasts[] = {
    UI_MSG_AGENT_EFFECT_FLAGS,
    UI_MSG_AGENT_STATE_CHANGED,
    UI_MSG_AGENT_SELECTED,
    UI_MSG_ITEM_EQUIPPED,
    UI_MSG_ITEM_UNEQUIPPED,
};

} // namespace

// The first holder creates the cache and later ones only raise the count. Each call needs one
// matching SkillImageCacheRelease.
void SkillImageCacheAcquire () {
    if (!s_iconTextureCacheReferenceCount) {
        ASSERT(!s_iconTextureCache);
        s_iconTextureCache = SkillImageTextureCacheCreate();
    }
    ++s_iconTextureCacheReferenceCount;
}

// The last release destroys the cache and nulls the pointer, so the next acquire starts with a new
// one. Releasing without a holder trips the assert before the count can wrap below zero.
void SkillImageCacheRelease () {
    ASSERT(s_iconTextureCacheReferenceCount);
    if (--s_iconTextureCacheReferenceCount)
        return;
    ASSERT(s_iconTextureCache);
    SkillImageTextureCacheDestroy(s_iconTextureCache);
    s_iconTextureCache = nullptr;
}

// Requires a live cache, so the caller or the control class must be holding it. A null array is
// accepted only with a count of 0.
void SkillImageCachePreload (unsigned count, const FileId fileIds[]) {
    ASSERT(s_iconTextureCache);
    ASSERT(!count || fileIds);
    for (unsigned i = 0; i < count; ++i)
        SkillImageTextureCachePrefetch(s_iconTextureCache, fileIds[i]);
}

void SkillImageCacheTrim () {
    ASSERT(s_iconTextureCache);
    SkillImageTextureCacheTrim(s_iconTextureCache, SKILL_IMAGE_CACHE_TRIM_COUNT);
}

// The class test comes first because message ids are private to a control, and another class could
// read the same number differently. The result is 0 for a foreign or invalid frame as well as for
// an empty slot.
unsigned SkillImageGetSkill (FrameId frameId) {
    if (!FrameIsValid(frameId) || !FrameHasClass(frameId, GmCtlSkillImageProc))
        return 0;
    unsigned skill = 0;
    FrameSendMessage(frameId, GM_CTL_SKILL_IMAGE_MSG_GET_SKILL, nullptr, &skill);
    return skill;
}

// Lends the pointer without counting a reference. It is null while nobody holds the cache.
SkillImageTextureCache * SkillImageCacheGet () {
    return s_iconTextureCache;
}

unsigned SkillImageCacheHolders () {
    return s_iconTextureCacheReferenceCount;
}

// Picks the row of s_cells for a skill. An elite skill of type 6 and profession 10 with typed
// borders gives 11, the cell at 168, 112. The same skill without the typed style gives 9, the cell
// at 56, 0. An empty or out of range id gives the plain border 8.
unsigned SkillImageBorderIndex (unsigned skillId, uint32_t style) {
    if (!skillId || skillId >= SKILLS)
        return 8;
    const SkillData & row = ConstSkillGetData(skillId);
    const bool elite = row.IsElite();
    if (!(style & GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER))
        return elite ? 9 : 8;
    switch (row.Type()) {
        case 4:
            return elite ? 5 : 4;
        case 6:
            if (row.Profession() == 10)
                return elite ? 11 : 10;
            return elite ? 3 : 2;
        case 8:
            return elite ? 1 : 0;
        default:
            return elite ? 7 : 6;
    }
}

// Colour for the cast bar, divided by type and profession the same way as the borders but ignoring
// elite. Without typed borders every valid skill shares one neutral colour, and an empty slot is
// white.
uint32_t SkillImageSkillColor (unsigned skillId, uint32_t style) {
    if (!skillId || skillId >= SKILLS)
        return 0xFFFFFFFF;
    if (!(style & GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER))
        return 0xFFC3C1BB;
    const SkillData & row = ConstSkillGetData(skillId);
    switch (row.Type()) {
        case 4:
            return 0xFFE93DB5;
        case 6:
            return row.Profession() == 10 ? 0xFFBE9F49 : 0xFFA8D438;
        case 8:
            return 0xFFDFB13E;
        default:
            return 0xFF4E9C49;
    }
}

// Works out what the skill provides for a combo, what it needs from the target and which weapon it
// needs. The style then decides whether needs are reported at all times or only when unmet. It
// reads the current target and equipment on each call, so the result is a snapshot.
SkillImageRequirements SkillImageCheckRequirements (unsigned skillId, unsigned agentId, uint32_t style) {
    const SkillData & row = ConstSkillGetData(skillId);
    // The combo link the target must show, and whether it does.
    unsigned comboLink = SKILL_COMBO_NONE;
    bool comboFailed = false;
    // The target read below is this client's own selection, so the test makes sense only for the
    // agent this client controls.
    if (skillId && agentId && agentId == CharCliAgentGetControlled()) {
        const uint32_t bits = row.words[SKILL_WORD_TARGET_CONDITIONS] & 0x1f;
        if (bits) {
            // Stays 0 with no valid target or with an allegiance other than 2 or 3, so a required
            // link then counts as failed.
            uint32_t satisfied = 0;
            const AgentId target = AvGetTarget();
            if (target && AvValidate(target)) {
                const uint8_t allegiance = AvGetAllegiance(target);
                if (allegiance == 2 || allegiance == 3) {
                    const uint32_t action = AvGetActionState(target);
                    const uint32_t status = AvGetStatus(target);
                    satisfied |= action == 3 ? 0x01 : action == 1 ? 0x02
                        : action == 2                             ? 0x04
                                                                  : 0;
                    satisfied |= (status & 0x80) ? 0x08 : 0;
                    satisfied |= (status & 0x800) ? 0x10 : 0;
                }
            }
            uint32_t required;
            // Only one link is reported even if several bits are set, and the order of the tests
            // decides which: 0x02, 0x04, 0x01, 0x08, then 0x10. With bits 0x0A link 1 is chosen; a
            // target in action state 1 meets it, while one with only status 0x80 does not.
            if (bits & 0x02)
                comboLink = 1, required = 0x02;
            else if (bits & 0x04)
                comboLink = 2, required = 0x04;
            else if (bits & 0x01)
                comboLink = 0, required = 0x01;
            else if (bits & 0x08)
                comboLink = 3, required = 0x08;
            else
                comboLink = 4, required = 0x10;
            comboFailed = !(satisfied & required);
        }
    }
    // The weapon the skill needs, and whether the agent holds it.
    unsigned weaponType = SKILL_STIPULATIONS_WEAPON_TYPES;
    bool weaponFailed = false;
    // A mask of 0 means any weapon will do, and the whole test is skipped.
    const uint32_t mask = row.words[SKILL_WORD_WEAPON_MASK] & 0xff;
    if (agentId && skillId && mask) {
        unsigned type;
        // The two group masks are tested before the single bits, which would otherwise match
        // first. 0xB9 and 0x46 share no bits, and a mask of 0xFF counts as the first group. A mask
        // of only 0x04 matches nothing and leaves the skill without a weapon test.
        if ((mask & 0xB9) == 0xB9)
            type = 4;
        else if ((mask & 0x46) == 0x46)
            type = 5;
        else if (mask & 0x01)
            type = 0;
        else if (mask & 0x02)
            type = 1;
        else if (mask & 0x08)
            type = 2;
        else if (mask & 0x10)
            type = 3;
        else if (mask & 0x20)
            type = 6;
        else if (mask & 0x40)
            type = 7;
        else if (mask & 0x80)
            type = 8;
        else
            type = SKILL_STIPULATIONS_WEAPON_TYPES;
        if (type != SKILL_STIPULATIONS_WEAPON_TYPES && !MissionCliIsObserver()) {
            // An empty hand or an item type not listed leaves this at 0, which fails any mask.
            uint32_t bit = 0;
            unsigned itemType = 0;
            if (ItemCliGetEquippedItemType(GmItemGetAgentEquip(agentId), 0, &itemType)) {
                switch (itemType) {
                    case 2:
                        bit = 0x01;
                        break;
                    case 5:
                        bit = 0x02;
                        break;
                    case 15:
                        bit = 0x10;
                        break;
                    case 22:
                    case 26:
                        bit = 0x04;
                        break;
                    case 27:
                        bit = 0x80;
                        break;
                    case 32:
                        bit = 0x08;
                        break;
                    case 35:
                        bit = 0x20;
                        break;
                    case 36:
                        bit = 0x40;
                        break;
                    default:
                        break;
                }
            }
            weaponType = type;
            // Tested against the whole mask and not against the single type chosen for display.
            // With a mask of 0x46 the type is 5, and an item of type 22 gives bit 0x04, which
            // passes.
            weaponFailed = !(mask & bit);
        }
    }
    SkillImageRequirements r = {};
    if (!skillId)
        r.provided = SKILL_COMBO_NONE;
    else {
        // Uses the same numbering as the required link: combo 3 provides 0, just as action state 3
        // on the target satisfies link 0. Skills without a combo value fall back to their type,
        // where 4, 6 and 25 provide 4, 3 and 5.
        switch (row.Combo()) {
            case 1:
                r.provided = 1;
                break;
            case 2:
                r.provided = 2;
                break;
            case 3:
                r.provided = 0;
                break;
            default: {
                const uint32_t type = row.Type();
                r.provided = type == 4 ? 4 : type == 6 ? 3
                    : type == 25                       ? 5
                                                       : SKILL_COMBO_NONE;
                break;
            }
        }
    }
    // With the warning style only unmet needs are passed on, so a skill whose needs are met shows
    // just what it provides. Without it the combo link is shown whether met or not, and weapons
    // and failure are left out.
    if (style & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS) {
        r.requiredCombo = comboFailed ? comboLink : SKILL_COMBO_NONE;
        r.weapon = weaponFailed ? weaponType : SKILL_STIPULATIONS_WEAPON_TYPES;
        r.failed = comboFailed || weaponFailed;
    } else {
        r.requiredCombo = comboLink;
        r.weapon = SKILL_STIPULATIONS_WEAPON_TYPES;
        r.failed = 0;
    }
    return r;
}

// Settles which overlays win. Unavailable beats recharge, and recharge beats glow, since each is
// tested only while no flag is set. With recharge, glow and charge all present, flags ends as 8 |
// 1 = 9 and the glow is hidden.
SkillImageOverlays SkillImageVisibleOverlays (bool unavailable, bool recharge, bool glow, bool charge, bool failed) {
    SkillImageOverlays o = {};
    if (unavailable) {
        o.shown |= 1u << GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE;
        o.flags = 2;
    }
    if (recharge && !o.flags) {
        o.shown |= 1u << GM_CTL_SKILL_IMAGE_CHILD_RECHARGE;
        o.flags = 8;
    }
    if (glow && !o.flags) {
        o.shown |= 1u << GM_CTL_SKILL_IMAGE_CHILD_GLOW;
        o.flags = 4;
    }
    // Charge may appear alone or together with the recharge clock, but not with unavailable (2) or
    // glow (4), hence the mask of 6.
    if (charge && !(o.flags & 6)) {
        o.shown |= 1u << GM_CTL_SKILL_IMAGE_CHILD_CHARGE;
        o.flags |= 1;
    }
    // Set last so that a failed requirement does not hide any of the overlays above; through the
    // flags it only suppresses the highlight.
    if (failed)
        o.flags |= 0x10;
    return o;
}

int32_t GmCtlSkillImageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ClassInit();
            return 0;
        case FRAME_MSG_CLASS_TERM:
            ClassTerm();
            return 0;
        // The slot must still be empty. The new state has skill 0 and agent 0, so the first check
        // finds no marks to show, and later messages fill the icon in.
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            SkillImage * s = new (ALLOC(sizeof(SkillImage))) SkillImage{ hdr.frameId, false, nullptr, nullptr, 0, 0, false, 0 };
            *hdr.param = s;
            CheckRequirements(*s);
            if (hdr.style & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS) {
                for (uint32_t id : s_warnBroadcasts)
                    FrameSubscribe(hdr.frameId, id);
            }
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_DESTROY:
            if (SkillImage * s = Of(hdr)) {
                HandleCloseSafe(s->m_model);
                HandleCloseSafe(s->m_material);
                // The cache pointer is tested because it becomes null once the last holder has
                // released it, and then there is no reference left to give back.
                if (s->m_skillIconFileId && s_iconTextureCache)
                    SkillImageTextureCacheRelease(s_iconTextureCache, s->m_skillIconFileId);
                // The object was placed into memory from ALLOC, so it is destroyed by hand and
                // returned with FREE. Clearing the slot afterwards sends any later message to the
                // default handler.
                s->~SkillImage();
                FREE(s);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    SkillImage * s = Of(hdr);
    if (!s)
        return FrameDefProc(hdr, msg, result);
    // Relies on the setter ids lying between these two constants. A new message added to Private
    // outside that range would not get there.
    if (hdr.msgId >= GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE && hdr.msgId <= GM_CTL_SKILL_IMAGE_MSG_SET_SKILL)
        return Private(*s, hdr, msg, result);
    if (hdr.msgId == GM_CTL_SKILL_IMAGE_MSG_GET_SKILL) {
        if (result)
            *static_cast<unsigned *>(result) = s->m_skillId;
        return 0;
    }
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT:
            Draw(*s, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // The recharge clock reports its own end. The parent destroys it and refreshes, so a
            // glow or highlight that it was covering returns without waiting for another message.
            if (n->childId == GM_CTL_SKILL_IMAGE_CHILD_RECHARGE && n->notifyId == GM_CTL_SKILL_OVERLAY_NOTIFY_DONE) {
                FrameDestroy(n->frameId);
                RefreshVisibility(*s);
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameId digit = Child(*s, GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY)) {
                // In the bottom right corner of the icon's rectangle.
                const auto * lay = static_cast<const FrameMsgLayout *>(msg);
                MathRect margins = { 0, 0, lay->width, lay->height };
                FrameMarginsParams params = {};
                FrameMarginsPlace(digit, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT, &margins, &params);
            }
            return 0;
        case UI_MSG_AGENT_EFFECT_FLAGS: {
            ASSERT(hdr.style & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS);
            const auto * m = static_cast<const AvMsgAgentEffectFlags *>(msg);
            // Effects on agents other than the current target cannot change the combo result, so
            // they are ignored.
            if (m && m->agent == AvGetTarget())
                CheckRequirements(*s);
            return 0;
        }
        case UI_MSG_AGENT_STATE_CHANGED:
        case UI_MSG_AGENT_SELECTED:
            ASSERT(hdr.style & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS);
            CheckRequirements(*s);
            return 0;
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED: {
            ASSERT(hdr.style & GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS);
            const auto * m = static_cast<const uint32_t *>(msg);
            // Reacts only to this agent's equipment and to slot 0, the same slot
            // SkillImageCheckRequirements looks up for the weapon.
            if (s->m_agent && m && m[0] == GmItemGetAgentEquip(s->m_agent) && m[1] == 0)
                CheckRequirements(*s);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Makes a one-off textured rectangle with its corners fixed in the vertices, unlike the icon's
// unit square that is scaled while drawing. The material must not be null and is not closed here,
// so the caller keeps its own handle.
HGrModel SkillImageCreateQuadModel (const MathRect & rect, HGrMaterial material, const MathVec2 & texPos, const MathVec2 & texSize) {
    ASSERT(material);
    struct QuadVertex {
        float x, y, z, u, v;
    };
    // As with the border, v is flipped against y. With texPos 0.25, 0.5 and texSize 0.25, 0.25,
    // the y0 edge samples v = 0.75 and the y1 edge v = 0.5.
    const float u = texPos.x, v = texPos.y, du = texSize.x, dv = texSize.y;
    const QuadVertex vertices[4] = {
        { rect.x0, rect.y0, 0, u, v + dv },
        { rect.x1, rect.y0, 0, u + du, v + dv },
        { rect.x0, rect.y1, 0, u, v },
        { rect.x1, rect.y1, 0, u + du, v },
    };
    const uint16_t indices[6] = { 0, 2, 1, 1, 2, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6, indices, 0);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    // The local geoset handle is closed whether or not the model was created; only the model is
    // handed back, and it may be null.
    HandleCloseSafe(geoset);
    if (model)
        GrModelSetLayer(model, ICON_MODEL_FLAGS);
    return model;
}
