#!/usr/bin/env python3
"""The layer check's faults on small made-up builds: python3 tools/layers_test.py"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402


def lib(name, links='', made=True, times='-', kind='STATIC_LIBRARY', where='x'):
    return name, layers.Target(name, kind, where, 'TRUE' if made else '-', times, links)


ORDER = ['low', 'mid', 'high']


def run(targets, symbols=None, pending=(), readme=None, order=ORDER):
    table = dict(targets)
    for n in order:
        table.setdefault(n, lib(n)[1])
    return layers.check(order, list(pending), table, symbols or {}, list(order) if readme is None else readme)


class LayerCheck(unittest.TestCase):
    def test_a_clean_build_has_no_fault(self):
        faults = run([lib('mid', 'low'), lib('high', 'mid low user32'), lib('double', 'high low', made=False)],
                     {'low': ({'_Low'}, set()), 'high': (set(), {'_Low'})})
        self.assertEqual(faults, [])

    def test_faults(self):
        cases = [
            ('a link up', [lib('low', 'mid')], {}, (), 'low links mid, which comes after it'),
            ('a call up that no link declares', [], {'mid': ({'_Mid'}, set()), 'low': (set(), {'_Mid'})}, (),
             'low calls (_Mid) mid, which comes after it'),
            ('a listed library linking a double', [lib('mid', 'double'), lib('double', made=False)], {}, (),
             'mid links double, which is not in the order'),
            ('an unlisted library', [lib('extra')], {}, (), 'extra is not in ZQ_LIBRARY_ORDER (cmake/layers.cmake)'),
            ('doubles in a circle', [lib('d1', 'd2', made=False), lib('d2', 'd1', made=False)], {}, (),
             'libraries that link one another: d1 d2'),
            ('a link group', [lib('prog', '$<LINK_GROUP:RESCAN,low,mid>', kind='EXECUTABLE')], {}, (),
             'prog links the group low,mid, which no pending pair needs'),
            ('a repeated link', [lib('mid', 'low', times='3')], {}, (), 'mid repeats its links 3 times, which no pending pair needs'),
            ('a pending pair gone', [], {}, ('low>high',), 'pending entry low>high: low neither links nor calls high any more'),
            ('a pending pair that goes down', [], {}, ('high>low',), 'pending entry high>low: low is ahead of high already'),
        ]
        for what, targets, symbols, pending, fault in cases:
            with self.subTest(what):
                self.assertIn(fault, run(targets, symbols, pending))

    def test_a_pending_pair_lets_its_link_call_group_and_double_through(self):
        targets = [lib('low', 'mid', times='3'), lib('prog', '$<LINK_GROUP:RESCAN,low,mid>', kind='EXECUTABLE'),
                   lib('double', 'low', made=False), lib('test', '$<LINK_GROUP:RESCAN,low,double>', kind='EXECUTABLE')]
        symbols = {'mid': ({'_Mid'}, set()), 'low': (set(), {'_Mid'}), 'double': ({'_Mid'}, set())}
        self.assertEqual(run(targets, symbols, ('low>mid',)), [])

    def test_readme_and_order_agree(self):
        self.assertIn('README lists another order than ZQ_LIBRARY_ORDER: low high mid', run([], readme=['low', 'high', 'mid']))
        self.assertEqual(run([], order=['low', 'mid', 'high', 'low'], readme=['low', 'mid', 'high', 'low'])[0],
                         'low is in the order twice')


if __name__ == '__main__':
    unittest.main()
