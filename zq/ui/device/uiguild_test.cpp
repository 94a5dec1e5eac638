// The guild window on the device: the roster by rank and the alliance
// page over generated art.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildlocal.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/ui.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

using namespace uidevice;

// Draws the guild window against two golden pictures, first on the page it opens with and then
// after a switch to the alliance page. Generated art is stored first. The client's guild state is
// then filled with guilds, members and alliance entries and the two forms are registered, all
// before the window is created, so that it finds its data and layout in place. The constants below
// tie the records, their guids, the player's own guild and the alliance entries together. The
// window is destroyed before the guild state is reset.
constexpr unsigned OWN = 3;
constexpr unsigned MEMBER_GUILD = 4;
constexpr unsigned INVITED_GUILD = 5;

uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    // The far edges are tested as x + 2 >= w, since w - 2 would wrap for an unsigned width below
    // 2. At a width of 32 the columns 0, 1, 30 and 31 take the edge colour.
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StoreGuildArt () {
    StoreArt(UI_ART_PAGE_PANEL, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202838u, 0xff506078u); });
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    StoreArt(UI_ART_PAGE_TAB_SHOWN, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff405070u, 0xffa0b0d0u); });
    StoreArt(UI_ART_PAGE_TAB, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff283040u, 0xff606880u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    StoreArt(UI_ART_EXPAND, 64, 16, [] (unsigned x, unsigned y) { return RingTexel(x, y, 16, 0, 0.35f, 0xffc0c0c0u); });
    // The member rows' menu button: enabled, pressed, disabled.
    StoreArt(151338, 64, 32, [] (unsigned x, unsigned y) {
        // The picture holds four cells of 32 by 16, counted row by row. Texel (40, 5) is in cell 1
        // and texel (10, 20) in cell 2, the one filled grey.
        const unsigned image = (y / 16) * 2 + x / 32;
        return Tile(x % 32, y % 16, 32, 16, image == 2 ? 0xff404040u : 0xff6050a0u, 0xffc0b0f0u);
    });
    // Emblem 3: a white disc.
    StoreArt(ConstGuildEmblemGet(3), 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0, 0.4f); });
    // Four equal cells side by side. The fill's low alpha lets what lies beneath show through,
    // while the edge is opaque.
    StoreArt(134701, 128, 32, [] (unsigned x, unsigned y) { return Tile(x % 32, y, 32, 32, 0x30ffd040u, 0xffffd040u); });
}

