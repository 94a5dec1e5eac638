/*
 * Lists the ASIO drivers registered on this machine, opens one as a COM object and forwards the
 * free asio functions to it. The constructor keeps the registry entries whose server file exists;
 * open or openId then creates the driver, stores it in its entry and publishes it in s_driver,
 * where the free functions find it. The usual order is list, open, asioInit, then the other calls,
 * with asioExit or the list's release at the end. Without an open driver the forwarding calls
 * answer ASIO_NOT_PRESENT. The published state is process-wide and has no lock, so callers must
 * serialise their calls.
 */
#include "Ovra/win32/src/asio/asiolist.h"
#include "Ovra/src/ovra_memory.h"
#include <objbase.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace ovra {

namespace {

// Borrowed: the reference belongs to the list entry's m_driver, so this must be cleared whenever
// that one is released.
IAsioDriver * s_driver = nullptr;
// The list that opened s_driver, kept so that asioExit can close the driver through its owner.
AsioDriverList * s_opener = nullptr;

void Lower (char * text) {
    // The unsigned char cast matters: tolower is undefined for the negative values that a signed
    // char gives for accented letters.
    for (; *text; ++text)
        *text = (char)std::tolower((unsigned char)*text);
}

// Whether HKEY_CLASSES_ROOT\clsid lists the class with a server file that
// exists.
bool Installed (const char * clsid) {
    char wanted[256] = {};
    std::snprintf(wanted, sizeof(wanted), "%s", clsid);
    Lower(wanted);
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return false;
    bool found = false;
    char name[512];
    for (DWORD index = 0; !found; ++index) {
        // RegEnumKeyExA replaces the length with that of the name it found, so it is set anew on
        // every pass.
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(classes, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        Lower(name);
        if (std::strcmp(name, wanted) != 0)
            continue;
        HKEY server = nullptr;
        // strncat's limit leaves out the terminator, hence the extra 1.
        std::strncat(name, "\\InprocServer32", sizeof(name) - std::strlen(name) - 1);
        if (RegOpenKeyExA(classes, name, 0, KEY_READ, &server) == ERROR_SUCCESS) {
            char path[512] = {};
            // One byte short of a zeroed buffer, so the path ends in a zero even when the registry
            // value was stored without one.
            DWORD bytes = sizeof(path) - 1;
            DWORD type = 0;
            if (RegQueryValueExA(server, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(path), &bytes) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ))
                found = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
            RegCloseKey(server);
        }
        // The class has been found, so the search ends here whether or not its server file exists.
        break;
    }
    RegCloseKey(classes);
    return found;
}

// Accepts plain REG_SZ values alone and terminates them itself, holding back one byte for that.
// After a false result the content of out is not to be used, since a value of another type may
// already have been copied there.
bool ReadString (HKEY key, const char * value, char * out, DWORD bytes) {
    DWORD type = 0;
    DWORD length = bytes - 1;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE *>(out), &length) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    out[length < bytes ? length : bytes - 1] = 0;
    return true;
}

// Returns null for a key that cannot be opened, has no clsid, names a class that is not installed,
// or when memory runs out. On success the caller owns the entry.
AsioDriverEntry * MakeEntry (HKEY asio, const char * keyName, int id) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(asio, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    char clsid[256] = {};
    AsioDriverEntry * entry = nullptr;
    if (ReadString(key, "clsid", clsid, sizeof(clsid)) && Installed(clsid)) {
        entry = static_cast<AsioDriverEntry *>(OVRA_ALLOC(sizeof(AsioDriverEntry)));
        if (entry) {
            // Zeroing also makes m_next and m_driver null, which the list's end and the test for
            // an open driver rely on.
            std::memset(entry, 0, sizeof(*entry));
            entry->m_id = id;
            wchar_t wide[101] = {};
            // Converts at most 100 characters into 101 zeroed ones, so the text stays terminated;
            // CLSIDFromString takes only wide strings.
            MultiByteToWideChar(CP_ACP, 0, clsid, -1, wide, 100);
            CLSIDFromString(wide, &entry->m_clsid);
            char description[256] = {};
            // The description is optional; the registry key's own name stands in for it.
            const char * name = ReadString(key, "description", description, sizeof(description)) ? description : keyName;
            std::snprintf(entry->m_name, sizeof(entry->m_name), "%s", name);
        }
    }
    RegCloseKey(key);
    return entry;
}

} // namespace

