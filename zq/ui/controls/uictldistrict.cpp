// The district chooser's entries and the list it offers.
#include "zq/ui/controls/uictldistrict.h"

#include "zq/lang/lang.h"
#include "zq/net/cli/gcdistrict.h"

#include "base/rtl/log.h"
#include "engine/text/text.h"

#include <algorithm>

namespace {

// Describes districts as packed 32-bit entry words, turns those words into text, and builds the
// list a chooser offers. Region, shown language and name lookups go through Find over the
// TERRITORIES table, so a territory without a row has no name and gets no entry. UiCtlDistrictFill
// is the main path: it adds the current region, its numbers, the shown district, other languages
// and a way to another region, then returns the index to select. Entries are compared by their
// unpacked fields.
constexpr uint32_t OWN_LANGUAGE = 0xffffffff;
constexpr uint32_t MISSION_NONE = 877;
constexpr uint32_t TEXT_PARAM_NUMBER = 1;
constexpr uint32_t TEXT_PARAM_CODED = 10;
constexpr uint32_t TEXT_PARAM_CODED_2 = 11;

struct Territory {
    int32_t territory;
    unsigned region;
    uint32_t textId;
    uint32_t language; // OWN_LANGUAGE: the district's
};
// Territories 1, 3 and 4 share region 3 and one text, so only the language column tells their
// names apart.
constexpr Territory TERRITORIES[] = {
    { 0, 0, 68161, OWN_LANGUAGE },
    { 1, 3, 68162, 1 },
    { 2, 4, 68163, OWN_LANGUAGE },
    { 3, 3, 68162, 6 },
    { 4, 3, 68162, 8 },
    { 5, 2, 68162, 7 },
    { 6, 1, 68162, 7 },
    { DISTRICT_TERRITORY_INTERNATIONAL, UI_CTL_DISTRICT_REGION_INTERNATIONAL, 68164, UI_CTL_DISTRICT_NO_LANGUAGE },
};
// The order in which the way to another region is looked for.
constexpr int32_t WALK[] = { 0, 2, 1, 4, 3, 6, 5, DISTRICT_TERRITORY_INTERNATIONAL };

// Gives null for a territory without a row, such as 7 or -1, so callers test the result before
// reading it.
const Territory * Find (int32_t territory) {
    for (const Territory & t : TERRITORIES)
        if (t.territory == territory)
            return &t;
    return nullptr;
}

uint32_t RegionData (int32_t territory, uint32_t language) {
    return UiCtlDistrictEntryData({ UI_CTL_DISTRICT_ENTRY_REGION, territory, language, 0 });
}

// Instance 0 becomes the region entry, because "any district" is listed as a region and not as
// district number 0.
uint32_t DistrictData (const UiCtlDistrict & d) {
    if (d.instance == 0)
        return RegionData(d.territory, d.language);
    return UiCtlDistrictEntryData({ UI_CTL_DISTRICT_ENTRY_DISTRICT, d.territory, d.language, (uint32_t)d.instance });
}

bool Offers (int32_t territory, uint32_t language) {
    unsigned count = 0;
    const uint32_t * languages = DistrictGetLanguages(territory, &count);
    // An empty language list makes both iterators equal, so the answer is false.
    return std::find(languages, languages + count, language) != languages + count;
}

// Holds references to the facts and the output vector, so it must not outlive the call that made
// it.
class CFill {
public:
    const UiCtlDistrictFacts & m_facts;
    std::vector<uint32_t> & m_entries;

    // Entries of a territory outside the table have no name: they are left
    // out, with a log line.
    void Add (uint32_t data) {
        const UiCtlDistrictEntry e = UiCtlDistrictEntryOf(data);
        // The kind is tested first because the More word carries territory 7, which has no row and
        // would otherwise be dropped.
        if (e.kind != UI_CTL_DISTRICT_ENTRY_MORE && !Find(e.territory)) {
            LogMsg(2, "District chooser: territory %d has no region; its entry is left out", e.territory);
            return;
        }
        m_entries.push_back(data);
    }
    // Returns the first match, or -1. Region kinds match on territory and language, district
    // entries on the number too, and a More entry matches only when the caller allows it.
    int32_t IndexOf (uint32_t data, bool anyMore) const {
        const UiCtlDistrictEntry want = UiCtlDistrictEntryOf(data);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const UiCtlDistrictEntry e = UiCtlDistrictEntryOf(m_entries[i]);
            if (e.kind != want.kind)
                continue;
            if (e.kind == UI_CTL_DISTRICT_ENTRY_MORE ? anyMore : e.territory == want.territory && e.language == want.language && (e.kind != UI_CTL_DISTRICT_ENTRY_DISTRICT || e.number == want.number))
                return (int32_t)i;
        }
        return -1;
    }
};

} // namespace

