// Command-line parser.
#include "base/rtl/cmdline.h"

#include "base/rtl/array.h"
#include "base/rtl/cmdfile.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/platform.h"
#include "base/rtl/str.h"

#include <cwchar>

namespace {

// Handed over when the handle is created and again when it is resolved, so both calls must use
// this one value.
constexpr uint32_t CMD_PARSER_KEY = 0x00636D64;
constexpr wchar_t UNICODE_BOM = 0xFEFF;

const wchar_t CMD_SEPARATORS[] = L" \"\t\r\n\x1A";
// Adds the characters that end a switch's name. StrTokenizeArray leaves the cursor on the
// character that ended the part, and ParseSwitch reads it to tell a value from a + or - suffix.
const wchar_t CMD_SWITCH_SEPARATORS[] = L" \"\t\r\n\x1A-/=:+";

// Response files may name further response files; a file that names
// itself ends here instead of exhausting the stack.
constexpr unsigned CMD_MAX_FILE_DEPTH = 16;

// The parser's working copy of one definition. name still points at the caller's text, while copy
// belongs to the parser; for a text argument, value.text points either at a literal empty text or
// at copy.
struct CmdArg {
    uint32_t flags;
    const wchar_t * name;
    uint32_t id;
    CmdArgValue value;
    wchar_t * copy; // the owned text of a text argument
    unsigned nameLen;
    bool given;
};

inline uint32_t ArgType (const CmdArg & arg) {
    return arg.flags & CMD_ARG_TYPE_MASK;
}

inline bool IsNamed (uint32_t flags) {
    // CMD_ARG_NAMED is zero, so the whole place field has to be compared. A definition that gives
    // no place is therefore a named one.
    return (flags & CMD_ARG_PLACE_MASK) == CMD_ARG_NAMED;
}

inline wchar_t Fold (wchar_t ch) {
    return (ch >= 'A' && ch <= 'Z') ? (wchar_t)(ch + ('a' - 'A')) : ch;
}

// True when text starts with the first chars characters of the name.
bool NameMatches (const CmdArg & arg, const wchar_t name[], const wchar_t text[], unsigned chars) {
    // arg supplies only the case rule. The name comes separately because MatchFurther also
    // compares from the middle of a name.
    bool fold = !(arg.flags & CMD_ARG_CASE_SENSITIVE);
    for (unsigned i = 0; i < chars; ++i) {
        wchar_t a = name[i];
        wchar_t b = text[i];
        if (fold ? Fold(a) != Fold(b) : a != b)
            return false;
    }
    return true;
}

// Holds the definitions and the values parsed so far. Parse sets up the state of one run and hands
// the line to ParseText, which sends each token to the waiting switch, ParseSwitch, ParseFile or
// AddPositional; ParseFile calls ParseText again for the file's content. After construction,
// values change only in SetValue, and errors leave through Report. The steps that return false
// have already reported their error, so callers just pass the false on.
class CCmdParser : public HandleObject {
public:
    CCmdParser(const CmdArgDef defs[], unsigned count);
    ~CCmdParser() override;

    bool Parse (FCmdExtraArgProc extraProc, FCmdErrorProc errorProc, const wchar_t cmdLine[], void * param);
    CmdArg * Find (uint32_t id);

private:
    bool ParseText (const wchar_t text[], unsigned depth);
    bool ParseSwitch (const wchar_t token[]);
    bool ParseFile (const wchar_t name[], unsigned depth);
    bool AddPositional (const wchar_t token[]);
    CmdArg * MatchName (const wchar_t text[], unsigned * nameLen);
    CmdArg * MatchFurther (const CmdArg & previous, const wchar_t rest[], unsigned * consumed);
    void SetValue (CmdArg * arg, const wchar_t value[]);
    void Report (unsigned code, const wchar_t format[], const wchar_t arg[], const wchar_t value[]);

    // Sized once in the constructor. m_index, m_positional and m_waiting point into it, so it must
    // not be resized later.
    TArray<CmdArg> m_args;
    TArray<CmdArg *> m_index; // by id, for ids below its count
    TArray<CmdArg *> m_positional; // required ones first, then optional
    unsigned m_required = 0;

