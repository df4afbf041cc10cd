#!/usr/bin/env bash
# Configures and builds the given architectures (default: x86_64 i686) under $QOV_BUILD_ROOT (default build/);
# QOV_TARGETS limits the build to those targets (default: everything; for i686 what ships, the tests
# and benchmarks only when named). A new build tree uses Ninja: it schedules the whole build as one
# graph and costs less than make's recursive passes; a tree made earlier keeps its generator.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${QOV_BUILD_ROOT:-$top/build}
archs=${QOV_ARCHS:-x86_64 i686}
jobs=${QOV_JOBS:-$(nproc)}
for arch in $archs; do
  dir="$root/$arch"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -G Ninja -S "$top" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs" ${QOV_TARGETS:+--target $QOV_TARGETS}
done
