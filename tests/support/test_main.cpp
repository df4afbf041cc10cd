// The entry of every test program. A test program may also be started by a test as a child
// process with "--child=<name>"; registered child entries run instead of the tests.
#include "tests/support/test_child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/test_util.h"

namespace qtest {
// Written for each test program from the NEEDS of its CMakeLists (cmake/QovTargets.cmake).
extern const wchar_t* const kDeclaredNeeds[];

std::map<std::string, ChildEntry>& ChildEntries() {
    static std::map<std::string, ChildEntry> entries;
    return entries;
}
ChildRegistrar::ChildRegistrar(const char* name, ChildEntry entry) { ChildEntries()[name] = entry; }

std::vector<std::wstring> DeclaredNeeds() {
    std::vector<std::wstring> needs;
    for (const wchar_t* const* n = kDeclaredNeeds; *n; ++n) needs.emplace_back(*n);
    return needs;
}
}  // namespace qtest

namespace {

// A declared library or program missing from the folder fails the whole program, before any case
// could pass without it.
bool DeclaredNeedsArePresent() {
    const std::wstring folder = qtest::ProgramFolder();
    bool all = true;
    for (const std::wstring& need : qtest::DeclaredNeeds()) {
        if (qtest::FileExists(folder + need)) continue;
        std::fprintf(stderr, "%ls is declared by this test program but is not in %ls\n", need.c_str(), folder.c_str());
        all = false;
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--child=", 8) == 0) {
            auto it = qtest::ChildEntries().find(argv[i] + 8);
            if (it == qtest::ChildEntries().end()) return 200;
            return it->second(argc - i - 1, argv + i + 1);
        }
    }
    if (!DeclaredNeedsArePresent()) return qtest::kMissingNeedExit;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
