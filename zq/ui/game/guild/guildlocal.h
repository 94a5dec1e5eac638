// Shared by the guild window's files only.
#pragma once

#include "zq/ui/game/guild/guild.h"

#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/text/text.h"
#include "zq/guild/cli/guildcli.h"

#include <cstdint>

constexpr uintptr_t GUILD_INVITE_KIND_ALLIANCE = 0;
constexpr uintptr_t GUILD_INVITE_KIND_GUEST = 1;
constexpr uintptr_t GUILD_INVITE_KIND_MEMBER = 2;

// The message box of a confirmation: yes and no buttons, its style.
constexpr uint32_t GUILD_TEXT_YES = 25;
constexpr uint32_t GUILD_TEXT_NO = 26;

// Word i of a broadcast's payload of pointer-sized words.
inline uintptr_t GuildWord (const void * msg, unsigned i) {
    return static_cast<const uintptr_t *>(msg)[i];
}
inline GuildTransactionReplyMsg GuildReplyOf (const void * msg) {
    return { (uint32_t)GuildWord(msg, 0), (uint32_t)GuildWord(msg, 1) };
}
inline const wchar_t * GuildText (const wchar_t * text) {
    return text ? text : L"";
}
// Copies a coded text out of the text engine's temporary buffer, cut to
// the destination when longer.
inline void GuildCopyCoded (wchar_t * dst, unsigned chars, const wchar_t * coded) {
    StrCopy(dst, coded ? coded : L"", chars);
}
// Whether the player travels: the world of the map, or while observing
// of the last mission played, is not world 1.
bool GuildCanTravel ();
// Makes a confirmation box as child childId of parent with the coded text.
FrameId GuildCreateConfirm (FrameId parent, int32_t childId, uint32_t style, const wchar_t codedText[]);
// The category lists' shared pieces: the scroll view's frame list, the
// categories' layout of header, hint, invite edit and rows.
FrameId GuildListOf (FrameId list);
void GuildCategoryLayout (FrameId category, const FrameMsgLayout & layout);
void GuildCategoryMeasure (FrameId category, FrameMsgMeasure & measure);
// Shows or hides a category's contents (rows, hint, invite edit) and lays
// it out again.
void GuildCategoryShowContents (FrameId category, bool show);

// ---------------------------------------------------------------------------
// The category list and its categories, shared by the roster and the
// alliance page.

#include "engine/controls/ctl.h"
#include "zq/ui/controls/uictlinstance.h"

// Notifications of a category to its list.
constexpr uint32_t GUILD_CATEGORY_NOTIFY_SELECTING = 7; // through the outer list: selects the category
constexpr uint32_t GUILD_CATEGORY_NOTIFY_ACTIVATED = 8;
constexpr uint32_t GUILD_CATEGORY_NOTIFY_SELECTED = 9; // value: the row id, 0 none
// Messages to every category.
constexpr uint32_t GUILD_CATEGORY_MSG_CLEAR_SELECTION = FRAME_MSG_EX; // also the outer list's deselection
// Notifications of a row to its category's rows.
constexpr uint32_t GUILD_ROW_NOTIFY_SELECT = 7;
constexpr uint32_t GUILD_ROW_NOTIFY_ACTIVATE = 8;

constexpr float GUILD_LINE = 16;
constexpr float GUILD_INDENT = 16;

class CGuildCategoryList : public UiCtlInstance {
public:
    uint32_t m_selectedId = 0;
    uint32_t m_flags = 0; // bit 0: the special categories are pinned

    FrameId List () const { return GuildListOf(m_frameId); }
    FrameId Category (int32_t code) const;
    // Adds a category item with the order as its user data, in place.
    FrameId AddCategory (int32_t code, uint32_t order, FrameProc proc);
    void ClearSelection ();
    // Asks each category in list order to remove the row of the id (its
    // message answering 1 when it had it); the list's selection goes with
    // the row, and a category left empty (its empty message answering 1)
    // is destroyed unless kept answers true for its code.
    void RemoveRow (uint32_t id, uint32_t removeMsg, uint32_t emptyMsg, bool (*kept)(int32_t code, uint32_t flags));

    void OnCreate (void *) override;
    void OnChildNotify (const FrameNotify & n) override;
    void OnLayout (const FrameMsgLayout & layout) override;
    void OnMeasure (const FrameMsgMeasure & measure) override;
};

class CGuildCategory : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId Rows () const { return Child(GUILD_CATEGORY_CHILD_ROWS); }
    bool IsOpen () const;
    // Header, rows (sorted by the handler), and the collapsed state from
    // the mask's bit.
    void Make (FCtlFrameListSort sort, uint32_t collapsedMask, unsigned bit);
    void SetTitle (const wchar_t codedTitle[]);
    // The hint: shown with the text, destroyed with 0.
    void SetHint (uint32_t textId);
    // The invite edit of the invite type, or none (-1).
    void SetInviteEdit (int type);
    // Answers the header's toggle; the mask bit follows it.
    void Toggled (bool open, uint32_t * collapsedMask, unsigned bit);
    // The rows' notifications turned into the category's own.
    void RowsNotify (const FrameNotify & n);

    void OnChildNotify (const FrameNotify & n) override;
    void OnLayout (const FrameMsgLayout & layout) override;
    void OnMeasure (const FrameMsgMeasure & measure) override;
    // The mask and bit of this category's collapsed state.
    virtual uint32_t * CollapsedMask () = 0;
    virtual unsigned CollapsedBit () const = 0;
};

// How long a member has been offline at now (ms): the minutes the server
// gave and the time since they arrived; and that split into its largest
// unit.
inline unsigned GuildMemberOfflineSeconds (const GuildMember & m, uint32_t now) {
    return (now - m.updateTime) / 1000 + m.offlineMinutes * 60;
}
inline TimeUnitCount GuildMemberElapsed (const GuildMember & m, uint32_t now) {
    TimeUnitCount split{};
    TimeSplitLargestUnit(GuildMemberOfflineSeconds(m, now), &split);
    return split;
}

// A private message's 32-bit answer.
inline uint32_t GuildAsk (FrameId frame, uint32_t msgId, void * msg) {
    uint32_t answer = 0;
    FrameSendMessage(frame, msgId, msg, &answer);
    return answer;
}

// The first child of a frame and the one after child, in child order.
inline FrameId GuildFirstChild (FrameId parent) {
    return FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0);
}
inline FrameId GuildNextChild (FrameId parent, FrameId child) {
    return FrameGetRelative(parent, FRAME_REL_NEXT_CHILD, child);
}
