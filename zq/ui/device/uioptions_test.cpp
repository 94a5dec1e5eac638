// The options dialog and its pages on the device, with the strings and the
// interface art they need made here.
#include "zq/ui/device/uidevice.h"

#include "base/os/win32/ostestfiles.h"
#include "engine/controls/ctl.h"
#include "engine/event/event.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/pref/pref.h"
#include "zq/ui/account/act.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/dlgopttest.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/ui.h"
#include "zq/ui/uipregame.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using namespace uidevice;

// The sound page's master volume slider and its preference value; the key
// page's capture box.
constexpr int32_t SOUND_MASTER = 2;
constexpr unsigned SOUND_MASTER_VALUE = 39;
constexpr int32_t KEYS_CAPTURE = 8;

// The English strings of the dialog, its pages and the boxes they open.
struct StringRow {
    uint32_t id;
    const wchar_t * text;
};
// Within a block of 1024 ids the rows must stand in rising order, each id once, because
// StoreStrings pads forward only: a row out of order would land in the next free record, under a
// wrong id. Across blocks the order is free, which is why 38704 can follow 100239.
const StringRow s_strings[] = {
    { 1, L"(none)" },
    { 8, L"%str1%" },
    { 20, L"Assign" },
    { 21, L"Remove" },
    { 22, L"Reset" },
    { 23, L"OK" },
    { 30, L"No" },
    { 164, L"Now: %str1%" },
    { 165, L"Not bound" },
    { 167, L"Commands" },
    { 168, L"Press a key" },
    { 169, L"Keys" },
    { 758, L"Drag an outline to move its window." },
    { 760, L"Drag an outline's edge to size its window." },
    { 1345, L"Options" },
    { 1346, L"%str1% build %num1%" },
    { 1349, L"Graphics" },
    { 1350, L"Resolution" },
    { 1351, L"Windowed" },
    { 1352, L"%str1%" },
    { 1353, L"Refresh rate" },
    { 1354, L"%num1% Hz" },
    { 1355, L"Default" },
    { 1356, L"The display mode was refused; the last one is back." },
    { 1357, L"Quality" },
    { 1358, L"Low" },
    { 1359, L"High" },
    { 1360, L"None" },
    { 1361, L"2x" },
    { 1362, L"4x" },
    { 1363, L"8x" },
    { 1364, L"Multisampling" },
    { 1365, L"Post-processing" },
    { 1366, L"Advanced" },
    { 1367, L"Auto-detect" },
    { 1368, L"Gamma" },
    { 1369, L"Vertical sync" },
    { 1370, L"Renderer: %str1%" },
    { 1372, L"hardware" },
    { 1373, L"Keep this display mode?" },
    { 1374, L"Keep" },
    { 1377, L"Language" },
    { 1378, L"Chat filter" },
    { 1379, L"Off" },
    { 1380, L"Mild" },
    { 1381, L"Strict" },
    { 1383, L"Reflections" },
    { 1384, L"Off" },
    { 1385, L"Low" },
    { 1386, L"Medium" },
    { 1387, L"High" },
    { 1388, L"Terrain quality" },
    { 1389, L"Low" },
    { 1390, L"Medium" },
    { 1391, L"High" },
    { 1392, L"Disable mouse actions" },
    { 1393, L"Disable mouse walking" },
    { 1394, L"Invert the mouse vertically" },
    { 1395, L"Interface size" },
    { 1396, L"Normal" },
    { 1397, L"Small" },
    { 1398, L"Large" },
    { 1399, L"Larger" },
    { 1400, L"Shadows" },
    { 1401, L"Off" },
    { 1402, L"Low" },
    { 1403, L"Medium" },
    { 1404, L"High" },
    { 1405, L"Highlight the target" },
    { 1406, L"Texture quality" },
    { 1407, L"Low" },
    { 1408, L"Medium" },
    { 1409, L"High" },
    { 1410, L"Sound" },
    { 1411, L"Background" },
    { 1412, L"Effects" },
    { 1413, L"Music" },
    { 1414, L"Sound quality" },
    { 1415, L"Double-tap to walk" },
    { 1416, L"%str1% (%num1%)" },
    { 1476, L"Show other players' names" },
    { 1478, L"Show the targets' names" },
    { 2563, L"English" },
    { 2564, L"Korean" },
    { 2565, L"French" },
    { 2566, L"German" },
    { 2567, L"Italian" },
    { 2568, L"Spanish" },
    { 2569, L"Chinese (traditional)" },
    { 2570, L"Chinese (simplified)" },
    { 31686, L"Damage number size" },
    { 38697, L"General" },
    { 38698, L"Layout" },
    { 38699, L"Keys" },
    { 38700, L"Graphics" },
    { 38701, L"Sound" },
    { 38702, L"General" },
    { 38703, L"Key bindings" },
    { 100088, L"Act on Target" },
    { 100089, L"Acts on the current target." },
    { 100090, L"Weapon Set %num1%" },
    { 100091, L"Equips weapon set %num1%." },
    { 100092, L"Close Windows" },
    { 100093, L"Closes the open windows; with none open, opens the game menu." },
    { 100094, L"Cycle Weapon Sets" },
    { 100095, L"Equips the next weapon set." },
    { 100096, L"Game Menu" },
    { 100097, L"Opens the game menu: back to the character selection, or quit." },
    { 100098, L"Chat" },
    { 100099, L"Opens the chat's input; with Ctrl, a whisper to the target." },
    { 100100, L"Show Allies" },
    { 100101, L"Shows the allies' outlines while the key is held." },
    { 100102, L"Attributes" },
    { 100103, L"Opens or closes the attributes." },
    { 100104, L"Inventory" },
    { 100105, L"Opens or closes the inventory." },
    { 100106, L"World Map" },
    { 100107, L"Opens or closes the world map." },
    { 100108, L"Options" },
    { 100109, L"Opens or closes the options." },
    { 100110, L"Quest Log" },
    { 100111, L"Opens or closes the quest log." },
    { 100112, L"Skills" },
    { 100113, L"Opens or closes the skills window." },
    { 100114, L"Look Behind" },
    { 100115, L"Looks behind while the key is held." },
    { 100116, L"Strafe Left" },
    { 100117, L"Steps sideways to the left while the key is held." },
    { 100118, L"Strafe Right" },
    { 100119, L"Steps sideways to the right while the key is held." },
    { 100120, L"Nearest Foe" },
    { 100121, L"Targets the nearest foe." },
    { 100122, L"Show Foes" },
    { 100123, L"Shows the foes' outlines while the key is held." },
    { 100124, L"Next Foe" },
    { 100125, L"Targets the next foe; with Shift, the previous one." },
    { 100126, L"Party Member %num1%" },
    { 100127, L"Selects party member %num1%." },
    { 100128, L"Previous Foe" },
    { 100129, L"Targets the previous foe; with Shift, the next one." },
    { 100130, L"Party Invitation" },
    { 100131, L"Selects the player whose party invitation came first." },
    { 100132, L"Target Yourself" },
    { 100133, L"Targets your own character." },
    { 100134, L"Chat Window" },
    { 100135, L"Opens or closes the chat window." },
    { 100136, L"Turn Left" },
    { 100137, L"Turns left while the key is held." },
    { 100138, L"Turn Right" },
    { 100139, L"Turns right while the key is held." },
    { 100140, L"Use Skill %num1%" },
    { 100141, L"Uses the skill in slot %num1% of the skill bar." },
    { 100142, L"Move Backward" },
    { 100143, L"Walks backward while the key is held." },
    { 100144, L"Move Forward" },
    { 100145, L"Walks forward while the key is held." },
    { 100146, L"Cancel Action" },
    { 100147, L"Cancels what your character is doing and stops it." },
    { 100148, L"Free Look" },
    { 100149, L"Looks around freely while the key is held." },
    { 100150, L"Turn Around" },
    { 100151, L"Turns to face the other way." },
    { 100152, L"Open Bag %num1%" },
    { 100153, L"Opens the inventory on bag %num1%." },
    { 100154, L"Mission Map" },
    { 100155, L"Opens or closes the mission map." },
    { 100156, L"Auto Run" },
    { 100157, L"Walks forward until told otherwise." },
    { 100158, L"All Bags" },
    { 100159, L"Opens or closes all bags." },
    { 100160, L"Friends" },
    { 100161, L"Opens or closes the friends list." },
    { 100162, L"Guild" },
    { 100163, L"Opens or closes the guild window." },
    { 100164, L"Nearest Ally" },
    { 100165, L"Targets the nearest ally." },
    { 100166, L"Score Chart" },
    { 100167, L"Opens or closes the score chart." },
    { 100168, L"Repeat Chat Line" },
    { 100169, L"Opens the chat's input with the last line typed." },
    { 100170, L"Party" },
    { 100171, L"Opens or closes the party window." },
    { 100172, L"Window Layout" },
    { 100173, L"Opens the options on the window placements." },
    { 100174, L"Observe" },
    { 100175, L"Opens or closes the observer." },
    { 100176, L"Nearest Item" },
    { 100177, L"Targets the nearest item." },
    { 100178, L"Next Item" },
    { 100179, L"Targets the next item; with Shift, the previous one." },
    { 100180, L"Previous Item" },
    { 100181, L"Targets the previous item; with Shift, the next one." },
    { 100182, L"Next Party Member" },
    { 100183, L"Selects the next party member; with Shift, the previous one." },
    { 100184, L"Previous Party Member" },
    { 100185, L"Selects the previous party member; with Shift, the next one." },
    { 100186, L"Second Action on Target" },
    { 100187, L"Acts on the current target with the second action." },
    { 100188, L"Drop Held Item" },
    { 100189, L"Lets go of the item your character holds." },
    { 100190, L"Zoom In" },
    { 100191, L"Brings the camera a step closer." },
    { 100192, L"Zoom Out" },
    { 100193, L"Moves the camera a step back." },
    { 100194, L"Only Target" },
    { 100195, L"While the key is held, choosing an agent only targets it." },
    { 100196, L"Load Equipment" },
    { 100197, L"Opens the equipment templates to load one." },
    { 100198, L"Load Skills" },
    { 100199, L"Opens the skill templates to load one." },
    { 100200, L"Manage Templates" },
    { 100201, L"Opens the template manager." },
    { 100202, L"Save Equipment" },
    { 100203, L"Saves the equipment as a template." },
    { 100204, L"Save Skills" },
    { 100205, L"Saves the skills as a template." },
    { 100206, L"Command Henchmen" },
    { 100207, L"Gives the henchmen the party command." },
    { 100208, L"Command Hero %num1%" },
    { 100209, L"Gives hero %num1% the party command." },
    { 100210, L"Storage" },
    { 100211, L"Opens or closes the account storage." },
    { 100212, L"Cancel Party Command" },
    { 100213, L"Cancels the party command." },
    { 100214, L"Hero Commander %num1%" },
    { 100215, L"Opens or closes the commander of hero slot %num1%." },
    { 100216, L"Pet Commander" },
    { 100217, L"Opens the commander of your pet." },
    { 100218, L"Hero %num1% Pet" },
    { 100219, L"Opens the commander of the pet of hero slot %num1%." },
    { 100220, L"Clear Target" },
    { 100221, L"Clears the target." },
    { 100222, L"Help" },
    { 100223, L"Opens or closes the help." },
    { 100224, L"Hero 1 Skill %num1%" },
    { 100225, L"Hero 1 uses the skill in slot %num1%." },
    { 100226, L"Hero 2 Skill %num1%" },
    { 100227, L"Hero 2 uses the skill in slot %num1%." },
    { 100228, L"Hero 3 Skill %num1%" },
    { 100229, L"Hero 3 uses the skill in slot %num1%." },
    { 100230, L"Hero Panel" },
    { 100231, L"Opens or closes the heroes' panel." },
    { 100232, L"Hero 4 Skill %num1%" },
    { 100233, L"Hero 4 uses the skill in slot %num1%." },
    { 100234, L"Hero 5 Skill %num1%" },
    { 100235, L"Hero 5 uses the skill in slot %num1%." },
    { 100236, L"Hero 6 Skill %num1%" },
    { 100237, L"Hero 6 uses the skill in slot %num1%." },
    { 100238, L"Hero 7 Skill %num1%" },
    { 100239, L"Hero 7 uses the skill in slot %num1%." },
    { 38704, L"Window layout" },
    { 38705, L"Dialogue" },
    { 38706, L"Interface" },
    { 38707, L"Hardware 3D sound" },
    { 38708, L"Environmental reverb" },
    { 41930, L"Defaults" },
    { 41982, L"Undo" },
    { 44168, L"Shader quality" },
    { 44169, L"Low" },
    { 44170, L"Medium" },
    { 44171, L"High" },
    { 44179, L"Polish" },
    { 50541, L"Low" },
    { 50542, L"High" },
    { 50543, L"Mute when not in front" },
    { 55110, L"No tips on skill hotkeys" },
    { 55111, L"Keep windows from closing" },
    { 55297, L"No tips on skill effects" },
    { 56289, L"Name skills in floaters" },
    { 56290, L"Spoken language" },
    { 56291, L"As the text" },
    { 57795, L"Japanese" },
    { 58781, L"Russian" },
    { 71289, L"%str1% (%str2%)" },
    { 73189, L"Force texture filtering" },
    { 73529, L"Auto-target in combat" },
    { 73530, L"Auto-target out of combat" },
    { 76863, L"Concise skill descriptions" },
    { 78225, L"Fade far name tags" },
    { 78864, L"Windowed, borderless" },
    { 78865, L"Frame rate limit" },
    { 78866, L"30" },
    { 78867, L"60" },
    { 78868, L"Display rate" },
    { 78869, L"No detail levels" },
    { 78870, L"Master volume" },
    { 78871, L"Lock the compass" },
    { 78873, L"Clock" },
    { 78874, L"12 hours" },
    { 78875, L"24 hours" },
    { 78876, L"Hidden" },
    { 83470, L"Speakers: %str1%" },
    { 83471, L"unknown" },
    { 83472, L"headphones" },
    { 83473, L"stereo" },
    { 83474, L"four" },
    { 83475, L"surround" },
    { 83476, L"Optimise stereo" },
    { 94122, L"Players at full detail" },
    { 100267, L"Windowed, full size" },
    { 100268, L"16x" },
    { 100269, L"Ignore whispers of strangers" },
    { 100271, L"Time stamps in chat" },
    { 100272, L"Camera field of view" },
    { 100273, L"Camera turn speed" },
    { 100274, L"Highest" },
    { 100286, L"Collapse bags" },
    { 100287, L"Show item rarity" },
};

