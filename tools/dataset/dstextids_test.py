#!/usr/bin/env python3
"""The text id scan on a small made-up tree: python3 tools/dataset/dstextids_test.py"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dstextids  # noqa: E402

APPSTART = "constexpr unsigned APP_STRING_COUNT = 200000;\n"

# Each case: a source file's text and the ids the scan must find in it.
CASES = [
    # Two text fields in one declaration, read by position in the rows,
    # the numbers before them not taken.
    ("struct Rotation {\n    uint32_t value, headerText, bodyText;\n};\n"
     "const Rotation s_rows[] = {\n    { 24, 100075, 100076 },\n    { 12, 100069, 100070 },\n};\n",
     {100075, 100076, 100069, 100070}),
    # Fields after a multi-name declaration keep their places.
    ("struct Window {\n    unsigned from, to;\n    uint32_t header;\n    uint32_t titleText;\n};\n"
     "const Window s_w[] = {\n    { 1, 2, 3, 99835 },\n};\n",
     {99835}),
    # Records inside the rows, one or an array of them, read by their own
    # type's text fields (its last definition that has any, of several of
    # one name); a record of no text fields adds nothing.
    ("struct Texts {\n    uint32_t title;\n    uint32_t description;\n    uint32_t icon;\n};\n"
     "struct Row {\n    uint32_t type;\n    Texts texts;\n};\n"
     "const Row s_rows[] = {\n    { 0, { 59785, 59786, 1 } },\n    { 2, { 59807, 59808, 0 } },\n};\n"
     "struct Failure {\n    uint32_t result;\n    uint32_t text;\n};\n"
     "struct Size {\n    unsigned w, h;\n};\n"
     "struct FailureRow {\n    unsigned types[2];\n    Failure texts[4];\n    Size size;\n};\n"
     "const FailureRow s_failures[] = {\n    { { 1, 0 }, { { 25, 619 }, { 26, 620 } }, { 40, 50 } },\n};\n"
     "struct Row {\n    unsigned a, b;\n};\n",
     {59785, 59786, 59807, 59808, 619, 620}),
    # A loop over numbers whose variable says text.
    ("void F () {\n    for (uint32_t text : { 1379u, 1380u, 1381u })\n        TextEncode(text);\n"
     "    for (uint32_t child : { 5u, 6u })\n        Show(child);\n}\n",
     {1379, 1380, 1381}),
    # The numbers of a choice in an encoder's id and in what a function
    # whose name says text returns; not those of other choices.
    ("uint32_t HeaderText (uintptr_t kind) {\n    return kind == 2 ? 517 : kind == 1 ? 530\n                                     : 27727;\n}\n"
     "void F (bool guest) {\n    Label(TextEncode(guest ? 518u : 528));\n    Width(guest ? 40 : 50);\n}\n"
     "uint32_t KindText (uint32_t kind) {\n    return kind < 9 ? 34853 + kind : 100298;\n}\n",
     {517, 530, 27727, 518, 528, 100298}),
    # What a function whose name says text or title returns from a switch,
    # not what other functions return; the numbers of a choice passed at a
    # parameter whose name says text.
    ("uint32_t CategoryTitle (uint32_t rank) {\n    switch (rank) {\n        case 1:\n            return 35881;\n"
     "        case 5:\n            return 36697u;\n        default:\n            return 100298;\n    }\n}\n"
     "unsigned CategoryOrder (uint32_t rank) {\n    switch (rank) {\n        case 5:\n            return 7;\n    }\n    return 9;\n}\n"
     "void SetHint (uint32_t textId) {\n}\n"
     "void F (unsigned rank) {\n    SetHint(rank < 4 ? 36693 : 516);\n    SetHint(36694);\n}\n",
     {35881, 36697, 100298, 36693, 516, 36694}),
    # A constant whose name says size is a text id when an encoder takes it
    # by name; one that no encoder takes stays a size.
    ("constexpr uint32_t TEXT_PARTY_SIZE = 52068;\nconstexpr uint32_t TEXT_SIZE = 12;\n"
     "void F () {\n    Title(TextEncodeFormat(TEXT_PARTY_SIZE, 1, 3, 2, 8, 0));\n    Font(TEXT_SIZE);\n"
     "    TextConcat(title, UI_TEXT_ROW_LANGUAGE);\n}\nconstexpr uint32_t UI_TEXT_ROW_LANGUAGE = 68160;\n",
     {52068, 68160}),
    # The number given to a variable whose name ends in text, alone, first
    # of a comma expression or in a choice; not a comparison, nor a
    # texture's or a text's width.
    ("void F (int reason, bool remove) {\n    uint32_t text = 0;\n    if (reason == 1)\n        text = 1382;\n"
     "    const uint32_t promptText = remove ? 612 : 1850;\n    unsigned textId, urgency;\n    textId = 63053, urgency = 4;\n"
     "    if (textId == 59885)\n        texture = 48;\n    textWidth = 120;\n}\n",
     {0, 1382, 612, 1850, 63053}),
]


class Scan(unittest.TestCase):
    def test_the_ids_of_tables_and_loops(self):
        for source, expected in CASES:
            with self.subTest(source=source[:40]), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "zq", "main"))
                os.makedirs(os.path.join(root, "zq", "ui"))
                with open(os.path.join(root, "zq", "main", "appstart.h"), "w") as f:
                    f.write(APPSTART)
                with open(os.path.join(root, "zq", "ui", "x.cpp"), "w") as f:
                    f.write(source)
                self.assertEqual(set(dstextids.scan(root)), expected)


if __name__ == "__main__":
    unittest.main()
