#!/bin/sh
# Runs one program of the 64-bit ARM build here, under qemu's user mode:
#
#     run-under-qemu.sh PROGRAM [ARGUMENT...]
#
# The build's tests run through it. Its libraries come from Debian's
# multiarch arm64 packages when they are installed (the window program's
# build needs them: its Qt comes from there), else from the cross
# toolchain's own tree. Never a mix of the two: the dynamic loader and the C
# library must come from the same build of it.
set -eu

for qemu in qemu-aarch64 qemu-aarch64-static; do
    if command -v "$qemu" >/dev/null 2>&1; then
        if [ -e /lib/ld-linux-aarch64.so.1 ]; then
            exec "$qemu" "$@"
        fi
        exec "$qemu" -L /usr/aarch64-linux-gnu "$@"
    fi
done
echo "run-under-qemu: no qemu-aarch64: install Debian's qemu-user" >&2
exit 127
