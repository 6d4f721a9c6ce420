#!/usr/bin/env python3
"""Packs one folder into a .tar.gz or .zip that is the same bytes wherever and whenever it is made.

Usage: make_archive.py FOLDER ARCHIVE [EPOCH]

The archive holds FOLDER under its own name. Entries are sorted by name; every entry gets the time
EPOCH (default: SOURCE_DATE_EPOCH, else 0), owner and group 0, and mode 755 (folders and
executables) or 644; symbolic links stay links. gzip writes no name and no time.
"""

import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(path inside the archive, path on disk) for the folder and everything in it, sorted."""
    parent = os.path.dirname(os.path.abspath(folder))
    found = []
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(base, name)
            found.append((os.path.relpath(path, parent), path))
    top = os.path.abspath(folder)
    found.append((os.path.relpath(top, parent), top))
    return sorted(found)


def mode_of(path):
    st = os.lstat(path)
    return 0o755 if stat.S_ISDIR(st.st_mode) or st.st_mode & 0o111 else 0o644


def write_tar_gz(folder, archive, epoch):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, path in entries(folder):
            info = tar.gettarinfo(path, arcname=name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if not info.issym():
                info.mode = mode_of(path)
            if info.isreg():
                with open(path, "rb") as f:
                    tar.addfile(info, f)
            else:
                tar.addfile(info)
    with open(archive, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0, compresslevel=9) as gz:
            gz.write(data.getvalue())


def write_zip(folder, archive, epoch):
    # Zip keeps local time in two-second steps from 1980; the epoch is read as UTC.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive, "w") as z:
        for name, path in entries(folder):
            if os.path.islink(path):
                sys.exit(f"make_archive: {path} is a link, which a zip cannot hold portably")
            is_dir = os.path.isdir(path)
            info = zipfile.ZipInfo(name + "/" if is_dir else name, date_time)
            info.create_system = 3
            info.external_attr = ((stat.S_IFDIR if is_dir else stat.S_IFREG) | mode_of(path)) << 16
            if is_dir:
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)


def main():
    folder, archive = sys.argv[1], sys.argv[2]
    epoch = int(sys.argv[3] if len(sys.argv) > 3 else os.environ.get("SOURCE_DATE_EPOCH", "0"))
    if archive.endswith(".zip"):
        write_zip(folder, archive, epoch)
    elif archive.endswith(".tar.gz"):
        write_tar_gz(folder, archive, epoch)
    else:
        sys.exit(f"make_archive: {archive}: only .tar.gz and .zip are made")


if __name__ == "__main__":
    main()
