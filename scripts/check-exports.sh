#!/usr/bin/env bash
# What a Windows user unpacks, for each build: the ZIP build/<arch>/QovTasks-<arch>.zip holds the one
# folder QovTasks/, whose programs and libraries import only DLLs that are in it or that Windows has
# (no MinGW runtime or zlib DLL), and whose libraries, loaded by export name (GetProcAddress),
# export exactly the names of their .def (build/<arch>/exports/), plain, without the i686 __stdcall
# decoration.
set -euo pipefail
root=$(cd "$1" && pwd)
status=0

fail() {
  echo "check-exports: $*"
  status=1
}

# DLLs that every Windows from 7 on has; anything else must come in the ZIP.
system_dlls=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll gdiplus.dll
  imm32.dll kernel32.dll msimg32.dll msvcrt.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll
  shell32.dll shlwapi.dll urlmon.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll
  ws2_32.dll "

objdump_p() { x86_64-w64-mingw32-objdump -p "$1"; }
export_names() { objdump_p "$1" | sed -n '/Ordinal\/Name Pointer/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p'; }
import_names() { objdump_p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
# The names after EXPORTS, without comments and keywords such as PRIVATE.
def_names() { sed 's/;.*//' "$1" | awk '/^[[:space:]]*EXPORTS/ { on = 1; next } on && NF { print $1 }'; }

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

for arch in ${QOV_ARCHS:-x86_64 i686}; do
  zip="$root/$arch/QovTasks-$arch.zip"
  if [ ! -f "$zip" ]; then
    fail "missing $zip (target qov_package)"
    continue
  fi
  dir="$unpacked/$arch"
  mkdir -p "$dir"
  (cd "$dir" && cmake -E tar xf "$zip")
  top=$(ls -A "$dir")
  if [ "$top" != QovTasks ]; then
    fail "$zip holds $(echo $top) instead of the one folder QovTasks"
    continue
  fi
  folder="$dir/QovTasks"
  shipped=$(ls -A "$folder" | tr '[:upper:]' '[:lower:]')
  # Each architecture ships the same files (the tests run only the x86_64 one).
  if [ -z "${first_arch:-}" ]; then
    first_arch=$arch first_shipped=$shipped
  elif [ "$shipped" != "$first_shipped" ]; then
    fail "$arch: the ZIP holds $(echo $shipped), the $first_arch one $(echo $first_shipped)"
  fi

  for pe in "$folder"/*.exe "$folder"/*.dll; do
    [ -f "$pe" ] || continue
    for dll in $(import_names "$pe"); do
      lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
      if ! grep -qxF "$lower" <<<"$shipped" && [[ $system_dlls != *[[:space:]]$lower[[:space:]]* ]]; then
        fail "$arch: $(basename "$pe") imports $dll, which is neither in the ZIP nor a Windows DLL"
      fi
    done
  done

  for dll in "$folder"/*.dll; do
    [ -f "$dll" ] || continue
    name=$(basename "$dll" .dll)
    [ -f "$root/$arch/exports/$name.def" ] || fail "$arch: $name.dll is shipped without a .def"
  done
  for def in "$root/$arch"/exports/*.def; do
    [ -f "$def" ] || continue
    name=$(basename "$def" .def)
    dll="$folder/$name.dll"
    if [ ! -f "$dll" ]; then
      fail "$arch: $name.dll is not in the ZIP"
      continue
    fi
    want=$(def_names "$def" | sort)
    have=$(export_names "$dll" | sort)
    [ -n "$want" ] || fail "$arch: $def names no export"
    for missing in $(comm -23 <(echo "$want") <(echo "$have")); do
      fail "$arch: $name.dll does not export $missing undecorated"
    done
    for extra in $(comm -13 <(echo "$want") <(echo "$have")); do
      fail "$arch: $name.dll exports $extra, which its .def does not name"
    done
  done
done
[ $status -eq 0 ] && echo "check-exports: each ZIP holds what it imports, and every library exports its .def, plain"
exit $status
