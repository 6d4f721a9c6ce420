#!/usr/bin/env python3
"""The release's bill of materials as an SPDX 2.3 JSON document.

Usage: make_spdx.py VERSION COMMIT EPOCH DIST COMPONENTS_JSON...

Every file of DIST is a package with its SHA-256; each archive of the program CONTAINS Korvath
and the components listed in the COMPONENTS_JSON written when its folder was installed
(packaging/components.py); the source archive CONTAINS Korvath; the Qt source files are what the
Windows program's Qt was GENERATED_FROM.
"""

import hashlib
import json
import os
import re
import sys
import time

KORVATH_COPYRIGHT = "Copyright (c) 2026 Quillmark Lunnvik"
# Deprecated or loosely written identifiers in Qt's attribution files, as SPDX spells them.
LICENSE_WORDS = {"GPL-2.0": "GPL-2.0-only", "GPL-3.0": "GPL-3.0-only",
                 "LGPL-2.1": "LGPL-2.1-only", "LGPL-3.0": "LGPL-3.0-only"}
# Names in Qt's attribution files that SPDX has no identifier for.
LICENSE_REFS = {"ICC License": "LicenseRef-ICC"}
EXTRACTED = {
    "LicenseRef-ICC": "International Color Consortium License (the sRGB profile inside Qt); the "
                      "text is licenses/qt-icc-sRGB-color-profile.txt in the Windows archive.",
}
PUBLIC_DOMAIN = ("LicenseRef-public-domain",
                 "Parts of this component are in the public domain: their authors waived "
                 "copyright; see the component's copyright file in licenses/.")


def spdx_id(*parts):
    return "SPDXRef-" + "-".join(re.sub(r"[^A-Za-z0-9.]+", "-", p).strip("-") for p in parts)


def license_expression(text):
    if not text:
        return "NOASSERTION"
    for name, ref in LICENSE_REFS.items():
        text = text.replace(name, ref)
    words = re.split(r"(\s+|\(|\))", text)
    out = []
    for w in words:
        upper = w.upper()
        if upper in ("OR", "AND", "WITH"):
            out.append(upper)
        else:
            out.append(LICENSE_WORDS.get(w, w))
    return "".join(out)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def main():
    version, commit, epoch, dist = sys.argv[1:5]
    created = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(epoch)))
    packages, relationships = [], []
    korvath = {
        "SPDXID": "SPDXRef-Korvath", "name": "Korvath", "versionInfo": version,
        "supplier": "Organization: Quillmark Lunnvik", "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False, "licenseConcluded": "MIT", "licenseDeclared": "MIT",
        "copyrightText": KORVATH_COPYRIGHT,
        "sourceInfo": f"korvath-{version}-source.tar.gz of this release, commit {commit}",
    }
    packages.append(korvath)
    files = sorted(f for f in os.listdir(dist)
                   if f not in ("SHA256SUMS",) and not f.endswith(".spdx.json"))
    archive_ids = {}
    for name in files:
        pid = spdx_id("File", name)
        archive_ids[name] = pid
        packages.append({
            "SPDXID": pid, "name": name, "packageFileName": name, "versionInfo": version,
            "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
            "licenseConcluded": "NOASSERTION", "licenseDeclared": "NOASSERTION",
            "copyrightText": "NOASSERTION",
            "checksums": [{"algorithm": "SHA256", "checksumValue": sha256(os.path.join(dist, name))}],
        })
        relationships.append({"spdxElementId": "SPDXRef-DOCUMENT",
                              "relationshipType": "DESCRIBES", "relatedSpdxElement": pid})
    source = f"korvath-{version}-source.tar.gz"
    relationships.append({"spdxElementId": archive_ids[source], "relationshipType": "CONTAINS",
                          "relatedSpdxElement": "SPDXRef-Korvath"})

    refs = set()
    used_ids = set()
    for path in sys.argv[5:]:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        system = data["system"]
        archive = next(n for n in files if n.endswith("-Linux.tar.gz" if system == "linux"
                                                      else "-win64.zip"))
        relationships.append({"spdxElementId": archive_ids[archive],
                              "relationshipType": "CONTAINS", "relatedSpdxElement": "SPDXRef-Korvath"})
        for c in data["components"]:
            pid = spdx_id(system, c["name"])
            while pid in used_ids:
                pid += "-again"
            used_ids.add(pid)
            expression = license_expression(c.get("license", ""))
            refs |= set(re.findall(r"LicenseRef-[A-Za-z0-9.-]+", expression))
            package = {
                "SPDXID": pid, "name": c["name"], "versionInfo": c.get("version") or "NOASSERTION",
                "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
                "licenseConcluded": "NOASSERTION", "licenseDeclared": expression,
                "copyrightText": c.get("copyright") or "NOASSERTION",
                "sourceInfo": c["download"],
                "comment": f"In {archive}: {', '.join(c['files'])}"
                           + (f"; parts: {', '.join(c['parts'])}" if c.get("parts") else "")
                           + f"; licence text in the archive: {c['license_text']}",
            }
            if c.get("package"):
                package["supplier"] = "Organization: Debian"
                package["externalRefs"] = [{
                    "referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                    "referenceLocator": f"pkg:deb/debian/{c['package']}@{c['version']}"
                                        f"?arch={c['arch']}"}]
            if str(c.get("homepage", "")).startswith("http"):
                package["homepage"] = c["homepage"]
            packages.append(package)
            relationships.append({"spdxElementId": archive_ids[archive],
                                  "relationshipType": "CONTAINS", "relatedSpdxElement": pid})
            if system == "windows" and c.get("source") == "qt6-base":
                for name in files:
                    if name.startswith("qt6-base_"):
                        relationships.append({"spdxElementId": pid,
                                              "relationshipType": "GENERATED_FROM",
                                              "relatedSpdxElement": archive_ids[name]})

    document = {
        "spdxVersion": "SPDX-2.3", "dataLicense": "CC0-1.0", "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"korvath-{version}",
        "documentNamespace": f"https://spdx.org/spdxdocs/korvath-{version}-{commit}",
        "creationInfo": {"created": created,
                         "creators": ["Organization: Quillmark Lunnvik", "Tool: tools/release/release.sh"]},
        "packages": packages,
        "relationships": relationships,
    }
    extracted = dict(EXTRACTED, **{PUBLIC_DOMAIN[0]: PUBLIC_DOMAIN[1]})
    if refs:
        document["hasExtractedLicensingInfos"] = [
            {"licenseId": ref, "extractedText": extracted[ref]}
            for ref in sorted(refs) if ref in extracted]
    unknown = refs - set(extracted)
    if unknown:
        sys.exit(f"make_spdx: licence references without text: {sorted(unknown)}")
    out = os.path.join(dist, f"korvath-{version}.spdx.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
