#!/usr/bin/env python3
"""Fails when an #include in src/ runs up the house: from a lower layer to a higher one, or
sideways between two folders of one rank. Prints each such include.
    layers.py SOURCE-ROOT"""
import os
import re
import sys

# Top level, bottom first. The programs stand side by side at the top.
LAYERS = {'foundation': 0, 'ports': 1, 'core': 2, 'platform': 3, 'ui': 4,
          'app': 5, 'filter': 5, 'browserhost': 5, 'widget': 5}
# The application's screens, bottom first.
VIEWS = {'sheetkit': 0,
         'help': 1, 'diagnostics': 1, 'importreview': 1, 'log': 1, 'webfilter': 1,
         'applyrule': 1, 'pending': 1, 'hero': 1,
         'guide': 2, 'editor': 2, 'devices': 2,
         'anchor': 3, 'onboarding': 3, 'detail': 3,
         'adding': 4, 'list': 5, 'settings': 5, 'home': 6, 'preview': 7}
INCLUDE = re.compile(r'\s*#include "([^"]+)"')


def upward(ranks, source, target):
    if source == target:
        return False
    if source not in ranks or target not in ranks:
        raise SystemExit(f'{source} or {target} has no place in the layers: add it')
    return ranks[target] >= ranks[source]


def main(root):
    src = os.path.join(root, 'src')
    found = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            with open(os.path.join(folder, name), errors='replace') as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if not match or not os.path.exists(os.path.join(src, match.group(1))):
                        continue
                    target = match.group(1)
                    if upward(LAYERS, path.split('/')[0], target.split('/')[0]):
                        found.append((path, target))
                    elif path.startswith('app/views/') and target.startswith('app/views/'):
                        if upward(VIEWS, path.split('/')[2], target.split('/')[2]):
                            found.append((path, target))
    for path, target in found:
        print(f'{path} includes {target}, which stands above it')
    print(f'{len(found)} upward includes')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
