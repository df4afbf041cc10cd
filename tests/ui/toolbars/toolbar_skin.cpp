// Every test of this program paints with one skin, loaded before the first test.
#include "tests/ui/toolbars/toolbar_skin.h"

#include <gtest/gtest.h>

#include "tests/support/test_util.h"
#include "ui/QovSkin.h"

namespace {

// Writes a skin of name=RRGGBB lines to a scratch folder and loads it into the skin that
// QovGetSkin returns. Registering the environment from a static initializer makes GoogleTest run
// its SetUp once, ahead of the tests. The colours must agree with the constants in toolbar_skin.h.
const char kSkin[] =
    "ToolBar=E0E8F0\r\nToolBarButtonNormal=FFFFFF\r\nToolBarButtonHot=FFE8A0\r\nToolBarButtonDown=F0C060\r\n"
    "ToolBarButtonBorderNormal=A0A0A0\r\nToolBarButtonBorderHot=C08000\r\nToolBarButtonBorderDown=806000\r\n"
    "ToolBarButtonTextNormal=000000\r\nToolBarBorder=FF0000\r\nToolBarShadow=0000FF\r\n"
    "DrawToolBarBorderTop=1\r\nNotes_ToolBar=304050\r\nNotes_DrawToolBarBorderTop=0\r\n"
    "Notes_ToolBarButtonHot=00FF00\r\nTasks_HeaderBackground=F0F0D0\r\nTasks_HeaderBackgroundHot=D0F0F0\r\n"
    "WindowText=102030\r\n";

class SkinEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qtest::ScratchDir dir(L"skin");
        ASSERT_TRUE(qtest::WriteBytes(dir / L"skin.ini", kSkin));
        ASSERT_TRUE(QovGetSkin().Load(dir / L"skin.ini"));
    }
};

// GoogleTest takes ownership and deletes the environment, so it must not be freed here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

}  // namespace