// String files of English: one file of records for each block of ids
// that holds a string of the table, one empty record for the others.
constexpr unsigned STRINGS_PER_FILE = 1024;
void StoreStrings (const CFileTestDir & dir) {
    // The rows of each block, kept in the order of the table. The map holds pointers into
    // s_strings, which is static, so they stay good.
    std::map<unsigned, std::vector<const StringRow *>> blocks;
    uint32_t last = 0;
    for (const StringRow & row : s_strings) {
        // The block is the index of the file that will hold the string: 1345 / 1024 gives file 1,
        // and 100287, the highest id, gives file 97.
        blocks[row.id / STRINGS_PER_FILE].push_back(&row);
        last = std::max(last, row.id);
    }
    const std::wstring empty = dir.Path(L"strings-empty.dat");
    // ASSERT_TRUE returns from the function it stands in, so StoreStrings has to stay void.
    ASSERT_TRUE(TestWriteFile(empty, TextWriterPlain(L"")));
    // One path for each block from 0 to the last, with no gaps: 100287 / 1024 + 1 makes 98 paths.
    // They all start as the empty file, and the loop below replaces those of the blocks that hold
    // strings.
    std::vector<std::wstring> paths(last / STRINGS_PER_FILE + 1, empty);
    for (const auto & [block, rows] : blocks) {
        std::string data;
        // The id of the next record to be written. A string has no id in the file and is found by
        // its position, so this count must move by one with each record, empty or not.
        uint32_t id = block * STRINGS_PER_FILE;
        for (const StringRow * row : rows) {
            // Empty records fill the ids the table leaves out. Block 1 starts at 1024 and its
            // first row is 1345, so 321 empty records go before "Options". Nothing is added after
            // a block's last row.
            for (; id < row->id; ++id)
                data += TextWriterPlain(L"");
            data += TextWriterPlain(row->text);
            ++id;
        }
        paths[block] = dir.Path((L"strings" + std::to_wstring(block) + L".dat").c_str());
        ASSERT_TRUE(TestWriteFile(paths[block], data));
    }
    // The pointers are taken only now, when the paths no longer change: giving a path a new value
    // can move its characters.
    std::vector<const wchar_t *> pointers;
    for (const std::wstring & path : paths)
        pointers.push_back(path.c_str());
    // The text engine has to divide ids by the same count as the files were split by, or it would
    // look for a string in the wrong file.
    TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
    TextSetLanguageFiles(0, (unsigned)pointers.size(), pointers.data());
}

