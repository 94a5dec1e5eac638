// The cape control: a guild's background colour with its emblem over it.
#include "zq/ui/ui.h"

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr unsigned BACKGROUND = 0;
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

struct Tabard {
    bool shown = false;
    UiTabardCape cape{};
};

Tabard * Get (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Tabard *>(*hdr.param) : nullptr;
}

void ShowOwn (FrameId frameId, Tabard * t) {
    if (const GuildCape * cape = GuildCliGetCape(0)) {
        std::copy(std::begin(cape->values), std::end(cape->values), t->cape.values);
        t->shown = true;
    } else
        t->shown = false;
    FrameInvalidate(frameId);
}

} // namespace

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
            if (!t || !t->shown || !update || !(update->invalidLayers & (1u << LAYER)))
                break;
            const uint32_t color = UiTabardColor(t->cape.values[BACKGROUND] & 0xff);
            HGrMaterial material = GrMaterialCreateSolidEx(&color, MATERIAL_FLAGS, 0);
            FrameAddMaterialContent(hdr.frameId, update->rect, material, { 1, 1 }, { 0, 0 }, LAYER, nullptr);
            HandleClose(material);
            if (const uint32_t art = ConstGuildEmblemGet(t->cape.values[EMBLEM])) {
                const uint32_t whole[4] = { 0, 0, 64, 64 };
                FrameAddArtContent(hdr.frameId, update->rect, UiArtPath(art).chars, { 64, 64 }, whole, 7, 0, LAYER, nullptr);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
