// The template list on the interface's context: a folder tree of skill
// templates on a scratch folder, browsed, sorted, marked and kept current
// by the store's broadcasts.
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/textshowtest.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missionlocal.h"

#include <string>
#include <vector>

namespace {

using templatestest::AttribOf;
using templatestest::SkillOf;

// Any agent id but 0 will do here, because a null SET_AGENT message means that the list has no
// target.
constexpr unsigned PLAYER = 7;

// Builds the text of a template file. Slot 0 holds a skill of the primary profession and slot 1
// one of the secondary, so Code(1, 4) needs both professions while Code(1) leaves slot 1 at zero
// and needs only the first.
std::string Code (unsigned primary, unsigned secondary = 0) {
    AccountTemplateDataSkill r = {};
    r.profPrimary = primary;
    r.profSecondary = secondary;
    r.skill[0] = SkillOf(primary);
    if (secondary)
        r.skill[1] = SkillOf(secondary);
    TArray<wchar_t> code;
    AccountTemplateEncodeSkill(r, &code);
    // The encoder's count includes the terminating null, which must not reach the file, hence the
    // minus one. Each wide character is narrowed to one byte, which keeps its value only while the
    // code is plain ASCII.
    return std::string(code.Ptr(), code.Ptr() + code.Count() - 1);
}

// Puts a small template tree on disk, points the store at it and gives PLAYER a fixed profession.
// The helpers talk to the list only through messages, and a test calls them inside In. An entry is
// addressed by one number throughout, id * 2 + isTemplate: template 5 is 11, folder 5 is 10 and
// the parent entry is 0.
class TemplateList : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        m_dir = TestMakeScratchDir(L"tlist");
        const std::wstring skills = m_dir + L"\\Templates\\Skills";
        // Parents come before their children, since CreateDirectoryW makes only the last part of a
        // path.
        for (const wchar_t * d : { L"\\Templates", L"\\Templates\\Skills", L"\\Templates\\Skills\\Team", L"\\Templates\\Skills\\Team\\Deep" })
            CreateDirectoryW((m_dir + d).c_str(), nullptr);
        // The two numbers tell natural order from plain text order: compared character by
        // character, "Build 10" would come before "Build 2".
        Write(L"Build 10", Code(1));
        Write(L"Build 2", Code(1));
        Write(L"Warrior", Code(2)); // another profession
        Write(L"Noise", "noise"); // not a code
        Write(L"Team\\Inner", Code(1));
        Write(L"Team\\Deep\\X", Code(1));
        In([&] {
            AccountCliTemplateSetUserDataPathForTest(m_dir.c_str());
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            // With primary 1 and no secondary, the Code(1) files are usable and the Code(2) file
            // is grey.
            CharCliAgentSetProfessions(PLAYER, 1, 0);
            // No secondary profession is unlocked at the start; a test that needs one sets its bit
            // itself.
            CharCliAgentSetSecondaryProfMask(PLAYER, 0);
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->missionId = 1;
            MissionCliContext()->playerFlags = 0;
        });
    }
    // The store is turned away from the scratch folder, and the agent released, before the folder
    // is removed as the last step.
    void TearDown () override {
        In([] {
            AccountCliTemplateSetUserDataPathForTest(nullptr);
            CharCliBuildReset();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
        TestRemoveTree(m_dir);
    }
    // The name is relative to the Skills folder and has no extension. A subfolder in it must exist
    // already, as CreateFileW makes no directories, and a file of the same name is replaced. The
    // text is written as it is, without a terminator.
    void Write (const std::wstring & name, const std::string & text) {
        // The share mode of 0 keeps others from opening the file while the handle is open, so the
        // store can read it only after the CloseHandle below.
        HANDLE h = CreateFileW((m_dir + L"\\Templates\\Skills\\" + name + L".txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote;
        WriteFile(h, text.data(), (DWORD)text.size(), &wrote, nullptr);
        CloseHandle(h);
    }
    // Makes a list under the root frame. The agent and the type travel as numbers inside the
    // message pointer, not as addresses. Two lists open at once need different ids, as in the test
    // that uses 40 and 41.
    static FrameId Make (uint32_t agent, int32_t id = 40) {
        const FrameId f = FrameCreate(UiGetRootFrame(), 0, id, TemplatesListProc, nullptr, nullptr);
        FrameSendMessage(f, TEMPLATES_LIST_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
        // The type comes after the agent, so that the target is already known when the list gets a
        // type to show.
        FrameSendMessage(f, TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)ACCOUNT_TEMPLATE_TYPE_SKILL), nullptr);
        return f;
    }
    // The entries are not direct children of the list: they sit on the page of its scroll view, so
    // each lookup asks the view for that page first.
    static FrameId Items (FrameId f) {
        FrameId page = 0;
        FrameSendMessage(FrameGetChild(f, TEMPLATES_LIST_CHILD_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
        return page;
    }
    // The entries' names in list order, a grey one marked with "~".
    static std::vector<std::wstring> Shown (FrameId f) {
        std::vector<std::wstring> names;
        const FrameId items = Items(f);
        // Starts at -1 and not 0, because 0 is the code of the parent entry "..". Any negative
        // value asks for the first item; after that each call takes the last code and overwrites
        // it with that of the item it found.
        for (int32_t code = -1;;) {
            FrameId item = 0;
            CtlFrameListGetItem(items, code < 0 ? CTL_FRAMELIST_REL_FIRST : CTL_FRAMELIST_REL_AFTER, code, &item, &code);
            // A frame id still at 0 means that there was no further item, which is the only way
            // out of the loop.
            if (!item)
                break;
            uint32_t folder = 0, value = 0;
            const wchar_t * sort = L"";
            FrameSendMessage(item, TEMPLATES_ENTRY_MSG_IS_FOLDER, nullptr, &folder);
            FrameSendMessage(item, TEMPLATES_ENTRY_MSG_GET_VALUE, nullptr, &value);
            FrameSendMessage(item, TEMPLATES_ENTRY_MSG_GET_SORT_TEXT, nullptr, &sort);
            // A nonzero value marks a template the target can't use. It is ignored for folders, so
            // "\Team" never gets the "~", while the Code(2) file comes out as "~Warrior".
            names.push_back((!folder && value ? L"~" : L"") + std::wstring(sort));
        }
        return names;
    }
    static TemplatesListSelection Selection (FrameId f) {
        // The 9s are values the tests never expect, so a message that nobody answers can't pass
        // for "nothing selected" (0, 1) or for the parent entry (0, 0).
        TemplatesListSelection s = { 9, 9 };
        FrameSendMessage(f, TEMPLATES_LIST_MSG_GET_SELECTION, nullptr, &s);
        return s;
    }
    // A template is (id, 1), a folder (id, 0) and the parent entry (0, 0). The cast is needed only
    // because a message takes a pointer that isn't const.
    static void Select (FrameId f, uint32_t id, uint32_t isTemplate) {
        const TemplatesListSelection s = { id, isTemplate };
        FrameSendMessage(f, TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection *>(&s), nullptr);
    }
    // The path is relative to the Skills folder and ends in a backslash: "\" at the top, "\Team\"
    // one level down.
    static std::wstring Path (FrameId f) {
        wchar_t path[TEMPLATES_NAME_CHARS];
        FrameSendMessage(f, TEMPLATES_LIST_MSG_GET_PATH, path, nullptr);
        return path;
    }
    // A template of the top folder by its whole name.
    static unsigned IdOf (const wchar_t fullName[]) {
        // The id is the cursor of the walk as well as its result: it starts at 0 and each call
        // moves it to the next template. Full names begin with a backslash, so callers ask for
        // "\Build 2".
        for (unsigned id = 0; AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, L"\\", &id);)
            if (std::wstring(AccountCliTemplateGetFullName(id)) == fullName)
                return id;
        // No template has been found. As an id, 0 stands for no template, so a misspelt name
        // selects nothing.
        return 0;
    }
    // Finds a folder among the entries on show, so it must be one that lies directly in the folder
    // the list is in. Its sort text is the whole path, "\Team\Deep" and not "Deep".
    static unsigned FolderOf (FrameId f, const wchar_t relative[]) {
        // Folder codes are the even ones. The walk begins at 2 to pass over the parent entry at 0
        // and ends at 126, so it covers the folder ids 1 to 63; a match at code 6 returns 3.
        for (unsigned code = 2; code < 128; code += 2)
            if (const FrameId item = CtlFrameListGetItemFrameId(Items(f), (int32_t)code)) {
                const wchar_t * sort = L"";
                FrameSendMessage(item, TEMPLATES_ENTRY_MSG_GET_SORT_TEXT, nullptr, &sort);
                if (std::wstring(sort) == relative)
                    return code / 2;
            }
        return 0;
    }
    std::wstring m_dir;
};

TEST_F(TemplateList, BrowsesTheTreeFoldersFirstInNaturalOrder) {
    In([] {
        const FrameId f = Make(PLAYER);
        // No parent entry in the top folder; the usable templates before the
        // grey ones (another profession, not a code).
        EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"\\Team", L"Build 2", L"Build 10", L"~Noise", L"~Warrior" }));
        EXPECT_EQ(Path(f), L"\\");
        EXPECT_EQ(Selection(f).id, 0u);
        EXPECT_EQ(Selection(f).isTemplate, 1u);

        // Into Team and on into Team\Deep: nothing selected in either.
        Select(f, FolderOf(f, L"\\Team"), 0);
        EXPECT_EQ(Selection(f).isTemplate, 0u);
        // OPEN acts on the current selection, so the folder has to be selected first.
        FrameSendMessage(f, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
        EXPECT_EQ(Path(f), L"\\Team\\");
        EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"..", L"\\Team\\Deep", L"Inner" }));
        // The path line is shown in text style 3 and names the folder.
        const FrameId path = FrameGetChild(f, TEMPLATES_LIST_CHILD_PATH);
        EXPECT_TRUE(FrameIsShown(path));
        EXPECT_EQ(FrameGetTextStyle(path), 3u);
        TArray<wchar_t> line;
        CtlTextGetCodedText(path, &line);
        ASSERT_TRUE(line.Count());
        const std::wstring shown = texttest::Show(line.Ptr());
        // The closing parenthesis fixes the end of the path: the text of a deeper folder such as
        // "\Team\Deep\" would not match.
        EXPECT_NE(shown.find(L"\\Team\\)"), std::wstring::npos) << shown;
        EXPECT_EQ(Selection(f).id, 0u);
        EXPECT_EQ(Selection(f).isTemplate, 1u);
        Select(f, FolderOf(f, L"\\Team\\Deep"), 0);
        FrameSendMessage(f, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
        EXPECT_EQ(Path(f), L"\\Team\\Deep\\");
        EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"..", L"X" }));

        // Up into Team: its parent entry stays selected; up into the top
        // folder: nothing is.
        Select(f, 0, 0);
        FrameSendMessage(f, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
        EXPECT_EQ(Path(f), L"\\Team\\");
        EXPECT_EQ(Selection(f).id, 0u);
        EXPECT_EQ(Selection(f).isTemplate, 0u);
        // No new Select is needed before this second step up, because the parent entry is still
        // selected from the step before.
        FrameSendMessage(f, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
        EXPECT_EQ(Path(f), L"\\");
        EXPECT_EQ(Selection(f).isTemplate, 1u);
        // Selecting the parent entry in the top folder clears the selection.
        Select(f, IdOf(L"\\Build 2"), 1);
        EXPECT_EQ(Selection(f).id, IdOf(L"\\Build 2"));
        Select(f, 0, 0);
        EXPECT_EQ(Selection(f).id, 0u);
        EXPECT_EQ(Selection(f).isTemplate, 1u);

        // Without a target nothing is grey; type 2 empties the list.
        FrameSendMessage(f, TEMPLATES_LIST_MSG_SET_AGENT, nullptr, nullptr);
        // The two names that were grey now sort with the others by name alone, although "Noise" is
        // still not a code.
        EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"\\Team", L"Build 2", L"Build 10", L"Noise", L"Warrior" }));
        // ACCOUNT_TEMPLATE_TYPES is the number of types, one past the last valid one, and so
        // stands for no type.
        FrameSendMessage(f, TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)ACCOUNT_TEMPLATE_TYPES), nullptr);
        EXPECT_TRUE(Shown(f).empty());
        FrameDestroy(f);
    });
}

