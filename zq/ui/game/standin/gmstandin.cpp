// Empty frames for the game view's children and dialogs not built yet.
#include "zq/ui/game/standin/gmstandin.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/game/vendor/vendor.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"

#include <algorithm>
#include <cmath>


// Builds a name line on top of the text control: the class query names CtlTextProc as base, so the
// text and colour calls act on this very frame. The two set messages end here, and the rest go on
// to FrameDefProc.
int32_t GmNameProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextProc;
            break;
        case GM_NAME_PROFESSION_MSG_SET_PLAYER:
            // The character client keeps names plain.
            if (const wchar_t * name = CharCliPlayerGetName((unsigned)reinterpret_cast<uintptr_t>(msg)); name && name[0])
                CtlTextSetCodedText(hdr.frameId, TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, name, 0));
            return 0;
        case GM_NAME_PROFESSION_MSG_SET_COLOR:
            // A null pointer keeps the current colour.
            if (msg)
                CtlTextSetColor(hdr.frameId, *static_cast<const uint32_t *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
