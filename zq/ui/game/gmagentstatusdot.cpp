// The agent name control, the professions-and-level texts and the status
// dot.
#include "zq/ui/game/gmagentstatus.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/avchar.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/const/const.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

// Implements two small agent controls and the texts they share. The name control holds an agent or
// player, builds its name and profession line in Refresh, and rebuilds them when an interface
// message names the same agent. The status dot holds an agent and turns status bits and a combo
// state into a row of icons that are shown or hidden. Each window procedure passes interface
// messages to the instance's OnInterface before the common instance procedure runs. The functions
// at the end encode profession, level and name texts for this control and for other callers.
constexpr uint32_t AV_TYPE_CHARACTER = 219;
constexpr uint32_t AV_TYPE_GADGET = 512;
constexpr uint32_t UI_MSG_AGENT_NAME_CHANGED = 0x1000001e;
constexpr uint32_t UI_MSG_AGENT_CREATED = 0x10000007; // the agent as the word
constexpr uint32_t TEXT_EMPTY = 1;
constexpr uint32_t TEXT_LEVEL = 705;
constexpr uint32_t TEXT_PRIMARY = 825;
constexpr uint32_t TEXT_BOTH = 826;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t CHILD_TEXT_STYLE = 0x2300;
constexpr uint32_t CHILD_TEXT_FLAGS = 16;
constexpr float PROFESSION_GAP = 6;
constexpr uint32_t ART_DOTS = 143004;
constexpr uint32_t ART_COMBO = 164481;

// Profession 0 is none.
uint32_t ProfessionName (uint32_t profession) {
    // Zero and anything from CONST_PROFESSIONS up give text id 0, which callers treat as no
    // profession, so an out-of-range value never reaches the name lookup.
    return profession && profession < CONST_PROFESSIONS ? ConstCharGetProfessionName(profession) : 0;
}

// Both text children are made here so that they share the same style, flags and mouse settings.
FrameId TextChild (FrameId parent, int32_t id) {
    const FrameId text = FrameCreate(parent, CHILD_TEXT_STYLE, id, CtlTextMlProc, nullptr, nullptr);
    CtlTextMlSetFlags(text, CHILD_TEXT_FLAGS);
    FrameSetMouseFlags(text, 0, 0xffffffff);
    return text;
}

// Shows one agent's or player's name beside a profession line. At most one subject is held:
// setting an agent or a player first clears the other through Reset.
class CAgentName final : public UiCtlInstance {
public:
    unsigned m_agent = 0;
    unsigned m_player = 0;
    // Reset clears this bit too, so automatic texts must be turned off after the agent or player
    // is set, not before.
    uint32_t m_flags = 0; // bit 0: automatic texts off

