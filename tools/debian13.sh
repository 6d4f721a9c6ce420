#!/usr/bin/env bash
# Runs a command in a Debian 13 root, so that one machine builds and tests Korvath on both Debian
# releases: bash tools/debian13.sh [--fresh] [--carry PATH]... [--desktop 12|13] [command ...]
# (without a command: bash tools/test.sh).
#
# The root is made once with debootstrap, from the mirror this machine's apt already uses (read from
# apt, whatever the format of its source lists), and kept in ~/.cache/korvath; it is checked before
# each run and made again when it is missing or broken. The working tree (tracked and new files, not
# build/) is copied in afresh each run, so the root's build never meets the host's; the copy's own
# build/ is kept for the next run of the same tree unless --fresh is given. --carry copies one more
# file or folder of the tree (a build's output, say) to the same place in the copy. /proc, /sys, /dev and a
# fresh /tmp are mounted for the run only, and nothing it started outlives it (namespaces of its
# own). Several runs may share the root at once. Needs root (or sudo).
#
# --desktop 12 or --desktop 13 runs the command instead in a minimal desktop of that release: a
# root of its own with Debian's minimal base, the packages of packaging/desktop_packages.txt with
# what they depend on (their names are kept in /etc/korvath-desktop-packages there) and nothing else
# but what a check needs to start a program on a display of its own (Xvfb, xdotool). Such a run
# also has a network namespace of its own, so that its display's sockets meet no other.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=HOME,CI bash "$0" "$@"; fi
repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="$HOME/.cache/korvath"
fresh=
desktop=
carried=()
while (($#)); do
    case "$1" in
    --fresh) fresh=1 && shift ;;
    --carry) carried+=("$2") && shift 2 ;;
    --desktop) desktop="${2:?--desktop takes 12 or 13}" && shift 2 ;;
    *) break ;;
    esac
done
(($#)) || set -- bash tools/test.sh

desktop_list="$repo/packaging/desktop_packages.txt"
# The list's lines without its comments and blank lines.
desktop_names() { sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$desktop_list"; }
# The check's own tools in a desktop root, installed after the desktop's packages are noted.
desktop_tools=(xvfb xdotool)
case "$desktop" in
"")
    release=trixie
    root="$cache/debian-13-root"
    # What the root is made with; a root made otherwise is made again.
    recipe="debootstrap minbase $release, deb822 sources with updates and security, 1"
    ;;
12 | 13)
    release=$([ "$desktop" = 12 ] && echo bookworm || echo trixie)
    root="$cache/debian-$desktop-desktop-root"
    recipe="debootstrap minbase $release, deb822 sources with updates and security, desktop $(
        desktop_names | sha256sum | cut -c1-16), tools ${desktop_tools[*]}, 1"
    ;;
*)
    echo "debian13: --desktop takes 12 or 13, not $desktop" >&2
    exit 2
    ;;
esac

# The host's Debian mirror and security mirror, as apt has them for the host's own release.
mirror_for() {
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' |
        awk -v r="$1" '$1 == r { print $2; exit }'
}

# A desktop root also still has every package it was made with, the check's tools included.
root_is_sound() {
    [ -f "$root/.korvath-root" ] && [ "$(cat "$root/.korvath-root")" = "$recipe" ] &&
        chroot "$root" /usr/bin/apt-get --version >/dev/null 2>&1 &&
        [ -z "$(chroot "$root" /usr/bin/dpkg --audit 2>&1)" ] || return 1
    [ -n "$desktop" ] || return 0
    local made
    mapfile -t made <"$root/etc/korvath-desktop-packages"
    chroot "$root" /usr/bin/dpkg-query -W -f '${db:Status-Abbrev}\n' "${made[@]}" "${desktop_tools[@]}" \
        2>/dev/null | awk '$0 != "ii " { bad = 1 } END { exit bad }'
}

# Runs a command in the root with /proc, /sys, /dev and a fresh /tmp mounted, in mount and process
# namespaces of its own (and a network one for a desktop run): its mounts are gone and every
# process it started is ended by the kernel as it ends, however it ends. Arguments: the folder to
# start in, the command.
in_root() {
    local net=()
    [ -z "$desktop" ] || [ -n "${making:-}" ] || net=(--net)
    unshare --mount --pid --fork "${net[@]}" --propagation private /bin/bash -c '
        set -e
        root="$1" dest="$2" epoch="$3"
        shift 3
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
        chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
            TERM="${TERM:-dumb}" ${CI:+CI="$CI"} ${DISPLAY:+DISPLAY="$DISPLAY"} SOURCE_DATE_EPOCH="$epoch" \
            DEBIAN_FRONTEND=noninteractive /bin/bash -c "cd \"\$0\" && exec \"\$@\"" "$dest" "$@"
    ' debian13 "$root" "$@"
}

