// The observer's party panel: a row of team buttons, one per team of the
// observed game in its team colour with its guild emblem, and an extra
// button; below them the roster of the chosen team's party.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"

#include <bit>
#include <cmath>
#include <cwchar>
#include <vector>

namespace {

// Lets a watcher switch between the parties of an observed game. The panel creates the switch
// first, asks it for its party and builds the roster view from the answer. When a button becomes
// checked, the switch records the party and notifies the panel with code 6; the panel replaces the
// view and passes 6 on. Code 7 carries a click on the extra button upward. A team button's child
// id is its party id + 1, and placing and measuring both take the last child to be the extra
// button.
constexpr float BUTTON_SIZE = 24;
// Added on each side, so a checked button is 24 + 2 * 4 = 32 wide and high.
constexpr float CHECKED_GROWTH = 4;
constexpr float ROW_STEP = 25;
constexpr float BUTTON_GAP = 1;
constexpr float EXTRA_GAP = 8;
constexpr float PANEL_GAP = 8;
constexpr uint32_t TEAM_BUTTON_STYLE = 0x850000;
constexpr uint32_t EXTRA_BUTTON_STYLE = 0x1000000;
constexpr uint32_t TEXT_EXTRA = 1234;
constexpr uint32_t DEFAULT_COLOR = 7;
constexpr unsigned GUILD_WORD_EMBLEM = 5;
constexpr uint32_t ART_BUTTONS = 158269;
constexpr uint32_t ART_HIGHLIGHT = 152636;

void SetTip (FrameId frameId, const wchar_t * tip) {
    if (!tip)
        return;
    // The size is given in bytes and includes the terminating zero: a tip of 3 characters passes 4
    // * sizeof(wchar_t).
    FrameSetTooltip(frameId, 0, UiTipProc, tip, (unsigned)((std::wcslen(tip) + 1) * sizeof(wchar_t)));
    FrameSetTooltipPlacement(frameId, 8, 1, { 0, 0 });
}

// The child ids of a switch in creation order: team buttons, then the
// extra button.
void Children (FrameId frameId, TArray<FrameId> * out) {
    // The extra button is held back and added after the walk, so it ends up last wherever the walk
    // meets it. PtObserveSwitchPlace relies on this when it puts the wider gap before the last
    // entry.
    FrameId extra = 0;
    for (FrameId c = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, c)) {
        if (FrameGetChildId(c) == PT_SWITCH_CHILD_EXTRA)
            extra = c;
        else
            out->ArrayAdd(c);
    }
    if (extra)
        out->ArrayAdd(extra);
}

// ---------------------------------------------------------------------------

HFrameImageList s_btnImageList;
// Both lists belong to the window class and serve all its buttons: made on FRAME_MSG_CLASS_INIT,
// closed on FRAME_MSG_CLASS_TERM. Painting tests them for null before use.
HFrameImageList s_highlightImageList;

class CObserveButton : public UiCtlInstance {
public:
    // Owned by the button and null until BuildFace has run. The extra button is sent no team, so
    // it stays null there and painting takes an image from the list instead.
    HGrMaterial m_material = nullptr;

