// The interface's part of the local data set: the string files of English
// and of Chinese (simplified) with the texts of dstexts.inc, the form file
// with the named forms the screens apply (dsforms*.inc) and the art
// (dsart.cpp).
#include "tools/dataset/dsui.h"
#include "tools/dataset/dataset.h"
#include "tools/dataset/dsfiles.h"

#include "base/rtl/handle.h"
#include "engine/text/text.h"
#include "engine/text/writer/textwriter.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/main/appstart.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/account/act.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct TextRow {
    uint32_t id;
    const wchar_t * english;
    const wchar_t * chinese;
};
const TextRow s_texts[] = {
#include "tools/dataset/dstexts.inc"
};

constexpr unsigned LANGUAGE_CHINESE_SIMPLIFIED = 7;

// The form file's pieces. Each name is written once: a second section of
// the same name would not be a second form but would add its keys to the
// first one's, its values winning (the profile reader's sections merge).
// clang-format off
constexpr char FORMS[] =
#include "tools/dataset/dsforms.inc"
#include "tools/dataset/dsformsvendor.inc"
#include "tools/dataset/dsformscreation.inc"
#include "tools/dataset/dsformsguild.inc"
#include "tools/dataset/dsformsroster.inc"
#include "tools/dataset/dsformsvendorpages.inc"
#include "tools/dataset/dsformssocial.inc"
#include "tools/dataset/dsformsgame.inc"
#include "tools/dataset/dsformsviews.inc"
    ;
// clang-format on

// The form file: the screens' forms.
std::string FormFile () {
    return std::string(FORMS, sizeof(FORMS) - 1);
}

// The store's made-up products, each named by one of these words and one
// of those (a region's variants share their group's texts); a row of
// dstexts.inc has the last word.
const wchar_t * const s_storeWords[][2] = { { L"Lantern", L"灯笼" }, { L"Tidewater", L"潮水" }, { L"Ember", L"余烬" }, { L"Frost", L"霜冻" }, { L"Meadow", L"草甸" }, { L"Harbor", L"港湾" }, { L"Thistle", L"蓟草" }, { L"Amber", L"琥珀" }, { L"Willow", L"柳树" }, { L"Granite", L"花岗岩" } };
// A store description's picture: the image of the file the description's
// first number names, 256 by 128 at the left (the digits of a file id
// without a separator, which the image tag would not read).
constexpr wchar_t STORE_PICTURE_TAG[] = L"<img fileId=[nosep]%num1% size=(256,128) halign=left>";
const wchar_t * const s_storeThings[][2] = { { L"Cape", L"披风" }, { L"Hood", L"兜帽" }, { L"Boots", L"靴子" }, { L"Pack", L"行囊" }, { L"Banner", L"旗帜" }, { L"Charm", L"护符" }, { L"Mask", L"面具" }, { L"Gloves", L"手套" }, { L"Sash", L"腰带" }, { L"Pet", L"宠物" } };

void AddStoreTexts (std::map<unsigned, std::map<unsigned, std::wstring>> & files, bool chinese) {
    static_assert(CONST_STORE_ITEMS <= std::size(s_storeWords) * std::size(s_storeThings));
    for (unsigned row = 0; row < CONST_STORE_ITEMS; ++row) {
        const unsigned c = chinese ? 1 : 0;
        const std::wstring name = chinese ? std::wstring(s_storeWords[row / 10][c]) + s_storeThings[row % 10][c] : std::wstring(s_storeWords[row / 10][c]) + L" " + s_storeThings[row % 10][c];
        // The description opens with the product's picture (its file 1,
        // the description's first number) at the size the data set draws
        // it, the words beside it.
        const std::wstring texts[3] = { name, chinese ? L"商城物品" : L"From the store", std::wstring(STORE_PICTURE_TAG) + (chinese ? name + L"，供你的角色穿戴与收藏。" : L"The " + name + L", for your characters to wear and keep.") };
        const ConstStoreItem & item = ConstStoreGetItem(row);
        const uint32_t ids[3] = { item.nameText, item.subtitleText, item.descriptionText };
        // A region's variants share their group's texts: the group's first
        // row names them all, or a product's name and description would
        // come from different rows.
        for (unsigned k = 0; k < 3; ++k)
            files[ids[k] / APP_STRINGS_PER_FILE].emplace(ids[k] % APP_STRINGS_PER_FILE, texts[k]);
    }
}

