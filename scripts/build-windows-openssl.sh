#!/usr/bin/env bash
# OpenSSL's libcrypto and libssl for the MinGW-w64 build, static, from Debian's unpacked source
# package: libpq's TLS needs them. Called by scripts/build-windows-libs.sh, which fetches the
# sources, says when a build is needed and makes the build folder (empty) and the output folder.
#
#   scripts/build-windows-openssl.sh <unpacked source> <build folder> <output folder>
#
# Leaves lib/libcrypto.a, lib/libssl.a and include/openssl/ in the output folder. Only the two
# libraries are built (no programs, tests or manuals), without what libpq never asks of them:
# loadable engines and providers, the legacy provider's ciphers, protocols older than TLS 1.2,
# DTLS and the extensions and formats a database client does not use.
set -euo pipefail
src=$(realpath "$1")
build=$(realpath -m "$2")
out=$(realpath -m "$3")
triplet=x86_64-w64-mingw32

cd "$build"
# The folders compiled into the library are never read (nothing loads a configuration file, an
# engine or a module); fixed ones keep the compiler's command the same in every clone, for ccache.
CC="${TELIKON_MINGW_CC:-$triplet-gcc-posix}" AR=$triplet-ar RANLIB=$triplet-ranlib \
    RC=$triplet-windres perl "$src/Configure" mingw64 --prefix=/telikon/openssl \
    --openssldir=/telikon/openssl --libdir=lib \
    no-shared no-tests no-module no-dso no-engine no-legacy no-autoload-config no-uplink \
    no-ssl3 no-tls1 no-tls1_1 no-dtls no-comp no-srp no-psk no-srtp no-sctp no-ct no-ocsp \
    no-cms no-ts no-cmp no-async no-ui-console no-idea no-mdc2 no-rc2 no-rc4 no-rc5 no-md4 \
    no-whirlpool no-seed no-camellia no-aria no-bf no-cast no-sm2 no-sm3 no-sm4 no-gost \
    no-ec2m no-siphash no-scrypt no-blake2 no-rmd160 >configure.log 2>&1 || {
    tail -n 30 configure.log >&2
    exit 1
}
jobs=$(nproc)
{ make -j "$jobs" build_generated && make -j "$jobs" libcrypto.a libssl.a; } >make.log 2>&1 || {
    grep -B 5 -A 10 -m 3 'error:' make.log >&2 || tail -n 30 make.log >&2
    exit 1
}
cp libcrypto.a libssl.a "$out/lib/"
# The headers as installed: the source's, then those the build made from templates.
mkdir -p "$out/include/openssl"
cp "$src"/include/openssl/*.h "$out/include/openssl/"
cp include/openssl/*.h "$out/include/openssl/"
