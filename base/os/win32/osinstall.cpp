// The install folder: default, folder-browser dialog and folder check.
#include "base/os/win32/osinstall.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include "base/os/win32/osfile.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osreg.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

constexpr int DIALOG_ID = 102;
// These control numbers go into byte tables in InitDialog, so they must stay below 256. Sharing
// 102 with the dialog does no harm: resource names and control numbers are looked up separately.
constexpr int ID_EDIT_LABEL = 101;
constexpr int ID_TREE_LABEL = 102;
constexpr int ID_EDIT = 103;
constexpr int ID_TREE = 104;
constexpr unsigned PATH_CHARS = OS_PATH_CHARS;
constexpr unsigned MESSAGE_CHARS = 1024;
// Decimal megabytes, so 1,500,000,000 free bytes count as 1500.
constexpr uint64_t MB = 1000000;

// Installer texts used here.
constexpr unsigned TEXT_EDIT_LABEL = 1;
constexpr unsigned TEXT_TREE_LABEL = 2;
constexpr unsigned TEXT_CAPTION = 3;
constexpr unsigned TEXT_PATH_NOT_FOUND = 4; // also the message boxes' caption
constexpr unsigned TEXT_CANNOT_CREATE = 5;
constexpr unsigned TEXT_OK = 6;
constexpr unsigned TEXT_CANCEL = 7;
// Used as a format string that takes two unsigned numbers, the required and the available
// megabytes, in that order.
constexpr unsigned TEXT_DISK_FULL = 13;

const wchar_t TEST_FILE[] = L"_temp$.dat";
// Run under one of these names, the program is taken for the installer, and its own folder is not
// offered as the default.
const wchar_t * const s_setupPrograms[] = { L"VaZider.exe", L"VaZiderFull.exe" };

// The pointer is kept without a copy, so the table must outlive its use. It must be set before any
// function here that needs a text, path or name.
const OsInstallServices * s_services;
// Replaces the disk query when set; null means the real one.
FOsInstallFreeSpaceProc s_freeSpaceProc;
FOsInstallMessageProc s_messageProc;
// Overrides the running program's file name in the default-folder choice; null means the real
// name. The text is not copied.
const wchar_t * s_programName;

// State of one open dialog. InitDialog allocates it and stores it in DWLP_USER; DestroyDialog
// frees it.
struct DialogData {
    HWND dialog;
    HWND tree;
    HWND edit;
    // Null when the stock font is used, which must not be deleted.
    HFONT font;
    wchar_t * path; // the caller's buffer of PATH_CHARS
    // This and the desktop folder are null when the shell could not supply them; the tree then
    // stays empty.
    IMalloc * malloc;
    IShellFolder * desktop;
};

// Belongs to one tree node through its lParam and is freed when the tree reports the node's
// deletion.
struct TreeItem {
    LPITEMIDLIST pidl; // full identifier list
    IShellFolder * parent; // holds a reference
};

const OsInstallServices & Services () {
    ASSERT(s_services);
    return *s_services;
}

const wchar_t * IInStrGetLocalizedGameName () {
    return Services().getLocalizedGameName();
}

// The high bit of the version is set on the Windows 95 family and clear on NT systems.
bool AnsiOnly () {
    return (GetVersion() & 0x80000000) != 0;
}

void Copy (wchar_t dst[], const wchar_t src[], unsigned chars) {
    StrCopy(dst, src, chars);
}

// folder joined with name as a path.
void Join (wchar_t dst[], unsigned chars, const wchar_t folder[], const wchar_t name[]) {
    PathMake(dst, chars, nullptr, folder, name, nullptr);
}

// chars is the size of the whole buffer, not the space left. With 5 characters already in a buffer
// of 16, at most 11 more are written, terminator included.
void AppendWide (wchar_t dst[], unsigned chars, const wchar_t text[]) {
    unsigned len = StrLen(dst);
    if (len < chars)
        StrCopy(dst + len, text, chars - len);
}

void AppendNarrow (wchar_t dst[], unsigned chars, const char text[]) {
    unsigned len = StrLen(dst);
    if (len < chars)
        OsStrToWide(dst + len, text, chars - len);
}

uint64_t FreeSpace (const wchar_t path[]) {
    return s_freeSpaceProc ? s_freeSpaceProc(path) : OsGetDiskFreeSpace(path);
}