// The maps' made-up names, one of these words and one of those, in the
// order of the maps' ids: each map that has a name text has its own name.
const wchar_t * const s_placeWords[][2] = { { L"Amber", L"琥珀" }, { L"Silver", L"银" }, { L"Raven", L"渡鸦" }, { L"Lantern", L"灯笼" }, { L"Mossy", L"苔藓" }, { L"Iron", L"铁" }, { L"Hollow", L"空" }, { L"Willow", L"柳" }, { L"Thorn", L"荆棘" }, { L"Copper", L"铜" }, { L"Misty", L"雾" }, { L"Ember", L"余烬" }, { L"Frost", L"霜" }, { L"Golden", L"金" }, { L"Stone", L"石" }, { L"Cedar", L"雪松" }, { L"Heron", L"苍鹭" }, { L"Salt", L"盐" }, { L"Bramble", L"荆丛" }, { L"Wind", L"风" }, { L"Ash", L"灰烬" }, { L"Briar", L"野蔷薇" }, { L"Cloud", L"云" }, { L"Dusk", L"黄昏" }, { L"Falcon", L"猎鹰" }, { L"Fern", L"蕨" }, { L"Glass", L"琉璃" }, { L"Juniper", L"杜松" }, { L"Marble", L"大理石" }, { L"Oak", L"橡树" } };
const wchar_t * const s_placeKinds[][2] = { { L"Vale", L"谷" }, { L"Harbor", L"港" }, { L"Crossing", L"渡口" }, { L"Keep", L"堡" }, { L"Marsh", L"沼泽" }, { L"Ridge", L"山脊" }, { L"Outpost", L"哨站" }, { L"Falls", L"瀑布" }, { L"Meadow", L"草甸" }, { L"Gate", L"关" }, { L"Hills", L"丘陵" }, { L"Woods", L"林" }, { L"Bay", L"湾" }, { L"Mines", L"矿场" }, { L"Fields", L"原野" }, { L"Pass", L"隘口" }, { L"Shore", L"海岸" }, { L"Ruins", L"遗迹" }, { L"Grove", L"树林" }, { L"Bridge", L"桥" }, { L"Spire", L"尖塔" }, { L"Fen", L"湿地" }, { L"Cove", L"小湾" }, { L"Hall", L"大厅" }, { L"Market", L"集市" }, { L"Camp", L"营地" }, { L"Gardens", L"花园" }, { L"Tower", L"塔" }, { L"Moor", L"荒原" }, { L"Lake", L"湖" } };

void AddMapNames (std::map<unsigned, std::map<unsigned, std::wstring>> & files, bool chinese) {
    static_assert(MISSIONS <= std::size(s_placeWords) * std::size(s_placeKinds));
    const unsigned c = chinese ? 1 : 0;
    for (unsigned id = 1; id < MISSIONS; ++id) {
        const uint32_t text = ConstMissionGetClientData(id).nameTextId;
        if (!text || text >= APP_STRING_COUNT)
            continue;
        const unsigned word = id % std::size(s_placeWords), kind = id / std::size(s_placeWords);
        files[text / APP_STRINGS_PER_FILE][text % APP_STRINGS_PER_FILE] = std::wstring(s_placeWords[word][c]) + (chinese ? L"" : L" ") + s_placeKinds[kind][c];
    }
}

