#!/usr/bin/env python3
"""The relink kit of korvath.exe: Korvath's own objects and static libraries exactly as linked
into the program, and the link command as a script that links them again against a static Qt.

Usage: make_relink_kit.py BUILD_FOLDER QT_KIT VERSION NOTES_FILE OUT_FOLDER

BUILD_FOLDER is a Ninja build of the windows preset. The link command is the one Ninja runs for
src/app/korvath.exe; every file it names inside BUILD_FOLDER is copied into OUT_FOLDER/build/
at the same relative place, every file inside QT_KIT becomes "$QT_KIT/...", and the linker's map
(which only feeds the notices) is left out.
"""

import os
import shlex
import shutil
import stat
import subprocess
import sys


def main():
    build, kit, version, notes, out = sys.argv[1:6]
    build, kit = os.path.realpath(build), os.path.realpath(kit)
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", "src/app/korvath.exe"],
                              check=True, capture_output=True, text=True).stdout.splitlines()
    # Ninja's link line: ": && [cd FOLDER && ]COMPILER ... && :", run from the build folder.
    cwd, command = build, None
    for part in commands[-1].split(" && "):
        part = part.strip()
        if part == ":":
            continue
        if part.startswith("cd "):
            cwd = os.path.realpath(os.path.join(cwd, shlex.split(part)[1]))
        elif command is None:
            command = part
        else:
            sys.exit(f"make_relink_kit: more than one command in the link step: {commands[-1]}")
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)

    def kit_path(value):
        """The value as the script spells it, copying Korvath's files into the kit."""
        candidate = os.path.normpath(os.path.join(cwd, value))
        if candidate.startswith(kit + "/") and os.path.exists(candidate):
            return "${QT_KIT}/" + shlex.quote(os.path.relpath(candidate, kit))
        if candidate.startswith(build + "/") and os.path.isfile(candidate):
            rel = os.path.relpath(candidate, build)
            target = os.path.join(out, "build", rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(candidate, target)
            return shlex.quote(os.path.relpath(candidate, cwd))
        return shlex.quote(value)  # a system file, or an output (korvath.exe, its import library)

    tokens = shlex.split(command)
    output = tokens[tokens.index("-o") + 1]
    implib = next((t.split(",", 2)[2] for t in tokens if t.startswith("-Wl,--out-implib,")), "")
    words = []
    for token in tokens:
        if token.startswith("-Wl,-Map="):
            continue
        if token.startswith("-"):
            if os.path.isabs(token.split("=")[-1]) and token.split("=")[-1].startswith(build):
                sys.exit(f"make_relink_kit: a build path inside an option: {token}")
            words.append(shlex.quote(token))
            continue
        words.append(kit_path(token))
    for word in words:
        if build in word or (kit in word and "${QT_KIT}" not in word):
            sys.exit(f"make_relink_kit: a machine's path is left in the command: {word}")

    app = os.path.relpath(cwd, build)
    script = os.path.join(out, "relink.sh")
    with open(script, "w", encoding="utf-8") as f:
        f.write(f"""#!/bin/sh
# Links korvath.exe {version} again: Korvath's own objects and libraries in build/, exactly as
# they went into the released program, against the static Qt kit given as the only argument
# (built by tools/windows/build_qt_kit.sh of Korvath's source, with Qt changed as you wish).
# Needs Debian's mingw-w64 cross compiler (packages g++-mingw-w64-x86-64-posix and
# mingw-w64-x86-64-dev). Writes korvath.exe beside this script.
set -eu
QT_KIT=$(cd "${{1:?usage: relink.sh QT_KIT_FOLDER}}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/build/{app}"
""")
        f.write(" \\\n    ".join(words) + "\n")
        f.write(f'mv {shlex.quote(output)} "$here/korvath.exe"\n')
        if implib:
            f.write(f"rm -f {shlex.quote(implib)}\n")
        f.write('echo "relink.sh: $here/korvath.exe"\n')
    os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    shutil.copyfile(notes, os.path.join(out, "CZYTAJ-README.txt"))


if __name__ == "__main__":
    main()