uint32_t UiCtlDistrictEntryData (const UiCtlDistrictEntry & e) {
    // Without the limit, 4096 (0x1000) would set a kind bit and turn kind 0 into kind 1.
    const uint32_t number = std::min(e.number, UI_CTL_DISTRICT_MAX_NUMBER);
    // Kind 2, territory 7 and language 18 give 0x07000000 | 0x00120000 | 0x2000 = 0x07122000.
    // Territory -2 leaves 0xfe in the top byte.
    return ((uint32_t)e.territory << 24) | ((e.language & 0xff) << 16) | ((e.kind & 0xf) << 12) | number;
}

UiCtlDistrictEntry UiCtlDistrictEntryOf (uint32_t data) {
    // The int8_t cast restores the sign: a top byte of 0xfe reads back as -2, not 254.
    return { (data >> 12) & 0xf, (int32_t)(int8_t)(data >> 24), (data >> 16) & 0xff, data & 0xfff };
}

unsigned UiCtlDistrictRegion (int32_t territory) {
    const Territory * t = Find(territory);
    return t ? t->region : UI_CTL_DISTRICT_REGIONS;
}

uint32_t UiCtlDistrictShownLanguage (int32_t territory, uint32_t language) {
    const Territory * t = Find(territory);
    if (!t)
        return UI_CTL_DISTRICT_NO_LANGUAGE;
    // Territory 3 asked with language 9 gives its fixed 6, while territory 2 gives the 9 back.
    return t->language == OWN_LANGUAGE ? language : t->language;
}

const wchar_t * UiCtlDistrictRegionText (int32_t territory, uint32_t language) {
    const Territory * t = Find(territory);
    if (!t)
        return nullptr;
    if (t->region == UI_CTL_DISTRICT_REGION_INTERNATIONAL)
        return TextEncode(t->textId);
    const uint32_t shown = t->language == OWN_LANGUAGE ? language : t->language;
    return TextEncodeFormat(UI_TEXT_DISTRICT_REGION_LANGUAGE, TEXT_PARAM_CODED, TextEncode(t->textId), TEXT_PARAM_CODED_2, TextEncode(LangGetNameTextId(shown)), 0);
}

const wchar_t * UiCtlDistrictEntryText (uint32_t data) {
    const UiCtlDistrictEntry e = UiCtlDistrictEntryOf(data);
    // More is answered before the region lookup, which would return null for its territory 7.
    if (e.kind == UI_CTL_DISTRICT_ENTRY_MORE)
        return TextEncode(UI_TEXT_DISTRICT_MORE);
    const wchar_t * region = UiCtlDistrictRegionText(e.territory, e.language);
    if (!region || e.kind >= UI_CTL_DISTRICT_ENTRY_KINDS)
        return nullptr;
    const wchar_t * second = e.kind == UI_CTL_DISTRICT_ENTRY_DISTRICT ? TextEncodeFormat(UI_TEXT_DISTRICT_NUMBER, TEXT_PARAM_NUMBER, e.number, 0) : TextEncode(UI_TEXT_DISTRICT_ANY);
    return TextEncodeFormat(UI_TEXT_DISTRICT_ENTRY, TEXT_PARAM_CODED, region, TEXT_PARAM_CODED_2, second, 0);
}

uint32_t UiCtlDistrictCount (const UiCtlDistrictFacts & facts) {
    if (!facts.countsKnown || facts.count == 0)
        return 1;
    // The upper limit also keeps the casts to int32_t in UiCtlDistrictFill within range.
    return std::min(facts.count, UI_CTL_DISTRICT_MAX_NUMBER);
}

