#!/usr/bin/env python3
"""Which of Qt's attributed third-party code went into which object of the static Qt kit.

Usage: qt_kit_inventory.py QTBASE_SOURCE BUILD_FOLDER OUTPUT_JSON

Reads every qt_attribution.json of the source, the build's build.ninja (which object belongs to
which target and archive, which generated source comes from which inputs) and ninja's dependency
log (which files each object was compiled from, headers included). Writes one JSON file:

  entries   attribution Id -> its fields (name, version, licence, copyright, homepage) and the
            name of its licence text, copied beside the JSON into licenses/
  archives  archive path in the kit (lib/libQt6Gui.a) -> member name -> attribution Ids
  objects   object file path in the kit (lib/objects-Release/...) -> attribution Ids

A release reads which archive members the linker took (its map file) and so names exactly the
third-party code inside the program.
"""

import functools
import json
import os
import re
import subprocess
import sys


def split_ninja(text):
    """Joins continued lines and yields the words of each 'build' statement."""
    text = re.sub(r"\$\n\s*", "", text)
    for line in text.splitlines():
        if not line.startswith("build "):
            continue
        words, word, i = [], "", 6
        while i < len(line):
            c = line[i]
            if c == "$" and i + 1 < len(line):
                word += line[i + 1]
                i += 2
                continue
            if c == " ":
                if word:
                    words.append(word)
                word = ""
            else:
                word += c
            i += 1
        if word:
            words.append(word)
        yield words


def parse_edge(words):
    """Outputs, rule, explicit and implicit inputs of one build statement."""
    colon = next(i for i, w in enumerate(words) if w.endswith(":"))
    outputs = [w for w in words[:colon] + [words[colon][:-1]] if w and w != "|"]
    rule = words[colon + 1]
    inputs, implicit, mode = [], [], "explicit"
    for w in words[colon + 2:]:
        if w == "|":
            mode = "implicit"
        elif w == "||":
            mode = "order"
        elif mode == "explicit":
            inputs.append(w)
        elif mode == "implicit":
            implicit.append(w)
    return outputs, rule, inputs, implicit


def as_list(value):
    """A field that is one string or, in newer Qt, a list of them, as a list."""
    return value if isinstance(value, list) else [value] if value else []


def as_text(value, separator):
    """A field that newer Qt may give as a list, as the one string older Qt gives."""
    return separator.join(as_list(value)) if isinstance(value, list) else value


