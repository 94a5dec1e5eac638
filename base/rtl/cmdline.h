// Command-line parser.
//
// Turns a command line (or a response file) into typed values by a table
// of argument definitions that its user supplies: named switches (flags,
// and switches with values) and positional arguments. The parser knows no
// parameter of its own. Errors go to the caller's procedure with a code
// and a formatted message, so that the caller decides whether to show them.
//
// Switches start with '-' or '/'. A value follows '=' or ':' (-n=5, -n:5),
// directly (-n5) or as the next token (-n 5). A flag is set by its name
// (to the opposite of its default), by name+ (on) or name- (off); flags
// may be run together (-ab). Double quotes group a token. A token @name
// reads the response file name, UTF-16 text that starts with a byte-order
// mark, as further command line.
#pragma once

#include "base/rtl/handle.h"

#include <cstdint>

HANDLE_TYPE(HCmdParser);

// Definition flags: the place (bits 0 to 7).
constexpr uint32_t CMD_ARG_NAMED = 0x00;
constexpr uint32_t CMD_ARG_OPTIONAL = 0x01; // any place but 0 and 2
constexpr uint32_t CMD_ARG_REQUIRED = 0x02;
constexpr uint32_t CMD_ARG_PLACE_MASK = 0xFF;
// The type (bits 8 to 15).
constexpr uint32_t CMD_ARG_FLAG = 0x0000;
constexpr uint32_t CMD_ARG_FLOAT = 0x0100;
constexpr uint32_t CMD_ARG_INT = 0x0200;
constexpr uint32_t CMD_ARG_STRING = 0x0300;
constexpr uint32_t CMD_ARG_UNSIGNED = 0x0400;
constexpr uint32_t CMD_ARG_TYPE_MASK = 0xFF00;
// A flag's value before the command line sets it.
constexpr uint32_t CMD_ARG_DEFAULT_ON = 1u << 17;
// The name is matched case-sensitively (otherwise A to Z are folded).
constexpr uint32_t CMD_ARG_CASE_SENSITIVE = 1u << 24;
// For a text: a secret, taken and not kept. Its value reads as an empty
// text, the parser's copies of it are zeroed, and when the parser reads the
// process's command line the value is wiped from the program's copies of
// that line (OsWipeCommandLineValue).
constexpr uint32_t CMD_ARG_SECRET = 1u << 25;

// One argument; a positional argument has no name.
struct CmdArgDef {
    uint32_t flags;
    const wchar_t * name;
    uint32_t id;
};

// Error codes given to the error procedure.
constexpr unsigned CMD_ERROR_INVALID_ARGUMENT = 0; // "Invalid argument: %s"
constexpr unsigned CMD_ERROR_INVALID_FILE = 1; // "Invalid file: %s"
constexpr unsigned CMD_ERROR_INVALID_VALUE = 2; // "Argument %s invalid value: %s"
constexpr unsigned CMD_ERROR_TOO_FEW_ARGUMENTS = 3; // "Too few arguments"
constexpr unsigned CMD_ERROR_TOO_MANY_ARGUMENTS = 4; // "Too many arguments: %s"

// Takes a positional argument beyond the definitions when it returns true.
using FCmdExtraArgProc = bool (*)(const wchar_t text[], void * param);
// Told of each error: the formatted message, its code, the argument's text
// and the value's text (either may be empty).
using FCmdErrorProc = void (*)(const wchar_t message[], unsigned code, const wchar_t arg[], const wchar_t value[], void * param);

// An argument's value: a flag's 0 or 1, a number, or a text (never null).
union CmdArgValue {
    uint32_t u;
    int32_t i;
    float f;
    const wchar_t * text;
};

// A parser for count definitions (copied; the names must stay valid for
// the parser's life). Close it with HandleClose.
[[nodiscard]] HCmdParser CmdParserCreate (const CmdArgDef defs[], unsigned count);

// Parses cmdLine, or with null the process's command line after the
// program's path. Values accumulate over several calls, a later value
// replacing an earlier one. Returns false after telling errorProc (which
// may be null) of the failure: an unknown switch, a response file that
// cannot be read, a positional argument too many or a required one
// missing. A value that cannot be read for its type is reported but does
// not fail the parse.
bool CmdParserParse (HCmdParser parser, FCmdExtraArgProc extraProc, FCmdErrorProc errorProc, const wchar_t cmdLine[], void * param);

// The value of the argument with that id; for a text argument, its text.
CmdArgValue CmdParserGetString (HCmdParser parser, uint32_t id);
