#!/usr/bin/env python3
"""Fails unless every program that shows the kit takes its look from the one start-up
(EmberLook::apply) and nothing else sets an application-wide palette, style, style sheet
or font: a preview tool that dressed itself would draw what the program does not.
    one_look.py SOURCE-ROOT"""
import os
import re
import sys

START_UP = 'ui/EmberLook.cpp'
PROGRAMS = ['app/main.cpp', 'widget/main.cpp', 'app/views/preview/main.cpp', 'ui/gallery/main.cpp']
# Application-wide dressing: the QApplication's (or qApp's) and the tooltips'.
WIDE = re.compile(r'\b(?:QApplication::|QGuiApplication::|qApp->|QToolTip::)'
                  r'set(?:Palette|Style|StyleSheet|Font)\s*\(')


def main(root):
    src = os.path.join(root, 'src')
    found = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            if path == START_UP:
                continue
            with open(os.path.join(folder, name), errors='replace') as text:
                for number, line in enumerate(text, 1):
                    if WIDE.search(line):
                        found.append(f'{path}:{number} dresses the whole application: {line.strip()}')
    for program in PROGRAMS:
        with open(os.path.join(src, program), errors='replace') as text:
            if 'EmberLook::apply()' not in text.read():
                found.append(f'{program} does not take the look from EmberLook::apply()')
    for line in found:
        print(line)
    print(f'{len(found)} departures from the one start-up')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