    bool Has (uint32_t bits) const { return FrameTestStyles(m_frameId, bits) != 0; }
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Handles the control's own messages. Returning false leaves the message to the caller;
    // handled ones answer 0. Small values travel in the message pointer itself, which is why msg
    // is also read as an integer word.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        CAgentName * self = static_cast<CAgentName *>(Ptr(hdr));
        const uintptr_t word = reinterpret_cast<uintptr_t>(msg);
        switch (hdr.msgId) {
            case AGENT_NAME_MSG_SET_AGENT:
                // Reset must run first because it also zeroes m_agent; it blanks both texts so the
                // previous agent's name cannot remain while the new one is unknown.
                self->Reset();
                self->m_agent = (unsigned)word;
                self->Refresh();
                break;
            case AGENT_NAME_MSG_SET_COLOR:
                // A null pointer leaves the colours as they are. Child ids are looked up each time
                // because the name child is absent under AGENT_NAME_STYLE_NO_NAME.
                if (msg)
                    for (int32_t id : { AGENT_NAME_CHILD_NAME, AGENT_NAME_CHILD_PROFESSION })
                        if (const FrameId c = self->Child(id))
                            CtlTextMlSetTextColor(c, *static_cast<const uint32_t *>(msg));
                break;
            case AGENT_NAME_MSG_SET_AUTO:
                if (!word)
                    self->m_flags |= 1;
                else {
                    // Turning automatic texts back on refreshes at once, replacing a profession
                    // line set by message and any name for which a current one is known.
                    self->m_flags &= ~1u;
                    self->Refresh();
                }
                break;
            case AGENT_NAME_MSG_SET_TEXT_FLAGS:
                for (int32_t id : { AGENT_NAME_CHILD_NAME, AGENT_NAME_CHILD_PROFESSION })
                    if (const FrameId c = self->Child(id))
                        CtlTextMlSetFlags(c, (uint32_t)word);
                break;
            case AGENT_NAME_MSG_SET_PLAYER:
                self->Reset();
                self->m_player = (unsigned)word;
                // The player's agent is kept as well, since OnInterface matches messages by agent
                // and the profession line is read from the agent.
                self->m_agent = word ? CharCliPlayerGetAgent((unsigned)word) : 0;
                self->Refresh();
                break;
            case AGENT_NAME_MSG_SET_NAME:
                // A text set by message is written even while automatic texts are on, and a later
                // Refresh can overwrite it; send AGENT_NAME_MSG_SET_AUTO with 0 first to keep it.
                self->SetName(static_cast<const wchar_t *>(msg));
                break;
            case AGENT_NAME_MSG_SET_PROFESSION:
                if (msg) {
                    const GmAgentNameProfession & p = *static_cast<const GmAgentNameProfession *>(msg);
                    self->SetProfession(GmProfessionText(p.primary, p.secondary, p.level));
                }
                break;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }

