// The observed-parties display: while the player observes, the rosters of
// the most interesting teams side by side, in the screen corner the frame
// sits nearest to. The pointer resting on the rosters freezes their list.
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/party/party.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t ROSTER_STYLE = 0x17300;
constexpr float MEASURE_COLUMN = 280;
constexpr uint32_t SPARE = 0x1;

class CPanel : public UiCtlInstance {
public:
    TArray<uint32_t> m_owners{ 64 };
    bool m_pointerInside = false;

    void OnCreate (void *) override {
        FrameSubscribe(m_frameId, FRAME_MSG_MOUSE_FRAME);
        FrameSubscribe(m_frameId, UI_MSG_OBSERVED_TEAMS);
        PsObservedTeamsUpdate();
    }

    FrameId Roster (uint32_t owner) const { return FrameGetChild(m_frameId, PS_HUD_ROSTER_BASE + (int32_t)owner); }

    // The teams' owners in order, those without one left out; at most
    // PS_HUD_TEAMS_MAX are taken.
    void Teams (unsigned count, const uint32_t * tokens) {
        if (m_pointerInside)
            return;
        if (count > PS_HUD_TEAMS_MAX) {
            LogMsg(2, "ObservedPartiesHud: %u teams, the first %u shown", count, PS_HUD_TEAMS_MAX);
            count = PS_HUD_TEAMS_MAX;
        }
        TArray<uint32_t> owners(64);
        for (unsigned i = 0; i < count && tokens; ++i)
            if (const unsigned owner = MissionCliGetTeamOwner(tokens[i], 0); owner && owner < (unsigned)PS_HUD_ROSTER_BASE)
                owners.ArrayAdd(owner);
        FrameShow(m_frameId, owners.Count() != 0);
        if (!owners.Count()) {
            m_owners.ArraySetCount(0);
            FrameInvalidateLayout(m_frameId);
            return;
        }
        bool same = owners.Count() == m_owners.Count();
        for (unsigned i = 0; same && i < owners.Count(); ++i)
            same = owners[i] == m_owners[i];
        if (same)
            return;
        m_owners.ArraySetCount(0);
        for (uint32_t o : owners)
            m_owners.ArrayAdd(o);
        Sync(Width());
        FrameInvalidateLayout(m_frameId);
        FrameUpdateLayout(m_frameId);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CPanel *>(Ptr(hdr));
        if (hdr.msgId == UI_MSG_OBSERVED_TEAMS && msg) {
            const auto * words = static_cast<const uintptr_t *>(msg);
            p->Teams((unsigned)words[0], reinterpret_cast<const uint32_t *>(words[1]));
        }
        return false;
    }
    void OnFrame (const FrameMsgFrame &) override {}

    unsigned Shown (float width) const {
        const unsigned columns = (unsigned)std::ceil(width / PS_HUD_COLUMN);
        return std::min(m_owners.Count(), columns);
    }