// The folder check: message empty when the folder is usable.
void CheckFolder (unsigned chars, const wchar_t path[], wchar_t message[]) {
    // The message buffer must hold MESSAGE_CHARS; the chars argument describes the path.
    message[0] = 0;
    wchar_t prepared[PATH_CHARS];
    // Works on a copy because InstallPrepareFolder rewrites its path in full form. The smaller of
    // both sizes bounds the copy.
    Copy(prepared, path, PATH_CHARS < chars ? PATH_CHARS : chars);
    wchar_t created[PATH_CHARS];
    unsigned error = InstallPrepareFolder(PATH_CHARS, prepared, created);
    if (error) {
        wchar_t systemText[512];
        OsFormatSystemError(error, 512, systemText);
        // Builds the installer's sentence, the system's text and the number, ending for example in
        // " (5)".
        AppendNarrow(message, MESSAGE_CHARS, Services().getText(error == ERROR_PATH_NOT_FOUND ? TEXT_PATH_NOT_FOUND : TEXT_CANNOT_CREATE));
        AppendWide(message, MESSAGE_CHARS, L" ");
        AppendWide(message, MESSAGE_CHARS, systemText);
        wchar_t code[16];
        StrPrintf(code, 16, L" (%u)", error);
        AppendWide(message, MESSAGE_CHARS, code);
    } else {
        unsigned required = AnsiOnly() ? INSTALL_REQUIRED_MB_OLD : INSTALL_REQUIRED_MB_NT;
        // Measured while the folder exists. The division rounds down, so a partial megabyte does
        // not count.
        uint64_t available = FreeSpace(prepared) / MB;
        if (available < required) {
            char text[MESSAGE_CHARS];
            // The narrowing cast loses nothing, since available is below an unsigned number here.
            StrPrintf(text, MESSAGE_CHARS, Services().getText(TEXT_DISK_FULL), required, (unsigned)available);
            AppendNarrow(message, MESSAGE_CHARS, text);
        }
    }
    // Also needed after a failure: the folders may have been made before the test file was
    // refused.
    InstallRemoveCreatedFolder(prepared, created);
}

// The same check without a message box, for trying candidates silently.
bool PassesCheck (const wchar_t path[]) {
    wchar_t message[MESSAGE_CHARS];
    CheckFolder(PATH_CHARS, path, message);
    return !message[0];
}

