// The countdown of seconds.
#include "zq/ui/uireconnect/uicountdown.h"

#include "base/rtl/str.h"

#include "engine/text/text.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t TEXT_COUNTDOWN = 1130;

} // namespace

bool UiCountdown::Advance(float elapsed) {
    const int before = GetSeconds();
    m_seconds += elapsed;
    return GetSeconds() != before;
}

// Rounds down rather than towards zero: -0.5 gives -1, so 0 is reached only when the whole wait is
// over.
int UiCountdown::GetSeconds() const {
    return (int)std::floor(m_seconds);
}

const wchar_t * UiCountdown::Format() const {
    // For -125.5 the whole value is -126, shown as 02 and 06.
    const int s = std::abs(GetSeconds());
    wchar_t minutes[16], seconds[16];
    StrPrintf(minutes, 16, L"%02i", s / 60);
    StrPrintf(seconds, 16, L"%02i", s % 60);
    return TextEncodeFormat(TEXT_COUNTDOWN, 7, minutes, 8, seconds, 0);
}
