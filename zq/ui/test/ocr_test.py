#!/usr/bin/env python3
"""The word reader's checks on the log-in form's picture (ocr/form.png, cut
from the log-in screen): the form as it is passes its word list, and the
form with a label painted out, a word cut, a raw id or another screen's
title written in fails it."""

import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ocr  # noqa: E402

FORM = os.path.join(HERE, "ocr", "form.png")
WORDS = os.path.join(HERE, "ocr", "form.words")
# The form's panel, which the labels stand on.
PANEL = (24, 33, 53)
# Where the labels stand in the picture (x0, y0, x1, y1).
PASSWORD_LABEL = (18, 82, 80, 98)
ACCOUNT_NAME_END = (72, 16, 100, 32)
# An empty stretch of the panel under the links.
FREE = (20, 320)


def run_check(picture, words, env=None):
    done = subprocess.run([sys.executable, os.path.join(HERE, "ocr.py"), "check", picture, words], capture_output=True, text=True, env=env, check=False)
    return done.returncode, done.stdout


class WordMatching(unittest.TestCase):
    def test_words(self):
        cases = [
            # wanted, read, whether they match
            ("name", "name", True),
            ("name", "nane", True),
            ("Ironguard", "Ironquard", True),
            ("click", "dick", True),
            ("turns", "tums", True),
            ("Security", "Seourity", True),
            ("password?", "password", True),
            ("127.0.0.1", "127.0.01", True),
            ("127.0.0.1", "127.0.1", False),
            ("Account", "Accoun", False),
            ("name", "nam", False),
            ("20", "0", False),
            ("Level", "Lvl", False),
            ("Attack", "Action", False),
        ]
        for want, got, same in cases:
            with self.subTest(want=want, got=got):
                self.assertEqual(ocr.word_matches(want, got), same)

    def test_lines(self):
        self.assertTrue(ocr.line_has("Remember the account".split(), "| Remember the account"))
        self.assertTrue(ocr.line_has("Level 20".split(), "Chapter One Level 20"))
        self.assertFalse(ocr.line_has("Level 20".split(), "Level 0"))
        self.assertFalse(ocr.line_has("Log In".split(), "Log"))
        self.assertFalse(ocr.line_has("the account".split(), "account the"))

    def test_raw_ids(self):
        for text, raw in [("Action 7", True), ("Sex 0", True), ("Title mission", True), ("Level 20", False), ("Title Mission map", False), ("Party (1 of 8)", False)]:
            with self.subTest(text=text):
                self.assertEqual(any(p.search(text) for p in ocr.RAW_IDS), raw)


class FormPicture(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def altered(self, name, paint):
        picture = Image.open(FORM).convert("RGB")
        paint(ImageDraw.Draw(picture))
        path = os.path.join(self.folder.name, name + ".png")
        picture.save(path)
        return path

    def words(self, text):
        path = os.path.join(self.folder.name, "list.words")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_form_as_shown_passes(self):
        status, output = run_check(FORM, WORDS)
        self.assertEqual(status, 0, output)

    def test_faults_fail(self):
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12)
        faults = [
            ("empty_label", lambda d: d.rectangle(PASSWORD_LABEL, fill=PANEL), "does not show \"Password\""),
            ("cut_word", lambda d: d.rectangle(ACCOUNT_NAME_END, fill=PANEL), "does not show \"Account name\""),
            ("raw_id", lambda d: d.text(FREE, "Action 7", font=font, fill=(230, 230, 230)), "raw id \"Action 7\""),
            ("other_screen", lambda d: d.text(FREE, "Characters", font=font, fill=(230, 230, 230)), "shows \"Characters\""),
        ]
        for name, paint, failure in faults:
            with self.subTest(fault=name):
                status, output = run_check(self.altered(name, paint), WORDS)
                self.assertEqual(status, 1, output)
                self.assertIn(failure, output)

    def test_known_faults(self):
        # The form does not show "Level 20", and shows "Password".
        words = self.words("known Level 20 | the form has no level\nknown not Password | the form has its label\nin 316x60+0+0 the top\nknown Account name | it is there\n")
        status, output = run_check(FORM, words)
        self.assertEqual(status, 0, output)
        self.assertIn("known fault: does not show \"Level 20\" (the form has no level)", output)
        self.assertIn("known fault: shows \"Password\", which it must not", output)
        self.assertIn("the known fault \"Account name\" (it is there) no longer shows", output)
        status, output = run_check(FORM, words, dict(os.environ, ZQ_KNOWN_FAULTS="1"))
        self.assertEqual(status, 1, output)

    def test_unusable_lists(self):
        for text in ["in 400x20+0+0\nPassword\n", "in 20x20\nPassword\n", "known Password\n", "not \n"]:
            with self.subTest(words=text):
                status, output = run_check(FORM, self.words(text))
                self.assertEqual(status, 2, output)
                self.assertIn("cannot check the words", output)
        status, output = run_check(os.path.join(self.folder.name, "none.png"), WORDS)
        self.assertEqual(status, 2, output)


if __name__ == "__main__":
    unittest.main()