//===========================================================================
// Dialog.
void AddChildItem (DialogData * data, HTREEITEM parentItem, LPCITEMIDLIST parentPidl, IShellFolder * parentFolder, LPCITEMIDLIST child) {
    // The call receives the attributes of interest and returns those that hold.
    SFGAOF attrs = SFGAO_COMPRESSED | SFGAO_HIDDEN | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_LINK;
    if (FAILED(parentFolder->GetAttributesOf(1, &child, &attrs)))
        return;
    if (attrs & (SFGAO_COMPRESSED | SFGAO_HIDDEN))
        return;
    // Drops purely virtual objects, but keeps containers such as the computer node that lead to
    // file system folders.
    if (!(attrs & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return;

    // The child's list is relative to its parent, while path lookup and binding from the desktop
    // need the full one. The child itself stays with the caller.
    LPITEMIDLIST full = parentPidl ? ILCombine(parentPidl, child) : ILClone(child);
    if (!full)
        return;
    // Among the computer's drives only local fixed disks and RAM disks.
    wchar_t path[MAX_PATH];
    // Matches exactly a drive root such as "D:\"; deeper paths have a fourth character and skip
    // the drive test.
    if (SHGetPathFromIDListW(full, path) && path[0] && path[1] == ':' && path[2] == '\\' && !path[3]) {
        UINT type = GetDriveTypeW(path);
        if (type != DRIVE_FIXED && type != DRIVE_RAMDISK) {
            ILFree(full);
            return;
        }
    }

    SHFILEINFOW info = {};
    UINT iconFlags = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | ((attrs & SFGAO_LINK) ? SHGFI_LINKOVERLAY : 0);
    SHGetFileInfoW((LPCWSTR)full, 0, &info, sizeof(info), iconFlags | SHGFI_DISPLAYNAME);
    int icon = info.iIcon;
    wchar_t display[MAX_PATH];
    // Saved now because the second query, for the open-folder icon, writes into the same
    // structure.
    StrCopy(display, info.szDisplayName, MAX_PATH);
    SHGetFileInfoW((LPCWSTR)full, 0, &info, sizeof(info), iconFlags | SHGFI_OPENICON);
    int openIcon = info.iIcon;

    auto * item = new TreeItem;
    item->pidl = full;
    item->parent = parentFolder;
    // ExpandItem releases its own reference when it finishes, but the node still needs the folder.
    parentFolder->AddRef();

    TVINSERTSTRUCTW insert = {};
    insert.hParent = parentItem;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = display;
    insert.item.iImage = icon;
    insert.item.iSelectedImage = openIcon;
    insert.item.lParam = (LPARAM)item;
    // Shows the expand button without reading the subfolder; its contents are loaded when the user
    // opens it.
    insert.item.cChildren = ((attrs & SFGAO_FOLDER) && (attrs & SFGAO_HASSUBFOLDER)) ? 1 : 0;
    TreeView_InsertItem(data->tree, &insert);
}

// Returns a reference that the caller must release, or null on failure. An empty identifier list
// means the desktop itself, which cannot be bound from itself, so that folder is returned
// directly.
IShellFolder * BindFolder (DialogData * data, const TreeItem * item) {
    if (!item->pidl->mkid.cb) {
        data->desktop->AddRef();
        return data->desktop;
    }
    IShellFolder * folder = nullptr;
    if (FAILED(data->desktop->BindToObject(item->pidl, nullptr, IID_PPV_ARGS(&folder))))
        return nullptr;
    return folder;
}

int CALLBACK CompareItems (LPARAM a, LPARAM b, LPARAM folderParam) {
    auto * folder = (IShellFolder *)folderParam;
    // Both nodes are children of the same folder, so comparing their last identifiers is enough.
    HRESULT hr = folder->CompareIDs(0, ILFindLastID(((const TreeItem *)a)->pidl), ILFindLastID(((const TreeItem *)b)->pidl));
    if (FAILED(hr))
        return 0;
    // The order is a signed 16-bit value in the low word: 0xFFFF must become -1, not 65535.
    return (short)HRESULT_CODE(hr);
}

// Fills a node when it is first opened. Filtering may leave it without children although the shell
// promised some; its expand button is then removed.
void ExpandItem (DialogData * data, HTREEITEM treeItem, const TreeItem * item) {
    IShellFolder * folder = BindFolder(data, item);
    if (!folder)
        return;
    IEnumIDList * list = nullptr;
    // A folder with nothing to list can answer S_FALSE, which counts as success but gives no list,
    // hence the exact comparison.
    if (folder->EnumObjects(data->dialog, SHCONTF_FOLDERS, &list) == S_OK && list) {
        LPITEMIDLIST child;
        ULONG fetched;
        while (list->Next(1, &child, &fetched) == S_OK) {
            AddChildItem(data, treeItem, item->pidl, folder, child);
            // AddChildItem made its own copy, so the enumerated list is released with the shell's
            // allocator.
            data->malloc->Free(child);
        }
        list->Release();
    }
    if (TreeView_GetChild(data->tree, treeItem)) {
        TVSORTCB sort = { treeItem, CompareItems, (LPARAM)folder };
        TreeView_SortChildrenCB(data->tree, &sort, FALSE);
    } else {
        TVITEMW tvi = {};
        tvi.mask = TVIF_CHILDREN;
        tvi.hItem = treeItem;
        tvi.cChildren = 0;
        TreeView_SetItem(data->tree, &tvi);
    }
    folder->Release();
}

void InitDialog (HWND dialog, wchar_t * path) {
    auto * data = new DialogData{};
    data->dialog = dialog;
    data->path = path;
    data->tree = GetDlgItem(dialog, ID_TREE);
    data->edit = GetDlgItem(dialog, ID_EDIT);
    // Stored before the tree is filled, because DialogProc ignores notifications while this
    // pointer is null.
    SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)data);

    // The two tables are paired by position, and sizeof gives the count because an entry is one
    // byte.
    static const uint8_t controls[] = { 0, IDOK, IDCANCEL, ID_EDIT_LABEL, ID_TREE_LABEL };
    static const uint8_t texts[] = { TEXT_CAPTION, TEXT_OK, TEXT_CANCEL, TEXT_EDIT_LABEL, TEXT_TREE_LABEL };
    Services().setDialogTexts(dialog, sizeof(controls), controls, texts);

    if (AnsiOnly())
        data->font = nullptr;
    else
        data->font = CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg");
    HFONT font = data->font ? data->font : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    static const int fontControls[] = { ID_EDIT_LABEL, ID_TREE_LABEL, ID_EDIT, IDOK, IDCANCEL };
    for (int id : fontControls)
        SendDlgItemMessageW(dialog, id, WM_SETFONT, (WPARAM)font, TRUE);
    SetWindowTextW(data->edit, path);

    SHFILEINFOW info = {};
    // Asks for the shared system image list, which the icon numbers from SHGetFileInfoW index. The
    // list belongs to the system and is not destroyed here.
    auto images = (HIMAGELIST)SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (images)
        TreeView_SetImageList(data->tree, images, TVSIL_NORMAL);

    if (FAILED(SHGetMalloc(&data->malloc)))
        data->malloc = nullptr;
    if (FAILED(SHGetDesktopFolder(&data->desktop)))
        data->desktop = nullptr;
    LPITEMIDLIST root = nullptr;
    if (data->malloc && data->desktop && SUCCEEDED(SHGetSpecialFolderLocation(dialog, CSIDL_DESKTOP, &root)) && root) {
        SHGetFileInfoW((LPCWSTR)root, 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME);
        // The root has no real parent, so it holds the desktop folder as one. The extra reference
        // lets the deletion code treat it like any other node.
        auto * item = new TreeItem{ root, data->desktop };
        data->desktop->AddRef();
        TVINSERTSTRUCTW insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
        insert.item.pszText = info.szDisplayName;
        insert.item.iImage = info.iIcon;
        insert.item.iSelectedImage = info.iIcon;
        insert.item.lParam = (LPARAM)item;
        insert.item.cChildren = 1;
        TreeView_InsertItem(data->tree, &insert);
    }
}