// The store's address lists: the countries and states whose codes are
// real have their names; each made-up code (two capitals) is named by
// the first letter's syllable and the second's ending.
struct PlaceName {
    const wchar_t * code;
    const wchar_t * english;
    const wchar_t * chinese;
};
const PlaceName s_countryNames[] = { { L"CA", L"Canada", L"加拿大" }, { L"FR", L"France", L"法国" }, { L"DE", L"Germany", L"德国" }, { L"IT", L"Italy", L"意大利" }, { L"ES", L"Spain", L"西班牙" }, { L"GB", L"United Kingdom", L"英国" }, { L"US", L"United States", L"美国" }, { L"Ot", L"Other", L"其他" } };
const wchar_t * const s_countryStarts[][2] = { { L"Ar", L"阿" }, { L"Bel", L"贝" }, { L"Cor", L"科" }, { L"Dar", L"达" }, { L"El", L"埃" }, { L"Fen", L"芬" }, { L"Gal", L"加" }, { L"Hal", L"哈" }, { L"Ir", L"伊" }, { L"Jor", L"乔" }, { L"Kel", L"凯" }, { L"Lor", L"洛" }, { L"Mar", L"马" }, { L"Nor", L"诺" }, { L"Or", L"奥" }, { L"Pel", L"佩" }, { L"Quar", L"夸" }, { L"Ros", L"罗" }, { L"Sel", L"塞" }, { L"Tar", L"塔" }, { L"Ul", L"乌" }, { L"Val", L"瓦" }, { L"Wen", L"温" }, { L"Xan", L"赞" }, { L"Yor", L"约" }, { L"Zel", L"泽" } };
const wchar_t * const s_countryEnds[][2] = { { L"ania", L"尼亚" }, { L"ador", L"多尔" }, { L"esia", L"西亚" }, { L"onia", L"诺尼亚" }, { L"istan", L"斯坦" }, { L"mark", L"马克" }, { L"land", L"兰" }, { L"avia", L"维亚" }, { L"enia", L"内亚" }, { L"ovia", L"沃维亚" }, { L"uria", L"乌里亚" }, { L"eth", L"埃思" }, { L"ara", L"拉" }, { L"ica", L"利卡" }, { L"ona", L"奥纳" }, { L"ium", L"乌姆" }, { L"ova", L"奥瓦" }, { L"ia", L"亚" }, { L"ora", L"奥拉" }, { L"una", L"乌纳" }, { L"is", L"伊斯" }, { L"ay", L"艾" }, { L"ena", L"埃纳" }, { L"os", L"奥斯" }, { L"ur", L"乌尔" }, { L"yth", L"伊思" } };
const PlaceName s_stateNames[] = { { L"Ot", L"Other", L"其他" }, { L"AL", L"Alabama", L"阿拉巴马" }, { L"AK", L"Alaska", L"阿拉斯加" }, { L"AZ", L"Arizona", L"亚利桑那" }, { L"CA", L"California", L"加利福尼亚" }, { L"NY", L"New York", L"纽约" }, { L"TX", L"Texas", L"得克萨斯" }, { L"WA", L"Washington", L"华盛顿" } };
const wchar_t * const s_stateStarts[][2] = { { L"Ash", L"灰" }, { L"Birch", L"桦" }, { L"Cedar", L"杉" }, { L"Dun", L"丘" }, { L"Elm", L"榆" }, { L"Fair", L"美" }, { L"Glen", L"幽" }, { L"Hazel", L"榛" }, { L"Iron", L"铁" }, { L"Juniper", L"柏" }, { L"King", L"王" }, { L"Lake", L"湖" }, { L"Maple", L"枫" }, { L"New", L"新" }, { L"Oak", L"橡" }, { L"Pine", L"松" }, { L"Quarry", L"采" }, { L"River", L"河" }, { L"Stone", L"岩" }, { L"Thorn", L"棘" }, { L"Upland", L"高" }, { L"Vale", L"溪" }, { L"West", L"西" }, { L"Yarrow", L"蓍" }, { L"Cross", L"十" }, { L"Reed", L"苇" } };
const wchar_t * const s_stateEnds[][2] = { { L"field", L"田" }, { L"ford", L"渡" }, { L"ham", L"庄" }, { L"haven", L"湾" }, { L"hill", L"山" }, { L"land", L"原" }, { L"mere", L"泽" }, { L"mont", L"峰" }, { L"moor", L"沼" }, { L"port", L"港" }, { L"ridge", L"岭" }, { L"shire", L"郡" }, { L"stead", L"屯" }, { L"ton", L"镇" }, { L"vale", L"谷" }, { L"view", L"望" }, { L"wick", L"村" }, { L"wood", L"林" }, { L"bury", L"堡" }, { L"brook", L"溪" }, { L"dale", L"川" }, { L"gate", L"门" }, { L"holm", L"洲" }, { L"ley", L"坡" }, { L"marsh", L"滩" }, { L"side", L"畔" } };

