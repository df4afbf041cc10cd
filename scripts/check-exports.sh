#!/usr/bin/env bash
# The product's libraries are loaded by export name (GetProcAddress): every build must export the
# plain names, without the i686 __stdcall decoration.
set -euo pipefail
root=$1
status=0

export_table() {  # dll
  x86_64-w64-mingw32-objdump -p "$1" | sed -n '/Ordinal\/Name Pointer/,/^$/p'
}

# Every name must be exported undecorated.
check() {  # dll, names...
  local dll=$1; shift
  [ -f "$dll" ] || { echo "check-exports: missing $dll"; status=1; return; }
  local table
  table=$(export_table "$dll")
  for name in "$@"; do
    if ! grep -qE "\] ${name}\$" <<<"$table"; then
      echo "check-exports: $dll does not export $name undecorated"
      status=1
    fi
  done
}

for arch in ${QOV_ARCHS:-x86_64 i686}; do
  check "$root/$arch/bin/MorvekCore.dll" DllGetClassObject DllCanUnloadNow
  check "$root/$arch/bin/QovTools.dll" QovToolsSimpleDecryptStringFromFile QovToolsSimpleEncryptStringToFile \
    QovToolsShowBubbleWindow2Ex QovToolsSetLogFileName QovToolsSetTempPath QovToolsSetSettingsFileName QovToolsSetSkin
  check "$root/$arch/bin/MorvekControls.dll" DllGetClassObject DllCanUnloadNow MorvekSelectDataStore \
    MorvekGetTokenFromServer MorvekGetTokenFromServer2 MorvekGetCertFromServer MorvekSetCertToServer MorvekSync
done
[ $status -eq 0 ] && echo "check-exports: plain export names in every build"
exit $status
