// Materials: interned collages of textures, shaders of layers, passes or
// programs, sort orders, readiness, and the back end's pass questions.
#include "engine/gr/grmat.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grid.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtex.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/services/recread.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t SHADER_TRANSLUCENT = 0x4000000;
constexpr uint32_t SHADER_COMPLEX_BLEND = 0x400000;
constexpr uint32_t SHADER_PROGRAMS = 0x10000000;
// The bits a creator may take over from ConvertFlags into a layered or pass shader. The bits that
// the Finalise functions work out, such as SHADER_TRANSLUCENT, lie outside it, so the flags in an
// intern key come from the caller's flags alone.
constexpr uint32_t FLAG_MASK = 0x3381b9fe;
// FLAG_MASK without the SHADER_PROGRAMS bit, which GrMaterialCreateProgram sets itself.
constexpr uint32_t PROGRAM_FLAG_MASK = 0x2381b9fe;
// InternMaterial drops these material flags unless the shader has SHADER_COMPLEX_BLEND, so
// materials that differ in nothing else become one.
constexpr uint32_t ARGUMENT_FLAGS = 0x20000 | 0x40000 | 0x80000;

// Two definitions that sample no texture (layer -1). DdiProgramGetPassData hands them out when a
// pass cannot be built, so the back end still gets a pass to draw with.
const DdiStageDef s_fallback[2] = {
    { 16, 0, 16, 0, -1, -1, -1, -1, -1 },
    { 0, 0, 24, 0, -1, -1, -1, -1, -1 },
};

// Collages.
class CIGrCollage;
// Finds a collage by its textures in order; the same textures in another order are another
// collage. The table holds no reference: a collage takes its entry out when it dies. A key's view
// pointers cannot be reused meanwhile, because the collage holds a reference on each of them.
std::map<std::vector<CIGrTextureView *>, CIGrCollage *> s_collages;

// An ordered, shared list of texture views together with the data ids the back end needs for them.
// Materials with the same textures share one collage through InternCollage, so the list must not
// change after construction; what changes is the ids.
class CIGrCollage : public CIGrIdObject {
public:
    std::vector<CIGrTextureView *> m_texture;
    std::vector<uint32_t> m_ids;
    // The global copy count at the time m_ids was read. While it equals the current count, no view
    // can have been given new data by copy-on-write since then.
    uint32_t m_generation = 0;
    // Set once all textures were found loaded and not cleared again, so later readiness questions
    // for any material of this collage skip the walk.
    bool m_allReady = false;
    // Bit i is set when texture i is a cube texture; Validate compares it with the types a
    // material file states.
    uint32_t m_cubeMask = 0;

    explicit CIGrCollage(std::vector<CIGrTextureView *> textures)
        : CIGrIdObject(DDI_ID_COLLAGE), m_texture(std::move(textures)) {
        for (size_t layer = 0; layer < m_texture.size(); ++layer) {
            ASSERT(m_texture[layer]);
            IGrTextureAddRef(m_texture[layer]);
            if (IGrTextureGetType(m_texture[layer]) == DDI_TEXTURE_CUBE)
                m_cubeMask |= 1u << layer;
        }
        m_ids.resize(m_texture.size());
        Refresh();
    }
    ~CIGrCollage() override {
        // The entry must go with the object, otherwise InternCollage would hand out a pointer to
        // freed memory.
        s_collages.erase(m_texture);
        for (CIGrTextureView * t : m_texture)
            IGrTextureRelease(t);
    }
    void Refresh () {
        // A view keeps its address when copy-on-write gives it data of its own, but its id is then
        // that of the new data, so the ids are read again from the views.
        for (size_t i = m_texture.size(); i-- > 0;)
            m_ids[i] = IGrTextureGetId(m_texture[i]);
        m_generation = IGrTextureGetCopyCount();
    }
    void RefreshIfCopied () {
        // The count covers all textures, so a copy made anywhere causes one refresh of each
        // collage at its next use; without copies the cost is one comparison.
        if (m_generation != IGrTextureGetCopyCount())
            Refresh();
    }
};

CIGrCollage * InternCollage (const std::vector<CIGrTextureView *> & textures) {
    // Both ways out leave the caller with exactly one reference: a found collage gains one, and a
    // new one takes its first. InternMaterial later takes that reference over.
    auto found = s_collages.find(textures);
    if (found != s_collages.end()) {
        found->second->HandleObjectAddRef();
        return found->second;
    }
    auto * collage = new CIGrCollage(textures);
    s_collages.emplace(textures, collage);
    collage->HandleObjectAddRef();
    return collage;
}

// Shaders.
enum EShaderKind : uint32_t {
    // The kind is the first word of each intern key, so shaders of different kinds cannot be taken
    // for one another, and it selects the branch in BuildPass.
    SHADER_LAYERS,
    SHADER_PASSES,
    SHADER_PROGRAM,
    SHADER_FILE
};

// Material files: "AMAT", version 4, then chunks of tag, size and data.
constexpr uint32_t AMAT_SIGNATURE = 0x54414d41;
constexpr uint32_t AMAT_VERSION = 4;
constexpr uint32_t TAG_GRMT = 0x544d5247;
constexpr uint32_t TAG_GRSN = 0x4e535247;
constexpr unsigned GRMT_BYTES = 24;
constexpr unsigned GRSN_BYTES = 24;
// Ranges of 0 to 8 are accepted from a file.
constexpr unsigned FILE_RANGE_LIMIT = 9;

// Indexed by the sort code of a file's header: code 4 gives sort order 7, for example. Validate
// uses 2 for codes past the end.
const unsigned s_fileSortOrders[12] = { 1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9 };
// Indexed by a file's operation code: 0 to 5 stay, 6 to 14 move up by one, and 15 becomes 6.
// FileLayers uses 0 for codes past the end.
const uint32_t s_fileOps[16] = { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6 };

// A view into the file's bytes, without ownership: it lasts as long as the string it was found in
// stays unchanged. A null start means that no chunk was found.
struct Chunk {
    const uint8_t * start = nullptr; // the tag
    uint32_t size = 0; // bytes after the 8-byte header

    // The chunk from its tag on, header and data.
    RecordReader Reader () const { return { start, start + 8 + (size_t)size }; }
};

// The file's signature and version, when both are there.
bool ReadSignature (const void * data, size_t bytes, uint32_t * signature, uint32_t * version) {
    const auto * p = static_cast<const uint8_t *>(data);
    RecordReader r = { p, p + bytes };
    return r.U32(signature) && r.U32(version);
}

// The first chunk of the tag whose header and data lie inside the file.
Chunk FindChunk (const std::string & file, uint32_t tag) {
    const auto * data = reinterpret_cast<const uint8_t *>(file.data());
    size_t size = file.size();
    // The 8 bytes of signature and version and one 8-byte chunk header are the least that can hold
    // a chunk.
    if (size < 16)
        return {};
    RecordReader r = { data + 8, data + size };
    const uint8_t * start = r.at;
    uint32_t chunkTag, chunkSize;
    // Walks from header to header. With a first chunk of 24 data bytes at offset 8, the next tag
    // is expected at 8 + 8 + 24 = 40. A chunk whose size runs past the end stops the walk, as
    // nothing behind it can be located.
    while (r.U32(&chunkTag) && r.U32(&chunkSize)) {
        if (chunkTag == tag && chunkSize <= r.Left())
            return { start, chunkSize };
        if (!r.Skip(chunkSize))
            return {};
        start = r.at;
    }
    return {};
}

// A self-relative array of count words inside the chunk; false when the
// field or the array lies outside it.
bool ChunkArray (const Chunk & c, unsigned fieldOffset, uint32_t count, RecordReader * array) {
    RecordReader r = c.Reader();
    uint32_t rel;
    if (!r.Skip(fieldOffset) || !r.U32(&rel))
        return false;
    // The offset counts from the field itself and may be negative: a field at 12 that holds 20
    // puts the array at 32. The sums are done in 64 bits so that a huge count or offset from the
    // file cannot wrap round and pass the check.
    int64_t at = (int64_t)fieldOffset + (int32_t)rel;
    int64_t end = at + (int64_t)count * 4;
    // The lower limit of 8 keeps the array off the chunk's own tag and size; the upper one is the
    // end of its data, counted from the tag.
    if (at < 8 || end > 8 + (int64_t)c.size)
        return false;
    *array = { c.start + at, c.start + end };
    return true;
}

