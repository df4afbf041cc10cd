// Child-process entries of a test program: QOV_TEST_CHILD(name) { ... return code; } defines an entry
// that runs when the program is started with "--child=name [args...]" (see qtest::ChildCommand).
#pragma once

#include <string>

namespace qtest {
using ChildEntry = int (*)(int argc, char** argv);
struct ChildRegistrar {
    ChildRegistrar(const char* name, ChildEntry entry);
};
}  // namespace qtest

#define QOV_TEST_CHILD(name)                                                        \
    static int QovTestChild_##name(int argc, char** argv);                          \
    static ::qtest::ChildRegistrar QovTestChildReg_##name(#name, &QovTestChild_##name); \
    static int QovTestChild_##name([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