TEST_F(TemplateList, AnUnlockedSecondaryProfessionMovesTheTemplateUp) {
    // Primary 1 suits the player but secondary 4 does not yet, so the template starts among the
    // grey ones.
    Write(L"Dual", Code(1, 4));
    In([] {
        const FrameId f = Make(PLAYER);
        EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"\\Team", L"Build 2", L"Build 10", L"~Dual", L"~Noise", L"~Warrior" }));
        // Bit n stands for profession n, here 1 << 4 = 16. The player's secondary profession
        // itself stays 0: having it unlocked is enough. No message goes to the list, which must
        // pick up the change by itself.
        CharCliAgentSetSecondaryProfMask(PLAYER, 1u << 4);
        EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"\\Team", L"Build 2", L"Build 10", L"Dual", L"~Noise", L"~Warrior" }));
        FrameDestroy(f);
    });
}

TEST_F(TemplateList, SavesDeletesAndRescansReachEveryOpenList) {
    In([] {
        const FrameId a = Make(PLAYER, 40), b = Make(PLAYER, 41);
        AccountTemplateDataSkill r = {};
        // Only the primary profession is set. A template without a single skill can still be
        // saved, and it isn't grey for a target of that profession.
        r.profPrimary = 1;
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        // A new template shows only in the folder it lies in.
        ASSERT_TRUE(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Build 3", r, &error));
        // Saved into a subfolder, so neither list, both at the top, may show it.
        ASSERT_TRUE(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Team\\Later", r, &error));
        for (FrameId f : { a, b })
            EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"\\Team", L"Build 2", L"Build 3", L"Build 10", L"~Noise", L"~Warrior" }));
        // The store assigns the id, so it is looked up by name after the save.
        const unsigned build3 = IdOf(L"\\Build 3");
        Select(a, build3, 1);
        // One deletion has two effects to check: the list that had the template selected drops its
        // selection, and the other list loses the entry.
        ASSERT_TRUE(AccountCliTemplateDelete(build3, &error));
        EXPECT_EQ(Selection(a).id, 0u);
        EXPECT_EQ(Shown(b), (std::vector<std::wstring>{ L"\\Team", L"Build 2", L"Build 10", L"~Noise", L"~Warrior" }));
        // A rescan by one list gives both new ids; a selected template of the
        // other is gone with its old id.
        Select(b, IdOf(L"\\Build 2"), 1);
        FrameSendMessage(a, TEMPLATES_LIST_MSG_RESCAN, nullptr, nullptr);
        EXPECT_EQ(Selection(b).id, 0u);
        for (FrameId f : { a, b }) {
            EXPECT_EQ(Shown(f), (std::vector<std::wstring>{ L"\\Team", L"Build 2", L"Build 10", L"~Noise", L"~Warrior" }));
            // The wait child must be gone from both lists by the time the RESCAN message has
            // returned.
            EXPECT_FALSE(FrameGetChild(f, TEMPLATES_LIST_CHILD_WAIT));
        }
        FrameDestroy(a);
        FrameDestroy(b);
    });
}