def load_attributions(source):
    """Every attribution entry with the source files it covers (paths relative to source)."""
    entries = {}
    for root, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", "examples", "debian", ".pc"))
        if "qt_attribution.json" not in files:
            continue
        with open(os.path.join(root, "qt_attribution.json"), encoding="utf-8") as f:
            data = json.loads(f.read(), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            base = os.path.normpath(os.path.join(root, entry.get("Path", ".")))
            covered = []
            tokens = [t for f in as_list(entry.get("Files")) for t in re.split(r"[\s,]+", f)]
            for token in tokens:
                path = os.path.normpath(os.path.join(base, token)) if token else ""
                if token and os.path.isfile(path):
                    covered.append(os.path.relpath(path, source))
            entry_id = entry.get("Id") or os.path.relpath(root, source)
            entries[entry_id] = {
                "entry": entry,
                "folder": root,
                "files": covered,
                "prefix": None if covered else os.path.relpath(base, source),
            }
    return entries


def main():
    source, build, output = (os.path.abspath(a) for a in sys.argv[1:4])
    entries = load_attributions(source)

    @functools.lru_cache(maxsize=None)
    def entry_ids(path):
        """Ids of the entries that cover one file (absolute path)."""
        if not path.startswith(source + "/"):
            return set()
        rel = os.path.relpath(path, source)
        is_header = os.path.splitext(rel)[1] in (".h", ".hh", ".hpp", ".hxx", ".inc")
        found = set()
        for entry_id, e in entries.items():
            if rel in e["files"]:
                found.add(entry_id)
            elif e["prefix"] is not None and not is_header and (
                    rel == e["prefix"] or rel.startswith(e["prefix"].rstrip("/") + "/")):
                # A folder's code went in when one of its sources was compiled (or included as
                # a source); its headers alone are included all over the module.
                found.add(entry_id)
        return frozenset(found)

    with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
        edges = [parse_edge(w) for w in split_ninja(f.read())]
    producer = {}
    object_target = {}
    archives = {}
    compile_rule = re.compile(r"^(?:C|CXX|RC|ASM)_COMPILER__(.+?)(?:_unscanned)?_Release$")
    archive_rule = re.compile(r"^(?:C|CXX)_STATIC_LIBRARY_LINKER__(.+)_Release$")
    for outputs, rule, inputs, implicit in edges:
        for out in outputs:
            producer[out] = inputs + implicit
        m = compile_rule.match(rule)
        if m:
            object_target[outputs[0]] = (m.group(1), inputs)
        elif archive_rule.match(rule):
            archives[outputs[0]] = inputs

    def absolute(path):
        return os.path.normpath(path if os.path.isabs(path) else os.path.join(build, path))

    def covered_by_inputs(path, depth=0):
        """Attribution Ids of a file and, for a generated one, of what it was made from."""
        found = set(entry_ids(absolute(path)))
        rel = os.path.relpath(absolute(path), build)
        if depth < 4 and rel in producer:
            for p in producer[rel]:
                found |= covered_by_inputs(p, depth + 1)
        return found

    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    object_ids = {}
    current = None
    for line in deps.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
            object_ids[current] = set()
        elif line.strip() and current is not None:
            object_ids[current] |= entry_ids(os.path.normpath(line.strip()))
    for obj, (_, inputs) in object_target.items():
        ids = object_ids.setdefault(obj, set())
        for p in inputs:
            ids |= covered_by_inputs(p)

    result = {"entries": {}, "archives": {}, "objects": {}}
    used = set()
    for archive, members in sorted(archives.items()):
        table = {}
        for obj in members:
            ids = sorted(object_ids.get(obj, ()))
            if ids:
                name = os.path.basename(obj)
                table[name] = sorted(set(table.get(name, [])) | set(ids))
                used |= set(ids)
        result["archives"][archive] = table
    # Object libraries are installed as lib/objects-Release/<target>/<path inside the .dir>.
    for obj, (target, _) in sorted(object_target.items()):
        m = re.search(r"CMakeFiles/[^/]+\.dir/(.+)$", obj)
        in_archive = any(obj in members for members in archives.values())
        ids = sorted(object_ids.get(obj, ()))
        if m and not in_archive and ids and obj.endswith(".obj"):
            result["objects"][f"lib/objects-Release/{target}/{m.group(1)}"] = ids
            used |= set(ids)

    licenses = os.path.join(os.path.dirname(output), "licenses")
    os.makedirs(licenses, exist_ok=True)
    for entry_id in sorted(used):
        e = entries[entry_id]["entry"]
        fields = {k: as_text(e.get(k, ""), "\n" if k == "Copyright" else " ")
                  for k in ("Name", "Version", "LicenseId", "License", "Copyright", "Homepage",
                            "DownloadLocation")}
        # One licence file (LicenseFile) or, in newer Qt, several (LicenseFiles): one text.
        license_files = as_list(e.get("LicenseFile")) + as_list(e.get("LicenseFiles"))
        if license_files:
            name = f"{entry_id}.txt"
            with open(os.path.join(licenses, name), "wb") as out:
                for i, license_file in enumerate(license_files):
                    with open(os.path.join(entries[entry_id]["folder"], license_file), "rb") as f:
                        out.write((b"\n" if i else b"") + f.read())
            fields["LicenseText"] = f"licenses/{name}"
        result["entries"][entry_id] = fields
    with open(output, "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1, sort_keys=True, ensure_ascii=False)
        f.write("\n")
    print(f"qt_kit_inventory: {len(used)} attributed components in "
          f"{sum(len(t) for t in result['archives'].values()) + len(result['objects'])} objects")


if __name__ == "__main__":
    main()
