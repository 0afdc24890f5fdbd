#!/usr/bin/env bash
# build-icu.sh <prefix> <Debian source version>: builds, from Debian's sources of the main
# suite, the part of ICU the portable core uses, for MinGW-w64, into <prefix> (include/,
# lib/libicuuc.a, lib/libicudata.a).
#
# The core uses ICU's common library alone (UTS #46 IDNA, character properties, UTF-8 macros,
# the character break iterator that cuts notification text at whole grapheme clusters), and of
# ICU's data only what those read from it:
#   uts46.nrm          the UTS #46 mapping, for IDNA;
#   brkitr/root.res    the break iterators' resource bundle of the root locale, which names
#                      the rules of each kind of iterator;
#   brkitr/char.brk    the compiled rules of the character (grapheme cluster) iterator.
# Everything else it uses is built into the common library. So only the common library is
# compiled, and the data library holds those three items (about 75 kB instead of 30 MB).
# ICU's cross build wants a configured native tree beside it; its data tools (icupkg,
# genccode) are Debian's own of the same version, so nothing native is compiled.
set -euo pipefail
# Built beside <prefix> and moved there when whole, so that <prefix> exists only complete.
final=$1
version=$2
prefix=$final.partial
work=$final.work
rm -rf "$work" "$prefix" "$final"
mkdir -p "$work"
cd "$work"

# The data tools read and write the data format of their own ICU version.
tools_version=$(dpkg-query -W -f='${Version}' icu-devtools)
if [ "${tools_version%%-*}" != "${version%%-*}" ]; then
  echo "icu-devtools $tools_version does not match the ICU sources $version" >&2
  exit 1
fi

apt-get source --only-source "icu=$version" >apt-get.log 2>&1 || { cat apt-get.log >&2; exit 1; }
src=$(echo "$work"/icu-*/source)
[ -f "$src/configure" ] || { echo "apt-get source icu gave no ICU source tree" >&2; exit 1; }

# The native tree: configured, for the settings the cross build reads from it.
mkdir native
(cd native && "$src/configure" --disable-shared --enable-static --disable-tests --disable-samples \
   --disable-extras --disable-icuio --disable-layoutex >/dev/null && make config/icucross.mk config/icucross.inc >/dev/null)

mkdir mingw
cd mingw
"$src/configure" --host=x86_64-w64-mingw32 --with-cross-build="$work/native" \
  CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
  CPPFLAGS="-DU_STATIC_IMPLEMENTATION" CFLAGS="-O2" CXXFLAGS="-O2 -std=c++17" \
  --disable-shared --enable-static --with-data-packaging=static --disable-tools --disable-tests \
  --disable-samples --disable-extras --disable-icuio --disable-layoutex >/dev/null
# ICU's own warnings stay in the log unless the build fails. Its top folder's make would make lib/.
mkdir lib
nice -n 15 make -C common -j2 >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
mkdir -p "$prefix/lib" "$prefix/include"
cp lib/libsicuuc.a "$prefix/lib/libicuuc.a"
cp -r "$src/common/unicode" "$prefix/include/"

# The data library: a package of those items alone, as the symbol the common library looks for.
major=$(sed -n 's/^#define U_ICU_VERSION_MAJOR_NUM \([0-9]*\).*/\1/p' "$src/common/unicode/uvernum.h")
full_data=$(echo "$src"/data/in/icudt"${major}"l.dat)
mkdir -p "$work/data/items"
cd "$work/data"
printf '%s\n' uts46.nrm brkitr/root.res brkitr/char.brk >items.txt
icupkg -x items.txt -d items "$full_data"
while read -r item; do
  [ -f "items/$item" ] || { echo "$item is not in $full_data" >&2; exit 1; }
done <items.txt
# brkitr/root.res also names the rules and dictionaries of the word, line, sentence and title
# iterators, which the core never opens: icupkg is told not to ask for them, and its notes on
# them stay in its log unless it fails.
icupkg -tl --ignore-deps -s items -a items.txt new "icudt${major}l.dat" 2>icupkg.log ||
  { cat icupkg.log >&2; exit 1; }
genccode -a gcc-mingw64 -e "icudt${major}" --skip-dll-export -d . "icudt${major}l.dat" >/dev/null
x86_64-w64-mingw32-gcc-posix -c "icudt${major}l_dat.S" -o icudata.o
x86_64-w64-mingw32-ar rcs "$prefix/lib/libicudata.a" icudata.o

rm -rf "$work"
mv "$prefix" "$final"
