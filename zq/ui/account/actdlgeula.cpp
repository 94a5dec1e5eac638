// The licence dialog: the licence text of the home territory in the
// current language, one line frame a laid-out line, and the accept and
// decline buttons.
#include "zq/ui/account/act.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

// Opens the licence file for a territory and the current language, keeps it locked in memory and
// shows it as a list of one-line frames. The list is filled during layout, because the line breaks
// depend on the width, so each new layout clears and rebuilds it. The line frames point into the
// locked text instead of copying it, so they have to be cleared before the lock is released. A
// change of language goes through that order and then loads the other file. A click on either
// button is passed to the parent, which decides what becomes of the dialog.
constexpr uint32_t TEXT_TITLE = 82;
constexpr uint32_t TEXT_ACCEPT = 83;
constexpr uint32_t TEXT_DECLINE = 84;
// The text is broken in a box this tall, so that the width and not the height decides where the
// lines end.
constexpr float LAYOUT_HEIGHT = 100000;

// One laid-out line. The text is not owned and does not end at a zero, so chars has to go with it
// wherever it is used.
struct LineRecord {
    const wchar_t * text;
    unsigned chars;
    uint32_t word;
    float left, top, right, bottom;
};

class CEulaLine : public UiCtlInstance {
public:
    LineRecord m_line = {};

    void OnCreate (void * param) override {
        // Copied because param points at a local in Fill's loop that is gone after the item is
        // added. The text inside is still only a pointer into the licence.
        m_line = *static_cast<const LineRecord *>(param);
        ASSERT(m_line.text);
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        const float rect[4] = { update.rect.x0, update.rect.y0, update.rect.x1, update.rect.y1 };
        FrameAddTextContent(m_frameId, m_line.text, (int32_t)m_line.chars, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, { 255, 255, 255, 255 }, nullptr, nullptr, 6);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        // The difference is taken either way round, so it does not matter whether y runs up or
        // down: 20 and 8 give 12, and 2 more are added as space between lines.
        const float height = m_line.top > m_line.bottom ? m_line.top - m_line.bottom : m_line.bottom - m_line.top;
        *m.size = { m_line.right - m_line.left, height + 2 };
    }
};

class CEula : public UiCtlInstance {
public:
    int m_territory = -1;
    HFile m_file = nullptr;
    const wchar_t * m_lock = nullptr;
    // Points into m_lock, one character in when the file starts with a byte order mark. FileUnlock
    // must therefore be given m_lock, not this.
    const wchar_t * m_text = nullptr;
    unsigned m_textChars = 0;
    uint32_t m_version = 0;
    // Stays set through a change of language, so that reloading the text does not enable Accept
    // again after an answer.
    bool m_answered = false;

    FrameId List () const { return FrameGetChild(m_frameId, ACT_EULA_CHILD_TEXT); }