template <size_t K, size_t N>
std::wstring PlaceNameOf (const wchar_t code[], const PlaceName (&known)[K], const wchar_t * const (&starts)[N][2], const wchar_t * const (&ends)[N][2], unsigned c) {
    for (const PlaceName & place : known) {
        if (code[0] == place.code[0] && code[1] == place.code[1])
            return c ? place.chinese : place.english;
    }
    const unsigned first = (unsigned)(code[0] - L'A'), second = (unsigned)(code[1] - L'A');
    if (first >= N || second >= N)
        return std::wstring(code);
    return std::wstring(starts[first][c]) + ends[second][c];
}

void AddAddressNames (std::map<unsigned, std::map<unsigned, std::wstring>> & files, bool chinese) {
    const unsigned c = chinese ? 1 : 0;
    for (unsigned i = 0; i < CONST_COUNTRIES; ++i) {
        const uint32_t text = ConstCountryGetName(i);
        files[text / APP_STRINGS_PER_FILE][text % APP_STRINGS_PER_FILE] = PlaceNameOf(ConstCountryGetCode(i), s_countryNames, s_countryStarts, s_countryEnds, c);
    }
    for (unsigned i = 0; i < CONST_STATES; ++i) {
        const uint32_t text = ConstStateGetName(i);
        files[text / APP_STRINGS_PER_FILE][text % APP_STRINGS_PER_FILE] = PlaceNameOf(ConstStateGetCode(i), s_stateNames, s_stateStarts, s_stateEnds, c);
    }
}

// The made-up attributes' and skills' names. An attribute is named by its
// profession's word and its place among the profession's five (the one of
// no profession has its own name); a skill by three words chosen by the
// digits of its id in base 16, so no two skills share a name.
const wchar_t * const s_attribWords[][2] = { { L"Blade", L"剑" }, { L"Bow", L"弓" }, { L"Hammer", L"锤" }, { L"Flame", L"火焰" }, { L"Tide", L"潮汐" }, { L"Stone", L"岩石" }, { L"Spirit", L"灵魂" }, { L"Shadow", L"暗影" }, { L"Song", L"歌谣" }, { L"Thorn", L"荆棘" } };
const wchar_t * const s_attribKinds[][2] = { { L"Mastery", L"精通" }, { L"Craft", L"技艺" }, { L"Lore", L"学识" }, { L"Ward", L"守护" }, { L"Might", L"力量" } };
const wchar_t * const s_attribOfNone[2] = { L"Fortune", L"运势" };
const wchar_t * const s_skillManners[][2] = { { L"Swift", L"迅捷" }, { L"Bright", L"明亮" }, { L"Silent", L"寂静" }, { L"Fierce", L"猛烈" }, { L"Hidden", L"隐秘" }, { L"Grim", L"冷酷" }, { L"Steady", L"沉稳" }, { L"Wild", L"狂野" }, { L"Ancient", L"古老" }, { L"Hollow", L"空灵" }, { L"Burning", L"燃烧" }, { L"Frozen", L"冰封" }, { L"Keen", L"锐利" }, { L"Iron", L"钢铁" }, { L"Gentle", L"温和" }, { L"Rising", L"升腾" } };
const wchar_t * const s_skillElements[][2] = { { L"Flame", L"火焰" }, { L"Frost", L"寒霜" }, { L"Storm", L"风暴" }, { L"Stone", L"岩石" }, { L"Tide", L"潮汐" }, { L"Thorn", L"荆棘" }, { L"Shadow", L"暗影" }, { L"Light", L"光芒" }, { L"Wind", L"疾风" }, { L"Blood", L"鲜血" }, { L"Ember", L"余烬" }, { L"Spirit", L"灵魂" }, { L"Steel", L"钢刃" }, { L"Moon", L"月亮" }, { L"Sun", L"太阳" }, { L"Ash", L"灰烬" } };
const wchar_t * const s_skillActs[][2] = { { L"Strike", L"打击" }, { L"Ward", L"守护" }, { L"Call", L"召唤" }, { L"Burst", L"爆发" }, { L"Mark", L"印记" }, { L"Veil", L"帷幕" }, { L"Surge", L"涌动" }, { L"Bond", L"羁绊" }, { L"Hex", L"咒术" }, { L"Chant", L"吟唱" }, { L"Step", L"步法" }, { L"Shot", L"射击" }, { L"Roar", L"咆哮" }, { L"Mend", L"治愈" }, { L"Bane", L"祸害" }, { L"Rite", L"仪式" } };

