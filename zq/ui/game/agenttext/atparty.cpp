// The party tag over another player's character: the player's name when
// alone, else the party's size beside the party icon.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmagentstatus.h"

#include <algorithm>

namespace {

// Builds a party tag once from its record and afterwards only measures and places it. A count
// below 2 makes a name label for the player; otherwise the tag gets a text child with the count
// and an icon child. Layout and Measure don't know which kind they have: they take whichever text
// child exists and add the icon if there is one. The icon's image list is shared by the tags, so
// AtPartyInit must run before tags that should show it.
constexpr int32_t CHILD_COUNT = 4;
constexpr int32_t CHILD_NAME = 5;
constexpr int32_t CHILD_ICON = 6;
constexpr uint32_t NAME_STYLE = 0xA300;
constexpr uint32_t COUNT_STYLE = 0xA4000;
constexpr uint32_t ICON_STYLE = 0x300;
constexpr uint32_t STRING_PARTY_COUNT = 4;
constexpr uint32_t COUNT_TEXT_STYLE = 16;
constexpr float ICON_SIZE = 16;
constexpr uint32_t ICON_ART = 9125;

// Null outside the span from AtPartyInit to AtPartyDestroy; a tag created then gets an icon child
// without an image.
HFrameImageList s_iconList;

class CAgentTextParty : public CAgentTextAvoid {
public:
    using CAgentTextAvoid::CAgentTextAvoid;
    // Kept in the object because the name label is sent this field's address, not its value.
    uint32_t m_color = 0;
};

// The count's text, else the name label.
FrameId TextChild (FrameId frame) {
    const FrameId count = FrameGetChild(frame, CHILD_COUNT);
    return count ? count : FrameGetChild(frame, CHILD_NAME);
}

void Create (CAgentTextParty & t, const AtPartyCreate & record) {
    t.m_color = record.color;
    if (record.count < 2) {
        if (const FrameId name = FrameCreate(t.m_frameId, NAME_STYLE, CHILD_NAME, GmAgentNameProc, nullptr, nullptr)) {
            // The player number travels in the pointer itself, as the text flags do below; the
            // colour is passed by address.
            FrameSendMessage(name, AGENT_NAME_MSG_SET_PLAYER, reinterpret_cast<void *>((uintptr_t)record.player), nullptr);
            FrameSendMessage(name, AGENT_NAME_MSG_SET_COLOR, &t.m_color, nullptr);
            FrameSendMessage(name, AGENT_NAME_MSG_SET_TEXT_FLAGS, reinterpret_cast<void *>((uintptr_t)0x10), nullptr);
        }
    } else {
        CtlImageListImage image{ s_iconList, 0 };
        FrameCreate(t.m_frameId, ICON_STYLE, CHILD_ICON, CtlImageListProc, s_iconList ? &image : nullptr, nullptr);
        // Must live until the count's text is set, as the coded string may lie in it.
        TArray<wchar_t> buffer;
        const wchar_t * coded = TextEncodeFormatTo(&buffer, STRING_PARTY_COUNT, 1, record.count, 0);
        if (const FrameId count = FrameCreate(t.m_frameId, COUNT_STYLE, CHILD_COUNT, CtlTextProc, const_cast<wchar_t *>(coded), nullptr)) {
            CtlTextSetCodedText(count, coded);
            CtlTextSetColor(count, record.color);
            FrameSetTextStyle(count, COUNT_TEXT_STYLE);
        }
    }
    FrameSetTextStyle(t.m_frameId, 0);
    // The tag starts hidden and offscreen.
    t.m_flags |= AT_FLAG_OFFSCREEN | AT_FLAG_BACKGROUND | AT_FLAG_CLICKABLE | AT_FLAG_ANCHOR_HEAD;
    FrameShow(t.m_frameId, 0);
}

void Layout (FrameId frame, float h) {
    const FrameId text = TextChild(frame);
    MathVec2 size{};
    if (text) {
        FrameMeasure(&size, text, MathVec2{ 0, 0 });
        // Text starts at 2 and is centred in the height. Its right end is at size.x + 2, so the
        // icon at size.x + 3 leaves a gap of 1.
        FrameSetRect(text, MathVec2{ 2, (h - size.y) / 2 }, size);
    }
    if (const FrameId icon = FrameGetChild(frame, CHILD_ICON))
        FrameSetRect(icon, MathVec2{ text ? size.x + 3 : 2, (h - ICON_SIZE) / 2 }, MathVec2{ ICON_SIZE, ICON_SIZE });
}

void Measure (FrameId frame, const FrameMsgMeasure & measure) {
    MathVec2 size{};
    if (const FrameId text = TextChild(frame))
        FrameMeasure(&size, text, MathVec2{ measure.width, measure.height });
    if (FrameGetChild(frame, CHILD_ICON)) {
        // The icon adds its width and the gap, and sets the least height. A text of 10 by 12 gives
        // 10 + 17 + 4 = 31 by 16 + 4 = 20; Layout then puts the text at 2, 4 and the icon at 13,
        // 2, so 2 stay free on the right.
        size.x += ICON_SIZE + 1;
        size.y = std::max(size.y, ICON_SIZE);
    }
    measure.size->x = size.x + 4;
    measure.size->y = size.y + 4;
}

} // namespace

AtPartyCreate AtPartyRecord (unsigned player, unsigned count) {
    // A player alone gets white, a party 0xFF00FFFF.
    return AtPartyCreate{ player, count, count == 1 ? 0xFFFFFFFFu : 0xFF00FFFFu };
}

void AtPartyInit () {
    // A second call without AtPartyDestroy between would overwrite a list that is still open.
    ASSERT(!s_iconList);
    s_iconList = FrameImageListCreate(17, 7, 0, FrameDims{ 16, 16 }, FrameDims{ 16, 16 }, UiArtPath(ICON_ART).chars, 1);
}

void AtPartyDestroy () {
    if (s_iconList)
        HandleClose(s_iconList);
    // Reset, so that AtPartyInit can run again.
    s_iconList = nullptr;
}

int32_t AtPartyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    CAgentTextParty * t = static_cast<CAgentTextParty *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE && !t) {
        const AtPartyCreate * record = msg ? static_cast<const AtPartyCreate *>(*static_cast<void **>(msg)) : nullptr;
        ASSERT(record);
        // The record names a player, while the tag follows an agent, so the agent is looked up
        // once here.
        t = new CAgentTextParty(hdr.frameId, CharCliPlayerGetAgent(record->player));
        *hdr.param = t;
        Create(*t, *record);
        return 0;
    }
    if (!t)
        return AtBaseProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            // Clearing the slot sends later messages to AtBaseProc without an object.
            delete t;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                Layout(hdr.frameId, layout->height);
            return 0;
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size)
                Measure(hdr.frameId, *measure);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            // The party tag draws no background of its own.
            return 0;
        default:
            break;
    }
    return AtBaseProc(hdr, msg, result);
}
