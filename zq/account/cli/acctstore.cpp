// The local template store: folder and template records scanned from the
// user-data folder, each template's data read from its file on first use.
#include "zq/account/cli/accountcli.h"

#include "base/os/win32/install/install.h"
#include "base/os/win32/osfile.h"
#include "base/os/win32/oswin.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"

#include <string>
#include <vector>

namespace {

// Keeps one list of folders and one of templates for both types, mirrors them to text files and
// announces template changes by frame messages. A load scans names only; ReadData decodes a file
// when its record is first asked for. Save, delete and rename touch the disk first and the lists
// after, so a failed file operation leaves the lists as they were. Records are known by nonzero
// ids, and 0 stands for none or for the start of a walk. Pointers into the lists hold only until a
// list changes.
constexpr unsigned STATE_NOT_LOADED = 0;
constexpr unsigned STATE_LOADING = 1;
constexpr unsigned STATE_READY = 2;

// A template file is its code and nothing else; anything longer is not a
// code and is not read whole.
constexpr unsigned MAX_FILE_BYTES = 4096;

// Indexed by type, so the order must match the ACCOUNT_TEMPLATE_TYPE_ values. There is no trailing
// backslash because the stored names begin with one.
const wchar_t * const s_typeFolders[ACCOUNT_TEMPLATE_TYPES] = { L"Templates\\Skills", L"Templates\\Equipment" };

struct Folder {
    unsigned id;
    unsigned type;
    std::wstring path; // "\Team"
};

// The name and file can differ: "\Team\My.Build.txt" on disk gets the name "\Team\MyBuild", so the
// file must be opened by its own spelling. Only the data member that matches type is filled from
// the file, and it counts only once read is true.
struct Template {
    unsigned id;
    unsigned type;
    std::wstring name; // "\Team\Build", cleaned
    std::wstring file; // "\Team\Build.txt" as it lies on disk
    bool read = false;
    AccountTemplateDataSkill skill = {};
    AccountTemplateDataEquip equip = {};
};

struct Store {
    unsigned state[ACCOUNT_TEMPLATE_TYPES] = {};
    std::vector<Folder> folders;
    std::vector<Template> templates;
    // Unloading does not reset the counters, so an id kept from before an unload does not turn up
    // on a different template after the next load.
    unsigned nextFolderId = 0;
    unsigned nextTemplateId = 0;
    // Kept apart from testPath because an empty test path is a setting of its own: it leaves the
    // store with no folder.
    bool haveTestPath = false;
    std::wstring testPath;
};

Store & S () {
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialization.
    static Store s_store;
    return s_store;
}

unsigned NewId (unsigned * counter) {
    // The first id is 1. When the counter wraps to 0 it is stepped once more, as 0 means no
    // record.
    if (++*counter == 0)
        ++*counter;
    return *counter;
}

// The pointer goes into the vector, so adding or removing a template can leave it dangling.
Template * FindTemplate (unsigned id) {
    for (Template & t : S().templates)
        if (id && t.id == id)
            return &t;
    return nullptr;
}

// Ignores case as Windows file names do, so "\Team\Build" and "\team\build" are one template.
Template * FindByName (unsigned type, const std::wstring & name) {
    for (Template & t : S().templates)
        if (t.type == type && !StrCmpI(t.name.c_str(), name.c_str()))
            return &t;
    return nullptr;
}

// Counts one type alone, so the folder and template limits apply to each type separately.
unsigned CountOf (unsigned type, bool folders) {
    unsigned n = 0;
    if (folders) {
        for (const Folder & f : S().folders)
            n += f.type == type;
    } else {
        for (const Template & t : S().templates)
            n += t.type == type;
    }
    return n;
}

void Broadcast (uint32_t msgId, uint32_t value) {
    // The message data is this local, so its address is good only until the function returns.
    uint32_t record = value;
    FrameBroadcast(msgId, &record, nullptr);
}

// Gives the type's root folder without a trailing backslash, or an empty path and false for an
// unknown type, no user-data path or a result too long. It does not check that the folder exists.
bool TypeFolder (unsigned type, std::wstring * path) {
    path->clear();
    if (type >= ACCOUNT_TEMPLATE_TYPES)
        return false;
    std::wstring root;
    if (S().haveTestPath) {
        root = S().testPath;
    } else {
        wchar_t userData[ACCOUNT_TEMPLATE_PATH_CHARS];
        InstallGetUserDataPath(userData, ACCOUNT_TEMPLATE_PATH_CHARS);
        root = userData;
    }
    if (root.empty())
        return false;
    if (root.back() != L'\\' && root.back() != L'/')
        root += L'\\';
    root += s_typeFolders[type];
    // The limit counts the terminator, so a path of exactly that many characters is already too
    // long.
    if (root.size() >= ACCOUNT_TEMPLATE_PATH_CHARS)
        return false;
    *path = root;
    return true;
}

bool IsDeviceName (const std::wstring & segment) {
    static const wchar_t * const s_devices[] = { L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$" };
    // Windows takes "NUL.txt" and "NUL " for the device too, so only the part before the first
    // dot, without trailing spaces, is compared.
    std::wstring base = segment.substr(0, segment.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (const wchar_t * device : s_devices)
        if (!StrCmpI(base.c_str(), device))
            return true;
    // Covers COM1 to COM9 and LPT1 to LPT9. "COM10" has five characters and is an ordinary name.
    if (base.size() == 4 && (!StrCmpI(base.c_str(), L"COM", 3) || !StrCmpI(base.c_str(), L"LPT", 3)) && base[3] >= L'1' && base[3] <= L'9')
        return true;
    return false;
}

// A cleaned name as a store name: "\" and its segments, empty ones
// collapsed; false for a name without segments or with a device name.
bool StoreName (const wchar_t cleaned[], std::wstring * name, bool * device) {
    name->clear();
    *device = false;
    std::wstring segment;
    for (const wchar_t * p = cleaned;; ++p) {
        // The terminator closes the last segment just as a backslash closes the others, so the
        // break comes after the segment is added.
        if (*p == L'\\' || !*p) {
            // Windows drops trailing spaces from file names, so they are cut from each segment:
            // "Team \\Build" becomes "\Team\Build".
            while (!segment.empty() && segment.back() <= L' ')
                segment.pop_back();
            if (!segment.empty()) {
                // The walk goes on after a device name. The flag alone fails the call and lets
                // Save tell this case from an empty name.
                if (IsDeviceName(segment))
                    *device = true;
                *name += L'\\';
                *name += segment;
            }
            segment.clear();
            if (!*p)
                break;
        } else {
            segment += *p;
        }
    }
    return !name->empty() && !*device;
}

bool ReadFileText (const std::wstring & path, std::wstring * text) {
    text->clear();
    HANDLE file = OsFileCreate(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char bytes[MAX_FILE_BYTES];
    DWORD got = 0;
    // An empty file reads as empty text and succeeds. It then fails to decode, which callers see
    // as a code error and not a file error.
    BOOL ok = ReadFile(file, bytes, sizeof(bytes), &got, nullptr);
    CloseHandle(file);
    if (!ok)
        return false;
    for (DWORD i = 0; i < got; ++i)
        *text += (wchar_t)(unsigned char)bytes[i];
    return true;
}

// Writes the code's characters, without terminator; never overwrites when
// overwrite is false.
bool WriteFileText (const std::wstring & path, const wchar_t code[], bool overwrite) {
    // A name may pass through folders that do not exist yet, so they are made first.
    if (PathCreateDirectory(path.c_str(), PATH_CREATE_FLAG_SKIP_ROOT | PATH_CREATE_FLAG_STRIP_FILENAME) != PATH_CREATE_OK)
        return false;
    // CREATE_NEW fails if the file exists. The test and the creation are one step, so no file can
    // slip in between them.
    HANDLE file = OsFileCreate(path.c_str(), GENERIC_WRITE, 0, nullptr, overwrite ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    // The narrowing loses nothing, since a code holds only characters of the ASCII alphabet.
    for (const wchar_t * c = code; *c; ++c)
        bytes += (char)*c;
    DWORD wrote = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr) && wrote == bytes.size();
    // Closed before the delete, because a file opened without sharing cannot be deleted while its
    // handle is open. The delete keeps a half-written code from turning up in a later scan.
    CloseHandle(file);
    if (!ok)
        OsFileDelete(path.c_str());
    return ok;
}

// Calls itself for each subfolder. relative is empty at the top and then "\Team", "\Team\Fire" and
// so on. The path and folder limits bound the depth.
void ScanFolder (unsigned type, const std::wstring & root, const std::wstring & relative) {
    Store & s = S();
    TArray<PathFoundFile> found;
    std::wstring pattern = root + relative + L"\\*";
    if (pattern.size() >= ACCOUNT_TEMPLATE_PATH_CHARS) {
        LogMsg(1, L"Templates: folder \"%s\" not scanned, its path is too long", (root + relative).c_str());
        return;
    }
    PathFindFiles(&found, pattern.c_str(), PATH_FIND_FILES | PATH_FIND_FOLDERS);
    for (const PathFoundFile & f : found) {
        // The leaf is what follows the last separator, so this works whether the found path is
        // full or a bare name.
        const wchar_t * leaf = f.path;
        for (const wchar_t * p = f.path; *p; ++p)
            if (*p == L'\\' || *p == L'/')
                leaf = p + 1;
        std::wstring rel = relative + L"\\" + leaf;
        if (f.flags & PATH_FIND_FOLDERS) {
            if (CountOf(type, true) >= ACCOUNT_TEMPLATE_MAX_FOLDERS) {
                LogMsg(1, L"Templates: more than %u folders, \"%s\" skipped", ACCOUNT_TEMPLATE_MAX_FOLDERS, rel.c_str());
                // Skips this folder only; templates beside it are still listed.
                continue;
            }
            // The same test as at the top of the function, made before the record is added so that
            // a folder that cannot be scanned is not listed.
            if ((root + rel + L"\\*").size() >= ACCOUNT_TEMPLATE_PATH_CHARS) {
                LogMsg(1, L"Templates: folder \"%s\" not entered, its path is too long", rel.c_str());
                continue;
            }
            s.folders.push_back({ NewId(&s.nextFolderId), type, rel });
            // Gets the local rel and not the stored path, because a push_back further down may
            // move the folder records.
            ScanFolder(type, root, rel);
            continue;
        }
        size_t len = rel.size();
        // The extension is matched without regard to case. A file named just ".txt" passes here
        // but has no name left after cleaning and is dropped below.
        if (len < 4 || StrCmpI(rel.c_str() + len - 4, L".txt"))
            continue;
        wchar_t cleaned[ACCOUNT_TEMPLATE_PATH_CHARS];
        AccountTemplateCleanName(rel.substr(0, len - 4).c_str(), cleaned);
        std::wstring name;
        bool device;
        // The first of several files with the same cleaned name wins: "a.b.txt" and "ab.txt" both
        // become "\ab". A template saved before the load also keeps its record and id this way.
        if (!StoreName(cleaned, &name, &device) || FindByName(type, name))
            continue;
        if (CountOf(type, false) >= ACCOUNT_TEMPLATE_MAX_TEMPLATES) {
            LogMsg(1, L"Templates: more than %u templates, \"%s\" skipped", ACCOUNT_TEMPLATE_MAX_TEMPLATES, rel.c_str());
            continue;
        }
        Template t;
        t.id = NewId(&s.nextTemplateId);
        t.type = type;
        t.name = name;
        t.file = rel;
        s.templates.push_back(t);
    }
}

// Does the path lie directly in the filter path?
bool DirectlyIn (const std::wstring & path, const wchar_t filter[]) {
    // The filter has to end in a backslash: "\" lists the top level and "\Team\" what lies in
    // Team. For "\Team\Build" the search starts at "Build", finds no further backslash and accepts
    // it. A null or empty filter matches nothing, since stored paths begin with a backslash.
    unsigned n = filter ? StrLen(filter) : 0;
    if (path.size() <= n || StrCmpI(path.c_str(), filter, n))
        return false;
    return path.find(L'\\', n) == std::wstring::npos;
}

bool ReadData (Template * t, unsigned * error) {
    if (t->read)
        return true;
    std::wstring folder;
    std::wstring text;
    // An unusable path or unreadable file gives the file error, while a file that does not decode
    // gives the code error. AccountCliTemplateRename chooses its way by that difference.
    if (!TypeFolder(t->type, &folder) || (folder + t->file).size() >= ACCOUNT_TEMPLATE_PATH_CHARS || !ReadFileText(folder + t->file, &text)) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return false;
    }
    bool ok = t->type == ACCOUNT_TEMPLATE_TYPE_SKILL ? AccountTemplateDecodeSkill(text.c_str(), &t->skill, error) : AccountTemplateDecodeEquip(text.c_str(), &t->equip, error);
    // Only success is remembered. After a failure the next request reads the file again, so a file
    // mended meanwhile is picked up.
    t->read = ok;
    return ok;
}

// The folders a saved or moved template's name passes through get records
// as a scan would give them, so the template can be browsed to at once.
void NoteFolders (unsigned type, const std::wstring & name) {
    Store & s = S();
    // Starts at 1 to pass the leading backslash. "\Team\Fire\Build" yields "\Team" and
    // "\Team\Fire"; the last segment is the template itself.
    for (size_t at = 1; (at = name.find(L'\\', at)) != std::wstring::npos; ++at) {
        std::wstring path = name.substr(0, at);
        bool known = false;
        for (const Folder & f : s.folders)
            known = known || (f.type == type && !StrCmpI(f.path.c_str(), path.c_str()));
        if (known)
            continue;
        if (CountOf(type, true) >= ACCOUNT_TEMPLATE_MAX_FOLDERS) {
            LogMsg(1, L"Templates: more than %u folders, \"%s\" not listed", ACCOUNT_TEMPLATE_MAX_FOLDERS, path.c_str());
            // Stops altogether, because deeper folders could not get a new record either.
            return;
        }
        s.folders.push_back({ NewId(&s.nextFolderId), type, path });
    }
}

// Just one of skill and equip is given, and it must match type. *error is written only on failure.
// With overwrite false an existing file makes the save fail.
bool Save (unsigned store, unsigned type, const wchar_t name[], const AccountTemplateDataSkill * skill, const AccountTemplateDataEquip * equip, bool overwrite, unsigned * error) {
    ASSERT(error);
    if (store != ACCOUNT_TEMPLATE_STORE_LOCAL || !name) {
        *error = ACCOUNT_TEMPLATE_ERROR_NAME;
        return false;
    }
    wchar_t cleaned[ACCOUNT_TEMPLATE_PATH_CHARS];
    AccountTemplateCleanName(name, cleaned);
    std::wstring storeName;
    bool device;
    if (!StoreName(cleaned, &storeName, &device)) {
        *error = device ? ACCOUNT_TEMPLATE_ERROR_FILE : ACCOUNT_TEMPLATE_ERROR_NAME;
        if (device)
            LogMsg(1, L"Templates: \"%s\" names a device, not saved", cleaned);
        return false;
    }
    // The encoders only assert validity, so a bad record must be turned away here, before the file
    // is touched.
    if (skill ? !AccountTemplateSkillIsValid(*skill) : !AccountTemplateEquipIsValid(*equip)) {
        *error = ACCOUNT_TEMPLATE_ERROR_CODE;
        return false;
    }
    std::wstring folder;
    std::wstring path;
    if (TypeFolder(type, &folder))
        path = folder + storeName + L".txt";
    // path is still empty if there was no type folder, so one test covers both failures.
    if (path.empty() || path.size() >= ACCOUNT_TEMPLATE_PATH_CHARS) {
        LogMsg(1, L"Templates: the path of \"%s\" does not fit, not saved", storeName.c_str());
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return false;
    }
    TArray<wchar_t> code;
    if (skill)
        AccountTemplateEncodeSkill(*skill, &code);
    else
        AccountTemplateEncodeEquip(*equip, &code);
    if (!WriteFileText(path, code.Ptr(), overwrite)) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return false;
    }
    Store & s = S();
    NoteFolders(type, storeName);
    // Saving over a listed template keeps its id and the spelling of its name.
    Template * t = FindByName(type, storeName);
    bool added = !t;
    if (added) {
        if (CountOf(type, false) >= ACCOUNT_TEMPLATE_MAX_TEMPLATES) {
            LogMsg(1, L"Templates: more than %u templates, \"%s\" saved but not listed", ACCOUNT_TEMPLATE_MAX_TEMPLATES, storeName.c_str());
            // The file is written, so this still counts as success, but there is no record and no
            // message.
            return true;
        }
        s.templates.push_back({});
        t = &s.templates.back();
        t->id = NewId(&s.nextTemplateId);
        t->type = type;
        t->name = storeName;
    }
    t->file = storeName + L".txt";
    // The data is already at hand, so the file need not be read back.
    t->read = true;
    t->skill = skill ? *skill : AccountTemplateDataSkill{};
    t->equip = equip ? *equip : AccountTemplateDataEquip{};
    // Sent last, when the record is complete, since a handler may look it up by id.
    Broadcast(added ? UI_MSG_TEMPLATE_ADDED : UI_MSG_TEMPLATE_CHANGED, t->id);
    return true;
}

void RemoveTemplate (unsigned id) {
    std::vector<Template> & list = S().templates;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            list.erase(list.begin() + (ptrdiff_t)i);
            // Sent after the erase, so the id no longer finds anything. The return follows at once
            // because a handler may have changed the list being walked.
            Broadcast(UI_MSG_TEMPLATE_REMOVED, id);
            return;
        }
    }
}

} // namespace