// Translates a file's layer flags into those of code-built layers. After the table has moved the
// bits, contradictory combinations are removed, because file data gets no CheckLayerFlags call and
// must not reach the stage planner with combinations that function asserts against.
uint32_t ConvertFileLayerFlags (uint32_t f) {
    static const uint32_t s_map[][2] = {
        { 0x1, 0x1 },
        { 0x2, 0x2 },
        { 0x200000, 0x4 },
        { 0x4, 0x8 },
        { 0x8, 0x10 },
        { 0x10, 0x20 },
        { 0x20, 0x40 },
        { 0x40, 0x80 },
        { 0x80, 0x100 },
        { 0x100, 0x200 },
        { 0x200, 0x400 },
        { 0x400, 0x800 },
        { 0x800, 0x1000 },
        { 0x1000, 0x2000 },
        { 0x2000, 0x4000 },
        { 0x4000, 0x8000 },
        { 0x10000, 0x20000 },
        { 0x20000, 0x40000 },
        { 0x100000, 0x200000 },
    };
    uint32_t r = 0;
    for (const auto & m : s_map) {
        if (f & m[0])
            r |= m[1];
    }
    uint32_t opArg = r & GR_TEXFLAG_OP_ARG_MASK;
    // Non-zero when more than one bit is set: 6 & 5 is 4, while 4 & 3 is 0. Several argument
    // operations at once cannot be told apart, so all of them go.
    if (opArg & (opArg - 1))
        r &= ~GR_TEXFLAG_OP_ARG_MASK;
    if ((r & GR_TEXFLAG_ARG_COLOR_MASK) == GR_TEXFLAG_ARG_COLOR_MASK)
        r &= ~GR_TEXFLAG_ARG_COLOR_MASK;
    if ((r & GR_TEXFLAG_ARG_ALPHA_MASK) == GR_TEXFLAG_ARG_ALPHA_MASK)
        r &= ~GR_TEXFLAG_ARG_ALPHA_MASK;
    // An argument operation needs a colour or alpha argument to work on. This test comes after the
    // two above because they may just have removed the last one.
    if ((r & GR_TEXFLAG_OP_ARG_MASK) && !(r & (GR_TEXFLAG_ARG_COLOR_MASK | GR_TEXFLAG_ARG_ALPHA_MASK)))
        r &= ~GR_TEXFLAG_OP_ARG_MASK;
    if (!(r & GR_TEXFLAG_OP_ARG_MASK))
        r &= ~0x7fu;
    return r;
}

// A material file by name: its bytes once loaded, shared by every file
// shader made from it. Records live for the run.
struct CIGrMaterialFile {
    std::wstring name;
    std::string bytes;
    HFile file = nullptr;
    // False once the file was read or given up on. After a failure bytes stays empty, so FindChunk
    // finds nothing and validation marks the material invalid.
    bool pending = true;
};
std::map<std::wstring, CIGrMaterialFile *> s_materialFiles;

// Loads the record's file; false when the file is not there.
bool LoadMaterialFile (CIGrMaterialFile * record, bool blocking) {
    // Also reached for a file that was tried and found unusable: a record is not tried a second
    // time.
    if (!record->pending)
        return true;
    if (!record->file) {
        record->file = FileOpen(record->name.c_str(), FILE_OPEN_READ, nullptr);
        if (!record->file) {
            record->pending = false;
            unsigned stream = 0;
            if (ExtractArchiveFileId(record->name.c_str(), &stream))
                return true;
            LogMsg(2, L"Material '%s' file not found", record->name.c_str());
            return false;
        }
    }
    // True here does not mean loaded. The record stays pending with its file open, and
    // IGrMaterialProcessFiles or a blocking call from FileBytes carries on later.
    if (!blocking && !FileIsLoaded(record->file))
        return true;
    unsigned bytes = 0;
    const void * data = FileLock(record->file, &bytes);
    const char * problem = nullptr;
    uint32_t signature, version;
    // The signature and version hold values only when ReadSignature succeeded, so this test has to
    // come before the ones that compare them. The bytes are copied into the record at the end of
    // the chain because the file is closed below.
    if (!data || !ReadSignature(data, bytes, &signature, &version))
        problem = "No or insufficient data";
    else if (signature != AMAT_SIGNATURE)
        problem = "Incorrect signature";
    else if (version != AMAT_VERSION)
        problem = "Incorrect version";
    else
        record->bytes.assign(static_cast<const char *>(data), bytes);
    if (problem) {
        unsigned stream = 0;
        FileId id = ExtractArchiveFileId(record->name.c_str(), &stream);
        if (id)
            LogMsg(2, "Failed to load material from '%#08x': %s", id, problem);
        else
            LogMsg(2, L"Failed to load material from '%s': %hs", record->name.c_str(), problem);
    }
    FileUnlock(record->file, data);
    HandleClose(record->file);
    record->file = nullptr;
    record->pending = false;
    return true;
}

class CIGrShader;
// Finds a shader by the bytes of its key. As with collages the table holds no reference, and the
// destructor removes the entry.
std::map<std::string, CIGrShader *> s_shaders;

// What the back end needs to set up the passes of a material, in one of four forms chosen by
// m_kind; the fields of the other forms stay empty. A creator fills in the fields and m_key and
// passes the object to InternShader, which may delete it in favour of an equal one. Layers and
// files are turned into stages when BuildPass asks; passes and programs are stored ready-made in
// m_defs.
class CIGrShader : public CIGrIdObject {
public:
    EShaderKind m_kind;
    // Built before interning and left alone afterwards, since the destructor looks the shader up
    // by it. Later changes to m_flags do not touch it.
    std::string m_key;
    uint32_t m_flags = 0;
    // The highest texture array index in use plus one, so 0 means none; m_texTransformRange counts
    // the same way.
    uint32_t m_texArrayRange = 0;
    uint32_t m_texTransformRange = 0;
    // Layers.
    std::vector<uint32_t> m_texOp, m_texFlags;
    std::vector<int32_t> m_texArray, m_texTransform;
    // Passes and programs: definitions per pass, each pass with its end.
    std::vector<unsigned> m_stageCounts;
    // All passes one after the other. A pass ends with a definition whose alphaOp is GR_TEXOPS and
    // whose colorOp is the pass's blend; m_stageCounts includes that end.
    std::vector<DdiStageDef> m_defs;
    // Two entries per program, pixel then vertex, the latter null when there is none. The shader
    // holds a reference on each, which keeps the ids stored in m_defs in use.
    std::vector<CIGrIdObject *> m_programs;
    // Material files: the file's bytes, the caller's transform indices,
    // the textures the file expects and its technique masks.
    std::string m_file;
    std::vector<uint32_t> m_fileTransforms;
    // 0 until Validate has read the file's header, so before that FileLayers refuses every layer
    // as out of range.
    uint32_t m_fileTextureCount = 0;
    // All bits set until Validate reads the masks, so no texture is left out in the meantime.
    uint32_t m_useMasks[4] = { ~0u, ~0u, ~0u, ~0u };
    // Set for materials made from a named file, null when the bytes were given in memory and lie
    // in m_file. Records are not freed, so the plain pointer stays good.
    CIGrMaterialFile * m_record = nullptr;

    // The file's bytes, loading the file first when it is still pending.
    const std::string & FileBytes () {
        if (m_record) {
            // Blocks until a pending file is loaded. Whoever asks for the bytes needs them now;
            // the path that does not wait is LoadMaterialFile with blocking false.
            LoadMaterialFile(m_record, true);
            return m_record->bytes;
        }
        return m_file;
    }

    explicit CIGrShader(EShaderKind kind)
        : m_kind(kind) {}
    ~CIGrShader() override {
        // A duplicate dropped by the interning has the key of the shader
        // it was found equal to: only the interned one leaves the table.
        auto found = s_shaders.find(m_key);
        if (found != s_shaders.end() && found->second == this)
            s_shaders.erase(found);
        for (CIGrIdObject * p : m_programs) {
            if (p)
                p->HandleObjectRelease();
        }
    }

