// Rising numbers: a signed value drawn from a glyph sheet, with the
// skill's name beneath it when asked.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <algorithm>

namespace {

// Turns a float value record into a model of textured quads, one for each glyph and perhaps one
// for a skill icon, and starts it as a model floater. Create copies the record, BuildModel makes
// the geometry and measures it, a skill name may then widen the floater, and Start comes last
// because it places the final size. The sheet materials and the icon list are shared by all
// numbers, made on first use and kept until AtModelNumberRelease. Each number holds at most one
// icon image and gives it back in its destructor.
constexpr int32_t CHILD_SKILL_NAME = 2;
constexpr uint32_t SKILL_NAME_STYLE = 0x184200;
constexpr unsigned SKILL_DISPLAY_NAME = 2;
constexpr uint8_t ALLEGIANCE_ENEMY = 3;
constexpr float GLYPH_SIZE = 32;
constexpr float GLYPH_STEP = 16;
constexpr float NUMBER_HEIGHT = 52;
constexpr float START_Y = -20;
constexpr unsigned NUMBER_MATERIALS = 5;
// Indexed by the result of AtNumberMaterial, so the order here must follow that function; the ids
// are not in ascending order.
constexpr uint32_t NUMBER_SHEETS[NUMBER_MATERIALS] = { 265565, 265566, 265569, 265567, 265568 };

struct GlyphVertex {
    float x, y, z, u, v;
};

constexpr unsigned SKILL_DISPLAY_ICON = 1;
constexpr float ICON_GAP = 10;
constexpr float ICON_WIDTH = 42;
constexpr unsigned NO_IMAGE = (unsigned)-1;

HGrMaterial s_numberMaterial[NUMBER_MATERIALS];
// The skill icons of numbers: a framed icon list with its first image
// taken; the numbers share what is left of its images, and one that finds
// none free shows without its icon.
HFrameImageList s_icons;
unsigned s_iconsInUse;
constexpr unsigned ICONS_MAX = UI_ICON_LIST_IMAGES_MAX - 1;

class CAgentTextModelNumber : public CAgentTextModelFloat {
public:
    using CAgentTextModelFloat::CAgentTextModelFloat;
    ~CAgentTextModelNumber() override {
        // AtModelNumberRelease may have closed the list while this number was still alive; a null
        // list means there is no image to give back and no count to lower.
        if (m_skillImage != NO_IMAGE && s_icons) {
            FrameImageListFreeImage(s_icons, m_skillImage);
            --s_iconsInUse;
        }
    }
    uint32_t m_skill = 0;
    uint32_t m_skillDisplay = 0;
    unsigned m_skillImage = NO_IMAGE;
};

// A free image holding the skill's icon (its picture drawn once it has
// loaded); NO_IMAGE when all are taken or the skill has no icon.
unsigned TakeIcon (uint32_t skill) {
    if (!s_icons)
        s_icons = UiIconCreateImageList(1, UI_ICON_FRAMED);
    if (!s_icons || s_iconsInUse >= ICONS_MAX) {
        LogMsg(1, "AtModelNumber: the number of skill %u shows without its icon: no free image", skill);
        return NO_IMAGE;
    }
    const unsigned image = FrameImageListAllocImage(s_icons);
    // An image whose icon cannot be set goes back at once and is not counted, so s_iconsInUse
    // covers only images that a number holds.
    if (!UiIconSetSkillImage(s_icons, image, skill, 0)) {
        FrameImageListFreeImage(s_icons, image);
        return NO_IMAGE;
    }
    ++s_iconsInUse;
    return image;
}

// The icon's quad right of the glyphs, textured from the icon's image.
HGrGeoset IconGeoset (float x, const MathVec2 & texDims, const MathVec2 & texPos) {
    // Texture v runs downward while y runs upward, so the vertices at y = 0 take the larger v1.
    const float u0 = texPos.x, v0 = texPos.y, u1 = texPos.x + texDims.x, v1 = texPos.y + texDims.y;
    const GlyphVertex vertices[4] = { { x, 0, 0, u0, v1 }, { x + GLYPH_SIZE, 0, 0, u1, v1 }, { x, GLYPH_SIZE, 0, u0, v0 }, { x + GLYPH_SIZE, GLYPH_SIZE, 0, u1, v0 } };
    const uint16_t indices[6] = { 0, 2, 1, 1, 2, 3 };
    return GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6, indices, 0);
}

