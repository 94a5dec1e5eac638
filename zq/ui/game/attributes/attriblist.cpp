// The attribute list: a row per attribute record of one agent, each with
// its name, level and the buttons that lower and raise the rank.
#include "zq/ui/game/attributes/attrib.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/text/text.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"

#include <new>

namespace {

constexpr uint32_t TEXT_NUMBER = 4;
constexpr FileId BTN_ART = 109042;
constexpr float BTN_SQUARE = 32;
constexpr uint32_t BTN_STYLE = 0x20080;
constexpr uint32_t NAME_STYLE = 0xA0000;
constexpr uint32_t LEVEL_TEXT_STYLE = 0xA4000;
constexpr uint32_t TEXT_STYLE_ROW = 64;
constexpr uint32_t VIEW_STYLE = 0x20280;
constexpr uint32_t COLOR_DISABLED = 0xffa0a0a0;
constexpr uint32_t COLOR_HOT = 0xfffff5df;
constexpr uint32_t COLOR_NORMAL = 0xfff0f0f0;
// The values handed out by AttribPrefValueList, whose count of 2 must match this array.
const int32_t s_valueList[] = { 1, 0 };

// One image list shared by all rank buttons. The skin creates it at class init and closes it at
// class term.
HFrameImageList s_btnImages;

// State of the whole list. Agent 0 means that no agent is chosen, and the list then has no rows.
struct List {
    FrameId frame;
    uint32_t agentId;
};

// State of one level field: the agent and attribute it shows. Both are copied from the create
// parameter, which does not outlive the create call.
struct Level {
    FrameId frame;
    uint32_t agentId;
    uint32_t attribute;
};

// The list is the page inside the view, so it has to be looked up through the view each time.
FrameId ListOf (FrameId listFrame) {
    return CtlViewGetPage(FrameGetChild(listFrame, ATTRIB_LIST_CHILD_VIEW));
}

// A row's create parameter comes from the server's records: an attribute
// past the table is refused here rather than trusted.
const AttribRowParam * RowParam (void * msg, const char what[]) {
    // The create message holds a pointer to the parameter pointer, hence the two steps. Callers
    // that get null back skip their setup, and their later handlers find no state and do nothing.
    const auto * p = msg ? static_cast<const AttribRowParam *>(*static_cast<void **>(msg)) : nullptr;
    ASSERT(p);
    if (p->attribute >= CHAR_ATTRIBS) {
        LogMsg(2, "Attributes: %s for attribute %u of agent %u refused", what, p->attribute, p->agentId);
        return nullptr;
    }
    return p;
}

void AddRow (const List & l, uint32_t attribute) {
    if (attribute >= CHAR_ATTRIBS) {
        LogMsg(2, "Attributes: row for attribute %u of agent %u refused", attribute, l.agentId);
        return;
    }
    // Lives on the stack for this call alone, so the row and its children copy the two numbers
    // instead of keeping the pointer.
    AttribRowParam param = { l.agentId, attribute };
    // The attribute number doubles as the item id, which lets the list handlers find or remove a
    // row without a table of their own.
    CtlFrameListAddItem(ListOf(l.frame), 0, (int32_t)attribute, AttribListItemProc, &param);
}

// Rebuilds all rows from the agent's records. The list is cleared first, so a second call does not
// double the rows, and agent 0 leaves it empty.
void Fill (const List & l) {
    const FrameId list = ListOf(l.frame);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    if (!l.agentId)
        return;
    // The cursor carries the place in the records from one call to the next, and has to start at
    // 0. The walk ends at the first null record.
    unsigned cursor = 0;
    while (const CharAttrib * a = CharCliAttribGetState(l.agentId, &cursor))
        AddRow(l, a->attribute);
}

// The style chooses which part of the attribute the tooltip describes: 0 for the name, and
// separate values for the level and each button.
void SetAttribTip (FrameId frame, const AttribRowParam & param, uint32_t style, uint32_t mode, float dx) {
    FrameSetTooltip(frame, style, GmTipCharAttrib, &param, sizeof(param));
    FrameSetTooltipPlacement(frame, 10, mode, { dx, 0 });
}

// Used for lowering ranks. Raising has its own rule in AttribBtnInc::Update.
bool RanksMayChange () {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST || MissionCliGetOption();
}

// The two buttons of a row share one body; the kind decides the rest.
class AttribBtn {
public:
    AttribBtn(FrameId frame, unsigned kind)
        : m_frame(frame), m_kind(kind) {}
    // Virtual because BtnProc destroys the object through a pointer to this base.
    virtual ~AttribBtn() = default;
    // Separate from the constructor because it calls virtual methods, which would not reach the
    // derived class while the base is being built. The ids are stored first, as Update and
    // SetTooltip read them.
    void OnCreate (const AttribRowParam & p) {
        m_agentId = p.agentId;
        m_attribute = p.attribute;
        const FrameId button = FrameCreate(m_frame, BTN_STYLE, 0, CtlBtnProc, nullptr, nullptr);
        // The skin reads the kind from the button's user data to choose the image, so it is set
        // before the skin class is added.
        FrameSetUserData(button, GetKind());
        FrameAddClass(button, AttribBtnSkinProc, 0);
        Update();
        SetTooltip();
        FrameSubscribe(m_frame, UI_MSG_ATTRIB_POINTS_CHANGED);
        FrameSubscribe(m_frame, UI_MSG_ATTRIB_CHANGED);
    }
    virtual void Update () = 0;
    unsigned GetKind () const { return m_kind; }
    virtual void Act () = 0;
    virtual void SetTooltip () = 0;
    uint32_t AgentId () const { return m_agentId; }
    uint32_t Attribute () const { return m_attribute; }

protected:
    // Visibility applies to the outer frame and enabling to the button inside it. A button can
    // therefore be visible but disabled and still show its number.
    void Show (bool shown, bool enabled, uint32_t number) {
        const FrameId button = FrameGetChild(m_frame, 0);
        FrameShow(m_frame, shown);
        FrameEnable(button, enabled);
        FrameSendMessage(button, CTL_BTN_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(TextEncodeFormat(TEXT_NUMBER, 1, number, 0)), nullptr);
    }
    AttribRowParam Param () const { return { m_agentId, m_attribute }; }
    FrameId m_frame;
    unsigned m_kind;
    uint32_t m_agentId = 0;
    uint32_t m_attribute = 0;
};

class AttribBtnDec final : public AttribBtn {
public:
    explicit AttribBtnDec(FrameId frame)
        : AttribBtn(frame, ATTRIB_BTN_DEC) {}
    // Hidden at base rank 0, where there is nothing to lower. The number on the button is the
    // refund of points for one step down.
    void Update () override {
        const CharAttrib a = CharCliAttribGet(m_agentId, m_attribute);
        Show(a.baseRank != 0, RanksMayChange(), a.refund);
    }
    // Changes nothing on screen itself; the button is refreshed when the attribute or points
    // message comes back to BtnProc.
    void Act () override { CharCliAttribDecrease(m_agentId, m_attribute); }
    void SetTooltip () override { SetAttribTip(m_frame, Param(), GM_TIP_ATTRIB_DEC, 5, -13); }
};

class AttribBtnInc final : public AttribBtn {
public:
    explicit AttribBtnInc(FrameId frame)
        : AttribBtn(frame, ATTRIB_BTN_INC) {}
    // The label is the cost of the next rank. With a cost of 4 and 3 points left the button shows
    // 4 but is disabled, and a cost of -1 hides it.
    void Update () override {
        const CharAttrib a = CharCliAttribGet(m_agentId, m_attribute);
        // The mission flag locks raising everywhere but in an outpost.
        const bool locked = (MissionCliGetMissionFlags() & ATTRIB_MISSION_FLAG_LOCKED) && MissionCliGetMap() != MISSION_MAP_OUTPOST;
        // The sign is tested before the cast, because -1 as an unsigned number would be
        // 4294967295.
        const bool affordable = a.cost >= 0 && CharCliAttribGetPointsAvail(m_agentId) >= (uint32_t)a.cost;
        Show(a.cost != -1, affordable && !locked, a.cost < 0 ? 0 : (uint32_t)a.cost);
    }
    void Act () override { CharCliAttribIncrease(m_agentId, m_attribute); }
    void SetTooltip () override { SetAttribTip(m_frame, Param(), GM_TIP_ATTRIB_INC, 5, -46); }
};

// The frame procedure for both buttons, with T as the class to build. If RowParam refuses the
// attribute, no object is made and the handlers below pass over the frame.
template <class T>
int32_t BtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    AttribBtn * b = hdr.param ? static_cast<AttribBtn *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!b);
            const AttribRowParam * p = RowParam(msg, "button");
            if (!p)
                break;
            // The object is stored in the slot before OnCreate runs, so messages that arrive
            // during setup already find it.
            b = new (ALLOC(sizeof(T))) T(hdr.frameId);
            *hdr.param = b;
            b->OnCreate(*p);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (b) {
                // Placement new calls for an explicit destructor call before the block is freed,
                // and the slot is cleared last so that nothing finds the old object.
                b->~AttribBtn();
                FREE(b);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (b && n->childId == 0 && n->notifyId == FRAME_NOTIFY_EX)
                b->Act();
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameId button = FrameGetChild(hdr.frameId, 0)) {
                const auto * l = static_cast<const FrameMsgLayout *>(msg);
                FrameSetRect(button, { 0, 0 }, { l->width, l->height });
            }
            break;
        case UI_MSG_ATTRIB_POINTS_CHANGED:
            // Points are shared by all attributes of an agent, so each button of that agent
            // updates whichever attribute was changed. The message below concerns one attribute
            // and is matched on both numbers.
            if (b && static_cast<const UiMsgAttribPoints *>(msg)->agentId == b->AgentId())
                b->Update();
            break;
        case UI_MSG_ATTRIB_CHANGED: {
            const auto * m = static_cast<const UiMsgAttribChanged *>(msg);
            if (b && m->agentId == b->AgentId() && m->attrib->attribute == b->Attribute())
                b->Update();
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

// Shows the level and colours it by comparison with the base rank: level 12 on base 10 gets the
// colour for above, level 9 the one for below.
void RefreshLevel (const Level & l) {
    const CharAttrib a = CharCliAttribGet(l.agentId, l.attribute);
    const FrameId text = FrameGetChild(l.frame, 0);
    // A negative level is printed as 0, but the colour test below still uses the signed value.
    // Level -1 on base 0 therefore reads 0 in the colour for below.
    CtlTextSetCodedText(text, TextEncodeFormat(TEXT_NUMBER, 1, a.level < 0 ? 0u : (uint32_t)a.level, 0));
    const uint32_t color = a.level < (int32_t)a.baseRank ? ATTRIB_LEVEL_COLOR_BELOW : a.level > (int32_t)a.baseRank ? ATTRIB_LEVEL_COLOR_ABOVE
                                                                                                                    : ATTRIB_LEVEL_COLOR_EQUAL;
    CtlTextSetColor(text, color);
}

// The form is registered once, by the first row, and each row then applies it by name.
void RegisterRowForm (FrameId row) {
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    // The columns meet edge to edge: 150 for the name, 30 for the level and 32 for each button
    // make the form width of 244.
    const FrameFormControl controls[] = {
        { ATTRIB_ROW_CHILD_NAME, 0, 0, 150, 24, FRAME_FORM_L | FRAME_FORM_T, 0, 0 },
        { ATTRIB_ROW_CHILD_LEVEL, 150, 0, 30, 24, FRAME_FORM_R | FRAME_FORM_T, 0, 0 },
        { ATTRIB_ROW_CHILD_DEC, 180, 0, 32, 24, FRAME_FORM_R | FRAME_FORM_T, 0, 0 },
        { ATTRIB_ROW_CHILD_INC, 212, 0, 32, 24, FRAME_FORM_R | FRAME_FORM_T, 0, 0 },
    };
    FrameRegisterForm(row, L"Attributes-ListItem", { 244, 24 }, (unsigned)(sizeof(controls) / sizeof(controls[0])), controls);
}

} // namespace

