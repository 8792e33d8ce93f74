#!/usr/bin/python3
"""The manual pages as this build makes them: man reads each without a warning, and
kestrova's page names the very options, commands and exit statuses `kestrova --help`
lists, says of each what the help says, and of a quit or a drop with none running what
the program does.

  manual_page.py KESTROVA MAN-FOLDER   (the program and the folder of configured pages)
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

program, folder = sys.argv[1], sys.argv[2]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def man(page, *options):
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ="")
    return subprocess.run(["man", *options, "-l", page], env=environment,
                          capture_output=True, text=True)


pages = sorted(glob.glob(os.path.join(folder, "*.[18]")))
if not any(os.path.basename(page) == "kestrova.1" for page in pages):
    sys.exit("no kestrova.1 in " + folder)
for page in pages:
    read = man(page, "--warnings")
    if read.returncode != 0 or read.stderr.strip():
        fail("man warns of %s: %s" % (os.path.basename(page), read.stderr.strip()))


def sections(text):
    """Each section of a rendered page: its heading, and its entries as (tag, description)
    with the description's lines joined."""
    found = {}
    heading = None
    for line in text.splitlines():
        if line and not line[0].isspace():
            heading = line.strip()
            found[heading] = []
        elif heading and re.match(r"^ {7}\S", line):
            # A tag shorter than the indent has its description beside it, at column 14.
            short = line[7:13].rstrip()
            if line[13:14] == " " and line[14:15].strip() and " " not in short:
                found[heading].append([short, line[14:].strip()])
            else:
                found[heading].append([line[7:].strip(), ""])
        elif heading and line.strip() and found[heading]:
            found[heading][-1][1] = (found[heading][-1][1] + " " + line.strip()).strip()
    return found


rendered = man(os.path.join(folder, "kestrova.1"), "--no-hyphenation", "--no-justification")
page = sections(rendered.stdout)

helped = subprocess.run([program, "--help"], capture_output=True, text=True)
if helped.returncode != 0:
    sys.exit("kestrova --help ended with %d" % helped.returncode)
usage, _, body = helped.stdout.partition("\n")
# usage: kestrova [--background | open | ... | do-not-disturb [on | off]]
named = re.findall(r"[\w-]+", usage.partition("kestrova")[2])
help_verbs = {word for word in named if not word.startswith("-") and word not in ("on", "off")}
help_options = {word for word in named if word.startswith("-")}
help_lines = {}
exit_lines = {}
in_exits = False
for line in body.splitlines():
    if line == "exit status:":
        in_exits = True
    elif in_exits and re.match(r"^  \d  ", line):
        exit_lines[line.split()[0]] = line[5:].strip()
    elif re.match(r"^  \S", line):
        tag, _, said = line.strip().partition("  ")
        for word in re.findall(r"-[\w-]+|\b[a-z][\w-]*", tag):
            help_lines.setdefault(word, said.strip())
    elif line.strip() and help_lines:
        help_lines[list(help_lines)[-1]] += " " + line.strip()
help_options |= {word for word in help_lines if word.startswith("-")}

man_verbs = {tag.split()[0] for tag, _ in page.get("COMMANDS", [])}
man_options = {word for tag, _ in page.get("OPTIONS", []) for word in tag.split(", ")}
man_exits = dict(page.get("EXIT STATUS", []))
if man_verbs != help_verbs:
    fail("the page's commands %s are not the help's %s" % (sorted(man_verbs), sorted(help_verbs)))
if man_options != help_options:
    fail("the page's options %s are not the help's %s" % (sorted(man_options), sorted(help_options)))
if set(man_exits) != set(exit_lines):
    fail("the page's exit statuses %s are not the help's %s" % (sorted(man_exits), sorted(exit_lines)))
# Each status opens with the same words in both ("refused:", "not a request", ...).
for status, said in exit_lines.items():
    opening = re.split(r"[:,]", said)[0].lower()
    if not man_exits.get(status, "").lower().startswith(opening):
        fail("exit status %s: the help says %r, the page %r" % (status, said, man_exits.get(status)))

# What each says of a command, as the help puts it and as the page does.
described = {tag.split()[0]: said for tag, said in page.get("COMMANDS", [])}
described.update({word: said for tag, said in page.get("OPTIONS", []) for word in tag.split(", ")})
agreements = [
    ("open", "starting it if needed", "starting Kestrova if it is not running"),
    ("status", "also as a notice when not run in a terminal", "Started without a terminal"),
    ("quit", "refused while anything is blocked", "It refuses while anything is blocked"),
    ("drop-anchor", "drop the Anchor", "drop the Anchor"),
    ("do-not-disturb", "what turning Do Not Disturb on does to the Anchor",
     "say what turning Do Not Disturb on does to the Anchor"),
    ("--background", "in the tray only, without a window", "in the tray only, without opening the window"),
]
for word, in_help, on_page in agreements:
    if in_help not in help_lines.get(word, ""):
        fail("the help no longer says of %s %r: %r" % (word, in_help, help_lines.get(word)))
    if on_page not in described.get(word, ""):
        fail("the page no longer says of %s %r: %r" % (word, on_page, described.get(word)))

# A quit or a drop with none running: what the program prints, and the status the page
# gives for it.
with tempfile.TemporaryDirectory() as home:
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    environment = dict(os.environ, HOME=home, KESTROVA_HOME=os.path.join(home, "store"),
                       XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_DATA_HOME=os.path.join(home, ".local/share"),
                       XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen",
                       DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(home, "no-bus"))
    for verb, named_as in (("quit", "a quit"), ("drop-anchor", "a drop of the Anchor")):
        asked = subprocess.run([program, verb], env=environment, capture_output=True,
                               text=True, timeout=120)
        if asked.returncode != 4 or asked.stderr.strip() != "Kestrova is not running.":
            fail("kestrova %s with none running ended with %d: %r" % (verb, asked.returncode,
                                                                      asked.stderr))
        if named_as not in man_exits.get("4", "") or "no Kestrova runs" not in man_exits["4"]:
            fail("the page's exit status 4 does not name %s with none running" % named_as)

if failures:
    sys.exit(1)
print("ok: %d pages read without a warning; kestrova.1 names the help's %d commands, %d "
      "options and %d exit statuses" % (len(pages), len(help_verbs), len(help_options),
                                        len(exit_lines)))
