// The unlock pages' reward points display (the player's points or the
// price of the choice) and the summary of the account's free unlocks.
#include "zq/ui/game/vendor/vendor.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charstat.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// The 32-bit value travels in the pointer itself, so msg is never dereferenced here. Going through
// uintptr_t keeps the narrowing explicit where pointers are wider than 32 bits.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// The formats differ in what they take: the points and price texts take one number, while the
// covered texts take a number and a nested coded name. Rewrite must pass parameters to match.
constexpr uint32_t TEXT_POINTS = 1070;
constexpr uint32_t TEXT_COVERED_ITEM = 1074;
constexpr uint32_t TEXT_PRICE_ITEM = 1075;
constexpr uint32_t TEXT_COVERED_SKILL = 1080;
constexpr uint32_t TEXT_PRICE_SKILL = 1081;
constexpr uint32_t TEXT_FEATURE = 1065;
constexpr uint32_t TEXT_SENTENCE = 1066;
constexpr uint32_t TEXT_TWO = 1067;
constexpr uint32_t TEXT_JOIN = 1068;
constexpr uint32_t TEXT_JOIN_LAST = 1069;
constexpr uint32_t COLOR_RED = 0xfffc423b;
constexpr uint32_t COLOR_PLAIN = 0xffffeab8;

// Anything else counts as an item, including VN_COST_KIND_NONE, so Rewrite sorts out the kinds
// without a price before it asks.
bool IsSkillKind (uint32_t kind) {
    return kind == VN_COST_KIND_SKILL || kind == VN_COST_KIND_ELITE_SKILL;
}

// Wraps raw characters as coded text so that they can be concatenated with other coded text. The
// std::wstring return lets several results be held at once.
std::wstring Literal (const wchar_t text[]) {
    return TextEncodeFormat(VN_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

// One class serves two modes, chosen by the SHOW_POINTS_AVAIL style. With it, m_amount mirrors the
// player's points; without it, m_amount and m_kind are a price and its cost kind, set by messages.
// Either way Rewrite derives text and colour from these fields.
class CRewardPoints : public UiCtlInstance {
public:
    uint32_t m_amount = 0;
    uint32_t m_kind = VN_COST_KIND_NONE;

    bool ShowsPoints () const { return FrameTestStyles(m_frameId, VN_REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL); }
    FrameId Text () const { return FrameGetChild(m_frameId, 0); }

    // The text child has to exist before Rewrite, which writes to child 0. The subscription brings
    // later stat changes to Private.
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x380, 0, CtlTextProc, nullptr, L"TxtPoints");
        if (ShowsPoints())
            m_amount = CharCliGetStat(VN_STAT_REWARD_POINTS);
        Rewrite();
        FrameSubscribe(m_frameId, UI_MSG_CHAR_STAT_CHANGED);
    }

    void Rewrite () {
        bool covered = false;
        // In points mode the kind stays NONE, because Private asserts against setting it there, so
        // this result is false and is not used for the colour.
        const bool affordable = VnRewardPointsCanAfford(m_kind, m_amount, &covered);
        std::wstring text;
        // The order matters: points mode ignores the kind, then kinds without a price give the
        // untitled text, and only then does a free unlock win over the price.
        if (ShowsPoints())
            text = TextEncodeFormat(TEXT_POINTS, 1u, m_amount, 0);
        else if (m_kind == VN_COST_KIND_NONE || m_kind > VN_COST_KIND_ELITE_SKILL)
            text = TextEncode(VN_TEXT_NO_TITLE);
        else if (covered) {
            const uint32_t name = UiGetAccountFeatureName(VnCostKindUnlockType(m_kind));
            // A type without a name still needs a valid coded text to nest, so the untitled text
            // stands in.
            const std::wstring coded = TextEncode(name == VN_TEXT_NONE ? VN_TEXT_NO_TITLE : name);
            // The number is a fixed 1, since one choice uses one free unlock. The price in
            // m_amount is not shown in this case.
            text = TextEncodeFormat(IsSkillKind(m_kind) ? TEXT_COVERED_SKILL : TEXT_COVERED_ITEM, 1u, 1u, TEXT_PARAM_CODED_FIRST, coded.c_str(), 0);
        } else
            text = TextEncodeFormat(IsSkillKind(m_kind) ? TEXT_PRICE_SKILL : TEXT_PRICE_ITEM, 1u, m_amount, 0);
        CtlTextSetCodedText(Text(), text.c_str());
        uint32_t color = COLOR_PLAIN;
        // The points line warns only at exactly zero, while a price warns whenever it cannot be
        // paid. Without the WARN style the plain colour stays.
        if (FrameTestStyles(m_frameId, VN_REWARD_POINTS_STYLE_WARN))
            color = (ShowsPoints() ? m_amount == 0 : !affordable) ? COLOR_RED : COLOR_PLAIN;
        CtlTextSetColor(Text(), color);
    }

    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            FrameMeasure(m.size, Text(), { m.width, m.height });
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CRewardPoints *>(Ptr(hdr));
        switch (hdr.msgId) {
            // Worked out anew on each request from the current points and unlocks, not from what
            // Rewrite last displayed.
            case VN_REWARD_POINTS_MSG_CAN_AFFORD:
                ASSERT(!c->ShowsPoints());
                ASSERT(result);
                *static_cast<uint32_t *>(result) = VnRewardPointsCanAfford(c->m_kind, c->m_amount, nullptr) ? 1 : 0;
                return true;
            case VN_REWARD_POINTS_MSG_SET_PRICE:
            case VN_REWARD_POINTS_MSG_SET_KIND: {
                ASSERT(!c->ShowsPoints());
                // Both setters share this path through a reference to the chosen field. An
                // unchanged value skips the rewrite, and price and kind may arrive in either order
                // because each change rebuilds everything.
                uint32_t & field = hdr.msgId == VN_REWARD_POINTS_MSG_SET_PRICE ? c->m_amount : c->m_kind;
                if (field != WordOf(msg)) {
                    field = WordOf(msg);
                    c->Rewrite();
                }
                return true;
            }
            // A price keeps its amount but is still rewritten, because its colour depends on the
            // points: a price of 1000 goes from red to plain when the points go from 900 to 1000.
            case UI_MSG_CHAR_STAT_CHANGED:
                if (WordOf(msg) == VN_STAT_REWARD_POINTS) {
                    if (c->ShowsPoints())
                        c->m_amount = CharCliGetStat(VN_STAT_REWARD_POINTS);
                    c->Rewrite();
                }
                return true;
            default:
                return false;
        }
    }
};

