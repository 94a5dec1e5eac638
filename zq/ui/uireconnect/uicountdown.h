// A countdown of seconds: a negative value counts towards 0.
#pragma once

class UiCountdown {
public:
    float m_seconds = 0;

    void Set (int seconds) { m_seconds = (float)seconds; }
    // True when the value rounded down changed.
    bool Advance (float elapsed);
    int GetSeconds () const;
    // String 1130 with the minutes (parameter 7) and the seconds
    // (parameter 8) of the absolute whole seconds, two digits each.
    const wchar_t * Format () const;
};
