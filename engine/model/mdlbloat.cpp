// Expanding delivered model files into their processed streams.
#include "engine/model/mdlbloat.h"
#include "engine/model/mdllocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfilename.h"
#include "engine/model/mdldecomp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The value goes in as its four bytes in memory, so the streams carry the byte order of the
// machine that writes them.
void AppendU32 (TArray<uint8_t> * out, uint32_t v) {
    out->ArrayAppend((const uint8_t *)&v, 4);
}

// One chunk's expansion: source bytes to the output buffer; false when the
// chunk breaks its rules.
using FExpand = bool (*)(const uint8_t * data, unsigned bytes, TArray<uint8_t> * out);

// A name list or an opaque block: version 1, then the body (kept with its
// version when keepVersion).
template <bool TKeepVersion>
bool ExpandVersioned (const uint8_t * data, unsigned bytes, TArray<uint8_t> * out) {
    // The size test must come first: the short circuit keeps the version read inside the data. A
    // 3-byte chunk therefore fails, and so does any version other than 1.
    if (bytes < 4 || RecordReader{ data, data + bytes }.At<uint32_t>(0) != 1)
        return false;
    out->ArrayAppend(data + (TKeepVersion ? 0 : 4), bytes - (TKeepVersion ? 0 : 4));
    return true;
}

// Chunks under 8 bytes succeed with empty output, so a chunk too short for its header is not
// reported as a failure. Otherwise the layout is version 2, a count, then 16 bytes per point.
bool ExpandCollisionPoints (const uint8_t * data, unsigned bytes, TArray<uint8_t> * out) {
    if (bytes < 8)
        return true;
    uint32_t count = RecordReader{ data, data + bytes }.At<uint32_t>(4);
    // The product is taken in 64 bits because a count of 0x10000000 would wrap to 0 in 32 bits and
    // pass. The subtraction cannot go below zero, since at least 8 bytes are present here.
    if (RecordReader{ data, data + bytes }.At<uint32_t>(0) != 2 || 16ull * count > bytes - 8)
        return false;
    // Copies header and points, leaving out bytes after the last point: a count of 1 gives 24
    // bytes however long the chunk is. The check above keeps this 32-bit sum within bytes.
    out->ArrayAppend(data, 8 + 16 * count);
    return true;
}

// Walks the sets to find where the last one ends, then copies everything up to there in one piece.
// Up to 4 bytes count as an empty chunk and succeed; 5 to 7 bytes fail, as does a set count of
// zero.
bool ExpandCollisionPlanes (const uint8_t * data, unsigned bytes, TArray<uint8_t> * out) {
    if (bytes < 5)
        return true;
    if (bytes < 8 || RecordReader{ data, data + bytes }.At<uint32_t>(0) != 1)
        return false;
    uint32_t count = RecordReader{ data, data + bytes }.At<uint32_t>(4);
    if (!count)
        return false;
    // The offset is 64-bit so that a huge plane count moves it past the end instead of wrapping
    // round to a small value.
    uint64_t at = 8;
    for (uint32_t s = 0; s < count; ++s) {
        if (at + 8 > bytes)
            return false;
        // Each set starts with two words, the second being its plane count; the first is copied
        // unchecked. For the words 1, 1, 3, 1 and four more, at goes from 8 to 8 + 8 + 16 = 32,
        // exactly the chunk's size.
        uint32_t planes = RecordReader{ data, data + bytes }.At<uint32_t>(at + 4);
        at += 8 + 16ull * planes;
        if (at > bytes)
            return false;
    }
    out->ArrayAppend(data, (unsigned)at);
    return true;
}

// Must run while the source chunk is still locked, because the checksum reads its bytes. Each
// failure gives two log lines, and the printable name is released here with MemFree.
void ReportFailure (const wchar_t name[], uint32_t chunkId, const uint8_t * data, unsigned bytes, uint32_t flags) {
    wchar_t * printable = FileNameFromRef(name);
    LogMsg(2, L"Model Decomp failed on '%s' chunk %u size %u flags %x", printable, chunkId, bytes, flags);
    LogMsg(2, "checksum %x", IMdlDecompChecksum(data, bytes));
    MemFree(printable);
}