// dst must hold ACCOUNT_TEMPLATE_PATH_CHARS characters. Backslashes stay, as they separate
// folders. "  ..My: Build? " becomes "My Build". A null name gives an empty one, and a name that
// is too long is cut.
void AccountTemplateCleanName (const wchar_t name[], wchar_t dst[]) {
    ASSERT(dst);
    unsigned n = 0;
    const wchar_t * p = name ? name : L"";
    while (*p && *p <= L' ')
        ++p;
    while (*p == L'.')
        ++p;
    for (; *p && n < ACCOUNT_TEMPLATE_PATH_CHARS - 1; ++p) {
        wchar_t c = *p;
        if (c < L' ')
            continue;
        switch (c) {
            case L'.':
            case L'*':
            case L':':
            case L'/':
            case L'<':
            case L'>':
            case L'|':
            case L'"':
            case L'?':
                continue;
            default:
                dst[n++] = c;
        }
    }
    // Trimmed at the end because dropping characters can leave a space last, as in "Build ?".
    while (n && dst[n - 1] <= L' ')
        --n;
    dst[n] = 0;
}

void AccountCliTemplateLoad (unsigned type) {
    if (type >= ACCOUNT_TEMPLATE_TYPES) {
        LogMsg(1, "Templates: no template type %u", type);
        return;
    }
    Store & s = S();
    // A repeated call does nothing and sends no message. Unload the type first to scan the disk
    // again.
    if (s.state[type] != STATE_NOT_LOADED)
        return;
    s.state[type] = STATE_LOADING;
    std::wstring root;
    // Without a usable folder the type still becomes ready, with nothing scanned.
    if (TypeFolder(type, &root))
        ScanFolder(type, root, L"");
    s.state[type] = STATE_READY;
    Broadcast(UI_MSG_TEMPLATES_LOADED, type);
}