// Works out image, label colour and label offset from the state alone, without touching a frame.
// Each kind has four images in state order, so kind 1 in state 2 uses image 2 + 4 * 1 = 6.
AttribBtnLook AttribBtnGetLook (unsigned kind, unsigned state, bool mouseOver) {
    AttribBtnLook look = { state + 4 * kind, COLOR_NORMAL, mouseOver ? -1.0f : 0.0f, kind == ATTRIB_BTN_DEC ? -1.0f : -2.0f };
    // State 3 is disabled and wins over the mouse: the colour stays grey even under the cursor.
    // The label moves one further left, to -2 with the mouse over it.
    if (state == 3) {
        look.color = COLOR_DISABLED;
        look.dx -= 1;
        if (kind == ATTRIB_BTN_INC)
            look.dy = -3;
    } else if (state == 1 || mouseOver) {
        look.color = COLOR_HOT;
    }
    // The raise label sits at -3 when pushed or disabled and at -2 otherwise. The other kind stays
    // at -1 in all states.
    if (state == 2 && kind == ATTRIB_BTN_INC)
        look.dy = -3;
    return look;
}

// The tests run in order of precedence: disabled, then pushed, then hot. Focus alone also gives
// state 1, but the label does not shift then, since AttribBtnGetLook takes the mouse separately.
unsigned AttribBtnState (FrameId button) {
    if (!FrameIsEnabledInTree(button))
        return 3;
    if (CtlBtnIsPushed(button))
        return 2;
    if (FrameIsMouseOver(button) || FrameHasFocus(button))
        return 1;
    return 0;
}