// Whether a made-up table's text id is free: false, with a line on
// stderr, for an id past the program's strings or one another text already
// holds (an id means one thing). AddMadeUp writes the text there.
bool Unclaimed (std::map<unsigned, std::map<unsigned, std::wstring>> & files, uint32_t id, const char what[]) {
    if (id >= APP_STRING_COUNT || files[id / APP_STRINGS_PER_FILE].count(id % APP_STRINGS_PER_FILE)) {
        fprintf(stderr, "dataset: the %s's text id %u is %s\n", what, id, id >= APP_STRING_COUNT ? "past the program's strings" : "another text's");
        return false;
    }
    return true;
}

bool AddMadeUp (std::map<unsigned, std::map<unsigned, std::wstring>> & files, uint32_t id, const std::wstring & text, const char what[]) {
    if (!Unclaimed(files, id, what))
        return false;
    files[id / APP_STRINGS_PER_FILE][id % APP_STRINGS_PER_FILE] = text;
    return true;
}

bool AddAttributeAndSkillNames (std::map<unsigned, std::map<unsigned, std::wstring>> & files, bool chinese) {
    static_assert(CHAR_ATTRIBS - 1 == std::size(s_attribWords) * std::size(s_attribKinds));
    static_assert(SKILLS <= std::size(s_skillManners) * std::size(s_skillElements) * std::size(s_skillActs));
    const unsigned c = chinese ? 1 : 0;
    const std::wstring space = chinese ? L"" : L" ";
    bool ok = true;
    for (unsigned a = 0; a < CHAR_ATTRIBS; ++a) {
        const unsigned kinds = std::size(s_attribKinds);
        const std::wstring name = a + 1 < CHAR_ATTRIBS ? s_attribWords[a / kinds][c] + space + s_attribKinds[a % kinds][c] : s_attribOfNone[c];
        ok = AddMadeUp(files, ConstAttribGetName(a), name, "attribute") && ok;
    }
    for (unsigned id = 1; id < SKILLS; ++id) {
        const unsigned n = std::size(s_skillManners);
        const std::wstring name = s_skillManners[id % n][c] + space + s_skillElements[id / n % n][c] + space + s_skillActs[id / n / n][c];
        const SkillData & row = ConstSkillGetData(id);
        ok = AddMadeUp(files, row.NameText(), name, "skill") && ok;
        // The texts the data set leaves to come claim their ids as well.
        ok = Unclaimed(files, row.ConciseText(), "skill's concise description") && Unclaimed(files, row.DescriptionText(), "skill's description") && ok;
    }
    for (unsigned a = 0; a < CHAR_ATTRIBS; ++a)
        ok = Unclaimed(files, ConstAttribGetDescription(a), "attribute's description") && ok;
    return ok;
}

// Every string file of the language that holds a text: APP_STRINGS_PER_FILE
// plain records, the empty text where the table has none.
// The texts of a language by string file and record; false for a text id
// past the program's strings.
using StringFiles = std::map<unsigned, std::map<unsigned, std::wstring>>;
bool GatherStrings (StringFiles & files, bool chinese) {
    AddStoreTexts(files, chinese);
    AddMapNames(files, chinese);
    AddAddressNames(files, chinese);
    for (const TextRow & row : s_texts) {
        if (row.id >= APP_STRING_COUNT) {
            fwprintf(stderr, L"dataset: text id %u is past the program's %u strings\n", row.id, APP_STRING_COUNT);
            return false;
        }
        files[row.id / APP_STRINGS_PER_FILE][row.id % APP_STRINGS_PER_FILE] = chinese ? row.chinese : row.english;
    }
    return AddAttributeAndSkillNames(files, chinese);
}