// The animation files a model lists (chunk 3005), opened by id path from
// the archive: their processed skeletons stay locked until the object
// goes. A file is accepted when its signatures and bone count match the
// model's; the files an accepted file lists join too, except files already
// on the path that led to them.
class CAnimFiles {
public:
    // Only the pointer and the handle are kept, so the name and the source container must outlive
    // this object.
    CAnimFiles(const wchar_t name[], HRiff source)
        : m_name(name), m_source(source) {}
    // A copy would hold the same handles, and both destructors would then unlock and close them.
    CAnimFiles(const CAnimFiles &) = delete;
    CAnimFiles & operator= (const CAnimFiles &) = delete;
    ~CAnimFiles() {
        for (Opened & o : m_opened) {
            // Releases in the reverse order of Open: the container was opened over the locked file
            // bytes, so it has to go before the lock does.
            RiffUnlockChunk(o.riff, MODEL_CHUNK_SKELETON);
            HandleClose(o.riff);
            FileUnlock(o.file, o.data);
            (void)FileClose(o.file);
        }
    }

    bool Gather (const uint8_t header[], std::vector<MdlAnimSkeleton> * skeletons) {
        // Has to be set before Examine, since Open compares each candidate with this header.
        m_header = header;
        unsigned stream = 0;
        // The path begins with the model's own id, so a list that names the model itself, directly
        // or through another file, is refused.
        std::vector<FileId> path = { ExtractArchiveFileId(m_name, &stream) };
        Examine(m_source, &path, skeletons);
        // Refused files are only logged, so a missing or mismatched animation file does not fail
        // the model's skeleton.
        return true;
    }
    unsigned AcceptedCount () const { return (unsigned)m_names.size(); }
    void WriteNames (TArray<uint8_t> * out) const {
        AppendU32(out, AcceptedCount());
        // Names are written in acceptance order, each with its terminator, at two bytes a
        // character: "a.tex" would take 2 * (5 + 1) = 12 bytes.
        for (const std::wstring & n : m_names)
            out->ArrayAppend((const uint8_t *)n.c_str(), (unsigned)(2 * (n.size() + 1)));
    }

private:
    struct Opened {
        HFile file;
        const void * data;
        HRiff riff;
    };
    const wchar_t * m_name;
    HRiff m_source;
    const uint8_t * m_header = nullptr;
    // Usable only once Gather has stored the header.
    RecordReader Header () const { return { m_header, m_header + MDL_SKELETON_HEADER_BYTES }; }
    // Grows together with m_names: Consider adds one entry to each for every accepted file.
    std::vector<Opened> m_opened;
    std::vector<std::wstring> m_names;

    static void Refused (const std::wstring & name) {
        wchar_t * printable = FileNameFromRef(name.c_str());
        LogMsg(2, L"failed to combine skeleton %s", printable);
        MemFree(printable);
    }

    // Opens the processed skeleton of an animation file and matches it
    // with the model's; on failure nothing stays open.
    bool Open (FileId id, Opened * o, MdlAnimSkeleton * skel) {
        // These first two failures return directly because nothing has been opened yet; the later
        // ones go through the shared cleanup below.
        if (!ArchiveHasFile(nullptr, id, MODEL_STREAM_PROCESSED)) {
            LogMsg(2, "MdlBloat: unable to find anim file 0x%x", id);
            LogMsg(2, "MdlBloat: Parse error");
            return false;
        }
        int error = 0;
        o->file = FileOpenIdStream(nullptr, id, MODEL_STREAM_PROCESSED, FILE_OPEN_READ, &error);
        if (!o->file) {
            LogMsg(2, "MdlBloat: unable to find anim file 0x%x", id);
            LogMsg(2, "MdlBloat: Parse error");
            return false;
        }
        unsigned bytes = 0;
        o->data = FileLock(o->file, &bytes);
        // Doubles as the failure flag. The chain stops at the first problem, and its order
        // matters: the container needs the locked bytes, and the field comparisons need a skeleton
        // that was locked and measured.
        const char * problem = nullptr;
        const uint8_t * h = nullptr;
        unsigned skelBytes = 0;
        if (!bytes) {
            LogMsg(2, "MdlBloat: unable to lock file %x", id);
            problem = "MdlBloat: Parse error";
        } else if (!(o->riff = RiffOpen(RIFF_CREATE_NOCOPY, bytes, o->data))) {
            LogMsg(2, "failed to create riff");
            problem = "MdlBloat: Parse error";
        } else if (!(h = (const uint8_t *)RiffLockChunk(o->riff, MODEL_CHUNK_SKELETON, &skelBytes)) || !IMdlSkeletonMeasure(h, skelBytes, skel)) {
            problem = "MdlBloat: Parse error";
        } else if (RecordReader{ h, h + skelBytes }.At<uint32_t>(12) != Header().At<uint32_t>(12)) {
            problem = "MdlBloat: Model signatures differ";
        } else if (RecordReader{ h, h + skelBytes }.At<uint32_t>(44) != Header().At<uint32_t>(44)) {
            problem = "MdlBloat: Animation counts differ";
        } else if (RecordReader{ h, h + skelBytes }.At<uint32_t>(16) != Header().At<uint32_t>(16)) {
            problem = "MdlBloat: Vis signatures differ";
        }
        // On success the file, container and chunk stay locked, and the caller must store o so
        // that the destructor can release them.
        if (!problem)
            return true;
        LogMsg(2, "%s", problem);
        // The pointer is set even when measuring or a comparison failed, so it tells whether the
        // chunk lock has to be undone.
        if (h)
            RiffUnlockChunk(o->riff, MODEL_CHUNK_SKELETON);
        // The container may not have been opened, which is why the handle must come in as null;
        // Consider zeroes o for this.
        HandleCloseSafe(o->riff);
        if (o->data)
            FileUnlock(o->file, o->data);
        (void)FileClose(o->file);
        return false;
    }