    void OnCreate (void *) override {
        TextChild(m_frameId, AGENT_NAME_CHILD_PROFESSION);
        // Without a name child SetName returns early, so the rest of the code needs no separate
        // style check. The subscription to name changes is dropped for the same reason.
        if (!Has(AGENT_NAME_STYLE_NO_NAME))
            TextChild(m_frameId, AGENT_NAME_CHILD_NAME);
        if (Has(AGENT_NAME_STYLE_FAINT))
            FrameSetOpacity(m_frameId, 0.5f);
        for (uint32_t id : { UI_MSG_AGENT_CREATED, UI_MSG_AGENT_LEVEL, UI_MSG_AGENT_PROFESSIONS })
            FrameSubscribe(m_frameId, id);
        if (!Has(AGENT_NAME_STYLE_NO_NAME))
            FrameSubscribe(m_frameId, UI_MSG_AGENT_NAME_CHANGED);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffff);
    }

    void Reset () {
        m_agent = m_player = 0;
        m_flags = 0;
        SetName(TextEncode(TEXT_EMPTY));
        SetProfession(TextEncode(TEXT_EMPTY));
    }

    // Names come from the server: text that is no coded text is refused.
    void SetName (const wchar_t coded[]) {
        // A null text keeps the name already shown. To clear the name, pass an encoded TEXT_EMPTY
        // as Reset does.
        const FrameId name = Child(AGENT_NAME_CHILD_NAME);
        if (!name || !coded)
            return;
        if (!TextValidateCoded(coded)) {
            LogMsg(2, "GmAgentName: the name of agent %u is not coded text", m_agent);
            return;
        }
        CtlTextMlSetCodedText(name, coded);
        // The new text may have another width, which decides whether the profession line still
        // fits, so the layout has to run again.
        FrameInvalidateLayout(m_frameId);
    }

    void SetProfession (const wchar_t coded[]) {
        if (const FrameId line = Child(AGENT_NAME_CHILD_PROFESSION)) {
            CtlTextMlSetCodedText(line, coded);
            FrameInvalidateLayout(m_frameId);
        }
    }

    // A player always gets the line, the style forces it for any subject, and otherwise only
    // character agents have it. Refresh also uses this result to choose where the name is looked
    // up.
    bool ShowsProfession () const { return m_player || Has(AGENT_NAME_STYLE_PROFESSION) || (m_agent && AvGetType(m_agent) == AV_TYPE_CHARACTER); }

    void Refresh () {
        if (m_flags & 1)
            return;
        const bool profession = ShowsProfession();
        const wchar_t * name = nullptr;
        if (m_player) {
            const wchar_t * plain = CharCliPlayerGetName(m_player);
            // SetName accepts coded text only, so the player's plain name is wrapped as a literal
            // before it is passed on.
            if (plain && plain[0])
                name = TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, plain, 0);
        } else if (m_agent && profession)
            name = CharCliAgentGetName(m_agent);
        else if (m_agent && AvGetType(m_agent) == AV_TYPE_GADGET)
            name = GadgetCliGetName(m_agent);
        // An unknown or empty name leaves the current text alone. After Reset that text is blank,
        // and a later created or name-changed message for the agent brings another Refresh.
        if (name && name[0])
            SetName(name);
        if (profession)
            SetProfession(GmAgentProfessionText(m_agent, !Has(AGENT_NAME_STYLE_NO_LEVEL)));
        else
            SetProfession(TextEncode(TEXT_EMPTY));
    }

    void OnInterface (uint32_t msgId, const void * msg) {
        unsigned agent = 0;
        // The created message carries the agent in the pointer itself, while the other three point
        // to an AgentId. Mixing the two up would read through an agent number as if it were an
        // address.
        if (msgId == UI_MSG_AGENT_CREATED)
            agent = (unsigned)reinterpret_cast<uintptr_t>(msg);
        else if (msgId == UI_MSG_AGENT_LEVEL || msgId == UI_MSG_AGENT_PROFESSIONS || msgId == UI_MSG_AGENT_NAME_CHANGED)
            agent = msg ? *static_cast<const AgentId *>(msg) : 0;
        else
            return;
        // Agent 0 is rejected separately because m_agent is also 0 when nothing is set.
        if (agent && agent == m_agent)
            Refresh();
    }

    // A missing or hidden child counts as 0 by 0, so it adds nothing to the measured size.
    MathVec2 Size (FrameId child, float width, float height) {
        MathVec2 size = { 0, 0 };
        if (child && FrameIsShown(child))
            FrameMeasure(&size, child, { width, height });
        return size;
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        // The area is shifted by one unit: a height of 20 gives y from -1 to 19. The clamp below
        // acts only when the height is negative, and keeps the rectangle from being inverted.
        MathRect m = { 0, -1, layout.width, layout.height - 1 };
        if (m.y1 < m.y0)
            m.y1 = m.y0;
        const FrameId line = Child(AGENT_NAME_CHILD_PROFESSION);
        // The name comes first: the profession line shows only where it
        // fits beside the whole name (a narrow row keeps the name whole).
        if (const FrameId name = Child(AGENT_NAME_CHILD_NAME); line && name && FrameIsShown(name)) {
            MathVec2 lineSize = {}, nameSize = {};
            FrameMeasure(&lineSize, line, { layout.width, layout.height });
            FrameMeasure(&nameSize, name, { layout.width, layout.height });
            // With a width of 100 and a line of 40, a name of 50 needs 40 + 6 + 50 = 96 and the
            // line shows; a name of 55 needs 101 and the line is hidden. The test runs on every
            // layout, so the line returns once there is room.
            const bool fits = lineSize.x + PROFESSION_GAP + nameSize.x <= layout.width;
            if (FrameIsShown(line) != fits)
                FrameShow(line, fits);
        }
        if (line && FrameIsShown(line)) {
            // Placing the line takes its width out of m, and the gap is taken next, so the name
            // below starts after both. When the line is hidden m is untouched and the name gets
            // the full width.
            FrameMarginsPlace(line, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER | FRAME_MARGINS_CONSUME_WIDTH, &m, nullptr);
            FrameMarginsConsume(PROFESSION_GAP, FRAME_MARGINS_LEFT, &m);
        }
        const FrameId name = Child(AGENT_NAME_CHILD_NAME);
        if (name && FrameIsShown(name))
            FrameMarginsPlace(name, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER, &m, nullptr);
    }

    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        // The profession line is measured though a narrow layout hid it.
        MathVec2 line = {};
        // This calls FrameMeasure directly because Size would report 0 for a hidden line; the
        // control would then ask for the name's width only and might never get the room to show
        // the line again. A line of 40 by 12 and a name of 50 by 14 measure 96 by 14.
        if (const FrameId child = Child(AGENT_NAME_CHILD_PROFESSION))
            FrameMeasure(&line, child, { measure.width, measure.height });
        const MathVec2 name = Size(Child(AGENT_NAME_CHILD_NAME), measure.width, measure.height);
        *measure.size = { line.x + PROFESSION_GAP + name.x, MathMax(line.y, name.y) };
    }
};

