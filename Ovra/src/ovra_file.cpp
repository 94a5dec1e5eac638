// The buffered reader of the file layer, its disk, memory, null and user
// files, and the file threads that fill double buffers.
#include "Ovra/src/ovra_file.h"
#include "Ovra/win32/src/ovra_net.h"
#include <cstring>

namespace ovra {

namespace {

// s_diskLock serialises the disk reads made off a file's system thread; FileLayerStartup creates
// it and FileLayerShutdown destroys it. s_diskBusy is written only with that lock held. s_threads
// links every running file thread, and s_sharedThread points at the one that serves all files not
// opened by an http name. The last two are touched only under ThreadListLock().
OsCriticalSection * s_diskLock = nullptr;
std::atomic<uint32_t> s_diskBusy{ 0 };
ListNode s_threads = { &s_threads, &s_threads };
FileThread * s_sharedThread = nullptr;

// The list of file threads is touched by every thread that closes or
// switches a file; it has a lock of its own.
OsCriticalSection * ThreadListLock () {
    // Built on the first call, which the language makes thread-safe, and never destroyed. The list
    // can therefore be locked before FileLayerStartup has run and after FileLayerShutdown has
    // returned.
    static OsCriticalSection * s_lock = [] {
        OsCriticalSection * section = nullptr;
        (void)OsCriticalSectionCreate(&section, false);
        return section;
    }();
    return s_lock;
}

// Mirrors the bits of a byte by swapping nibbles, then pairs, then neighbours: 0x01 becomes 0x10,
// then 0x40, then 0x80.
uint8_t ReverseBits (uint8_t b) {
    b = (uint8_t)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (uint8_t)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = (uint8_t)((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// One pass over the thread's files, filling each one that checkBuffer() has flagged. The thread's
// lock guards the list but is let go during a fill, so a slow read does not hold up other files
// being linked or closed.
void FileThreadBody (void * data) {
    auto * thread = (FileThread *)data;
    if (!thread->m_running)
        return;
    OsCriticalSectionEnter(thread->m_lock);
    ListNode * node = thread->m_files.m_next;
    while (node != &thread->m_files) {
        // The successor is kept in the thread rather than in a local because the lock is free
        // during the fill: close() may unlink that very node meanwhile, and then steps m_next past
        // it.
        thread->m_next = node->m_next;
        File * file = ((FileNode *)node)->m_file;
        if (file->m_flags & OVRA_FILE_FILL_REQUESTED) {
            thread->m_current = file;
            OsCriticalSectionLeave(thread->m_lock);
            // The false says that the fill semaphore is already taken: checkBuffer() took it when
            // it made the request, and fillBlock() signals it at the end.
            file->fillBlock(false);
            OsCriticalSectionEnter(thread->m_lock);
            thread->m_current = nullptr;
        }
        node = thread->m_next;
    }
    OsCriticalSectionLeave(thread->m_lock);
}

// The thread leaves the list first, so nobody can pick it up from there while it is going down.
// The body uses m_lock, so the lock is destroyed only after stop().
void DestroyFileThread (FileThread * thread) {
    OsCriticalSectionEnter(ThreadListLock());
    ListRemove(&thread->m_node);
    if (thread == s_sharedThread)
        s_sharedThread = nullptr;
    OsCriticalSectionLeave(ThreadListLock());
    thread->m_running = 0;
    thread->m_thread.stop();
    OsCriticalSectionDestroy(thread->m_lock);
    OvraDelete(thread);
}

// A private thread belongs to one file, whose close() destroys it; a shared one lives until
// FileLayerShutdown. On failure nothing stays allocated and out is not written.
OvraResult CreateFileThread (uint32_t kind, FileThread ** out) {
    auto * thread = OvraNew<FileThread>();
    if (!thread)
        return ResultOutOfMemory;
    ListInit(&thread->m_node);
    ListInit(&thread->m_files);
    thread->m_kind = kind;
    thread->m_ownedByFile = kind == OVRA_FILE_THREAD_PRIVATE;
    OvraResult result = OsCriticalSectionCreate(&thread->m_lock, false);
    if (result != ResultOk) {
        OvraDelete(thread);
        return result;
    }
    // Set before the start, because the body returns at once when it finds this zero.
    thread->m_running = 1;
    result = thread->m_thread.start("Ovra file thread", FileThreadBody, thread, 1, 8192, true, 0);
    if (result != ResultOk) {
        OsCriticalSectionDestroy(thread->m_lock);
        OvraDelete(thread);
        return result;
    }
    // Listed only once it runs, so FileLayerShutdown never meets a half-built thread.
    OsCriticalSectionEnter(ThreadListLock());
    ListInsertBefore(&s_threads, &thread->m_node);
    OsCriticalSectionLeave(ThreadListLock());
    *out = thread;
    return ResultOk;
}

} // namespace

// Repeated calls are harmless: an existing lock is kept.
OvraResult FileLayerStartup () {
    if (s_diskLock)
        return ResultOk;
    return OsCriticalSectionCreate(&s_diskLock, false);
}

OvraResult FileLayerShutdown () {
    // Takes the head afresh each round, since DestroyFileThread() unlinks it. The list lock is
    // released first because that function enters it itself.
    for (;;) {
        OsCriticalSectionEnter(ThreadListLock());
        FileThread * thread = ListEmpty(&s_threads) ? nullptr : (FileThread *)s_threads.m_next;
        OsCriticalSectionLeave(ThreadListLock());
        if (!thread)
            break;
        DestroyFileThread(thread);
    }
    NetSocketShutdown();
    if (s_diskLock) {
        OsCriticalSectionDestroy(s_diskLock);
        s_diskLock = nullptr;
    }
    return ResultOk;
}

uint32_t FileLayerThreadCount () {
    uint32_t count = 0;
    OsCriticalSectionEnter(ThreadListLock());
    for (ListNode * node = s_threads.m_next; node != &s_threads; node = node->m_next)
        ++count;
    OsCriticalSectionLeave(ThreadListLock());
    return count;
}

// True only while a DiskFile read holds the disk lock. Reads made on the system thread take no
// lock and do not show here.
bool FileLayerDiskBusy () {
    return s_diskBusy != 0;
}

// The link starts as a ring of its own, and the back pointer lets FileThreadBody get from a list
// node to its file.
File::File() {
    ListInit(&m_node.m_link);
    m_node.m_file = this;
}

File::~File() = default;

OvraResult File::getTags(TagList **) {
    return ResultTagNotFound;
}

OvraResult File::getSize(uint32_t * outSize) {
    if (!outSize)
        return ResultInvalidParameter;
    *outSize = m_length;
    return ResultOk;
}

OvraResult File::rawCancel() {
    return ResultOk;
}

// The absolute position just past the readable window. The sum is made in 64 bits so that it
// cannot wrap: a start of 16 with a length of 0xFFFFFFF8 gives 0x100000008, which is cut to
// 0xFFFFFFFF.
uint64_t File::windowEnd() const {
    uint64_t end = (uint64_t)m_startOffset + m_length;
    return end > 0xFFFFFFFFull ? 0xFFFFFFFFull : end;
}

// Resets the stream state, gets a block buffer unless the file is unbuffered or already has one,
// then lets rawOpen() attach the source. If that fails, only a buffer the file owns is freed.
OvraResult File::open(const void * name, uint32_t requestedLength, bool wide, const char * key) {
    m_flags &= ~(0x008u | OVRA_FILE_WAITING | OVRA_FILE_CANCELLED | OVRA_FILE_WIDE);
    if (wide)
        m_flags |= OVRA_FILE_WIDE;
    m_position = m_readEnd = m_fetched = m_startOffset = m_fillOffset = 0;
    m_bufferPosition = m_keptBytes = 0;
    m_asyncResult = 0;
    m_keyLength = m_keyPosition = 0;
    // The length asked also serves as the file size until rawOpen() overwrites it. Memory and null
    // files never do, so for them it stays the size.
    m_length = m_fileSize = requestedLength;
    if (key) {
        size_t length = StrLen(key);
        // Key bytes past OVRA_FILE_KEY_BYTES are ignored. An empty key leaves the length 0, which
        // turns decoding off in read().
        m_keyLength = length > OVRA_FILE_KEY_BYTES ? OVRA_FILE_KEY_BYTES : (uint32_t)length;
        memset(m_key, 0, sizeof(m_key));
        memcpy(m_key, key, m_keyLength);
    }
    m_bufferSize = m_blockSize;
    if (m_blockSize != 0 && !m_buffer) {
        m_ownedBuffer = (uint8_t *)OVRA_ALLOC_RAW(m_blockSize);
        if (!m_ownedBuffer)
            return ResultOutOfMemory;
        m_buffer = m_ownedBuffer;
    }
    OvraResult result = rawOpen(name, &m_fileSize);
    if (result != ResultOk) {
        if (m_ownedBuffer) {
            OVRA_FREE(m_ownedBuffer);
            m_buffer = m_ownedBuffer = nullptr;
        }
        return result;
    }
    if (name && (m_flags & OVRA_FILE_KEEP_NAME)) {
        if (wide) {
            memset(m_name, 0, sizeof(m_name));
            WStrCopyN((uint16_t *)m_name, (const uint16_t *)name, OVRA_FILE_NAME_BYTES / 2 - 1);
        } else {
            StrCopyN(m_name, (const char *)name, OVRA_FILE_NAME_BYTES - 1);
        }
    }
    m_name[OVRA_FILE_NAME_BYTES - 1] = 0;
    // A wide name needs two zero bytes as its terminator; a narrow one keeps its second to last
    // byte.
    m_name[OVRA_FILE_NAME_BYTES - 2] = wide ? 0 : m_name[OVRA_FILE_NAME_BYTES - 2];
    // A requested length of 0 means the whole file.
    if (m_length == 0)
        m_length = m_fileSize;
    m_requestedLength = m_length;
    return ResultOk;
}

// The window keeps the length asked, cut to what a file of known size holds
// past the offset (never below 0).
OvraResult File::setStartOffset(uint32_t offset) {
    m_startOffset = offset;
    // Starts again from the length asked, so that repeated calls do not shrink the window step by
    // step. With a file of 1000 bytes and 600 asked, offset 500 gives 500 and offset 1200 gives 0.
    // The position itself is not moved.
    m_length = m_requestedLength;
    if (m_fileSize != 0 && m_fileSize != OVRA_FILE_LENGTH_UNKNOWN && m_requestedLength != OVRA_FILE_LENGTH_UNKNOWN && (uint64_t)offset + m_requestedLength > m_fileSize)
        m_length = offset < m_fileSize ? m_fileSize - offset : 0;
    return ResultOk;
}

OvraResult File::getStartOffset(uint32_t * outOffset) {
    if (!outOffset)
        return ResultInvalidParameter;
    *outOffset = m_startOffset;
    return ResultOk;
}

OvraResult File::tell(uint32_t * outPosition) {
    if (!outPosition)
        return ResultInvalidParameter;
    *outPosition = m_position - m_startOffset;
    return ResultOk;
}

// Offsets count from the window, not from the file, and the target is clamped to the window
// instead of failing. With a buffer only the positions change here; the next checkBuffer() finds
// out whether the data is still held. An unbuffered file moves its source at once.
OvraResult File::seek(int32_t offset, int origin) {
    int64_t base;
    switch (origin) {
        case OVRA_SEEK_SET:
            base = m_startOffset;
            break;
        case OVRA_SEEK_CUR:
            base = m_position;
            break;
        case OVRA_SEEK_END:
            base = (int64_t)windowEnd();
            break;
        default:
            return ResultInvalidParameter;
    }
    int64_t target = base + offset;
    int64_t end = (int64_t)windowEnd();
    if (target > end)
        target = end;
    if (target < (int64_t)m_startOffset)
        target = m_startOffset; // before the window: its first byte
    // A source that cannot seek accepts only targets it can reach from its buffer or by reading
    // on. Before the first fill that is the first block. With a single buffer of 100 bytes filled
    // up to 300, it is 200 to 399.
    if (!(m_flags & OVRA_FILE_SEEKABLE)) {
        if (m_readEnd == 0 && target >= m_blockSize)
            return ResultFileNoSeek;
        if (m_bufferSize == m_blockSize && m_readEnd >= m_blockSize && (target < (int64_t)m_readEnd - m_blockSize || target >= (int64_t)m_readEnd + m_blockSize))
            return ResultFileNoSeek;
    }
    m_position = (uint32_t)target;
    // The key runs along the absolute position, so decoding continues correctly after a jump: with
    // a 5-byte key, position 12 uses key byte 2.
    if (m_keyLength)
        m_keyPosition = m_position % m_keyLength;
    if (m_bufferSize) {
        m_bufferPosition = m_position % m_bufferSize;
        return ResultOk;
    }
    m_readEnd = m_position;
    return rawSeek(m_position);
}

// Uses the semaphore as a gate: it is taken and handed straight back. This ends because
// fillBlock() clears OVRA_FILE_FILLING before it signals. A file without a semaphore has no
// background fills, and the call returns at once.
void File::waitForFill() {
    while ((m_flags & OVRA_FILE_FILLING) && m_fillSemaphore) {
        OsSemaphoreWait(m_fillSemaphore);
        OsSemaphoreSignal(m_fillSemaphore);
    }
}

// Drops what is buffered and moves the source to the buffer-sized boundary at or below the
// position. With a 4096-byte buffer, position 5000 gives base 4096 and buffer position 904. It
// waits first, as a running fill would still write to the buffer and move the source. A stored
// fill result is forgotten too.
void File::resetBuffer() {
    waitForFill();
    if (m_bufferSize == 0) {
        m_readEnd = m_fetched = m_position;
        rawSeek(m_position);
        return;
    }
    uint32_t base = m_position - m_position % m_bufferSize;
    m_fillOffset = m_keptBytes = 0;
    m_flags &= ~(OVRA_FILE_FIRST_HALF | OVRA_FILE_SECOND_HALF);
    m_bufferPosition = m_position - base;
    m_readEnd = m_fetched = base;
    m_asyncResult = 0;
    rawSeek(base);
}

// Fills one block at m_fillOffset, past any kept bytes, and stores the outcome in m_asyncResult
// for the reader. It runs either on the caller's thread, where synchronous makes it take the
// semaphore itself, or on the file thread, where the request has already taken it.
OvraResult File::fillBlock(bool synchronous) {
    if (synchronous && m_fillSemaphore)
        OsSemaphoreWait(m_fillSemaphore);
    uint8_t * destination = m_buffer + m_fillOffset + m_keptBytes;
    uint32_t want = m_blockSize - m_keptBytes;
    m_flags |= OVRA_FILE_FILLING;
    OvraResult result = ResultOk;
    // A source may deliver less than asked, so the loop goes on until the block is full, an error
    // or the end comes, nothing arrives, or the file is cancelled.
    while (want > 0) {
        uint32_t got = 0;
        result = rawRead(destination, want, &got);
        // A count above what was asked is taken as nothing, which keeps destination and m_fetched
        // inside the block.
        if (got == 0 || got > want)
            got = 0;
        m_fetched += got;
        destination += got;
        want -= got;
        int64_t ahead = (int64_t)m_fetched - m_position;
        // Share of the whole buffer that lies ahead of the reader: 6000 fetched, position 2000 and
        // a buffer of 8000 give 50.
        m_percentBuffered = ahead > 0 && m_bufferSize ? (int32_t)(ahead * 100 / m_bufferSize) : 0;
        if (result != ResultOk) {
            // A stream of unknown length learns its length at its end.
            if (m_length == OVRA_FILE_LENGTH_UNKNOWN && result == ResultEndOfData && m_fetched > m_startOffset)
                m_length = m_requestedLength = m_fileSize = m_fetched - m_startOffset;
            break;
        }
        if (got == 0 || (m_flags & OVRA_FILE_CANCELLED))
            break;
    }
    m_flags |= m_fillOffset == 0 ? OVRA_FILE_FIRST_HALF : OVRA_FILE_SECOND_HALF;
    m_fillOffset += m_blockSize;
    // With a double buffer the target alternates between the halves; with a single one, block and
    // buffer are equally large and it returns to 0 each time.
    if (m_fillOffset >= m_bufferSize)
        m_fillOffset = 0;
    m_keptBytes = 0;
    m_asyncResult = result;
    // Cleared before the signal, so that a waiter released by it sees the fill as done.
    m_flags &= ~(OVRA_FILE_FILLING | OVRA_FILE_FILL_REQUESTED);
    if (m_fillSemaphore)
        OsSemaphoreSignal(m_fillSemaphore);
    return result;
}

// Makes sure the block under m_position is in the buffer, and in a double buffer starts filling
// the other half in good time. n counts the blocks from the position up to m_readEnd, rounded up,
// or is -1 when the buffer does not cover the position.
OvraResult File::checkBuffer() {
    // A fill's failure sticks: its half holds nothing of the file.
    auto failed = [this] {
        OvraResult stored = m_asyncResult;
        return stored != ResultOk && stored != 21 && stored != ResultEndOfData ? stored : ResultOk;
    };
    if (OvraResult stored = failed(); stored != ResultOk)
        return stored;
    bool doubled = m_bufferSize == 2 * m_blockSize;
    int64_t n;
    // The position was moved past everything read or requested.
    if (m_readEnd < m_position) {
        n = -1;
    } else if (doubled && !(m_flags & (OVRA_FILE_FILL_REQUESTED | OVRA_FILE_SECOND_HALF)) && m_readEnd >= m_blockSize && m_position < m_readEnd - m_blockSize) {
        n = -1;
    } else {
        int64_t ahead = (int64_t)m_fetched - m_position;
        m_percentBuffered = m_keptBytes || ahead <= 0 ? 0 : (int32_t)(ahead * 100 / m_bufferSize);
        // With blocks of 100 and m_readEnd at 200, position 50 gives 2, position 120 gives 1 and
        // position 200 gives 0.
        n = ((int64_t)m_readEnd - m_position + m_blockSize - 1) / m_blockSize;
    }
    // Kept bytes are the old single block carried over by enableAsync(). m_readEnd is put back to
    // the start of the buffer so that the fill below appends after them. Only a source that cannot
    // seek uses them; a seekable one goes through resetBuffer(), which drops them and reads again.
    if (m_keptBytes) {
        if (n > 2) {
            m_keptBytes = 0;
        } else {
            n = -1;
            m_readEnd = m_position - m_bufferPosition;
            m_fetched = m_readEnd + m_keptBytes;
        }
    }
    // In a double buffer, 2 means the reader is still in the older half, so it need not wait for
    // the fill of the other.
    if (n != 2) {
        m_flags |= OVRA_FILE_WAITING;
        waitForFill();
        m_flags &= ~OVRA_FILE_WAITING;
        // The fill just waited for may have failed.
        if (OvraResult stored = failed(); stored != ResultOk)
            return stored;
    }
    if (doubled && n == 1) {
        // Hands the next half to the file thread. m_readEnd is raised before the data is there:
        // with blocks of 100, a request at position 120 moves it from 200 to 300. Reads up to 199
        // then see n as 2 and go on, while at 200 n is 1 and the reader waits for the fill. The
        // wake comes last, once the state the thread reads is set.
        m_flags |= OVRA_FILE_FILL_REQUESTED | OVRA_FILE_FILLING;
        OsSemaphoreWait(m_fillSemaphore);
        m_fetched = m_readEnd;
        m_readEnd += m_blockSize;
        m_fileThread->m_thread.wake();
        return ResultOk;
    }
    if ((doubled && n == 2) || (!doubled && n == 1))
        return ResultOk;
    // When n is 0 the source already stands at the next block, so reading on needs no seek.
    if (n != 0 && (m_flags & OVRA_FILE_SEEKABLE))
        resetBuffer();
    // The second round is for a position in the second half of a double buffer. With blocks of
    // 100, position 350 resets to base 200 and buffer position 150, so 200 to 299 is filled first
    // and then 300 to 399.
    for (int blocks = 0; blocks < 2; ++blocks) {
        // The block's start, or past the bytes kept from probing.
        m_fetched = m_readEnd + m_keptBytes;
        OvraResult result = fillBlock(true);
        if (result != ResultOk && result != ResultEndOfData)
            return result;
        m_readEnd += m_blockSize;
        // fillBlock() learns an unknown length as soon as any byte was fetched, so a length still
        // unknown here means the stream gave nothing.
        if (result == ResultEndOfData && !doubled && m_length == OVRA_FILE_LENGTH_UNKNOWN)
            return result;
        if (result == ResultEndOfData || m_bufferPosition < m_blockSize)
            break;
    }
    return ResultOk;
}

// Copies block by block from the buffer, or reads directly from the source, then decodes in place.
// A request cut at the window's end still delivers what there is and reports ResultEndOfData, so
// callers must look at outElements as well.
OvraResult File::read(void * buffer, uint32_t elementSize, uint32_t count, uint32_t * outElements) {
    if (outElements)
        *outElements = 0;
    uint64_t asked = (uint64_t)elementSize * count;
    if (!buffer || asked > 0x7FFFFFFFu)
        return ResultInvalidParameter;
    uint32_t bytes = (uint32_t)asked;
    bool cut = false;
    uint64_t end = windowEnd();
    if (m_position > end)
        return ResultFileBad;
    if (bytes > end - m_position) {
        bytes = (uint32_t)(end - m_position);
        cut = true;
    }
    auto * out = (uint8_t *)buffer;
    uint32_t delivered = 0;
    OvraResult result = ResultOk;
    while (bytes > 0) {
        // An unbuffered file always reads straight into the caller's memory.
        if (m_blockSize == 0 || (m_bufferSize == m_blockSize && bytes > m_blockSize && m_bufferPosition == 0 && (m_flags & OVRA_FILE_SEEKABLE))) {
            // The source has to stand at the position before a direct read, as this path bypasses
            // checkBuffer().
            if (m_position != m_readEnd)
                resetBuffer();
            // Only whole blocks go directly, which keeps the source on a block boundary; the rest
            // takes the buffered way. With blocks of 1000, a request for 2500 reads 2000 here and
            // 500 through the buffer.
            uint32_t chunk = m_blockSize ? bytes - bytes % m_blockSize : bytes;
            uint32_t got = 0;
            OvraResult raw = rawRead(out, chunk, &got);
            m_flags &= ~OVRA_FILE_FILLING;
            if (raw != ResultOk && raw != ResultEndOfData)
                return raw;
            if (got > chunk)
                got = 0;
            m_readEnd += got;
            m_position += got;
            if (m_bufferSize)
                m_bufferPosition = m_position % m_bufferSize;
            out += got;
            delivered += got;
            bytes -= got;
            if (got == 0 || raw == ResultEndOfData) {
                result = ResultEndOfData;
                break;
            }
            continue;
        }
        OvraResult checked = checkBuffer();
        // The end of the source is no failure yet: bytes before it may still be waiting in the
        // buffer, and the limits below stop the copy at the right place.
        if (checked == ResultEndOfData && !(m_bufferSize == m_blockSize && m_length == OVRA_FILE_LENGTH_UNKNOWN))
            checked = ResultOk;
        if (checked != ResultOk) {
            result = checked;
            break;
        }
        // Nothing past what the fills fetched is handed out: a stream that
        // ended, or learned its length meanwhile, stops here.
        uint32_t copy = m_blockSize - m_bufferPosition % m_blockSize;
        if (copy > bytes)
            copy = bytes;
        uint64_t endNow = windowEnd();
        // The last fill came up short, so the buffer past m_fetched holds no data of the file even
        // though m_readEnd covers it.
        if (m_asyncResult == ResultEndOfData && m_fetched < endNow && m_readEnd > m_fetched)
            endNow = m_fetched;
        if (m_position >= endNow) {
            result = ResultEndOfData;
            break;
        }
        if (copy > endNow - m_position)
            copy = (uint32_t)(endNow - m_position);
        memcpy(out, m_buffer + m_bufferPosition, copy);
        m_bufferPosition += copy;
        if (m_bufferPosition >= m_bufferSize)
            m_bufferPosition = 0;
        m_position += copy;
        out += copy;
        delivered += copy;
        bytes -= copy;
    }
    // Each byte is XORed with its key byte and then bit-reversed: data 0x03 with key 0x02 gives
    // 0x01, then 0x80. m_keyPosition carries over, so reads of any size continue the key where the
    // last one stopped.
    if (m_keyLength) {
        auto * data = (uint8_t *)buffer;
        for (uint32_t i = 0; i < delivered; ++i) {
            data[i] = ReverseBits((uint8_t)(data[i] ^ m_key[m_keyPosition]));
            if (++m_keyPosition >= m_keyLength)
                m_keyPosition = 0;
        }
    }
    // Only complete elements are counted: 10 bytes of 4-byte elements report 2, though the
    // position has moved by 10.
    if (outElements && elementSize)
        *outElements = delivered / elementSize;
    if (result != ResultOk)
        return result;
    return cut ? ResultEndOfData : ResultOk;
}

// Turns the single block buffer into two larger halves, attaches the file to a file thread and
// fills the first part before returning. Unbuffered files stay as they are and report success.
OvraResult File::enableAsync(uint32_t bufferBytes, void * lentBuffer) {
    if (m_blockSize == 0)
        return ResultOk;
    if (!m_fillSemaphore) {
        OvraResult result = OsSemaphoreCreate(&m_fillSemaphore);
        if (result != ResultOk)
            return result;
        // The semaphore must start out available, or the first fill would wait for itself.
        OsSemaphoreSignal(m_fillSemaphore);
    }
    uint32_t size = bufferBytes;
    if (size < OVRA_FILE_BLOCK_BYTES)
        size = OVRA_FILE_BLOCK_BYTES;
    if (size < m_blockSize)
        size = m_blockSize;
    uint32_t oldBlock = m_blockSize;
    uint32_t oldBufferSize = m_bufferSize;
    // Rounded down to a multiple of the old block, so raw reads keep their granularity: 5000 asked
    // with blocks of 2048 gives 4096. The minimum set above ensures at least one old block.
    uint32_t newBlock = oldBlock * (size / oldBlock);
    // Keeps the doubled size below 0x80000000.
    if (newBlock > 0x3FFFFFFFu)
        return ResultOutOfMemory;
    uint8_t * grown;
    // A buffer the file does not own cannot be resized, so a new one is allocated and the old
    // contents copied.
    if (lentBuffer || !m_ownedBuffer) {
        grown = (uint8_t *)OVRA_ALLOC_RAW(2 * newBlock);
        if (grown && m_buffer)
            memcpy(grown, m_buffer, oldBufferSize);
    } else {
        grown = (uint8_t *)OVRA_RESIZE(m_ownedBuffer, 2 * newBlock);
    }
    if (!grown)
        return ResultOutOfMemory;
    m_buffer = m_ownedBuffer = grown;
    // The block already read stays at the front of the grown buffer; a source that cannot seek
    // could not deliver it again.
    m_keptBytes = oldBlock;
    m_fillOffset = 0;
    m_blockSize = newBlock;
    m_readEnd = m_fetched = newBlock;
    m_bufferSize = 2 * newBlock;

    FileThread * thread = nullptr;
    // An http stream gets a thread of its own, so a stalled connection does not hold up the fills
    // of other files. The rest share one, created on first need.
    if (StrICmpN(m_name, "http://", 7) == 0) {
        OvraResult result = CreateFileThread(OVRA_FILE_THREAD_PRIVATE, &thread);
        if (result != ResultOk)
            return result;
    } else {
        OsCriticalSectionEnter(ThreadListLock());
        thread = s_sharedThread;
        OsCriticalSectionLeave(ThreadListLock());
        if (!thread) {
            OvraResult result = CreateFileThread(OVRA_FILE_THREAD_SHARED, &thread);
            if (result != ResultOk)
                return result;
            OsCriticalSectionEnter(ThreadListLock());
            s_sharedThread = thread;
            OsCriticalSectionLeave(ThreadListLock());
        }
    }
    m_fileThread = thread;
    OsCriticalSectionEnter(thread->m_lock);
    ListInsertAfter(&thread->m_files, &m_node.m_link);
    OsCriticalSectionLeave(thread->m_lock);
    // Fills on the calling thread, so data is there when this returns. Reaching the end already
    // just means a short file.
    OvraResult result = checkBuffer();
    return result == ResultEndOfData ? ResultOk : result;
}

// The flag makes fillBlock() stop after its current raw read; rawCancel() lets a source break off
// that read itself.
OvraResult File::cancel() {
    m_flags |= OVRA_FILE_CANCELLED;
    return rawCancel();
}

// The order matters: cancel, wait for the fill, then unlink from the thread, and only then close
// the source and release the semaphore and buffer that a fill would use. A buffer the file does
// not own is only forgotten.
OvraResult File::close() {
    cancel();
    waitForFill();
    if (FileThread * thread = m_fileThread) {
        OsCriticalSectionEnter(thread->m_lock);
        // The thread may be filling another file with this node noted as its next one, so it is
        // moved on before the node goes.
        if (thread->m_next == &m_node.m_link)
            thread->m_next = m_node.m_link.m_next;
        ListRemove(&m_node.m_link);
        OsCriticalSectionLeave(thread->m_lock);
        // Done after leaving the thread's lock, because this destroys that lock.
        if (thread->m_ownedByFile)
            DestroyFileThread(thread);
        m_fileThread = nullptr;
    }
    OvraResult result = rawClose();
    if (m_fillSemaphore) {
        OsSemaphoreDestroy(m_fillSemaphore);
        m_fillSemaphore = nullptr;
    }
    if (m_ownedBuffer) {
        OVRA_FREE(m_ownedBuffer);
        m_ownedBuffer = nullptr;
    }
    m_buffer = nullptr;
    return result;
}

OvraResult DiskFile::rawOpen(const void * name, uint32_t * outFileSize) {
    bool wide = m_flags & OVRA_FILE_WIDE;
    if (!name || (wide ? *(const uint16_t *)name == 0 : *(const char *)name == 0))
        return ResultFileNotFound;
    constexpr uint32_t PATH_CHARS = 2048;
    // Room for 2048 characters, so 4096 bytes when the name is wide. It is needed only until the
    // file is open.
    auto * path = OVRA_ALLOC_RAW(PATH_CHARS * (wide ? 2 : 1));
    if (!path)
        return ResultOutOfMemory;
    OvraResult result = OsFileFullPath(name, wide, path, PATH_CHARS);
    if (result == ResultOk)
        result = OsFileOpen(path, wide, outFileSize, &m_handle);
    OVRA_FREE(path);
    return result;
}

OvraResult DiskFile::rawClose() {
    OvraResult result = OsFileClose(m_handle);
    m_handle = nullptr;
    return result;
}

OvraResult DiskFile::rawRead(void * buffer, uint32_t bytes, uint32_t * outRead) {
    uint32_t thread = 0;
    OsCurrentThreadId(&thread);
    // The system thread does not take the lock, so its reads never queue behind those of other
    // threads.
    bool locked = m_system && thread != m_systemThreadId && s_diskLock;
    if (locked) {
        OsCriticalSectionEnter(s_diskLock);
        s_diskBusy = 1;
    }
    OvraResult result = OsFileRead(m_handle, buffer, bytes, outRead);
    if (locked) {
        s_diskBusy = 0;
        OsCriticalSectionLeave(s_diskLock);
    }
    return result;
}

OvraResult DiskFile::rawSeek(uint32_t position) {
    return OsFileSeek(m_handle, position);
}

// A block size of 0 makes the file unbuffered: read() copies straight from the source and
// enableAsync() does nothing.
MemoryFile::MemoryFile() {
    m_blockSize = 0;
}

OvraResult MemoryFile::rawOpen(const void * name, uint32_t * outFileSize) {
    // The name argument is the data itself. It is not copied, so it must stay valid until the file
    // is closed.
    m_data = (const uint8_t *)name;
    m_rawPosition = 0;
    // Otherwise open() would go on to copy the data as if it were a name.
    m_flags &= ~OVRA_FILE_KEEP_NAME;
    // The data is as long as the length asked: that is its size.
    (void)outFileSize;
    return ResultOk;
}

OvraResult MemoryFile::rawClose() {
    return ResultOk;
}

OvraResult MemoryFile::rawRead(void * buffer, uint32_t bytes, uint32_t * outRead) {
    uint64_t end = windowEnd();
    // A position at or past the end gives 0 instead of wrapping, which is why rawSeek() needs no
    // check. With the end at 100 and position 90, a request for 20 copies 10 and reports the end
    // of data.
    uint32_t available = m_rawPosition < end ? (uint32_t)(end - m_rawPosition) : 0;
    uint32_t copy = bytes < available ? bytes : available;
    if (copy)
        memcpy(buffer, m_data + m_rawPosition, copy);
    m_rawPosition += copy;
    *outRead = copy;
    return copy < bytes ? ResultEndOfData : ResultOk;
}

OvraResult MemoryFile::rawSeek(uint32_t position) {
    m_rawPosition = position;
    return ResultOk;
}

NullFile::NullFile() {
    m_blockSize = 0;
}

OvraResult NullFile::rawOpen(const void *, uint32_t *) {
    m_rawPosition = 0; // its size is the length asked
    return ResultOk;
}

OvraResult NullFile::rawClose() {
    return ResultOk;
}

// Only advances the position and reports the count; the caller's buffer is left untouched.
OvraResult NullFile::rawRead(void *, uint32_t bytes, uint32_t * outRead) {
    uint64_t end = windowEnd();
    uint32_t available = m_rawPosition < end ? (uint32_t)(end - m_rawPosition) : 0;
    uint32_t count = bytes < available ? bytes : available;
    m_rawPosition += count;
    *outRead = count;
    return count < bytes ? ResultInvalidParameter : ResultOk;
}

OvraResult NullFile::rawSeek(uint32_t position) {
    uint64_t end = windowEnd();
    m_rawPosition = position < end ? position : (uint32_t)end;
    return ResultOk;
}

UserFile::UserFile(OvraFileOpenCallback open, OvraFileCloseCallback close, OvraFileReadCallback read, OvraFileSeekCallback seek)
    : m_open(open), m_close(close), m_read(read), m_seek(seek) {}

// Without an open callback the open succeeds and the file size stays the length asked. Otherwise
// the callback supplies the handle and user data that the other callbacks receive.
OvraResult UserFile::rawOpen(const void * name, uint32_t * outFileSize) {
    if (!m_open)
        return ResultOk;
    return m_open(name, (m_flags & OVRA_FILE_WIDE) ? 1 : 0, outFileSize, &m_handle, &m_userData);
}

// The callback's result is dropped; closing always reports success.
OvraResult UserFile::rawClose() {
    if (m_close)
        m_close(m_handle, m_userData);
    return ResultOk;
}

// The count is zeroed first, so a missing callback reads as nothing, which File::read() and
// fillBlock() take as a reason to stop.
OvraResult UserFile::rawRead(void * buffer, uint32_t bytes, uint32_t * outRead) {
    *outRead = 0;
    if (!m_read)
        return ResultOk;
    return m_read(m_handle, buffer, bytes, outRead, m_userData);
}

OvraResult UserFile::rawSeek(uint32_t position) {
    if (!m_seek)
        return ResultOk;
    return m_seek(m_handle, position, m_userData);
}

} // namespace ovra