// The interface's art, made here: plain framed panels in the shapes the
// controls cut their art into.
enum class Look {
    // Panel takes its whole shape from the row's w and h. The other looks use fixed texel
    // positions in ArtTexel, so the sizes of their rows in s_art must go with the numbers there.
    Panel,
    DropList,
    SliderTrack,
    SliderThumb,
    Checks,
    Arrows,
    Close,
    Disc
};
struct ArtRow {
    uint32_t id;
    unsigned w, h;
    Look look;
    // The border is 0 in the rows whose look never reads it: the slider's track and thumb, the
    // arrows, the close mark and the disc.
    uint32_t fill, border;
};
const ArtRow s_art[] = {
    { UI_ART_DLG_TITLE, 128, 32, Look::Panel, 0xff2a3550, 0xff8090b0 },
    { UI_ART_DLG_FRAME, 128, 128, Look::Panel, 0xff1c2333, 0xff5a6a8a },
    { UI_ART_DLG_BODY, 128, 128, Look::Panel, 0xff1c2333, 0xff5a6a8a },
    { UI_ART_DLG_BODY_GRIP, 128, 128, Look::Panel, 0xff1c2333, 0xff5a6a8a },
    { UI_ART_PAGE_TAB, 32, 32, Look::Panel, 0xff252d40, 0xff4a5670 },
    { UI_ART_PAGE_TAB_SHOWN, 32, 32, Look::Panel, 0xff3a4a6a, 0xffa0b0d0 },
    { UI_ART_PAGE_PANEL, 32, 32, Look::Panel, 0xff222a3c, 0xff46506a },
    { UI_ART_BG, 32, 32, Look::Panel, 0xff151a24, 0xff3a4458 },
    { UI_ART_SCROLL_TRACK_V, 16, 16, Look::Panel, 0xff1a1f2a, 0xff1a1f2a },
    { UI_ART_SCROLL_TRACK_H, 16, 16, Look::Panel, 0xff1a1f2a, 0xff1a1f2a },
    { UI_ART_SCROLL_THUMB_V, 16, 16, Look::Panel, 0xff59647a, 0xff8a96b0 },
    { UI_ART_SCROLL_THUMB_H, 16, 16, Look::Panel, 0xff59647a, 0xff8a96b0 },
    { UI_ART_DROPLIST, 128, 32, Look::DropList, 0xff303a50, 0xff8090b0 },
    { UI_ART_DROPLIST_OPEN, 128, 32, Look::DropList, 0xff3a4660, 0xffc0d0f0 },
    { UI_ART_DROPLIST_DISABLED, 128, 32, Look::DropList, 0xff2c2c2c, 0xff606060 },
    { UI_ART_DROPLIST_PANEL, 32, 32, Look::Panel, 0xff202838, 0xff8090b0 },
    { UI_ART_SLIDER_TRACK, 32, 16, Look::SliderTrack, 0xff606a80, 0 },
    { UI_ART_SLIDER_TRACK_DISABLED, 32, 16, Look::SliderTrack, 0xff404040, 0 },
    { UI_ART_SLIDER_THUMB, 32, 32, Look::SliderThumb, 0xffd0d8e8, 0 },
    { UI_ART_SLIDER_THUMB_DISABLED, 32, 32, Look::SliderThumb, 0xff707070, 0 },
    { UI_ART_EDIT, 32, 16, Look::Panel, 0xff0e1118, 0xff6a7896 },
    { UI_ART_EDIT_FOCUS, 32, 16, Look::Panel, 0xff0e1118, 0xffc0d0ff },
    { UI_ART_BTN, 32, 32, Look::Panel, 0xff3c4c6e, 0xffa0b0d0 },
    { UI_ART_BTN_ACTIVE, 32, 32, Look::Panel, 0xff4c5e86, 0xffd0e0ff },
    { UI_ART_BTN_DEFAULT, 32, 32, Look::Panel, 0xff3c4c6e, 0xffe0c070 },
    { UI_ART_BTN_DEFAULT_ACTIVE, 32, 32, Look::Panel, 0xff4c5e86, 0xfff0d890 },
    { UI_ART_BTN_DISABLED, 32, 32, Look::Panel, 0xff303030, 0xff606060 },
    { UI_ART_CHECK_IMAGES, 128, 32, Look::Checks, 0xffd0d8e8, 0xff8090b0 },
    { UI_ART_SCROLL_ARROWS_V, 64, 16, Look::Arrows, 0xff8a96b0, 0 },
    { UI_ART_SCROLL_ARROWS_H, 64, 16, Look::Arrows, 0xff8a96b0, 0 },
    { UI_ART_TIP_CLOSE, 64, 16, Look::Close, 0xffc0c8d8, 0 },
    { 153578, 128, 128, Look::Disc, 0xff60a060, 0 },
};

