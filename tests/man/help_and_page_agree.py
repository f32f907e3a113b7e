"""The manual pages of the command-line tools say what their --help says, and the page maker keeps
every line of a help text as typed.

First a table of small help texts through the page maker (docs/man/help_page.sh, which runs
help2man on a program's --help), each rendered by groff and checked for the text that would go
missing or change if the maker got it wrong. Then,
for each tool, every paragraph, heading and option of the program's own --help output is looked
for in its built page, rendered as man shows it, and the page's sections are checked in order.

Exits 77 (skipped) when groff or help2man is not installed, except on a CI machine (CI set),
where it fails.

usage: help_and_page_agree.py PAGE_SCRIPT TOOL PAGE [TOOL PAGE...]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

for needed, package in (("groff", "groff-base"), ("help2man", "help2man")):
    if shutil.which(needed) is None:
        if "CI" in os.environ:
            print("%s is not installed; on a CI machine (CI is set) the pages must be checked: "
                  "install %s" % (needed, package), file=sys.stderr)
            sys.exit(1)
        print("%s is not installed: skipped" % needed)
        sys.exit(77)

script = sys.argv[1]
tools_and_pages = list(zip(sys.argv[2::2], sys.argv[3::2]))
failures = []


def render(page):
    """The page as a UTF-8 terminal shows it, without bold or underlining."""
    result = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=200n", page],
                            capture_output=True, check=True)
    return result.stdout.decode("utf-8")


def flat(text):
    return " ".join(text.split())


def make_page(help_text, folder):
    """The page of a tool whose --help prints help_text, made as the build makes its pages."""
    help_file = os.path.join(folder, "tool.txt")
    tool = os.path.join(folder, "tool")
    include = os.path.join(folder, "tool.h2m")
    page = os.path.join(folder, "tool.1")
    with open(help_file, "w", encoding="utf-8") as out:
        out.write(help_text)
    with open(tool, "w", encoding="utf-8") as out:
        out.write('#!/bin/sh\ncase "$1" in --help) cat "%s" ;; --version) echo "tool 9.9" ;; esac\n'
                  % help_file)
    os.chmod(tool, 0o755)
    with open(include, "w", encoding="utf-8") as out:
        out.write("[NAME]\ntool \\- a tool\n[EXAMPLES]\ntool\n")
    subprocess.run(["sh", script, tool, include, "Tool 9.9", page], check=True)
    return render(page)


def section_body(rendered, name):
    """The text under a section heading, up to the next heading."""
    match = re.search(r"^%s\n(.*?)(?=^\S|\Z)" % re.escape(name), rendered, re.M | re.S)
    return flat(match.group(1)) if match else None


# (what, help text, section, text that section must hold)
CASES = [
    ("a line starting with a dot is text, not a request",
     "Usage: tool FILE\n\nReads the index of a block, the file ending in\n.tsq beside its data.\n",
     "DESCRIPTION", "the file ending in .tsq beside its data."),
    ("a line starting with an apostrophe is text",
     "Usage: tool FILE\n\nNames may be quoted:\n'Block 1' is one name.\n",
     "DESCRIPTION", "Names may be quoted: 'Block 1' is one name."),
    ("backslashes are kept",
     "Usage: tool FILE\n\nOn Windows C:\\Tanks\\new\\Block-1 is a block.\n",
     "DESCRIPTION", "On Windows C:\\Tanks\\new\\Block-1 is a block."),
    ("option names keep their ASCII hyphens, for copying to a shell",
     "Usage: tool FILE\n\nOptions:\n  --all-blocks   every block\n",
     "OPTIONS", "--all-blocks every block"),
    ("a deeper line goes on with its option",
     "Usage: tool FILE\n\nOptions:\n  --scale F      scale factor,\n                 above 0\n"
     "  --next         more\n",
     "OPTIONS", "--scale F scale factor, above 0 --next more"),
    ("a line of options' paragraph ending in a colon heads them",
     "Usage: tool FILE\n\nOptions:\nStores:\n  --spike CODE   snippet store\n",
     "OPTIONS", "Stores: --spike CODE snippet store"),
    ("an unmatched bracket joins no lines",
     "Usage: tool [--x FILE\n\nFirst [line\nsecond line; third\n",
     "DESCRIPTION", "First [line second line; third"),
    ("every usage line is in the synopsis",
     "Usage: tool FILE\n  or:  tool --restore FOLDER\n\nText.\n",
     "SYNOPSIS", "tool FILE tool --restore FOLDER"),
    ("the exit status has its own section",
     "Usage: tool FILE\n\nOptions:\n  -h   help\n\nExit status: 0 when done,\n1 when not.\n",
     "EXIT STATUS", "0 when done, 1 when not."),
    ("a paragraph after the options goes with them; an indented line in it is kept",
     "Usage: tool FILE\n\nOptions:\n  -h   help\n\nThe run ends with\n  tool: N done\non stderr.\n",
     "OPTIONS", "-h help The run ends with tool: N done on stderr."),
]

with tempfile.TemporaryDirectory() as folder:
    for what, help_text, section, expected in CASES:
        rendered = make_page(help_text, folder)
        body = section_body(rendered, section)
        if body is None or expected not in body:
            failures.append("%s: %s should hold %r, the page reads:\n%s"
                            % (what, section, expected, rendered))


def help_items(help_text):
    """What the page must say: each option with its text, each heading, each paragraph."""
    items = []
    for paragraph in re.split(r"\n\s*\n", help_text.strip("\n")):
        lines = paragraph.split("\n")
        if lines[0] == "Options:":  # the page's OPTIONS heading
            lines = lines[1:]
        if any(line.startswith("  -") for line in lines):
            item = None
            for line in lines:
                if line.startswith("  -") or not line.startswith(" "):
                    if item:
                        items.append(item)
                    item = line
                else:
                    item += " " + line
            items.append(item)
        else:
            text = " ".join(lines)
            text = re.sub(r"^(Usage|Exit status): ", "", text)
            text = re.sub(r" +or: +", " ", text)  # each usage line is one of the synopsis
            items.append(text)
    return [flat(item) for item in items]


for tool, page in tools_and_pages:
    help_text = subprocess.run([tool, "--help"], capture_output=True, check=True,
                               text=True).stdout
    rendered = render(page)
    page_text = flat(rendered)
    name = os.path.basename(tool)
    for item in help_items(help_text):
        if item not in page_text:
            failures.append("%s --help says %r, which its page %s does not" % (name, item, page))
    options = set(re.findall(r"(?m)^  (?:-\w, )?(--?[\w-]+)", help_text))
    in_page = set(re.findall(r"(?m)^ {7}(?:-\w, )?(--?[\w-]+)", rendered))
    if options != in_page:
        failures.append("%s: options in --help %s, in the page's lists %s"
                        % (name, sorted(options), sorted(in_page)))
    headings = re.findall(r"(?m)^([A-Z][A-Z ]+)$", rendered)
    expected = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"]
    if [h for h in headings if h in expected] != expected:
        failures.append("%s: the page's sections are %s" % (name, headings))

for failure in failures:
    print("FAILED: " + failure, file=sys.stderr)
print("%d cases and %d pages checked, %d failures" % (len(CASES), len(tools_and_pages),
                                                       len(failures)))
sys.exit(1 if failures else 0)
