// The program's command-line parameter table.
#include "zq/main/appparam.h"

#include "base/rtl/err.h"

namespace {

// Each row's type is one of these three; the password row adds CMD_ARG_SECRET to TEXT.
constexpr uint32_t FLAG = CMD_ARG_NAMED | CMD_ARG_FLAG;
constexpr uint32_t TEXT = CMD_ARG_NAMED | CMD_ARG_STRING;
constexpr uint32_t NUMBER = CMD_ARG_NAMED | CMD_ARG_UNSIGNED;

// Rows stand in the order of EAppParam, so a row's index equals its id: APP_PARAM_WINDOWED is 2
// and its row is the third. A new parameter needs its enumerator and its row at the same position.
const CmdArgDef s_defs[] = {
    { FLAG, L"exit", APP_PARAM_EXIT },
    { FLAG, L"portal", APP_PARAM_PORTAL },
    { FLAG, L"windowed", APP_PARAM_WINDOWED },
    { FLAG, L"image", APP_PARAM_IMAGE },
    { FLAG, L"noshaders", APP_PARAM_NOSHADERS },
    { FLAG, L"nosound", APP_PARAM_NOSOUND },
    { FLAG, L"mute", APP_PARAM_MUTE },
    { FLAG, L"dsound", APP_PARAM_DSOUND },
    { FLAG, L"sndasio", APP_PARAM_SNDASIO },
    { FLAG, L"sndwinmm", APP_PARAM_SNDWINMM },
    { FLAG, L"sndfastbuf", APP_PARAM_SNDFASTBUF },
    { FLAG, L"diag", APP_PARAM_DIAG },
    { FLAG, L"repair", APP_PARAM_REPAIR },
    { FLAG, L"update", APP_PARAM_UPDATE },
    { FLAG, L"uninstall", APP_PARAM_UNINSTALL },
    { FLAG, L"prefresetlocal", APP_PARAM_PREFRESETLOCAL },
    { FLAG, L"oldfov", APP_PARAM_OLDFOV },
    { FLAG, L"perf", APP_PARAM_PERF },
    { FLAG, L"store", APP_PARAM_STORE },
    { TEXT, L"authsrv", APP_PARAM_AUTHSRV },
    { TEXT, L"portaldll", APP_PARAM_PORTALDLL },
    { TEXT, L"email", APP_PARAM_EMAIL },
    // Accepted and never kept: no part of the log-in reads it.
    { TEXT | CMD_ARG_SECRET, L"password", APP_PARAM_PASSWORD },
    { TEXT, L"character", APP_PARAM_CHARACTER },
    { TEXT, L"filesrv", APP_PARAM_FILESRV },
    { NUMBER, L"map", APP_PARAM_MAP },
    { NUMBER, L"port", APP_PARAM_PORT },
    { NUMBER, L"fps", APP_PARAM_FPS },
    { NUMBER, L"storeflags", APP_PARAM_STOREFLAGS },
};

// An enumerator without a row, or a row without an enumerator, stops the build. Two swapped rows
// still pass here; the table test catches those.
static_assert(sizeof(s_defs) / sizeof(s_defs[0]) == APP_PARAMS);

} // namespace

// The table is static and constant, so the pointer stays valid for the whole run and the caller
// frees nothing. The count equals APP_PARAMS.
const CmdArgDef * AppParamGetDefs (unsigned * count) {
    ASSERT(count);
    *count = sizeof(s_defs) / sizeof(s_defs[0]);
    return s_defs;
}

HCmdParser AppParamCreateParser () {
    unsigned count;
    const CmdArgDef * defs = AppParamGetDefs(&count);
    return CmdParserCreate(defs, count);
}
