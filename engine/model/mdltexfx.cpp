// The model effects tables: the effects file read, every offset, count,
// string and index checked inside the file and its tables, its layer
// entries converted to the engine's codes, its textures loaded.
#include "engine/model/mdltexlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/recread.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlload.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// Characters without the terminator, so every buffer of this size is declared one longer.
// Reader::Wide also derives its length limit from it: 4 * 260 = 1040 characters.
constexpr unsigned ART_ROOT_CHARS = 260;
// A material entry is eight 32-bit words, 32 bytes. ReadMaterial reads words at offsets 0 to 28
// from its start, so the two must change together.
constexpr unsigned ENTRY_WORDS = 8;

// Table 0 is filled from the effects file given by id, table 1 from the optional second file. Both
// share one art root, which each ModelEffectsInitialize call sets again.
struct FxState {
    MdlEffectTable tables[2];
    wchar_t artRoot[ART_ROOT_CHARS + 1] = L"C:\\art\\";
};

FxState & State () {
    static FxState s_state;
    return s_state;
}

// Bounded reads of the file: every position and length is checked before
// it is used.
struct Reader {
    // Borrowed, not owned: the file's memory must outlive the reader.
    const uint8_t * bytes;
    uint32_t size;

    // The file from `at` on; nothing when `at` lies past its end.
    RecordReader From (uint32_t at) const {
        RecordReader r = { bytes, bytes + size };
        if (!r.Skip(at))
            r.at = r.end;
        return r;
    }
    bool Word (uint32_t at, uint32_t * out) const {
        RecordReader r = From(at);
        return r.U32(out);
    }
    // The position a signed offset word at `at` names, with room for
    // `need` bytes there.
    bool Target (uint32_t at, uint64_t need, uint32_t * out) const {
        // Offsets are relative to the word that holds them, not to the file start: a word at 36
        // holding 100 names position 136, and one holding -8 names 28. Copying an offset elsewhere
        // therefore loses its meaning.
        uint32_t word = 0;
        if (!Word(at, &word))
            return false;
        // The sum is made in 64 bits so that neither a negative offset nor a large position wraps
        // round.
        int64_t target = (int64_t)at + (int32_t)word;
        // The test against size comes first, which keeps the subtraction from going below zero. A
        // target equal to size passes only when need is 0, as for an empty list.
        if (target < 0 || (uint64_t)target > size || size - (uint64_t)target < need)
            return false;
        *out = (uint32_t)target;
        return true;
    }
    bool Words (uint32_t at, uint32_t count, std::vector<uint32_t> * out) const {
        // Sized before anything is read, so callers limit count first or, as WordsAt does, prove
        // the file has room for it. On failure the vector is left partly filled.
        out->resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (!Word(at + 4 * i, &(*out)[i]))
                return false;
        }
        return true;
    }
    // The words an offset word at `at` points to.
    bool WordsAt (uint32_t at, uint32_t count, std::vector<uint32_t> * out) const {
        // Even with a count of 0 the offset word itself must be readable and point inside the file
        // or at its end.
        uint32_t target;
        return Target(at, 4ull * count, &target) && Words(target, count, out);
    }
    bool Wide (uint32_t at, std::wstring * out) const {
        out->clear();
        RecordReader r = From(at);
        for (;;) {
            uint16_t ch;
            // The length is tested before each read, so a string may have at most 1040 characters
            // and must end with a zero inside the file.
            if (out->size() > ART_ROOT_CHARS * 4 || !r.U16(&ch))
                return false;
            if (!ch)
                return true;
            out->push_back((wchar_t)ch);
        }
    }
    bool Narrow (uint32_t at, std::string * out) const {
        if (at >= size)
            return false;
        // The search stops at the end of the file, and the test above keeps its length from
        // wrapping. The terminator may be at most 255 bytes in, which makes 255 the longest name.
        const void * end = memchr(bytes + at, 0, size - at);
        if (!end || (const uint8_t *)end - (bytes + at) > 255)
            return false;
        out->assign((const char *)bytes + at);
        return true;
    }
};

