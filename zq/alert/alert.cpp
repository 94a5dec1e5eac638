// The alert's texts and its seam.
#include "zq/alert/alert.h"

#include "base/rtl/log.h"
#include "base/rtl/path.h"

// Declared here because alert.h leaves it out; the system's window code defines it.
void IAlertShowWindow (const wchar_t text[], const wchar_t caption[]);

namespace {

struct AlertText {
    uint32_t id;
    const wchar_t * text;
};
const AlertText s_texts[] = {
    { ALERT_TEXT_GRAPHICS_LOST, L"The display settings could not be applied, and the previous settings could not be restored. The program will close; it starts again with the settings that worked last." },
};
const wchar_t s_general[] = L"The program cannot continue and will close.";

FAlertShowProc s_show;

} // namespace

// Never returns null: an id that is not in the table gets the general text.
const wchar_t * AlertGetText (uint32_t textId) {
    for (const AlertText & row : s_texts) {
        if (row.id == textId)
            return row.text;
    }
    return s_general;
}

void AlertRun (uint32_t textId) {
    const wchar_t * text = AlertGetText(textId);
    // Logged before the window opens, since showing it holds this call until the player closes it.
    LogMsg(2, L"Alert %u: %s", textId, text);
    const wchar_t * caption = AppGetShortName();
    if (s_show)
        s_show(text, caption);
    else
        IAlertShowWindow(text, caption);
}

// Replaces the function for all later alerts; null brings back the system's window.
void AlertSetShowProc (FAlertShowProc proc) {
    s_show = proc;
}