    void OnDestroy () override {
        if (m_material)
            HandleClose(m_material);
        m_material = nullptr;
    }
    // The colour values are stored as 32-bit words and reinterpreted as floats. A NaN or infinity
    // is replaced by the matching entry of identity, and first is added afterwards: a bad first
    // value with first = -0.3 gives 0 - 0.3 = -0.3.
    static void Adjust (HGrTexture texture, const TeamColorInfo & info, float first) {
        const float identity[5] = { 0, 1, 0, 1, 1 };
        float v[5];
        for (unsigned i = 0; i < 5; ++i) {
            v[i] = std::bit_cast<float>(info.values[i]);
            if (!std::isfinite(v[i]))
                v[i] = identity[i];
        }
        GrTextureAdjustColor(texture, v[0] + first, v[1], v[2], v[3], v[4]);
    }
    // Builds the team's face as a material of one or two layers: a solid colour shifted to the
    // team colour, and the guild emblem over it when there is one. A team without a colour gets
    // DEFAULT_COLOR. It may run again for the same button, as the former material is replaced.
    void BuildFace (uint32_t partyId) {
        unsigned colorId = MissionCliGetTeamColor(partyId);
        if (!colorId)
            colorId = DEFAULT_COLOR;
        uint32_t emblemFile = 0;
        if (const uint32_t * guild = MissionCliGetTeamGuild(partyId))
            emblemFile = ConstGuildEmblemGet(guild[GUILD_WORD_EMBLEM]);
        const TeamColorInfo & info = ConstColorGetTeamColorInfo(colorId);
        HGrTexture textures[2] = {};
        unsigned layers = 1;
        const uint32_t red = 0xFFFF0000;
        textures[0] = GrTextureCreateSolidEx(&red, 0x50);
        Adjust(textures[0], info, -0.3f);
        // An emblem file id of 0 names no emblem: the face has one layer.
        if (emblemFile) {
            // The layer count rises to 2 only once the emblem's texture has loaded. A file that
            // fails to load leaves the plain one-layer face.
            wchar_t path[FILE_ID_PATH_CHARS];
            FileMakeIdPath(emblemFile, path);
            if ((textures[1] = GrTextureCreateFromFile(path, 0x50)) != nullptr) {
                GrTextureRemoveLevel(textures[1], false);
                GrTextureRemoveLevel(textures[1], false);
                GrTextureUnpack(textures[1], 1);
                Adjust(textures[1], info, 0.6f);
                layers = 2;
            }
        }
        const uint32_t texOp[2] = { 0, 7 };
        const uint32_t texFlags[2] = { 0, 0x812 };
        HGrMaterial material = GrMaterialCreate(layers, textures, texOp, texFlags, nullptr, nullptr, 0x3E0, 0);
        // The button keeps just the material, so the texture handles opened above are closed here.
        // The null test covers a face without an emblem.
        for (HGrTexture t : textures)
            if (t)
                HandleClose(t);
        // The former face is closed once the new one has been built, so a repeated team message
        // does not leak a material.
        if (m_material)
            HandleClose(m_material);
        m_material = material;
        FrameSetUserData(m_frameId, layers);
        FrameInvalidate(m_frameId);
    }
    bool Extra () const { return FrameGetChildId(m_frameId) == PT_SWITCH_CHILD_EXTRA; }
    // Bit n of invalidLayers asks for content layer n: 1 is the face on layer 0, 2 the border on
    // layer 1 and 0x100 the highlight on layer 8. The parts are drawn independently, since a
    // repaint may ask for some of them and not others.
    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        // The switch lays the checked button out larger (CHECKED_GROWTH
        // each side): what a frame draws past its rectangle is cut off.
        const bool checked = CtlBtnIsChecked(m_frameId), pushed = CtlBtnIsPushed(m_frameId), over = FrameIsMouseOver(m_frameId);
        const MathRect content = u.client, frame = u.rect;
        if (u.invalidLayers & 1) {
            if (Extra()) {
                if (s_btnImageList)
                    FrameAddImageContent(m_frameId, content, s_btnImageList, pushed ? 5 : 4, 0, nullptr);
            } else if (m_material) {
                HGrModel model = nullptr;
                FrameAddMaterialContent(m_frameId, content, m_material, { 1, 1 }, { 0, 0 }, 0, &model);
                if (model) {
                    // The face's texture lies a quarter turn round.
                    const float row0[4] = { 0, -1, 0, 0 }, row1[4] = { 1, 0, 0, 0 }, row2[4] = { 0, 0, 1, 0 };
                    // The turn is set up on the texture transform stack, handed to this one model
                    // and popped again, so what is drawn next keeps its own transform. The push
                    // and the pop must stay paired.
                    GrTransformPush(GR_TRANSFORM_TEXTURE);
                    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
                    GrTransformSetBasis(GR_TRANSFORM_TEXTURE, row0, row1, row2);
                    GrModelSetTextureTransform(model, 0);
                    GrTransformPop(GR_TRANSFORM_TEXTURE);
                    // The model handle came back from FrameAddMaterialContent and is needed just
                    // for the transform.
                    HandleClose(model);
                }
            }
        }
        if ((u.invalidLayers & 2) && !Extra() && s_btnImageList) {
            // The first match wins: checked gives 1, then style 0x10000 ignores the pushed state
            // and gives 3 or 0, then pushed gives 2 and hovering 3. A button both pushed and
            // hovered therefore shows 2.
            const unsigned image = checked ? 1 : FrameTestStyles(m_frameId, 0x10000) ? (over ? 3 : 0)
                : pushed                                                             ? 2
                : over                                                               ? 3
                                                                                     : 0;
            FrameAddImageContent(m_frameId, frame, s_btnImageList, image, 1, nullptr);
        }
        // Layer 8 is drawn in the client's own coordinates.
        if ((u.invalidLayers & 0x100) && over && s_highlightImageList)
            FrameAddImageContent(m_frameId, { 0, 0, content.x1 - content.x0, content.y1 - content.y0 }, s_highlightImageList, 0, 8, nullptr);
    }
    void OnGetMargins (MathRect * margins) override {
        if (!margins || Extra())
            return;
        // Pushed or checked turns the vertical margins from 2 and 2 into 1 and 3. Their sum stays
        // 4, so the face moves by one unit without changing size.
        const bool down = CtlBtnIsPushed(m_frameId) || CtlBtnIsChecked(m_frameId);
        *margins = { 2, down ? 1.0f : 2.0f, 2, down ? 3.0f : 2.0f };
    }
    // The switch does not use this size; it places its buttons at 24, or 32 when checked.
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { 32, 32 };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != PT_OBSERVE_BUTTON_MSG_TEAM)
            return false;
        // The party id travels in the message pointer itself, so msg must not be dereferenced
        // here.
        static_cast<CObserveButton *>(Ptr(hdr))->BuildFace((uint32_t) reinterpret_cast<uintptr_t>(msg));
        return true;
    }
};

