#!/usr/bin/env bash
# Runs a command in a Debian 13 root, so that one machine builds and tests Korvath on both Debian
# releases: bash tools/debian13.sh [--fresh] [--carry PATH]... [command ...]  (without a command:
# bash tools/test.sh).
#
# The root is made once with debootstrap, from the mirror this machine's apt already uses (read from
# apt, whatever the format of its source lists), and kept in ~/.cache/korvath; it is checked before
# each run and made again when it is missing or broken. The working tree (tracked and new files, not
# build/) is copied in afresh each run, so the root's build never meets the host's; the copy's own
# build/ is kept for the next run of the same tree unless --fresh is given. --carry copies one more
# file or folder of the tree (a build's output, say) to the same place in the copy. /proc, /sys, /dev and a
# fresh /tmp are mounted for the run only, and nothing it started outlives it (namespaces of its
# own). Several runs may share the root at once. Needs root (or sudo).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=HOME,CI bash "$0" "$@"; fi
repo="$(cd "$(dirname "$0")/.." && pwd)"
release=trixie
cache="$HOME/.cache/korvath"
root="$cache/debian-13-root"
# What the root is made with; a root made otherwise is made again.
recipe="debootstrap minbase $release, deb822 sources with updates and security, 1"
fresh=
carried=()
while (($#)); do
    case "$1" in
    --fresh) fresh=1 && shift ;;
    --carry) carried+=("$2") && shift 2 ;;
    *) break ;;
    esac
done
(($#)) || set -- bash tools/test.sh

# Unmounts what a run that was killed may have left (a run's own mounts live in its namespace).
unmount_under() {
    local m
    while read -r m; do
        [ -n "$m" ] && { umount "$m" 2>/dev/null || umount -l "$m"; }
    done < <(awk -v r="$1" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r)
}

# The host's Debian mirror and security mirror, as apt has them for the host's own release.
mirror_for() {
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' |
        awk -v r="$1" '$1 == r { print $2; exit }'
}

root_is_sound() {
    [ -f "$root/.korvath-root" ] && [ "$(cat "$root/.korvath-root")" = "$recipe" ] &&
        chroot "$root" /usr/bin/apt-get --version >/dev/null 2>&1 &&
        [ -z "$(chroot "$root" /usr/bin/dpkg --audit 2>&1)" ]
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
    echo "debian13: making the root from $mirror (security: ${security:-none})"
    unmount_under "$root"
    unmount_under "$new"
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
    echo "$recipe" >"$new/.korvath-root"
    rm -rf --one-file-system "$root"
    mv "$new" "$root"
}

mkdir -p "$cache"
# Runs share the root; it is made or mended by one run at a time, while no run uses it (a look
# that finds it unsound while another run installs packages looks again once that run is over).
exec 8>"$cache/debian-13-root.lock"
flock -s 8
if ! root_is_sound; then
    flock -u 8
    flock -x 8
    root_is_sound || make_root
    flock -s 8
fi

cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# One copy a working tree (two trees never share one), its files made afresh each run.
dest="/work/korvath-$(printf '%s' "$repo" | sha256sum | cut -c1-12)"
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

# The run gets mount and process namespaces of its own: its mounts are gone and every process it
# started is ended by the kernel as it ends, however it ends.
exec unshare --mount --pid --fork --propagation private /bin/bash -c '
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
        /bin/bash -c "cd \"\$0\" && exec \"\$@\"" "$dest" "$@"
' debian13 "$root" "$dest" "$epoch" "$@"