    // The layers of the file's GRSN chunk; false (logged) when the chunk
    // is missing or anything in it lies outside it or names what is not
    // there.
    bool FileLayers (std::vector<uint32_t> * ops, std::vector<uint32_t> * flags, std::vector<int32_t> * arrays, std::vector<int32_t> * transforms, std::vector<int32_t> * layers) const {
        // The cast is needed because asking for the bytes may load the file.
        Chunk c = FindChunk(const_cast<CIGrShader *>(this)->FileBytes(), TAG_GRSN);
        if (!c.start)
            return false;
        const char * problem = nullptr;
        RecordReader head = c.Reader();
        uint32_t count = 0;
        if (c.size >= GRSN_BYTES && !(head.Skip(8) && head.U32(&count)))
            count = 0;
        RecordReader opsAt, arrayAt, transformAt, flagsAt, layerAt;
        // The order of these checks matters: the last array field ends at 28 + 4 = 32 bytes from
        // the tag, which is inside the chunk only when it has its 24 bytes of data, and the arrays
        // can be measured only once the count is known to be in range.
        if (c.size < GRSN_BYTES)
            problem = "layer chunk too short";
        else if (!count || count > GR_STAGE_MAX_GROUP)
            problem = "layer count out of range";
        else if (!ChunkArray(c, 12, count, &opsAt) || !ChunkArray(c, 16, count, &arrayAt) || !ChunkArray(c, 20, count, &transformAt) || !ChunkArray(c, 24, count, &flagsAt) || !ChunkArray(c, 28, count, &layerAt))
            problem = "layer array outside its chunk";
        // Each array holds count words: the reads below cannot fail.
        for (uint32_t i = 0; !problem && i < count; ++i) {
            uint32_t code = 0, fileFlags = 0, arrayWord = 0, index = 0, layer = 0;
            opsAt.U32(&code);
            flagsAt.U32(&fileFlags);
            arrayAt.U32(&arrayWord);
            transformAt.U32(&index);
            layerAt.U32(&layer);
            ops->push_back(code < 16 ? s_fileOps[code] : 0);
            uint32_t f = ConvertFileLayerFlags(fileFlags);
            if ((f & GR_TEXFLAG_TEXTURE_IDENTITY) && IGrStageArgOp(f) == GR_TEXOPS)
                problem = "argument layer without an argument";
            int32_t array = (int32_t)arrayWord;
            // Keeps 0 and up, -1 and -3; any other negative value becomes -2, so -7 is treated as
            // -2.
            array = array >= 0 || array == -1 || array == -3 ? array : -2;
            // A projected layer needs generated coordinates: the flag that
            // code-built layers derive from the array is derived here too.
            if (array < 0)
                f |= DDI_TEXFLAG_PROCEDURAL_3D;
            else if (f & 0x1000)
                problem = "projected layer on texture coordinates";
            flags->push_back(f);
            arrays->push_back(array);
            // The file stores an index into the caller's transform list, or 0xffffffff for no
            // transform; what is stored for the layer is the caller's value at that place.
            if (index != 0xffffffff && index >= m_fileTransforms.size()) {
                problem = "texture transform index out of range";
                // The loop ends only at its next test, so the index is replaced to keep the next
                // line from reading past the list.
                index = 0xffffffff;
            }
            transforms->push_back(index == 0xffffffff ? -1 : (int32_t)m_fileTransforms[index]);
            if (layer >= m_fileTextureCount)
                problem = "texture layer out of range";
            layers->push_back((int32_t)layer);
        }
        if (problem) {
            LogMsg(2, "Material layers unusable: %s", problem);
            return false;
        }
        return true;
    }

    // On entry stageCounts[passIndex] is the room in defs, on success the number of definitions
    // written, the pass end included. False means that the pass could not be built, and the caller
    // then uses the fallback.
    bool BuildPass (unsigned passIndex, unsigned stageCounts[], DdiStageDef defs[], bool * lastPass) {
        if (m_kind == SHADER_FILE) {
            std::vector<uint32_t> ops, flags;
            std::vector<int32_t> arrays, transforms, layers;
            if (stageCounts[passIndex] < 2 || !FileLayers(&ops, &flags, &arrays, &transforms, &layers))
                return false;
            // The plan numbers its textures by position in the lists passed in. Arrays and
            // transforms are therefore looked up by that position first.
            IGrStagePlan((unsigned)ops.size(), ops.data(), flags.data(), passIndex, stageCounts, defs, lastPass);
            unsigned count = stageCounts[passIndex];
            IGrStageCompleteArgs(defs, count);
            for (unsigned i = 0; i < count; ++i) {
                DdiStageDef & d = defs[i];
                if (d.texLayer == -1) {
                    // 0x7fffffff marks a stage without texture coordinates of its own;
                    // FinaliseDefs leaves the same value out of its ranges.
                    d.texArray = 0x7fffffff;
                    d.texTransform = -1;
                } else {
                    unsigned l = (unsigned)d.texLayer;
                    d.texArray = arrays[l];
                    d.texTransform = transforms[l];
                    // This comes last because it replaces the position used as index just above:
                    // if the second file layer names texture 3, the stage samples the collage's
                    // texture 3.
                    d.texLayer = layers[l];
                }
            }
            return true;
        }
        // The same steps as for files, except that a layer's position is also its texture's place
        // in the collage, so texLayer stays as planned.
        if (m_kind == SHADER_LAYERS) {
            if (stageCounts[passIndex] < 2)
                return false;
            IGrStagePlan((unsigned)m_texOp.size(), m_texOp.data(), m_texFlags.data(), passIndex, stageCounts, defs, lastPass);
            unsigned count = stageCounts[passIndex];
            IGrStageCompleteArgs(defs, count);
            for (unsigned i = 0; i < count; ++i) {
                DdiStageDef & d = defs[i];
                if (d.texLayer == -1) {
                    d.texArray = 0x7fffffff;
                    d.texTransform = -1;
                } else {
                    d.texArray = m_texArray[d.texLayer];
                    d.texTransform = m_texTransform[d.texLayer];
                }
            }
            return true;
        }
        if (passIndex >= m_stageCounts.size())
            return false;
        // Passes lie one after the other in m_defs, so a pass starts at the sum of the counts
        // before it: with counts of 3 and 2, pass 1 starts at definition 3.
        unsigned first = 0;
        for (unsigned p = 0; p < passIndex; ++p)
            first += m_stageCounts[p];
        unsigned count = m_stageCounts[passIndex];
        if (stageCounts[passIndex] < count)
            return false;
        std::memcpy(defs, &m_defs[first], count * sizeof(DdiStageDef));
        stageCounts[passIndex] = count;
        *lastPass = passIndex + 1 == m_stageCounts.size();
        return true;
    }
};