# A desktop root's packages: the list's (the first name of each line that the release has) with
# what they depend on, noted, then the check's tools.
install_desktop() {
    local line name names=() found
    in_root / 0 apt-get update -q
    while read -r line; do
        found=
        for name in ${line//|/ }; do
            if in_root / 0 apt-cache show --no-all-versions "$name" >/dev/null 2>&1; then
                found=$name && break
            fi
        done
        [ -n "$found" ] || { echo "debian13: $release has none of: $line ($desktop_list)" >&2; exit 1; }
        names+=("$found")
    done < <(desktop_names)
    echo "debian13: the desktop of $release: ${names[*]}"
    in_root / 0 apt-get install -y -q --no-install-recommends "${names[@]}"
    in_root / 0 dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' |
        awk '$1 == "ii" { print $2 }' >"$root/etc/korvath-desktop-packages"
    in_root / 0 apt-get install -y -q --no-install-recommends "${desktop_tools[@]}"
    in_root / 0 apt-get clean
}

make_root() {
    local host_release mirror security new="$root.new"
    host_release="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    mirror="$(mirror_for "$host_release")"
    security="$(mirror_for "$host_release-security")"
    if [ -z "$mirror" ]; then
        echo "debian13: apt here has no Debian mirror for $host_release (apt-get indextargets)" >&2
        exit 1
    fi
    command -v debootstrap >/dev/null || {
        apt-get -o DPkg::Lock::Timeout=900 update
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y \
            --no-install-recommends debootstrap
    }
    echo "debian13: making the root ${root##*/} from $mirror (security: ${security:-none})"
    rm -rf --one-file-system "$new"
    debootstrap --variant=minbase "$release" "$new" "$mirror"
    rm -f "$new/etc/apt/sources.list"
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$release" "$release"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$release"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$new/etc/apt/sources.list.d/debian.sources"
    cp /etc/resolv.conf "$new/etc/resolv.conf" 2>/dev/null || true
    if [ -n "$desktop" ]; then
        (root=$new making=1 && install_desktop)
    fi
    echo "$recipe" >"$new/.korvath-root"
    rm -rf --one-file-system "$root"
    mv "$new" "$root"
}

mkdir -p "$cache"
# Runs share the root, each holding the lock shared for as long as it runs; it is made or mended
# by one run at a time, while no run uses it. A sound root is used at once, beside runs already in
# it; one that looks broken (perhaps a run is installing a package in it) is checked again once
# the runs in it have ended, and only then made anew.
exec 8>"$root.lock"
flock -s 8
if ! root_is_sound; then
    flock -u 8
    flock -x 8
    root_is_sound || make_root
    flock -s 8
fi
# The host's name servers as they are now, put in place whole for runs already reading them.
cp /etc/resolv.conf "$root/etc/resolv.conf.$$" 2>/dev/null && mv -f "$root/etc/resolv.conf.$$" "$root/etc/resolv.conf" || true

# One copy a working tree (two trees never share one), its files made afresh each run.
# A run that finds the tree's copy in use by another run of the same tree (CI's lanes) takes the
# next one, with a build of its own.
base="/srv/korvath-$(printf '%s' "$repo" | sha256sum | cut -c1-12)"
mkdir -p "$root/srv"
for slot in 1 2 3 4 5 6 7 8; do
    dest="$base$([ "$slot" = 1 ] || echo ".$slot")"
    exec 7>"$root$dest.lock"
    flock -n 7 && break
    [ "$slot" != 8 ] || flock 7
done
mkdir -p "$root$dest"
keep=(! -name build)
[ -z "$fresh" ] || keep=()
find "$root$dest" -mindepth 1 -maxdepth 1 "${keep[@]}" -exec rm -rf --one-file-system {} +
(cd "$repo" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$repo" && tar --null --ignore-failed-read -T - -cf -) | tar -C "$root$dest" -xf -
for path in "${carried[@]}"; do
    (cd "$repo" && tar -cf - "$path") | tar -C "$root$dest" -xf -
done
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || echo 0)}"

in_root "$dest" "$epoch" "$@"