AsioDriverList::AsioDriverList() {
    HKEY asio = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\asio", 0, KEY_READ, &asio) == ERROR_SUCCESS) {
        // Points at the link to fill next, so entries are appended in registry order without a
        // special case for the first.
        AsioDriverEntry ** tail = &m_first;
        char name[ASIO_NAME_CHARS];
        for (DWORD index = 0;; ++index) {
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(asio, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // The id is the count so far, and a rejected key does not use one up: of three keys
            // with the second rejected, the others get 0 and 1.
            if (AsioDriverEntry * entry = MakeEntry(asio, name, m_count)) {
                *tail = entry;
                tail = &entry->m_next;
                ++m_count;
            }
        }
        RegCloseKey(asio);
    }
    if (m_count > 0) {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE means COM was already initialised on this thread, but it still adds a count that
        // CoUninitialize must balance. Any failure adds none.
        m_comInitialised = hr == S_OK || hr == S_FALSE;
    }
}

AsioDriverList::~AsioDriverList() {
    release();
}

// Ids start at 0, so the -1 that m_current holds when nothing is open finds no entry.
AsioDriverEntry * AsioDriverList::find(int id) const {
    for (AsioDriverEntry * e = m_first; e; e = e->m_next)
        if (e->m_id == id)
            return e;
    return nullptr;
}

AsioError AsioDriverList::getName(int id, char * buffer, int size) const {
    if (!buffer)
        return ASIO_NULL_ARGUMENT;
    const AsioDriverEntry * e = find(id);
    if (!e)
        return ASIO_NO_SUCH_DRIVER;
    // An empty buffer counts as success and nothing is written, not even a terminator.
    if (size <= 0)
        return ASIO_OK;
    const int length = (int)strnlen(e->m_name, sizeof(e->m_name));
    if (length < size) {
        std::memcpy(buffer, e->m_name, (size_t)length + 1);
        return ASIO_OK;
    }
    // Cut with "..." where that fits; a buffer under 4 takes what fits.
    const int kept = size >= 4 ? size - 4 : size - 1;
    // With size 8, an 11-letter "Loudspeaker" keeps 4 letters and becomes "Loud..." with the zero
    // in the last place; with size 3 it becomes "Lo".
    std::memcpy(buffer, e->m_name, (size_t)kept);
    int at = kept;
    if (size >= 4)
        for (int i = 0; i < 3; ++i)
            buffer[at++] = '.';
    buffer[at] = 0;
    return ASIO_OK;
}

// Call closeCurrent first, as open does: m_current remembers a single id, and this function does
// not close the driver it names.
AsioError AsioDriverList::openId(int id) {
    AsioDriverEntry * e = find(id);
    if (!e)
        return ASIO_NO_SUCH_DRIVER;
    if (e->m_driver)
        return ASIO_ALREADY_OPEN;
    void * object = nullptr;
    // ASIO drivers have no common interface id; by convention the class id serves as both, which
    // is why the result can be cast to IAsioDriver.
    if (FAILED(CoCreateInstance(e->m_clsid, nullptr, CLSCTX_INPROC_SERVER, e->m_clsid, &object)) || !object)
        return ASIO_NOT_PRESENT;
    e->m_driver = static_cast<IAsioDriver *>(object);
    m_current = id;
    s_driver = e->m_driver;
    s_opener = this;
    return ASIO_OK;
}

// Names are compared whole: a driver named longer than a fixed buffer
// still opens.
bool AsioDriverList::open(const char * name) {
    if (!name)
        return false;
    AsioDriverEntry * wanted = nullptr;
    for (AsioDriverEntry * e = m_first; e && !wanted; e = e->m_next)
        if (std::strncmp(e->m_name, name, sizeof(e->m_name)) == 0)
            wanted = e;
    // An unknown name returns before anything is closed, so the current driver stays open.
    if (!wanted)
        return false;
    // The name has to be saved now, because closeCurrent resets m_current.
    char before[ASIO_NAME_CHARS] = {};
    if (const AsioDriverEntry * e = find(m_current))
        std::memcpy(before, e->m_name, sizeof(before));
    closeCurrent();
    if (openId(wanted->m_id) == ASIO_OK)
        return true;
    s_driver = nullptr;
    // Tries to bring the previous driver back, unless it is the one that just failed. The nested
    // call starts with m_current at -1 and so has no earlier name to try, which limits the
    // recursion to one level.
    if (before[0] && std::strcmp(before, name) != 0)
        open(before);
    // False even when the previous driver was reopened: the result speaks of the requested name.
    return false;
}

void AsioDriverList::closeCurrent() {
    if (AsioDriverEntry * e = find(m_current)) {
        if (e->m_driver)
            e->m_driver->Release();
        // Compared before m_driver is cleared, and only the pointer's value is used. Another
        // list's published driver is left in place.
        if (s_driver == e->m_driver)
            s_driver = nullptr;
        e->m_driver = nullptr;
    }
    m_current = -1;
}