// ---------------------------------------------------------------------------

class CSwitch : public UiCtlInstance {
public:
    // The party whose button is checked, or 0 while none is chosen.
    uint32_t m_partyId = 0;

    // Moves the check mark from the former party's button to the new one. Asking for the current
    // party does nothing, and the id tests keep party 0 from being taken for child id 1. It does
    // not call FrameNotifyParent, so a caller that needs the parent told must do that itself.
    void Select (uint32_t partyId) {
        if (partyId == m_partyId)
            return;
        if (const FrameId old = FrameGetChild(m_frameId, (int32_t)(m_partyId + 1)); m_partyId && old) {
            CtlBtnSetChecked(old, false);
            FrameSetLayer(old, 0);
        }
        // Set before the new button is checked: if checking leads back into Select, the party is
        // already current and the call ends at once.
        m_partyId = partyId;
        if (const FrameId now = FrameGetChild(m_frameId, (int32_t)(partyId + 1)); partyId && now) {
            CtlBtnSetChecked(now, true);
            // A checked button reaches 4 past its slot while the gap is 1, so it overlaps its
            // neighbour by 3. It gets layer 1 while checked, and goes back to 0 when another is
            // chosen.
            FrameSetLayer(now, 1);
        }
        // Checked and unchecked buttons differ in size, so both need new rectangles.
        FrameInvalidateLayout(m_frameId);
    }
    void OnCreate (void *) override {
        TArray<uint32_t> teams;
        MissionCliEnumTeams(&teams);
        uint32_t first = 0;
        for (unsigned i = 0; i < teams.Count(); ++i) {
            // The id must survive the + 1 as a positive int32_t: 0x7ffffffe becomes 0x7fffffff,
            // the largest that fits. The child lookup also rejects a second team with the same
            // party, whose button would need an id already in use.
            const uint32_t partyId = MissionCliGetTeamOwner(teams[i], 0);
            // A team without a party has no button.
            if (!partyId || partyId >= 0x7fffffff || FrameGetChild(m_frameId, (int32_t)(partyId + 1))) {
                LogMsg(1, "Party: observed team %u without a party of its own", teams[i]);
                continue;
            }
            const FrameId button = FrameCreate(m_frameId, TEAM_BUTTON_STYLE, (int32_t)(partyId + 1), PtObserveButtonProc, nullptr, nullptr);
            FrameSendMessage(button, PT_OBSERVE_BUTTON_MSG_TEAM, PtParam(partyId), nullptr);
            SetTip(button, PtGetTeamDisplayName(partyId));
            if (!first)
                first = partyId;
        }
        // Without a usable team first is still 0, which equals m_partyId, so nothing is selected
        // and the panel later reads 0.
        Select(first);
        const FrameId extra = FrameCreate(m_frameId, EXTRA_BUTTON_STYLE, PT_SWITCH_CHILD_EXTRA, PtObserveButtonProc, nullptr, nullptr);
        SetTip(extra, TextEncode(TEXT_EXTRA));
    }
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId == PT_SWITCH_CHILD_EXTRA) {
            if (note.notifyId != CTL_BTN_NOTIFY_CLICK)
                return;
            MathVec2 size = {}, origin = {};
            FrameGetRects(note.frameId, nullptr, &size, nullptr, nullptr);
            // The corner is mapped as in PtInRightHalf, which compares its result with the root
            // size, so the record holds a screen rectangle. An origin of 100, 50 and a size of 24
            // by 24 give 100, 50, 124, 74. The record lives on the stack and is valid during the
            // notification only.
            FrameMapPoint(&origin, note.frameId, { 0, 0 }, 0);
            PtObserveRecord record = { origin.x, origin.y, origin.x + size.x, origin.y + size.y, m_partyId };
            FrameNotifyParent(m_frameId, 7, m_partyId, &record);
            return;
        }
        // Child id = party id + 1 is undone here. Select runs before the parent is told, so
        // PT_SWITCH_MSG_GET_PARTY already answers with the new party.
        if (note.notifyId == CTL_BTN_NOTIFY_CHECKED && note.childId > 0) {
            const uint32_t partyId = (uint32_t)note.childId - 1;
            Select(partyId);
            FrameNotifyParent(m_frameId, 6, partyId, nullptr);
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        TArray<FrameId> children;
        Children(m_frameId, &children);
        std::vector<float> xs(children.Count()), ys(children.Count());
        PtObserveSwitchPlace(children.Count(), layout.width, layout.height, xs.data(), ys.data());
        for (unsigned i = 0; i < children.Count(); ++i) {
            const float grow = CtlBtnIsChecked(children[i]) ? CHECKED_GROWTH : 0;
            // The slot stays the same and the checked button grows around it: a slot at x 25
            // becomes x 21 with width 32.
            FrameSetRect(children[i], { xs[i] - grow, ys[i] - grow }, { BUTTON_SIZE + 2 * grow, BUTTON_SIZE + 2 * grow });
        }
    }
    // Counts rows by adding up button steps. At width 100 the sums run 25, 50, 75, 100; the fourth
    // exceeds 100 - 24 = 76, so a fifth button begins a second row. The height is one button plus
    // 25 for each further row, so three rows need 74.
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        TArray<FrameId> children;
        Children(m_frameId, &children);
        float sum = 0, width = 0;
        unsigned rows = 1;
        for (unsigned i = 0; i < children.Count(); ++i) {
            const bool extra = i + 1 == children.Count();
            sum += BUTTON_SIZE + (extra ? EXTRA_GAP : BUTTON_GAP);
            width = sum + BUTTON_SIZE > width ? sum + BUTTON_SIZE : width;
            // The test for a following button keeps a full last row from adding an empty one below
            // it.
            if (i + 1 < children.Count() && sum > measure.width - BUTTON_SIZE) {
                sum = 0;
                ++rows;
            }
        }
        *measure.size = { width, BUTTON_SIZE + ROW_STEP * (float)(rows - 1) };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * s = static_cast<CSwitch *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PT_SWITCH_MSG_GET_PARTY:
                if (result)
                    *static_cast<uint32_t *>(result) = s->m_partyId;
                return true;
            case PT_SWITCH_MSG_SELECT:
                // Of the record only partyId is read. A null record changes nothing, yet the
                // message still counts as handled.
                if (msg)
                    s->Select(static_cast<const PtObserveRecord *>(msg)->partyId);
                return true;
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------