    // The state of the parse under way.
    FCmdExtraArgProc m_extraProc = nullptr;
    FCmdErrorProc m_errorProc = nullptr;
    void * m_param = nullptr;
    CmdArg * m_waiting = nullptr; // a switch waiting for its value
    unsigned m_positionalCount = 0;
    bool m_processLine = false; // the process's own command line is parsed
};

CCmdParser::CCmdParser(const CmdArgDef defs[], unsigned count) {
    uint32_t largestId = 0;
    m_args.ArraySetCount(count);
    for (unsigned loop = 0; loop < count; ++loop) {
        const CmdArgDef * def = defs;
        bool flagged = IsNamed(def[loop].flags);
        // A positional argument is found by its place, so a name on one is a mistake in the table.
        ASSERT(flagged || !def[loop].name);
        CmdArg & arg = m_args[loop];
        arg.flags = def[loop].flags;
        arg.name = def[loop].name;
        arg.id = def[loop].id;
        arg.copy = nullptr;
        arg.nameLen = arg.name ? StrLen(arg.name) : 0;
        arg.given = false;
        uint32_t argType = ArgType(arg);
        switch (argType) {
            case CMD_ARG_FLAG:
                arg.value.u = (arg.flags & CMD_ARG_DEFAULT_ON) ? 1 : 0;
                break;
            case CMD_ARG_FLOAT:
                arg.value.f = 0.0f;
                break;
            case CMD_ARG_INT:
            case CMD_ARG_UNSIGNED:
                arg.value.u = 0;
                break;
            case CMD_ARG_STRING:
                // Keeps the text non-null even when the argument is not given.
                arg.value.text = L"";
                break;
            default:
                FATAL("No valid case for switch variable 'argType'");
        }
        if (arg.id > largestId)
            largestId = arg.id;
    }

    // The index has at most two slots per definition, so one large id does not inflate it. With 11
    // definitions and a largest id of 1000, 1000 is not below 22, so there are 22 slots and id
    // 1000 is left to the search in Find.
    unsigned indexSize = largestId < 2 * count ? largestId + 1 : 2 * count;
    m_index.ArraySetCount(indexSize);
    for (CmdArg *& slot : m_index)
        slot = nullptr;
    for (CmdArg & arg : m_args) {
        // When an id is repeated the first definition wins, as it does in the search in Find.
        if (arg.id < indexSize && !m_index[arg.id])
            m_index[arg.id] = &arg;
    }

    // Two passes put the required arguments ahead of the optional ones whatever their order in the
    // table. Parse can then tell a missing required one from m_positionalCount alone.
    for (CmdArg & arg : m_args) {
        if ((arg.flags & CMD_ARG_PLACE_MASK) == CMD_ARG_REQUIRED) {
            m_positional.ArrayAdd(&arg);
            ++m_required;
        }
    }
    for (CmdArg & arg : m_args) {
        uint32_t place = arg.flags & CMD_ARG_PLACE_MASK;
        if (place != CMD_ARG_NAMED && place != CMD_ARG_REQUIRED)
            m_positional.ArrayAdd(&arg);
    }
}

CCmdParser::~CCmdParser() {
    for (CmdArg & arg : m_args)
        MemFree(arg.copy);
}

CmdArg * CCmdParser::Find(uint32_t id) {
    // Every definition with an id in this range was entered in the index, so an empty slot means
    // that no definition has the id and no search is needed.
    if (id < m_index.Count())
        return m_index[id];
    for (CmdArg & arg : m_args) {
        if (arg.id == id)
            return &arg;
    }
    return nullptr;
}

bool CCmdParser::Parse(FCmdExtraArgProc extraProc, FCmdErrorProc errorProc, const wchar_t cmdLine[], void * param) {
    m_extraProc = extraProc;
    m_errorProc = errorProc;
    m_param = param;
    m_waiting = nullptr;
    // Places are filled from the first again in each parse, while the values of earlier parses
    // stay until they are replaced.
    m_positionalCount = 0;

    // Noted before cmdLine is replaced below, since after that the two cases look alike.
    m_processLine = !cmdLine;
    if (!cmdLine) {
        // Skip the program's path and the spaces after it.
        cmdLine = Platform().getCommandLine();
        if (!cmdLine)
            cmdLine = L"";
        TArray<wchar_t> program;
        (void)StrTokenizeArray(&cmdLine, &program, CMD_SEPARATORS);
        while (*cmdLine == L' ')
            ++cmdLine;
    }

    bool ok = ParseText(cmdLine, 0);
    // The missing value is reported, but ok stays true and the argument keeps the value it had.
    if (ok && m_waiting) {
        // The line ended before the switch's value.
        Report(CMD_ERROR_INVALID_VALUE, L"Argument %s invalid value: %s", m_waiting->name, L"");
        m_waiting = nullptr;
    }
    // Checked only after a good parse, so a line that has already failed does not get a second
    // report.
    if (ok && m_positionalCount < m_required) {
        Report(CMD_ERROR_TOO_FEW_ARGUMENTS, L"Too few arguments", L"", L"");
        ok = false;
    }
    m_extraProc = nullptr;
    m_errorProc = nullptr;
    m_param = nullptr;
    // A failed parse can end with a switch still waiting: in "-n-zzz" n waits for a value when the
    // unknown zzz stops the parse.
    m_waiting = nullptr;
    return ok;
}

bool CCmdParser::ParseText(const wchar_t text[], unsigned depth) {
    const wchar_t * cursor = text;
    for (;;) {
        // Tokens and response files may hold a secret's value: their
        // copies are zeroed as they go.
        TArray<wchar_t, ArrayWiping> token;
        if (!StrTokenizeArray(&cursor, &token, CMD_SEPARATORS))
            return true;
        const wchar_t * str = token.Ptr();
        // Comes before the tests for a switch or a file, so a waiting switch takes the next token
        // whatever it starts with: "-n -7" gives n the value -7. As m_waiting is a member, a
        // switch at the end of a response file takes its value from the text that follows the
        // file's name.
        if (m_waiting) {
            CmdArg * arg = m_waiting;
            m_waiting = nullptr;
            SetValue(arg, str);
        } else if (str[0] == L'-' || str[0] == L'/') {
            if (!ParseSwitch(str))
                return false;
        } else if (str[0] == L'@') {
            if (!ParseFile(str + 1, depth + 1))
                return false;
        } else if (!AddPositional(str)) {
            return false;
        }
    }
}

bool CCmdParser::ParseFile(const wchar_t name[], unsigned depth) {
    TArray<unsigned char> data;
    // The depth is tested first, so a file nested too deeply is not opened. The command line is
    // depth 0 and a file named there is depth 1, so files down to depth 16 are read.
    const bool read = depth <= CMD_MAX_FILE_DEPTH && CmdReadFile(name, &data);
    TArray<wchar_t, ArrayWiping> text;
    // One element more than the whole characters, for the terminator: three bytes hold one
    // character and give two elements.
    text.ArraySetCount((data.Count() / sizeof(wchar_t)) + 1);
    MemCopy(text.Ptr(), data.Ptr(), data.Count() / sizeof(wchar_t) * sizeof(wchar_t));
    // Done before the checks below, so the raw bytes are zeroed whether or not the file is
    // accepted.
    if (data.Ptr())
        MemWipe(data.Ptr(), data.m_alloc);
    if (!read) {
        Report(CMD_ERROR_INVALID_FILE, L"Invalid file: %s", name, L"");
        return false;
    }
    // The file holds UTF-16 text; an odd last byte is no character.
    unsigned chars = text.Count() - 1;
    text[chars] = 0;
    // This also refuses an empty file and one of a single byte, as neither holds a whole
    // character.
    if (!chars || text[0] != UNICODE_BOM) {
        // The file is the user's: report it rather than stop the program.
        Report(CMD_ERROR_INVALID_FILE, L"Invalid file: %s", name, L"");
        return false;
    }
    // Starts after the byte-order mark. The depth goes on unchanged because ParseText adds one for
    // each file that it meets.
    return ParseText(text.Ptr() + 1, depth);
}

bool CCmdParser::AddPositional(const wchar_t token[]) {
    if (m_positionalCount < m_positional.Count()) {
        // The place counts as filled even if the value proves bad, because SetValue reports that
        // without failing.
        SetValue(m_positional[m_positionalCount++], token);
        return true;
    }
    // When the procedure returns false, the token is treated as one too many, just as when there
    // is no procedure.
    if (m_extraProc && m_extraProc(token, m_param))
        return true;
    Report(CMD_ERROR_TOO_MANY_ARGUMENTS, L"Too many arguments: %s", token, L"");
    return false;
}

// Among the named definitions, the longest name that text starts with; a
// name equal to the whole text ends the search at once.
CmdArg * CCmdParser::MatchName(const wchar_t text[], unsigned * nameLen) {
    unsigned textLen = StrLen(text);
    CmdArg * best = nullptr;
    for (CmdArg & arg : m_args) {
        if (!IsNamed(arg.flags) || !arg.name || !arg.nameLen || arg.nameLen > textLen)
            continue;
        // A name of equal length does not replace the one found, so among equal matches the first
        // in the table wins.
        if (best && arg.nameLen <= best->nameLen)
            continue;
        if (!NameMatches(arg, arg.name, text, arg.nameLen))
            continue;
        best = &arg;
        // Longer names than the text are skipped above, so nothing later could be a better match.
        if (arg.nameLen == textLen)
            break;
    }
    if (best)
        *nameLen = best->nameLen;
    return best;
}

// A further switch run together with the previous one: sought first among
// names that extend the whole previous name with the text, then among
// names sharing one character fewer of it, down to no shared prefix. The
// text must supply at least one character of the name.
CmdArg * CCmdParser::MatchFurther(const CmdArg & previous, const wchar_t rest[], unsigned * consumed) {
    unsigned restLen = StrLen(rest);
    // Counts from the whole previous name down to 0 without taking the unsigned counter below
    // zero: after "ab" the values are 2, 1 and 0.
    for (unsigned shared = previous.nameLen + 1; shared-- > 0;) {
        CmdArg * best = nullptr;
        for (CmdArg & arg : m_args) {
            // nameLen is known to exceed shared before the subtraction, so that cannot wrap, and
            // at least one character must come from the text.
            if (!IsNamed(arg.flags) || !arg.name || arg.nameLen <= shared || arg.nameLen - shared > restLen)
                continue;
            if (best && arg.nameLen <= best->nameLen)
                continue;
            if (!NameMatches(arg, arg.name, previous.name, shared))
                continue;
            if (!NameMatches(arg, arg.name + shared, rest, arg.nameLen - shared))
                continue;
            best = &arg;
        }
        // Only the characters taken from the text count as consumed. In "-acc" the second c
        // completes ac from its shared a, so one character is used and not two.
        if (best) {
            *consumed = best->nameLen - shared;
            return best;
        }
    }
    return nullptr;
}

// One token may hold several switches, since '-' and '/' also end a part: "/a/n5" sets a, goes
// round again and gives n the value 5.
bool CCmdParser::ParseSwitch(const wchar_t token[]) {
    const wchar_t * cursor = token;
    for (;;) {
        TArray<wchar_t, ArrayWiping> part;
        if (!StrTokenizeArray(&cursor, &part, CMD_SWITCH_SEPARATORS))
            return true;
        const wchar_t * text = part.Ptr();
        unsigned nameLen;
        CmdArg * arg = MatchName(text, &nameLen);
        if (!arg) {
            Report(CMD_ERROR_INVALID_ARGUMENT, L"Invalid argument: %s", text, L"");
            return false;
        }
        const wchar_t * rest = text + nameLen;

        // Flags run together: each is set and the text goes on to the next.
        while (*rest && ArgType(*arg) == CMD_ARG_FLAG) {
            // Set before the next name is sought, so in "-abz" both a and b are set by the time z
            // is reported as unknown.
            SetValue(arg, L"");
            unsigned consumed;
            CmdArg * next = MatchFurther(*arg, rest, &consumed);
            if (!next) {
                Report(CMD_ERROR_INVALID_ARGUMENT, L"Invalid argument: %s", rest, L"");
                return false;
            }
            arg = next;
            rest += consumed;
        }

        // The value is all that remains of the token and is not split any further, so
        // "-name=C:/dir/file-name.txt" keeps its colon, slashes and dash.
        if (*cursor == L'=' || *cursor == L':') {
            SetValue(arg, cursor + 1);
            return true;
        }
        if (ArgType(*arg) != CMD_ARG_FLAG) {
            // Text directly after the name is the value, as in "-n5"; without it the next token
            // becomes the value.
            if (*rest)
                SetValue(arg, rest);
            else
                m_waiting = arg;
        } else if (*cursor == L'+') {
            SetValue(arg, L"+");
            ++cursor;
        } else if (*cursor == L'-') {
            SetValue(arg, L"-");
            ++cursor;
        } else {
            SetValue(arg, L"");
        }
    }
}

void CCmdParser::SetValue(CmdArg * arg, const wchar_t value[]) {
    arg->given = true;
    const wchar_t * end = value;
    bool bad = false;
    uint32_t argType = ArgType(*arg);
    switch (argType) {
        case CMD_ARG_FLAG:
            // The bare name sets the opposite of the default and does not toggle the current
            // value, so giving a flag twice has the same effect as once.
            if (!value[0])
                arg->value.u = (arg->flags & CMD_ARG_DEFAULT_ON) ? 0 : 1;
            else if (!StrCmp(value, L"+"))
                arg->value.u = 1;
            else if (!StrCmp(value, L"-"))
                arg->value.u = 0;
            else
                bad = true;
            break;

        case CMD_ARG_FLOAT: {
            wchar_t * stop;
            arg->value.f = (float)wcstod(value, &stop);
            end = stop;
            // Bad when no number was read at all or when text follows it. The part that could be
            // read is stored all the same: "1.5q" leaves 1.5 and is reported.
            bad = end == value || *end;
            break;
        }

        case CMD_ARG_INT:
            // Base 0 lets the prefix choose the base: 0x1F reads as 31 and 010 as 8.
            arg->value.i = StrToInt(value, &end, 0);
            bad = end == value || *end;
            break;

        case CMD_ARG_UNSIGNED:
            arg->value.u = StrToUnsigned(value, &end, 0);
            bad = end == value || *end;
            break;

        case CMD_ARG_STRING:
            // The old text is freed first, so value must not point into it; it comes from a token
            // or a literal. A text pointer obtained earlier from CmdParserGetString ends here too.
            MemFree(arg->copy);
            // A secret still gets an empty copy, so its text reads as empty and not as null.
            arg->copy = StrDup((arg->flags & CMD_ARG_SECRET) ? L"" : value);
            arg->value.text = arg->copy;
            if ((arg->flags & CMD_ARG_SECRET) && m_processLine)
                Platform().wipeCommandLineValue(arg->name ? arg->name : L"", value);
            break;

        default:
            FATAL("No valid case for switch variable 'argType'");
    }
    if (bad)
        Report(CMD_ERROR_INVALID_VALUE, L"Argument %s invalid value: %s", arg->name ? arg->name : L"", value);
}

void CCmdParser::Report(unsigned code, const wchar_t format[], const wchar_t arg[], const wchar_t value[]) {
    // Without a procedure the message is dropped, but the parse still succeeds or fails as it
    // would have.
    if (!m_errorProc)
        return;
    // The 256 characters cover the fixed words of the format and the terminator. Both texts are
    // measured, so callers pass L"" and not null for one that is absent.
    unsigned chars = StrLen(arg) + StrLen(value) + 256;
    TArray<wchar_t> message;
    message.ArraySetCount(chars);
    StrPrintf(message.Ptr(), chars, format, arg, value);
    // The message lives only for this call, so a procedure that wants to keep it must copy it.
    m_errorProc(message.Ptr(), code, arg, value, m_param);
}

CCmdParser * ParserFromHandle (HCmdParser parser) {
    CCmdParser * ptr = HandleGetAs<CCmdParser>(parser, CMD_PARSER_KEY);
    // A handle that does not yield a parser under this key stops here, so the calls below can use
    // the result unchecked.
    ASSERT(ptr);
    return ptr;
}

} // namespace

HCmdParser CmdParserCreate (const CmdArgDef defs[], unsigned count) {
    CCmdParser * parser = new CCmdParser(defs, count);
    return HandleCreateAs<HCmdParser>(parser, "HCmdParser", CMD_PARSER_KEY);
}

bool CmdParserParse (HCmdParser parser, FCmdExtraArgProc extraProc, FCmdErrorProc errorProc, const wchar_t cmdLine[], void * param) {
    return ParserFromHandle(parser)->Parse(extraProc, errorProc, cmdLine, param);
}

CmdArgValue CmdParserGetString (HCmdParser parser, uint32_t id) {
    CmdArg * arg = ParserFromHandle(parser)->Find(id);
    // Asking for an id that no definition has is an error in the calling program, not in the
    // command line.
    ASSERT(arg);
    // The union is returned by value, but a text in it still belongs to the parser: it lasts until
    // a later value replaces it or the parser ends.
    return arg->value;
}
