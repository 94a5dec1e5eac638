// The string cache: string files per language, their records per string,
// the requests waiting for them, and the dropping of unused strings.
#include "engine/text/textlocal.h"

#include "base/crypt/crypt.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

const StringHeader TEXT_EMPTY_RECORD = { sizeof(StringHeader), 0, 16, 0 };

namespace {

// A record is usable when its header fits, its size covers the header and
// stays inside the file, and its bit width can be unpacked.
bool RecordIsValid (const StringHeader * record, unsigned remaining) {
    if (remaining < sizeof(StringHeader))
        return false;
    if (record->bytes < sizeof(StringHeader) || record->bytes > remaining)
        return false;
    return record->bits >= 1 && record->bits <= 16;
}

// The characters that indices 1 to 31 of packed text stand for.
const wchar_t s_packTable[32] = {
    0, L'0', L'1', L'2', L'3', L'4', L'5', L'6',
    L's', L't', L'r', L'n', L'u', L'm', L'(', L')',
    L'[', L']', L'<', L'>', L'%', L'#', L'/', L':',
    L'-', L'\'', L'"', L' ', L',', L'.', L'!', L'\n'
};

} // namespace

CStringCache::CStringCache()
    : m_entries(LinkOffsetOf(&StringEntry::hashLink), 256) {
    m_readyList.ListInit(LinkOffsetOf(&StringEntry::readyLink));
    m_loadingList.ListInit(LinkOffsetOf(&StringFile::loadingLink));
}

CStringCache::~CStringCache() {
    while (StringEntry * entry = m_entries.HashHead()) {
        MemFree(entry->data);
        delete entry;
    }
    for (TArray<StringFile *> & files : m_fileArray) {
        for (StringFile * file : files) {
            if (file->file)
                HandleClose(file->file);
            MemFree(file->path);
            delete file;
        }
    }
}

bool CStringCache::HasAnyFiles() const {
    for (const TArray<StringFile *> & files : m_fileArray)
        if (files.Count())
            return true;
    return false;
}

void CStringCache::SetLanguageFiles(unsigned language, unsigned fileCount, const wchar_t * const paths[]) {
    ASSERT(language < LANGUAGES);
    ASSERT(!m_fileArray[language].Count());
    ASSERT(m_stringsPerFile);
    ASSERT(!fileCount || paths);
    for (unsigned i = 0; i < fileCount; ++i) {
        StringFile * file = new StringFile;
        file->path = StrDup(paths[i] ? paths[i] : L"");
        file->language = language;
        file->firstId = i * m_stringsPerFile;
        file->endId = (i + 1) * m_stringsPerFile;
        m_fileArray[language].ArrayAdd(file);
    }
}

StringEntry * CStringCache::Find(unsigned language, uint32_t stringId) const {
    return m_entries.HashFindQword((uint64_t)stringId | ((uint64_t)language << 32));
}

unsigned CStringCache::EntryCount() const {
    unsigned count = 0;
    for (StringEntry * entry = m_entries.HashHead(); entry; entry = m_entries.HashNext(entry))
        ++count;
    return count;
}

StringEntry * CStringCache::FindOrCreate(unsigned language, uint32_t stringId) {
    StringEntry * entry = Find(language, stringId);
    if (!entry) {
        entry = new StringEntry;
        entry->stringId = stringId;
        entry->language = language;
        m_entries.HashAdd(entry, HashKeyQword(entry->GetKey()));
    }
    return entry;
}

void CStringCache::Touch(StringEntry * entry) {
    entry->lastUse = m_clock;
    m_entries.HashMoveInFull(entry, LIST_LINK_BEFORE, nullptr);
}

void CStringCache::DestroyEntry(StringEntry * entry) {
    ASSERT(!entry->m_pendingArray.Count());
    MemFree(entry->data);
    delete entry;
}

void CStringCache::Request(unsigned language, uint32_t stringId, TextDecodeRequest * request) {
    ASSERT(language < arrsize(m_fileArray));
    StringEntry * entry = FindOrCreate(language, stringId);
    Touch(entry);
    entry->m_pendingArray.ArrayAdd(request);
    const uint64_t end = (uint64_t)m_stringsPerFile * m_fileArray[language].Count();
    if (!entry->data && stringId >= end) {
        // Text from outside may name any id: no file holds this one.
        if (m_missingNoted.size() < TEXT_MISSING_NOTED_MAX && m_missingNoted.insert(entry->GetKey()).second)
            LogMsg(2, "Text: string %u of language %u is in no string file", stringId, language);
        entry->data = static_cast<StringHeader *>(MemDup(&TEXT_EMPTY_RECORD, sizeof(TEXT_EMPTY_RECORD), 0, __FILE__, __LINE__));
    }
    if (entry->data) {
        m_readyList.ListLinkTail(entry);
        return;
    }
    m_loadingList.ListLinkTail(m_fileArray[language][stringId / m_stringsPerFile]);
}