void AccountCliTemplateUnload (unsigned type) {
    if (type >= ACCOUNT_TEMPLATE_TYPES)
        return;
    Store & s = S();
    std::erase_if(s.folders, [type] (const Folder & f) { return f.type == type; });
    // Searches from the start after each removal, because RemoveTemplate sends a message whose
    // handler may change the list. Id 0 ends the loop, as no template has it.
    for (;;) {
        unsigned id = 0;
        for (const Template & t : s.templates)
            if (t.type == type) {
                id = t.id;
                break;
            }
        if (!id)
            break;
        RemoveTemplate(id);
    }
    s.state[type] = STATE_NOT_LOADED;
}

bool AccountCliTemplateIsReady (unsigned type) {
    return type < ACCOUNT_TEMPLATE_TYPES && S().state[type] == STATE_READY;
}

bool AccountCliTemplateDirNext (unsigned type, const wchar_t filterPath[], unsigned * id) {
    ASSERT(id);
    // Ids grow with each record, so the walk is in list order after *id.
    bool past = *id == 0;
    for (const Folder & f : S().folders) {
        // Skips up to and including the record returned last. If that record has gone, past stays
        // false and the walk ends, so fetch the next id before removing the current one.
        if (!past) {
            past = f.id == *id;
            continue;
        }
        if (f.type == type && DirectlyIn(f.path, filterPath)) {
            *id = f.id;
            return true;
        }
    }
    *id = 0;
    return false;
}

