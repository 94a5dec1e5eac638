// The link to a help page about a game object: a quest, a guild, a
// mission map, a skill, a profession, or one of the URL table's rows.
#include "zq/ui/controls/uictl.h"

#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/ui.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"

#include <cstring>
#include <cwchar>

namespace {

// Keeps one validated target, turns it into a URL on demand and opens that URL when its text
// button is clicked. The set messages all go through Set, which checks the target, stores it and
// refreshes the button's tooltip. The URL itself is not stored: click and tooltip each rebuild it
// through UiCtlWebLinkBuildUrl, which checks the target again. The state is allocated at creation,
// hangs on the frame's parameter word and is freed at destruction.
constexpr unsigned TYPE_URL = 0;
constexpr unsigned TYPE_CHALLENGE = 1;
constexpr unsigned TYPE_GUILD = 2;
constexpr unsigned TYPE_MISSION = 3;
constexpr unsigned TYPE_SKILL = 4;
constexpr unsigned TYPE_PROFESSION = 5;
constexpr unsigned TYPE_NONE = UI_CTL_WEB_LINK_TYPES;
constexpr uint32_t MISSION_TYPE_EXPLORABLE = 2;
constexpr uint32_t TEXT_LINK = 3;
constexpr uint32_t DEFAULT_URL_ID = 4;
constexpr int32_t CHILD_BUTTON = 0;
constexpr uint32_t TOOLTIP_STYLE = 0x2000;
constexpr const char SCHEME[] = "http://";

// The target, held by value: the guild name is copied in, so the sender's string need not outlive
// its message. m_guild matters only for TYPE_GUILD and m_missionMap only for TYPE_MISSION.
struct WebLink {
    FrameId m_frame = 0;
    uint32_t m_pageIsAvailable = 1;
    unsigned m_linkType = TYPE_NONE;
    wchar_t m_guild[UI_CTL_WEB_LINK_NAME_CHARS] = {};
    uint32_t m_value = 0;
    uint32_t m_missionMap = 0;
};

WebLink * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<WebLink *>(*hdr.param);
}

bool Valid (const UiCtlWebLinkTarget & t) {
    // Each type has its own bound on value, and the URL builder relies on this check before it
    // indexes mission data. A guild needs a non-empty name and ignores value; an unknown type,
    // TYPE_NONE included, is refused.
    switch (t.type) {
        case TYPE_URL:
            return t.value != URL_ID_NONE && t.value < URL_IDS;
        case TYPE_CHALLENGE:
            return t.value < UI_CTL_WEB_LINK_CHALLENGES;
        case TYPE_GUILD:
            return t.guild && t.guild[0];
        case TYPE_MISSION:
            return t.value < MISSIONS && t.missionMap < UI_CTL_WEB_LINK_MISSION_MAPS;
        case TYPE_SKILL:
            return t.value < SKILLS;
        case TYPE_PROFESSION:
            return t.value < UI_CTL_WEB_LINK_PROFESSIONS;
        default:
            return false;
    }
}

UiCtlWebLinkTarget TargetOf (const WebLink * w) {
    // The result borrows m_guild, so it must be used before the link is changed or destroyed.
    return { w->m_linkType, w->m_value, w->m_missionMap, w->m_guild };
}

void Refresh (WebLink * w) {
    const FrameId button = FrameGetChild(w->m_frame, CHILD_BUTTON);
    char url[UI_CTL_WEB_LINK_URL_CHARS];
    // Without a button or a URL the previous tooltip stays as it was.
    if (!button || !UiCtlWebLinkBuildUrl(TargetOf(w), url))
        return;
    char shown[UI_CTL_WEB_LINK_URL_CHARS];
    UiCtlWebLinkShownUrl(url, shown);
    wchar_t wide[UI_CTL_WEB_LINK_URL_CHARS];
    StrFromUtf8(wide, shown, arrsize(wide));
    const wchar_t * coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, wide, 0);
    // UiTipProc takes coded text as its creation parameter. The size is in bytes and includes the
    // terminator: 10 characters give 11 * sizeof(wchar_t).
    FrameSetTooltip(button, TOOLTIP_STYLE, UiTipProc, coded, (unsigned)((wcslen(coded) + 1) * sizeof(wchar_t)));
}

// Takes a new target: refused (logged, the link unchanged) when its value
// is outside its table, as names and ids may come from the server.
void Set (WebLink * w, const UiCtlWebLinkTarget & target) {
    if (!Valid(target)) {
        LogMsg(2, "Web link: type %u with value %u refused", target.type, target.value);
        return;
    }
    // A new type starts from blank fields, so a guild name does not linger behind, say, a skill.
    if (target.type != w->m_linkType) {
        w->m_guild[0] = 0;
        w->m_value = w->m_missionMap = 0;
    }
    w->m_linkType = target.type;
    w->m_value = target.value;
    w->m_missionMap = target.missionMap;
    if (target.type == TYPE_GUILD)
        StrCopy(w->m_guild, target.guild, arrsize(w->m_guild));
    // The parent hears only of a change from unavailable to available. The flag starts at 1, so
    // the default target set during creation sends nothing.
    if (!w->m_pageIsAvailable) {
        w->m_pageIsAvailable = 1;
        FrameNotifyParent(w->m_frame, UI_CTL_WEB_LINK_NOTIFY_AVAILABLE, 1, nullptr);
    }
    Refresh(w);
}

