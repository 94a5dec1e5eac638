// The interface's view of the command-line parameters.
#include "zq/param/param.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"

namespace {

struct ParamName {
    unsigned id;
    uint32_t kind; // CMD_ARG_FLAG, CMD_ARG_STRING or CMD_ARG_UNSIGNED
    const wchar_t * name;
};

const ParamName s_names[] = {
    { PARAM_FLAG_OLDFOV, CMD_ARG_FLAG, L"oldfov" },
    { PARAM_FLAG_PERF, CMD_ARG_FLAG, L"perf" },
    { PARAM_FLAG_STORE, CMD_ARG_FLAG, L"store" },
    { PARAM_STRING_AUTHSRV, CMD_ARG_STRING, L"authsrv" },
    { PARAM_STRING_CHARACTER, CMD_ARG_STRING, L"character" },
    { PARAM_STRING_EMAIL, CMD_ARG_STRING, L"email" },
    { PARAM_STRING_FILESRV, CMD_ARG_STRING, L"filesrv" },
    { PARAM_VALUE_FPS, CMD_ARG_UNSIGNED, L"fps" },
    { PARAM_VALUE_PORT, CMD_ARG_UNSIGNED, L"port" },
    { PARAM_VALUE_STORE_FLAGS, CMD_ARG_UNSIGNED, L"storeflags" },
};

HCmdParser s_parser;
const CmdArgDef * s_defs;
unsigned s_count;

// The parser's value of the parameter, when the command line was read and
// its table holds the parameter.
bool Lookup (unsigned id, uint32_t kind, CmdArgValue * value) {
    // The interface's id is not the parser's: the id gives a name here, and that name, compared
    // through StrCmpI, gives the entry whose own id the parser understands.
    const ParamName * found = nullptr;
    for (const ParamName & name : s_names)
        if (name.id == id)
            found = &name;
    // Stands before the parser check, so an unknown id or a getter of the wrong kind asserts even
    // while no command line is read. PARAM_VALUE_FPS asked through ParamGetFlag fails here, as its
    // row says CMD_ARG_UNSIGNED.
    ASSERT(found && found->kind == kind);
    if (!s_parser)
        return false;
    for (unsigned index = 0; index < s_count; ++index) {
        if (StrCmpI(s_defs[index].name, found->name) == 0) {
            *value = CmdParserGetString(s_parser, s_defs[index].id);
            return true;
        }
    }
    return false;
}

} // namespace

void ParamSetParser (HCmdParser parser, const CmdArgDef defs[], unsigned count) {
    s_parser = parser;
    // Table and count go with the parser, so a null parser leaves no pointer to the old table
    // behind.
    s_defs = parser ? defs : nullptr;
    s_count = parser ? count : 0;
}

bool ParamGetFlag (unsigned id) {
    CmdArgValue value;
    return Lookup(id, CMD_ARG_FLAG, &value) && value.u != 0;
}

const wchar_t * ParamGetString (unsigned id) {
    CmdArgValue value;
    // The text can be null although the table holds the parameter; both cases give the empty text,
    // so callers need no null check.
    if (!Lookup(id, CMD_ARG_STRING, &value) || !value.text)
        return L"";
    return value.text;
}

uint32_t ParamGetValue (unsigned id) {
    CmdArgValue value;
    return Lookup(id, CMD_ARG_UNSIGNED, &value) ? value.u : 0;
}