void DestroyDialog (HWND dialog) {
    auto * data = (DialogData *)GetWindowLongPtrW(dialog, DWLP_USER);
    if (!data)
        return;
    if (data->font)
        DeleteObject(data->font);
    // Must run while the dialog data is still attached: the deletions come back through
    // DialogProc, which frees the tree items only when it finds the data.
    TreeView_DeleteAllItems(data->tree);
    if (data->malloc)
        data->malloc->Release();
    if (data->desktop)
        data->desktop->Release();
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    delete data;
}

INT_PTR OnNotify (DialogData * data, const NMHDR * header) {
    if (header->idFrom != ID_TREE)
        return FALSE;
    auto * view = (const NMTREEVIEWW *)header;
    switch (header->code) {
        case TVN_ITEMEXPANDINGW:
            // The expanded-once state stops a reopened node from being filled a second time, which
            // would duplicate its children. Returning FALSE lets the expansion go on.
            if (view->action == TVE_EXPAND && !(view->itemNew.state & TVIS_EXPANDEDONCE)) {
                if (auto * item = (const TreeItem *)view->itemNew.lParam)
                    ExpandItem(data, view->itemNew.hItem, item);
            }
            return FALSE;

        // A selected folder is offered with the game's name below it: "C:\Games" and a name "Foo"
        // give "C:\Games\Foo". A node without a path puts back the path the dialog was opened
        // with.
        case TVN_SELCHANGEDW: {
            auto * item = (const TreeItem *)view->itemNew.lParam;
            wchar_t folder[MAX_PATH];
            wchar_t text[PATH_CHARS];
            if (item && SHGetPathFromIDListW(item->pidl, folder) && folder[0])
                Join(text, PATH_CHARS, folder, IInStrGetLocalizedGameName());
            else
                Copy(text, data->path, PATH_CHARS);
            SetWindowTextW(data->edit, text);
            return FALSE;
        }

        case TVN_DELETEITEMW:
            // For a deletion the tree passes the node in itemOld. The item goes last, since its
            // fields are released first.
            if (auto * item = (TreeItem *)view->itemOld.lParam) {
                ILFree(item->pidl);
                item->parent->Release();
                delete item;
            }
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK DialogProc (HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has run, and messages do arrive before that.
    auto * data = (DialogData *)GetWindowLongPtrW(dialog, DWLP_USER);
    switch (message) {
        case WM_INITDIALOG:
            InitDialog(dialog, (wchar_t *)lParam);
            return TRUE;

        case WM_NOTIFY:
            return data ? OnNotify(data, (const NMHDR *)lParam) : FALSE;

        case WM_COMMAND:
            if (!data)
                return FALSE;
            if (LOWORD(wParam) == IDOK) {
                wchar_t text[PATH_CHARS];
                GetWindowTextW(data->edit, text, PATH_CHARS);
                // A refused folder has already been reported to the user, and the dialog stays
                // open for another try.
                if (InstallValidateFolder(dialog, PATH_CHARS, text)) {
                    Copy(data->path, text, PATH_CHARS);
                    EndDialog(dialog, 1);
                }
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;

        // A parent receives WM_DESTROY before its children are destroyed, so the tree can still be
        // emptied.
        case WM_DESTROY:
            DestroyDialog(dialog);
            return FALSE;
    }
    return FALSE;
}

} // namespace

//===========================================================================
void OsInstallSetServices (const OsInstallServices * services) {
    s_services = services;
}

// Takes the suggested folder in path and replaces it on OK, returning 1. Cancel returns 0 and
// leaves path untouched.
unsigned OsInstallFolderDialog (unsigned chars, wchar_t path[]) {
    ASSERT(path);
    // The tree view's window class must be registered first, or the dialog cannot be created.
    INITCOMMONCONTROLSEX controls = { sizeof(controls), ICC_TREEVIEW_CLASSES };
    InitCommonControlsEx(&controls);
    wchar_t buffer[PATH_CHARS];
    // DialogProc writes up to PATH_CHARS, so it gets a buffer of that size whatever size the
    // caller has.
    Copy(buffer, path, PATH_CHARS);
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DIALOG_ID), OsWindowGetActive(), DialogProc, (LPARAM)buffer);
    // -1 means that the dialog could not be created.
    ASSERT(result != -1);
    if (result != 1)
        return 0;
    Copy(path, buffer, chars);
    return 1;
}