// Gives the colour of one texel of a row's image, with 0 for a transparent one. It depends on
// nothing but its arguments, so StoreArt may ask for the texels in whatever order it likes.
uint32_t ArtTexel (const ArtRow & row, unsigned x, unsigned y) {
    // True when v lies at least edge texels from both ends of 0 to n - 1: with n = 32 and edge =
    // 2, from 2 to 29. The far end is tested by a sum, so that a small n can't wrap below zero.
    const auto inside = [] (unsigned v, unsigned n, unsigned edge) { return v >= edge && v + edge < n; };
    switch (row.look) {
        case Look::Panel:
            return inside(x, row.w, 2) && inside(y, row.h, 2) ? row.fill : row.border;
        case Look::DropList:
            // A framed box with a downward arrow at its right end.
            if (!inside(x, row.w, 2) || !inside(y, row.h, 2))
                return row.border;
            // The range tests come first, so the unsigned differences after them can't wrap.
            // Halving the distances makes the sides step by two texels every two rows: rows 10 and
            // 11 run from x = 100 to 119, rows 18 and 19 from 108 to 111, and in rows 20 and 21 no
            // x passes both tests. The positions are for an image of 128 by 32.
            if (x >= 100 && x < 120 && y >= 10 && y < 22 && (x - 100) / 2 >= (y - 10) / 2 && (119 - x) / 2 >= (y - 10) / 2)
                return row.border;
            return row.fill;
        case Look::SliderTrack:
            // A bar four texels high, rows 6 to 9 of the 16, over the full width and with no ends
            // drawn, so it can be stretched sideways without a seam.
            return y >= 6 && y < 10 ? row.fill : 0;
        case Look::SliderThumb:
            return RingTexel(x, y, 32, 0, 0.3f, row.fill);
        case Look::Checks: {
            // Six boxes of 21: clear, pushed, checked, checked and
            // pushed, checked and disabled, disabled.
            const unsigned cell = x / 21, cx = x % 21;
            // Six cells of 21 take 126 of the 128 columns; the last two columns and the rows from
            // 21 down stay transparent. Inside a cell the box covers 2 to 18 both ways, which
            // leaves a clear margin between neighbours.
            if (cell >= 6 || y >= 21 || cx < 2 || cx > 18 || y < 2 || y > 18)
                return 0;
            // The box's edge is two texels wide, 2 to 3 and 17 to 18. The two disabled cells, 4
            // and 5, get a grey one in place of the row's border.
            if (cx < 4 || cx > 16 || y < 4 || y > 16)
                return cell >= 4 ? 0xff606060 : row.border;
            // Cells 2, 3 and 4 carry the mark. A pushed cell is drawn just like its unpushed
            // neighbour, 1 like 0 and 3 like 2, so a picture doesn't show whether a box is pushed.
            const bool checked = cell >= 2 && cell <= 4;
            // The mark is a square from 7 to 13 on a dark ground. At x = 70, y = 10 the cell is 3
            // and cx is 7, so the texel takes the row's fill; the same place in cell 4 would be
            // grey.
            return checked && cx >= 7 && cx <= 13 && y >= 7 && y <= 13 ? (cell == 4 ? 0xff909090 : row.fill) : 0xff101420;
        }
        case Look::Arrows: {
            // Four triangles of 16.
            const unsigned cx = x % 16;
            // Each row is two texels wider than the one above: row 4 has just cx = 7, and row 11
            // has 0 to 14. As y - 4 is at most 7 here, 8 - (y - 4) stays at 1 or more and doesn't
            // wrap. The four triangles are alike, all pointing up, so the pictures don't tell the
            // directions apart.
            return y >= 4 && y < 12 && cx + 1 >= 8 - (y - 4) && cx <= 7 + (y - 4) ? row.fill : 0;
        }
        case Look::Close: {
            const unsigned cx = x % 16;
            // The two diagonals of a 16-texel cell, cut to rows 3 to 12, and so to columns 3 to 12
            // as well. The same cross is repeated in all four cells of the 64-texel image.
            return (cx == y || cx + y == 15) && y >= 3 && y <= 12 ? row.fill : 0;
        }
        case Look::Disc:
            return RingTexel(x, y, 64, 0, 0.4f, row.fill);
    }
    // Every look returns from its case, so this is reached only by a value outside the enum.
    return 0;
}

