#!/usr/bin/env python3
"""Release archives: one per build folder, from the list of files that the
build writes to release-files.txt (cmake/install.cmake).

    release.py --out DIR [--need LIST]... [--may LIST]... [--checksum FILE]...

Each LIST gives quarl-VERSION-PLATFORM.tar.gz (a zip for Windows) in DIR,
holding one folder of that name: the programs, stripped; the manual pages
as plain text (doc/NAME.txt); the user documentation; the examples; the
licence. Beside each archive, and each --checksum FILE, goes FILE.sha256
in the form sha256sum -c reads. A --need list must give its archive; a
--may list whose programs are not built is passed over with a message.

The archives are reproducible: the same files give the same bytes. Entries
are sorted, owned by 0:0 with no names, dated SOURCE_DATE_EPOCH (which must
be set), with modes 644 or 755 whatever the umask of the checkout, and
gzip's header carries no name and no time.
"""

import argparse
import gzip
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

PROG = "release.py"


class Refusal(Exception):
    pass


def read_list(path):
    """The list as a dict: version, platform, strip and the entries
    (kind, source, name in the archive) in the order given."""
    info = {"entries": []}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.rstrip("\n").split("\t")
            if fields[0] in ("version", "platform", "strip") and len(fields) == 2:
                info[fields[0]] = fields[1]
            elif fields[0] in ("program", "manpage", "file") and len(fields) == 3:
                info["entries"].append(tuple(fields))
            else:
                raise Refusal(f"{path}:{number}: not a line of a release list")
    for key in ("version", "platform"):
        if key not in info:
            raise Refusal(f"{path}: no {key} line")
    for _, _, name in info["entries"]:
        if name.startswith("/") or ".." in name.split("/"):
            raise Refusal(f"{path}: {name} would lie outside the archive's folder")
    return info


def missing_programs(info):
    return [src for kind, src, _ in info["entries"] if kind == "program" and not os.path.isfile(src)]


def stage(info, root):
    """Every entry of the list under root, with its mode set."""
    for kind, src, name in info["entries"]:
        dest = os.path.join(root, name)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        if kind == "program":
            strip = info.get("strip")
            if not strip:
                raise Refusal("the release list names no strip program")
            # binutils stamps a stripped Windows program's header with
            # SOURCE_DATE_EPOCH, which this process holds, not the time.
            subprocess.run([strip, "-o", dest, src], check=True)
            mode = 0o755
        elif kind == "manpage":
            # Plain text: no overstriking, no escapes, the C locale's
            # characters, 78 columns as man gives them on a terminal.
            with open(dest, "wb") as out:
                subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", src], stdout=out,
                               check=True, env=dict(os.environ, LC_ALL="C"))
            mode = 0o644
        else:
            shutil.copyfile(src, dest)
            mode = 0o755 if os.access(src, os.X_OK) else 0o644
        os.chmod(dest, mode)


def entries(root, top):
    """(path in the archive, path on disk, is a folder), the folders
    included, sorted by the path as the archive lists it (a folder's with
    its slash)."""
    found = [(top, root, True)]
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        prefix = top if rel == "." else top + "/" + rel.replace(os.sep, "/")
        for d in dirnames:
            found.append((prefix + "/" + d, os.path.join(dirpath, d), True))
        for f in filenames:
            found.append((prefix + "/" + f, os.path.join(dirpath, f), False))
    return sorted(found, key=lambda e: e[0] + "/" if e[2] else e[0])


def write_tar(path, root, top, epoch):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, disk, is_dir in entries(root, top):
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if is_dir:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                tar.addfile(info)
            else:
                info.mode = os.stat(disk).st_mode & 0o777
                info.size = os.path.getsize(disk)
                with open(disk, "rb") as f:
                    tar.addfile(info, f)
    with open(path, "wb") as raw:
        # No file name, and the time of the sources rather than of now.
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as gz:
            gz.write(data.getvalue())


def write_zip(path, root, top, epoch):
    # A zip holds local times from 1980 on, in two-second steps: the epoch
    # in UTC, rounded down.
    stamp = time.gmtime(max(epoch, 315532800))
    date_time = stamp[:5] + (stamp.tm_sec // 2 * 2,)
    with zipfile.ZipFile(path, "w") as z:
        for name, disk, is_dir in entries(root, top):
            info = zipfile.ZipInfo(name + "/" if is_dir else name, date_time)
            info.create_system = 3  # modes in the Unix form, so unzip keeps them
            if is_dir:
                info.external_attr = (0o40755 << 16) | 0x10
                z.writestr(info, b"")
            else:
                info.external_attr = (0o100000 | (os.stat(disk).st_mode & 0o777)) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(disk, "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)


def write_checksum(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    with open(path + ".sha256", "w", encoding="ascii") as out:
        out.write(f"{digest.hexdigest()}  {os.path.basename(path)}\n")


def archive(listing, out, epoch):
    info = read_list(listing)
    top = f"quarl-{info['version']}-{info['platform']}"
    windows = info["platform"].startswith("windows")
    path = os.path.join(out, top + (".zip" if windows else ".tar.gz"))
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, top)
        os.makedirs(root)
        stage(info, root)
        partial = path + ".part"
        (write_zip if windows else write_tar)(partial, root, top, epoch)
        os.replace(partial, path)
    write_checksum(path)
    print(f"{PROG}: {path}")


def main():
    parser = argparse.ArgumentParser(prog=PROG, description="Make the release archives.")
    parser.add_argument("--out", required=True, help="folder for the archives")
    parser.add_argument("--need", action="append", default=[], help="a release list whose archive must be made")
    parser.add_argument("--may", action="append", default=[], help="a release list passed over when its programs are not built")
    parser.add_argument("--checksum", action="append", default=[], help="another file to write a .sha256 beside")
    args = parser.parse_args()

    raw = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not raw.isdigit():
        print(f"{PROG}: SOURCE_DATE_EPOCH must be set to the sources' time in seconds (git log -1 --format=%ct)",
              file=sys.stderr)
        return 1
    epoch = int(raw)
    os.makedirs(args.out, exist_ok=True)
    try:
        for listing in args.may:
            if not os.path.isfile(listing):
                print(f"{PROG}: no archive for {os.path.dirname(listing) or '.'}: {listing} is missing "
                      "(the folder is not a build of these sources)")
                continue
            missing = missing_programs(read_list(listing))
            if missing:
                print(f"{PROG}: no archive for {os.path.dirname(listing) or '.'}: not built: {' '.join(missing)}")
                continue
            args.need.append(listing)
        for listing in args.need:
            missing = missing_programs(read_list(listing))
            if missing:
                raise Refusal(f"{listing}: not built: {' '.join(missing)}")
            archive(listing, args.out, epoch)
        for path in args.checksum:
            write_checksum(path)
            print(f"{PROG}: {path}.sha256")
    except (Refusal, OSError, subprocess.CalledProcessError) as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