// Pass 0 to start and the last id to go on. At the end *id is 0 again, so another call would start
// over.
bool AccountCliTemplateNext (unsigned type, const wchar_t filterPath[], unsigned * id) {
    ASSERT(id);
    bool past = *id == 0;
    for (const Template & t : S().templates) {
        if (!past) {
            past = t.id == *id;
            continue;
        }
        if (t.type == type && DirectlyIn(t.name, filterPath)) {
            *id = t.id;
            return true;
        }
    }
    *id = 0;
    return false;
}

const wchar_t * AccountCliTemplateDirGetName (unsigned folderId) {
    for (const Folder & f : S().folders)
        if (folderId && f.id == folderId)
            return f.path.c_str();
    return L"";
}

const wchar_t * AccountCliTemplateGetName (unsigned templateId) {
    const Template * t = FindTemplate(templateId);
    if (!t)
        return L"";
    // For "\Team\Build" the last backslash is at 5, so the result points at "Build" inside the
    // stored name.
    return t->name.c_str() + t->name.rfind(L'\\') + 1;
}

const wchar_t * AccountCliTemplateGetFullName (unsigned templateId) {
    const Template * t = FindTemplate(templateId);
    return t ? t->name.c_str() : L"";
}

unsigned AccountCliTemplateGetType (unsigned templateId) {
    const Template * t = FindTemplate(templateId);
    // An unknown id gives ACCOUNT_TEMPLATE_TYPES, a value that the type checks here reject.
    return t ? t->type : ACCOUNT_TEMPLATE_TYPES;
}