// Both image lists are shared by all status dots. GmAgentStatusDotProc creates them at class init
// and closes them at class term, so they must exist before an instance is created.
HFrameImageList s_dotImageList;
HFrameImageList s_comboImageList;

// Keeps one child per possible icon and only shows or hides them. The children's visibility is the
// state that OnLayout and OnMeasure work from.
class CStatusDot final : public UiCtlInstance {
public:
    unsigned m_agent = 0;

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != AGENT_STATUS_DOT_MSG_SET_AGENT)
            return false;
        static_cast<CStatusDot *>(Ptr(hdr))->SetAgent((unsigned)reinterpret_cast<uintptr_t>(msg));
        *answer = 0;
        return true;
    }

    void OnCreate (void * param) override {
        // Without the combo image list no combo child is made, and ShowCombo then does nothing.
        if (s_comboImageList) {
            const CtlImageListImage image = { s_comboImageList, 0 };
            FrameShow(FrameCreate(m_frameId, 0, AGENT_STATUS_DOT_CHILD_COMBO, CtlImageListProc, const_cast<CtlImageListImage *>(&image), nullptr), false);
        }
        for (unsigned i = 0; i < AGENT_STATUS_DOT_ICONS; ++i) {
            const CtlImageListImage image = { s_dotImageList, (int32_t)i };
            // Status icons take the ids 1 to AGENT_STATUS_DOT_ICONS, so bit index i belongs to
            // child i + 1. They start hidden, and SetAgent below shows those that apply.
            FrameShow(FrameCreate(m_frameId, 0, (int32_t)i + 1, CtlImageListProc, const_cast<CtlImageListImage *>(&image), nullptr), false);
        }
        SetAgent((unsigned)reinterpret_cast<uintptr_t>(param));
        FrameSubscribe(m_frameId, UI_MSG_AGENT_EFFECT_FLAGS);
        FrameSubscribe(m_frameId, UI_MSG_AGENT_COMBO_STATE);
    }

    // State 0 hides the combo icon, 1 .. 3 show its images 0 .. 2; a state
    // past them is the view's fault, ignored (logged).
    void ShowCombo (uint32_t state) {
        const FrameId combo = FrameGetChild(m_frameId, AGENT_STATUS_DOT_CHILD_COMBO);
        if (!combo)
            return;
        if (state >= AV_COMBO_STATES) {
            LogMsg(2, "AgentStatusDot: combo state %u of agent %u ignored", state, m_agent);
            return;
        }
        const bool show = state != 0;
        // The image is chosen before the icon is shown, so it does not appear with the image of an
        // earlier state. When hiding, the index is left alone.
        if (show)
            FrameSendMessage(combo, CTL_IMAGELIST_MSG_SET_INDEX, reinterpret_cast<void *>((uintptr_t)(state - 1)), nullptr);
        if (FrameIsShown(combo) != show) {
            FrameShow(combo, show);
            FrameInvalidateLayout(m_frameId);
        }
    }

    void ShowIcons (uint32_t status) {
        bool changed = false;
        for (unsigned i = 0; i < AGENT_STATUS_DOT_ICONS; ++i) {
            const FrameId icon = FrameGetChild(m_frameId, (int32_t)i + 1);
            const bool show = (status & AGENT_STATUS_DOT_BITS[i]) != 0;
            // Only real changes touch a child, and the layout is invalidated once after the loop
            // however many icons changed.
            if (icon && FrameIsShown(icon) != show) {
                FrameShow(icon, show);
                changed = true;
            }
        }
        if (changed)
            FrameInvalidateLayout(m_frameId);
    }

    void SetAgent (unsigned agent) {
        m_agent = agent;
        // The agent is validated before its type is read. Anything but a valid character gets
        // status 0 and combo state 0, which hides every icon left from the previous agent.
        const bool character = agent && AvValidate(agent) && AvGetType(agent) == AV_TYPE_CHARACTER;
        ShowIcons(character ? AvGetStatus(agent) : 0);
        ShowCombo(character ? AvGetComboState(agent) : 0);
    }

    void OnInterface (uint32_t msgId, const void * msg) {
        if (msgId == UI_MSG_AGENT_COMBO_STATE && msg) {
            const AvMsgComboState & m = *static_cast<const AvMsgComboState *>(msg);
            ShowCombo(m.agent == m_agent ? m.state : 0);
            return;
        }
        if (msgId != UI_MSG_AGENT_EFFECT_FLAGS || !msg)
            return;
        const AvMsgAgentEffectFlags & m = *static_cast<const AvMsgAgentEffectFlags *>(msg);
        // The mask skips updates in which none of the bits shown here changed. The full status is
        // passed on, not just the changed bits, because ShowIcons sets every icon from it.
        if (m.agent == m_agent && (m.changed & AGENT_STATUS_DOT_CHANGED_MASK))
            ShowIcons(m.status);
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        // Icons are squares of at most 16 units, packed from the right edge in id order; hidden
        // ones leave no gap. With a width of 64 and a height of 20, the first shown icon sits at x
        // 48, y 2 and the next at x 32.
        const float b = MathMin(layout.height, 16.0f);
        float right = layout.width;
        for (int32_t id = 0; id <= (int32_t)AGENT_STATUS_DOT_ICONS; ++id) {
            const FrameId icon = FrameGetChild(m_frameId, id);
            if (!icon || !FrameIsShown(icon))
                continue;
            right -= b;
            FrameSetRect(icon, { right, (layout.height - b) / 2 }, { b, b });
        }
    }

    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        // Uses the same icon size and the same id range as OnLayout, and the two must stay in
        // step. Two shown icons at height 20 measure 32 by 16; with none shown the width is 0 but
        // the height stays.
        const float b = MathMin(measure.height, 16.0f);
        unsigned shown = 0;
        for (int32_t id = 0; id <= (int32_t)AGENT_STATUS_DOT_ICONS; ++id)
            if (const FrameId icon = FrameGetChild(m_frameId, id); icon && FrameIsShown(icon))
                ++shown;
        *measure.size = { b * (float)shown, b };
    }
};

} // namespace