// Stores an image for each row of s_art under the row's id. A control whose art should show in the
// pictures needs a row there.
void StoreSkin () {
    for (const ArtRow & row : s_art)
        StoreArt(row.id, row.w, row.h, [&] (unsigned x, unsigned y) { return ArtTexel(row, x, y); });
}

// SetUp stores the strings and the art, and each test then opens the dialog in its own way and
// puts it in m_dialog. From there the tests go in one order: ClickTab shows a page, Settle waits
// for its texts, and Picture draws it for the comparison.
class Options : public UiOnDevice {
protected:
    // A member, so that the directory lasts as long as the test: the string files are still being
    // read after SetUp has returned.
    CFileTestDir m_strings{ L"uioptions" };
    // 0 until a test has opened the dialog. PageFrame and ClickTab work on it, so it must be set
    // before they are called, and set again when the dialog is closed and reopened.
    FrameId m_dialog = 0;

    void SetUp () override {
        UiOnDevice::SetUp();
        // The base class sets up the device. Without one there is nowhere to put the art, and the
        // strings are left out too.
        if (!m_device)
            return;
        In([&] { StoreStrings(m_strings); });
        StoreSkin();
    }
    // The strings arrive (the files are read in the background) and the
    // pages take them, their timers included: the frames run until 20 in a
    // row have had no request outstanding, so that the last text to arrive
    // is taken and its fades are over whatever the machine's load.
    void Settle () {
        // Real time, used for the deadline only. The difference of two tick counts is unsigned, so
        // it stays right even if the counter wraps in between.
        const DWORD start = GetTickCount();
        // Declared outside the loop because the check at the end reads the count of the last pass.
        unsigned active = 0;
        // The loop has no step of its own: quiet is counted up or put back to 0 in the body. At
        // the least it makes 20 passes, which is 320 ms of the test's clock.
        for (unsigned quiet = 0; quiet < 20;) {
            In([&] {
                // The update comes before the count, so a request it finishes is no longer counted
                // in this pass.
                TextUpdate(16);
                active = ITextActiveRequests();
            });
            // The events run on the test's own clock, moved on by 16 ms a pass. Timers and fades
            // therefore take the same number of passes on a slow machine as on a fast one.
            evtest::F().ms += 16;
            EventIdleProc(evtest::F().ms, 1);
            // One outstanding request starts the count anew. A text that arrives may lead a page
            // to ask for another, so a single quiet pass would not prove that the pages are done.
            quiet = active ? 0 : quiet + 1;
            // Ends the wait when a string never comes, so that the test fails at the check below
            // instead of hanging.
            if (GetTickCount() - start > FILE_TEST_DEADLINE_MS)
                break;
            // Gives the thread that reads the files a chance to run. Quiet passes don't sleep, so
            // the 20 of them cost little real time.
            if (active)
                Sleep(1);
        }
        EXPECT_EQ(active, 0u) << "strings still awaited";
    }
    // The picture of the settled dialog: its art on the device (a page's
    // drop lists, say, are first drawn when it is shown).
    std::vector<uint32_t> Picture () {
        // This waits for the art and not for the strings, so a test calls Settle first.
        SettleArt();
        return Draw(0.016f);
    }
    static FrameId Pages (FrameId dialog) { return FrameGetChild(dialog, DLG_OPTIONS_CHILD_PAGES); }
    FrameId PageFrame (int32_t page) const { return DlgOptTestPageFrame(m_dialog, page); }
    // Mouse input at a point of the root frame (y up).
    void Mouse (unsigned id, uint32_t button, const MathVec2 & at, uint32_t buttons) {
        In([&] {
            float w = 0, h = 0;
            IFrameGetRootSize(&w, &h);
            // The event carries the place as a fraction of the root frame: on a root of 800 by 600
            // the point 200, 150 becomes 0.25, 0.25. The first field is the button that changed,
            // and the fifth is the set of buttons held once it has, so a drag keeps 1 there until
            // the release passes 0.
            const EventMouse mouse = { button, 0, at.x / w, at.y / h, buttons, 0 };
            EventRaise(m_context, id, sizeof(mouse), &mouse, true, false);
        });
    }
    void ClickTab (int32_t page) {
        // A page's tab button is a child of the page control under the complement of the page's
        // code: the tab of page 0 is child -1, that of page 3 is child -4. Codes from 0 up thus
        // never meet the ids of their tabs. The click is sent as a message, so it needs no mouse
        // position.
        In([&] { FrameSendMessage(FrameGetChild(Pages(m_dialog), ~page), CTL_BTN_MSG_CLICK, nullptr, nullptr); });
    }
};

