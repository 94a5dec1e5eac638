// The unlock vendors' offers: the server sends each offer in pieces small
// enough for one output window; the client collects the pieces of each
// kind and hands the whole offer to the interface as one broadcast.
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Words of the hero entries the interface reads.
constexpr unsigned HERO_WORD_ID = 0;
constexpr unsigned HERO_WORD_MODEL_KIND = 2;
constexpr unsigned HERO_WORD_PROFESSION = 3;
constexpr unsigned HERO_WORD_MODEL0 = 5;
constexpr unsigned HERO_WORD_MODEL1 = 6;
constexpr unsigned HERO_WORD_FLAGS = 8;
constexpr uint32_t HERO_MODEL_KIND = 20;

void PostHeroes (uint32_t kind, const uint32_t * wire, unsigned count) {
    std::vector<uint32_t> entries((size_t)count * CHAR_HERO_OFFER_WORDS);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t * w = wire + i * CHAR_UNLOCK_OFFER_HERO_WORDS;
        uint32_t * e = &entries[(size_t)i * CHAR_HERO_OFFER_WORDS];
        e[HERO_WORD_ID] = w[0];
        e[HERO_WORD_MODEL_KIND] = HERO_MODEL_KIND;
        e[HERO_WORD_PROFESSION] = w[1];
        e[HERO_WORD_MODEL0] = w[2];
        e[HERO_WORD_MODEL1] = w[3];
        e[HERO_WORD_FLAGS] = w[4];
    }
    UiMsgVendorHeroOffer offer = { kind, count, entries.empty() ? nullptr : entries.data() };
    FrameBroadcast(UI_MSG_VENDOR_HERO_OFFER, &offer, nullptr);
}

// The component offer's broadcast (the item unlock page's).
void PostItems (uint32_t kind, const uint32_t * wire, unsigned count) {
    UiMsgVendorUnlockItemOffer offer = { kind, count, count ? wire : nullptr };
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, &offer, nullptr);
}

// Splits the skills into the unlocked ones and the others, each list in
// the server's order.
void PostSkills (uint32_t kind, const uint32_t * wire, unsigned count) {
    std::vector<uint32_t> unlocked, locked;
    for (unsigned i = 0; i < count; ++i) {
        if (wire[i] & CHAR_UNLOCK_OFFER_SKILL_UNLOCKED)
            unlocked.push_back(wire[i] & ~CHAR_UNLOCK_OFFER_SKILL_UNLOCKED);
        else
            locked.push_back(wire[i]);
    }
    UiMsgVendorUnlockSkillOffer offer = { kind, (uint32_t)unlocked.size(), unlocked.empty() ? nullptr : unlocked.data(), (uint32_t)locked.size(), locked.empty() ? nullptr : locked.data() };
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_SKILL_OFFER, &offer, nullptr);
}

struct OfferKind {
    uint32_t kind;
    unsigned entryWords;
    void (*post)(uint32_t kind, const uint32_t * wire, unsigned count);
};
const OfferKind s_kinds[] = {
    { CHAR_TRANSACTION_UNLOCK_HERO, CHAR_UNLOCK_OFFER_HERO_WORDS, PostHeroes },
    { CHAR_TRANSACTION_UNLOCK_ITEM, 1, PostItems },
    { CHAR_TRANSACTION_UNLOCK_SKILL, 1, PostSkills },
};

// One offer being collected: its entries' words, at most
// CHAR_UNLOCK_OFFER_ENTRIES_MAX entries.
struct Assembly {
    bool open = false;
    bool cut = false;
    std::vector<uint32_t> words;
};
Assembly s_assembly[std::size(s_kinds)];

} // namespace

unsigned CharCliOnUnlockOffer (void *, MsgConn *, const void * record, unsigned bytes) {
    CharMsgUnlockOffer m = {};
    std::memcpy(&m, record, bytes < sizeof(m) ? bytes : sizeof(m));
    unsigned k = 0;
    while (k < std::size(s_kinds) && s_kinds[k].kind != m.kind)
        ++k;
    if (k == std::size(s_kinds)) {
        LogMsg(2, "Char: an unlock offer of kind %u refused", m.kind);
        return 1;
    }
    const OfferKind & kind = s_kinds[k];
    Assembly & a = s_assembly[k];
    if (m.flags & CHAR_UNLOCK_OFFER_FIRST) {
        if (a.open)
            LogMsg(2, "Char: an unlock offer of kind %u that did not end dropped", m.kind);
        a.open = true;
        a.cut = false;
        a.words.clear();
    } else if (!a.open) {
        LogMsg(2, "Char: a piece of an unlock offer of kind %u that was not begun refused", m.kind);
        return 1;
    }
    if (m.count > CHAR_UNLOCK_OFFER_PIECE_WORDS || m.count % kind.entryWords) {
        LogMsg(2, "Char: an unlock offer of kind %u with a piece of %u words dropped", m.kind, m.count);
        a = Assembly{};
        return 1;
    }
    const size_t room = (size_t)CHAR_UNLOCK_OFFER_ENTRIES_MAX * kind.entryWords - a.words.size();
    const size_t take = m.count < room ? m.count : room;
    a.words.insert(a.words.end(), m.words, m.words + take);
    if (take < m.count && !a.cut) {
        LogMsg(2, "Char: an unlock offer of kind %u cut to %u entries", m.kind, CHAR_UNLOCK_OFFER_ENTRIES_MAX);
        a.cut = true;
    }
    if (m.flags & CHAR_UNLOCK_OFFER_LAST) {
        // The offer leaves its assembly before the broadcast, so that the
        // next offer starts clean whatever the handlers do.
        std::vector<uint32_t> words;
        words.swap(a.words);
        a = Assembly{};
        kind.post(kind.kind, words.empty() ? nullptr : words.data(), (unsigned)(words.size() / kind.entryWords));
    }
    return 1;
}

void CharCliUnlockOfferReset () {
    for (Assembly & a : s_assembly)
        a = Assembly{};
}
