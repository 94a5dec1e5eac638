// The template storage menu and its art.
#include "zq/ui/game/templates/templates.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/text/text.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/uiart.h"

#include <new>

namespace {

// Runs a drop menu that leads to the template windows. The outer frame holds an agent and a type;
// when either changes, or a template window opens or closes, it asks the drop menu to refill, and
// entries are added in answer to the menu's fill notice. A chosen entry is turned into a
// broadcast, so the menu creates no template window itself. The art procedure paints from image
// lists that last from class init to class term.
constexpr uint32_t TEXT_CODE = TEMPLATES_TEXT_CODE_BUTTON;
constexpr uint32_t TEXT_LOAD = 54455;
constexpr uint32_t TEXT_MANAGE = 54456;
constexpr uint32_t TEXT_SAVE = 54457;
constexpr float ART_SIZE = 23;

// Shared by the frames that use the art procedure. Class init creates a list only where the handle
// is null, and class term resets the handles so that a later init can create them again.
HFrameImageList s_background, s_icons, s_highlight;

struct Menu {
    FrameId frame;
    // Zero means no agent, which takes Load and Save off the menu.
    uint32_t agent;
    // One past the last real type, meaning that no type is set. It must be ruled out before the
    // value is used as an index.
    unsigned type = ACCOUNT_TEMPLATE_TYPES;
};

struct EntryRow {
    uint32_t value;
    uint32_t icon;
    uint32_t text;
    unsigned dialog[ACCOUNT_TEMPLATE_TYPES]; // by type: skills, equipment
};
// Add finds a row by using the entry value as the index, so the order here must follow the
// numbering of the TEMPLATES_STORAGE values.
const EntryRow s_entries[] = {
    { TEMPLATES_STORAGE_CODE, 4, TEXT_CODE, { TEMPLATES_DIALOG_CODE_SKILL, TEMPLATES_DIALOG_CODE_EQUIP } },
    { TEMPLATES_STORAGE_LOAD, 1, TEXT_LOAD, { TEMPLATES_DIALOG_LOAD_SKILL, TEMPLATES_DIALOG_LOAD_EQUIP } },
    { TEMPLATES_STORAGE_MANAGE, 3, TEXT_MANAGE, { TEMPLATES_DIALOG_MANAGE, TEMPLATES_DIALOG_MANAGE } },
    { TEMPLATES_STORAGE_SAVE, 2, TEXT_SAVE, { TEMPLATES_DIALOG_SAVE_SKILL, TEMPLATES_DIALOG_SAVE_EQUIP } },
};

bool IsShown (unsigned dialog) {
    // If nobody answers the broadcast, shown stays 0 and the dialog counts as closed.
    uint32_t index = dialog, shown = 0;
    FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, &index, &shown);
    return shown != 0;
}

void Add (const Menu & m, uint32_t value) {
    const FrameId drop = FrameGetChild(m.frame, TEMPLATES_STORAGE_CHILD_MENU);
    const EntryRow & row = s_entries[value];
    // Without a type only Manage is offered, whose dialog is the same.
    const unsigned type = m.type < ACCOUNT_TEMPLATE_TYPES ? m.type : ACCOUNT_TEMPLATE_TYPE_SKILL;
    // An entry whose dialog is already open stays in the menu but is disabled, as is Load on a
    // game map.
    bool disabled = IsShown(row.dialog[type]);
    if (value == TEMPLATES_STORAGE_LOAD && MissionCliGetMap() == MISSION_MAP_GAME)
        disabled = true;
    // The icon number itself travels in the pointer argument; it is not an address.
    const UiCtlDropMenuEntryDef def = { row.value, nullptr, TemplatesStorageMenuArtProc, reinterpret_cast<void *>((uintptr_t)row.icon), TextEncode(row.text) };
    FrameSendMessage(drop, disabled ? UI_CTL_DROP_MENU_MSG_ADD_DISABLED_ENTRY : UI_CTL_DROP_MENU_MSG_ADD_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&def), nullptr);
}

void Fill (const Menu & m) {
    // The templates are loaded when a menu for their type is filled and they are not ready yet.
    // The range test comes first, so "no type" does not reach the account calls.
    if (m.type < ACCOUNT_TEMPLATE_TYPES && !AccountCliTemplateIsReady(m.type))
        AccountCliTemplateLoad(m.type);
    // Without a type there is just Manage; with a type and an agent, all four entries; with a type
    // alone, Manage and Code, since Load and Save need an agent to work on.
    if (m.type >= ACCOUNT_TEMPLATE_TYPES) {
        Add(m, TEMPLATES_STORAGE_MANAGE);
    } else if (m.agent) {
        for (uint32_t value : { TEMPLATES_STORAGE_LOAD, TEMPLATES_STORAGE_SAVE, TEMPLATES_STORAGE_MANAGE, TEMPLATES_STORAGE_CODE })
            Add(m, value);
    } else {
        Add(m, TEMPLATES_STORAGE_MANAGE);
        Add(m, TEMPLATES_STORAGE_CODE);
    }
}