// The front end's variant, opened by the login screen's button: the
// general, graphics and sound pages.
TEST_F(Options, TheFrontEndPagesFromTheLoginScreensButton) {
    In([&] {
        // The state comes first because it is what brings up the pregame scene, where the login
        // screen and its button are looked for below.
        UiGameSetState(UI_GAME_STATE_PREGAME);
        HideRootChildren();
        const FrameId scene = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
        const FrameId login = FrameGetChild(scene, UI_PREGAME_CHILD_LOGIN);
        ASSERT_TRUE(FrameIsValid(login));
        FrameSendMessage(FrameGetChild(login, ACT_FR_CHILD_OPTIONS), CTL_BTN_MSG_CLICK, nullptr, nullptr);
        // The click hands back no frame, so the dialog is looked up under the id it has as a child
        // of the root.
        m_dialog = FrameGetChild(UiGetRootFrame(), UI_ROOT_CHILD_OPTIONS);
        ASSERT_TRUE(FrameIsValid(m_dialog));
        // These two pages are closed to the player before the game. The last test builds the
        // game's variant to reach them.
        EXPECT_FALSE(CtlPageIsEnabled(Pages(m_dialog), DLG_OPTIONS_PAGE_KEYS));
        EXPECT_FALSE(CtlPageIsEnabled(Pages(m_dialog), DLG_OPTIONS_PAGE_LAYOUT));
    });
    const struct {
        int32_t page;
        const char * golden;
    } pages[] = {
        { DLG_OPTIONS_PAGE_GENERAL, "options-general" },
        { DLG_OPTIONS_PAGE_GRAPHICS, "options-graphics" },
        { DLG_OPTIONS_PAGE_SOUND, "options-sound" },
    };
    for (const auto & page : pages) {
        // Adds the page's name to any failure in this pass, those raised inside Settle included.
        SCOPED_TRACE(page.golden);
        ClickTab(page.page);
        Settle();
        CheckGolden(page.golden, Picture());
    }
}

