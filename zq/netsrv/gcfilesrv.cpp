// The loopback file server: the files of a folder, named by their ids in
// eight hexadecimal digits, sent packed with their checksums in answer to
// each request, in order. The files there at the start are packed then,
// as a file server keeps its files (and sent so while their bytes stay
// the same); others are packed as they are asked for.
#include "zq/netsrv/gcsrvlocal.h"

#include "net/filecli/filecli.h"

#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

namespace {

// The file's bytes, or false when the folder has no such file (or it is
// larger than the client takes).
bool ReadFile (const std::wstring & folder, uint32_t fileId, std::vector<uint8_t> * bytes) {
    wchar_t name[16];
    swprintf(name, 16, L"%08x", fileId);
    FILE * file = _wfopen((folder + L"\\" + name).c_str(), L"rb");
    if (!file)
        return false;
    // One read of the whole file (its size first): the file server reads
    // each file it is asked for.
    bool ok = _fseeki64(file, 0, SEEK_END) == 0;
    const int64_t size = ok ? _ftelli64(file) : -1;
    ok = size >= 0 && size <= (int64_t)FILE_CLI_MAX_FILE_BYTES && _fseeki64(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize((size_t)size);
        ok = fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    fclose(file);
    return ok;
}

// Packs the bytes as they are sent.
void Pack (uint32_t fileId, const std::vector<uint8_t> & data, GcSrvPackedFile * file) {
    file->packed.resize(data.size() + 1);
    FileCliPack(data.data(), (unsigned)data.size(), &file->header, file->packed.data());
    file->header.fileId = fileId;
    file->packed.resize(file->header.packedBytes);
    file->packed.shrink_to_fit();
}

// The ids of the folder's files (names of eight hexadecimal digits).
std::vector<uint32_t> FolderIds (const std::wstring & folder) {
    std::vector<uint32_t> ids;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return ids;
    do {
        const wchar_t * name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || wcslen(name) != 8 || wcsspn(name, L"0123456789abcdefABCDEF") != 8)
            continue;
        ids.push_back((uint32_t)wcstoul(name, nullptr, 16));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return ids;
}

// Packs the folder's files on a few threads, keeping them while their
// packed bytes stay within GC_SRV_PACKED_MAX_BYTES.
void PackFolder (GcSrv * srv) {
    const std::vector<uint32_t> ids = FolderIds(srv->files);
    std::vector<GcSrvPackedFile> packed(ids.size());
    std::vector<uint8_t> ok(ids.size());
    std::atomic<size_t> next{ 0 };
    std::atomic<size_t> kept{ 0 };
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned count = cores < 2 ? 1 : cores > 8 ? 8
                                                     : cores;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < count; ++t) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < ids.size();) {
                std::vector<uint8_t> data;
                if (kept.load() >= GC_SRV_PACKED_MAX_BYTES || !ReadFile(srv->files, ids[i], &data))
                    continue;
                Pack(ids[i], data, &packed[i]);
                if ((kept += packed[i].packed.size()) <= GC_SRV_PACKED_MAX_BYTES)
                    ok[i] = 1;
            }
        });
    }
    for (std::thread & w : workers)
        w.join();
    size_t total = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ok[i] || total + packed[i].packed.size() > GC_SRV_PACKED_MAX_BYTES)
            continue;
        total += packed[i].packed.size();
        srv->packedFiles[ids[i]] = std::move(packed[i]);
    }
}

// Under the lock: the file packed, as kept when its bytes are still those
// packed (the same size and checksum), else packed now into *fresh; null
// when the folder has no such file.
const GcSrvPackedFile * Packed (GcSrv * srv, uint32_t fileId, GcSrvPackedFile * fresh) {
    std::vector<uint8_t> data;
    if (srv->files.empty() || !ReadFile(srv->files, fileId, &data))
        return nullptr;
    auto it = srv->packedFiles.find(fileId);
    if (it != srv->packedFiles.end()) {
        const FileCliMsgHeader & h = it->second.header;
        if (h.bytes == data.size() && h.crc == Crc32(0, data.data(), (unsigned)data.size()))
            return &it->second;
        srv->packedFiles.erase(it);
    }
    Pack(fileId, data, fresh);
    return fresh;
}

} // namespace

unsigned GcSrvFileOnMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes) {
    auto * client = static_cast<GcSrvClient *>(owner);
    GcSrv * srv = client->srv;
    if (bytes < sizeof(FileCliMsgRequest))
        return 0;
    FileCliMsgRequest request;
    MemCopy(&request, record, sizeof(request));
    if (request.code != FILE_CLI_MSG_REQUEST)
        return 1;
    CCritSectLock lock(&srv->lock);
    const auto * b = static_cast<const uint8_t *>(record);
    GcSrvKeep(srv->messages, b, bytes);
    GcSrvPackedFile fresh;
    const GcSrvPackedFile * file = Packed(srv, request.fileId, &fresh);
    if (!file) {
        if (srv->report)
            srv->report("no file", L"", request.fileId);
        const FileCliMsgHeader header = { FILE_CLI_MSG_HEADER, request.fileId, FILE_CLI_RESULT_MISSING, 0, 0, 0 };
        MsgConnSend(conn, sizeof(header), &header);
        MsgConnFlush(conn);
        return 1;
    }
    const FileCliMsgHeader & header = file->header;
    const std::vector<uint8_t> & packed = file->packed;
    MsgConnSend(conn, sizeof(header), &header);
    // A silent server sends the header alone: a transfer that stalls.
    if (srv->mode == GC_SRV_SILENT) {
        MsgConnFlush(conn);
        return 1;
    }
    // The pieces leave in large writes rather than a window at a time.
    client->gathering = true;
    auto * piece = new FileCliMsgData{};
    for (uint32_t offset = 0; offset < header.packedBytes;) {
        piece->code = FILE_CLI_MSG_DATA;
        piece->fileId = request.fileId;
        piece->offset = offset;
        piece->count = header.packedBytes - offset < FILE_CLI_PIECE_BYTES ? header.packedBytes - offset : FILE_CLI_PIECE_BYTES;
        MemCopy(piece->data, packed.data() + offset, piece->count);
        MsgConnSend(conn, sizeof(*piece), piece);
        offset += piece->count;
    }
    delete piece;
    MsgConnFlush(conn);
    GcSrvSendGathered(client);
    return 1;
}

GcSrv * GcSrvStartFiles (unsigned port, const wchar_t folder[]) {
    FileCliRegister();
    GcSrv * srv = GcSrvListen(MSG_PROTOCOL_FILE, port, GC_SRV_ANSWER, 0);
    if (!srv)
        return nullptr;
    CCritSectLock lock(&srv->lock);
    srv->files = folder ? folder : L"";
    if (!srv->files.empty())
        PackFolder(srv);
    return srv;
}
