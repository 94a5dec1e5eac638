"""The source scan shared by the data set's checks (dstextids.py,
dsformnames.py): the program's sources, without comments, and the pieces
of C++ they read by position (records, tables, initializers)."""
import os
import re

# The program's sources: tests, benchmarks, tools and the tests' doubles
# and stand-ins left out.
SOURCE_DIRS = ("zq", "engine", "net")
LEFT_OUT_DIRS = ("test", "tests", "bench", "tools", "standin")

STRUCT_RE = re.compile(r"\bstruct\s+(\w+)\s*\{([^{}]*)\}\s*;")
TABLE_RE = re.compile(r"\b(?:static\s+)?(?:constexpr\s+|const\s+)+(\w+)\s+(\w+)\s*\[[^\]]*\]\s*=\s*\{")
NOT_FUNCTIONS = ("if", "for", "while", "switch", "catch", "return")


def source_files(root, skip_dirs=()):
    """The paths of the program's .cpp and .h files under root, but those
    under the folders skip_dirs (paths from root)."""
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            if skip_dirs and os.path.relpath(folder, root).replace(os.sep, "/").startswith(skip_dirs):
                continue
            dirs[:] = [d for d in dirs if d not in LEFT_OUT_DIRS]
            for f in files:
                if (f.endswith(".cpp") or f.endswith(".h")) and not f.endswith("_test.cpp") and "double" not in f:
                    yield os.path.join(folder, f)


def read_sources(root, skip_dirs=()):
    """{path: text without comments} of the program's sources."""
    sources = {}
    for path in source_files(root, skip_dirs):
        with open(path, encoding="utf-8", errors="replace") as f:
            sources[path] = strip_comments(f.read())
    return sources


def strip_comments(text):
    """The text with its comments blanked, its lines kept."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def scan_chars(text, start, opens, closes):
    """(position, character, depth after it) of each character of text from
    start that stands outside string and character literals; depth counts
    the brackets of opens and closes."""
    depth, i, quote = 0, start, None
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        else:
            if c in opens:
                depth += 1
            elif c in closes:
                depth -= 1
            yield i, c, depth
        i += 1


def split_top(body):
    """The top-level comma-separated items of an initializer's body."""
    items, start = [], 0
    for i, c, depth in scan_chars(body, 0, "({[", ")}]"):
        if c == "," and depth == 0:
            items.append(body[start:i].strip())
            start = i + 1
    if body[start:].strip():
        items.append(body[start:].strip())
    return items


def braced(text, open_pos):
    """The text inside the braces that open at open_pos."""
    for i, c, depth in scan_chars(text, open_pos, "{", "}"):
        if c == "}" and depth == 0:
            return text[open_pos + 1:i]
    return ""


def call_arguments(text, open_pos):
    """The top-level arguments of the call whose parenthesis opens at
    open_pos."""
    end = len(text) - 1
    for i, c, depth in scan_chars(text, open_pos, "({[", ")}]"):
        if depth == 0:
            end = i
            break
    return split_top(text[open_pos + 1:end])


def table_rows(text, kinds):
    """(kind, the table's start, the row's items) of each row of the text's
    tables of the record kinds named."""
    for m in TABLE_RE.finditer(text):
        if m.group(1) not in kinds:
            continue
        for row in split_top(braced(text, m.end() - 1)):
            if row.startswith("{"):
                yield m.group(1), m.end(), split_top(row[1:-1])
