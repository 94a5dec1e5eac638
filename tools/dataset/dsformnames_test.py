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
    def tree(self, forms):
        root = tempfile.mkdtemp()
        os.makedirs(os.path.join(root, "zq", "ui"))
        os.makedirs(os.path.join(root, "tools", "dataset"))
        with open(os.path.join(root, "zq", "ui", "made.cpp"), "w") as f:
            f.write(SOURCE)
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
        # The vendor's pages come in a piece of their own, after the others.
        root = self.tree(FORMS + '"[Made-StateTwo]\\r\\n"\n')
        with open(os.path.join(root, "tools", "dataset", "dsui.cpp"), "a") as f:
            f.write('#include "tools/dataset/dsvendor.inc"\n')
        with open(os.path.join(root, "tools", "dataset", "dsvendor.inc"), "w") as f:
            f.write('"[Made-PickHead]\\r\\n"\n"[Made-Pick]\\r\\n"\n')
        self.assertEqual(dsformnames.read_forms(root), {"Made-StateOne", "MadeDialog", "Made-StateTwo", "Made-PickHead", "Made-Pick"})
        self.assertEqual(dsformnames.main(["--all", root]), 0)


if __name__ == "__main__":
    unittest.main()
