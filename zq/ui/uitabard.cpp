// The cape control: a guild's background colour, its pattern (the
// design's art and the variant's) in the pattern colour and its emblem in
// the emblem colour over it.
#include "zq/ui/ui.h"

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <iterator>

namespace {

// Keeps a copy of one cape per control and draws it back to front: a solid fill, the design's art,
// the variant's art, then the emblem. The copy comes from UI_TABARD_MSG_SET_CAPE or, on a guild
// refresh, from GuildCliGetCape(0); both write the same Tabard, so a refresh replaces or hides a
// cape set by message. Either change just stores and invalidates, and drawing waits for
// FRAME_MSG_UPDATE_CONTENT. The constants up to EMBLEM index the cape's values.
constexpr unsigned BACKGROUND = 0;
constexpr unsigned PATTERN_COLOR = 1;
constexpr unsigned EMBLEM_COLOR = 2;
constexpr unsigned DESIGN = 3;
constexpr unsigned VARIANT = 4;
constexpr unsigned EMBLEM = 5;
constexpr uint32_t LAYER = 0;
// A flat interface quad.
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;

// The sixteen colour ids at full brightness.
const uint32_t s_palette[16] = {
    0xffffffff,
    0xff202020,
    0xffc02020,
    0xffe07020,
    0xffe0c020,
    0xff80c020,
    0xff20a040,
    0xff20a0a0,
    0xff2060c0,
    0xff2020a0,
    0xff7020a0,
    0xffc020a0,
    0xff805030,
    0xff808080,
    0xffc0a080,
    0xff406040,
};

// One control's state, allocated at FRAME_MSG_CREATE and deleted at FRAME_MSG_DESTROY through the
// frame's param slot. While shown is false, cape may still hold old values, which are not drawn.
struct Tabard {
    bool shown = false;
    UiTabardCape cape{};
};

// Null when the frame has no param slot or the slot is empty, as after FRAME_MSG_DESTROY, so
// callers test the result.
Tabard * Get (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Tabard *>(*hdr.param) : nullptr;
}

// One 64 x 64 art file over the whole control in a colour.
void AddTinted (FrameId frameId, const MathRect & rect, uint32_t art, uint32_t guildColor) {
    const uint32_t whole[4] = { 0, 0, 64, 64 };
    HGrModel__ * model = nullptr;
    FrameAddArtContent(frameId, rect, UiArtPath(art).chars, { 64, 64 }, whole, 7, 0, LAYER, &model);
    if (model) {
        const uint32_t color = UiTabardColor(guildColor & 0xff);
        GrModelSetColor(model, &color);
        HandleClose(model);
    }
}

void ShowOwn (FrameId frameId, Tabard * t) {
    if (const GuildCape * cape = GuildCliGetCape(0)) {
        // The length comes from the source array, so t->cape.values must have at least as many
        // entries as the guild's cape.
        std::copy(std::begin(cape->values), std::end(cape->values), t->cape.values);
        t->shown = true;
    } else
        t->shown = false;
    FrameInvalidate(frameId);
}

} // namespace

// Bits 4 to 7 of the id pick the palette entry and the low four bits the brightness. Each channel
// is scaled by (brightness + 1) / 16, so 15 gives the full colour and 0 a sixteenth of it, rounded
// down. For 0x27, entry 2 is 0xffc02020: red becomes 192 * 8 / 16 = 96, green and blue 32 * 8 / 16
// = 16, giving 0xff601010. Alpha stays 0xff.
uint32_t UiTabardColor (uint32_t guildColor) {
    const uint32_t rgb = s_palette[guildColor >> 4 & 15];
    const uint32_t brightness = guildColor & 15;
    uint32_t out = 0xff000000u;
    for (unsigned shift : { 0u, 8u, 16u }) {
        const uint32_t c = (rgb >> shift & 0xff) * (brightness + 1) / 16;
        out |= c << shift;
    }
    return out;
}

int32_t UiTabardProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            if (hdr.param)
                *hdr.param = new Tabard();
            FrameSubscribe(hdr.frameId, UI_MSG_GUILD_CAPE_REFRESH);
            break;
        case FRAME_MSG_DESTROY:
            delete Get(hdr);
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case UI_TABARD_MSG_SET_CAPE:
            if (Tabard * t = Get(hdr)) {
                if (const auto * cape = static_cast<const UiTabardCape *>(msg)) {
                    t->cape = *cape;
                    t->shown = true;
                } else
                    t->shown = false;
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        case UI_MSG_GUILD_CAPE_REFRESH:
            if (Tabard * t = Get(hdr))
                ShowOwn(hdr.frameId, t);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const Tabard * t = Get(hdr);
            const auto * update = static_cast<const FrameMsgUpdateContent *>(msg);
            // A hidden cape, or an update that leaves this layer valid, adds no content and goes
            // on to FrameDefProc.
            if (!t || !t->shown || !update || !(update->invalidLayers & (1u << LAYER)))
                break;
            const uint32_t color = UiTabardColor(t->cape.values[BACKGROUND] & 0xff);
            HGrMaterial material = GrMaterialCreateSolidEx(&color, MATERIAL_FLAGS, 0);
            FrameAddMaterialContent(hdr.frameId, update->rect, material, { 1, 1 }, { 0, 0 }, LAYER, nullptr);
            HandleClose(material);
            // Design 0 and variant 0 add no pattern; a value past its table
            // draws nothing.
            const uint32_t design = t->cape.values[DESIGN];
            if (design && design < CONST_CAPE_SHAPES)
                AddTinted(hdr.frameId, update->rect, ConstGuildCapeGetShape(design).patternFile, t->cape.values[PATTERN_COLOR]);
            if (const uint32_t mask = ConstGuildCapeGetMask(t->cape.values[VARIANT]))
                AddTinted(hdr.frameId, update->rect, mask, t->cape.values[PATTERN_COLOR]);
            if (const uint32_t art = ConstGuildEmblemGet(t->cape.values[EMBLEM]))
                AddTinted(hdr.frameId, update->rect, art, t->cape.values[EMBLEM_COLOR]);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