unsigned AccountCliTemplateGetStore (unsigned) {
    return ACCOUNT_TEMPLATE_STORE_LOCAL;
}

bool AccountCliTemplateGetFolder (unsigned type, unsigned store, wchar_t path[]) {
    ASSERT(path);
    std::wstring folder;
    path[0] = 0;
    if (store != ACCOUNT_TEMPLATE_STORE_LOCAL || !TypeFolder(type, &folder))
        return false;
    // TypeFolder has already refused paths that do not fit this size, so nothing is cut. On
    // failure path is an empty string.
    StrCopy(path, folder.c_str(), ACCOUNT_TEMPLATE_PATH_CHARS);
    return true;
}

bool AccountCliTemplateGetSkill (unsigned templateId, AccountTemplateDataSkill * record, unsigned * error) {
    ASSERT(record && error);
    *record = {};
    Template * t = FindTemplate(templateId);
    if (!t || t->type != ACCOUNT_TEMPLATE_TYPE_SKILL) {
        *error = t ? ACCOUNT_TEMPLATE_ERROR_CODE : ACCOUNT_TEMPLATE_ERROR_FILE;
        return false;
    }
    if (!ReadData(t, error))
        return false;
    *record = t->skill;
    return true;
}

bool AccountCliTemplateGetEquip (unsigned templateId, AccountTemplateDataEquip * record, unsigned * error) {
    ASSERT(record && error);
    *record = {};
    Template * t = FindTemplate(templateId);
    if (!t || t->type != ACCOUNT_TEMPLATE_TYPE_EQUIP) {
        *error = t ? ACCOUNT_TEMPLATE_ERROR_CODE : ACCOUNT_TEMPLATE_ERROR_FILE;
        return false;
    }
    // The first successful call reads the file; later ones use the kept data.
    if (!ReadData(t, error))
        return false;
    *record = t->equip;
    return true;
}

