// The creation pages' card carousels.
#include "zq/ui/game/charcreate/crcards.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/ui/uicardselect.h"

// Keeps a page's card carousel as child 0 of that page, so showing and picking find it by that id
// and no handle is stored. A page creates the carousel, then adds its cards in index order, since
// the caption names its card by index while the add message carries none. Notifications go through
// CrCardsPicked, which filters out other children's, and showing the page restarts the cards.
FrameId CrCardsCreate (FrameId page, const UiCardSelectParams & params) {
    if (const FrameId old = FrameGetChild(page, 0))
        FrameDestroy(old);
    const FrameId carousel = FrameCreate(page, 0x80, 0, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
    if (FrameIsValid(carousel))
        FrameSetTextStyle(carousel, 9);
    return carousel;
}

void CrCardsAdd (FrameId carousel, uint32_t index, uint32_t fileId, uint32_t textureFlags, uint32_t materialFlags, const float rect[4], uint32_t captionFlags, uint32_t captionText) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    HGrMaterial material = nullptr;
    if (HGrTexture texture = GrTextureCreateFromFile(path, textureFlags)) {
        const uint32_t texOp = 0, layerFlags = 0x180;
        material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, materialFlags, 0);
        HandleClose(texture);
    }
    // A texture that didn't load leaves the material null, but the card is still sent, so later
    // indices keep matching their captions.
    const UiCardSelectAdd add = { 1, material, rect[0], rect[1], rect[2], rect[3] };
    FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
    HandleCloseSafe(material);
    const UiCardSelectCaption caption = { index, captionFlags, carousel, TextEncode(captionText) };
    FrameSendMessage(carousel, UI_CARDSELECT_MSG_SET_CAPTION, const_cast<UiCardSelectCaption *>(&caption), nullptr);
}

// The parameter is cast only after child and notification id match, as another notification's may
// point to something else.
const UiCardSelectNote * CrCardsPicked (const FrameNotify & n) {
    if (n.childId != 0 || n.notifyId != UI_CARDSELECT_NOTIFY_SELECT || !n.param)
        return nullptr;
    return static_cast<const UiCardSelectNote *>(n.param);
}

void CrCardsShown (FrameId page, bool shown) {
    if (shown)
        FrameSendMessage(FrameGetChild(page, 0), UI_CARDSELECT_MSG_RESTART, nullptr, nullptr);
}