HGrMaterial NumberMaterial (unsigned index) {
    // A slot that is still null is tried again by the next number that needs this sheet.
    if (!s_numberMaterial[index]) {
        HGrTexture texture = GrTextureCreateFromFile(UiArtPath(NUMBER_SHEETS[index]).chars, 32);
        const uint32_t op = 7, flags = 18;
        s_numberMaterial[index] = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 992, 11);
        if (texture)
            HandleClose(texture);
    }
    return s_numberMaterial[index];
}

bool SourceIsFriendly (unsigned source) {
    // The order matters: allegiance is asked only of a source that passed AvValidate. A source of
    // 0 or one no longer valid counts as not friendly.
    return source && AvValidate(source) && AvGetAllegiance(source) != ALLEGIANCE_ENEMY;
}

// Sets the width and height even when no geometry can be made; m_model then stays null.
void BuildModel (CAgentTextModelNumber & n) {
    uint8_t glyphs[AT_NUMBER_GLYPHS_MAX];
    const unsigned c = AtNumberGlyphs(n.m_value, glyphs);
    n.m_width = GLYPH_STEP * (float)c;
    n.m_height = NUMBER_HEIGHT;
    // The geometry set takes both blocks.
    GlyphVertex * vertices = static_cast<GlyphVertex *>(ALLOC(sizeof(GlyphVertex) * 4 * c));
    uint16_t * indices = static_cast<uint16_t *>(ALLOC(sizeof(uint16_t) * 6 * c));
    // Half the width, so the quads start left of the origin: +250 has 4 glyphs, a width of 64 and
    // quads at x = -32, -16, 0 and 16. Each quad is 32 wide but the step is 16, so neighbours
    // overlap by half.
    const float x0 = -8 * (float)c;
    for (unsigned j = 0; j < c; ++j) {
        float r[4];
        AtNumberGlyphRect(glyphs[j], r);
        const float x = x0 + GLYPH_STEP * (float)j;
        GlyphVertex * v = vertices + 4 * j;
        v[0] = { x, 0, 0, r[0], r[3] };
        v[1] = { x + GLYPH_SIZE, 0, 0, r[2], r[3] };
        v[2] = { x, GLYPH_SIZE, 0, r[0], r[1] };
        v[3] = { x + GLYPH_SIZE, GLYPH_SIZE, 0, r[2], r[1] };
        // Each glyph has 4 vertices of its own, so glyph 2 uses indices 8, 9, 10, 10, 9, 11. Even
        // the longest number, a sign and 10 digits, needs only 44 vertices, far within 16 bits.
        const uint16_t b = (uint16_t)(4 * j);
        const uint16_t quad[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
        std::copy(quad, quad + 6, indices + 6 * j);
    }
    HGrGeoset geosets[2] = { GrGeosetCreate(4 * c, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6 * c, indices, GR_GEOSET_OWN_INDICES | GR_GEOSET_OWN_VERTICES), nullptr };
    if (!geosets[0])
        return;
    HGrMaterial materials[2] = { NumberMaterial(AtNumberMaterial((uint32_t)n.m_kind, n.m_value, SourceIsFriendly(n.m_source))), nullptr };
    unsigned parts = 1;
    if (n.m_skill && n.m_skillDisplay == SKILL_DISPLAY_ICON) {
        n.m_skillImage = TakeIcon(n.m_skill);
        if (n.m_skillImage != NO_IMAGE) {
            MathVec2 texDims{}, texPos{};
            materials[1] = FrameImageListGetImage(s_icons, n.m_skillImage, &texDims, &texPos);
            geosets[1] = IconGeoset(n.m_width + x0 + ICON_GAP, texDims, texPos);
            // The icon counts only when both its material and its quad exist. Then +250 grows from
            // 64 to 64 + 42 = 106 wide, the 42 being the gap of 10 and the icon's 32; otherwise
            // the number is drawn alone at 64.
            if (materials[1] && geosets[1]) {
                parts = 2;
                n.m_width += ICON_WIDTH;
            }
        }
    }
    n.m_model = GrModelCreate(parts, geosets, materials, nullptr, nullptr);
    // These are this function's own handles, closed whether or not the model was made.
    for (HGrGeoset g : geosets)
        if (g)
            HandleClose(g);
    if (materials[1])
        HandleClose(materials[1]);
}

void Create (CAgentTextModelNumber & n, const AvMsgFloatValue & record) {
    // The record's words: kind, the skill name's coded text, its text
    // style, the skill, how the skill shows, the source agent, the value.
    n.m_offset.y = START_Y;
    // The field names differ from their use here: flags carries the kind, and style tells how the
    // skill shows.
    n.m_kind = (int32_t)record.flags;
    n.m_skill = record.skill;
    n.m_skillDisplay = record.style;
    n.m_source = record.source;
    n.m_value = record.amount;
    // Gains rise steadily at a fixed scale on spline 0. Zero and losses take spline 1, which
    // swells to 1.230104 of the base scale at 0.07879 s and then settles.
    n.m_spline = record.amount > 0 ? 0 : 1;
    BuildModel(n);
    if (n.m_skill && n.m_skillDisplay == SKILL_DISPLAY_NAME && n.m_frameId) {
        if (const FrameId name = FrameCreate(n.m_frameId, SKILL_NAME_STYLE, CHILD_SKILL_NAME, CtlTextProc, nullptr, nullptr)) {
            CtlTextSetColor(name, SourceIsFriendly(n.m_source) ? 0xFFFFFF00 : 0xFFFF8080);
            if (record.text)
                CtlTextSetCodedText(name, record.text);
            MathVec2 size{};
            FrameMeasure(&size, name, MathVec2{ 0, 0 });
            // Centres the name on the number, so it must run before m_width is widened: a name 100
            // wide under a number 64 wide starts at x = -18 and sticks out 18 on each side.
            FrameSetRect(name, MathVec2{ -(size.x - n.m_width) / 2, START_Y }, size);
            n.m_width = std::max(n.m_width, size.x);
            n.m_height += size.y;
        }
    }
    n.Start();
}

} // namespace