    // Recursion runs through Consider, which calls back here for each accepted file's own list.
    // The names are first copied out, so the list chunk is unlocked before other files are opened.
    void Examine (HRiff container, std::vector<FileId> * path, std::vector<MdlAnimSkeleton> * skeletons) {
        unsigned bytes = 0;
        const auto * list = (const uint8_t *)RiffLockChunk(container, MODEL_CHUNK_ANIM_FILES, &bytes);
        if (!list)
            return;
        std::vector<std::wstring> names;
        // A list that is too short or has another version is taken as empty, not as an error.
        if (bytes >= 8 && RecordReader{ list, list + bytes }.At<uint32_t>(0) == 1) {
            uint32_t count = RecordReader{ list, list + bytes }.At<uint32_t>(4);
            unsigned at = 8;
            // The count alone is not relied on: the walk also ends with the data, so an oversized
            // count adds no names beyond it.
            for (uint32_t i = 0; i < count && at + 2 <= bytes; ++i) {
                std::wstring n;
                // A name ends at its null or at the end of the chunk, so a last name without a
                // terminator is still kept.
                for (; at + 2 <= bytes; at += 2) {
                    wchar_t ch = (wchar_t)RecordReader{ list, list + bytes }.At<uint16_t>(at);
                    if (!ch)
                        break;
                    n += ch;
                }
                // Steps over the terminator. After an unterminated name this moves past the end,
                // which stops the outer loop.
                at += 2;
                names.push_back(n);
            }
        }
        RiffUnlockChunk(container, MODEL_CHUNK_ANIM_FILES);
        for (const std::wstring & n : names)
            Consider(n, path, skeletons);
    }

    // Checks one listed file and, if it is accepted, descends into its list before the next
    // sibling is looked at. Only the ids leading here are compared, so a file reached through two
    // separate branches is taken twice.
    void Consider (const std::wstring & name, std::vector<FileId> * path, std::vector<MdlAnimSkeleton> * skeletons) {
        unsigned stream = 0;
        FileId id = ExtractArchiveFileId(name.c_str(), &stream);
        // Files named by id path list their animation files by id path:
        // a relative name has no folder to be resolved against.
        if (!id || std::find(path->begin(), path->end(), id) != path->end() || skeletons->size() > MDL_ANIM_FILES_MAX) {
            Refused(name);
            return;
        }
        Opened o = {};
        MdlAnimSkeleton skel = {};
        if (!Open(id, &o, &skel)) {
            Refused(name);
            return;
        }
        m_opened.push_back(o);
        // The index is the position the entry is about to take, so it must be read before
        // push_back.
        skel.skelIndex = (unsigned)skeletons->size();
        skeletons->push_back(skel);
        m_names.push_back(name);
        int error = 0;
        // The nested list is read from stream 0, because chunk 3005 is not carried into the
        // processed stream. If stream 0 is missing, the file stays accepted and merely adds no
        // further files.
        HFile packedFile = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_READ, &error);
        if (!packedFile)
            return;
        unsigned packedBytes = 0;
        const void * packed = FileLock(packedFile, &packedBytes);
        if (packedBytes) {
            if (HRiff packedRiff = RiffOpen(RIFF_CREATE_NOCOPY, packedBytes, packed)) {
                // The id is on the path only while its own list is examined; popping it afterwards
                // lets a sibling list the same file.
                path->push_back(id);
                Examine(packedRiff, path, skeletons);
                path->pop_back();
                HandleClose(packedRiff);
            }
        }
        if (packed)
            FileUnlock(packedFile, packed);
        (void)FileClose(packedFile);
    }
};

} // namespace