// May run twice, as when the destructor follows an explicit call: the list is then empty and the
// COM flag is down.
void AsioDriverList::release() {
    closeCurrent();
    while (m_first) {
        AsioDriverEntry * e = m_first;
        m_first = e->m_next;
        if (e->m_driver)
            e->m_driver->Release();
        OVRA_FREE(e);
    }
    m_count = 0;
    if (s_opener == this)
        s_opener = nullptr;
    // COM goes last, after the drivers are released, and on the thread that ran the constructor,
    // since its initialisation counts per thread.
    if (m_comInitialised)
        CoUninitialize();
    m_comInitialised = false;
}

// The info must not be null. Its name and version get defaults first, so they are valid on the
// failing paths too.
AsioError asioInit (AsioDriverInfo * info) {
    info->m_driverVersion = 0;
    std::snprintf(info->m_name, sizeof(info->m_name), "No ASIO Driver");
    if (!s_driver)
        return ASIO_NOT_PRESENT;
    if (s_driver->init(info->m_systemReference)) {
        std::snprintf(info->m_errorMessage, sizeof(info->m_errorMessage), "No ASIO Driver Error");
        // Larger than the 32 characters in the record because the driver is told no size; the
        // snprintf below then cuts the name to 31.
        char name[128] = {};
        s_driver->getDriverName(name);
        std::snprintf(info->m_name, sizeof(info->m_name), "%s", name);
        info->m_driverVersion = s_driver->getDriverVersion();
        return ASIO_OK;
    }
    char message[128] = {};
    s_driver->getErrorMessage(message);
    std::snprintf(info->m_errorMessage, sizeof(info->m_errorMessage), "%s", message);
    // The message is fetched before this, since asioExit releases the driver. After a failed init
    // the driver must be opened again.
    asioExit();
    return ASIO_NOT_PRESENT;
}

// Succeeds even when nothing is open, so it can be called repeatedly.
AsioError asioExit () {
    if (s_opener)
        s_opener->closeCurrent();
    s_driver = nullptr;
    return ASIO_OK;
}

AsioError asioStart () {
    return s_driver ? s_driver->start() : ASIO_NOT_PRESENT;
}

AsioError asioStop () {
    return s_driver ? s_driver->stop() : ASIO_NOT_PRESENT;
}

AsioError asioGetChannels (long * inputs, long * outputs) {
    if (!s_driver) {
        *inputs = *outputs = 0;
        return ASIO_NOT_PRESENT;
    }
    return s_driver->getChannels(inputs, outputs);
}

AsioError asioGetBufferSize (long * minimum, long * maximum, long * preferred, long * granularity) {
    if (!s_driver) {
        *minimum = *maximum = *preferred = *granularity = 0;
        return ASIO_NOT_PRESENT;
    }
    return s_driver->getBufferSize(minimum, maximum, preferred, granularity);
}

// Without a driver the rate is not written, unlike the counts in asioGetChannels.
AsioError asioGetSampleRate (AsioSampleRate * rate) {
    return s_driver ? s_driver->getSampleRate(rate) : ASIO_NOT_PRESENT;
}

AsioError asioGetSamplePosition (AsioSamples * position, AsioSamples * systemTime) {
    return s_driver ? s_driver->getSamplePosition(position, systemTime) : ASIO_NOT_PRESENT;
}

AsioError asioGetChannelInfo (AsioChannelInfo * info) {
    if (!s_driver) {
        info->m_channelGroup = -1;
        info->m_isActive = 0;
        std::snprintf(info->m_name, sizeof(info->m_name), "None");
        return ASIO_NOT_PRESENT;
    }
    return s_driver->getChannelInfo(info);
}

AsioError asioCreateBuffers (AsioBufferInfo * infos, long count, long size, AsioCallbacks * callbacks) {
    if (!s_driver) {
        // Clears both halves for each channel, so a caller that ignores the result finds null and
        // not stale pointers.
        for (long i = 0; i < count; ++i)
            infos[i].m_buffers[0] = infos[i].m_buffers[1] = nullptr;
        return ASIO_NOT_PRESENT;
    }
    return s_driver->createBuffers(infos, count, size, callbacks);
}

AsioError asioDisposeBuffers () {
    return s_driver ? s_driver->disposeBuffers() : ASIO_NOT_PRESENT;
}

AsioError asioOutputReady () {
    return s_driver ? s_driver->outputReady() : ASIO_NOT_PRESENT;
}

} // namespace ovra
