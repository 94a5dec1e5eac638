// The interface languages the preferences name, for the game's controls
// as for the interface.
#include "zq/ui/ui.h"

#include "engine/text/text.h"
#include "zq/lang/lang.h"
#include "zq/pref/pref.h"

unsigned UiGetLanguage (unsigned use) {
    if (use > UI_LANGUAGE_USE_AUDIO)
        return LANGUAGE_ENGLISH;
    const unsigned language = PrefGetValue(use == UI_LANGUAGE_USE_TEXT ? PREF_VALUE_LANGUAGE : PREF_VALUE_LANGUAGE_AUDIO);
    return LangIsValid(language) ? language : LANGUAGE_ENGLISH;
}
