// The interface languages: text and speech.
#include "zq/ui/ui.h"

#include "base/rtl/log.h"
#include "base/services/url.h"
#include "engine/text/text.h"
#include "zq/lang/lang.h"
#include "zq/pref/pref.h"

namespace {

// Switches the text and speech languages of the interface. The text language is held by the text
// engine, the speech language here. UiSetLanguage makes a lasting change and writes the
// preference, while UiLanguageApplyDefault and UiLanguageRestore switch the text to English and
// back, with s_restoreLanguage carrying the old language between them.
unsigned s_audioLanguage;
// The text language in force before UiLanguageApplyDefault, -1 for none.
int s_restoreLanguage = -1;

// Leaves the preference alone, so a temporary switch does not overwrite the stored choice. A
// refusal returns before the current language or the frames change.
void SwitchText (unsigned language) {
    if (!TextSetLanguage(language)) {
        LogMsg(1, "Interface: language %u cannot be used for %u (reason %u)", language, UI_LANGUAGE_USE_TEXT, UI_LANGUAGE_REFUSED_NO_TEXTS);
        return;
    }
    (void)LangSetCurrent((int)language);
    if (UiIsInitialized())
        FrameSetLanguage(language, 0);
}

} // namespace

unsigned UiGetCurrentLanguage (unsigned use) {
    return use == UI_LANGUAGE_USE_TEXT ? TextGetLanguage() : s_audioLanguage;
}

bool UiLanguageIsUsable (unsigned language, unsigned use, unsigned * reason) {
    // 0 doubles as "usable". The use is tested first, so a bad use hides a bad language.
    unsigned refused = 0;
    if (use > UI_LANGUAGE_USE_AUDIO)
        refused = UI_LANGUAGE_REFUSED_USE;
    else if (!LangIsValid(language))
        refused = UI_LANGUAGE_REFUSED_INVALID;
    if (reason)
        *reason = refused;
    return !refused;
}

bool UiSetLanguage (unsigned use, unsigned language) {
    unsigned reason;
    if (!UiLanguageIsUsable(language, use, &reason)) {
        LogMsg(1, "Interface: language %u cannot be used for %u (reason %u)", language, use, reason);
        return false;
    }
    if (use == UI_LANGUAGE_USE_AUDIO) {
        s_audioLanguage = language;
        PrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, language);
        return true;
    }
    // The text engine refuses a language it has no strings for.
    if (!TextSetLanguage(language)) {
        LogMsg(1, "Interface: language %u cannot be used for %u (reason %u)", language, use, UI_LANGUAGE_REFUSED_NO_TEXTS);
        return false;
    }
    // Stored only after the text engine has accepted the language, so a refused one never reaches
    // the preference.
    PrefSetValue(PREF_VALUE_LANGUAGE, language);
    (void)LangSetCurrent((int)language);
    // Titles and every decoded text of the frames follow the new language.
    if (UiIsInitialized())
        FrameSetLanguage(language, 0);
    return true;
}

void UiLanguageApplyDefault () {
    const unsigned current = TextGetLanguage();
    if (current == LANGUAGE_ENGLISH)
        return;
    // Repeated calls before a restore keep the language remembered first.
    if (s_restoreLanguage < 0)
        s_restoreLanguage = (int)current;
    SwitchText(LANGUAGE_ENGLISH);
}

void UiLanguageRestore () {
    if (s_restoreLanguage < 0)
        return;
    const unsigned language = (unsigned)s_restoreLanguage;
    // Cleared before the switch, so a second restore does nothing.
    s_restoreLanguage = -1;
    if (TextGetLanguage() != language)
        SwitchText(language);
}