uint32_t Word (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

} // namespace

bool UiCtlWebLinkBuildUrl (const UiCtlWebLinkTarget & t, char url[UI_CTL_WEB_LINK_URL_CHARS]) {
    // A refused target returns before url is written, so the caller's buffer keeps its contents.
    if (!Valid(t)) {
        LogMsg(2, "Web link: no page for type %u with value %u", t.type, t.value);
        return false;
    }
    // A table row is already a whole address; the other types build a page name for the wiki. An
    // empty result counts as no page in both cases.
    if (t.type == TYPE_URL) {
        UrlGet(t.value, UI_CTL_WEB_LINK_URL_CHARS, url);
        return url[0] != 0;
    }
    char page[UI_CTL_WEB_LINK_URL_CHARS];
    switch (t.type) {
        case TYPE_CHALLENGE:
            StrPrintf(page, arrsize(page), "Game_link:Quest_%u", t.value);
            break;
        case TYPE_GUILD: {
            // Works on a copy, since the caller's name is const. Spaces must become underscores
            // before encoding, or they would be percent-encoded instead: "Red Fox" gives
            // Guild:Red_Fox.
            wchar_t name[UI_CTL_WEB_LINK_NAME_CHARS];
            StrCopy(name, t.guild, arrsize(name));
            for (wchar_t * c = name; *c; ++c)
                if (*c == L' ')
                    *c = L'_';
            // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair takes four for
            // its two units.
            char utf8[UI_CTL_WEB_LINK_NAME_CHARS * 3];
            StrToUtf8(utf8, name, sizeof(utf8));
            char encoded[UI_CTL_WEB_LINK_URL_CHARS];
            UrlEncode(encoded, utf8, arrsize(encoded));
            StrPrintf(page, arrsize(page), "Guild:%s", encoded);
            break;
        }
        case TYPE_MISSION:
            // Map 0 names the outpost whatever the mission's type; otherwise the type decides.
            // Mission 23, an explorable one, gives Outpost_23 for map 0 and Explorable_23 for map
            // 1, while mission 24 gives Mission_24 for map 1.
            if (!t.missionMap)
                StrPrintf(page, arrsize(page), "Game_link:Outpost_%u", t.value);
            else if (ConstMissionGetClientData(t.value).missionType == MISSION_TYPE_EXPLORABLE)
                StrPrintf(page, arrsize(page), "Game_link:Explorable_%u", t.value);
            else
                StrPrintf(page, arrsize(page), "Game_link:Mission_%u", t.value);
            break;
        case TYPE_SKILL:
            StrPrintf(page, arrsize(page), "Game_link:Skill_%u", t.value);
            break;
        // Only professions get here: URLs returned above and Valid refused unknown types. A new
        // type needs its own case, or it would be given a profession page.
        default:
            StrPrintf(page, arrsize(page), "Game_link:Skills_for_profession_%u", t.value);
            break;
    }
    UrlBuild(URL_ID_WIKI_MAIN, page, UI_CTL_WEB_LINK_URL_CHARS, url);
    return url[0] != 0;
}

void UiCtlWebLinkShownUrl (const char url[], char shown[UI_CTL_WEB_LINK_URL_CHARS]) {
    const unsigned prefix = (unsigned)strlen(SCHEME);
    // Only a plain http scheme at the very start is dropped; an https address keeps its scheme, so
    // the reader can see the difference.
    const char * rest = strncmp(url, SCHEME, prefix) == 0 ? url + prefix : url;
    StrCopy(shown, rest, UI_CTL_WEB_LINK_URL_CHARS);
    // A help page shows its site: the address is cut at the path, past the
    // scheme that is kept (a secure one).
    if (UiUrlIsHelpSite(url)) {
        // The search for the path starts after any "://", because the first slash of an https
        // address belongs to the scheme. An address with no path has no slash left to find and
        // stays whole.
        const char * scheme = strstr(shown, "://");
        if (char * slash = strchr(scheme ? scheme + 3 : shown, '/'))
            *slash = 0;
    }
}

