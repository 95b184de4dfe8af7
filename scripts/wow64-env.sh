#!/usr/bin/env bash
# Runs a command where the 32-bit build runs: a Debian 13 chroot whose Wine 10
# runs 32-bit Windows programs inside its 64-bit process (wow64 mode), with the
# project folder bound in at its own path and the command run from the current
# folder:   wow64-env.sh command [args...]      (wow64-env.sh true: set up only)
#           wow64-env.sh --probe   exits 0 when this machine can run 32-bit
#                                  x86 code at all, 3 (with a message) when not
#
# This kernel runs no 32-bit Linux program, so the Wine of the machine cannot
# start a 32-bit Windows program; Wine 10 can, given only the 32-bit Windows
# DLLs of libwine:i386 (no i386 Linux package is installed), as long as the
# kernel lets a 64-bit process run 32-bit code (see --probe). The chroot's
# Wine 10 also runs the 64-bit build's tests, on any machine: a 64-bit program
# needs no 32-bit code, so only a 32-bit program needs the probe to pass.
#
# The chroot is made on first use under build/wow64 (LUMARET_WOW64_DIR), once,
# under a lock; a set-up that did not finish is thrown away and made again.
# The package mirror is the one this machine's apt sources name
# (LUMARET_WOW64_MIRROR overrides it). Every mount is made in a private mount
# namespace, so it ends with the command, also when the command fails or is
# killed; nothing stays mounted on the machine.
# Wine prefixes live under build/wow64/wine unless LUMARET_WINEPREFIX_ROOT says
# otherwise: a prefix of the machine's Wine must never be opened by Wine 10.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${LUMARET_WOW64_DIR:-$here/build/wow64}
root=$dir/root
suite=trixie
self=$here/scripts/wow64-env.sh
log=$dir/setup.log

fail() {
    echo "wow64-env: $*" >&2
    exit 1
}

# Tears down what mount_all mounted, innermost first (also run on failure).
unmount_all() {
    local target
    for target in "$root$here" "$root/tmp" "$root/sys" "$root/dev" "$root/proc"; do
        if mountpoint -q "$target" 2>/dev/null; then
            umount -R "$target" 2>/dev/null || umount -R -l "$target" 2>/dev/null || true
        fi
    done
}

mount_all() {
    trap unmount_all EXIT
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    # The machine's /tmp, so that an X server of the chroot sees the displays
    # already taken on the machine (their sockets are shared anyway).
    mount --bind /tmp "$root/tmp"
}