// Unsigned arithmetic drops the bit shifted out at each doubling. The single byte 1 gives
// (0xA20B56F5 ^ 5) * 2, which wraps to 0x4416ADE0; no bytes at all give the starting value.
uint32_t IMdlDecompChecksum (const void * data, unsigned bytes) {
    uint32_t value = 0xA20B56F5;
    const auto * p = (const uint8_t *)data;
    for (unsigned i = 0; i < bytes; ++i) {
        uint32_t b = p[i];
        value = (value ^ (b ^ (b << 2))) * 2;
    }
    return value;
}

bool MdlBloat (const wchar_t name[], HRiff source, HRiff processed, HRiff collision) {
    bool ok = true;
    // Filled by the geometry and skeleton expansions and written to the class flags chunk later,
    // so those expansions must come first. The same holds for the cylinders.
    uint32_t geometryFlags = 0, skeletonFlags = 0;
    TArray<uint8_t> cylinders;

    // Runs one chunk's expansion into a locked output chunk; a failure is
    // reported and leaves the output empty.
    auto expand = [&] (uint32_t from, HRiff into, uint32_t to, auto && body) {
        unsigned bytes = 0;
        const auto * data = (const uint8_t *)RiffLockChunk(source, from, &bytes);
        // An absent source chunk is no failure, and no output chunk is created for it.
        if (!data)
            return;
        TArray<uint8_t> * out = RiffLockChunkWrite(into, to);
        uint32_t flags = 0;
        if (!body(data, bytes, out, &flags)) {
            // Drops whatever the expansion appended before it failed, so no partial chunk is
            // saved.
            out->ArraySetCount(0);
            ReportFailure(name, from, data, bytes, flags);
            ok = false;
        }
        RiffUnlockChunkWrite(into, to);
        RiffUnlockChunk(source, from);
    };
    // Adapts the simple expansions to the four-argument form. They set no flags, so their failure
    // messages show flags 0.
    auto plain = [] (FExpand f) {
        return [f] (const uint8_t * data, unsigned bytes, TArray<uint8_t> * out, uint32_t *) { return f(data, bytes, out); };
    };

    expand(MODEL_CHUNK_PACKED_GEOMETRY, processed, MODEL_CHUNK_GEOMETRY, [&] (const uint8_t * data, unsigned bytes, TArray<uint8_t> * out, uint32_t * flags) {
        bool result = IMdlDecompGeometry(data, bytes, out, &geometryFlags);
        *flags = geometryFlags;
        return result;
    });
    const uint32_t names[][2] = { { MODEL_CHUNK_PACKED_TEXTURE_NAMES, MODEL_CHUNK_TEXTURE_NAMES }, { MODEL_CHUNK_PACKED_SOUND_NAMES, MODEL_CHUNK_SOUND_NAMES }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, MODEL_CHUNK_MATERIAL_NAMES }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, MODEL_CHUNK_SPAWN_NAMES } };
    for (const auto & n : names)
        expand(n[0], processed, n[1], plain(ExpandVersioned<false>));
    expand(MODEL_CHUNK_PACKED_EXTRA, processed, MODEL_CHUNK_EXTRA, plain(ExpandVersioned<true>));
    // Declared outside the expansion so that the animation skeletons stay locked for the whole of
    // IMdlDecompSkeleton.
    CAnimFiles anims(name, source);
    expand(MODEL_CHUNK_PACKED_SKELETON, processed, MODEL_CHUNK_SKELETON, [&] (const uint8_t * data, unsigned bytes, TArray<uint8_t> * out, uint32_t * flags) {
        auto gather = [&anims] (const uint8_t header[], std::vector<MdlAnimSkeleton> * skeletons) { return anims.Gather(header, skeletons); };
        bool result = IMdlDecompSkeleton(data, bytes, name, gather, out, &skeletonFlags, &cylinders);
        *flags = skeletonFlags;
        return result;
    });
    // Known only after the skeleton expansion, since Gather runs inside it.
    if (anims.AcceptedCount()) {
        TArray<uint8_t> * out = RiffLockChunkWrite(processed, MODEL_CHUNK_ANIM_FILE_NAMES);
        anims.WriteNames(out);
        RiffUnlockChunkWrite(processed, MODEL_CHUNK_ANIM_FILE_NAMES);
    }

    // Written even when geometry or skeleton is absent; the flags of an absent one stay 0.
    TArray<uint8_t> * classFlags = RiffLockChunkWrite(collision, MODEL_CHUNK_CLASS_FLAGS);
    AppendU32(classFlags, 1);
    AppendU32(classFlags, geometryFlags);
    AppendU32(classFlags, skeletonFlags);
    RiffUnlockChunkWrite(collision, MODEL_CHUNK_CLASS_FLAGS);

    expand(MODEL_CHUNK_PACKED_COLLISION_POINTS, collision, MODEL_CHUNK_COLLISION_POINTS, plain(ExpandCollisionPoints));
    if (cylinders.Count()) {
        TArray<uint8_t> * out = RiffLockChunkWrite(collision, MODEL_CHUNK_BOUNDING_CYLINDERS);
        AppendU32(out, 1);
        // Count is in bytes here, so the division turns it into a number of cylinders.
        AppendU32(out, cylinders.Count() / MDL_CYLINDER_BYTES);
        out->ArrayAppend(cylinders.Ptr(), cylinders.Count());
        RiffUnlockChunkWrite(collision, MODEL_CHUNK_BOUNDING_CYLINDERS);
    }
    expand(MODEL_CHUNK_PACKED_COLLISION_PLANES, collision, MODEL_CHUNK_COLLISION_PLANES, plain(ExpandCollisionPlanes));
    return ok;
}

