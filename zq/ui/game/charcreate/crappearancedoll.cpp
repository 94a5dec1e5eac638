// The creation doll: keeps the character model on the pre-game stage in
// step with the creation context (its appearance and the item of every
// equipment slot), shows weapons only in the body state and the head item
// only when asked for, and holds an item back until its files are in the
// archive, listing the slots that wait. And the camera help of the name
// state: its text and picture.
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/mdlapi.h"
#include "engine/text/text.h"
#include "zq/comm/comm.h"
#include "zq/composite/composite.h"
#include "zq/download/download.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"
#include "zq/ui/uipregame.h"

#include <new>

namespace {

constexpr int32_t CHILD_DOWNLOAD = 0;
constexpr unsigned EQUIP_HEAD = 4;
constexpr uint32_t ART_CAMERA_HELP = 0x2AC10;

// Which files are in the archive: a node a file asked for, at most
// FILE_CACHE_MAX (past that a file is asked for again each time, logged).
constexpr unsigned FILE_CACHE_MAX = 256;
struct FileNode {
    uint32_t fileId;
    HFile file;
    bool loaded;
};
FileNode s_fileCache[FILE_CACHE_MAX];
unsigned s_fileCount;
unsigned s_dolls;

struct CrDoll {
    CrContext * m_context;
    unsigned m_profession;
    unsigned m_chapterIndex;
    unsigned m_sex;
    FrameId m_frame;
    uint32_t m_waiting; // equipment slots whose item waits for its files
    bool m_showHead;
};

bool FileReady (uint32_t fileId) {
    if (!fileId)
        return true;
    FileNode * node = nullptr;
    for (unsigned i = 0; i < s_fileCount && !node; ++i)
        if (s_fileCache[i].fileId == fileId)
            node = &s_fileCache[i];
    if (!node) {
        DownloadRequest(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY);
        if (s_fileCount == FILE_CACHE_MAX) {
            LogMsg(1, "Creation: %u files held, file %u not", FILE_CACHE_MAX, fileId);
            return false;
        }
        node = &s_fileCache[s_fileCount++];
        *node = { fileId, nullptr, false };
    }
    if (node->loaded)
        return true;
    if (!node->file && !(node->file = FileOpenById(fileId, FILE_OPEN_READ, nullptr)))
        return false;
    if (!FileIsLoaded(node->file))
        return false;
    node->loaded = true;
    HandleCloseSafe(node->file);
    node->file = nullptr;
    return true;
}

void EmptyFileCache () {
    for (unsigned i = 0; i < s_fileCount; ++i)
        HandleCloseSafe(s_fileCache[i].file);
    s_fileCount = 0;
}

bool HandingOver (const CrDoll & d) {
    uint32_t answer = 0;
    if (const FrameId creation = FrameGetParent(d.m_frame))
        FrameSendMessage(creation, UI_MSG_CHAR_CREATE_HANDING_OVER, nullptr, &answer);
    return answer != 0;
}

bool ItemReady (const CrDoll & d, unsigned itemId) {
    if (HandingOver(d))
        return false;
    const ItemData & data = ItemCliGetData(itemId);
    if (!(data.flags & ITEM_FLAG_COMPOSITE))
        return FileReady(data.fileId);
    // Every file is asked for, also past the first that is not there yet.
    TArray<uint32_t> files;
    CompositeCollectFiles(1, &data.fileId, &files);
    bool ready = true;
    for (uint32_t fileId : files)
        ready = FileReady(fileId) && ready;
    return ready;
}

void SendScene (const CrDoll & d, uint32_t msgId, void * msg) {
    if (const FrameId scene = d.m_context->GetPregameFrame())
        FrameSendMessage(scene, msgId, msg, nullptr);
}

void DownloadList (const CrDoll & d, uint32_t msgId, unsigned equipSlot) {
    FrameSendMessage(FrameGetChild(d.m_frame, CHILD_DOWNLOAD), msgId, reinterpret_cast<void *>((uintptr_t)equipSlot), nullptr);
}

// waited: the item came, or went (a slot whose item went waits no more).
void SetEquip (CrDoll & d, unsigned equipSlot, unsigned itemId, bool waited = false) {
    if (itemId || waited) {
        d.m_waiting &= ~(1u << equipSlot);
        DownloadList(d, CR_DOWNLOAD_MSG_REMOVE, equipSlot);
    }
    const unsigned state = d.m_context->GetState();
    if (state != CR_STATE_BODY && equipSlot <= 1)
        itemId = 0; // weapons only in the body state
    if (equipSlot == EQUIP_HEAD && !(state == CR_STATE_BODY && d.m_context->GetFlags(CR_FLAG_SHOW_HEAD)))
        itemId = 0;
    if (itemId && !ItemCliValidate(itemId)) {
        LogMsg(2, "Invalid item id %u set on slot %u", itemId, equipSlot);
        itemId = 0;
    }
    UiPregameEquip equip = { itemId, equipSlot };
    SendScene(d, UI_PREGAME_MSG_SET_CREATE_EQUIP, &equip);
}

void ApplySlot (CrDoll & d, unsigned slot) {
    const unsigned equipSlot = CrContext::GetEquipSlot(slot);
    if (d.m_context->IsSlotBusy(slot) || equipSlot >= ITEM_EQUIP_SLOTS)
        return;
    const unsigned item = d.m_context->GetSlotItem(slot);
    if (!item || ItemReady(d, item))
        SetEquip(d, equipSlot, item);
    else {
        SetEquip(d, equipSlot, 0);
        d.m_waiting |= 1u << equipSlot;
        DownloadList(d, CR_DOWNLOAD_MSG_ADD, equipSlot);
    }
}

void ApplyAll (CrDoll & d) {
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
        ApplySlot(d, slot);
}

void LookChanged (CrDoll & d) {
    const CrContext & c = *d.m_context;
    const bool changed = c.GetSex() != d.m_sex || c.GetProfession() != d.m_profession || c.GetChapterIndex() != d.m_chapterIndex;
    d.m_sex = c.GetSex();
    d.m_profession = c.GetProfession();
    d.m_chapterIndex = c.GetChapterIndex();
    if (changed)
        for (unsigned e = 0; e < ITEM_EQUIP_SLOTS; ++e) {
            UiPregameEquip none = { 0, e };
            SendScene(d, UI_PREGAME_MSG_SET_CREATE_EQUIP, &none);
        }
    SendScene(d, UI_PREGAME_MSG_SET_CREATE_APPEARANCE, reinterpret_cast<void *>((uintptr_t)c.GetAppearance()));
    if (changed)
        ApplyAll(d);
}

void Step (CrDoll & d, float elapsed) {
    if (HandingOver(d))
        return;
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
        const unsigned equipSlot = CrContext::GetEquipSlot(slot);
        if (equipSlot >= ITEM_EQUIP_SLOTS || !((d.m_waiting >> equipSlot) & 1))
            continue;
        const unsigned item = d.m_context->GetSlotItem(slot);
        if (!item || ItemReady(d, item))
            SetEquip(d, equipSlot, item, true);
    }
    // The pre-game scene polls the channel's pending objects and moves
    // the model clock once a frame while it is up; the doll does both only
    // without one, so neither runs twice a frame.
    if (!UiPregameIsUp()) {
        CommCliPollPending(elapsed);
        ModelAdvanceTime(elapsed);
    }
}

} // namespace

