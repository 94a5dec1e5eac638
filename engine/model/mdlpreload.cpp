// Preloading: a model asked for ahead of time is made once its processed
// file has arrived and kept alive, and with it its shared data, until
// more recent requests push it out.
#include "engine/model/mdlpreload.h"

#include "base/rtl/log.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdldata.h"
#include "engine/model/model.h"

#include <list>
#include <unordered_map>

namespace {

// One requested model. The record is in the table and the recency list for its whole life, and in
// the pending list only while its file is being read; pendingAt means something only while pending
// is set.
struct ModelPreloadRecord {
    FileId id = 0;
    HFile file = nullptr;
    HModel model = nullptr;
    std::list<ModelPreloadRecord *>::iterator recent;
    bool pending = false;
    std::list<ModelPreloadRecord *>::iterator pendingAt;
};

struct PreloadState {
    std::unordered_map<FileId, ModelPreloadRecord *> table;
    // Least recently requested first.
    std::list<ModelPreloadRecord *> recency;
    std::list<ModelPreloadRecord *> pending;
};

PreloadState & State () {
    static PreloadState s_state;
    return s_state;
}

std::wstring IdName (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

// Turns a loaded file into a model, and does nothing while the read goes on. It erases the record
// from the pending list, so a caller walking that list has to step past the record first.
void Complete (ModelPreloadRecord * r) {
    if (!r->pending || !FileIsLoaded(r->file))
        return;
    r->model = ModelCreate(IdName(r->id).c_str(), nullptr, 0, nullptr);
    State().pending.erase(r->pendingAt);
    r->pending = false;
    (void)FileClose(r->file);
    r->file = nullptr;
}

// Unlinks the record everywhere before freeing it, as the list positions and the id are stored in
// the record itself.
void Destroy (ModelPreloadRecord * r) {
    PreloadState & s = State();
    if (r->pending)
        s.pending.erase(r->pendingAt);
    s.recency.erase(r->recent);
    s.table.erase(r->id);
    if (r->file)
        (void)FileClose(r->file);
    if (r->model)
        HandleClose(r->model);
    delete r;
}

} // namespace

// True means there is nothing to wait for, which covers names without an id, files without a
// processed stream and refused requests. False asks the caller to try again later.
bool ModelPreload (const wchar_t fileName[]) {
    PreloadState & s = State();
    unsigned stream = 0;
    const FileId id = ExtractArchiveFileId(fileName, &stream);
    if (!id)
        return true;
    auto found = s.table.find(id);
    if (found != s.table.end()) {
        ModelPreloadRecord * r = found->second;
        Complete(r);
        // Splicing moves the node without invalidating r->recent.
        s.recency.splice(s.recency.end(), s.recency, r->recent);
        return r->model != nullptr;
    }
    if (IMdlDataCacheHas(MODEL_DATA_KIND_GEOMETRY, IdName(id).c_str()) || !ArchiveHasFile(nullptr, id, MODEL_STREAM_PROCESSED))
        return true;
    if (s.pending.size() >= MODEL_PRELOAD_PENDING_MAX) {
        // The model loads when it is asked for.
        LogMsg(2, "Model preload of %#08x refused: %u files are being read", id, (unsigned)s.pending.size());
        return true;
    }
    HFile file = FileOpenIdStream(nullptr, id, MODEL_STREAM_PROCESSED, FILE_OPEN_READ, nullptr);
    if (!file)
        return true;
    auto * r = new ModelPreloadRecord;
    r->id = id;
    r->file = file;
    r->pending = true;
    s.table[id] = r;
    r->recent = s.recency.insert(s.recency.end(), r);
    r->pendingAt = s.pending.insert(s.pending.end(), r);
    // The file may have loaded at once, and then the first call can already return true.
    Complete(r);
    return r->model != nullptr;
}

void IMdlPreloadStep () {
    PreloadState & s = State();
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        ModelPreloadRecord * r = *it++;
        Complete(r);
    }
    // Records still being read count towards the size but are passed over, so the table can stay
    // above the limit for a while. With 40 made models the 8 oldest go.
    for (auto it = s.recency.begin(); it != s.recency.end() && s.table.size() > MODEL_PRELOAD_MAX;) {
        ModelPreloadRecord * r = *it++;
        if (!r->pending)
            Destroy(r);
    }
}

void IMdlPreloadDestroyAll () {
    PreloadState & s = State();
    // Destroy takes the record out of the table, which ends the loop.
    while (!s.table.empty())
        Destroy(s.table.begin()->second);
}

unsigned IMdlPreloadCount () {
    return (unsigned)State().table.size();
}

bool IMdlPreloadHas (FileId id) {
    return State().table.count(id) != 0;
}