// Moved and given a new master volume, closed and opened again: the sound
// page at the new place, the slider where it was left.
TEST_F(Options, ItReopensOnItsPageAndPlace) {
    In([&] {
        UiGameSetState(UI_GAME_STATE_PREGAME);
        HideRootChildren();
        // The same call opens and closes: it returns the new dialog here, and 0 further down when
        // it closes it.
        m_dialog = UiOptionsToggle(false);
        ASSERT_TRUE(m_dialog);
    });
    ClickTab(DLG_OPTIONS_PAGE_SOUND);
    Settle();
    // Despite its name, moved holds the dialog's place before the drag, its lower left corner.
    // Both later checks compare with it.
    MathVec2 moved = {}, size = {};
    In([&] {
        const FrameId master = FrameGetChild(PageFrame(DLG_OPTIONS_PAGE_SOUND), SOUND_MASTER);
        ASSERT_TRUE(FrameIsValid(master));
        CtlSliderSetValue(master, 25);
        // The sound page is the slider's parent and learns of the new value through this
        // notification. The next line checks that the preference has followed.
        FrameNotifyParent(master, CTL_SLIDER_NOTIFY_CHANGED, 25, nullptr);
        EXPECT_EQ(PrefGetValue(SOUND_MASTER_VALUE), 25u);
        // The layout has to be brought up to date before the rectangle is read, as the grip point
        // is worked out from it.
        IFrameLayoutPass();
        FrameGetRects(m_dialog, &moved, &size, nullptr, nullptr);
    });
    // The player drags it by its title bar 60 to the left and 20 down: on
    // the screens before the world the dialog is modal, and a modal popup
    // stays in the middle of the screen.
    const MathVec2 grip = { moved.x + 200, moved.y + size.y - 6 };
    // The pointer is brought to the grip with no button held, so that the press that follows lands
    // on the title bar.
    Mouse(EVENT_MOUSE_MOVE, 0, grip, 0);
    Mouse(EVENT_BUTTON_DOWN, 0, grip, 1);
    // Four moves of 15 left and 5 down, the last one at 60 and 20, where the button is then
    // released.
    for (float step = 1; step <= 4; ++step)
        Mouse(EVENT_MOUSE_MOVE, 0, { grip.x - 15 * step, grip.y - 5 * step }, 1);
    Mouse(EVENT_BUTTON_UP, 0, { grip.x - 60, grip.y - 20 }, 0);
    In([&] {
        // A move still waiting for the layout would show after this pass, so the place read next
        // is the final one.
        IFrameLayoutPass();
        MathVec2 pos = {};
        FrameGetRects(m_dialog, &pos, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.x, moved.x);
        EXPECT_FLOAT_EQ(pos.y, moved.y);
        EXPECT_EQ(UiOptionsToggle(false), 0);
        EXPECT_FALSE(FrameGetChild(UiGetRootFrame(), UI_ROOT_CHILD_OPTIONS));
    });
    // Lets the requests and timers left by the closed dialog run out before a new one is opened.
    Settle();
    In([&] {
        // Reopening makes a new frame, so m_dialog must be replaced: Pages and PageFrame would
        // otherwise go on with the destroyed one.
        m_dialog = UiOptionsToggle(false);
        ASSERT_TRUE(m_dialog);
        IFrameLayoutPass();
        MathVec2 pos = {};
        FrameGetRects(m_dialog, &pos, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.x, moved.x);
        EXPECT_FLOAT_EQ(pos.y, moved.y);
        // The page control writes the code of its current page here; -1 stands until it has
        // answered.
        int32_t shown = -1;
        FrameSendMessage(Pages(m_dialog), CTL_PAGE_MSG_GET_CODE, nullptr, &shown);
        EXPECT_EQ(shown, DLG_OPTIONS_PAGE_SOUND);
    });
    Settle();
    // The slider belongs to the new dialog, so its 25 can't be left over from the old control: it
    // has to come from what was stored.
    In([&] { EXPECT_EQ(CtlSliderGetValue(FrameGetChild(PageFrame(DLG_OPTIONS_PAGE_SOUND), SOUND_MASTER)), 25); });
    CheckGolden("options-reopened", Picture());
}

