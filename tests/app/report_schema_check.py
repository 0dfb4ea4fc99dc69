#!/usr/bin/env python3
"""The JSON report of the built command against docs/report.schema.json.

A page with a frame, an inline frame held in srcdoc, an editing control, an editable division
and non-ASCII text is checked with --format json in a private registry made afresh; every
line must be one JSON object that the schema accepts, and the records must cover each kind of
document and field the page holds.

    report_schema_check.py SCRIVLA BIN SCHEMA WORK
"""
import json
import os
import shutil
import subprocess
import sys

import jsonschema

scrivla, bin_folder, schema_path, work = sys.argv[1:5]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "registry"))
os.makedirs(os.path.join(work, "appdata"))
env = dict(os.environ, SCRIVLA_REGISTRY_DIR=os.path.join(work, "registry"),
           SCRIVLA_USER_DATA_DIR=os.path.join(work, "appdata"), SCRIVLA_OPEN_COMMAND="none")
for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(name, None)


def run(*arguments, expected=0):
    done = subprocess.run([scrivla, *arguments], env=env, capture_output=True, stdin=subprocess.DEVNULL)
    if done.returncode != expected:
        sys.exit(f"{arguments}: exit {done.returncode}, expected {expected}\n{done.stdout!r}\n{done.stderr!r}")
    return done


run("hive", "import", "HKLM", os.path.join(bin_folder, "registry", "machine.reg"))
run("register")
with open(os.path.join(work, "frame.html"), "w", encoding="utf-8") as f:
    f.write('<html><body><textarea id="f: 1">Ünïcode ☕ tset\nsecnod</textarea></body></html>\n')
page = os.path.join(work, "page.html")
with open(page, "w", encoding="utf-8") as f:
    f.write('<html><body><iframe src="frame.html"></iframe>'
            '<iframe srcdoc="&lt;input value=&quot;wrold&quot;&gt;"></iframe>'
            '<input name="s" value="Recieved 𝒳 it">'
            '<div id="d" contenteditable="true">Teh end</div>'
            '<object type="application/x-scrivla-editor"><param name="DocumentHTML" '
            'value="&lt;p&gt;Editor thrid&lt;/p&gt;"></object></body></html>\n')

schema = json.load(open(schema_path, encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
done = run("check", "--format", "json", "--fail-on-words", page, expected=1)
lines = done.stdout.decode("utf-8").splitlines()
if not lines:
    sys.exit("no records")
records = []
for line in lines:
    record = json.loads(line)
    errors = sorted(validator.iter_errors(record), key=str)
    if errors:
        sys.exit(f"{line}: {errors[0].message}")
    if json.loads(json.dumps(record, ensure_ascii=False)) != record:
        sys.exit(f"{line}: does not read back as written")
    records.append(record)
seen = {(r["document"].replace(page, "PAGE"), r["field"], r["word"]) for r in records}
for wanted in [("PAGE frame 1", 'textarea#"f: 1"', "tset"), ("PAGE frame 1", 'textarea#"f: 1"', "secnod"),
               ("PAGE frame 2", "input", "wrold"), ("PAGE", "input[name=s]", "Recieved"),
               ("PAGE", "div#d", "Teh"), ("PAGE editor 1", "body", "thrid")]:
    if wanted not in seen:
        sys.exit(f"no record {wanted} among {sorted(seen)}")
# A word of a file names its place there; one of a srcdoc or an editing control has none.
for record in records:
    has_file = "file" in record
    if has_file != (record["document"] in (page, page + " frame 1")) and record["field"] != "body":
        sys.exit(f"{record}: a place in a file is {'given' if has_file else 'missing'}")
    if has_file:
        with open(record["file"], encoding="utf-8") as f:
            line = f.read().split("\n")[record["file_line"] - 1]
        if line[record["file_column"] - 1:].find(record["word"]) != 0:
            sys.exit(f"{record}: the file's line {line!r} does not hold the word at that column")
if b"unknown words reported" not in done.stderr:
    sys.exit(f"the summary is not on standard error: {done.stderr!r}")
print(f"{len(records)} records valid")