int32_t UiCtlWebLinkProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            // Memory from ALLOCZERO with the object constructed in it, so destruction has to run
            // the destructor and FREE separately rather than use delete.
            WebLink * w = new (ALLOCZERO(sizeof(WebLink))) WebLink();
            w->m_frame = frameId;
            *hdr.param = w;
            FrameCreate(frameId, 0, CHILD_BUTTON, CtlTextBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_LINK)), L"Link");
            // Gives the link a valid target from the start, so a click before the first set
            // message still has a page to open.
            Set(w, { TYPE_URL, DEFAULT_URL_ID, 0, nullptr });
            // The broadcast makes Refresh rebuild the tooltip's address when the language changes.
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            break;
        }
        case FRAME_MSG_CREATED:
            // The button's tooltip, once the button is found among the children.
            Refresh(Get(hdr));
            break;
        case FRAME_MSG_DESTROY: {
            WebLink * w = Get(hdr);
            w->~WebLink();
            FREE(w);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            // Notifications from other children skip the link's handling and go straight to the
            // default procedure.
            if (note.childId != CHILD_BUTTON)
                break;
            WebLink * w = Get(hdr);
            if (note.notifyId == CTL_TEXTBTN_NOTIFY_CLICK) {
                ASSERT(w->m_pageIsAvailable);
                char url[UI_CTL_WEB_LINK_URL_CHARS];
                // Built at the moment of the click from the stored target, so it reflects the last
                // one accepted.
                if (UiCtlWebLinkBuildUrl(TargetOf(w), url))
                    UiOpenUrl(url);
            } else if (note.notifyId == CTL_TEXTBTN_NOTIFY_TEXT_READY) {
                // Repeated under the link's own notification id, so the parent need not know about
                // the inner button.
                FrameNotifyParent(frameId, UI_CTL_WEB_LINK_NOTIFY_TEXT_READY, note.value, nullptr);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON)) {
                MathRect r = { 0, 0, layout.width, layout.height };
                FrameMarginsParams params = {};
                FrameMarginsPlace(button, FRAME_MARGINS_LEFT | FRAME_MARGINS_FILL_HEIGHT | FRAME_MARGINS_CONSUME_WIDTH, &r, &params);
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON))
                FrameMeasure(measure.size, button, { measure.width, measure.height });
            if (FrameTestStyles(frameId, UI_CTL_WEB_LINK_STYLE_TALL))
                measure.size->y += 8;
            return 0;
        }
        case FRAME_MSG_LANGUAGE:
            Refresh(Get(hdr));
            break;
        case UI_CTL_WEB_LINK_MSG_SET_URL:
        case UI_CTL_WEB_LINK_MSG_SET_CHALLENGE:
        case UI_CTL_WEB_LINK_MSG_SET_SKILL:
        case UI_CTL_WEB_LINK_MSG_SET_PROFESSION: {
            // Indexed by distance from SET_URL, so the message ids must keep their order. The two
            // TYPE_NONE entries stand where guild and mission would fall; those have their own
            // cases because their data does not fit in one word.
            static const unsigned TYPES[] = { TYPE_URL, TYPE_CHALLENGE, TYPE_NONE, TYPE_NONE, TYPE_SKILL, TYPE_PROFESSION };
            Set(Get(hdr), { TYPES[hdr.msgId - UI_CTL_WEB_LINK_MSG_SET_URL], Word(msg), 0, nullptr });
            return 0;
        }
        case UI_CTL_WEB_LINK_MSG_SET_GUILD:
            Set(Get(hdr), { TYPE_GUILD, 0, 0, static_cast<const wchar_t *>(msg) });
            return 0;
        case UI_CTL_WEB_LINK_MSG_SET_MISSION: {
            ASSERT(msg);
            const UiCtlWebLinkMission & m = *static_cast<const UiCtlWebLinkMission *>(msg);
            Set(Get(hdr), { TYPE_MISSION, m.missionId, m.missionMap, nullptr });
            return 0;
        }
        case UI_CTL_WEB_LINK_MSG_GET_TEXT: {
            TArray<wchar_t> * text = static_cast<TArray<wchar_t> *>(result);
            ASSERT(text && "decodedText");
            const FrameId button = FrameGetChild(frameId, CHILD_BUTTON);
            // Stays 0 when there is no button, so the caller then gets an array holding just the
            // terminator. With one, the array has room for the text and its terminator.
            uint32_t length = 0;
            if (button)
                FrameSendMessage(button, CTL_TEXTBTN_MSG_GET_TEXT_LENGTH, &length, nullptr);
            text->ArraySetCount(length + 1);
            (*text)[0] = 0;
            if (button)
                CtlTextBtnGetText(button, text->Ptr(), length + 1);
            return 0;
        }
        case UI_CTL_WEB_LINK_MSG_IS_AVAILABLE: {
            uint32_t * available = static_cast<uint32_t *>(result);
            ASSERT(available && "pageIsAvailable");
            *available = Get(hdr)->m_pageIsAvailable;
            return 0;
        }
        case UI_CTL_WEB_LINK_MSG_SET_TEXT:
            // Changes the label alone; target, tooltip and availability stay as they were.
            if (const FrameId button = FrameGetChild(frameId, CHILD_BUTTON))
                CtlTextBtnSetCodedText(button, static_cast<const wchar_t *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