// A layer entry is a flags word, a count and five offset words, each leading to one column of
// count words. The columns are, in order, operation, texture type, texture index, texture flags
// and coordinate source. The output vectors stay parallel: element i of each describes layer i.
bool ReadLayers (const Reader & r, uint32_t at, const MdlEffectTable & table, uint32_t textureCount, uint32_t colorCount, MdlEffectLayers * out) {
    uint32_t count;
    // A count equal to MDL_MTL_LAYERS_MAX is refused too, so the largest accepted is one less.
    if (!r.Word(at, &out->flags) || !r.Word(at + 4, &count) || count >= MDL_MTL_LAYERS_MAX)
        return false;
    std::vector<uint32_t> columns[5];
    for (unsigned c = 0; c < 5; ++c) {
        if (!r.WordsAt(at + 8 + 4 * c, count, &columns[c]))
            return false;
    }
    (void)table;
    for (uint32_t l = 0; l < count; ++l) {
        uint32_t type = columns[1][l], index = columns[2][l];
        if (type > MDL_EFFECT_TEX_NONE)
            return false;
        // What the index selects depends on the type: a color or a table texture. For the
        // remaining types it is stored without a bound.
        if ((type == MDL_EFFECT_TEX_COLOR && index >= colorCount) || (type == MDL_EFFECT_TEX_TEXTURE && index >= textureCount))
            return false;
        // The file's codes; converted with the whole table.
        out->ops.push_back(columns[0][l]);
        out->texTypes.push_back(type);
        out->texIndices.push_back(index);
        out->texFlags.push_back(columns[3][l]);
        out->coords.push_back((int32_t)columns[4][l]);
    }
    return true;
}

// Reads one eight-word entry. maxName and maxValue are running totals over all materials of the
// file, each one more than the highest index seen: a parameter with name index 6 raises maxName to
// at least 7, and 0 means none was used.
bool ReadMaterial (const Reader & r, uint32_t at, bool byId, uint32_t textureCount, uint32_t * maxName, uint32_t * maxValue, MdlEffectMaterial * out) {
    uint32_t first, texCount, paramCount;
    if (!r.Word(at, &first) || !r.Word(at + 4, &texCount) || !r.Word(at + 16, &paramCount))
        return false;
    if (texCount > MDL_EFFECT_MATERIAL_TEXTURES_MAX || paramCount > MDL_EFFECT_PARAMS_MAX)
        return false;
    // A replacement names a file by id (0 for none) or inside the art folder.
    if (byId) {
        if (first > FILE_ID_PATH_MAX)
            return false;
        out->replacementId = first;
    } else if (first) {
        uint32_t name;
        // Two bytes is the smallest string, a lone terminator; Wide then checks the rest as it
        // reads.
        if (!r.Target(at, 2, &name) || !r.Wide(name, &out->replacement) || !FileIsDataName(out->replacement.c_str()))
            return false;
    }
    if (!r.WordsAt(at + 8, texCount, &out->texTypes) || !r.WordsAt(at + 12, texCount, &out->texIndices))
        return false;
    for (uint32_t t = 0; t < texCount; ++t) {
        // Only a table texture has its index checked against the file's texture count; an own
        // texture keeps its index as read.
        if (out->texTypes[t] == MDL_EFFECT_MTLTEX_TABLE) {
            if (out->texIndices[t] >= textureCount)
                return false;
        } else if (out->texTypes[t] != MDL_EFFECT_MTLTEX_OWN) {
            return false;
        }
    }
    if (!r.WordsAt(at + 20, paramCount, &out->paramNames) || !r.WordsAt(at + 24, paramCount, &out->paramTypes) || !r.WordsAt(at + 28, paramCount, &out->paramValues))
        return false;
    for (uint32_t p = 0; p < paramCount; ++p) {
        if (out->paramNames[p] >= MDL_EFFECT_CONSTANTS_MAX)
            return false;
        *maxName = std::max(*maxName, out->paramNames[p] + 1);
        // A fixed parameter's value is an index into the constants, so it counts towards maxValue.
        // An animated one is kept as it stands and claims no constant.
        if (out->paramTypes[p] == MDL_EFFECT_PARAM_FIXED) {
            if (out->paramValues[p] >= MDL_EFFECT_CONSTANTS_MAX)
                return false;
            *maxValue = std::max(*maxValue, out->paramValues[p] + 1);
        } else if (out->paramTypes[p] != MDL_EFFECT_PARAM_ANIMATED) {
            return false;
        }
    }
    return true;
}

} // namespace