// A text asked for that has no words (its file has none for it, or
// could not be read): named once, the first time it is asked for.
void CStringCache::NoteMissing(const StringEntry * entry) {
    if (m_missingNoted.size() > TEXT_MISSING_NOTED_MAX)
        return;
    if (m_missingNoted.size() == TEXT_MISSING_NOTED_MAX) {
        m_missingNoted.insert(~0ull);
        LogMsg(2, "Text: %u strings without text named; no more are", TEXT_MISSING_NOTED_MAX);
        return;
    }
    if (m_missingNoted.insert(entry->GetKey()).second)
        LogMsg(2, "Text: string %u of language %u has no text", entry->stringId, entry->language);
}

void CStringCache::Serve(StringEntry * entry) {
    if (entry->m_pendingArray.Count() && (!entry->data || entry->data->bytes <= sizeof(StringHeader)))
        NoteMissing(entry);
    while (entry->m_pendingArray.Count()) {
        TextDecodeRequest * request = entry->m_pendingArray.ArrayPop();
        request->StringArrived(entry->stringId, entry->data ? entry->data : &TEXT_EMPTY_RECORD);
    }
    entry->m_pendingArray.ArraySetAlloc(0, 0);
    m_readyList.ListUnlinkNode(entry);
}

void CStringCache::Update(unsigned elapsedMs) {
    m_clock += elapsedMs;

    // Strings whose data is missing or that are still awaited are passed
    // over, so that a string waiting for its file does not keep the old
    // ones behind it.
    StringEntry * entry = m_entries.HashHead();
    for (unsigned visited = 0; entry && visited < TEXT_DROP_PER_UPDATE; ++visited) {
        if ((int32_t)(m_clock - entry->lastUse) <= (int32_t)TEXT_STRING_KEEP_MS)
            break;
        StringEntry * next = m_entries.HashNext(entry);
        if (entry->data && !entry->m_pendingArray.Count() && !entry->readyLink.IsLinked())
            DestroyEntry(entry);
        entry = next;
    }

    // A poll may serve waiters whose decodes start further requests, which
    // link records again: the list is walked from its head each time.
    TList<StringFile> polled;
    polled.ListInit(LinkOffsetOf(&StringFile::loadingLink));
    while (StringFile * file = m_loadingList.Head()) {
        polled.ListLinkTail(file);
        Poll(file, elapsedMs);
    }
    while (StringFile * file = polled.Head())
        m_loadingList.ListLinkTail(file);

    while (StringEntry * ready = m_readyList.Head())
        Serve(ready);
}

void CStringCache::Poll(StringFile * file, unsigned elapsedMs) {
    const unsigned old = file->elapsed;
    file->elapsed += elapsedMs;
    const unsigned now = file->elapsed;
    const bool due = !old || (old <= 256 && now / 32 != old / 32) || (old > 256 && now / 128 != old / 128);
    if (!due)
        return;

    unsigned stream;
    const FileId fileId = ExtractArchiveFileId(file->path, &stream);
    if (fileId && !file->downloadRequested) {
        file->downloadRequested = true;
        ASSERT(m_downloadFunc);
        m_downloadFunc(fileId);
    }
    if (!file->file)
        file->file = FileOpen(file->path, FILE_OPEN_READ, nullptr);
    if (!file->file || !FileIsLoaded(file->file)) {
        if (now >= TEXT_FILE_WAIT_MS) {
            // The waiters get the empty text rather than waiting forever.
            LogMsg(2, "Text string file of language %u strings %u to %u not available", file->language, file->firstId, file->endId - 1);
            EndLoading(file);
        }
        return;
    }

    const bool valid = ReadFile(file, fileId != 0);
    HandleClose(file->file);
    file->file = nullptr;
    file->elapsed = 0;
    // A string file of the archive that is not what it should be leaves the
    // archive; while a new copy comes, its waiters wait for it.
    if (!valid && fileId && FileRefuse(fileId, "not a string file"))
        return;
    file->loadingLink.LinkUnlink();
    ServeRange(file);
}

// A file of the archive is all or nothing: it is walked whole first, and
// its strings are kept only when every record is valid and nothing follows
// the last, so that nothing of a copy refused stays beside the copy that
// replaces it. A file named by a path keeps the strings before a bad
// record: there is no other copy of it to come.
bool CStringCache::ReadFile(StringFile * file, bool whole) {
    unsigned bytes = 0;
    const uint8_t * data = static_cast<const uint8_t *>(FileLock(file->file, &bytes));
    unsigned offset = 0;
    bool valid = true;
    for (uint32_t id = file->firstId; id < file->endId; ++id) {
        const StringHeader * record = reinterpret_cast<const StringHeader *>(data + offset);
        if (!RecordIsValid(record, bytes - offset)) {
            LogMsg(2, "Invalid text string file data at language %u string %u", file->language, id);
            valid = false;
            break;
        }
        if (!whole)
            Store(file->language, id, record);
        offset += record->bytes;
    }
    if (whole && valid && offset != bytes) {
        LogMsg(2, "Invalid text string file data at language %u: %u bytes past string %u", file->language, bytes - offset, file->endId - 1);
        valid = false;
    }
    if (whole && valid) {
        offset = 0;
        for (uint32_t id = file->firstId; id < file->endId; ++id) {
            const StringHeader * record = reinterpret_cast<const StringHeader *>(data + offset);
            Store(file->language, id, record);
            offset += record->bytes;
        }
    }
    FileUnlock(file->file, data);
    return valid;
}