bool AccountCliTemplateSaveSkill (unsigned store, const wchar_t name[], const AccountTemplateDataSkill & record, unsigned * error) {
    // Overwrites a template of the same name.
    return Save(store, ACCOUNT_TEMPLATE_TYPE_SKILL, name, &record, nullptr, true, error);
}

bool AccountCliTemplateSaveEquip (unsigned store, const wchar_t name[], const AccountTemplateDataEquip & record, unsigned * error) {
    return Save(store, ACCOUNT_TEMPLATE_TYPE_EQUIP, name, nullptr, &record, true, error);
}

bool AccountCliTemplateDelete (unsigned templateId, unsigned * error) {
    ASSERT(error);
    Template * t = FindTemplate(templateId);
    std::wstring folder;
    // The file goes first, so if it cannot be deleted the record stays listed.
    if (!t || !TypeFolder(t->type, &folder) || !OsFileDelete((folder + t->file).c_str())) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return false;
    }
    RemoveTemplate(templateId);
    return true;
}

// The new name is a full store name, so this can also move a template to another folder. The
// result is told by *error alone. The caller must set it to ACCOUNT_TEMPLATE_ERROR_NONE
// beforehand, because Save leaves it alone on success and the old file is deleted only if it still
// holds that value.
void AccountCliTemplateRename (unsigned templateId, const wchar_t newName[], unsigned * error) {
    ASSERT(error);
    Template * t = FindTemplate(templateId);
    if (!t) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return;
    }
    unsigned type = t->type;
    unsigned readError = ACCOUNT_TEMPLATE_ERROR_NONE;
    if (ReadData(t, &readError)) {
        // Copies, because Save may add a record and move the vector, leaving t and references into
        // it dangling.
        AccountTemplateDataSkill skill = t->skill;
        AccountTemplateDataEquip equip = t->equip;
        bool saved = type == ACCOUNT_TEMPLATE_TYPE_SKILL ? Save(ACCOUNT_TEMPLATE_STORE_LOCAL, type, newName, &skill, nullptr, false, error) : Save(ACCOUNT_TEMPLATE_STORE_LOCAL, type, newName, nullptr, &equip, false, error);
        if (saved && *error == ACCOUNT_TEMPLATE_ERROR_NONE)
            AccountCliTemplateDelete(templateId, error);
        return;
    }
    if (readError == ACCOUNT_TEMPLATE_ERROR_FILE) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return;
    }
    // A file that is not a code is moved as it is, so nothing the player
    // wrote is lost.
    wchar_t cleaned[ACCOUNT_TEMPLATE_PATH_CHARS];
    AccountTemplateCleanName(newName, cleaned);
    std::wstring storeName;
    bool device;
    if (!StoreName(cleaned, &storeName, &device)) {
        *error = device ? ACCOUNT_TEMPLATE_ERROR_FILE : ACCOUNT_TEMPLATE_ERROR_NAME;
        return;
    }
    std::wstring folder;
    // The new name must be free in the list too, without regard to case.
    if (!TypeFolder(type, &folder) || (folder + storeName + L".txt").size() >= ACCOUNT_TEMPLATE_PATH_CHARS || FindByName(type, storeName)) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return;
    }
    std::wstring to = folder + storeName + L".txt";
    if (PathCreateDirectory(to.c_str(), PATH_CREATE_FLAG_SKIP_ROOT | PATH_CREATE_FLAG_STRIP_FILENAME) != PATH_CREATE_OK || !OsFileMove((folder + t->file).c_str(), to.c_str())) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return;
    }
    Store & s = S();
    // t is dead after this call, which is why type was copied earlier. The moved template gets a
    // new id, so listeners see one removed and one added.
    RemoveTemplate(templateId);
    NoteFolders(type, storeName);
    Template moved;
    moved.id = NewId(&s.nextTemplateId);
    moved.type = type;
    moved.name = storeName;
    moved.file = storeName + L".txt";
    s.templates.push_back(moved);
    Broadcast(UI_MSG_TEMPLATE_ADDED, moved.id);
}

void AccountCliTemplateSetUserDataPathForTest (const wchar_t path[]) {
    // Unloads before the path changes, so no record from the old folder is left to be joined to
    // the new root. A null path goes back to the installed user-data folder.
    for (unsigned type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
        AccountCliTemplateUnload(type);
    Store & s = S();
    s.haveTestPath = path != nullptr;
    s.testPath = path ? path : L"";
}
