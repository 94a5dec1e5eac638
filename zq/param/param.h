// The command-line parameters as the interface reads them: flags, texts
// and numbers by the ids the windows use, read from the parser of the
// program's command line that the start-up hands over.
#pragma once

#include "base/rtl/cmdline.h"

#include <cstdint>

constexpr unsigned PARAM_FLAG_OLDFOV = 21;
constexpr unsigned PARAM_FLAG_PERF = 22;
// Opens the store once the account is logged in.
constexpr unsigned PARAM_FLAG_STORE = 23;
constexpr unsigned PARAM_STRING_AUTHSRV = 40;
constexpr unsigned PARAM_STRING_CHARACTER = 41;
constexpr unsigned PARAM_STRING_EMAIL = 42;
// The file server's address, with its port.
constexpr unsigned PARAM_STRING_FILESRV = 43;
constexpr unsigned PARAM_VALUE_FPS = 53;
constexpr unsigned PARAM_VALUE_PORT = 54;
// The shop's flag word the store opens with under -store (0 without it).
constexpr unsigned PARAM_VALUE_STORE_FLAGS = 55;

// The parser and its table (copied pointers: both stay valid until the
// next call); null forgets them, and every getter then reads nothing.
void ParamSetParser (HCmdParser parser, const CmdArgDef defs[], unsigned count);

// False, the empty text and 0 before the command line is read or when the
// parameter is absent. An id that names no parameter asserts.
bool ParamGetFlag (unsigned id);
const wchar_t * ParamGetString (unsigned id);
uint32_t ParamGetValue (unsigned id);