    // The rosters of the first owners that fit the width: made when
    // missing, shown; the others hidden and kept spare.
    unsigned Sync (float width) {
        const unsigned n = Shown(width);
        for (FrameId c = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, c))
            if (FrameGetChildId(c) >= PS_HUD_ROSTER_BASE)
                FrameSetUserData(c, FrameGetUserData(c) | SPARE);
        for (unsigned i = 0; i < n; ++i) {
            FrameId r = Roster(m_owners[i]);
            if (!r)
                r = FrameCreate(m_frameId, ROSTER_STYLE, PS_HUD_ROSTER_BASE + (int32_t)m_owners[i], PtRosterProc, PsWord(m_owners[i]), nullptr);
            FrameSetUserData(r, FrameGetUserData(r) & ~SPARE);
        }
        for (FrameId c = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, c))
            if (FrameGetChildId(c) >= PS_HUD_ROSTER_BASE)
                FrameShow(c, !(FrameGetUserData(c) & SPARE));
        return n;
    }

    // The width the rosters get: the panel's own once it has one, else
    // the display frame's.
    float Width () const {
        MathVec2 pos{}, size{}, parent{};
        uint32_t align = 0;
        FrameGetRects(m_frameId, &pos, &size, &parent, &align);
        return size.x > 0 ? size.x : parent.x;
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        const unsigned n = Sync(layout.width);
        if (!n)
            return;
        const float w = layout.width / (float)n;
        for (unsigned i = 0; i < n; ++i) {
            const FrameId r = Roster(m_owners[i]);
            MathVec2 size{};
            FrameMeasure(&size, r, { w, layout.height });
            FrameSetRect(r, { (float)i * (w + PS_HUD_GAP), layout.height - size.y }, { w, size.y });
        }
    }

    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        float height = 0;
        for (FrameId c = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, c)) {
            if (FrameGetChildId(c) < PS_HUD_ROSTER_BASE || !FrameIsShown(c))
                continue;
            MathVec2 size{};
            FrameMeasure(&size, c, { measure.width, measure.height });
            height = std::max(height, size.y);
        }
        *measure.size = { std::min((float)m_owners.Count() * MEASURE_COLUMN, measure.width), height };
    }
};

int32_t PanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MOUSE_FRAME && msg && hdr.param && *hdr.param) {
        auto * p = static_cast<CPanel *>(UiCtlInstance::Ptr(hdr));
        const FrameId current = static_cast<const FrameMsgMouseFrame *>(msg)->current;
        p->m_pointerInside = current && (current == hdr.frameId || FrameIsAncestor(hdr.frameId, current));
    }
    return UiCtlInstanceProc<CPanel>(hdr, msg, result);
}

class CHud : public UiCtlInstance {
public:
    bool m_lowerHalf = false;
    bool m_leftHalf = false;

    void OnCreate (void *) override {
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_FLAG_100_SET);
    }
    void MakePanel () {
        if (FrameGetChild(m_frameId, PS_HUD_CHILD_PANEL))
            return;
        const FrameId panel = FrameCreate(m_frameId, 0x300, PS_HUD_CHILD_PANEL, PtObservedPartiesPanelProc, nullptr, nullptr);
        FrameAddClass(panel, UiCtlBackgroundProc, 36);
        FrameInvalidateLayout(m_frameId);
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == UI_MSG_PARTY_FLAG_100_SET)
            static_cast<CHud *>(Ptr(hdr))->MakePanel();
        return false;
    }
    // The frame's corner: y grows upwards.
    void OnRectChanged (const FrameMsgRectChanged & r) override {
        const bool lower = r.parentHeight / 2 > r.y + r.height / 2;
        const bool left = r.x + r.width / 2 < r.parentWidth / 2;
        if (lower != m_lowerHalf || left != m_leftHalf) {
            m_lowerHalf = lower;
            m_leftHalf = left;
            FrameInvalidateLayout(m_frameId);
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        const FrameId panel = FrameGetChild(m_frameId, PS_HUD_CHILD_PANEL);
        if (!panel)
            return;
        MathVec2 size{};
        FrameMeasure(&size, panel, { layout.width, layout.height });
        FrameSetRect(panel, { m_leftHalf ? 0 : layout.width - size.x, m_lowerHalf ? 0 : layout.height - size.y }, size);
    }
};

} // namespace

void PsObservedTeamsUpdate () {
    TArray<uint32_t> tokens(64);
    if (MissionCliIsObserver() && MissionCliGetMap() == 1)
        MissionCliEnumTeams(&tokens);
    uintptr_t msg[2] = { tokens.Count(), (uintptr_t)tokens.Ptr() };
    FrameBroadcast(UI_MSG_OBSERVED_TEAMS, msg, nullptr);
}

int32_t PtObservedPartiesPanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PanelProc(hdr, msg, result);
}

int32_t PtObservedPartiesHudProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHud>(hdr, msg, result);
}