// Only list 0 exists; for another number the outputs are left untouched. The values point to
// static storage, so the caller must not free them.
bool AttribPrefValueList (unsigned list, unsigned * count, const int32_t ** values) {
    if (list != 0)
        return false;
    *count = 2;
    *values = s_valueList;
    return true;
}

// Owns the List state and keeps the set of rows in step with the agent. The contents of a row are
// not updated here, because the level field and the buttons subscribe for themselves.
int32_t AttribListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    List * l = hdr.param ? static_cast<List *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!l);
            // Starts without an agent, so the Fill below yields an empty list until
            // ATTRIB_LIST_MSG_SET_AGENT arrives.
            l = new (ALLOC(sizeof(List))) List{ hdr.frameId, 0 };
            *hdr.param = l;
            CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
            const FrameId view = FrameCreate(hdr.frameId, VIEW_STYLE, ATTRIB_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
            if (!(hdr.style & ATTRIB_LIST_STYLE_NO_BACKGROUND))
                FrameAddClass(view, UiCtlBackgroundProc, 0);
            Fill(*l);
            FrameSubscribe(hdr.frameId, UI_MSG_ATTRIB_REMOVED);
            FrameSubscribe(hdr.frameId, UI_MSG_ATTRIB_CHANGED);
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_PROFESSIONS_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (l) {
                FREE(l);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_MEASURE: {
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            FrameMeasure(m->size, FrameGetChild(hdr.frameId, ATTRIB_LIST_CHILD_VIEW), { m->width, m->height });
            return 1;
        }
        case ATTRIB_LIST_MSG_SET_AGENT: {
            // The agent id travels in the pointer value. Setting the same agent again does not
            // rebuild the rows, and setting 0 empties the list.
            const uint32_t agent = (uint32_t)(uintptr_t)msg;
            if (l && agent != l->agentId) {
                l->agentId = agent;
                Fill(*l);
            }
            return 1;
        }
        case UI_MSG_ATTRIB_REMOVED: {
            const auto * m = static_cast<const UiMsgAttribRemoved *>(msg);
            // The test for a non-zero agent keeps an unset list from matching a message about
            // agent 0.
            if (l && l->agentId && m->agentId == l->agentId)
                FrameSendMessage(ListOf(l->frame), CTL_FRAMELIST_MSG_REMOVE_ITEM, (void *)(uintptr_t)m->attribute, nullptr);
            break;
        }
        case UI_MSG_ATTRIB_CHANGED: {
            const auto * m = static_cast<const UiMsgAttribChanged *>(msg);
            // Adds a row just when the attribute has none yet, for instance after it was gained.
            // Without the lookup each change of rank would add another row.
            if (l && l->agentId && m->agentId == l->agentId && !CtlFrameListGetItemFrameId(ListOf(l->frame), (int32_t)m->attrib->attribute))
                AddRow(*l, m->attrib->attribute);
            break;
        }
        case UI_MSG_AGENT_PROFESSIONS_CHANGED:
            // A change of profession can alter the whole set of attributes, so the rows are built
            // again from the records.
            if (l && l->agentId && static_cast<const UiMsgAgentProfessions *>(msg)->agentId == l->agentId)
                Fill(*l);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Acts at create and keeps no state. A refused parameter leaves the row without children.
int32_t AttribListItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE) {
        const AttribRowParam * p = RowParam(msg, "row");
        if (p) {
            // One copy serves all three child procedures and the name's tooltip.
            AttribRowParam param = *p;
            FrameCreate(hdr.frameId, 0, ATTRIB_ROW_CHILD_DEC, AttribBtnDecProc, &param, L"BtnDec");
            FrameCreate(hdr.frameId, 0, ATTRIB_ROW_CHILD_INC, AttribBtnIncProc, &param, L"BtnInc");
            FrameCreate(hdr.frameId, 0, ATTRIB_ROW_CHILD_LEVEL, AttribLevelProc, &param, L"Level");
            const FrameId name = FrameCreate(hdr.frameId, NAME_STYLE, ATTRIB_ROW_CHILD_NAME, CtlTextProc, const_cast<wchar_t *>(TextEncode(ConstAttribGetName(p->attribute))), L"Name");
            CtlTextSetColor(name, ATTRIB_NAME_COLOR);
            FrameSendMessage(name, CTLTEXT_MSG_SET_STYLE_FLAGS, (void *)(uintptr_t)TEXT_STYLE_ROW, nullptr);
            // The name is given the hover flag because its tooltip hangs on this text and not on
            // the row.
            FrameSetMouseFlags(name, FRAME_MOUSE_HOVER, 0);
            SetAttribTip(name, param, 0, 3, 0);
            RegisterRowForm(hdr.frameId);
            // Comes after the children exist and the form is registered, as the form places
            // children by their ids.
            FrameApplyForm(hdr.frameId, L"Attributes-ListItem");
        }
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t AttribBtnDecProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BtnProc<AttribBtnDec>(hdr, msg, result);
}

int32_t AttribBtnIncProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BtnProc<AttribBtnInc>(hdr, msg, result);
}

