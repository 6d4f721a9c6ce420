#!/usr/bin/env python3
"""What a portable folder holds from other authors: THIRD-PARTY-NOTICES.txt and licenses/ in the
folder, and the same list as JSON for the release's bill of materials.

  components.py linux   VERSION ROOT COMPONENTS_JSON BUNDLED_SOURCE...
  components.py windows VERSION ROOT COMPONENTS_JSON LINK_MAP QT_KIT

linux: every library and plugin in ROOT/lib and ROOT/plugins and every BUNDLED_SOURCE (a system
file copied into the folder by its original path) is traced to its Debian package.
windows: korvath.exe is one file; the linker's map tells which archive members and objects went
into it. Members of the static Qt kit are Qt's, with the third-party code that the kit's
inventory (from Qt's qt_attribution.json files) finds in them; everything else the linker took
from the system is traced to its Debian package. Qt's translation is traced like on Linux.
"""

import json
import os
import re
import subprocess
import sys

# Licences of the Debian source packages whose files can end up in a folder, as SPDX expressions.
# A package missing here stops the build: its licence has to be looked at and added.
DEBIAN_LICENSES = {
    "double-conversion": "BSD-3-Clause",
    "gcc-12": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "gcc-14": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "gcc-mingw-w64": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "icu": "ICU",
    "libb2": "CC0-1.0",
    "libice": "MIT-open-group",
    "libsm": "MIT-open-group",
    "libxcb": "X11",
    "libxkbcommon": "MIT",
    "md4c": "MIT",
    "mingw-w64": "ZPL-2.1 AND MIT AND BSD-3-Clause AND LicenseRef-public-domain",
    "pcre2": "BSD-3-Clause WITH PCRE2-exception",
    "qt6-base": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only",
    "qt6-translations": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only",
    "wine": "LGPL-2.1-or-later",
    "xcb-util": "MIT",
    "xcb-util-cursor": "MIT",
    "xcb-util-image": "MIT",
    "xcb-util-keysyms": "MIT",
    "xcb-util-renderutil": "MIT",
    "xcb-util-wm": "MIT",
}
QT_LICENSE = DEBIAN_LICENSES["qt6-base"]
CRLF = "\r\n"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def owning_packages(paths):
    """The Debian binary package that installed each file, by name (*/name) or full path, in one
    look through dpkg's file lists."""
    found = subprocess.run(["dpkg-query", "-S", *sorted(set(paths))], capture_output=True,
                           text=True).stdout
    owners = {}
    for line in found.splitlines():
        m = re.match(r"^([^:,]+)(?::[a-z0-9]+)?: (.+)$", line)
        if m:
            owners.setdefault(m.group(2), m.group(1))
    result = {}
    for path in paths:
        name = path[2:] if path.startswith("*/") else None
        match = sorted(p for p, _ in owners.items()
                       if (name and p.endswith("/" + name)) or p == path
                       or p == os.path.realpath(path))
        if not match:
            sys.exit(f"components: no Debian package owns {path}")
        result[path] = owners[match[0]]
    return result


def package_facts(package):
    name, source, version, arch = run(
        "dpkg-query", "-W", "-f=${Package}\t${source:Package}\t${Version}\t${Architecture}",
        package).split("\t")
    if source not in DEBIAN_LICENSES:
        sys.exit(f"components: the licence of Debian source package {source} ({package}) is not "
                 "in packaging/components.py")
    return {"package": name, "source": source, "version": version, "arch": arch,
            "license": DEBIAN_LICENSES[source]}


class Notices:
    """Licence texts copied into ROOT/licenses, and the lines of THIRD-PARTY-NOTICES.txt."""

    def __init__(self, root):
        self.root = root
        self.common = set()
        os.makedirs(os.path.join(root, "licenses"), exist_ok=True)

    def copy_debian_copyright(self, package):
        path = f"/usr/share/doc/{package}/copyright"
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        self.common |= set(re.findall(r"/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]",
                                      text))
        return self.write(f"{package}.txt", text)

    def write(self, name, text):
        with open(os.path.join(self.root, "licenses", name), "w", encoding="utf-8") as f:
            f.write(text)
        return f"licenses/{name}"

    def common_lines(self):
        lines = []
        for path in sorted(p for p in self.common if os.path.isfile(p)):
            with open(path, encoding="utf-8", errors="replace") as f:
                os.makedirs(os.path.join(self.root, "licenses", "common"), exist_ok=True)
                shown = self.write(f"common/{os.path.basename(path)}.txt", f.read())
            lines.append(f"  {path}: {shown}")
        if lines:
            lines.insert(0, "")
            lines.insert(1, "Teksty licencji, do których odsyłają powyższe pliki:")
        return lines