bool WriteStrings (const wchar_t folder[], unsigned language, bool chinese) {
    StringFiles files;
    if (!GatherStrings(files, chinese))
        return false;
    for (const auto & [index, texts] : files) {
        std::string data;
        for (unsigned record = 0; record < APP_STRINGS_PER_FILE; ++record) {
            const auto found = texts.find(record);
            data += TextWriterPlain(found == texts.end() ? std::wstring() : found->second);
        }
        if (!DsWriteFile(folder, AppStringFileId(language, index), data))
            return false;
    }
    return true;
}

// A text's UTF-16 bytes, low byte first.
std::vector<uint8_t> Utf16Bytes (const std::wstring & text) {
    std::vector<uint8_t> bytes;
    for (const wchar_t c : text) {
        bytes.push_back((uint8_t)(c & 0xFF));
        bytes.push_back((uint8_t)((c >> 8) & 0xFF));
    }
    return bytes;
}

// The licence a territory's players accept, in UTF-16 with its byte order
// mark: the Chinese one for the Chinese players, the English one for every
// other language. Paragraphs end in a line break each.
std::wstring LicenceText (unsigned territory, bool chinese) {
    if (chinese)
        return L"\uFEFF"
               L"本地世界使用协议（第 " +
            std::to_wstring(ConstEulaGet(territory)->version) +
            L" 版）\r\n\r\n"
            L"这个世界运行在你自己的电脑上，只供试玩与测试。账户、角色和物品都是虚构的，没有任何价值，也可能随时被清除。\r\n\r\n"
            L"请友善对待其他玩家：不要在聊天中冒犯他人，不要冒充他人，也不要利用程序的错误。\r\n\r\n"
            L"程序按原样提供，不附带任何保证。点击“我接受”即表示你同意以上条款；点击“我拒绝”将退出登录。\r\n";
    return L"\uFEFF"
           L"Local realm licence, version " +
        std::to_wstring(ConstEulaGet(territory)->version) +
        L"\r\n\r\n"
        L"This realm runs on your own computer, for trying the game out and for testing it. Its accounts, characters and items are made up, are worth nothing and may be wiped at any time.\r\n\r\n"
        L"Be kind to the other players: do not insult anyone in chat, do not pretend to be someone else, and do not make use of the program's faults.\r\n\r\n"
        L"The program comes as it is, without any warranty. Choose I accept to agree to these terms; I decline logs you out.\r\n";
}

// The announcements of the login screen (a profile in UTF-16 with its byte
// order mark): one for the English players and one for the Chinese.
std::string Announcements () {
    const std::wstring text = L"\uFEFF"
                              L"[Welcome]\r\n"
                              L"exact=LangEnglish\r\n"
                              L"header=\"Welcome to the local realm\"\r\n"
                              L"text=\"This realm runs on your own computer: its accounts are the made-up ones of the accounts file, and what your characters do is kept beside the data set.\"\r\n"
                              L"[WelcomeChinese]\r\n"
                              L"exact=LangCHS\r\n"
                              L"header=\"欢迎来到本地世界\"\r\n"
                              L"text=\"这个世界运行在你自己的电脑上：账户是账户文件中虚构的账户，角色的进度保存在数据集旁边。\"\r\n";
    std::string bytes;
    for (const wchar_t c : text) {
        bytes += (char)(c & 0xFF);
        bytes += (char)((c >> 8) & 0xFF);
    }
    return bytes;
}

} // namespace

bool DsWriteFile (const wchar_t folder[], FileId id, const void * data, size_t bytes) {
    wchar_t path[1024];
    swprintf(path, 1024, L"%ls\\%08x", folder, id);
    FILE * f = _wfopen(path, L"wb");
    bool written = false;
    if (f) {
        written = fwrite(data, 1, bytes, f) == bytes;
        written = !fclose(f) && written;
    }
    if (!written)
        fwprintf(stderr, L"dataset: cannot write %ls\n", path);
    return written;
}

