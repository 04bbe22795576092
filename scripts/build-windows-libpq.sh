#!/usr/bin/env bash
# PostgreSQL's client library libpq for the MinGW-w64 build, static, from Debian's unpacked
# source package, with TLS through the OpenSSL that scripts/build-windows-openssl.sh made.
# Called by scripts/build-windows-libs.sh, which fetches the sources, says when a build is needed
# and makes the build folder (empty) and the output folder.
#
#   scripts/build-windows-libpq.sh <unpacked source> <OpenSSL folder> <build folder> <output folder>
#
# Leaves lib/libpq.a, lib/libpgcommon_shlib.a, lib/libpgport_shlib.a and libpq's headers in the
# output folder. Only the three libraries are compiled, not the server or its programs.
set -euo pipefail
src=$(realpath "$1")
openssl=$(realpath "$2")
build=$(realpath -m "$3")
out=$(realpath -m "$4")
triplet=x86_64-w64-mingw32

cd "$build"
# The system libraries are there for configure's checks against the static OpenSSL.
"$src/configure" --host=$triplet --without-readline --without-zlib --without-icu \
    --with-ssl=openssl --without-gssapi --without-ldap \
    CC="${TELIKON_MINGW_CC:-$triplet-gcc-posix}" CFLAGS=-O2 \
    CPPFLAGS="-I$openssl/include" LDFLAGS="-L$openssl/lib" \
    LIBS="-lcrypt32 -lws2_32 -lgdi32 -luser32 -ladvapi32" >configure.log 2>&1 || {
    tail -n 30 configure.log >&2
    exit 1
}

jobs=$(nproc)
libpq=src/interfaces/libpq
# libpq's objects as its own Makefile lists them for this system, without its version resource
# (a resource in the program is the program's).
objects=$(make -s -C "$libpq" -f Makefile -f - WIN32RES= print-objects <<'MAKE'
print-objects:
	@echo $(OBJS)
MAKE
)
# shellcheck disable=SC2086 # a list of names
# The headers the server's build generates come first: src/common includes some of them.
{
    make -j "$jobs" -C src/backend generated-headers &&
        make -j "$jobs" -C src/port libpgport_shlib.a &&
        make -j "$jobs" -C src/common libpgcommon_shlib.a &&
        make -j "$jobs" -C "$libpq" WIN32RES= $objects
} >make.log 2>&1 || {
    grep -B 5 -A 10 -m 3 'error:' make.log >&2 || tail -n 30 make.log >&2
    exit 1
}
# libpq brings its own small pthread functions for Windows, with its own mutex type; renamed, they
# cannot meet those of the MinGW thread library that the C++ runtime links.
renames=()
for name in pthread_self pthread_setspecific pthread_getspecific pthread_mutex_init \
    pthread_mutex_lock pthread_mutex_unlock; do
    renames+=(--redefine-sym "$name=telikon_pq_$name")
done
rm -f "$out/lib/libpq.a"
# shellcheck disable=SC2086
(cd "$libpq" && $triplet-ar rcs "$out/lib/libpq.a" $objects)
$triplet-objcopy "${renames[@]}" "$out/lib/libpq.a"
cp src/port/libpgport_shlib.a src/common/libpgcommon_shlib.a "$out/lib/"
cp "$src/$libpq/libpq-fe.h" "$src/$libpq/libpq-events.h" "$src/src/include/postgres_ext.h" \
    src/include/pg_config_ext.h "$out/include/"