int32_t CrAppearanceDollProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrDoll * d = hdr.param ? static_cast<CrDoll *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            CrContext * context = static_cast<CrContext *>(*static_cast<void * const *>(msg));
            ASSERT(context);
            d = new (ALLOC(sizeof(CrDoll))) CrDoll{ context, 0, 3, 2, hdr.frameId, 0, false };
            *hdr.param = d;
            ++s_dolls;
            // The model's textures are recoloured on every look change:
            // while the doll is up, changes are not held to the frame's
            // budget.
            GrTextureSetModificationBudget(false);
            FrameCreate(hdr.frameId, 0, CHILD_DOWNLOAD, CrDownloadProc, nullptr, L"Download");
            for (uint32_t id : { CR_MSG_APPEARANCE_CHANGED, CR_MSG_SEX_CHANGED, CR_MSG_SLOT_ITEM_CHANGED, CR_MSG_FLAGS_CHANGED, CR_MSG_STATE_CHANGED, FRAME_MSG_PRE_DRAW })
                FrameSubscribe(hdr.frameId, id);
            SendScene(*d, UI_PREGAME_MSG_SET_CREATE_APPEARANCE, reinterpret_cast<void *>((uintptr_t)context->GetAppearance()));
            d->m_showHead = context->GetFlags(CR_FLAG_SHOW_HEAD) != 0;
            ApplyAll(*d);
            FrameApplyForm(hdr.frameId, L"CharCreate-Doll");
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (d) {
                GrTextureSetModificationBudget(true);
                FREE(d);
                *hdr.param = nullptr;
                // The last doll empties the file cache.
                if (s_dolls && !--s_dolls)
                    EmptyFileCache();
            }
            return 0;
        default:
            break;
    }
    if (!d)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_SHOW:
            SendScene(*d, UI_PREGAME_MSG_SHOW_CREATE_MODEL, msg);
            break;
        case FRAME_MSG_PRE_DRAW:
            Step(*d, msg ? static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds : 0);
            break;
        case CR_MSG_APPEARANCE_CHANGED:
        case CR_MSG_SEX_CHANGED:
            LookChanged(*d);
            return 0;
        case CR_MSG_SLOT_ITEM_CHANGED:
            if (msg && *static_cast<const uint32_t *>(msg) < EQUIPMENT_SLOTS)
                ApplySlot(*d, *static_cast<const uint32_t *>(msg));
            return 0;
        case CR_MSG_FLAGS_CHANGED: {
            const bool showHead = d->m_context->GetFlags(CR_FLAG_SHOW_HEAD) != 0;
            if (showHead != d->m_showHead) {
                d->m_showHead = showHead;
                ApplySlot(*d, 0);
            }
            return 0;
        }
        case CR_MSG_STATE_CHANGED:
            ApplyAll(*d);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t CrCameraHelpProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiArtPanelProc;
            break;
        case FRAME_MSG_CREATE: {
            const FrameId text = FrameCreate(hdr.frameId, 0x100, 0, CtlTextProc, nullptr, L"TxtHelp");
            CtlTextSetCodedText(text, TextEncode(438));
            CtlTextSetColor(text, 0xFFFFFFFF);
            FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)0x10), nullptr);
            // The picture of the camera's moves: 64 x 128 of the art.
            const FrameId picture = FrameCreate(hdr.frameId, 0, 1, CtlImgProc, nullptr, L"ImgHelp");
            if (HGrTexture texture = GrTextureCreateFromFile(UiArtPath(ART_CAMERA_HELP).chars, 0x30)) {
                const uint32_t texOp = 7, texFlags = 0x180;
                CtlImgImage image = {};
                image.material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3e0, 0);
                image.texDims = { 1, 1 };
                image.texPos = { 0, 0 };
                image.size = { 64, 128 };
                if (image.material) {
                    FrameSendMessage(picture, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
                    HandleClose(image.material);
                }
                HandleClose(texture);
            }
            FrameApplyForm(hdr.frameId, L"CharCreate-CameraHelp");
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