// Tries the sources in order and stops at the first that serves: the stored path, the running
// program's folder unless it is the installer, the special folders, the registry and finally the
// root of C.
void InstallGetDefaultFolder (unsigned chars, wchar_t directory[]) {
    ASSERT(chars);
    ASSERT(directory);
    ASSERT(*IInStrGetLocalizedGameName());
    const wchar_t * gameName = IInStrGetLocalizedGameName();

    wchar_t path[PATH_CHARS];
    Services().getPath(PATH_CHARS, path);
    // The last component is cut off and the slash kept: "C:\Games\a.exe" gives "C:\Games\".
    if (path[0]) {
        *PathFindFileName(path) = 0;
        Copy(directory, path, chars);
        return;
    }

    wchar_t program[PATH_CHARS];
    PathGetProgramPath(program, PATH_CHARS);
    const wchar_t * name = s_programName ? s_programName : PathFindFileName(program);
    bool setup = false;
    for (const wchar_t * setupName : s_setupPrograms)
        setup |= !StrCmpI(name, setupName);
    if (!setup) {
        *PathFindFileName(program) = 0;
        Copy(directory, program, chars);
        return;
    }

    static const unsigned folders[] = { CSIDL_PROGRAM_FILES, CSIDL_PERSONAL };
    for (unsigned csidl : folders) {
        wchar_t folder[PATH_CHARS];
        if (!Services().getSpecialFolder(csidl, PATH_CHARS, folder))
            continue;
        Join(path, PATH_CHARS, folder, gameName);
        // Trying a candidate creates the folder for a moment, so a place without write access or
        // space is passed over.
        if (PassesCheck(path)) {
            Copy(directory, path, chars);
            return;
        }
    }

    wchar_t folder[PATH_CHARS];
    HOsRegKey key = OsRegOpenKey(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", KEY_READ);
    OsRegGetString(key, L"ProgramFilesDir", PATH_CHARS, folder);
    OsRegCloseKey(key);
    if (folder[0]) {
        Join(path, PATH_CHARS, folder, gameName);
        if (PassesCheck(path)) {
            Copy(directory, path, chars);
            return;
        }
    }

    // The last resort is returned without a check, so the caller still has to validate it.
    Join(path, PATH_CHARS, L"C:\\", gameName);
    Copy(directory, path, chars);
}

// Returns 1 for a usable folder, or 0 after telling the user why not. The full form of the path
// found during the check is not handed back.
unsigned InstallValidateFolder (HWND__ * owner, unsigned chars, const wchar_t path[]) {
    ASSERT(path);
    wchar_t message[MESSAGE_CHARS];
    CheckFolder(chars, path, message);
    if (!message[0])
        return 1;
    wchar_t caption[256];
    OsStrToWide(caption, Services().getText(TEXT_PATH_NOT_FOUND), 256);
    HWND window = owner ? owner : OsWindowGetActive();
    if (s_messageProc)
        s_messageProc(window, message, caption);
    else
        MessageBoxW(window, message, caption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

// Returns 0 or a Windows error code. On success the folder exists and path holds its full form.
// Pass created to InstallRemoveCreatedFolder afterwards to undo the creation; its buffer must hold
// PATH_CHARS.
unsigned InstallPrepareFolder (unsigned chars, wchar_t path[], wchar_t created[]) {
    ASSERT(path);
    ASSERT(created);
    // Set before the first return, so that the removal finds nothing to do after an early failure.
    created[0] = 0;
    if (!path[0])
        return ERROR_PATH_NOT_FOUND;
    wchar_t full[PATH_CHARS];
    if (!PathFromString(full, path, PATH_CHARS))
        return ERROR_INVALID_NAME;
    Copy(path, full, chars);

    // The topmost folder that does not exist yet: it and everything below
    // it are this check's own, to be removed afterwards.
    wchar_t probe[PATH_CHARS];
    Copy(probe, full, PATH_CHARS);
    // Walks upwards until something exists. For "C:\A\B\C" with just "C:\A" present, created
    // becomes "C:\A\B\C", then "C:\A\B", and the walk stops at "C:\A".
    for (;;) {
        // Cutting off a name leaves its slash behind; it has to go before the next name can be
        // found.
        unsigned len = StrLen(probe);
        while (len && PathIsSlash(probe[len - 1]))
            probe[--len] = 0;
        if (!len || OsGetFileAttributes(probe) != INVALID_FILE_ATTRIBUTES)
            break;
        Copy(created, probe, PATH_CHARS);
        wchar_t * name = PathFindFileName(probe);
        // No folder part is left to cut, and going on would repeat the same probe forever.
        if (name == probe)
            break;
        *name = 0;
    }

    if (unsigned error = PathCreateDirectory(full, PATH_CREATE_FLAG_SKIP_ROOT | PATH_CREATE_FLAG_SYSTEM_ERRORS))
        return error;
    wchar_t testFile[PATH_CHARS];
    Join(testFile, PATH_CHARS, full, TEST_FILE);
    // Creating a real file proves write access, which the folder's existence does not. The file
    // vanishes when its handle closes, so the folder can be removed again.
    HANDLE file = CreateFileW(testFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

// Removes folders from the deepest up to the one named by created. For path "C:\A\B\C" and created
// "C:\A\B" it removes the 8-character folder, then the 6-character one, and stops. Comparing
// lengths works because both come from the same full path.
void InstallRemoveCreatedFolder (const wchar_t path[], const wchar_t created[]) {
    if (!created[0])
        return;
    wchar_t folder[PATH_CHARS];
    Copy(folder, path, PATH_CHARS);
    unsigned createdLen = StrLen(created);
    for (;;) {
        unsigned len = StrLen(folder);
        while (len && PathIsSlash(folder[len - 1]))
            folder[--len] = 0;
        if (len < createdLen)
            break;
        // The first removal that fails ends the loop, since the folders above still contain this
        // one.
        if (!OsRemoveDirectory(folder))
            break;
        if (len == createdLen)
            break;
        *PathFindFileName(folder) = 0;
    }
}

void OsInstallSetFreeSpaceProc (FOsInstallFreeSpaceProc proc) {
    s_freeSpaceProc = proc;
}

void OsInstallSetMessageProc (FOsInstallMessageProc proc) {
    s_messageProc = proc;
}

void OsInstallSetProgramName (const wchar_t name[]) {
    // Keeps the pointer, so the text must stay valid until it is replaced; null returns to the
    // real program name.
    s_programName = name;
}
