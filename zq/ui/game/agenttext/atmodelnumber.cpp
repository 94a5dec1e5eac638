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

#include <algorithm>

namespace {

constexpr int32_t CHILD_SKILL_NAME = 2;
constexpr uint32_t SKILL_NAME_STYLE = 0x184200;
constexpr unsigned SKILL_DISPLAY_NAME = 2;
constexpr uint8_t ALLEGIANCE_ENEMY = 3;
constexpr float GLYPH_SIZE = 32;
constexpr float GLYPH_STEP = 16;
constexpr float NUMBER_HEIGHT = 52;
constexpr float START_Y = -20;
constexpr unsigned NUMBER_MATERIALS = 5;
constexpr uint32_t NUMBER_SHEETS[NUMBER_MATERIALS] = { 265565, 265566, 265569, 265567, 265568 };

HGrMaterial s_numberMaterial[NUMBER_MATERIALS];

class CAgentTextModelNumber : public CAgentTextModelFloat {
public:
    using CAgentTextModelFloat::CAgentTextModelFloat;
    uint32_t m_skill = 0;
    uint32_t m_skillDisplay = 0;
};

HGrMaterial NumberMaterial (unsigned index) {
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
    return source && AvValidate(source) && AvGetAllegiance(source) != ALLEGIANCE_ENEMY;
}

struct GlyphVertex {
    float x, y, z, u, v;
};

void BuildModel (CAgentTextModelNumber & n) {
    uint8_t glyphs[AT_NUMBER_GLYPHS_MAX];
    const unsigned c = AtNumberGlyphs(n.m_value, glyphs);
    n.m_width = GLYPH_STEP * (float)c;
    n.m_height = NUMBER_HEIGHT;
    // The geometry set takes both blocks.
    GlyphVertex * vertices = static_cast<GlyphVertex *>(ALLOC(sizeof(GlyphVertex) * 4 * c));
    uint16_t * indices = static_cast<uint16_t *>(ALLOC(sizeof(uint16_t) * 6 * c));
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
        const uint16_t b = (uint16_t)(4 * j);
        const uint16_t quad[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
        std::copy(quad, quad + 6, indices + 6 * j);
    }
    HGrGeoset geoset = GrGeosetCreate(4 * c, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6 * c, indices, GR_GEOSET_OWN_INDICES | GR_GEOSET_OWN_VERTICES);
    if (!geoset)
        return;
    HGrMaterial material = NumberMaterial(AtNumberMaterial((uint32_t)n.m_kind, n.m_value, SourceIsFriendly(n.m_source)));
    n.m_model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
}

void Create (CAgentTextModelNumber & n, const AvMsgFloatValue & record) {
    // The record's words: kind, the skill name's coded text, its text
    // style, the skill, how the skill shows, the source agent, the value.
    n.m_offset.y = START_Y;
    n.m_kind = (int32_t)record.flags;
    n.m_skill = record.skill;
    n.m_skillDisplay = record.style;
    n.m_source = record.source;
    n.m_value = record.amount;
    n.m_spline = record.amount > 0 ? 0 : 1;
    BuildModel(n);
    if (n.m_skill && n.m_skillDisplay == SKILL_DISPLAY_NAME && n.m_frameId) {
        if (const FrameId name = FrameCreate(n.m_frameId, SKILL_NAME_STYLE, CHILD_SKILL_NAME, CtlTextProc, nullptr, nullptr)) {
            CtlTextSetColor(name, SourceIsFriendly(n.m_source) ? 0xFFFFFF00 : 0xFFFF8080);
            if (record.text)
                CtlTextSetCodedText(name, record.text);
            MathVec2 size{};
            FrameMeasure(&size, name, MathVec2{ 0, 0 });
            FrameSetRect(name, MathVec2{ -(size.x - n.m_width) / 2, START_Y }, size);
            n.m_width = std::max(n.m_width, size.x);
            n.m_height += size.y;
        }
    }
    n.Start();
}

} // namespace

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

void AtNumberGlyphRect (unsigned glyph, float rect[4]) {
    rect[0] = (float)(glyph % 4) * 0.25f;
    rect[1] = (float)(glyph / 4) * 0.25f;
    rect[2] = rect[0] + 0.25f;
    rect[3] = rect[1] + 0.25f;
}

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
        material = nullptr;
    }
}

int32_t AtModelNumberProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE && hdr.param && !*hdr.param) {
        const AvMsgFloatValue * record = msg ? static_cast<const AvMsgFloatValue *>(*static_cast<void **>(msg)) : nullptr;
        ASSERT(record);
        CAgentTextModelNumber * n = new CAgentTextModelNumber(hdr.frameId, record->agent);
        *hdr.param = n;
        Create(*n, *record);
        return 0;
    }
    return AtModelFloatProc(hdr, msg, result);
}
