#!/usr/bin/env python3
"""The form names the program's code asks for, and the data set's forms.

    dsformnames.py [--check | --all | --list] [ROOT]

Scans the program's sources under ROOT (the tree's top; default the tree
this script is in), leaving out tests, benchmarks and tools, for the names
of the forms the screens apply:
  - wide strings passed to FrameApplyForm (FrameApplyForm(f, L"VnAcctName")),
    each of those a condition chooses between (FrameApplyForm(f, full ?
    L"A" : L"B")), and those given to a variable the call passes
    (if (full) name = L"A"; else name = L"B"; FrameApplyForm(f, name));
  - wide strings in the body of a function whose name says form
    (FormName, PickForm, MapInfoPanelForm: return portList ? L"A" : L"B");
  - wide strings given to a variable whose name says form
    (const wchar_t * form = owned ? L"A" : L"B");
  - the form fields of tables (a record's `const wchar_t * form`, read by
    position in the rows of the tables of that record).
Names that the code registers itself (a wide string, or a variable of the
file holding one, passed to a function whose name ends in RegisterForm)
need no form in the data set.

--check (the default) exits 1, naming each, when a name has no [Name]
section in the data set's form file (the pieces that
tools/dataset/dsui.cpp includes: dsforms*.inc) and is not in AWAITED,
or when a name of AWAITED has its form or is no longer asked for (the
list only shrinks), or when a form's control reaches past the form's
DefSize (the window's edge), or when a form's name heads two sections
(the reader merges them into one form, the later keys winning);
--list prints each name with where it was found.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dsscan import NOT_FUNCTIONS, STRUCT_RE, braced, call_arguments, read_sources, split_top, table_rows  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

WIDE_RE = re.compile(r'L"((?:[^"\\]|\\.)*)"')
APPLY_RE = re.compile(r"\bFrameApplyForm\s*\(")
IDENTIFIER_RE = re.compile(r"^[A-Za-z_]\w*$")
FORM_FUNCTION_RE = re.compile(r"\b(\w*Form(?!at)\w*)\s*\([^;{}()]*\)\s*(?:const\s*)?(?:override\s*)?\{")
FORM_VARIABLE_RE = re.compile(r"\b(\w*[fF]orm(?!at)\w*)\s*=\s*([^;{}]*);")
REGISTER_RE = re.compile(r"\b\w*RegisterForm\s*\(\s*[^,;]*,\s*([^,;()]+)\s*,")
FORM_FIELD_RE = re.compile(r"^\s*const\s+wchar_t\s*\*\s*(\w+)\s*$")
INCLUDE_RE = re.compile(r'#include\s+"tools/dataset/(ds\w+\.inc)"')
SECTION_RE = re.compile(r'^\s*"\[([^\]\r\n]+)\]\\r\\n"', re.M)
KEY_RE = re.compile(r'^\s*"([^"=\[\]\\]+)=([^"\\]*)\\r\\n"')
# A form's name is a word or words joined by hyphens (CharCreate-StateName);
# the engine's own form loader names none.
FORM_NAME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9]*(?:-[A-Za-z0-9]+)*$")
SKIP_DIRS = ("engine/frame",)
# The game view's windows whose forms the data set does not hold yet: a
# form the view applies to itself replaces the HUD's (GmView-Trade,
# GmView-Vendor), so each comes with its window's own layout.
AWAITED = ()










def form_fields(texts):
    """Maps each record type to the positions of its form name fields."""
    fields = {}
    for text in texts:
        for m in STRUCT_RE.finditer(text):
            positions, n = [], 0
            for decl in m.group(2).split(";"):
                if not decl.strip() or "(" in decl:
                    continue
                parts = split_top(decl)
                f = FORM_FIELD_RE.match(parts[0])
                if f and "form" in f.group(1).lower():
                    positions.append(n)
                n += len(parts)
            if positions:
                fields[m.group(1)] = positions
    return fields


def scan_text(text, fields):
    """(asked, registered): the form names a file's text asks for and those
    it registers itself."""
    asked, registered = [], set()
    for m in APPLY_RE.finditer(text):
        args = call_arguments(text, m.end() - 1)
        if len(args) < 2:
            continue
        asked.extend(WIDE_RE.findall(args[1]))
        if IDENTIFIER_RE.match(args[1]):
            assigned = re.compile(r"(?<![\w.>])" + args[1] + r"\s*=(?!=)\s*([^;{}]*);")
            for a in assigned.finditer(text):
                asked.extend(WIDE_RE.findall(a.group(1)))
    for m in FORM_FUNCTION_RE.finditer(text):
        if m.group(1) in NOT_FUNCTIONS or "RegisterForm" in m.group(1):
            continue
        asked.extend(WIDE_RE.findall(braced(text, m.end() - 1)))
    variables = {}
    for m in FORM_VARIABLE_RE.finditer(text):
        names = WIDE_RE.findall(m.group(2))
        variables.setdefault(m.group(1), []).extend(names)
        asked.extend(names)
    for kind, _, items in table_rows(text, fields):
        for index in fields[kind]:
            if index < len(items):
                asked.extend(WIDE_RE.findall(items[index]))
    for m in REGISTER_RE.finditer(text):
        arg = m.group(1).strip()
        registered.update(WIDE_RE.findall(arg))
        registered.update(variables.get(arg, []))
    return asked, registered


def scan(root):
    """Maps each form name the code asks for and does not register to the
    files that ask for it."""
    files = list(read_sources(root, SKIP_DIRS).items())
    fields = form_fields([t for _, t in files])
    asked, registered = {}, set()
    for path, text in files:
        names, own = scan_text(text, fields)
        registered |= own
        for name in names:
            asked.setdefault(name, []).append(os.path.relpath(path, root).replace(os.sep, "/"))
    return {n: w for n, w in asked.items() if FORM_NAME_RE.match(n) and n not in registered}


def form_texts(root):
    """The text of each piece of the form file, by its file name."""
    dataset = os.path.join(root, "tools", "dataset")
    ui = open(os.path.join(dataset, "dsui.cpp"), encoding="utf-8").read()
    return {inc: open(os.path.join(dataset, inc), encoding="utf-8").read() for inc in INCLUDE_RE.findall(ui)}


def read_forms(root):
    """The names of the form file's sections."""
    names = set()
    for text in form_texts(root).values():
        names.update(SECTION_RE.findall(text))
    return names