class CObservePanel : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Replaces the whole roster view. The old one is destroyed first because the new one takes the
    // same child id. For party 0 the panel is left without a view and the parent is not notified.
    void ShowParty (uint32_t partyId) {
        if (const FrameId old = Child(PT_OBSERVE_CHILD_VIEW))
            FrameDestroy(old);
        // With no team there is no party to show.
        if (!partyId) {
            LogMsg(1, "Party: observed game without a team's party");
            return;
        }
        // The party id is passed as the pointer value of the roster's create parameter. The
        // definition is a local and lasts only for this call.
        CtlViewFrameDef def = { 0x300, PtRosterProc, PtParam(partyId) };
        FrameCreate(m_frameId, 0x20300, PT_OBSERVE_CHILD_VIEW, UiCtlViewProc, &def, nullptr);
        FrameInvalidateLayout(m_frameId);
        FrameNotifyParent(m_frameId, 6, partyId, nullptr);
    }
    uint32_t Current () const {
        // Starts at 0, so a switch that gives no answer reads as no party.
        uint32_t partyId = 0;
        FrameSendMessage(Child(PT_OBSERVE_CHILD_SWITCH), PT_SWITCH_MSG_GET_PARTY, nullptr, &partyId);
        return partyId;
    }
    void OnCreate (void *) override {
        // The switch must exist first: it picks its first team while being created, and ShowParty
        // depends on that choice.
        FrameCreate(m_frameId, 0x300, PT_OBSERVE_CHILD_SWITCH, PtObserveSwitchProc, nullptr, nullptr);
        ShowParty(Current());
    }
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId == PT_OBSERVE_CHILD_SWITCH) {
            if (note.notifyId == 6)
                ShowParty(note.value);
            else if (note.notifyId == 7)
                FrameNotifyParent(m_frameId, 7, note.value, note.param);
            return;
        }
        // A resized view is passed upward as code 8 only if the roster reports a change.
        if (note.childId == PT_OBSERVE_CHILD_VIEW && note.notifyId == CTL_VIEW_NOTIFY_PAGE_RESIZED) {
            uint32_t changed = 0;
            FrameSendMessage(Child(PT_OBSERVE_CHILD_VIEW), PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
            if (changed)
                FrameNotifyParent(m_frameId, 8, 0, nullptr);
        }
    }
    // y points up, so the switch gets the highest y and the view starts at 0. With height 300 and
    // a switch 49 high, the switch lies at y 251 and the view is 300 - 49 - 8 = 243 high. A panel
    // too low for both gives the view height 0.
    void OnLayout (const FrameMsgLayout & layout) override {
        const MathVec2 s = PtMeasure(Child(PT_OBSERVE_CHILD_SWITCH), layout.width);
        FrameSetRect(Child(PT_OBSERVE_CHILD_SWITCH), { 0, layout.height - s.y }, { s.x, s.y });
        const float top = s.y + PANEL_GAP;
        FrameSetRect(Child(PT_OBSERVE_CHILD_VIEW), { 0, 0 }, { layout.width, layout.height > top ? layout.height - top : 0 });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        const MathVec2 s = PtMeasure(Child(PT_OBSERVE_CHILD_SWITCH), measure.width);
        *measure.size = { measure.width, s.y + PANEL_GAP + PtMeasure(Child(PT_OBSERVE_CHILD_VIEW), measure.width).y };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * p = static_cast<CObservePanel *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PT_OBSERVE_MSG_HEIGHT:
                // Answers with the view's height alone, without the switch or the gap; with no
                // view it is 0.
                if (result)
                    *static_cast<float *>(result) = PtMeasure(p->Child(PT_OBSERVE_CHILD_VIEW), 0).y;
                return true;
            case PT_OBSERVE_MSG_SELECT:
                // Select does not call FrameNotifyParent, so the panel rebuilds the view itself.
                // It asks for the current party again instead of reading msg, which may be null.
                FrameSendMessage(p->Child(PT_OBSERVE_CHILD_SWITCH), PT_SWITCH_MSG_SELECT, msg, nullptr);
                p->ShowParty(p->Current());
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Fills xs and ys, which must hold count entries, from the top row downward. Three buttons at
// width 200 and height 49 get x 0, 25, 57 and y 25. At width 60 the third would start at 57,
// beyond 60 - 24 = 36, so it moves to x 0, y 0.
void PtObserveSwitchPlace (unsigned count, float width, float height, float * xs, float * ys) {
    float x = 0, y = height - BUTTON_SIZE;
    for (unsigned i = 0; i < count; ++i) {
        xs[i] = x;
        ys[i] = y;
        x += BUTTON_SIZE;
        // The extra button is the last child.
        x += i + 2 == count ? EXTRA_GAP : BUTTON_GAP;
        if (x > width - BUTTON_SIZE) {
            x = 0;
            y -= ROW_STEP;
        }
    }
}

int32_t PtObserveButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        // Names the standard button as the base class, whose checking and clicking the code above
        // relies on.
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlBtnProc;
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_CLASS_INIT:
            s_btnImageList = FrameImageListCreate(2, 7, 0x12, { 32, 32 }, { 128, 64 }, UiArtPath(ART_BUTTONS).chars, 6);
            s_highlightImageList = FrameImageListCreate(0x15, 0xE, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_HIGHLIGHT).chars, 1);
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_ADD_ELEMENT:
            // The buttons paint their own faces and frames: the base
            // button's flat background would cover them.
            return 0;
        case FRAME_MSG_CLASS_TERM:
            // Closing also clears the handle, so a second call does nothing.
            PtCloseImageList(&s_btnImageList);
            PtCloseImageList(&s_highlightImageList);
            return FrameDefProc(hdr, msg, result);
        default:
            return UiCtlInstanceProc<CObserveButton>(hdr, msg, result);
    }
}

int32_t PtObserveSwitchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CSwitch>(hdr, msg, result);
}

int32_t PtObservePanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CObservePanel>(hdr, msg, result);
}
