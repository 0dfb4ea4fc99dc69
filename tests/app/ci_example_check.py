#!/usr/bin/env python3
"""The CI example of docs/cli.md, run as written.

The problem matcher and the step's command are read from docs/cli.md (the blocks after the
"ci-example" marks); the command runs through bash over a small site in a private registry
made afresh, with the built command first on PATH. Every line it prints must match the
matcher's pattern and name a file, line and column where the file holds that word; the step
fails (exit 1) while a page holds unknown words, passes (exit 0) on clean pages, and fails
(exit 2) on a page that cannot be read.

    ci_example_check.py SCRIVLA BIN CLI_MD WORK
"""
import json
import os
import re
import shutil
import subprocess
import sys

scrivla, bin_folder, cli_md, work = sys.argv[1:5]


def block_after(mark):
    text = open(cli_md, encoding="utf-8").read()
    found = re.search(re.escape(f"<!-- ci-example: {mark} -->") + r"\s*```[a-z]*\n(.*?)```", text, re.S)
    if not found:
        sys.exit(f"{cli_md}: no block after the mark {mark!r}")
    return found.group(1)


matcher = json.loads(block_after("matcher"))["problemMatcher"][0]["pattern"][0]
pattern = re.compile(matcher["regexp"])
commands = [line.strip() for line in block_after("step").splitlines() if line.strip().startswith("scrivla ")]
if len(commands) != 1:
    sys.exit(f"the step should run one scrivla command, not {commands}")
command = commands[0]

shutil.rmtree(work, ignore_errors=True)
for folder in ("registry", "appdata", "site", "site/frames"):
    os.makedirs(os.path.join(work, folder))
env = dict(os.environ, SCRIVLA_REGISTRY_DIR=os.path.join(work, "registry"),
           SCRIVLA_USER_DATA_DIR=os.path.join(work, "appdata"), SCRIVLA_OPEN_COMMAND="none",
           PATH=os.path.dirname(scrivla) + os.pathsep + os.environ.get("PATH", ""))
for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(name, None)


def run(arguments, expected):
    done = subprocess.run(arguments, env=env, cwd=work, capture_output=True, stdin=subprocess.DEVNULL)
    if done.returncode != expected:
        sys.exit(f"{arguments}: exit {done.returncode}, expected {expected}\n{done.stdout!r}\n{done.stderr!r}")
    return done


run([scrivla, "hive", "import", "HKLM", os.path.join(bin_folder, "registry", "machine.reg")], 0)
run([scrivla, "register"], 0)
pages = {
    "site/contact.html": '<html><body>\n<form>\n  <input name="s" value="Recieved it">\n'
                         '  <textarea name="m">one teh\ntwo \u2615 wrold</textarea>\n</form>\n'
                         '<div contenteditable="true">Teh &amp; endd</div>\n'
                         '<iframe src="frames/frame.html"></iframe></body></html>\n',
    "site/frames/frame.html": '<html><body><textarea>a\n  frame thrid</textarea></body></html>\n',
    "site/clean.html": '<html><body><textarea>All good here</textarea></body></html>\n',
}
for name, html in pages.items():
    with open(os.path.join(work, name), "w", encoding="utf-8") as f:
        f.write(html)

done = run(["bash", "-c", command], 1)
words = []
for line in done.stdout.decode("utf-8").splitlines():
    found = pattern.match(line)
    if not found:
        sys.exit(f"{line!r} does not match the matcher's pattern {matcher['regexp']!r}")
    path, number, column, word = (found.group(matcher[key]) for key in ("file", "line", "column", "code"))
    with open(os.path.join(work, path), encoding="utf-8") as f:
        text = f.read().split("\n")[int(number) - 1]
    if text[int(column) - 1:].find(word) != 0:
        sys.exit(f"{line!r}: line {number} of {path} is {text!r}, without the word at column {column}")
    words.append((path, word))
wanted = [("site/contact.html", "Recieved"), ("site/contact.html", "teh"), ("site/contact.html", "wrold"),
          ("site/contact.html", "Teh"), ("site/contact.html", "endd"), ("site/frames/frame.html", "thrid")]
if sorted(words) != sorted(wanted):
    sys.exit(f"the words found are {words}, not {wanted}")

os.remove(os.path.join(work, "site", "contact.html"))
done = run(["bash", "-c", command], 0)
if done.stdout:
    sys.exit(f"clean pages gave {done.stdout!r}")
with open(os.path.join(work, "site", "broken.html"), "wb") as f:
    f.write(b"\0binary")
run(["bash", "-c", command], 2)
print(f"{len(words)} findings matched")