// Draws the image and label of a rank button. It stores nothing per button: kind, state and mouse
// are read from the frame at each drawing.
int32_t AttribBtnSkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // The test keeps one shared list if class init comes while it exists; class term sets
            // the handle back to null so that a later init loads it again.
            if (!s_btnImages) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(BTN_ART, path);
                // A sheet of 128 by 64 in cells of 32 holds 4 by 2 images, enough for four states
                // of two kinds.
                s_btnImages = FrameImageListCreate(0x11, 7, 0x12, { 32, 32 }, { 128, 64 }, path, 8);
            }
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_btnImages);
            s_btnImages = nullptr;
            return 0;
        case FRAME_MSG_ADD_ELEMENT:
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            if ((u->invalidLayers & 1) && s_btnImages) {
                const AttribBtnLook look = AttribBtnGetLook(FrameGetUserData(hdr.frameId), AttribBtnState(hdr.frameId), FrameIsMouseOver(hdr.frameId));
                // Centres the square at its fixed size. A button of 40 by 24 gives x = 4 and y =
                // -4, so the image reaches past the shorter side instead of being scaled.
                const float x = (u->width - BTN_SQUARE) / 2, y = (u->height - BTN_SQUARE) / 2;
                FrameAddImageContent(hdr.frameId, { x, y, x + BTN_SQUARE, y + BTN_SQUARE }, s_btnImages, look.image, 0, nullptr);
            }
            break;
        }
        case CTL_BTN_MSG_DRAW_LABEL: {
            const FrameTextMsg & t = *static_cast<const FrameTextMsg *>(msg);
            const AttribBtnLook look = AttribBtnGetLook(FrameGetUserData(hdr.frameId), AttribBtnState(hdr.frameId), FrameIsMouseOver(hdr.frameId));
            // Both edges move by the same offset, so the label shifts but keeps its size.
            float rect[4] = { t.rect[0] + look.dx, t.rect[1] + look.dy, t.rect[2] + look.dx, t.rect[3] + look.dy };
            // The packed colour has alpha in its top byte, while the text colour takes alpha last.
            // COLOR_HOT is split into ff, f5, df and then ff.
            const FrameTextColor color = { (uint8_t)(look.color >> 16), (uint8_t)(look.color >> 8), (uint8_t)look.color, (uint8_t)(look.color >> 24) };
            FrameAddTextContent(hdr.frameId, t.text, t.chars, rect, t.words[0], FRAME_TEXT_STYLE_DEFAULT, t.words[1], color, static_cast<FrameTextParams *>(const_cast<void *>(t.params)), static_cast<TArray<HGrModel> *>(t.models), 6);
            return 0;
        }
        case FRAME_MSG_ENABLE:
            // Enabling changes the state that AttribBtnState reports, so image and label have to
            // be drawn again.
            FrameInvalidate(hdr.frameId);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Shows one attribute's level over the standard background, with the text as child 0. If the
