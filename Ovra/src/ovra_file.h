// The file layer: every sound is read through a File, one buffered reader
// over a disk file, a block of memory, a user's callbacks or a network
// stream. The reader adds a block buffer, optional double buffering filled
// by the "Ovra file thread", a window of start offset and length, and an
// optional descrambling key. Codecs call only read, seek, tell and getSize.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <atomic>
#include <cstdint>

namespace ovra {

class TagList;
struct FileThread;

constexpr uint32_t OVRA_FILE_LENGTH_UNKNOWN = 0xFFFFFFFF;
constexpr uint32_t OVRA_FILE_BLOCK_BYTES = 2048;
constexpr uint32_t OVRA_FILE_NAME_BYTES = 256;
constexpr uint32_t OVRA_FILE_KEY_BYTES = 32;

constexpr uint32_t OVRA_FILE_SEEKABLE = 0x001;
constexpr uint32_t OVRA_FILE_KEEP_NAME = 0x002;
constexpr uint32_t OVRA_FILE_WIDE = 0x004;
constexpr uint32_t OVRA_FILE_FILLING = 0x010;
constexpr uint32_t OVRA_FILE_WAITING = 0x020;
constexpr uint32_t OVRA_FILE_CANCELLED = 0x040;
constexpr uint32_t OVRA_FILE_FILL_REQUESTED = 0x080;
constexpr uint32_t OVRA_FILE_FIRST_HALF = 0x100;
constexpr uint32_t OVRA_FILE_SECOND_HALF = 0x200;

constexpr int OVRA_SEEK_SET = 0; // from the start offset
constexpr int OVRA_SEEK_CUR = 1;
constexpr int OVRA_SEEK_END = 2; // from start offset + length

class File;

// A file's link in its file thread's list.
struct FileNode {
    ListNode m_link;
    File * m_file;
};

class File {
public:
    File();
    virtual OvraResult getTags (TagList ** outTags);
    virtual OvraResult getSize (uint32_t * outSize);
    virtual OvraResult rawOpen (const void * name, uint32_t * outFileSize) = 0;
    virtual OvraResult rawClose () = 0;
    virtual OvraResult rawRead (void * buffer, uint32_t bytes, uint32_t * outRead) = 0;
    virtual OvraResult rawSeek (uint32_t position) = 0;
    virtual OvraResult rawCancel ();
    virtual ~File();

    // Opens name (a path, the data of a memory file, a URL) with the length
    // asked (0: the whole file) and an optional key of up to 32 bytes.
    [[nodiscard]] OvraResult open (const void * name, uint32_t requestedLength, bool wide, const char * key);
    // The window starts at offset; its length is the length asked, cut to
    // what a file of known size holds past the offset.
    OvraResult setStartOffset (uint32_t offset);
    OvraResult getStartOffset (uint32_t * outOffset);
    // Reads count elements; 22 when the window ends first (with what it
    // held), 19 when the read starts past the window's end.
    [[nodiscard]] OvraResult read (void * buffer, uint32_t elementSize, uint32_t count, uint32_t * outElements);
    [[nodiscard]] OvraResult seek (int32_t offset, int origin);
    OvraResult tell (uint32_t * outPosition);
    // Switches to double buffering of at least bufferBytes, filled by a
    // file thread; the bytes read so far are kept. lentBuffer is the buffer
    // lent for probing, if any (it is copied into one of the file's own).
    [[nodiscard]] OvraResult enableAsync (uint32_t bufferBytes, void * lentBuffer);
    OvraResult cancel ();
    OvraResult close ();

    // The buffer used while the file is synchronous, lent by the caller and
    // at least one block long; set before open.
    void lendBuffer (void * buffer) { m_buffer = (uint8_t *)buffer; }
    // A file of a system reads the disk under the global disk lock from any
    // thread but the system's own.
    void setSystem (void * system, uint32_t systemThreadId) {
        m_system = system;
        m_systemThreadId = systemThreadId;
    }
    uint32_t flags () const { return m_flags; }

    // Fills the next block of the buffer; the file thread's entry.
    OvraResult fillBlock (bool synchronous);