// Rewrites operations and flags in place, so it must run just once per table: a second pass would
// take engine codes for file codes. On failure the table is left partly converted, and the parse
// drops it.
bool IMdlConvertMaterialTextures (MdlEffectTable * table) {
    for (MdlEffect & effect : table->effects) {
        MdlEffectLayers & l = effect.layers;
        for (size_t i = 0; i < l.ops.size(); ++i) {
            uint32_t op = IMdlTexOpFromFile(l.ops[i]);
            // Negative coordinate sources down to -3 are accepted; anything lower fails the whole
            // table.
            if (op == MDL_TEX_OP_INVALID || l.coords[i] < -3)
                return false;
            l.ops[i] = op;
            l.texFlags[i] = IMdlTexFlagsFromFile(l.texFlags[i]);
        }
    }
    return true;
}

// Binary search, valid only while effects stays sorted by id. Of effects with the same id, the one
// first in the file is found, since the parse sorts stably. The pointer refers into the table and
// does not outlive a Clear.
const MdlEffect * MdlEffectTable::Find(uint32_t id) const {
    auto it = std::lower_bound(effects.begin(), effects.end(), id, [] (const MdlEffect & e, uint32_t v) { return e.id < v; });
    return it != effects.end() && it->id == id ? &*it : nullptr;
}

// The key must already be lower case, as no folding is done here. The result also indexes each
// effect's materials, which are kept in the same order; -1 means no match, as it does for a table
// keyed by id, whose keys are empty.
int MdlEffectTable::FindKey(const std::wstring & key) const {
    // Keys are kept lower case and sorted.
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    return it != keys.end() && *it == key ? (int)(it - keys.begin()) : -1;
}

// The counterpart of FindKey for tables keyed by id, with the same meaning of the result.
int MdlEffectTable::FindKeyId(FileId id) const {
    auto it = std::lower_bound(keyIds.begin(), keyIds.end(), id);
    return it != keyIds.end() && *it == id ? (int)(it - keyIds.begin()) : -1;
}

// The table owns its texture handles, and assigning an empty table over it would not close them,
// so they are closed first.
void MdlEffectTable::Clear() {
    for (HGrTexture t : textures)
        HandleCloseSafe(t);
    for (HGrTexture t : colors)
        HandleCloseSafe(t);
    *this = MdlEffectTable();
}