// What the list tells its owner, by a double-click on an entry and by
// selections.
TEST_F(TemplateList, NotifiesItsOwner) {
    // Static, because the owner's lambda has to convert to a plain function pointer and so can't
    // capture anything. For the same reason it must be cleared, or a repeated run would start with
    // old notes.
    static std::vector<std::pair<uint32_t, uint32_t>> s_notes;
    s_notes.clear();
    In([] {
        const FrameId owner = FrameCreate(
            UiGetRootFrame(), 0, 42, [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                // Lets only the notifications from FRAME_NOTIFY_EX upward through, so the frame
                // system's own ones stay out of the notes. The message is read as a FrameNotify
                // only once its id has been checked.
                if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= FRAME_NOTIFY_EX) {
                    const auto * n = static_cast<const FrameNotify *>(msg);
                    const auto * s = static_cast<const TemplatesListSelection *>(n->param);
                    // SELECTED carries a structure, which is folded into the entry code here; the
                    // other notifications carry a plain number. Selecting template 5 is noted as
                    // 11 and folder 5 as 10.
                    s_notes.push_back({ n->notifyId, n->notifyId == TEMPLATES_LIST_NOTIFY_SELECTED && s ? s->id * 2 + s->isTemplate : n->value });
                    return 0;
                }
                return FrameDefProc(hdr, msg, result);
            },
            nullptr, nullptr);
        const FrameId f = FrameCreate(owner, 0, 0, TemplatesListProc, nullptr, nullptr);
        FrameSendMessage(f, TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)ACCOUNT_TEMPLATE_TYPE_SKILL), nullptr);
        const unsigned build = IdOf(L"\\Build 2"), team = FolderOf(f, L"\\Team");
        Select(f, build, 1);
        Select(f, team, 0);
        using Notes = std::vector<std::pair<uint32_t, uint32_t>>;
        // The first selection has nothing to replace and sends no LOST. The second gives up the
        // template first, and LOST then names it by its bare id, not by its entry code.
        EXPECT_EQ(s_notes, (Notes{ { TEMPLATES_LIST_NOTIFY_SELECTED, build * 2 + 1 }, { TEMPLATES_LIST_NOTIFY_LOST, build }, { TEMPLATES_LIST_NOTIFY_SELECTED, team * 2 } }));
        s_notes.clear();
        // Sent in the entry's name, so it takes the same way through the list as a real
        // double-click.
        FrameNotifyParent(CtlFrameListGetItemFrameId(Items(f), (int32_t)(build * 2 + 1)), TEMPLATES_ENTRY_NOTIFY_DOUBLE_CLICK, 0, nullptr);
        EXPECT_EQ(s_notes, (Notes{ { TEMPLATES_LIST_NOTIFY_DOUBLE_CLICK, build * 2 + 1 } }));
        s_notes.clear();
        // A double-clicked folder is entered.
        FrameNotifyParent(CtlFrameListGetItemFrameId(Items(f), (int32_t)(team * 2)), TEMPLATES_ENTRY_NOTIFY_DOUBLE_CLICK, 0, nullptr);
        EXPECT_EQ(Path(f), L"\\Team\\");
        ASSERT_FALSE(s_notes.empty());
        // Entering a folder ends with a LOST of 0, as no template was selected. Only the last note
        // is compared; others may come before it.
        EXPECT_EQ(s_notes.back(), (std::pair<uint32_t, uint32_t>{ TEMPLATES_LIST_NOTIFY_LOST, 0 }));
        FrameDestroy(owner);
    });
}

} // namespace