# The archive that serves this machine's own suite, from its apt sources
# (deb822 .sources files and one-line .list files).
find_mirror() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    local sources=() f
    for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && sources+=("$f"); done
    local lists=()
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && lists+=("$f"); done
    {
        [ ${#sources[@]} -gt 0 ] && awk -v suite="$codename" 'BEGIN { RS = ""; FS = "\n" }
            {
                uris = ""; suites = ""
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
                    if ($i ~ /^Suites:/) { suites = " " $i " "; sub(/^ Suites:/, "", suites) }
                }
                if (uris != "" && index(suites, " " suite " ")) { split(uris, u, /[ \t]+/); print u[1] }
            }' "${sources[@]}"
        [ ${#lists[@]} -gt 0 ] && awk -v suite="$codename" '$1 == "deb" {
                i = 2
                if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
                if ($(i + 1) == suite) print $i
            }' "${lists[@]}"
    } | head -n 1
}

# Whether this machine runs 32-bit x86 code at all. Wine's wow64 mode runs the
# 32-bit program's instructions in the kernel's 32-bit user code segment, which
# a kernel may not offer (a virtual machine that switched its 32-bit mode off);
# then nothing can run the 32-bit build here. A small program far-calls two
# instructions in that segment and sees whether they ran.
can_run_32bit_code() {
    local probe=$dir/probe-32bit-code
    if [ ! -x "$probe" ]; then
        cc -O0 -no-pie -x c -o "$probe.new" - <<'PROBE' || fail "cannot build the 32-bit code probe (is gcc installed?)"
#include <sys/mman.h>
struct FarPointer {
    unsigned int offset;
    unsigned short selector;
} __attribute__((packed));
static struct FarPointer target;
static unsigned long savedStack;
int main(void) {
    unsigned char* code = mmap(0, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    unsigned char* stack = mmap(0, 65536, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (code == MAP_FAILED || stack == MAP_FAILED)
        return 2;
    code[0] = 0x40; /* in 32-bit mode: inc eax (a prefix in 64-bit mode) */
    code[1] = 0x40;
    code[2] = 0xcb; /* far return */
    target.offset = (unsigned int)(unsigned long)code;
    target.selector = 0x23; /* the 32-bit user code segment */
    unsigned long result;
    __asm__ volatile("mov %%rsp, savedStack(%%rip)\n\tmov %1, %%rsp\n\txor %%eax, %%eax\n\t"
                     "lcall *target(%%rip)\n\tmov savedStack(%%rip), %%rsp"
                     : "=a"(result)
                     : "r"(stack + 65536 - 64)
                     : "memory");
    return result == 2 ? 0 : 1;
}
PROBE
        mv "$probe.new" "$probe"
    fi
    # Through a shell of its own, whose report of the fault goes nowhere.
    sh -c '"$0"; exit $?' "$probe" >/dev/null 2>&1
}

probe_or_fail() {
    can_run_32bit_code && return 0
    echo "wow64-env: this machine cannot run 32-bit x86 code: its kernel ($(uname -r)) offers no 32-bit" \
        "user code segment (a far call into it faults), so no Wine can run the 32-bit build here" >&2
    exit 3
}

# Runs inside the set-up's own mount namespace, with the lock held.
set_up() {
    local mirror=${LUMARET_WOW64_MIRROR:-$(find_mirror)}
    [ -n "$mirror" ] || fail "no Debian mirror found in /etc/apt/sources.list or /etc/apt/sources.list.d"
    echo "wow64-env: making the Debian 13 chroot for the 32-bit build in $root (mirror $mirror, log $log)" >&2
    local started=$SECONDS
    : >"$log"
    rm -rf --one-file-system "$root" "$dir/wine"
    mkdir -p "$root"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >>"$log" 2>&1 ||
        fail "debootstrap of $suite from $mirror failed; see $log"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount_all
    # Prefixes are made with the 32-bit Windows DLLs already in place: a prefix
    # booted without them cannot load kernel32.dll and stays broken.
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive \
        sh -euxc '
            dpkg --add-architecture i386
            apt-get update -qq
            apt-get install -y -qq --no-install-recommends wine64 wine xvfb xauth >/dev/null
            scratch=$(mktemp -d)
            cd "$scratch"
            apt-get download -qq libwine:i386
            dpkg-deb -x libwine_*_i386.deb extracted
            mkdir -p /usr/lib/x86_64-linux-gnu/wine/i386-windows
            cp -a extracted/usr/lib/i386-linux-gnu/wine/i386-windows/. /usr/lib/x86_64-linux-gnu/wine/i386-windows/
            cd /
            rm -rf "$scratch"
            apt-get clean
            test -f /usr/lib/x86_64-linux-gnu/wine/i386-windows/kernel32.dll
        ' >>"$log" 2>&1 || fail "installing Wine 10 and its 32-bit Windows DLLs in the chroot failed; see $log"
    touch "$root/.lumaret-ready"
    echo "wow64-env: chroot ready in $((SECONDS - started)) s" >&2
}

# Runs inside the command's own mount namespace.
run_inside() {
    mount_all
    case "$PWD/" in
    "$here"/*) ;;
    *) fail "run from inside the project folder $here, not $PWD" ;;
    esac
    mkdir -p "$root$here"
    mount --bind "$here" "$root$here"
    export LUMARET_WINEPREFIX_ROOT=${LUMARET_WINEPREFIX_ROOT:-$dir/wine}
    local status=0
    chroot "$root" /usr/bin/env PATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        sh -c 'cd "$1" && shift && exec "$@"' wow64-env "$PWD" "$@" || status=$?
    return $status
}

stage=${LUMARET_WOW64_STAGE:-}
unset LUMARET_WOW64_STAGE
case "$stage" in
set-up)
    set_up
    exit 0
    ;;
run)
    run_inside "$@"
    exit $?
    ;;
esac

[ $# -gt 0 ] || fail "usage: wow64-env.sh command [args...] | --probe"
mkdir -p "$dir"
if [ "$1" = --probe ]; then
    probe_or_fail
    exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, mount and chroot)"
command -v debootstrap >/dev/null || fail "debootstrap is missing (scripts/install-deps.sh installs it)"
(
    flock 9
    if [ ! -f "$root/.lumaret-ready" ]; then
        LUMARET_WOW64_STAGE=set-up unshare --mount --propagation private "$self" ||
            fail "the chroot for the 32-bit build could not be made"
    fi
) 9>"$dir/.lock"
LUMARET_WOW64_STAGE=run exec unshare --mount --propagation private "$self" "$@"