// The game's variant: the key bindings page, its capture box after the
// player pressed M in it, and the window layout page.
TEST_F(Options, TheKeyPageItsCaptureBoxAndTheLayoutPage) {
    In([&] {
        HideRootChildren();
        // As the interface root makes it in the game.
        m_dialog = FrameCreate(UiGetRootFrame(), 0x20, UI_ROOT_CHILD_OPTIONS, DlgOptionsProc, nullptr, L"Options");
        FrameSetPosition(m_dialog, { 0, 280, 260, 280, 260 });
        FrameSetLayer(m_dialog, 2);
        // The second class gives the dialog its frame and title bar, on top of DlgOptionsProc,
        // which fills it.
        FrameAddClass(m_dialog, UiCtlDlgProc, UI_OPTIONS_SKIN_PARAM);
        // TextEncode refers to the title by its id. The words come from the string files, so they
        // show only after Settle.
        FrameSetTitle(m_dialog, TextEncode(DLG_OPTIONS_TEXT_TITLE));
    });
    ClickTab(DLG_OPTIONS_PAGE_KEYS);
    Settle();
    CheckGolden("options-keys", Picture());
    In([&] {
        const FrameId box = FrameGetChild(PageFrame(DLG_OPTIONS_PAGE_KEYS), KEYS_CAPTURE);
        ASSERT_TRUE(FrameIsValid(box));
        // The focus must be set before the keys are raised, since key events go to the frame that
        // has it.
        FrameSetFocus(box);
        const EventKey key = { 'M', 0, 0 };
        // Just the key going down and up is raised, with no character event, so what the box shows
        // has to come from the key itself.
        EventRaise(m_context, EVENT_KEY_DOWN, sizeof(key), &key, true, false);
        EventRaise(m_context, EVENT_KEY_UP, sizeof(key), &key, true, false);
    });
    Settle();
    In([&] {
        const FrameId box = FrameGetChild(PageFrame(DLG_OPTIONS_PAGE_KEYS), KEYS_CAPTURE);
        // Exactly one character, the M: the key's name has replaced the box's content and was not
        // entered twice, once for down and once for up.
        EXPECT_EQ(CtlEditGetTextLength(box), 1u);
    });
    CheckGolden("options-keycapture", Picture());
    // The keys page was left with a key in its capture box and nothing assigned, so the layout
    // page is drawn with the bindings unchanged.
    ClickTab(DLG_OPTIONS_PAGE_LAYOUT);
    Settle();
    CheckGolden("options-layout", Picture());
}

} // namespace
