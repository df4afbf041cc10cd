// The set-up exports accept any text, including none, and report success.
#include <gtest/gtest.h>

#include "tests/product/QovTools/tools_dll.h"

namespace {

TEST(ToolsSetup, EveryExportAcceptsATextAndNone) {
    for (const char* name : {"QovToolsSetLogFileName", "QovToolsSetTempPath", "QovToolsSetSettingsFileName", "QovToolsSetSkin"}) {
        EXPECT_EQ(tools::CallText(name, L"C:\\some\\where\\file.ini"), S_OK) << name;
        EXPECT_EQ(tools::CallText(name, L""), S_OK) << name;
        EXPECT_EQ(tools::CallText(name, nullptr), S_OK) << name;
    }
}

}  // namespace