int32_t UiCtlDistrictFill (const UiCtlDistrictFacts & facts, std::vector<uint32_t> * entries) {
    entries->clear();
    CFill fill = { facts, *entries };
    const UiCtlDistrict & c = facts.current;
    const UiCtlDistrict & s = facts.shown;
    // The "any district" entry comes first, so district i lands at index i when the territory has
    // a row.
    fill.Add(RegionData(c.territory, c.language));
    const uint32_t n = UiCtlDistrictCount(facts);
    for (uint32_t i = 1; i <= n; ++i)
        fill.Add(UiCtlDistrictEntryData({ UI_CTL_DISTRICT_ENTRY_DISTRICT, c.territory, c.language, i }));
    // A current district beyond the count gets its own entry: with n = 1 and instance 3 the list
    // holds any, 1, 3.
    if (c.instance > (int32_t)n) {
        if ((uint32_t)c.instance <= UI_CTL_DISTRICT_MAX_NUMBER)
            fill.Add(DistrictData(c));
        else
            LogMsg(2, "District chooser: district number %d is out of range", c.instance);
    }
    // The shown district is added only if the entries above can't already hold it: another
    // territory or language, or a number past the count that isn't the current one.
    if ((s.territory != c.territory || s.language != c.language || (s.instance > (int32_t)n && s.instance != c.instance)) && s.mission != MISSION_NONE)
        fill.Add(DistrictData(s));
    unsigned count = 0;
    const uint32_t * languages = DistrictGetLanguages(c.territory, &count);
    for (unsigned i = 0; i < count; ++i)
        if (languages[i] != c.language && (languages[i] == 0 || languages[i] == facts.interfaceLanguage))
            fill.Add(RegionData(c.territory, languages[i]));
    const int32_t home = facts.home;
    if (!(facts.internationalBarred && DistrictTerritoryMatches(home, DISTRICT_TERRITORY_INTERNATIONAL))) {
        for (int32_t t : WALK) {
            if (!DistrictTerritoryMatches(home, t))
                continue;
            languages = DistrictGetLanguages(t, &count);
            // Asks whether this territory offers a pair other than the current one. The first that
            // does ends the walk; which region is then added depends on the current territory, not
            // on t.
            if (std::none_of(languages, languages + count, [&] (uint32_t l) { return t != c.territory || l != c.language; }))
                continue;
            if (c.territory == DISTRICT_TERRITORY_INTERNATIONAL) {
                // The range tests come first, so the lookups after them see only a territory and
                // language in range. With home 2, a last visit to 2 in language 9 passes, while a
                // last territory of 5 falls back to the home region.
                const bool lastUsable = facts.lastTerritory >= 0 && facts.lastTerritory < DISTRICT_TERRITORIES && facts.lastLanguage < 11 && DistrictTerritoryMatches(home, facts.lastTerritory) && Offers(facts.lastTerritory, facts.lastLanguage);
                if (lastUsable)
                    fill.Add(RegionData(facts.lastTerritory, facts.lastLanguage));
                else
                    fill.Add(RegionData(home, DistrictGetLanguage(home, facts.interfaceLanguage)));
            } else if (DistrictTerritoryMatches(home, DISTRICT_TERRITORY_INTERNATIONAL)) {
                fill.Add(RegionData(DISTRICT_TERRITORY_INTERNATIONAL, DistrictGetLanguage(DISTRICT_TERRITORY_INTERNATIONAL, 0)));
            }
            fill.Add(UI_CTL_DISTRICT_MORE_DATA);
            break;
        }
    }
    // A kind of 4 or more, such as 15 in 0x0000f000, is ignored and the current district is
    // selected instead.
    if (facts.hasSelection && UiCtlDistrictEntryOf(facts.selectedData).kind < UI_CTL_DISTRICT_ENTRY_KINDS) {
        const int32_t again = fill.IndexOf(facts.selectedData, true);
        if (again >= 0)
            return again;
    }
    const int32_t own = fill.IndexOf(DistrictData(c), false);
    // Happens for a territory without a row, or for a number such as 100000 that was left out
    // above.
    if (own < 0)
        LogMsg(2, "District chooser: the current district (territory %d, language %u, number %d) is not offered", c.territory, c.language, c.instance);
    return own;
}