// Adds nothing itself: the entries come from Fill when the drop menu sends its fill notice.
void Rebuild (const Menu & m) {
    if (const FrameId drop = FrameGetChild(m.frame, TEMPLATES_STORAGE_CHILD_MENU))
        FrameSendMessage(drop, UI_CTL_DROP_MENU_MSG_REFILL, nullptr, nullptr);
}

void Choose (const Menu & m, uint32_t value) {
    // The same limits as in Fill are checked again here, so an entry that does not suit the
    // current state does nothing. Manage is the one message that may carry "no type".
    if (m.type >= ACCOUNT_TEMPLATE_TYPES && value != TEMPLATES_STORAGE_MANAGE)
        return;
    switch (value) {
        case TEMPLATES_STORAGE_CODE: {
            // With an agent the code window captures its build; without one
            // it opens empty for a pasted code.
            const TArray<wchar_t> empty;
            // The message points to a local array, so a receiver that wants the text later has to
            // copy it during the broadcast.
            UiMsgTemplatesOpenCode open = { m.agent, m.type, &empty, nullptr };
            FrameBroadcast(UI_MSG_TEMPLATES_OPEN_CODE, &open, nullptr);
            break;
        }
        case TEMPLATES_STORAGE_LOAD:
            if (m.agent) {
                UiMsgTemplatesOpenLoad open = { m.type, m.agent };
                FrameBroadcast(UI_MSG_TEMPLATES_OPEN_LOAD, &open, nullptr);
            }
            break;
        case TEMPLATES_STORAGE_MANAGE: {
            uint32_t type = m.type;
            FrameBroadcast(UI_MSG_TEMPLATES_OPEN_MANAGE, &type, nullptr);
            break;
        }
        case TEMPLATES_STORAGE_SAVE:
            if (m.agent) {
                UiMsgTemplatesOpenSave open = {};
                open.type = m.type;
                open.agentId = m.agent;
                FrameBroadcast(UI_MSG_TEMPLATES_OPEN_SAVE, &open, nullptr);
            }
            break;
    }
}

// Whether a dialog index belongs to the menu's type (the manager to any).
bool DialogOfType (unsigned dialog, unsigned type) {
    if (dialog == TEMPLATES_DIALOG_MANAGE)
        return true;
    // Without this test, "no type" would read past the end of row.dialog below.
    if (type >= ACCOUNT_TEMPLATE_TYPES)
        return false;
    for (const EntryRow & row : s_entries)
        if (row.dialog[type] == dialog)
            return true;
    return false;
}

} // namespace