    // Unlocking needs the open file, so it comes before the close. All pointers are cleared, so a
    // second call, or one after a load that failed, does nothing.
    void Release () {
        if (m_lock)
            FileUnlock(m_file, m_lock);
        m_lock = m_text = nullptr;
        m_textChars = 0;
        if (m_file)
            HandleClose(m_file);
        m_file = nullptr;
    }
    // Accept is there only while a text is shown and no button was clicked:
    // a licence that cannot be read cannot be accepted.
    void EnableAccept (bool haveText) { FrameEnable(FrameGetChild(m_frameId, ACT_EULA_CHILD_ACCEPT), haveText && !m_answered ? 1 : 0); }
    void Load () {
        const ConstEula * row = ConstEulaGet((unsigned)m_territory);
        const unsigned language = TextGetLanguage();
        // A language beyond the table's columns falls back to the file in column 0.
        const uint32_t fileId = row->fileIds[language < CONST_EULA_LANGUAGES ? language : 0];
        int error = 0;
        m_file = FileOpenById(fileId, FILE_OPEN_READ, &error);
        if (!m_file) {
            LogMsg(1, "Eula: licence file %u cannot be opened (%d)", fileId, error);
            EnableAccept(false);
            return;
        }
        unsigned bytes = 0;
        m_lock = FileLockText(m_file, &bytes);
        m_version = row->version;
        // Under 4 bytes there is no room for a byte order mark and one 16-bit character. The lock
        // is given back here, while the file stays open until Release.
        if (!m_lock || bytes < 4) {
            LogMsg(1, "Eula: licence file %u holds no text", fileId);
            if (m_lock)
                FileUnlock(m_file, m_lock);
            m_lock = nullptr;
            EnableAccept(false);
            return;
        }
        m_text = m_lock;
        // Bytes to 16-bit characters: a file of 14 bytes gives 7, or 6 after the byte order mark
        // is skipped.
        m_textChars = bytes / 2;
        if (m_text[0] == 0xFEFF) {
            ++m_text;
            --m_textChars;
        }
        EnableAccept(true);
    }
    void OnCreate (void * param) override {
        // The territory number travels in the pointer itself; param points at nothing and must not
        // be read through.
        m_territory = (int)(intptr_t)param;
        ASSERT(m_territory >= 0 && m_territory < (int)CONST_EULA_TERRITORIES);
        const FrameId title = FrameCreate(m_frameId, 0, ACT_EULA_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TITLE)), L"TxtTitle");
        FrameSetTextStyle(title, 8);
        const FrameId view = FrameCreate(m_frameId, 0x20000, ACT_EULA_CHILD_TEXT, UiCtlViewProc, nullptr, L"TxtEula");
        const CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
        FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
        FrameCreate(m_frameId, 0x24000, ACT_EULA_CHILD_ACCEPT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_ACCEPT)), L"BtnAccept");
        FrameCreate(m_frameId, 0x22000, ACT_EULA_CHILD_DECLINE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_DECLINE)), L"BtnDecline");
        FrameApplyForm(m_frameId, L"ActDlgEula");
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
        // Comes after the buttons are created, because Load enables or disables Accept by looking
        // up the child.
        Load();
    }
    void OnDestroy () override { Release(); }
    void OnLanguage (const FrameMsgLanguage &) override {
        // The line frames still point into the old text, so they go before Release unlocks it. The
        // new text appears once the invalidated layout runs and calls Fill.
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        Release();
        Load();
        FrameInvalidateLayout(m_frameId);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if ((n.childId != ACT_EULA_CHILD_ACCEPT && n.childId != ACT_EULA_CHILD_DECLINE) || n.notifyId != CTL_BTN_NOTIFY_CLICK)
            return;
        // Set before the parent is told. With both buttons disabled as well, the dialog gives a
        // single answer.
        m_answered = true;
        FrameEnable(FrameGetChild(m_frameId, ACT_EULA_CHILD_ACCEPT), 0);
        FrameEnable(FrameGetChild(m_frameId, ACT_EULA_CHILD_DECLINE), 0);
        if (n.childId == ACT_EULA_CHILD_ACCEPT)
            FrameNotifyParent(m_frameId, ACT_EULA_NOTIFY_ACCEPTED, m_version, nullptr);
        else
            FrameNotifyParent(m_frameId, ACT_EULA_NOTIFY_DECLINED, 0, nullptr);
    }
    void OnLayout (const FrameMsgLayout & l) override {
        const float w = l.width;
        const float h = l.height;
        FrameSetRect(FrameGetChild(m_frameId, ACT_EULA_CHILD_TITLE), { 10, h - 30 }, { w > 20 ? w - 20 : 0, 24 });
        FrameSetRect(FrameGetChild(m_frameId, ACT_EULA_CHILD_ACCEPT), { 10, 8 }, { 120, 28 });
        FrameSetRect(FrameGetChild(m_frameId, ACT_EULA_CHILD_DECLINE), { w > 130 ? w - 130 : 0, 8 }, { 120, 28 });
        const FrameId view = List();
        FrameSetRect(view, { 10, 44 }, { w > 20 ? w - 20 : 0, h > 84 ? h - 84 : 0 });
        // The text is broken 20 narrower than the view: a dialog 600 wide has a view of 580 and
        // lines of 560. The lower bound of 1 keeps the width positive in a very small dialog.
        Fill(w > 40 ? w - 40 : 1);
    }
    // One line frame a line of the text broken at the width.
    void Fill (float width) {
        const FrameId view = List();
        FrameSendMessage(view, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        m_lines = 0;
        // Without a text the list has still been cleared, so no lines of an earlier licence stay
        // behind.
        if (!m_text)
            return;
        TArray<FrameTextLine> lines;
        FrameTextParams params = {};
        params.flags = FRAME_TEXT_WANT_LINES;
        params.lines = &lines;
        const float rect[4] = { 0, 0, width, LAYOUT_HEIGHT };
        FrameMeasureText(m_frameId, m_text, (int32_t)m_textChars, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, &params);
        // Codes go on from the last fill's: the cleared items may still
        // hold theirs until they are gone.
        for (const FrameTextLine & line : lines) {
            const LineRecord record = { line.text, line.chars, 0, line.left, line.top, line.right, line.bottom };
            ++m_lines;
            const CtlFrameListItem item = { 0, m_nextCode++, UiCtlInstanceProc<CEulaLine>, const_cast<LineRecord *>(&record) };
            FrameSendMessage(view, CTL_FRAMELIST_MSG_ADD_ITEM, const_cast<CtlFrameListItem *>(&item), nullptr);
        }
    }
    unsigned m_lines = 0;
    int32_t m_nextCode = 0;
};

} // namespace

int32_t ActDlgEulaProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CEula>(hdr, msg, result);
}