def debian_components(notices, files_by_package):
    """One component and one notice per Debian package, with the folder's files it gave."""
    components, lines = [], []
    for package in sorted(files_by_package):
        facts = package_facts(package)
        text = notices.copy_debian_copyright(package)
        files = sorted(set(files_by_package[package]))
        components.append(dict(facts, name=package, files=files, license_text=text,
                               download=f"Debian source package {facts['source']} "
                                        f"{facts['version']}"))
        lines += ["", f"{package} (pakiet źródłowy {facts['source']} {facts['version']})",
                  f"  pliki: {', '.join(files)}", f"  licencja: {text}"]
    return components, lines


def linux(version, root, bundled):
    shown_by_pattern = {}
    for folder in ("lib", "plugins"):
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                path = os.path.join(base, name)
                if not os.path.islink(path):
                    shown_by_pattern.setdefault(f"*/{name}", []).append(os.path.relpath(path, root))
    for source in bundled:
        name = os.path.basename(source)
        shown_by_pattern.setdefault(source, []).extend(
            os.path.relpath(os.path.join(b, n), root) for b, _, ns in os.walk(root)
            for n in ns if n == name)
    owners = owning_packages(list(shown_by_pattern))
    files_by_package = {}
    for pattern, shown in shown_by_pattern.items():
        files_by_package.setdefault(owners[pattern], []).extend(shown)
    notices = Notices(root)
    components, lines = debian_components(notices, files_by_package)
    head = [
        "Korvath: oprogramowanie innych autorów dołączone do programu",
        "",
        "Ten folder zawiera biblioteki, czcionkę i tłumaczenia innych autorów, rozpowszechniane na",
        "ich własnych licencjach. Poniżej: każdy pakiet Debiana, z którego pochodzą dołączone pliki,",
        "jego pakiet źródłowy i wersja (w nich jest kod źródłowy; pakiety źródłowe Debiana są",
        "dostępne w jego archiwum pod tą nazwą i wersją) oraz plik z prawami autorskimi i licencją",
        "w folderze licenses/. Teksty licencji są w oryginalnym brzmieniu, po angielsku.",
        "",
        "Biblioteki Qt leżą w folderze lib/ jako osobne pliki: można je zastąpić własną, zgodną",
        "wersją Qt 6 (GNU LGPL 3). Wydanie, z którego pochodzi to archiwum, zawiera obok niego",
        "kod źródłowy Qt w tej samej wersji (pliki qt6-base_*: pakiet źródłowy Debiana) oraz kod",
        f"źródłowy programu (korvath-{version}-source.tar.gz).",
    ]
    return components, head + lines + notices.common_lines()


def parse_map(path):
    """Archive members and plain objects that the linker put into the program."""
    members, objects = set(), set()
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Only the list of included archive members has "archive(member)" at the start of a line.
    for m in re.finditer(r"^(\S.*\.a)\((.+)\)$", text, re.M):
        members.add((os.path.normpath(m.group(1)), m.group(2)))
    for m in re.finditer(r"^LOAD (.+\.(?:o|obj))$", text, re.M):
        objects.add(os.path.normpath(m.group(1)))
    return members, objects


