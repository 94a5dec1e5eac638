#!/usr/bin/env python3
"""The form name scan on a small made-up tree: python3 tools/dataset/dsformnames_test.py"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dsformnames  # noqa: E402

SOURCE = r'''
struct StateRow {
    const wchar_t * form;
    uint32_t title;
};
const StateRow s_states[] = {
    { L"Made-StateOne", 362 },
    { L"Made-StateTwo", 364 },
};
const wchar_t * PickForm (bool head) {
    return head ? L"Made-PickHead" : L"Made-Pick";
}
void Build (FrameId f, bool owned) {
    FrameApplyForm(f, L"MadeDialog");
    const wchar_t * form = owned ? L"MadeOwned" : L"MadeOwned-Not";
    RegisterForm(f, form, owned);
    FrameRegisterForm(f, L"MadeByCode", { 10, 10 }, 1, controls);
    FrameApplyForm(f, L"MadeByCode");
    LogMsg(0, L"Form %s applied", L"not a form");
}
'''
FORMS = '"[Made-StateOne]\\r\\n"\n"DefSize=800,600\\r\\n"\n"[MadeDialog]\\r\\n"\n'


class Scan(unittest.TestCase):
    def tree(self, forms, extra=None):
        root = tempfile.mkdtemp()
        os.makedirs(os.path.join(root, "zq", "ui"))
        os.makedirs(os.path.join(root, "tools", "dataset"))
        with open(os.path.join(root, "zq", "ui", "made.cpp"), "w") as f:
            f.write(SOURCE)
        if extra:
            with open(os.path.join(root, "zq", "ui", "extra.cpp"), "w") as f:
                f.write(extra)
        with open(os.path.join(root, "tools", "dataset", "dsui.cpp"), "w") as f:
            f.write('#include "tools/dataset/dsformsmade.inc"\n')
        with open(os.path.join(root, "tools", "dataset", "dsformsmade.inc"), "w") as f:
            f.write(forms)
        return root

    def test_finds_the_names_the_code_asks_for(self):
        asked = dsformnames.scan(self.tree(FORMS))
        # Table fields by position, a form function's names, FrameApplyForm;
        # not what the code registers itself, nor other wide strings.
        self.assertEqual(set(asked), {"Made-StateOne", "Made-StateTwo", "Made-PickHead", "Made-Pick", "MadeDialog"})

    def test_names_a_condition_chooses(self):
        # A ?: inside the call (with calls and commas in its condition), and
        # an if giving a variable one name or another before the call; a
        # member of the same name elsewhere and a comparison are not names.
        chosen = r'''
void Lay (FrameId f, HDevice d, bool wide) {
    FrameApplyForm(f, d && Mode(d, 1) == 2 ? L"Made-Full" : L"Made-Windowed");
    const wchar_t * name = L"Made-Narrow";
    if (wide)
        name = L"Made-Wide";
    else if (name == L"Made-NotAssigned")
        name = wide ? L"Made-Odd" : L"Made-Even";
    s.name = L"Made-Member";
    FrameApplyForm(f, name);
}
'''
        asked = dsformnames.scan(self.tree(FORMS, chosen))
        self.assertEqual(set(asked) - {"Made-StateOne", "Made-StateTwo", "Made-PickHead", "Made-Pick", "MadeDialog"},
                         {"Made-Full", "Made-Windowed", "Made-Narrow", "Made-Wide", "Made-Odd", "Made-Even"})

    def test_a_name_without_a_form_fails(self):
        root = self.tree(FORMS)
        self.assertEqual(dsformnames.main(["--all", root]), 1)
        every = FORMS + '"[Made-StateTwo]\\r\\n"\n"[Made-PickHead]\\r\\n"\n"[Made-Pick]\\r\\n"\n'
        self.assertEqual(dsformnames.main(["--all", self.tree(every)]), 0)

    def test_an_awaited_name_that_has_its_form_fails(self):
        every = FORMS + '"[Made-StateTwo]\\r\\n"\n"[Made-PickHead]\\r\\n"\n"[Made-Pick]\\r\\n"\n'
        saved = dsformnames.AWAITED
        try:
            dsformnames.AWAITED = ("Made-Pick",)
            self.assertEqual(dsformnames.main([self.tree(every)]), 1)
            dsformnames.AWAITED = ("Made-Pick", "Made-PickHead", "Made-StateTwo")
            self.assertEqual(dsformnames.main([self.tree(FORMS)]), 0)
        finally:
            dsformnames.AWAITED = saved

    def test_a_control_past_its_form_fails(self):
        every = FORMS + '"[Made-StateTwo]\\r\\n"\n"[Made-PickHead]\\r\\n"\n'
        # A button whose right edge passes the form's width, one whose top
        # is above it, and one of the whole screen (S), which may.
        for control, fails in (("BtnOk=60,10,50,24,RB", True), ("BtnOk=10,-2,50,24,LT", True), ("BtnOk=50,16,50,24,RB", False), ("BtnOk=700,500,50,24,S", False)):
            pick = '"[Made-Pick]\\r\\n"\n"DefSize=100,40\\r\\n"\n"%s\\r\\n"\n' % control
            root = self.tree(every + pick)
            self.assertEqual([c for _, _, c, _ in dsformnames.controls_outside(root)], ["BtnOk"] if fails else [], control)
            self.assertEqual(dsformnames.main(["--all", root]), 1 if fails else 0, control)

    def test_every_piece_of_the_form_file_counts(self):
        # A later piece of its own; a name written again in it, in any case,
        # fails: the reader would merge the two into one form.
        for later, twice in (('"[Made-PickHead]\\r\\n"\n"[Made-Pick]\\r\\n"\n', []), ('"[Made-PickHead]\\r\\n"\n"[Made-Pick]\\r\\n"\n"[madedialog]\\r\\n"\n', ["MadeDialog"])):
            root = self.tree(FORMS + '"[Made-StateTwo]\\r\\n"\n')
            with open(os.path.join(root, "tools", "dataset", "dsui.cpp"), "a") as f:
                f.write('#include "tools/dataset/dsformslater.inc"\n')
            with open(os.path.join(root, "tools", "dataset", "dsformslater.inc"), "w") as f:
                f.write(later)
            self.assertTrue({"Made-StateOne", "MadeDialog", "Made-StateTwo", "Made-PickHead", "Made-Pick"} <= dsformnames.read_forms(root))
            self.assertEqual([n for n, _ in dsformnames.written_twice(root)], twice)
            self.assertEqual(dsformnames.main(["--all", root]), 1 if twice else 0)


if __name__ == "__main__":
    unittest.main()
