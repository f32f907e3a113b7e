"""What the Linux package installs for the desktop: launcher entries that desktop-file-validate
passes, AppStream descriptions that appstreamcli passes, whose newest release is the project's
version and CHANGELOG.md's newest heading, icons of the size their names say, and a Debian
changelog made from CHANGELOG.md that dpkg reads with the right day of the week.

Exits 77 (skipped) when a validator is not installed, except on a CI machine (CI set), where it
fails.

usage: desktop_metadata.py SOURCE_DIR PROJECT_VERSION CMAKE
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

source, version, cmake = sys.argv[1:4]
tools = ["desktop-file-validate", "appstreamcli", "dpkg-parsechangelog"]
missing = [tool for tool in tools if shutil.which(tool) is None]
if missing:
    if "CI" in os.environ:
        print("%s not installed; on a CI machine (CI is set) they must run: scripts/deps.sh test"
              % ", ".join(missing), file=sys.stderr)
        sys.exit(1)
    print("%s not installed: skipped" % ", ".join(missing))
    sys.exit(77)

failures = []
linux = os.path.join(source, "resources", "linux")


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


# Launcher entries: valid, each named by the id of an AppStream description that launches it.
entries = sorted(glob.glob(os.path.join(linux, "*.desktop")))
metainfos = sorted(glob.glob(os.path.join(linux, "*.metainfo.xml")))
if len(entries) != 2 or len(metainfos) != 2:
    failures.append("two launcher entries and two descriptions expected, found %s and %s"
                    % (entries, metainfos))
for entry in entries:
    status, output = run(["desktop-file-validate", entry])
    if status != 0 or output.strip():
        failures.append("desktop-file-validate %s: %s" % (entry, output))
    with open(entry, encoding="utf-8") as text:
        fields = dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)
    if fields.get("Icon") != "vorlend" or fields.get("Exec") not in ("vorlend", "brindle"):
        failures.append("%s: Exec %s, Icon %s" % (entry, fields.get("Exec"), fields.get("Icon")))

newest_change = None
with open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8") as changelog:
    for line in changelog:
        match = re.match(r"## (\S+) \((\d{4}-\d\d-\d\d)\)$", line)
        if match:
            newest_change = match.groups()
            break
if newest_change is None or newest_change[0] != version:
    failures.append("CHANGELOG.md's newest version is %s, the project's %s"
                    % (newest_change, version))

for metainfo in metainfos:
    status, output = run(["appstreamcli", "validate", "--no-net", metainfo])
    if status != 0:
        failures.append("appstreamcli validate %s: %s" % (metainfo, output))
    component = ElementTree.parse(metainfo).getroot()
    component_id = component.findtext("id")
    if os.path.basename(metainfo) != component_id + ".metainfo.xml":
        failures.append("%s is not named by its id %s" % (metainfo, component_id))
    launchable = component.findtext("launchable")
    if not os.path.exists(os.path.join(linux, launchable or "")):
        failures.append("%s launches %s, which is not among the entries" % (metainfo, launchable))
    release = component.find("releases/release")
    newest = (release.get("version"), release.get("date")) if release is not None else None
    if newest != newest_change:
        failures.append("%s: newest release %s, CHANGELOG.md's %s"
                        % (metainfo, newest, newest_change))

# Icons: a PNG for each hicolor size, of that size, and the SVG they are drawn from.
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    path = os.path.join(linux, "icons", "vorlend-%d.png" % size)
    try:
        with open(path, "rb") as png:
            header = png.read(24)
        width, height = struct.unpack(">II", header[16:24])
        if header[:8] != b"\x89PNG\r\n\x1a\n" or (width, height) != (size, size):
            failures.append("%s is %dx%d" % (path, width, height))
    except OSError as error:
        failures.append("%s: %s" % (path, error))
ElementTree.parse(os.path.join(linux, "icons", "vorlend.svg"))

# The Debian changelog: entries newest first, each dated with its own day of the week.
# (CHANGELOG.md headings, the entries dpkg should read back)
CHANGELOGS = [
    ("## 2.1.0 (2026-12-17)\n\n- New.\n\n## 2.0.0 (2024-02-29)\n\n- Leap day,\n  two lines.\n",
     [("2.1.0", "Thu, 17 Dec 2026"), ("2.0.0", "Thu, 29 Feb 2024")]),
    ("# Changelog\n\n## 1.0.1 (2000-01-01)\n\n- A Saturday.\n## 1.0.0 (2026-03-01)\n\n- Sunday.\n",
     [("1.0.1", "Sat, 1 Jan 2000"), ("1.0.0", "Sun, 1 Mar 2026")]),
]
with tempfile.TemporaryDirectory() as folder:
    cases = CHANGELOGS + [(open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8").read(),
                           [(version, None)])]
    for markdown, expected in cases:
        with open(os.path.join(folder, "CHANGELOG.md"), "w", encoding="utf-8") as out:
            out.write(markdown)
        output_file = os.path.join(folder, "changelog")
        subprocess.run([cmake, "-DINPUT=" + os.path.join(folder, "CHANGELOG.md"),
                        "-DPACKAGE=vorlend", "-DMAINTAINER=Someone <someone@example.org>",
                        "-DOUTPUT=" + output_file, "-P",
                        os.path.join(source, "cmake", "DebianChangelog.cmake")], check=True)
        status, output = run(["dpkg-parsechangelog", "-l", output_file, "--all", "-S", "Version"])
        versions = output.split()
        status_dates, dates = run(["dpkg-parsechangelog", "-l", output_file, "--all",
                                   "-S", "Date"])
        read_back = list(zip(versions, [d.rsplit(" ", 2)[0] for d in dates.strip().split("\n")]))
        wanted = [(v, d if d else got[1]) for (v, d), got in zip(expected, read_back)]
        if status or status_dates or read_back[:len(expected)] != wanted:
            failures.append("changelog from %r read back as %s:\n%s"
                            % (markdown[:40], read_back, open(output_file).read()))
        with open(output_file, encoding="utf-8") as text:
            long_lines = [line for line in text if len(line.rstrip("\n")) > 80]
        if long_lines:
            failures.append("changelog lines over 80 characters: %s" % long_lines)

for failure in failures:
    print("FAILED: " + failure, file=sys.stderr)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
