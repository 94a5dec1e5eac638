// The program's command-line parameters: one table of every parameter the
// program knows, so that a command line naming any of them parses, whether
// or not the modules that read it are part of this build.
#pragma once

#include "base/rtl/cmdline.h"

#include <cstdint>

enum EAppParam : uint32_t {
    // Flags.
    APP_PARAM_EXIT,
    APP_PARAM_PORTAL,
    APP_PARAM_WINDOWED,
    APP_PARAM_IMAGE,
    APP_PARAM_NOSHADERS,
    APP_PARAM_NOSOUND,
    APP_PARAM_MUTE,
    APP_PARAM_DSOUND,
    APP_PARAM_SNDASIO,
    APP_PARAM_SNDWINMM,
    APP_PARAM_SNDFASTBUF,
    APP_PARAM_DIAG,
    APP_PARAM_REPAIR,
    APP_PARAM_UPDATE,
    APP_PARAM_UNINSTALL,
    APP_PARAM_PREFRESETLOCAL,
    APP_PARAM_OLDFOV,
    APP_PARAM_PERF,
    APP_PARAM_STORE,
    // Texts.
    APP_PARAM_AUTHSRV,
    APP_PARAM_PORTALDLL,
    APP_PARAM_EMAIL,
    APP_PARAM_PASSWORD,
    APP_PARAM_CHARACTER,
    APP_PARAM_FILESRV,
    // Numbers.
    APP_PARAM_MAP,
    APP_PARAM_PORT,
    APP_PARAM_FPS,
    APP_PARAM_STOREFLAGS,
    APP_PARAMS
};

// The table, with its count in *count.
const CmdArgDef * AppParamGetDefs (unsigned * count);

// A parser of the table; close it with HandleClose.
[[nodiscard]] HCmdParser AppParamCreateParser ();