def windows(version, root, link_map, kit):
    kit = os.path.realpath(kit)
    with open(os.path.join(kit, "korvath", "inventory.json"), encoding="utf-8") as f:
        inventory = json.load(f)
    qt_version = re.search(r"Debian's qt6-base (\S+) source",
                           open(os.path.join(kit, "korvath", "build.txt")).read()).group(1)
    members, objects = parse_map(link_map)
    build = os.path.dirname(os.path.realpath(link_map))
    qt_parts, third_party, system_files = set(), set(), set()
    for archive, member in members:
        real = os.path.realpath(os.path.join(build, archive))
        if real.startswith(kit + "/"):
            rel = os.path.relpath(real, kit)
            qt_parts.add(os.path.basename(rel))
            third_party |= set(inventory["archives"].get(rel, {}).get(member, []))
        elif real.startswith("/usr/"):
            system_files.add(real)
    for obj in objects:
        real = os.path.realpath(os.path.join(build, obj))
        if real.startswith(kit + "/"):
            rel = os.path.relpath(real, kit)
            qt_parts.add(rel.split("objects-Release/")[1].split("/")[0]
                         if "objects-Release/" in rel else rel)
            third_party |= set(inventory["objects"].get(rel, []))
        elif real.startswith("/usr/"):
            system_files.add(real)

    notices = Notices(root)
    # Qt's Debian copyright, from the package of the host's Qt Core (built from the same
    # qt6-base source as the kit), whose name differs between Debian releases.
    core = "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6"
    qt_text = notices.copy_debian_copyright(owning_packages([core])[core])
    qt_source = f"qt6-base_{qt_version}"
    components = [{
        "name": "Qt", "version": qt_version, "license": QT_LICENSE, "license_text": qt_text,
        "files": ["korvath.exe"], "parts": sorted(qt_parts), "source": "qt6-base",
        "download": f"Debian source package qt6-base {qt_version} (files {qt_source}* of this "
                    "release)"}]
    lines = [
        "",
        f"Qt {qt_version.split('+')[0]} (pakiet źródłowy Debiana qt6-base {qt_version}), "
        "dołączony statycznie do korvath.exe",
        f"  części: {', '.join(sorted(qt_parts))}",
        f"  licencja: GNU LGPL 3 (albo GPL 2 lub 3), {qt_text}",
    ]
    for entry_id in sorted(third_party):
        e = inventory["entries"][entry_id]
        text = notices.write(f"qt-{entry_id}.txt",
                             open(os.path.join(kit, "korvath", e["LicenseText"]),
                                  encoding="utf-8", errors="replace").read()) \
            if e.get("LicenseText") else qt_text
        components.append({
            "name": e["Name"], "version": e.get("Version", ""),
            "license": e.get("LicenseId") or ("LicenseRef-public-domain"
                                              if e.get("License") == "Public Domain" else ""),
            "license_text": text, "files": ["korvath.exe"], "source": "qt6-base",
            "copyright": e.get("Copyright", ""), "homepage": e.get("Homepage", ""),
            "download": f"bundled in Debian source package qt6-base {qt_version} "
                        f"(files {qt_source}* of this release)"})
        shown_version = f" {e['Version']}" if e.get("Version") else ""
        lines += [f"  - {e['Name']}{shown_version}: {e.get('License', '')}, {text}"]
    shown_by_pattern = {path: ["korvath.exe"] for path in system_files}
    for base, _, names in os.walk(os.path.join(root, "translations")):
        for name in names:
            shown_by_pattern[f"*/{name}"] = [os.path.relpath(os.path.join(base, name), root)]
    owners = owning_packages(list(shown_by_pattern))
    files_by_package = {}
    for pattern, shown in shown_by_pattern.items():
        files_by_package.setdefault(owners[pattern], []).extend(shown)
    debian, debian_lines = debian_components(notices, files_by_package)
    head = [
        "Korvath: oprogramowanie innych autorów dołączone do programu",
        "",
        "Program korvath.exe zawiera statycznie dołączone biblioteki innych autorów,",
        "rozpowszechniane na ich własnych licencjach: bibliotekę Qt razem z kodem innych autorów,",
        "który Qt zawiera (wymieniony pod Qt według plików qt_attribution.json z kodu Qt),",
        "środowisko uruchomieniowe GCC i mingw-w64. Teksty licencji są w folderze licenses/, w",
        "oryginalnym brzmieniu, po angielsku.",
        "",
        "Kod źródłowy: Qt jest na licencji GNU LGPL 3. Wydanie, z którego pochodzi to archiwum,",
        f"zawiera obok niego dokładny kod źródłowy Qt, z którego zbudowano program ({qt_source}.dsc",
        "i archiwa .orig i .debian, wraz z opisem konfiguracji i listą poprawek), kod źródłowy",
        f"programu (korvath-{version}-source.tar.gz) i zestaw do ponownej konsolidacji",
        f"(korvath-{version}-win64-relink.zip), którym można zbudować korvath.exe z własną, zmienioną",
        "wersją Qt (LGPL 3, sekcja 4(d)(0)). Kod pozostałych bibliotek jest w pakietach źródłowych",
        "Debiana o podanych nazwach i wersjach.",
    ]
    return components + debian, head + lines + debian_lines + notices.common_lines()


def main():
    mode, version, root, out_json = sys.argv[1:5]
    if mode == "linux":
        components, lines = linux(version, root, sys.argv[5:])
    else:
        components, lines = windows(version, root, sys.argv[5], sys.argv[6])
    with open(os.path.join(root, "THIRD-PARTY-NOTICES.txt"), "w", encoding="utf-8",
              newline="") as f:
        f.write(CRLF.join(lines) + CRLF)
    with open(out_json, "w", encoding="utf-8") as f:
        json.dump({"system": mode, "components": components}, f, indent=1, sort_keys=True,
                  ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