// Builds into a local table and moves it out only at the end, so a failure at any point leaves the
// caller's table empty. It overwrites that table without closing handles; ModelEffectsInitialize
// calls Clear beforehand for that reason.
bool IMdlTexParseEffects (const uint8_t * bytes, unsigned count, MdlEffectTable * table) {
    *table = MdlEffectTable();
    if (!AmetCheckHeader(bytes, count))
        return false;
    const Reader r = { bytes, count };
    uint32_t flags, effectCount, keyCount, textureCount, colorCount;
    if (!r.Word(12, &flags) || !r.Word(16, &effectCount) || !r.Word(32, &keyCount) || !r.Word(52, &textureCount) || !r.Word(60, &colorCount))
        return false;
    // The limits come before any vector is sized by these counts, so a damaged file cannot ask for
    // huge allocations.
    if (effectCount > MDL_EFFECTS_MAX || keyCount > MDL_EFFECT_KEYS_MAX || textureCount > MDL_EFFECT_TEXTURES_MAX || colorCount > MDL_EFFECT_COLORS_MAX)
        return false;
    MdlEffectTable t;
    t.byId = (flags & 1) != 0;

    // Material keys, then the order they are searched in.
    std::vector<uint32_t> keyWords;
    // Each word is a file id when the table is keyed by id, otherwise the offset of a name.
    if (!r.WordsAt(36, keyCount, &keyWords))
        return false;
    uint32_t keysAt = 0;
    // The list's position is needed as well as its words, because each name offset counts from its
    // own word.
    if (keyCount && !r.Target(36, 4ull * keyCount, &keysAt))
        return false;
    std::vector<std::wstring> names(keyCount);
    for (uint32_t k = 0; k < keyCount; ++k) {
        if (t.byId)
            continue;
        uint32_t at;
        if (!r.Target(keysAt + 4 * k, 2, &at) || !r.Wide(at, &names[k]))
            return false;
        StrLower(names[k].data(), (unsigned)names[k].size() + 1);
    }
    // Indices are sorted rather than the keys, so the same order can be applied to every effect's
    // materials. Keys "tree", "barn", "rock" give the order 1, 2, 0.
    std::vector<uint32_t> order(keyCount);
    for (uint32_t k = 0; k < keyCount; ++k)
        order[k] = k;
    if (t.byId)
        std::stable_sort(order.begin(), order.end(), [&] (uint32_t a, uint32_t b) { return keyWords[a] < keyWords[b]; });
    else
        std::stable_sort(order.begin(), order.end(), [&] (uint32_t a, uint32_t b) { return names[a] < names[b]; });
    for (uint32_t k : order) {
        if (t.byId)
            t.keyIds.push_back(keyWords[k]);
        else
            t.keys.push_back(names[k]);
    }

    if (!r.WordsAt(64, colorCount, &t.colorValues))
        return false;

    std::vector<uint32_t> ids;
    if (!r.WordsAt(20, effectCount, &ids))
        return false;
    uint32_t layersAt = 0, materialsAt = 0;
    if (effectCount && (!r.Target(28, 4ull * effectCount, &layersAt) || !r.Target(40, 4ull * effectCount, &materialsAt)))
        return false;
    uint32_t maxName = 0, maxValue = 0;
    t.effects.resize(effectCount);
    for (uint32_t e = 0; e < effectCount; ++e) {
        MdlEffect & effect = t.effects[e];
        effect.id = ids[e];
        uint32_t layerEntry, materialArray;
        if (!r.Target(layersAt + 4 * e, 8, &layerEntry) || !ReadLayers(r, layerEntry, t, textureCount, colorCount, &effect.layers))
            return false;
        // Each effect has one material entry for every key: with 3 keys, 3 * 32 = 96 bytes must be
        // there.
        if (!r.Target(materialsAt + 4 * e, 4ull * ENTRY_WORDS * keyCount, &materialArray))
            return false;
        effect.materials.resize(keyCount);
        for (uint32_t k = 0; k < keyCount; ++k) {
            if (!ReadMaterial(r, materialArray + 4 * ENTRY_WORDS * k, t.byId, textureCount, &maxName, &maxValue, &effect.materials[k]))
                return false;
        }
        // In the searched order of the keys.
        std::vector<MdlEffectMaterial> sorted;
        // After this, materials[i] belongs to key i of the sorted keys, which FindKey and
        // FindKeyId rely on. The order names each index once, so no material is moved twice.
        sorted.reserve(keyCount);
        for (uint32_t k : order)
            sorted.push_back(std::move(effect.materials[k]));
        effect.materials.swap(sorted);
    }
    std::stable_sort(t.effects.begin(), t.effects.end(), [] (const MdlEffect & a, const MdlEffect & b) { return a.id < b.id; });
    if (!IMdlConvertMaterialTextures(&t))
        return false;

    // The constant names and values the parameters use.
    if (maxName) {
        // The list is read only as far as the highest name index in use, which is why all
        // materials must be read first.
        uint32_t listAt;
        if (!r.Target(48, 4ull * maxName, &listAt))
            return false;
        t.constantNames.resize(maxName);
        for (uint32_t n = 0; n < maxName; ++n) {
            uint32_t at;
            if (!r.Target(listAt + 4 * n, 1, &at) || !r.Narrow(at, &t.constantNames[n]))
                return false;
        }
    }
    if (maxValue) {
        uint32_t valuesAt;
        // A constant takes 16 bytes and four elements: a maxValue of 3 copies 48 bytes into 12
        // elements.
        if (!r.Target(72, 16ull * maxValue, &valuesAt))
            return false;
        t.constants.resize(4 * (size_t)maxValue);
        memcpy(t.constants.data(), bytes + valuesAt, 16ull * maxValue);
    }

    // Texture names are checked here and loaded by the caller.
    std::vector<uint32_t> textureWords;
    if (!r.WordsAt(56, textureCount, &textureWords))
        return false;
    uint32_t texturesAt = 0;
    if (textureCount && !r.Target(56, 4ull * textureCount, &texturesAt))
        return false;
    // Empty handles, one per texture; their number tells ModelEffectsInitialize how many to load.
    t.textures.assign(textureCount, nullptr);
    // Each names a file: by an id that has an id path, or by a name inside
    // the art folder.
    for (uint32_t x = 0; x < textureCount; ++x) {
        if (t.byId) {
            // Zero is refused here, unlike in a material's replacement, where it means none.
            if (!textureWords[x] || textureWords[x] > FILE_ID_PATH_MAX)
                return false;
            continue;
        }
        uint32_t at;
        std::wstring name;
        if (!r.Target(texturesAt + 4 * x, 2, &at) || !r.Wide(at, &name) || !FileIsDataName(name.c_str()))
            return false;
    }
    *table = std::move(t);
    return true;
}