void RegisterGuildForms () {
    constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
    // This frame serves only as the argument for registering the forms. It is destroyed before the
    // window exists, so the forms have to stay registered without it.
    const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 15, nullptr, nullptr, nullptr);
    // The numbers after the child id are x, y, width and height within the form's size: the pages
    // start at 52 and are 348 high, which fills the 400 exactly.
    const FrameFormControl nav[] = {
        { (uint32_t)GUILD_NAV_CHILD_GUILD, 8, 4, 300, 20, LT, 0, 0 },
        { (uint32_t)GUILD_NAV_CHILD_TRAVEL, 380, 4, 132, 24, LT, 0, 0 },
        { (uint32_t)GUILD_NAV_CHILD_STATUS, 8, 28, 504, 20, LT, 0, 0 },
        { (uint32_t)GUILD_NAV_CHILD_PAGES, 0, 52, 520, 348, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"GuildNav", { 520, 400 }, (unsigned)std::size(nav), nav);
    const FrameFormControl roster[] = {
        { (uint32_t)GUILD_ROSTER_CHILD_MEMBERS, 4, 4, 400, 300, LT, 0, 0 },
        { (uint32_t)GUILD_ROSTER_CHILD_TABARD, 420, 8, 80, 96, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"GuildRoster", { 512, 310 }, (unsigned)std::size(roster), roster);
    FrameDestroy(scratch);
}

GuildCape Cape (uint32_t background) {
    GuildCape cape = {};
    cape.values[0] = background;
    cape.values[2] = 0x0f; // a white emblem
    // The same emblem number that StoreGuildArt paints as a white disc; another number would need
    // art of its own.
    cape.values[5] = 3;
    return cape;
}

void Store (unsigned index, const wchar_t name[], const wchar_t tag[], uint32_t level, uint32_t background, uint32_t points) {
    uint8_t guid[16] = {};
    // The guid is the index in its first byte and zeros after it. The test builds the alliance
    // entries' guids in the same way, so both places have to change together.
    guid[0] = (uint8_t)index;
    const GuildRecordFields f = { index, guid, name, tag, level, Cape(background), 1, points, 0, true, 0, 120, 1500, GUILD_TERRITORY_NONE };
    (void)GuildCliStore(f);
}

void Member (const wchar_t name[], uint32_t rank, uint32_t status, uint32_t minutes) {
    GuildMember m = {};
    StrCopy(m.name, name, 20);
    StrCopy(m.displayName, name, 20);
    m.rank = rank;
    m.status = status;
    m.offlineMinutes = minutes;
    GuildCliMemberAdd(m);
}

TEST_F(UiOnDevice, TheGuildRosterAndAlliance) {
    StoreGuildArt();
    FrameId window = 0;
    In([&] {
        // Set before GuildCliCopyPlayerName runs, and spelled like the roster's first member,
        // whose rank 5 also equals playerRank.
        MissionCliSetCharacterName(L"Me");
        Store(OWN, L"Own Guild", L"OWN", 45, 0x29, 2500);
        Store(MEMBER_GUILD, L"Member Guild", L"MEM", 30, 0x8c, 1200);
        Store(INVITED_GUILD, L"Invited Guild", L"INV", 25, 0x5a, 300);
        GuildContext & g = GuildCtx();
        g.guildIndex = OWN;
        // Only the first byte is written; it equals the guid from Store as long as the other bytes
        // are zero already.
        g.guildGuid[0] = OWN;
        g.playerRank = 5;
        GuildCliCopyPlayerName();
        // The rows cover four ranks, with rank 3 held twice, once with status 1 and once with
        // status 0. The status 0 rows carry offline times of 90 minutes and 3000 minutes, which is
        // 50 hours.
        Member(L"Me", 5, 1, 0);
        Member(L"Officer", 4, 1, 0);
        Member(L"Fighter", 3, 0, 90);
        Member(L"Archer", 3, 1, 0);
        Member(L"Visitor", 2, 0, 3000);
        for (const unsigned index : { OWN, MEMBER_GUILD, INVITED_GUILD }) {
            uint8_t guid[16] = {};
            guid[0] = (uint8_t)index;
            GuildCliAllianceAdd(index, guid, 0, index == OWN ? 3 : index == MEMBER_GUILD ? 2
                                                                                         : 1);
        }
        g.dataReady = 1;
        // Comes before the window is created, as the window is a root child too and would be
        // hidden with the rest.
        HideRootChildren();
        RegisterGuildForms();
        window = FrameCreate(UiGetRootFrame(), 0, 13, GuildWindowProc, nullptr, L"Guild");
        FrameAddClass(window, UiCtlBackgroundProc, 0);
        FrameSetPos(window, { 136, 68 });
        FrameSetSize(window, { 520, 400 });
    });
    Draw(0.016f);
    CheckGolden("guild_roster", Draw(0.1f));
    In([&] {
        // The pages sit two levels down: the window's content frame holds the child that the
        // GuildNav form places.
        const FrameId pages = FrameGetChild(FrameGetChild(window, GUILD_CHILD_CONTENT), GUILD_NAV_CHILD_PAGES);
        // The page number itself travels in the pointer argument, so there is no object behind it
        // to keep alive.
        FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)GUILD_PAGE_ALLIANCE), nullptr);
    });
    Draw(0.016f);
    CheckGolden("guild_alliance", Draw(0.1f));
    In([&] {
        FrameDestroy(window);
        GuildCliReset();
    });
}

} // namespace