// Holds only the cost kind whose unlock type is to be highlighted. The counts are read again from
// the account at each Refresh, so there is no cached copy to keep in step.
class CFeaturesSummary : public UiCtlInstance {
public:
    uint32_t m_kind = VN_COST_KIND_NONE;

    FrameId Text () const { return FrameGetChild(m_frameId, 0); }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x300, 0, CtlTextMlProc, nullptr, L"TxtSummary");
        Refresh();
        FrameSubscribe(m_frameId, UI_MSG_ACCOUNT_FEATURE_CHANGED);
    }

    void Refresh () { CtlTextMlSetCodedText(Text(), VnAccountFeaturesSentence(m_kind).c_str()); }

    void OnLayout (const FrameMsgLayout & l) override { FrameSetRect(Text(), { 0, 0 }, { l.width, l.height }); }

    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            FrameMeasure(m.size, Text(), { m.width, m.height });
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CFeaturesSummary *>(Ptr(hdr));
        switch (hdr.msgId) {
            // Answers 1 only when every unlock type has none left. The cost kind plays no part.
            case VN_FEATURES_SUMMARY_MSG_DEPLETED: {
                ASSERT(result);
                bool any = false;
                for (unsigned t = 0; t < UI_ACCOUNT_UNLOCK_TYPES; ++t)
                    any = any || UiGetAccountFeatureAvailable(t) != 0;
                *static_cast<uint32_t *>(result) = any ? 0 : 1;
                return true;
            }
            case VN_FEATURES_SUMMARY_MSG_SET_KIND:
                if (c->m_kind != WordOf(msg)) {
                    c->m_kind = WordOf(msg);
                    c->Refresh();
                }
                return true;
            // Rebuilds whichever feature changed, since a type's count may come from more than one
            // feature.
            case UI_MSG_ACCOUNT_FEATURE_CHANGED:
                c->Refresh();
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Item kinds prefer a type of their own and fall back to type 1, which both share. The result does
// not promise that any unlock is left, so callers check availability themselves.
// UI_ACCOUNT_UNLOCK_TYPES, one past the last index, means no type.
uint32_t VnCostKindUnlockType (uint32_t costKind) {
    switch (costKind) {
        case VN_COST_KIND_ITEM_A:
            return UiGetAccountFeatureAvailable(0) ? 0 : 1;
        case VN_COST_KIND_ITEM_B:
            return UiGetAccountFeatureAvailable(2) ? 2 : 1;
        case VN_COST_KIND_SKILL:
            return 3;
        case VN_COST_KIND_ELITE_SKILL:
            return 4;
        default:
            return UI_ACCOUNT_UNLOCK_TYPES;
    }
}

bool VnRewardPointsCanAfford (uint32_t costKind, uint32_t price, bool * covered) {
    // Cleared first so that the caller has a defined value on every return path.
    if (covered)
        *covered = false;
    const uint32_t type = VnCostKindUnlockType(costKind);
    // A kind without an unlock type is refused even at price 0.
    if (type >= UI_ACCOUNT_UNLOCK_TYPES)
        return false;
    // A free unlock pays whatever the price, so the points are looked at only when none is left.
    if (UiGetAccountFeatureAvailable(type)) {
        if (covered)
            *covered = true;
        return true;
    }
    // Having exactly the price is enough.
    return CharCliGetStat(VN_STAT_REWARD_POINTS) >= price;
}

std::wstring VnAccountFeaturesSentence (uint32_t costKind) {
    const uint32_t consumed = VnCostKindUnlockType(costKind);
    std::vector<std::wstring> descriptions;
    // The test comes before the decrement, so t runs from the last type down to 0 and the unsigned
    // counter ends the loop without being used after it wraps.
    for (unsigned t = UI_ACCOUNT_UNLOCK_TYPES; t-- > 0;) {
        const uint32_t left = UiGetAccountFeatureAvailable(t);
        if (!left)
            continue;
        const uint32_t name = UiGetAccountFeatureName(t);
        const std::wstring coded = TextEncode(name == VN_TEXT_NONE ? VN_TEXT_NO_TITLE : name);
        std::wstring d = TextEncodeFormat(TEXT_FEATURE, 1u, left, TEXT_PARAM_CODED_FIRST, coded.c_str(), 0);
        // For a kind without an unlock type, consumed equals the loop's upper bound, so nothing is
        // highlighted.
        if (t == consumed) {
            const std::wstring open = Literal(L"<c=@Quest>"), close = Literal(L"</c>");
            const std::wstring head = TextConcatCoded(open.c_str(), d.c_str());
            d = TextConcatCoded(head.c_str(), close.c_str());
        }
        descriptions.push_back(d);
    }
    std::wstring joined;
    const size_t n = descriptions.size();
    if (n == 0)
        joined = TextEncode(VN_TEXT_NO_TITLE);
    else if (n == 1)
        joined = descriptions[0];
    else if (n == 2)
        joined = TextEncodeFormat(TEXT_TWO, TEXT_PARAM_CODED_FIRST, descriptions[0].c_str(), TEXT_PARAM_CODED_FIRST + 1, descriptions[1].c_str(), 0);
    else {
        // Three or more are nested from the end backwards. With A, B, C, D it starts at D, makes
        // LAST(C, D), then JOIN(B, ...) and finally JOIN(A, ...), so the descriptions read in list
        // order.
        joined = descriptions[n - 1];
        joined = TextEncodeFormat(TEXT_JOIN_LAST, TEXT_PARAM_CODED_FIRST, descriptions[n - 2].c_str(), TEXT_PARAM_CODED_FIRST + 1, joined.c_str(), 0);
        for (size_t i = n - 2; i-- > 0;)
            joined = TextEncodeFormat(TEXT_JOIN, TEXT_PARAM_CODED_FIRST, descriptions[i].c_str(), TEXT_PARAM_CODED_FIRST + 1, joined.c_str(), 0);
    }
    // The untitled text for an empty list is wrapped as well, so the result always has the
    // sentence format around it.
    return TextEncodeFormat(TEXT_SENTENCE, TEXT_PARAM_CODED_FIRST, joined.c_str(), 0);
}

int32_t VnRewardPointsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CRewardPoints>(hdr, msg, result);
}

int32_t VnAccountFeaturesSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CFeaturesSummary>(hdr, msg, result);
}
