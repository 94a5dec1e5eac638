#!/usr/bin/env python3
"""The libraries' order: checks that every library links and calls only the
libraries ahead of it in ZQ_LIBRARY_ORDER (cmake/layers.cmake).

    layers.py LINKS BUILD NM README

LINKS is the build's list of targets (zq_write_links), BUILD the build
folder holding the static libraries, NM the cross tools' nm and README the
file whose Layout section lists the order. Prints one line a fault and
exits 1 when there is any.

Checked: every library of zq_library but the tools' is in the order; a listed library
declares links only to listed libraries ahead of it; the symbols a listed
library's objects leave undefined are defined by no listed library after
it; the tests' and the program's other libraries form no cycle; no link
group or repeated link is left but those joining a pending pair; every
pending pair still holds; README lists the same order.
"""

import collections
import re
import subprocess
import sys

LIBRARY_TYPES = ('STATIC_LIBRARY', 'INTERFACE_LIBRARY')
README_LEAD = 'The libraries, lowest first'


class Target:
    def __init__(self, name, kind, where, made, times, links):
        self.name = name
        self.kind = kind
        self.where = where
        self.made = made == 'TRUE'
        self.times = times if times not in ('-', 'NOTFOUND', 'times-NOTFOUND') else ''
        self.links = links
        self.groups = []
        self.linked = []
        for word in links.split():
            group = re.fullmatch(r'\$<LINK_GROUP:[A-Z_]+,(.*)>', word)
            if group:
                members = group.group(1).split(',')
                self.groups.append(members)
                self.linked += members
                continue
            only = re.fullmatch(r'\$<LINK_ONLY:(.*)>', word)
            self.linked.append(only.group(1) if only else word)


def read_links(path):
    order, pending, targets = [], [], {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            fields = line.split('\t')
            if fields[0] == '#order':
                order = fields[1].split()
            elif fields[0] == '#pending':
                pending = fields[1].split()
            else:
                fields += [''] * (6 - len(fields))
                targets[fields[0]] = Target(*fields[:6])
    return order, pending, targets


def read_symbols(targets, build, nm):
    """(defined, undefined) external symbols of each static library."""
    symbols = {}
    for t in targets.values():
        if t.kind != 'STATIC_LIBRARY':
            continue
        folder = f'{build}/{t.where}' if t.where else build
        out = subprocess.run([nm, '-g', f'{folder}/lib{t.name}.a'], capture_output=True, text=True, check=True).stdout
        defined, undefined = set(), set()
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == 'U':
                undefined.add(parts[1])
            elif len(parts) == 3 and parts[1] in 'TDBRVWC':
                defined.add(parts[2])
        symbols[t.name] = (defined, undefined - defined)
    return symbols


def read_readme_order(path):
    text = open(path, encoding='utf-8').read()
    start = text.find(README_LEAD)
    if start < 0:
        return None
    paragraph = text[start:].split('\n\n', 1)[0]
    listed = paragraph.split('):', 1)[-1]
    return re.findall(r'`([^`]+)`', listed)


def cycles(graph):
    """The strongly connected sets of more than one node."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                found.append(sorted(comp))

    sys.setrecursionlimit(max(1000, 4 * len(graph) + 100))
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def check(order, pending, targets, symbols, readme_order):
    faults = []
    libraries = {n for n, t in targets.items() if t.kind in LIBRARY_TYPES}
    position = {n: i for i, n in enumerate(order)}
    pairs = set()
    for entry in pending:
        caller, sep, callee = entry.partition('>')
        if not sep or caller not in position or callee not in position:
            faults.append(f'pending entry {entry}: not two libraries of the order')
        elif position[caller] < position[callee]:
            pairs.add((caller, callee))
        else:
            faults.append(f'pending entry {entry}: {callee} is ahead of {caller} already')
    held = set()

    seen = set()
    for n in order:
        if n in seen:
            faults.append(f'{n} is in the order twice')
        seen.add(n)
        if n not in libraries:
            faults.append(f'{n} is in the order but the build has no such library')
    for n in sorted(libraries):
        if targets[n].made and not targets[n].where.startswith('tools/') and n not in position:
            faults.append(f'{n} is not in ZQ_LIBRARY_ORDER (cmake/layers.cmake)')

    def upward(caller, callee, how):
        if (caller, callee) in pairs:
            held.add((caller, callee))
        else:
            faults.append(f'{caller} {how} {callee}, which comes after it')

    # Links as the build declares them.
    for n in order:
        t = targets.get(n)
        if t is None:
            continue
        for d in sorted(set(t.linked) - {n}):
            if d not in libraries:
                continue
            if d not in position:
                faults.append(f'{n} links {d}, which is not in the order')
            elif position[d] > position[n]:
                upward(n, d, 'links')

    # Calls as the objects make them: a symbol is the first listed
    # library's that defines it (an inline function can be in several).
    owner = {}
    for n in order:
        for s in symbols.get(n, (set(), set()))[0]:
            owner.setdefault(s, n)
    for n in order:
        calls = collections.defaultdict(list)
        for s in symbols.get(n, (set(), set()))[1]:
            d = owner.get(s)
            if d is not None and position[d] > position[n]:
                calls[d].append(s)
        for d, names in sorted(calls.items()):
            upward(n, d, f'calls ({min(names)}{" ..." if len(names) > 1 else ""})')

    # The other libraries may link any, but not in a circle.
    graph = {n: {d for d in targets[n].linked if d in libraries and d != n} for n in libraries}
    for comp in cycles(graph):
        if not set(comp) <= set(position):
            faults.append(f'libraries that link one another: {" ".join(comp)}')

    def joins_pending(members):
        # Both ends, or the caller and a double that stands in for the
        # callee (defines what the caller asks of it).
        for a, b in pairs:
            if a not in members:
                continue
            if b in members:
                return True
            asked = {s for s in symbols.get(a, (set(), set()))[1] if owner.get(s) == b}
            if any(m not in position and asked & symbols.get(m, (set(), set()))[0] for m in members):
                return True
        return False

    for n, t in sorted(targets.items()):
        for members in t.groups:
            if not joins_pending(members):
                faults.append(f'{n} links the group {",".join(members)}, which no pending pair needs')
        if t.times and not any(n in pair for pair in pairs):
            faults.append(f'{n} repeats its links {t.times} times, which no pending pair needs')

    for a, b in sorted(pairs - held):
        faults.append(f'pending entry {a}>{b}: {a} neither links nor calls {b} any more')

    if readme_order is None:
        faults.append(f'README has no paragraph "{README_LEAD} ...": the order')
    elif readme_order != order:
        faults.append('README lists another order than ZQ_LIBRARY_ORDER: ' + ' '.join(readme_order))
    return faults


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    order, pending, targets = read_links(argv[1])
    symbols = read_symbols(targets, argv[2], argv[3])
    faults = check(order, pending, targets, symbols, read_readme_order(argv[4]))
    for f in faults:
        print(f)
    print(f'{len(order)} libraries in order, {len(pending)} pending pairs, {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