int32_t TemplatesStorageMenuProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    // The slot holds the frame's Menu from create to destroy. While it is null, messages other
    // than create go to the default procedure.
    Menu * m = static_cast<Menu *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // Menu() also zeroes the members that have no initializer, so the menu starts with no
        // agent and no type.
        m = new (ALLOCZERO(sizeof(Menu))) Menu();
        m->frame = hdr.frameId;
        *hdr.param = m;
        // The slot is already set at this point, so a notice sent while the drop menu is being
        // created would find its Menu.
        UiCtlDropMenuCreate create = { TemplatesStorageMenuArtProc, nullptr };
        FrameCreate(hdr.frameId, TEMPLATES_STORAGE_MENU_STYLE, TEMPLATES_STORAGE_CHILD_MENU, UiCtlDropMenuProc, &create, nullptr);
        // Entries are disabled by which dialogs are open, so the menu has to hear of each opening
        // and closing to stay current.
        for (uint32_t id : { UI_MSG_TEMPLATES_OPEN_CODE, UI_MSG_TEMPLATES_OPEN_LOAD, UI_MSG_TEMPLATES_OPEN_SAVE, UI_MSG_TEMPLATES_OPEN_MANAGE, UI_MSG_TEMPLATES_DIALOG_CLOSE })
            FrameSubscribe(hdr.frameId, id);
        return 0;
    }
    if (!m)
        return FrameDefProc(hdr, msg, result);
    const uint32_t * words = static_cast<const uint32_t *>(msg);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            // The object was built in allocated memory with placement new, so it is destroyed and
            // freed in two steps. The message then still goes on to the default procedure.
            m->~Menu();
            FREE(m);
            *hdr.param = nullptr;
            break;
        case TEMPLATES_STORAGE_MSG_SET_AGENT: {
            // The agent id is the message pointer's own value, not something it points to. An
            // unchanged id causes no refill.
            const uint32_t agent = (uint32_t)(uintptr_t)msg;
            if (agent != m->agent) {
                m->agent = agent;
                Rebuild(*m);
            }
            return 0;
        }
        case TEMPLATES_STORAGE_MSG_SET_TYPE: {
            const uint32_t type = (uint32_t)(uintptr_t)msg;
            // ACCOUNT_TEMPLATE_TYPES itself is let through, as it sets the menu back to "no type";
            // larger values are logged and leave the menu as it was.
            if (type > ACCOUNT_TEMPLATE_TYPES) {
                LogMsg(1, "Templates: storage menu type %u refused", type);
                return 0;
            }
            if (type != m->type) {
                m->type = type;
                Rebuild(*m);
            }
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            // The range check on a chosen value keeps to the rows of s_entries.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == TEMPLATES_STORAGE_CHILD_MENU) {
                if (n->notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL)
                    Fill(*m);
                else if (n->notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN && n->value < sizeof(s_entries) / sizeof(s_entries[0]))
                    Choose(*m, n->value);
                return 0;
            }
            break;
        // The frame has no size of its own: it measures as its drop menu does, and layout gives
        // the drop menu the whole area.
        case FRAME_MSG_MEASURE:
            if (const auto * measure = static_cast<const FrameMsgMeasure *>(msg))
                if (const FrameId drop = FrameGetChild(hdr.frameId, TEMPLATES_STORAGE_CHILD_MENU))
                    FrameMeasure(measure->size, drop, { measure->width, measure->height });
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                if (const FrameId drop = FrameGetChild(hdr.frameId, TEMPLATES_STORAGE_CHILD_MENU))
                    FrameSetRect(drop, { 0, 0 }, { l->width, l->height });
            return 0;
        case UI_MSG_TEMPLATES_OPEN_CODE:
            if (const auto * open = static_cast<const UiMsgTemplatesOpenCode *>(msg); open && open->type == m->type)
                Rebuild(*m);
            return 0;
        case UI_MSG_TEMPLATES_OPEN_LOAD:
        case UI_MSG_TEMPLATES_OPEN_SAVE:
            // Reads the first word as the type, so type must stay the first member of both the
            // load and the save message. The code message starts with the agent, which is why it
            // is read through its own struct.
            if (words && words[0] == m->type)
                Rebuild(*m);
            return 0;
        case UI_MSG_TEMPLATES_OPEN_MANAGE:
            // No type is compared, because the manager dialog is shared by all types.
            Rebuild(*m);
            return 0;
        case UI_MSG_TEMPLATES_DIALOG_CLOSE:
            // Here the first word is a dialog index. Closing the equipment load dialog refills an
            // equipment menu but not a skill menu; closing the manager refills either.
            if (words && DialogOfType(words[0], m->type))
                Rebuild(*m);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t TemplatesStorageMenuArtProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            if (!s_background)
                s_background = FrameImageListCreate(2, 7, 0, { 24, 24 }, { 64, 32 }, UiArtPath(TEMPLATES_ART_STORAGE_BACKGROUND).chars, 2);
            // Two images are reserved for each icon, hence the doubled count.
            if (!s_icons)
                s_icons = FrameImageListCreate(2, 7, 0, { 24, 24 }, { 128, 64 }, UiArtPath(TEMPLATES_ART_STORAGE_ICONS).chars, 2 * TEMPLATES_STORAGE_ICONS);
            if (!s_highlight)
                s_highlight = FrameImageListCreate(2, 7, 0, { 32, 32 }, { 32, 32 }, UiArtPath(TEMPLATES_ART_STORAGE_HIGHLIGHT).chars, 1);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            for (HFrameImageList * list : { &s_background, &s_icons, &s_highlight }) {
                HandleCloseSafe(*list);
                *list = nullptr;
            }
            return 0;
        case FRAME_MSG_CLASS_QUERY:
            // Names the menu button as the base class, on which this procedure puts its own size
            // and painting.
            if (auto * query = static_cast<FrameClassQuery *>(msg))
                *query->baseProc = UiCtlMenuButtonProc;
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                *m->size = { ART_SIZE, ART_SIZE };
            return 0;
        case FRAME_MSG_ADD_ELEMENT: {
            const auto * e = static_cast<const FrameElement *>(msg);
            if (!e)
                return 0;
            // The element's state is the icon number, and its images start at twice that: icon 3
            // uses image 6. A number beyond the icons is painted without one.
            UiCtlMenuSkinPaint(hdr.frameId, *e, s_background, s_highlight, s_icons, e->state < TEMPLATES_STORAGE_ICONS ? 2 * e->state : UI_CTL_MENU_SKIN_NO_ICON);
            return 0;
        }
    }
    return FrameDefProc(hdr, msg, result);
}