def written_twice(root):
    """The form names that head more than one section of the form file, as
    (name as first written, the pieces that hold it, in the file's order);
    the reader's names ignore case."""
    pieces = {}
    for inc, text in form_texts(root).items():
        for name in SECTION_RE.findall(text):
            pieces.setdefault(name.lower(), []).append((name, inc))
    return [(found[0][0], [inc for _, inc in found]) for _, found in sorted(pieces.items()) if len(found) > 1]


def numbers(fields):
    try:
        return [int(f) for f in fields]
    except ValueError:
        return None


def controls_outside(root):
    """The controls of the form file that reach past their form's DefSize,
    as (file, form, control, value); a control placed on the whole screen
    (S) and the controls of a form without a DefSize are not looked at."""
    outside = []
    for inc, text in sorted(form_texts(root).items()):
        form, size = None, None
        for line in text.splitlines():
            section = SECTION_RE.match(line)
            if section:
                form, size = section.group(1), None
                continue
            key = KEY_RE.match(line)
            if not key or form is None:
                continue
            fields = key.group(2).split(",")
            if key.group(1).strip().lower() == "defsize":
                size = numbers(fields[:2])
                continue
            rect = numbers(fields[:4])
            letters = fields[4] if len(fields) > 4 else ""
            if not size or len(size) < 2 or not rect or len(rect) < 4 or "s" in letters.lower():
                continue
            x, y, w, h = rect
            if x < 0 or y < 0 or x + w > size[0] or y + h > size[1]:
                outside.append((inc, form, key.group(1), key.group(2)))
    return outside


def main(argv):
    mode = "--check"
    args = [a for a in argv if not a.startswith("--")]
    for a in argv:
        if a.startswith("--"):
            mode = a
    root = args[0] if args else os.path.dirname(os.path.dirname(HERE))
    asked = scan(root)
    if mode == "--list":
        for name in sorted(asked):
            print(name, " ".join(sorted(set(asked[name]))))
        return 0
    forms = read_forms(root)
    awaited = set(AWAITED) if mode != "--all" else set()
    missing = sorted(n for n in asked if n not in forms and n not in awaited)
    stale = sorted(n for n in awaited if n in forms or n not in asked)
    for name in missing:
        print("dsformnames: form \"%s\" (%s) is not in the data set's form file" % (name, ", ".join(sorted(set(asked[name])))))
    outside = controls_outside(root) if mode != "--list" else []
    for inc, form, control, value in outside:
        print("dsformnames: control \"%s=%s\" of form \"%s\" (%s) reaches past the form's DefSize" % (control, value, form, inc))
    twice = written_twice(root) if mode != "--list" else []
    for name, pieces in twice:
        print("dsformnames: form \"%s\" is written %d times (%s): its keys merge into one form" % (name, len(pieces), ", ".join(pieces)))
    for name in stale:
        print("dsformnames: form \"%s\" is awaited but %s: take it off AWAITED" % (name, "the data set holds it" if name in forms else "no code asks for it"))
    print("dsformnames: %d form names asked for, %d forms, %d missing, %d awaited" % (len(asked), len(forms), len(missing), len(awaited)))
    return 1 if missing or stale or outside or twice else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
