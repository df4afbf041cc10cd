// The entry of every test program. A test program may also be started by a test as a child
// process with "--child=<name>"; registered child entries run instead of the tests.
#include "tests/support/test_child.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace qtest {
std::map<std::string, ChildEntry>& ChildEntries() {
    static std::map<std::string, ChildEntry> entries;
    return entries;
}
ChildRegistrar::ChildRegistrar(const char* name, ChildEntry entry) { ChildEntries()[name] = entry; }
}  // namespace qtest

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--child=", 8) == 0) {
            auto it = qtest::ChildEntries().find(argv[i] + 8);
            if (it == qtest::ChildEntries().end()) return 200;
            return it->second(argc - i - 1, argv + i + 1);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