const wchar_t * IMdlTexArtRoot () {
    return State().artRoot;
}

MdlEffectTable & IMdlTexEffectTable (unsigned index) {
    ASSERT(index < 2);
    return State().tables[index & 1];
}

const MdlEffectTable & IMdlTexEffectTableFor (const ModelGeom * geom) {
    // Stand-alone geometry takes its effects from the second table, all other geometry from the
    // first.
    return State().tables[(geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_STAND_ALONE) ? 1 : 0];
}

bool ModelEffectsInitialize (MdlEffectTable * table, const wchar_t fileName[]) {
    table->Clear();
    FxState & s = State();
    wchar_t root[ART_ROOT_CHARS + 1];
    // The call returns 0 when the variable is unset or empty, and the size it needs when the
    // buffer is too small. That size is above 260 here, so both cases fall back to the default
    // root.
    DWORD chars = GetEnvironmentVariableW(L"ArtRoot", root, ART_ROOT_CHARS + 1);
    if (chars && chars <= ART_ROOT_CHARS)
        StrCopy(s.artRoot, root, ART_ROOT_CHARS + 1);
    else
        StrCopy(s.artRoot, L"C:\\art\\", ART_ROOT_CHARS + 1);

    TArray<uint8_t> buffer;
    const uint8_t * data = nullptr;
    if (!AmetLoad(fileName, &buffer, &data) || !IMdlTexParseEffects(data, buffer.Count(), table)) {
        wchar_t * printable = FileNameFromRef(fileName);
        LogMsg(2, L"ModelEffectsInitialize() failed on file '%s'", printable);
        MemFree(printable);
        *table = MdlEffectTable();
        return false;
    }
    // The names were checked by the parse.
    const Reader r = { data, buffer.Count() };
    uint32_t texturesAt = 0;
    if (!table->textures.empty())
        (void)r.Target(56, 4ull * table->textures.size(), &texturesAt);
    for (size_t x = 0; x < table->textures.size(); ++x) {
        // This is the id itself in a table keyed by id; for names only the word's position
        // matters, as Target reads it again.
        uint32_t word = 0;
        (void)r.Word(texturesAt + 4 * (uint32_t)x, &word);
        std::wstring path;
        if (table->byId) {
            wchar_t idPath[FILE_ID_PATH_CHARS];
            FileMakeIdPath(word, idPath);
            path = idPath;
        } else {
            uint32_t at = 0;
            std::wstring name;
            (void)r.Target(texturesAt + 4 * (uint32_t)x, 2, &at);
            (void)r.Wide(at, &name);
            // Root and name are joined as they are, so the root has to end in a separator, as the
            // default does.
            path = std::wstring(s.artRoot) + name;
        }
        // The result is not tested: a texture that fails to load does not fail the table.
        table->textures[x] = GrTextureCreateFromFile(path.c_str(), 0);
    }
    // One solid texture per color value, in file order, so the color indices checked in ReadLayers
    // fit this list too.
    for (uint32_t color : table->colorValues)
        table->colors.push_back(GrTextureCreateSolid(&color));
    return true;
}

void IMdlTexInitialize (FileId effectsFile, const wchar_t secondFileName[]) {
    // Both tables are cleared up front, so the second is empty when no second file is given.
    IMdlTexEffectTable(0).Clear();
    IMdlTexEffectTable(1).Clear();
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(effectsFile, path);
    (void)ModelEffectsInitialize(&IMdlTexEffectTable(0), path);
    // The two loads are independent: a file that fails leaves its own table empty and the other
    // untouched.
    if (secondFileName)
        (void)ModelEffectsInitialize(&IMdlTexEffectTable(1), secondFileName);
}
