// The game view's part in the template windows: it opens and closes them
// as their messages ask, and toggles them by their command keys.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/templates/templates.h"

#include "base/rtl/log.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/mission/cli/missioncli.h"

namespace {

// Returns the open dialog's frame, or 0 when it is closed. An index past the table also gives 0,
// so an index straight from a message can be passed in.
FrameId Dialog (FrameId view, unsigned index) {
    return index < TEMPLATES_DIALOGS ? DialogGetFrame(view, GmViewGetTemplateDialog(index)) : 0;
}

// The parameter is the sender's message, handed on so that the dialog can read the type and
// character from it.
void Open (FrameId view, unsigned index, void * param) {
    (void)GmViewOpenDialog(view, GmViewGetTemplateDialog(index), true, param);
}

// A toggle closes the dialog when it is open, else asks for it to open
// for the controlled character.
void Toggle (unsigned index, uint32_t msgId, uint32_t type) {
    uint32_t shown = 0;
    uint32_t record = index;
    FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, &record, &shown);
    if (shown) {
        FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_CLOSE, &record, nullptr);
        return;
    }
    const uint32_t agent = CharCliAgentGetControlled();
    if (msgId == UI_MSG_TEMPLATES_OPEN_MANAGE) {
        // The count of types is one past the last valid type, so it names no single type. The
        // manage message is not range checked, unlike load and save, which would drop this value.
        uint32_t initial = ACCOUNT_TEMPLATE_TYPES;
        FrameBroadcast(msgId, &initial, nullptr);
    } else if (msgId == UI_MSG_TEMPLATES_OPEN_SAVE) {
        // Cleared first, so fields other than type and agentId go out as zero.
        UiMsgTemplatesOpenSave open = {};
        open.type = type;
        open.agentId = agent;
        FrameBroadcast(msgId, &open, nullptr);
    } else {
        UiMsgTemplatesOpenLoad open = { type, agent };
        FrameBroadcast(msgId, &open, nullptr);
    }
}

} // namespace

// These are the six messages that the switch in GmViewTemplateMessage handles; the two have to be
// kept in step.
const uint32_t GM_TEMPLATE_MESSAGES[GM_TEMPLATE_MESSAGE_COUNT] = { UI_MSG_TEMPLATES_DIALOG_CLOSE, UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, UI_MSG_TEMPLATES_OPEN_LOAD, UI_MSG_TEMPLATES_OPEN_MANAGE, UI_MSG_TEMPLATES_OPEN_SAVE, UI_MSG_TEMPLATES_OPEN_CODE };

// Returns true for a template message even when its content is null or out of range and nothing
// happens; false means the message is not one of these. The first word is a dialog index for close
// and is-shown, and a template type for load and save.
bool GmViewTemplateMessage (FrameId view, uint32_t msgId, void * msg, void * result) {
    const uint32_t * words = static_cast<const uint32_t *>(msg);
    switch (msgId) {
        case UI_MSG_TEMPLATES_DIALOG_CLOSE:
            // Dialog tests both the range and whether the window is open, so
            // GmViewGetTemplateDialog gets a valid index on the next line.
            if (words && Dialog(view, words[0]))
                (void)GmViewOpenDialog(view, GmViewGetTemplateDialog(words[0]), false, nullptr);
            return true;
        case UI_MSG_TEMPLATES_DIALOG_IS_SHOWN:
            if (words && result)
                *static_cast<uint32_t *>(result) = Dialog(view, words[0]) != 0;
            return true;
        case UI_MSG_TEMPLATES_OPEN_LOAD: {
            if (!words || words[0] >= ACCOUNT_TEMPLATE_TYPES)
                return true;
            // This limit stands for loading alone; the manage, save and code messages have no map
            // test here.
            if (MissionCliGetMap() == MISSION_MAP_GAME) {
                LogMsg(1, "Game view: templates are not loaded in a game map");
                return true;
            }
            const unsigned index = words[0] == ACCOUNT_TEMPLATE_TYPE_EQUIP ? TEMPLATES_DIALOG_LOAD_EQUIP : TEMPLATES_DIALOG_LOAD_SKILL;
            // A dialog that is already open is left as it is, and the new message's type and
            // character are not passed to it.
            if (!Dialog(view, index))
                Open(view, index, msg);
            return true;
        }
        case UI_MSG_TEMPLATES_OPEN_MANAGE:
            if (words && !Dialog(view, TEMPLATES_DIALOG_MANAGE))
                Open(view, TEMPLATES_DIALOG_MANAGE, msg);
            return true;
        case UI_MSG_TEMPLATES_OPEN_SAVE: {
            if (!words || words[0] >= ACCOUNT_TEMPLATE_TYPES)
                return true;
            const unsigned index = words[0] == ACCOUNT_TEMPLATE_TYPE_EQUIP ? TEMPLATES_DIALOG_SAVE_EQUIP : TEMPLATES_DIALOG_SAVE_SKILL;
            if (!Dialog(view, index))
                Open(view, index, msg);
            return true;
        }
        case UI_MSG_TEMPLATES_OPEN_CODE: {
            const auto * open = static_cast<const UiMsgTemplatesOpenCode *>(msg);
            if (!open || open->type >= ACCOUNT_TEMPLATE_TYPES)
                return true;
            // A second code replaces the first.
            const unsigned index = open->type == ACCOUNT_TEMPLATE_TYPE_EQUIP ? TEMPLATES_DIALOG_CODE_EQUIP : TEMPLATES_DIALOG_CODE_SKILL;
            (void)GmViewOpenDialog(view, GmViewGetTemplateDialog(index), false, nullptr);
            Open(view, index, msg);
            return true;
        }
    }
    return false;
}

// Returns true when the key is a template key, also when the equipment keys do nothing because the
// flag is not set.
bool GmViewTemplateKey (uint32_t key) {
    switch (key) {
        case TEMPLATES_KEY_LOAD_EQUIP:
        case TEMPLATES_KEY_SAVE_EQUIP:
            // Equipment templates are the PvP equipment's, which player flag
            // 11 enables.
            if (CharCliIsFlag11Set())
                Toggle(key == TEMPLATES_KEY_LOAD_EQUIP ? TEMPLATES_DIALOG_LOAD_EQUIP : TEMPLATES_DIALOG_SAVE_EQUIP, key == TEMPLATES_KEY_LOAD_EQUIP ? UI_MSG_TEMPLATES_OPEN_LOAD : UI_MSG_TEMPLATES_OPEN_SAVE, ACCOUNT_TEMPLATE_TYPE_EQUIP);
            return true;
        case TEMPLATES_KEY_LOAD_SKILL:
            Toggle(TEMPLATES_DIALOG_LOAD_SKILL, UI_MSG_TEMPLATES_OPEN_LOAD, ACCOUNT_TEMPLATE_TYPE_SKILL);
            return true;
        case TEMPLATES_KEY_MANAGE:
            // Toggle does not use the type for the manage message; the argument just fills the
            // parameter.
            Toggle(TEMPLATES_DIALOG_MANAGE, UI_MSG_TEMPLATES_OPEN_MANAGE, ACCOUNT_TEMPLATE_TYPES);
            return true;
        case TEMPLATES_KEY_SAVE_SKILL:
            Toggle(TEMPLATES_DIALOG_SAVE_SKILL, UI_MSG_TEMPLATES_OPEN_SAVE, ACCOUNT_TEMPLATE_TYPE_SKILL);
            return true;
    }
    return false;
}
