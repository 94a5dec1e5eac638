// The doll's download list: a text and an icon for each equipment slot
// whose item waits for its files; icons slide to their place in a row.
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

#include <new>

namespace {

constexpr uint32_t TEXT_DOWNLOADING = 684;
constexpr float ICON = 24;
// Leaves a gap of 4 between icons that are 24 wide.
constexpr float ICON_PITCH = 28;
constexpr float FADE_SECONDS = 0.5f;

// The image of each equipment slot (0: none, no entry).
const unsigned s_slotImage[ITEM_EQUIP_SLOTS] = { 0, 0, 2, 3, 4, 5, 6, 2, 2 };

// The slots' images: eight of 32 x 32 in the 128 x 64 art, shared by the
// lists.
constexpr uint32_t ART_SLOT_IMAGES = 0x1DF11;
// Made at class init and closed at class term. Add checks it for null and then shows the icon
// without an image.
HFrameImageList s_imageList;

// One icon's slide. Its position is start + (target - start) * progress, with progress running
// from 0 to 1.
struct Entry {
    float start;
    float target;
    float progress;
    unsigned equipSlot;
};

// The entries are in the order they were added. Add refuses duplicates and slots out of range, so
// the count cannot pass the size of the array.
struct CrDownloadList {
    float m_width;
    float m_height;
    FrameId m_frame;
    unsigned m_count;
    Entry m_entries[ITEM_EQUIP_SLOTS];
};

// Child 0 is the text, so the icon of slot n is child n + 1.
FrameId Icon (const CrDownloadList & l, unsigned equipSlot) {
    return FrameGetChild(l.m_frame, (int32_t)equipSlot + 1);
}

float TextWidth (const CrDownloadList & l) {
    MathVec2 size = { 0, 0 };
    FrameMeasure(&size, FrameGetChild(l.m_frame, 0), { l.m_width, l.m_height });
    return size.x;
}

// Gives each entry its place by its index and starts a new slide. With a text 100 wide, the first
// icon goes to 104 and the second to 132.
void Restack (CrDownloadList & l) {
    const float w = TextWidth(l);
    for (unsigned i = 0; i < l.m_count; ++i) {
        Entry & e = l.m_entries[i];
        // The point reached so far becomes the new start, so an interrupted slide goes on without
        // a jump. This must come before target and progress are overwritten: halfway from 132 to
        // 104 gives 118.
        e.start = e.start + (e.target - e.start) * e.progress;
        e.target = w + 4 + ICON_PITCH * (float)i;
        e.progress = 0;
    }
}

void Add (CrDownloadList & l, unsigned equipSlot) {
    if (equipSlot >= ITEM_EQUIP_SLOTS || !s_slotImage[equipSlot])
        return;
    for (unsigned i = 0; i < l.m_count; ++i)
        if (l.m_entries[i].equipSlot == equipSlot)
            return;
    if (!l.m_count)
        FrameFade(FrameGetChild(l.m_frame, 0), 0, 1, FADE_SECONDS, 0);
    l.m_entries[l.m_count++] = { 0, 0, 0, equipSlot };
    // An icon that Remove is still fading out may hold this child id, so it has to go before the
    // new one is created.
    if (const FrameId old = Icon(l, equipSlot))
        FrameDestroy(old);
    const FrameId icon = FrameCreate(l.m_frame, 0, (int32_t)equipSlot + 1, CtlImgProc, nullptr, nullptr);
    FrameSetSize(icon, { ICON, ICON });
    CtlImgImage image = {};
    if (s_imageList && (image.material = FrameImageListGetImage(s_imageList, s_slotImage[equipSlot], &image.texDims, &image.texPos))) {
        image.size = { ICON, ICON };
        FrameSendMessage(icon, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
        HandleClose(image.material);
    }
    FrameFade(icon, 0, 1, FADE_SECONDS, 4);
    Restack(l);
    Entry & e = l.m_entries[l.m_count - 1];
    // Restack has just set the target, and the new icon starts there. Otherwise it would slide in
    // from 0, across the text.
    e.start = e.target;
    FrameSetPos(icon, { e.target, 0 });
}

void Remove (CrDownloadList & l, unsigned equipSlot) {
    unsigned i = 0;
    while (i < l.m_count && l.m_entries[i].equipSlot != equipSlot)
        ++i;
    if (i == l.m_count)
        return;
    if (const FrameId icon = Icon(l, equipSlot))
        FrameFade(icon, 1, 0, FADE_SECONDS, 1);
    // Closes the gap and keeps the order. Restack runs after the count has dropped, so the icons
    // behind the removed one slide left by one pitch.
    for (; i + 1 < l.m_count; ++i)
        l.m_entries[i] = l.m_entries[i + 1];
    --l.m_count;
    Restack(l);
    if (!l.m_count)
        FrameFade(FrameGetChild(l.m_frame, 0), 1, 0, FADE_SECONDS, 0);
}

} // namespace

int32_t CrDownloadProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrDownloadList * l = hdr.param ? static_cast<CrDownloadList *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_imageList);
            s_imageList = FrameImageListCreate(0x11, 7, 0x12, { 32, 32 }, { 128, 64 }, UiArtPath(ART_SLOT_IMAGES).chars, 8);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_imageList);
            s_imageList = nullptr;
            return 0;
        case FRAME_MSG_CREATE: {
            if (l)
                FATAL("!obj");
            // The structure has no destructor to run, so FREE alone is enough at destroy.
            l = new (ALLOC(sizeof(CrDownloadList))) CrDownloadList{};
            l->m_frame = hdr.frameId;
            *hdr.param = l;
            const FrameId text = FrameCreate(hdr.frameId, 0x22000, 0, CtlTextProc, nullptr, nullptr);
            CtlTextSetCodedText(text, TextEncode(TEXT_DOWNLOADING));
            // The text stays invisible until the first entry fades it in.
            FrameSetOpacity(text, 0);
            FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (l) {
                FREE(l);
                *hdr.param = nullptr;
            }
            return 0;
        default:
            break;
    }
    if (!l)
        return 0;
    switch (hdr.msgId) {
        case FRAME_MSG_LAYOUT: {
            const auto & layout = *static_cast<const FrameMsgLayout *>(msg);
            // The size is stored first because TextWidth measures within it.
            l->m_width = layout.width;
            l->m_height = layout.height;
            FrameSetRect(FrameGetChild(hdr.frameId, 0), { 0, 0 }, { TextWidth(*l), layout.height });
            break;
        }
        case FRAME_MSG_PRE_DRAW: {
            const float elapsed = msg ? static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds : 0;
            for (unsigned i = 0; i < l->m_count; ++i) {
                Entry & e = l->m_entries[i];
                // Progress grows by the elapsed seconds, so a slide takes one second. The clamp
                // keeps a long frame from overshooting: 0.9 + 0.25 gives 1.
                e.progress = e.progress + elapsed < 1 ? e.progress + elapsed : 1;
                if (const FrameId icon = Icon(*l, e.equipSlot))
                    FrameSetPos(icon, { e.start + (e.target - e.start) * e.progress, 0 });
            }
            break;
        }
        case CR_DOWNLOAD_MSG_ADD:
            // The message pointer carries the slot number itself and is never dereferenced.
            Add(*l, (unsigned)reinterpret_cast<uintptr_t>(msg));
            break;
        case CR_DOWNLOAD_MSG_REMOVE:
            Remove(*l, (unsigned)reinterpret_cast<uintptr_t>(msg));
            break;
        case CR_DOWNLOAD_MSG_GET_ENTRIES:
            // The caller's buffer needs room for the count and one word per entry, at most 1 +
            // ITEM_EQUIP_SLOTS words.
            if (auto * out = static_cast<uint32_t *>(result)) {
                out[0] = l->m_count;
                for (unsigned i = 0; i < l->m_count; ++i)
                    out[1 + i] = l->m_entries[i].equipSlot;
            }
            break;
        default:
            break;
    }
    return 0;
}