// The source container refers to the first call's data, and the second call reads the images
// through it rather than through its own data argument. That buffer must therefore last until the
// state is freed.
struct ModelBloatState {
    unsigned type = 0;
    HRiff source = nullptr;
    HFile processedFile = nullptr;
    HRiff processed = nullptr;
    TArray<uint8_t> processedBytes{ 256 };
    HFile collisionFile = nullptr;
    HRiff collision = nullptr;
    TArray<uint8_t> collisionBytes{ 256 };
    wchar_t idPath[FILE_ID_PATH_CHARS] = {};
    // Carries a failure of the first call into the result of the second.
    bool failed = false;
    bool expanded = false;
};

namespace {

// Writes a chunk of the source container to a stream of the file id;
// false when it is absent or the write failed.
bool WriteChunkToStream (HRiff source, uint32_t chunkId, FileId fileId, unsigned stream, bool * writeFailed) {
    unsigned bytes = 0;
    const void * data = RiffLockChunk(source, chunkId, &bytes);
    if (!data)
        return false;
    int error = 0;
    HFile file = FileOpenIdStream(nullptr, fileId, stream, FILE_OPEN_WRITE, &error);
    bool written = file && FileWrite(file, data, bytes);
    // A close that fails counts as a failed write, so it has to be checked before the result is
    // reported.
    if (file && !FileClose(file))
        written = false;
    // Write errors are reported here alone: the return value tells whether the chunk exists. The
    // flag is set but not cleared, so one flag can collect the result of several calls.
    if (!written)
        *writeFailed = true;
    RiffUnlockChunk(source, chunkId);
    return true;
}

// The second image is tried only when the first exists, and its absence is no error.
void UnpackUiImages (HRiff source, FileId fileId, bool * writeFailed) {
    if (WriteChunkToStream(source, MODEL_CHUNK_UI_IMAGE, fileId, MODEL_STREAM_UI_IMAGE, writeFailed))
        (void)WriteChunkToStream(source, MODEL_CHUNK_UI_IMAGE2, fileId, MODEL_STREAM_UI_IMAGE2, writeFailed);
}

// Closes every file and container of the state; false when a file's
// writes failed.
bool CloseState (ModelBloatState * s) {
    bool ok = true;
    // Both files are closed even if the first close fails, and null handles are skipped, so this
    // also serves a state that was only partly opened.
    for (HFile * f : { &s->processedFile, &s->collisionFile }) {
        if (*f && !FileClose(*f))
            ok = false;
        *f = nullptr;
    }
    HandleCloseSafe(s->source);
    HandleCloseSafe(s->processed);
    HandleCloseSafe(s->collision);
    s->source = s->processed = s->collision = nullptr;
    return ok;
}

} // namespace

