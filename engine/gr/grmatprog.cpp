// Material programs: interned shader byte code with its constant names.
#include "engine/gr/grid.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"

#include "base/rtl/err.h"
#include "base/rtl/prop.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class CIGrConstantList;
std::map<std::vector<std::string>, CIGrConstantList *> s_lists;

class CIGrConstantList : public HandleObject {
public:
    std::vector<std::string> m_names;
    std::vector<const char *> m_pointers;

    explicit CIGrConstantList(std::vector<std::string> names)
        : m_names(std::move(names)) {
        for (const std::string & n : m_names)
            m_pointers.push_back(n.c_str());
    }
    ~CIGrConstantList() override { s_lists.erase(m_names); }
};

CIGrConstantList * InternList (unsigned count, const char * const names[]) {
    std::vector<std::string> key(names, names + count);
    auto found = s_lists.find(key);
    CIGrConstantList * list = found != s_lists.end() ? found->second : nullptr;
    if (!list) {
        list = new CIGrConstantList(key);
        s_lists.emplace(std::move(key), list);
    }
    list->HandleObjectAddRef();
    return list;
}

class CIGrProgram;
std::map<std::pair<uint32_t, std::string>, CIGrProgram *> s_programs;

class CIGrProgram : public CIGrIdObject {
public:
    std::string m_code;
    uint32_t m_type;
    CIGrConstantList * m_constants;

    CIGrProgram(uint32_t type, std::string code, CIGrConstantList * constants)
        : m_code(std::move(code)), m_type(type), m_constants(constants) {}
    ~CIGrProgram() override {
        s_programs.erase({ m_type, m_code });
        if (m_constants)
            m_constants->HandleObjectRelease();
    }
};

void GetCode (unsigned kind, uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames) {
    auto * program = IGrIdFromIdAs<CIGrProgram>(kind, programId);
    *byteCount = (unsigned)program->m_code.size();
    *code = program->m_code.data();
    *constantCount = program->m_constants ? (unsigned)program->m_constants->m_pointers.size() : 0;
    *constantNames = program->m_constants ? program->m_constants->m_pointers.data() : nullptr;
}

} // namespace

HGrMaterialProgram GrMaterialProgramCreate (uint32_t type, unsigned size, const void * data, unsigned constantCount, const char * const constants[]) {
    ASSERT(size);
    ASSERT(data);
    ASSERT(!constantCount || constants);
    ASSERT(PropIsInteractive());
    std::string code(static_cast<const char *>(data), size);
    auto found = s_programs.find({ type, code });
    CIGrProgram * program = found != s_programs.end() ? found->second : nullptr;
    if (!program) {
        CIGrConstantList * list = constantCount ? InternList(constantCount, constants) : nullptr;
        program = new CIGrProgram(type, code, list);
        // The id base frees the id on every device holding it when the
        // program dies.
        program->IdRegister(type == 0 ? DDI_ID_PIXEL_PROGRAM : DDI_ID_VERTEX_PROGRAM);
        s_programs.emplace(std::make_pair(type, std::move(code)), program);
    }
    return HandleCreateAs<HGrMaterialProgram>(program, "HGrMaterialProgram", GR_KEY_MATERIAL_PROGRAM);
}

void DdiPixelProgramGetCode (uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames) {
    GetCode(DDI_ID_PIXEL_PROGRAM, programId, byteCount, code, constantCount, constantNames);
}

void DdiVertexProgramGetCode (uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames) {
    GetCode(DDI_ID_VERTEX_PROGRAM, programId, byteCount, code, constantCount, constantNames);
}

// For materials: the program behind a handle, its DDI kind and id.
CIGrIdObject * IGrMaterialProgramFromHandle (HGrMaterialProgram program) {
    auto * ptr = HandleGetAs<CIGrProgram>(program, GR_KEY_MATERIAL_PROGRAM);
    ASSERT(ptr);
    return ptr;
}
