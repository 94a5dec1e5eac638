// The store's address tables: countries, the states of the "US" list and
// the month names. Made-up content of the right shape: the codes that the
// store ranks first are there, the rest are generated, each once.
#include "zq/const/const.h"

#include <array>

namespace {

struct Code {
    wchar_t chars[3];
};

constexpr const wchar_t * s_knownCountries[] = { L"CA", L"FR", L"DE", L"IT", L"ES", L"GB", L"US", L"Ot" };

constexpr bool Same (const Code & a, const wchar_t b[]) {
    return a.chars[0] == b[0] && a.chars[1] == b[1];
}

// Known codes first, then "A?" .. "Z?" upper-case pairs not already taken.
template <unsigned N, unsigned K>
constexpr std::array<Code, N> MakeCodes (const wchar_t * const (&known)[K]) {
    std::array<Code, N> codes = {};
    unsigned n = 0;
    for (; n < K && n < N; ++n)
        codes[n] = { { known[n][0], known[n][1], 0 } };
    for (wchar_t a = L'A'; a <= L'Z' && n < N; ++a) {
        for (wchar_t b = L'A'; b <= L'Z' && n < N; ++b) {
            const wchar_t pair[3] = { a, b, 0 };
            bool taken = false;
            for (unsigned i = 0; i < n; ++i)
                taken = taken || Same(codes[i], pair);
            if (!taken)
                codes[n++] = { { a, b, 0 } };
        }
    }
    return codes;
}

constexpr const wchar_t * s_knownStates[] = { L"Ot", L"AL", L"AK", L"AZ", L"CA", L"NY", L"TX", L"WA" };

constexpr auto s_countries = MakeCodes<CONST_COUNTRIES>(s_knownCountries);
constexpr auto s_states = MakeCodes<CONST_STATES>(s_knownStates);

// Text ids inside the program's strings (below its string count), so a
// string file can carry the names; the store's products use the ids just
// below (conststore.cpp).
constexpr uint32_t COUNTRY_NAME_FIRST = 98400;
constexpr uint32_t STATE_NAME_FIRST = 98600;
constexpr uint32_t MONTH_NAME_FIRST = 98700;

} // namespace

uint32_t ConstCountryGetName (unsigned index) {
    return index < CONST_COUNTRIES ? COUNTRY_NAME_FIRST + index : 0;
}

const wchar_t * ConstCountryGetCode (unsigned index) {
    return index < CONST_COUNTRIES ? s_countries[index].chars : L"";
}

uint32_t ConstStateGetName (unsigned index) {
    return index < CONST_STATES ? STATE_NAME_FIRST + index : 0;
}

const wchar_t * ConstStateGetCode (unsigned index) {
    return index < CONST_STATES ? s_states[index].chars : L"";
}

uint32_t ConstTimeGetMonthName (unsigned month) {
    return month >= 1 && month <= 12 ? MONTH_NAME_FIRST + month - 1 : 0;
}