// A negative level means no level, while level 0 is still printed. An unknown profession counts as
// none: with neither known, the result is the level alone or the empty text.
const wchar_t * GmProfessionText (uint32_t primary, uint32_t secondary, int32_t level) {
    const uint32_t first = ProfessionName(primary);
    const uint32_t second = ProfessionName(secondary);
    const bool withLevel = level >= 0;
    if (second) {
        // Each nested text needs its own buffer.
        static TArray<wchar_t> s_first(32);
        static TArray<wchar_t> s_second(32);
        // A secondary profession without a primary still uses the two-part text, with the empty
        // text in first place, so both coded parameters are always filled.
        const wchar_t * a = TextEncodeTo(&s_first, first ? first : TEXT_EMPTY);
        const wchar_t * b = TextEncodeTo(&s_second, second);
        if (withLevel)
            return TextEncodeFormat(TEXT_BOTH, TEXT_PARAM_CODED_FIRST, a, TEXT_PARAM_CODED_FIRST + 1, b, TEXT_PARAM_NUMBER_FIRST, (uint32_t)level, 0);
        return TextEncodeFormat(TEXT_BOTH, TEXT_PARAM_CODED_FIRST, a, TEXT_PARAM_CODED_FIRST + 1, b, 0);
    }
    if (!first)
        return withLevel ? TextEncodeFormat(TEXT_LEVEL, TEXT_PARAM_NUMBER_FIRST, (uint32_t)level, 0) : TextEncode(TEXT_EMPTY);
    static TArray<wchar_t> s_name(32);
    const wchar_t * a = TextEncodeTo(&s_name, first);
    if (withLevel)
        return TextEncodeFormat(TEXT_PRIMARY, TEXT_PARAM_CODED_FIRST, a, TEXT_PARAM_NUMBER_FIRST, (uint32_t)level, 0);
    return TextEncodeFormat(TEXT_PRIMARY, TEXT_PARAM_CODED_FIRST, a, 0);
}