bool ModelBloatFile (FileId fileId, unsigned bytes, const void * data, ModelBloatState ** state) {
    ModelBloatState * s = state ? *state : nullptr;
    if (!s) {
        s = new ModelBloatState;
        if (state)
            *state = s;
    }
    // An open processed file marks the second call, which then skips type detection and opening.
    if (!s->processedFile) {
        s->type = RiffGetType(bytes, data);
        // Leaves with failed still false, so other containers give true. No stream has been opened
        // at this point.
        if (s->type != MODEL_RIFF_TYPE && s->type != MODEL_RIFF_TYPE_UI)
            goto end;
        int error = 0;
        s->processedFile = FileOpenIdStream(nullptr, fileId, MODEL_STREAM_PROCESSED, FILE_OPEN_WRITE, &error);
        FileMakeIdPath(fileId, s->idPath);
        s->source = RiffOpen(RIFF_CREATE_NOCOPY, bytes, data);
        s->processed = RiffCreate(s->type);
        s->collisionFile = FileOpenIdStream(nullptr, fileId, MODEL_STREAM_COLLISION, FILE_OPEN_WRITE, &error);
        s->collision = RiffCreate(MODEL_RIFF_TYPE);
        // One test covers all the handles; CloseState releases those that did open.
        if (!s->processedFile || !s->collisionFile || !s->source || !s->processed || !s->collision)
            goto end;
    }
    if (!s->expanded) {
        s->expanded = true;
        // The id path serves as the model's name, from which CAnimFiles takes the first id of its
        // path.
        s->failed = !MdlBloat(s->idPath, s->source, s->processed, s->collision);
        // Saved even after a failed chunk, so that the chunks that did expand still reach the
        // streams.
        RiffSave(s->processed, &s->processedBytes);
        if (!FileWrite(s->processedFile, s->processedBytes.Ptr(), s->processedBytes.Count()))
            s->failed = true;
        RiffSave(s->collision, &s->collisionBytes);
        if (!FileWrite(s->collisionFile, s->collisionBytes.Ptr(), s->collisionBytes.Count()))
            s->failed = true;
        // The state stays allocated here even when the result is false, so the caller has to make
        // the second call to release it. Type 2 files go on to the cleanup at once.
        if (state && s->type == MODEL_RIFF_TYPE_UI) {
            // The interface images follow on the second call.
            return !s->failed;
        }
    }
    if (s->type == MODEL_RIFF_TYPE_UI && s->source)
        UnpackUiImages(s->source, fileId, &s->failed);
end:
    // The files are closed before the result is taken, because a failed close must turn it false.
    if (!CloseState(s))
        s->failed = true;
    bool result = !s->failed;
    delete s;
    if (state)
        *state = nullptr;
    return result;
}

bool IMdlDecompUnpackUiImpostor (FileId fileId) {
    int error = 0;
    HFile file = FileOpenIdStream(nullptr, fileId, MODEL_STREAM_SOURCE, FILE_OPEN_READ, &error);
    if (!file)
        return false;
    unsigned bytes = 0;
    const void * data = FileLock(file, &bytes);
    bool result = false;
    if (!bytes) {
        LogMsg(2, "IMdlDecompUnpackUiImpostor: unable to lock file %x", fileId);
    } else if (HRiff source = RiffOpen(RIFF_CREATE_NOCOPY, bytes, data)) {
        bool writeFailed = false;
        result = WriteChunkToStream(source, MODEL_CHUNK_UI_IMAGE, fileId, MODEL_STREAM_UI_IMAGE, &writeFailed);
        if (result)
            (void)WriteChunkToStream(source, MODEL_CHUNK_UI_IMAGE2, fileId, MODEL_STREAM_UI_IMAGE2, &writeFailed);
        // Here, unlike in WriteChunkToStream, a failed write of either image also gives false.
        result = result && !writeFailed;
        HandleClose(source);
    }
    if (data)
        FileUnlock(file, data);
    (void)FileClose(file);
    return result;
}