// Digits have their own value as glyph index. They come out lowest first, so 250 is collected as
// 0, 5, 2 and written back as plus, 2, 5, 0. Zero is handled apart because the loop would yield no
// digit for it, only a sign.
unsigned AtNumberGlyphs (int32_t value, uint8_t glyphs[AT_NUMBER_GLYPHS_MAX]) {
    if (value == 0) {
        glyphs[0] = 0;
        return 1;
    }
    // The magnitude in 64 bits: -2^31 has no 32-bit magnitude.
    uint64_t magnitude = value < 0 ? (uint64_t)(-(int64_t)value) : (uint64_t)value;
    uint8_t digits[AT_NUMBER_GLYPHS_MAX - 1];
    unsigned count = 0;
    while (magnitude) {
        digits[count++] = (uint8_t)(magnitude % 10);
        magnitude /= 10;
    }
    glyphs[0] = value < 0 ? AT_GLYPH_MINUS : AT_GLYPH_PLUS;
    for (unsigned i = 0; i < count; ++i)
        glyphs[1 + i] = digits[count - 1 - i];
    return count + 1;
}

// The sheet is a grid of 4 by 4 cells, filled row by row: glyph 5 is column 1, row 1, which gives
// 0.25, 0.25, 0.5, 0.5.
void AtNumberGlyphRect (unsigned glyph, float rect[4]) {
    rect[0] = (float)(glyph % 4) * 0.25f;
    rect[1] = (float)(glyph / 4) * 0.25f;
    rect[2] = rect[0] + 0.25f;
    rect[3] = rect[1] + 0.25f;
}

// Value and source matter only for kind 0: there 250 gives sheet 0, while 0 or -7 gives 4 from a
// friendly source and 3 from any other. Kind 2 is sheet 1 whatever the value.
unsigned AtNumberMaterial (uint32_t kind, int32_t value, bool sourceFriendly) {
    if (kind == 2)
        return 1;
    if (kind != 0)
        return 2;
    if (value > 0)
        return 0;
    return sourceFriendly ? 4 : 3;
}

void AtModelNumberRelease () {
    for (HGrMaterial & material : s_numberMaterial) {
        if (material)
            HandleClose(material);
        // The null lets NumberMaterial make the sheet again if a number is shown after the
        // release.
        material = nullptr;
    }
    if (s_icons)
        HandleClose(s_icons);
    s_icons = nullptr;
    s_iconsInUse = 0;
}

int32_t AtModelNumberProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE && hdr.param && !*hdr.param) {
        const AvMsgFloatValue * record = msg ? static_cast<const AvMsgFloatValue *>(*static_cast<void **>(msg)) : nullptr;
        ASSERT(record);
        CAgentTextModelNumber * n = new CAgentTextModelNumber(hdr.frameId, record->agent);
        *hdr.param = n;
        // The object is already stored in the frame's parameter, so messages raised by the frame
        // calls inside Create can find it.
        Create(*n, *record);
        return 0;
    }
    return AtModelFloatProc(hdr, msg, result);
}