void CStringCache::Store(unsigned language, uint32_t stringId, const StringHeader * record) {
    StringEntry * entry = Find(language, stringId);
    if (!entry) {
        if (record->bytes < 7)
            return;
        entry = FindOrCreate(language, stringId);
    }
    Touch(entry);
    if (entry->data)
        return;
    ASSERT(record->bytes);
    entry->data = static_cast<StringHeader *>(MemDup(record, record->bytes, 0, __FILE__, __LINE__));
}

// Every waiter of the file's strings is served: with its string, or with
// the empty text when the file could not give it (then the entry goes).
void CStringCache::FileUnavailable(FileId fileId, unsigned currentLanguage) {
    if (!fileId)
        return;
    for (unsigned language = 0; language < LANGUAGES; ++language) {
        for (StringFile * file : m_fileArray[language]) {
            unsigned stream;
            if (ExtractArchiveFileId(file->path, &stream) != fileId)
                continue;
            // The current language keeps its other files; another language
            // is one without strings from now on, read in English.
            if (language != currentLanguage && !m_unavailable[language]) {
                m_unavailable[language] = true;
                LogMsg(1, "Text: a string file of language %u cannot be had: the language has no strings", language);
            }
            if (file->loadingLink.IsLinked())
                EndLoading(file);
        }
    }
}

void CStringCache::EndLoading(StringFile * file) {
    if (file->file)
        HandleClose(file->file);
    file->file = nullptr;
    file->elapsed = 0;
    file->loadingLink.LinkUnlink();
    ServeRange(file);
}

void CStringCache::ServeRange(StringFile * file) {
    for (uint32_t id = file->firstId; id < file->endId; ++id) {
        StringEntry * entry = Find(file->language, id);
        if (!entry)
            continue;
        Serve(entry);
        if (!entry->data && !entry->m_pendingArray.Count())
            DestroyEntry(entry);
    }
}

const wchar_t * TextUnpackRecord (const StringHeader * record, uint64_t key) {
    ASSERT(record->bytes >= sizeof(StringHeader));
    TextContext * context = TextGetContext();
    const unsigned dataBytes = record->bytes - (unsigned)sizeof(StringHeader);
    const uint8_t * source = reinterpret_cast<const uint8_t *>(record + 1);
    TArray<uint8_t> & raw = context->rawBuffer;
    if (key && dataBytes) {
        uint8_t keyBytes[8];
        for (unsigned i = 0; i < 8; ++i)
            keyBytes[i] = (uint8_t)(key >> (8 * i));
        TArray<uint8_t> material;
        CryptKeyDerive(CRYPT_ALGORITHM_RC4, 0, sizeof(keyBytes), keyBytes, &material);
        HCryptKey cipher = CryptKeyCreate(CRYPT_ALGORITHM_RC4, material.Count(), material.Ptr());
        CryptApply(cipher, &raw, dataBytes, source);
        HandleClose(cipher);
    } else {
        raw.ArrayAssign(source, dataBytes);
    }

    TArray<wchar_t> & out = context->templateBuffer;
    out.ArraySetCount(0);
    if (record->base == 0 && record->bits == 16 && !(dataBytes & 1)) {
        for (unsigned i = 0; i < dataBytes; i += 2)
            out.ArrayAdd((wchar_t)(raw[i] | (raw[i + 1] << 8)));
    } else if (record->bits >= 1 && record->bits <= 16) {
        const unsigned bits = record->bits;
        const unsigned chars = dataBytes * 8 / bits + 1;
        uint32_t reservoir = 0;
        unsigned held = 0;
        unsigned next = 0;
        for (unsigned i = 0; i < chars; ++i) {
            while (held <= 24) {
                const uint32_t byte = next < dataBytes ? raw[next] : 0;
                ++next;
                reservoir |= byte << held;
                held += 8;
            }
            const unsigned index = reservoir & ((1u << bits) - 1);
            reservoir >>= bits;
            held -= bits;
            out.ArrayAdd(index < 32 ? s_packTable[index] : (wchar_t)(record->base + index - 32));
        }
    }
    // Packed text need not hold a 0: the text always ends here.
    out.ArrayAdd(0);
    return out.Ptr();
}