    FileNode m_node; // in the file thread's list while asynchronous
    uint32_t m_length = 0;
    uint32_t m_requestedLength = 0;
    uint32_t m_fileSize = 0;
    char m_name[OVRA_FILE_NAME_BYTES] = {};
    uint8_t m_key[OVRA_FILE_KEY_BYTES] = {};
    uint32_t m_keyLength = 0;
    uint32_t m_keyPosition = 0;
    uint32_t m_bufferPosition = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_keptBytes = 0;
    uint32_t m_blockSize = OVRA_FILE_BLOCK_BYTES;
    uint32_t m_fillOffset = 0;
    uint32_t m_position = 0;
    uint32_t m_readEnd = 0;
    std::atomic<uint32_t> m_fetched{ 0 };
    uint32_t m_startOffset = 0;
    std::atomic<int32_t> m_percentBuffered{ 0 };
    std::atomic<OvraResult> m_asyncResult{ 0 };
    FileThread * m_fileThread = nullptr;
    OsSemaphore m_fillSemaphore = nullptr;
    std::atomic<uint32_t> m_flags{ OVRA_FILE_SEEKABLE | OVRA_FILE_KEEP_NAME };
    void * m_system = nullptr;
    uint32_t m_systemThreadId = 0;
    uint8_t * m_buffer = nullptr;
    uint8_t * m_ownedBuffer = nullptr;

protected:
    uint64_t windowEnd () const;

private:
    OvraResult checkBuffer ();
    void resetBuffer ();
    void waitForFill ();
};

class DiskFile final : public File {
public:
    OvraResult rawOpen (const void * name, uint32_t * outFileSize) override;
    OvraResult rawClose () override;
    OvraResult rawRead (void * buffer, uint32_t bytes, uint32_t * outRead) override;
    OvraResult rawSeek (uint32_t position) override;

private:
    OsFileHandle m_handle = nullptr;
};

// name is the data, as long as the length asked: that is the file's size.
class MemoryFile final : public File {
public:
    MemoryFile();
    OvraResult rawOpen (const void * name, uint32_t * outFileSize) override;
    OvraResult rawClose () override;
    OvraResult rawRead (void * buffer, uint32_t bytes, uint32_t * outRead) override;
    OvraResult rawSeek (uint32_t position) override;

private:
    uint32_t m_rawPosition = 0;
    const uint8_t * m_data = nullptr;
};

// Counts bytes as read without touching the buffer (sounds of user data).
class NullFile final : public File {
public:
    NullFile();
    OvraResult rawOpen (const void * name, uint32_t * outFileSize) override;
    OvraResult rawClose () override;
    OvraResult rawRead (void * buffer, uint32_t bytes, uint32_t * outRead) override;
    OvraResult rawSeek (uint32_t position) override;

private:
    uint32_t m_rawPosition = 0;
};

using OvraFileOpenCallback = OvraResult (*)(const void * name, int wide, uint32_t * outSize, void ** outHandle, void ** outUserData);
using OvraFileCloseCallback = OvraResult (*)(void * handle, void * userData);
using OvraFileReadCallback = OvraResult (*)(void * handle, void * buffer, uint32_t bytes, uint32_t * outRead, void * userData);
using OvraFileSeekCallback = OvraResult (*)(void * handle, uint32_t position, void * userData);

// A file behind the caller's callbacks; an absent callback succeeds.
class UserFile final : public File {
public:
    UserFile(OvraFileOpenCallback open, OvraFileCloseCallback close, OvraFileReadCallback read, OvraFileSeekCallback seek);
    OvraResult rawOpen (const void * name, uint32_t * outFileSize) override;
    OvraResult rawClose () override;
    OvraResult rawRead (void * buffer, uint32_t bytes, uint32_t * outRead) override;
    OvraResult rawSeek (uint32_t position) override;

private:
    OvraFileOpenCallback m_open;
    OvraFileCloseCallback m_close;
    OvraFileReadCallback m_read;
    OvraFileSeekCallback m_seek;
    void * m_handle = nullptr;
    void * m_userData = nullptr;
};

constexpr uint32_t OVRA_FILE_THREAD_PRIVATE = 3;
constexpr uint32_t OVRA_FILE_THREAD_SHARED = 5;

struct FileThread {
    ListNode m_node; // in the global list of file threads
    Thread m_thread;
    ListNode m_files;
    OsCriticalSection * m_lock;
    File * m_current;
    ListNode * m_next;
    uint8_t m_running;
    uint32_t m_kind;
    uint8_t m_ownedByFile;
};

// Creates the global disk lock (system initialisation).
[[nodiscard]] OvraResult FileLayerStartup ();
// Destroys every file thread, shuts the socket layer down and deletes the
// global disk lock (system release).
OvraResult FileLayerShutdown ();
uint32_t FileLayerThreadCount ();
bool FileLayerDiskBusy ();

} // namespace ovra