bool DsWriteInterface (const wchar_t folder[]) {
    if (!WriteStrings(folder, LANGUAGE_ENGLISH, false) || !WriteStrings(folder, LANGUAGE_CHINESE_SIMPLIFIED, true))
        return false;
    const std::string forms = FormFile();
    if (!DsWriteFile(folder, APP_FORMS_FILE_ID, forms.data(), forms.size()))
        return false;
    const auto write = [folder] (FileId id, const std::vector<uint8_t> & data) { return DsWriteFile(folder, id, data); };
    return DsWriteArt(write) && DsWriteStoreBackdrops(write) && DsWriteStoreProducts(write) && DsWritePregameStage(write);
}

bool DsStoreInstalledFiles (const wchar_t archivePath[]) {
    int error = FILE_SUCCESS;
    HArchive archive = ArchiveOpen(archivePath, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        fwprintf(stderr, L"dataset: cannot open the archive %ls (error %d)\n", archivePath, error);
        return false;
    }
    const auto store = [archive] (FileId id, const std::vector<uint8_t> & data) {
        int openError = FILE_SUCCESS;
        HFile f = FileOpenIdStream(archive, id, 0, FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, &openError);
        const bool written = f && FileWrite(f, data.data(), (unsigned)data.size());
        const bool closed = f && FileClose(f);
        if (!written || !closed)
            fwprintf(stderr, L"dataset: cannot store file %08x in the archive (error %d)\n", id, openError);
        return written && closed;
    };
    // The interface's string files and forms come from the file server: a
    // copy fetched from an older data set is dropped, to be fetched anew.
    bool ok = true;
    for (const auto & [language, chinese] : { std::pair{ LANGUAGE_ENGLISH, false }, std::pair{ LANGUAGE_CHINESE_SIMPLIFIED, true } }) {
        StringFiles files;
        ok = GatherStrings(files, chinese) && ok;
        for (const auto & entry : files)
            (void)ArchiveDeleteFile(archive, AppStringFileId(language, entry.first));
    }
    (void)ArchiveDeleteFile(archive, APP_FORMS_FILE_ID);
    // So are the world's files (the maps, the props' models and textures,
    // the sounds) and the characters' data files the file server serves: a
    // file id's content never changes for the program, which keeps what it
    // fetched, so an older data set's copy stayed in use after the data set
    // changed (the old map and its rock). Those stored below are written
    // again.
    for (const DsFile & f : DsWorldFiles())
        (void)ArchiveDeleteFile(archive, f.id);
    for (const DsSignal & s : DsWorldSignals())
        (void)ArchiveDeleteFile(archive, s.id);
    for (const DsFile & f : DsAppearanceFiles())
        (void)ArchiveDeleteFile(archive, f.id);
    ok = DsWriteArt(store) && ok;
    ok = DsWriteStoreBackdrops(store) && ok;
    ok = DsWritePregameStage(store) && ok;
    const std::string announcements = Announcements();
    ok = store(ACT_MOTD_DATA_FILE, std::vector<uint8_t>(announcements.begin(), announcements.end())) && ok;
    // Every territory's licence in every language, for the licence dialog.
    for (unsigned territory = 0; territory < CONST_EULA_TERRITORIES; ++territory) {
        const ConstEula & row = *ConstEulaGet(territory);
        if (!row.version)
            continue;
        for (unsigned language = 0; language < CONST_EULA_LANGUAGES; ++language)
            ok = store(row.fileIds[language], Utf16Bytes(LicenceText(territory, language == LANGUAGE_CHINESE_SIMPLIFIED))) && ok;
    }
    // The characters' files only: not the composite data file (fetched at
    // start) nor the environment's cube, which the maps bring.
    for (const DsFile & f : DsAppearanceFiles()) {
        if (f.id != COMPOSITE_DATA_FILE && f.id != DS_CUBE_FILE)
            ok = store(f.id, f.bytes) && ok;
    }
    for (const DsFile & f : DsInstalledWorldFiles())
        ok = store(f.id, f.bytes) && ok;
    HandleClose(archive);
    return ok;
}