// Reads `bytes` of a value into an intern key.
template <class T>
void KeyAdd (std::string * key, const T & value) {
    // Copies the value's memory as it is. Equal values must therefore have equal bytes, which a
    // type with padding would not guarantee; pointers count by address.
    key->append(reinterpret_cast<const char *>(&value), sizeof(value));
}
// The length goes in front of the elements so that neighbouring lists cannot run together: {1} and
// {2, 3} give a different key from {1, 2} and {3}.
template <class T>
void KeyAddArray (std::string * key, const std::vector<T> & values) {
    KeyAdd(key, (uint32_t)values.size());
    key->append(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

// The shader for the key: the interned one, or the new one finalised.
CIGrShader * InternShader (CIGrShader * shader, void (*finalise)(CIGrShader *)) {
    // Takes over the new shader. When an equal one exists the new one is deleted, so the caller
    // must go on with the returned pointer, on which it holds one reference.
    auto found = s_shaders.find(shader->m_key);
    if (found != s_shaders.end()) {
        delete shader;
        found->second->HandleObjectAddRef();
        return found->second;
    }
    finalise(shader);
    // Registration waits until the shader is known to be new, so duplicates are not registered.
    shader->IdRegister(DDI_ID_SHADER);
    s_shaders.emplace(shader->m_key, shader);
    shader->HandleObjectAddRef();
    return shader;
}

uint32_t ConvertFlags (uint32_t m, unsigned sortOrder) {
    uint32_t r = 0;
    // Exactly one of 0x10, 0x8 and 0x4 comes out: GR_MATERIAL_DISABLE_CULLING wins over 0x200000,
    // and 0x4 stands when neither is set.
    r |= (m & GR_MATERIAL_DISABLE_CULLING) ? 0x10 : (m & 0x200000) ? 0x8
                                                                   : 0x4;
    if (m & 0x1)
        r |= 0x2;
    if (m & 0x8)
        r |= 0x20;
    if (m & 0x10)
        r |= 0x40;
    if (m & 0x20)
        r |= 0x80;
    if (m & 0x40)
        r |= 0x100;
    // At most one of these four is taken over; when several are set, the first in this order wins.
    if (m & 0x100000)
        r |= 0x800000;
    else if (m & 0x200000)
        r |= 0x1000000;
    else if (m & 0x400000)
        r |= 0x2000000;
    else if (m & 0x10000)
        r |= 0x10000;
    if (m & 0x400)
        r |= 0x800;
    if (m & 0x8000)
        r |= 0x8000;
    if (m & (0x400 | 0x8000))
        r |= 0x20000000;
    // The sort order enters the shader's flags here and with them its key, so the same layers at
    // sort order 1 use a shader of their own.
    if (sortOrder == 1)
        r |= 0x2000;
    return r;
}

// Works out what follows from the layers: the ranges, the bits for the kinds of arguments used,
// and whether the result is translucent. It reads the first and last layer, so there must be at
// least one; both creators of layered materials assert that.
void FinaliseLayers (CIGrShader * s) {
    uint32_t & f = s->m_flags;
    size_t n = s->m_texOp.size();
    bool someNotOpaque = false;
    for (size_t i = 0; i < n; ++i) {
        uint32_t flags = s->m_texFlags[i];
        if (s->m_texArray[i] >= 0)
            s->m_texArrayRange = std::max(s->m_texArrayRange, (uint32_t)s->m_texArray[i] + 1);
        if ((flags & GR_TEXFLAG_TRANSFORM) && s->m_texTransform[i] >= 0)
            s->m_texTransformRange = std::max(s->m_texTransformRange, (uint32_t)s->m_texTransform[i] + 1);
        if (s->m_texArray[i] == -2 || s->m_texArray[i] == -3)
            f |= 0x100000;
        if (flags & GR_TEXFLAG_DXTL)
            f |= 0x40000;
        else if (flags & 0x18)
            f |= 0x20000;
        if (flags & 0x60)
            f |= 0x80000;
        if (flags & GR_TEXFLAG_NEW_PASS)
            f |= 0x40000000;
        if (!(flags & GR_TEXFLAG_KEEP_OPAQUE))
            someNotOpaque = true;
    }
    uint32_t first = s->m_texOp[0], last = s->m_texOp[n - 1];
    if (first != 0)
        f |= 0x8000000;
    // Translucent takes three things together: the first operation is above 2, the last is neither
    // 1 nor 2, and at least one layer lacks GR_TEXFLAG_KEEP_OPAQUE.
    if (first > 2 && last != 1 && last != 2 && someNotOpaque) {
        f |= SHADER_TRANSLUCENT;
        // The blend is simple only when all layers use the same operation and it is 3 or 13.
        // Operations {3, 3} are simple; {3, 13} and {5} are complex.
        bool complex = first != 3 && first != 13;
        for (size_t i = 1; i < n; ++i)
            complex = complex || s->m_texOp[i] != first;
        if (complex)
            f |= SHADER_COMPLEX_BLEND;
    }
}

// Ranges and argument bits over the stage definitions of passes and
// programs (pass ends skipped).
void FinaliseDefs (CIGrShader * s, bool program) {
    uint32_t & f = s->m_flags;
    uint32_t texArrayBits = 0;
    for (const DdiStageDef & d : s->m_defs) {
        if (d.alphaOp == (int32_t)GR_TEXOPS)
            continue;
        if (d.texArray >= 0 && d.texArray != 0x7fffffff && d.texArray < 32) {
            s->m_texArrayRange = std::max(s->m_texArrayRange, (uint32_t)d.texArray + 1);
            texArrayBits |= 1u << d.texArray;
        }
        if ((d.texFlags & GR_TEXFLAG_TRANSFORM) && d.texTransform >= 0 && d.texTransform != 0x7fffffff)
            s->m_texTransformRange = std::max(s->m_texTransformRange, (uint32_t)d.texTransform + 1);
        if (d.colorOp == 23 || d.alphaOp == 23 || (program && (d.texFlags & DDI_TEXFLAG_SPECIAL)))
            f |= 0x4000;
        if (!program) {
            if (d.texArray == -2 || d.texArray == -3)
                f |= 0x100000;
            if (d.argMask & 0x30c)
                f |= 0x20000;
            if (d.argMask & 0xc30)
                f |= 0x80000;
        }
        if (d.texFlags & GR_TEXFLAG_NEW_PASS)
            f |= 0x40000000;
    }
    // The arrays that passes use must run from 0 without a gap. Arrays 0 and 2 give a range of 3
    // and so expect the bits 111, but only 101 were collected, and the assertion fires.
    if (!program)
        ASSERT((1u << s->m_texArrayRange) - 1 == texArrayBits);
}

void FinalisePasses (CIGrShader * s) {
    FinaliseDefs(s, false);
    uint32_t & f = s->m_flags;
    bool anyLoadBlend = false;
    bool translucent = false;
    bool keepOpaque = false;
    std::vector<int32_t> blends;
    for (const DdiStageDef & d : s->m_defs) {
        if (d.alphaOp != (int32_t)GR_TEXOPS) {
            if (d.alphaOp != (int32_t)GR_TEXOP_NONE)
                keepOpaque = (d.texFlags & GR_TEXFLAG_KEEP_OPAQUE) != 0;
            continue;
        }
        blends.push_back(d.colorOp);
        if (d.colorOp == 0)
            anyLoadBlend = true;
    }
    if (!anyLoadBlend)
        f |= 0x8000000;
    keepOpaque = false;
    // Each pass is judged at its end by its blend and by the last stage before it that has an
    // alpha operation: if that stage has GR_TEXFLAG_KEEP_OPAQUE, the pass does not make the shader
    // translucent. A pass with blend 0 settles it as opaque, whatever came before.
    for (const DdiStageDef & d : s->m_defs) {
        if (d.alphaOp != (int32_t)GR_TEXOPS) {
            if (d.alphaOp != (int32_t)GR_TEXOP_NONE)
                keepOpaque = (d.texFlags & GR_TEXFLAG_KEEP_OPAQUE) != 0;
            continue;
        }
        int32_t blend = d.colorOp;
        if (blend == 0) {
            translucent = false;
            break;
        }
        if (blend != 1 && blend != 2 && blend != 16 && blend != 17 && blend != 18 && !keepOpaque)
            translucent = true;
        // The next pass must not inherit the flag from this one.
        keepOpaque = false;
    }
    if (translucent) {
        f |= SHADER_TRANSLUCENT;
        bool complex = false;
        // Same rule as for layers: simple only when all passes share one blend and it is 3 or 13.
        for (int32_t b : blends)
            complex = complex || (b != 3 && b != 13) || b != blends[0];
        if (complex)
            f |= SHADER_COMPLEX_BLEND;
    }
}

void FinalisePrograms (CIGrShader * s) {
    ASSERT(!s->m_defs.empty());
    FinaliseDefs(s, true);
    std::vector<int32_t> blends;
    for (const DdiStageDef & d : s->m_defs) {
        if (d.alphaOp == (int32_t)GR_TEXOPS)
            blends.push_back(d.colorOp);
    }
    // For programs the first pass's blend alone decides about translucency. Blends 3 and 13 may be
    // mixed here without counting as complex, unlike in FinalisePasses.
    if (blends[0] > 2) {
        s->m_flags |= SHADER_TRANSLUCENT;
        for (int32_t b : blends) {
            if (b != 3 && b != 13)
                s->m_flags |= SHADER_COMPLEX_BLEND;
        }
    }
}

} // namespace

class CIGrMaterial;

namespace {

using MaterialKey = std::tuple<CIGrCollage *, CIGrShader *, uint32_t, unsigned>;
// Finds a material by its collage, shader, flags and sort order. The pointers in a key stay unique
// because the material holds references on both objects; the table itself holds none on the
// material.
std::map<MaterialKey, CIGrMaterial *> s_materials;

} // namespace

// The object behind an HGrMaterial: a shared collage and a shared shader with flags and a sort
// order. It takes over one reference on each of the two and gives them back when it dies. Equal
// requests end in the same object, so whatever changes it changes it for all of their handles.
class CIGrMaterial : public HandleObject {
public:
    CIGrCollage * m_collage;
    uint32_t m_flags;
    // True from the start for materials built in code, as there is nothing to check.
    // InternFileMaterial clears it, and Validate then reads the file's header once.
    bool m_validated = true;
    CIGrShader * m_shader;
    unsigned m_sortOrder;
    bool m_valid = true;
    // The key the material was entered under. It is kept apart from m_sortOrder because Validate
    // changes a file material's sort order later, and the destructor must still find the original
    // entry.
    MaterialKey m_internKey;

    CIGrMaterial(CIGrCollage * collage, CIGrShader * shader, uint32_t flags, unsigned sortOrder)
        : m_collage(collage), m_flags(flags), m_shader(shader), m_sortOrder(sortOrder), m_internKey{ collage, shader, flags, sortOrder } {}
    ~CIGrMaterial() override {
        s_materials.erase(m_internKey);
        m_collage->HandleObjectRelease();
        m_shader->HandleObjectRelease();
    }
};

namespace {

unsigned ChooseSortOrder (unsigned sortOrder, uint32_t materialFlags, uint32_t shaderFlags) {
    ASSERT(sortOrder < GR_SORTS);
    bool translucent = (shaderFlags & SHADER_TRANSLUCENT) != 0;
    // The default is replaced by a real sort order, which IGrMaterialGetDrawInfo relies on. Of the
    // three material flags the first one set decides; without them it is 11 for translucent and 2
    // for opaque shaders.
    if (sortOrder == GR_SORT_DEFAULT) {
        if (materialFlags & 0x100000)
            return 12;
        if (materialFlags & 0x200000)
            return 13;
        if (materialFlags & 0x400000)
            return 14;
        return translucent ? 11 : 2;
    }
    // Sort orders 1 to 3 are closed to translucent materials, while opaque ones may use just 1 to
    // 3 and 12 to 14. A request that does not fit is logged and replaced, so the caller still gets
    // a material.
    if (translucent) {
        if (sortOrder >= 1 && sortOrder <= 3) {
            LogMsg(2, "Sort order %u not valid for translucent material", sortOrder);
            return 11;
        }
        return sortOrder;
    }
    switch (sortOrder) {
        case 1:
        case 2:
        case 3:
        case 12:
        case 13:
        case 14:
            return sortOrder;
        default:
            LogMsg(2, "Sort order %u not valid for opaque material", sortOrder);
            return 2;
    }
}

// Takes the references of collage and shader.
CIGrMaterial * InternMaterial (CIGrCollage * collage, CIGrShader * shader, uint32_t materialFlags, unsigned sortOrder) {
    // The sort order is settled before the key is made, so an opaque material asked for with the
    // default and one asked for with 2 are the same object, provided the other parts agree.
    unsigned sort = ChooseSortOrder(sortOrder, materialFlags, shader->m_flags);
    if (!(shader->m_flags & SHADER_COMPLEX_BLEND))
        materialFlags &= ~ARGUMENT_FLAGS;
    MaterialKey key{ collage, shader, materialFlags, sort };
    auto found = s_materials.find(key);
    if (found != s_materials.end()) {
        // The material found already holds references of its own on both parts, so those handed in
        // are given back.
        collage->HandleObjectRelease();
        shader->HandleObjectRelease();
        found->second->HandleObjectAddRef();
        return found->second;
    }
    auto * material = new CIGrMaterial(collage, shader, materialFlags, sort);
    s_materials.emplace(key, material);
    material->HandleObjectAddRef();
    return material;
}

HGrMaterial MakeHandle (CIGrMaterial * material) {
    HGrMaterial handle = HandleCreateAs<HGrMaterial>(material, "HGrMaterial", GR_KEY_MATERIAL);
    // The creator's reference goes only after the handle exists. Released first, a new material
    // would lose its sole reference and be destroyed.
    material->HandleObjectRelease();
    return handle;
}

// Asserts the rules for layer flags from code: an argument operation and its arguments come
// together, colour and alpha each name at most one argument, and GR_TEXFLAG_DXTL excludes an
// argument operation in the same layer.
void CheckLayerFlags (unsigned layerCount, const uint32_t texFlags[]) {
    bool dxtl = false, constant = false;
    for (unsigned i = 0; i < layerCount; ++i) {
        uint32_t f = texFlags[i];
        uint32_t opArg = f & GR_TEXFLAG_OP_ARG_MASK;
        uint32_t args = f & (GR_TEXFLAG_ARG_COLOR_MASK | GR_TEXFLAG_ARG_ALPHA_MASK);
        ASSERT(!(f & GR_TEXFLAG_TEXTURE_IDENTITY) || opArg);
        ASSERT(!opArg || args);
        ASSERT(!args || opArg);
        ASSERT((f & GR_TEXFLAG_ARG_COLOR_MASK) != GR_TEXFLAG_ARG_COLOR_MASK);
        ASSERT((f & GR_TEXFLAG_ARG_ALPHA_MASK) != GR_TEXFLAG_ARG_ALPHA_MASK);
        ASSERT(!(f & GR_TEXFLAG_DXTL) || !opArg);
        dxtl = dxtl || (f & GR_TEXFLAG_DXTL);
        constant = constant || (f & 0x18);
    }
    // This rule spans the whole material: the two may not even occur in different layers.
    ASSERT(!(dxtl && constant));
}

CIGrTextureView * Resolve (const void * handle) {
    return HandleGetAs<CIGrTextureView>(handle, GR_KEY_TEXTURE);
}

// A layered material's textures, lists and shader key are worked out in
// these, kept from material to material (materials are made on one
// thread: the tables they are interned in have no lock), so that a
// material whose collage or shader exists takes no block for them. Lists
// grown past LAYER_SCRATCH_KEPT_MAX layers are given back after use.
constexpr unsigned LAYER_SCRATCH_KEPT_MAX = 64;
struct LayerScratch {
    std::vector<CIGrTextureView *> textures;
    std::vector<uint32_t> texOp, texFlags;
    std::vector<int32_t> texArray, texTransform;
    std::string key;
};
// CreateLayers overwrites it on each call, so nothing that outlives the call may point into it.
LayerScratch s_layerScratch;

template <class T>
void FillLayerList (std::vector<T> * list, const T values[], unsigned count) {
    // assign reuses the list's memory when it is large enough. A null list stands for zeros in all
    // layers.
    if (values)
        list->assign(values, values + count);
    else
        list->assign(count, 0);
}

void TrimLayerScratch (LayerScratch * k) {
    // The layer lists are all filled to the same length, so the size of one speaks for the rest.
    if (k->texOp.size() <= LAYER_SCRATCH_KEPT_MAX)
        return;
    *k = LayerScratch{};
}

// The common path of all layered materials: intern the collage, bring the lists into one normal
// form, build the key from them, find or make the shader, and intern the material. The references
// gained on collage and shader pass to InternMaterial.
CIGrMaterial * CreateLayers (unsigned layerCount, CIGrTextureView * const textures[], const uint32_t texOp[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], uint32_t materialFlags, unsigned sortOrder) {
    if (texFlags)
        CheckLayerFlags(layerCount, texFlags);
    LayerScratch & k = s_layerScratch;
    k.textures.assign(textures, textures + layerCount);
    CIGrCollage * collage = InternCollage(k.textures);
    FillLayerList(&k.texOp, texOp, layerCount);
    FillLayerList(&k.texFlags, texFlags, layerCount);
    FillLayerList(&k.texArray, texArray, layerCount);
    FillLayerList(&k.texTransform, texTransform, layerCount);
    for (unsigned i = layerCount; i-- > 0;) {
        uint32_t & f = k.texFlags[i];
        uint32_t op = k.texOp[i];
        // The flag has a meaning for these operations only. Clearing it elsewhere, like the other
        // adjustments in this loop, comes before the key is built, so requests that differ in a
        // value without effect share one shader.
        if (!(op == 1 || op == 2 || op == 4 || op == 5 || op == 7 || op == 8))
            f &= ~GR_TEXFLAG_KEEP_OPAQUE;
        if (k.texArray[i] < 0)
            f |= DDI_TEXFLAG_PROCEDURAL_3D;
        else
            f &= ~0x1000u;
        // A transform that the flags do not switch on is forgotten.
        if (!(f & GR_TEXFLAG_TRANSFORM))
            k.texTransform[i] = -1;
    }
    const uint32_t flags = ConvertFlags(materialFlags, sortOrder) & FLAG_MASK;
    k.key.clear();
    KeyAdd(&k.key, (uint32_t)SHADER_LAYERS);
    KeyAdd(&k.key, flags);
    KeyAddArray(&k.key, k.texOp);
    KeyAddArray(&k.key, k.texArray);
    KeyAddArray(&k.key, k.texTransform);
    KeyAddArray(&k.key, k.texFlags);
    CIGrShader * shader = nullptr;
    // Looking up by the scratch key first means that a shader is built only when it is really new;
    // InternShader below then finds no equal one and finalises it.
    if (auto found = s_shaders.find(k.key); found != s_shaders.end()) {
        shader = found->second;
        shader->HandleObjectAddRef();
    } else {
        auto * made = new CIGrShader(SHADER_LAYERS);
        // The lists are copied rather than moved so that the scratch keeps its memory for the next
        // material.
        made->m_texOp = k.texOp;
        made->m_texFlags = k.texFlags;
        made->m_texArray = k.texArray;
        made->m_texTransform = k.texTransform;
        made->m_flags = flags;
        made->m_key = k.key;
        shader = InternShader(made, FinaliseLayers);
    }
    TrimLayerScratch(&k);
    return InternMaterial(collage, shader, materialFlags, sortOrder);
}

CIGrShader * ShaderFromId (uint32_t shaderId) {
    return IGrIdFromIdAs<CIGrShader>(DDI_ID_SHADER, shaderId);
}

} // namespace

void IGrMaterialAddRef (CIGrMaterial * material) {
    material->HandleObjectAddRef();
}

void IGrMaterialRelease (CIGrMaterial * material) {
    material->HandleObjectRelease();
}

CIGrMaterial * IGrMaterialCreate (unsigned layerCount, CIGrTextureView * const textures[], const uint32_t texOp[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], uint32_t materialFlags, unsigned sortOrder) {
    ASSERT(layerCount >= 1);
    ASSERT(sortOrder < GR_SORTS);
    // Takes views directly and, unlike GrMaterialCreate, also lets effect operations through and
    // keeps layers that lie below a load layer.
    return CreateLayers(layerCount, textures, texOp, texFlags, texArray, texTransform, materialFlags, sortOrder);
}

HGrMaterial GrMaterialCreate (unsigned layerCount, const HGrTexture textures[], const uint32_t texOp[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], uint32_t materialFlags, unsigned sortOrder) {
    ASSERT(layerCount >= 1);
    ASSERT(textures);
    ASSERT(texOp);
    ASSERT(sortOrder < GR_SORTS);
    for (unsigned i = 0; i < layerCount; ++i)
        ASSERT(texOp[i] < GR_TEXOP_FIRST_EFFECT);
    ASSERT(PropIsInteractive());
    // Layers below the last load layer are hidden by it.
    unsigned k = 0;
    // Looks from the top down for the last load layer. With three layers and the load in layer 1,
    // k becomes 1: layers 1 and 2 are built and the texture of layer 0 is not even resolved. With
    // a single layer the loop does not run.
    for (unsigned i = layerCount - 1; i >= 1; --i) {
        if (texOp[i] == GR_TEXOP_LOAD) {
            k = i;
            break;
        }
    }
    // A material of a few layers (nearly all) resolves them on the stack.
    constexpr unsigned ON_STACK = 8;
    const unsigned count = layerCount - k;
    CIGrTextureView * onStack[ON_STACK];
    std::vector<CIGrTextureView *> more;
    CIGrTextureView ** views = onStack;
    if (count > ON_STACK) {
        more.resize(count);
        views = more.data();
    }
    for (unsigned layer = 0; layer < count; ++layer) {
        CIGrTextureView * texturePtr = Resolve(textures[k + layer]);
        ASSERT(texturePtr);
        views[layer] = texturePtr;
    }
    // The optional lists move by k only when they are given; adding k to a null pointer would hide
    // from FillLayerList that the list is missing.
    CIGrMaterial * material = CreateLayers(count, views, texOp + k, texFlags ? texFlags + k : nullptr, texArray ? texArray + k : nullptr, texTransform ? texTransform + k : nullptr, materialFlags, sortOrder);
    return MakeHandle(material);
}

HGrMaterial GrMaterialCreatePasses (unsigned passCount, const uint32_t bufferOp[], const unsigned stageCount[], unsigned stageTotalCount, const uint32_t texArg[], const HGrTexture textures[], const uint32_t texColorOp[], const uint32_t texAlphaOp[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], uint32_t materialFlags, unsigned sortOrder) {
    ASSERT(passCount);
    ASSERT(bufferOp);
    ASSERT(stageCount);
    ASSERT(stageTotalCount);
    ASSERT(textures);
    ASSERT(texColorOp);
    ASSERT(texAlphaOp);
    unsigned total = 0;
    for (unsigned p = 0; p < passCount; ++p)
        total += stageCount[p];
    ASSERT(total == stageTotalCount);
    for (unsigned s = 0; s < stageTotalCount; ++s) {
        ASSERT(texColorOp[s] < GR_TEXOPS);
        ASSERT(texAlphaOp[s] < GR_TEXOPS);
    }
    ASSERT(PropIsInteractive());
    std::vector<CIGrTextureView *> views;
    // Maps a stage to its texture's place in the collage. A stage without a texture keeps -1 and
    // takes no place: for textures A, none, B the indices are 0, -1, 1.
    std::vector<int32_t> index(stageTotalCount, -1);
    for (unsigned s = 0; s < stageTotalCount; ++s) {
        if (CIGrTextureView * view = textures[s] ? Resolve(textures[s]) : nullptr) {
            index[s] = (int32_t)views.size();
            views.push_back(view);
        }
    }
    auto * shader = new CIGrShader(SHADER_PASSES);
    unsigned s = 0;
    for (unsigned p = 0; p < passCount; ++p) {
        // Stages pass GR_TEXFLAG_NEW_PASS and GR_TEXFLAG_CARRY on to the later stages of the same
        // pass and to its end. The next pass starts afresh.
        uint32_t carry = 0;
        for (unsigned i = 0; i < stageCount[p]; ++i, ++s) {
            uint32_t flags = (texFlags ? texFlags[s] : 0) | carry;
            int32_t array = texArray ? texArray[s] : 0;
            int32_t transform = texTransform && (flags & GR_TEXFLAG_TRANSFORM) ? texTransform[s] : -1;
            if (array < 0)
                flags |= DDI_TEXFLAG_PROCEDURAL_3D;
            else
                flags &= ~0x1000u;
            if (texColorOp[s] == 23 || texAlphaOp[s] == 23)
                flags |= DDI_TEXFLAG_SPECIAL;
            carry |= flags & (GR_TEXFLAG_NEW_PASS | GR_TEXFLAG_CARRY);
            shader->m_defs.push_back({ (int32_t)texArg[s], (int32_t)texColorOp[s], (int32_t)texAlphaOp[s], (int32_t)flags, index[s], array, transform, -1, -1 });
        }
        static const uint32_t s_unreversed[] = { 1, 2, 4, 5, 7, 8 };
        // Blends 17 to 22 are stored as 1, 2, 4, 5, 7 and 8, so 19 becomes 4; the others stay as
        // given.
        uint32_t blend = bufferOp[p] >= 17 && bufferOp[p] <= 22 ? s_unreversed[bufferOp[p] - 17] : bufferOp[p];
        // Closes the pass. GR_TEXOPS as alpha operation is no real operation, which the stage
        // assertions above guarantee, so it can serve as the mark that the Finalise functions look
        // for.
        shader->m_defs.push_back({ 0x7fffffff, (int32_t)blend, (int32_t)GR_TEXOPS, (int32_t)carry, -1, 0x7fffffff, 0x7fffffff, -1, -1 });
        shader->m_stageCounts.push_back(stageCount[p] + 1);
    }
    shader->m_flags = ConvertFlags(materialFlags, sortOrder) & FLAG_MASK;
    KeyAdd(&shader->m_key, (uint32_t)SHADER_PASSES);
    KeyAdd(&shader->m_key, shader->m_flags);
    KeyAddArray(&shader->m_key, shader->m_stageCounts);
    KeyAddArray(&shader->m_key, shader->m_defs);
    CIGrCollage * collage = InternCollage(views);
    return MakeHandle(InternMaterial(collage, InternShader(shader, FinalisePasses), materialFlags, sortOrder));
}

HGrMaterial GrMaterialCreateProgram (unsigned programCount, const HGrMaterialProgram pixelProgram[], const HGrMaterialProgram vertexProgram[], const unsigned textureCount[], const HGrTexture textures[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], const uint32_t frameBlend[], uint32_t materialFlags, unsigned sortOrder) {
    ASSERT(pixelProgram);
    ASSERT(textureCount);
    ASSERT(textures);
    ASSERT(frameBlend);
    for (unsigned p = 0; p < programCount; ++p)
        ASSERT(frameBlend[p] < GR_TEXOPS);
    ASSERT(PropIsInteractive());
    auto * shader = new CIGrShader(SHADER_PROGRAM);
    std::vector<CIGrTextureView *> views;
    // Counts textures through all programs without restarting, so t is at once the index into the
    // caller's lists and the place in the collage. Unlike in passes, every texture has to resolve
    // here.
    unsigned t = 0;
    for (unsigned p = 0; p < programCount; ++p) {
        CIGrIdObject * pixel = IGrMaterialProgramFromHandle(pixelProgram[p]);
        CIGrIdObject * vertex = vertexProgram && vertexProgram[p] ? IGrMaterialProgramFromHandle(vertexProgram[p]) : nullptr;
        // A missing vertex program is stored as null, which keeps two entries per program and so a
        // key that is unambiguous.
        for (CIGrIdObject * prog : { pixel, vertex }) {
            if (prog)
                prog->HandleObjectAddRef();
            shader->m_programs.push_back(prog);
        }
        for (unsigned i = 0; i < textureCount[p]; ++i, ++t) {
            CIGrTextureView * texturePtr = Resolve(textures[t]);
            ASSERT(texturePtr);
            views.push_back(texturePtr);
            uint32_t flags = texFlags ? texFlags[t] : 0;
            int32_t array = texArray ? texArray[t] : 0;
            if (array < 0)
                flags |= DDI_TEXFLAG_PROCEDURAL_3D;
            int32_t transform = texTransform && (flags & GR_TEXFLAG_TRANSFORM) ? texTransform[t] : -1;
            shader->m_defs.push_back({ 3, 0, 16, (int32_t)flags, (int32_t)t, array, transform, -1, -1 });
        }
        // The pass end carries the blend and the ids of both programs, with -1 for no vertex
        // program.
        shader->m_defs.push_back({ 0x7fffffff, (int32_t)frameBlend[p], (int32_t)GR_TEXOPS, 0, -1, 0x7fffffff, 0x7fffffff, (int32_t)pixel->GetId(), vertex ? (int32_t)vertex->GetId() : -1 });
        shader->m_stageCounts.push_back(textureCount[p] + 1);
    }
    shader->m_flags = (ConvertFlags(materialFlags, sortOrder) & PROGRAM_FLAG_MASK) | SHADER_PROGRAMS | (vertexProgram ? 0x20000000 : 0);
    KeyAdd(&shader->m_key, (uint32_t)SHADER_PROGRAM);
    KeyAdd(&shader->m_key, shader->m_flags);
    KeyAddArray(&shader->m_key, shader->m_stageCounts);
    // Programs enter the key by address. An address cannot come to mean another program while the
    // interned shader lives, because the shader holds a reference.
    KeyAddArray(&shader->m_key, shader->m_programs);
    // Just the fields that vary are added. The rest are constants, positions that follow from the
    // stage counts, or ids that follow from the programs.
    for (const DdiStageDef & d : shader->m_defs) {
        KeyAdd(&shader->m_key, d.colorOp);
        KeyAdd(&shader->m_key, d.texFlags);
        KeyAdd(&shader->m_key, d.texArray);
        KeyAdd(&shader->m_key, d.texTransform);
    }
    CIGrCollage * collage = InternCollage(views);
    return MakeHandle(InternMaterial(collage, InternShader(shader, FinalisePrograms), materialFlags, sortOrder));
}

CIGrMaterial * IGrMaterialFromHandle (HGrMaterial material) {
    auto * ptr = HandleGetAs<CIGrMaterial>(material, GR_KEY_MATERIAL);
    ASSERT(ptr);
    return ptr;
}

CIGrMaterial * IGrMaterialResolve (HGrMaterial material) {
    return HandleGetAs<CIGrMaterial>(material, GR_KEY_MATERIAL);
}

bool IGrMaterialIsReady (CIGrMaterial * material) {
    if (!material->m_valid)
        return false;
    // Without this flag a valid material counts as ready at once, whether or not its textures are
    // loaded.
    if (!(material->m_flags & GR_MATERIAL_WAIT_FOR_TEXTURES))
        return true;
    // This question does not trigger validation, which might wait for the file; a file material is
    // not ready until another call has validated it.
    if (!material->m_validated)
        return false;
    CIGrCollage * collage = material->m_collage;
    if (collage->m_allReady)
        return true;
    for (CIGrTextureView * t : collage->m_texture) {
        if (!IGrTextureIsLoaded(t))
            return false;
    }
    collage->m_allReady = true;
    return true;
}

bool GrMaterialIsReady (HGrMaterial material) {
    return IGrMaterialIsReady(IGrMaterialFromHandle(material));
}

bool IGrMaterialIsValid (CIGrMaterial * material) {
    // May load a pending file and wait for it.
    IGrMaterialValidate(material);
    return material->m_valid;
}

void IGrMaterialGetDrawInfo (CIGrMaterial * material, uint32_t * shaderId, uint32_t * shaderFlags, uint32_t * collageId, uint32_t * materialFlags, unsigned * sortOrder) {
    // Must come first: for a file material the header supplies the sort order and part of the
    // shader's flags, and before it is read they are provisional.
    IGrMaterialValidate(material);
    ASSERT(material->m_sortOrder != GR_SORT_DEFAULT);
    ASSERT(material->m_shader);
    *shaderId = material->m_shader->GetId();
    *shaderFlags = material->m_shader->m_flags;
    *collageId = material->m_collage->GetId();
    *materialFlags = material->m_flags;
    *sortOrder = material->m_sortOrder;
}

unsigned IGrMaterialGetLayers (CIGrMaterial * material, unsigned capacity, uint32_t texOp[], uint32_t texFlags[]) {
    const CIGrShader * shader = material->m_shader;
    // The full number of layers, which may exceed capacity; the arrays are then filled only up to
    // capacity. It is 0 for passes, programs and files, whose layer lists stay empty.
    unsigned count = (unsigned)shader->m_texOp.size();
    for (unsigned i = 0; i < count && i < capacity; ++i) {
        texOp[i] = shader->m_texOp[i];
        texFlags[i] = shader->m_texFlags[i];
    }
    return count;
}

uint32_t IGrMaterialGetTexArrayRange (CIGrMaterial * material) {
    IGrMaterialValidate(material);
    return material->m_shader->m_texArrayRange;
}

uint32_t IGrMaterialGetTexTransformRange (CIGrMaterial * material) {
    IGrMaterialValidate(material);
    return material->m_shader->m_texTransformRange;
}

// The textures a technique (0..3) samples: a material file names them per
// technique; every other shader samples all of its collage.
uint32_t IGrMaterialGetTextureUseMask (CIGrMaterial * material, unsigned technique) {
    CIGrShader * shader = material->m_shader;
    if (shader->m_kind != SHADER_FILE)
        return 0xffffffff;
    // Validation loads the file and reads its masks.
    IGrMaterialValidate(material);
    // The mask keeps the index within the four entries.
    return shader->m_useMasks[technique & 3];
}

void IGrMaterialRequestTextures (CIGrMaterial * material, uint32_t deviceId, unsigned technique, float depth) {
    CIGrCollage * collage = material->m_collage;
    // A texture copied since the last use has a new id; marking the old one would request the
    // wrong data.
    collage->RefreshIfCopied();
    IGrIdMarkTextures(deviceId, (unsigned)collage->m_ids.size(), collage->m_ids.data(), IGrMaterialGetTextureUseMask(material, technique), depth);
}

void DdiMaterialGetData (uint32_t collageId, unsigned * count, const uint32_t ** textureIds) {
    auto * collage = IGrIdFromIdAs<CIGrCollage>(DDI_ID_COLLAGE, collageId);
    // The ids are brought up to date before the pointer is given out. It points into the collage
    // itself, so it lasts no longer than the collage.
    collage->RefreshIfCopied();
    *count = (unsigned)collage->m_ids.size();
    *textureIds = collage->m_ids.data();
}

bool DdiProgramGetPassData (uint32_t shaderId, unsigned passIndex, unsigned stageCounts[], DdiStageDef * stageDefs, uint32_t * shaderFlags, bool * lastPass) {
    CIGrShader * shader = ShaderFromId(shaderId);
    *shaderFlags = shader->m_flags;
    // The caller's value goes in and is replaced only on success, so lastPass is left as it was
    // when the fallback is used.
    bool last = *lastPass;
    if (shader->BuildPass(passIndex, stageCounts, stageDefs, &last)) {
        *lastPass = last;
        return true;
    }
    stageCounts[passIndex] = 2;
    std::memcpy(stageDefs, s_fallback, sizeof(s_fallback));
    return false;
}

uint32_t DdiProgramGetType (uint32_t shaderId) {
    return ShaderFromId(shaderId)->m_kind == SHADER_FILE ? 1 : 0;
}

const void * DdiProgramGetBinary (uint32_t shaderId, uint32_t chunkKey, uint32_t * shaderFlags, uint32_t * transformCount, uint32_t * transforms) {
    CIGrShader * shader = ShaderFromId(shaderId);
    ASSERT(shader->m_kind == SHADER_FILE);
    *shaderFlags = shader->m_flags;
    *transformCount = (uint32_t)shader->m_fileTransforms.size();
    *transforms = (uint32_t)(uintptr_t)shader->m_fileTransforms.data();
    // Points at the chunk's tag, so the 8-byte header comes first, and into bytes the shader or
    // its file record owns. Null when the file has no such chunk.
    return FindChunk(shader->FileBytes(), chunkKey).start;
}

namespace {

// The counterpart of ConvertFlags for material files, with fewer bits. Flags without a line here
// do not reach the shader, though the material keeps them all in m_flags.
uint32_t ConvertFileFlags (uint32_t m) {
    uint32_t r = 0;
    if (m & 0x80)
        r |= 0x10;
    if (m & 0x1)
        r |= 0x2;
    if (m & 0x20)
        r |= 0x80;
    if (m & 0x40)
        r |= 0x100;
    if (m & 0x4000)
        r |= 0x1000;
    return r;
}

// Reads the GRMT chunk once: flags, ranges, expected textures and the
// sort order; an unusable header makes the material invalid.
void Validate (CIGrMaterial * material) {
    if (material->m_validated)
        return;
    // Set before the checks, so a bad file is examined and logged once per material and not at
    // each later call.
    material->m_validated = true;
    CIGrShader * shader = material->m_shader;
    Chunk c = FindChunk(shader->FileBytes(), TAG_GRMT);
    if (!c.start || c.size < GRMT_BYTES) {
        material->m_valid = false;
        return;
    }
    // The header: four range bytes, flags, types and the four masks.
    RecordReader r = c.Reader();
    uint8_t range[4];
    uint16_t flags, types;
    uint32_t masks[4];
    if (!(r.Skip(8) && r.Bytes(range, 4) && r.U16(&flags) && r.U16(&types) && r.U32(&masks[0]) && r.U32(&masks[1]) && r.U32(&masks[2]) && r.U32(&masks[3]))) {
        material->m_valid = false;
        return;
    }
    uint32_t arrayRange = range[0], textureCount = range[1], transformRange = range[2], sortCode = range[3];
    // Comes before anything is stored: a header with an impossible range leaves the shader as it
    // was.
    if (arrayRange >= FILE_RANGE_LIMIT) {
        LogMsgThrottled(0, __FILE__, __LINE__, "Material texArrayRange %u invalid.", arrayRange);
        material->m_valid = false;
        return;
    }
    if (transformRange >= FILE_RANGE_LIMIT) {
        LogMsgThrottled(0, __FILE__, __LINE__, "Material texTransformRange %u invalid.", transformRange);
        material->m_valid = false;
        return;
    }
    static const uint32_t s_flagBits[][2] = { { 0x1, 0x4000 }, { 0x2, 0x80000 }, { 0x4, 0x80000 }, { 0x8, 0x300000 }, { 0x10, 0x40000000 }, { 0x20, 0x20000 }, { 0x40, 0x100000 }, { 0x80, 0x4000000 }, { 0x100, 0x400000 } };
    for (const auto & b : s_flagBits) {
        // Adds to the flags that came from the creator. File bits 0x2 and 0x4 lead to the same
        // shader bit, and 0x8 sets two.
        if (flags & b[0])
            shader->m_flags |= b[1];
    }
    shader->m_texArrayRange = arrayRange;
    shader->m_fileTextureCount = textureCount;
    for (unsigned t = 0; t < 4; ++t)
        shader->m_useMasks[t] = masks[t];
    unsigned have = (unsigned)material->m_collage->m_texture.size();
    // Surplus textures are merely logged; too few make the material invalid. The checks below
    // still run in that case, so their log lines appear as well.
    if (textureCount != have) {
        LogMsg(0, "Material expected %u textures but got %u.", textureCount, have);
        if (have < textureCount)
            material->m_valid = false;
    }
    const wchar_t * name = shader->m_record ? shader->m_record->name.c_str() : L"embedded";
    // A mismatch of 2D and cube textures is reported, but the material stays valid.
    if (types != material->m_collage->m_cubeMask) {
        if (shader->m_record)
            LogMsg(2, L"Material '%s' texture types 0x%x don't match collage 0x%x!", name, types, material->m_collage->m_cubeMask);
        else
            LogMsg(2, "Embedded material texture types 0x%x don't match collage 0x%x!", types, material->m_collage->m_cubeMask);
    }
    unsigned given = (unsigned)shader->m_fileTransforms.size();
    if (given != transformRange) {
        LogMsg(0, L"Material %s expected %u texture transform indices but got %u.", name, transformRange, given);
        // Surplus indices do no harm. With too few, a layer could name an index that does not
        // exist.
        if (given < transformRange) {
            material->m_valid = false;
            return;
        }
    }
    material->m_sortOrder = sortCode < 12 ? s_fileSortOrders[sortCode] : 2;
}

} // namespace

void IGrMaterialValidate (CIGrMaterial * material) {
    Validate(material);
}

namespace {

CIGrCollage * FileCollage (unsigned textureCount, const HGrTexture textures[]) {
    std::vector<CIGrTextureView *> views(textureCount);
    for (unsigned index = 0; index < textureCount; ++index) {
        // All textures must resolve. With none at all the result is the shared empty collage.
        CIGrTextureView * texturePtr = Resolve(textures[index]);
        ASSERT(texturePtr);
        views[index] = texturePtr;
    }
    return InternCollage(views);
}

// File materials are interned apart from the others: their sort order
// comes from the file (2 until it is read).
CIGrMaterial * InternFileMaterial (CIGrCollage * collage, CIGrShader * shader, uint32_t materialFlags, bool * fresh) {
    // There is nothing to finalise yet: ranges and flags come from the file's header in Validate.
    CIGrShader * interned = InternShader(shader, [] (CIGrShader *) {});
    // GR_SORTS stands in for the sort order. ChooseSortOrder accepts only values below it, so
    // these keys cannot meet those of other materials.
    MaterialKey key{ collage, interned, materialFlags, GR_SORTS };
    auto found = s_materials.find(key);
    *fresh = found == s_materials.end();
    if (!*fresh) {
        collage->HandleObjectRelease();
        interned->HandleObjectRelease();
        found->second->HandleObjectAddRef();
        return found->second;
    }
    auto * material = new CIGrMaterial(collage, interned, materialFlags, 2);
    // The constructor built a key with sort order 2. Left like that, the destructor would miss the
    // real entry and leave a dangling pointer in the table.
    material->m_internKey = key;
    material->m_validated = false;
    s_materials.emplace(key, material);
    material->HandleObjectAddRef();
    return material;
}

} // namespace

HGrMaterial GrMaterialCreateFromData (unsigned bytes, const void * data, unsigned textureCount, const HGrTexture textures[], unsigned texTransformCount, const uint32_t texTransform[], uint32_t materialFlags) {
    ASSERT(data || !bytes);
    ASSERT(!textureCount || textures);
    ASSERT(!texTransformCount || texTransform);
    ASSERT(PropIsInteractive());
    CIGrCollage * collage = FileCollage(textureCount, textures);
    auto * shader = new CIGrShader(SHADER_FILE);
    if (bytes)
        shader->m_file.assign(static_cast<const char *>(data), bytes);
    shader->m_fileTransforms.assign(texTransform, texTransform + texTransformCount);
    // The range comes from the largest index the caller gave, plus one: {0, 4} makes 5. Validate
    // checks only how many there are.
    for (uint32_t t : shader->m_fileTransforms)
        shader->m_texTransformRange = std::max(shader->m_texTransformRange, t + 1);
    // A file that is no AMAT file of this version has no chunks.
    uint32_t signature, version;
    // Cleared data makes the material invalid at validation. As the key is built afterwards, all
    // unusable data with the same flags and transforms shares one shader.
    if (!data || !ReadSignature(data, bytes, &signature, &version) || signature != AMAT_SIGNATURE || version != AMAT_VERSION)
        shader->m_file.clear();
    shader->m_flags = ConvertFileFlags(materialFlags & 0xffffff);
    KeyAdd(&shader->m_key, (uint32_t)SHADER_FILE);
    KeyAdd(&shader->m_key, shader->m_flags);
    KeyAddArray(&shader->m_key, shader->m_fileTransforms);
    // The bytes go last and without a length, which is unambiguous because nothing follows them.
    shader->m_key += shader->m_file;
    bool fresh = false;
    CIGrMaterial * material = InternFileMaterial(collage, shader, materialFlags, &fresh);
    // The data is already here, so a new material is validated at once; one that was found has
    // been through this before.
    if (fresh)
        Validate(material);
    return MakeHandle(material);
}

HGrMaterial GrMaterialCreateFromFile (const wchar_t filename[], unsigned textureCount, const HGrTexture textures[], unsigned texTransformCount, const uint32_t texTransform[], uint32_t materialFlags) {
    ASSERT(filename);
    ASSERT(!textureCount || textures);
    ASSERT(!texTransformCount || texTransform);
    ASSERT(PropIsInteractive());
    CIGrCollage * collage = FileCollage(textureCount, textures);
    auto found = s_materialFiles.find(filename);
    CIGrMaterialFile * record;
    // The file is requested only for the first material that names it; later ones share the
    // record, whatever state it is in.
    bool fresh = found == s_materialFiles.end();
    if (fresh) {
        record = new CIGrMaterialFile;
        record->name = filename;
        s_materialFiles.emplace(record->name, record);
    } else {
        record = found->second;
    }
    auto * shader = new CIGrShader(SHADER_FILE);
    shader->m_record = record;
    shader->m_fileTransforms.assign(texTransform, texTransform + texTransformCount);
    for (uint32_t t : shader->m_fileTransforms)
        shader->m_texTransformRange = std::max(shader->m_texTransformRange, t + 1);
    uint32_t invalidFlags = 0x718418;
    ASSERT(!(materialFlags & invalidFlags));
    shader->m_flags = ConvertFileFlags(materialFlags);
    KeyAdd(&shader->m_key, (uint32_t)SHADER_FILE);
    KeyAdd(&shader->m_key, shader->m_flags);
    // The record's address stands for the file. This works because records stay for the run and
    // there is one per name, and it lets the key be made before the file has arrived.
    KeyAdd(&shader->m_key, record);
    KeyAddArray(&shader->m_key, shader->m_fileTransforms);
    bool freshMaterial = false;
    CIGrMaterial * material = InternFileMaterial(collage, shader, materialFlags, &freshMaterial);
    // Starts loading without waiting. The material remains unvalidated until one of the calls that
    // need the header asks for it.
    if (fresh)
        LoadMaterialFile(record, false);
    return MakeHandle(material);
}

void IGrMaterialProcessFiles () {
    for (auto & [name, record] : s_materialFiles) {
        // Read or failed records are no longer pending and are passed over, so this walk does
        // little once all files have arrived. It does not wait for those still on their way.
        if (record->pending) {
            IGrNoteChange();
            LoadMaterialFile(record, false);
        }
    }
}
