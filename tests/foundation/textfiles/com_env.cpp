// MLang, behind the charset names, needs COM on the test thread, as in the program.
#include <gtest/gtest.h>
#include <windows.h>

namespace {
class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { ::CoUninitialize(); }
};
const auto* const kComEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);
}  // namespace