const wchar_t * GmAgentProfessionText (AgentId agent, bool withLevel) {
    // Both start at 0, which reads as no profession if the call leaves them unwritten.
    uint8_t primary = 0, secondary = 0;
    AvGetProfessions(agent, &primary, &secondary);
    const uint8_t level = AvGetLevel(agent);
    // CHAR_LEVEL_UNSET becomes -1, so a level that is not known yet is left out of the text
    // instead of being printed as a number.
    return GmProfessionText(primary, secondary, withLevel && level != CHAR_LEVEL_UNSET ? (int32_t)level : -1);
}

const wchar_t * GmAgentNameText (AgentId agent) {
    if (const wchar_t * name = CharCliAgentGetName(agent))
        return name;
    // Only the controlled agent may fall back to the entered character name. For other agents null
    // tells the caller that no name is known.
    if (!agent || agent != CharCliAgentGetControlled())
        return nullptr;
    const wchar_t * entered = MissionCliGetCharacterName();
    if (!entered || !entered[0])
        return nullptr;
    // The fallback text lives in a static buffer that the next fallback call reuses, so a caller
    // that needs it longer must copy it.
    static TArray<wchar_t> s_entered(32);
    return TextEncodeFormatTo(&s_entered, UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, entered, 0);
}

int32_t GmAgentNameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The instance pointer is checked first because a message can arrive while the frame has no
    // instance, and Ptr would then have nothing to return.
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CAgentName *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
    return UiCtlInstanceProc<CAgentName>(hdr, msg, result);
}

int32_t GmNameProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Adds no behaviour of its own: it names GmAgentNameProc as the base procedure when the class
    // is queried and leaves everything else to the default procedure.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = GmAgentNameProc;
    return FrameDefProc(hdr, msg, result);
}

int32_t GmAgentStatusDotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // Class init must find both lists empty; a second init without a term between would
            // lose the first handles. Term therefore sets them back to null after closing them.
            ASSERT(!s_dotImageList);
            s_dotImageList = FrameImageListCreate(2, 7, 18, { 16, 16 }, { 32, 32 }, UiArtPath(ART_DOTS).chars, 4);
            ASSERT(!s_comboImageList);
            s_comboImageList = FrameImageListCreate(15, 7, 18, { 16, 16 }, { 32, 32 }, UiArtPath(ART_COMBO).chars, 3);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_dotImageList);
            s_dotImageList = nullptr;
            HandleCloseSafe(s_comboImageList);
            s_comboImageList = nullptr;
            break;
        default:
            if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
                static_cast<CStatusDot *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
            break;
    }
    return UiCtlInstanceProc<CStatusDot>(hdr, msg, result);
}