// parameter is refused there is no state and no text, and the handlers below do nothing.
int32_t AttribLevelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Level * l = hdr.param ? static_cast<Level *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlBackgroundProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(!l);
            const AttribRowParam * p = RowParam(msg, "level");
            if (!p)
                break;
            l = new (ALLOC(sizeof(Level))) Level{ hdr.frameId, p->agentId, p->attribute };
            *hdr.param = l;
            const FrameId text = FrameCreate(hdr.frameId, LEVEL_TEXT_STYLE, 0, CtlTextProc, nullptr, nullptr);
            FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, (void *)(uintptr_t)TEXT_STYLE_ROW, nullptr);
            // Needs the text child created above, since RefreshLevel looks it up as child 0.
            RefreshLevel(*l);
            SetAttribTip(hdr.frameId, *p, GM_TIP_ATTRIB_LEVEL, 5, -79);
            FrameSubscribe(hdr.frameId, UI_MSG_ATTRIB_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (l) {
                FREE(l);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_GET_MARGINS:
            *static_cast<MathRect *>(result) = { 0, 1, 0, 1 };
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const FrameId text = FrameGetChild(hdr.frameId, 0)) {
                const auto * m = static_cast<const FrameMsgLayout *>(msg);
                FrameSetRect(text, { 0, 0 }, { m->width, m->height });
            }
            break;
        case UI_MSG_ATTRIB_CHANGED: {
            const auto * m = static_cast<const UiMsgAttribChanged *>(msg);
            // The message goes to every level field that subscribed, so agent and attribute must
            // both match before the text is refreshed.
            if (l && m->agentId == l->agentId && m->attrib->attribute == l->attribute)
                RefreshLevel(*l);
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}
