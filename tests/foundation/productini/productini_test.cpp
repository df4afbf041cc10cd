/*
 * Checks which ini file a process takes its product settings from and how the values come out.
 * SetUp records a scratch folder as the data store in the registry, and each test then puts ini
 * files there, beside the program, or in both. The test next runs the pireport child, which makes
 * the lookups in a process of its own and hands them back as named reports. Files and registry
 * value must be in place before Run, because the child looks them up while it runs.
 */
#include "foundation/QovProductIni.h"

#include <gtest/gtest.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovRegistry.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_child.h"

// The defaults 1 and none differ from the values the tests store, so a report tells whether a file
// or the default answered.
QOV_TEST_CHILD(pireport) {
    qtest::ChildReport r(argc, argv);
    r.Add(L"file", QovGetProductIniFileName());
    r.Add(L"appfile", QovGetAppIniFileName());
    r.Add(L"todo", std::to_wstring(QovGetProductIniInt(L"Event", L"CompleteTodoWhileEventCompleted", 1)));
    r.Add(L"event", std::to_wstring(QovGetProductIniInt(L"Event", L"CompleteEventWhileTodoCompleted", 1)));
    r.Add(L"nosection", std::to_wstring(QovGetProductIniInt(L"Nothing", L"Key", 7)));
    r.Add(L"color", QovGetProductIniString(L"Todo", L"DefaultBackgroundColor", L"none"));
    r.Add(L"nullkey", QovGetProductIniString(L"Todo", L"Missing"));
    r.Add(L"appvalue", QovGetAppIniString(L"Todo", L"Only", L"none"));
    r.Add(L"portable", MorvekIsPortable() != FALSE);
    return 0;
}

namespace {

class ProductIni : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here keeps the test body from running, so no child looks for a store
        // folder that was not recorded.
        ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, m_app.ProductKey().c_str(), L"DataStore",
                                      m_store.Path().c_str()));
    }
    void WriteStoreCopy(const std::wstring& text) {
        qtest::WriteBytes(m_store / L"QovPiTest.ini", wstr::ToUtf8(text));
    }

    qtest::ScratchApp m_app{L"QovTest", L"QovPiTest"};
    qtest::ScratchDir m_store{L"store"};
};

TEST_F(ProductIni, TheDataStoreCopyWinsWhole) {
    // The blanks and quotes around the colour must be gone in the report, which expects the bare
    // #FF0000.
    WriteStoreCopy(L"[Event]\r\nCompleteTodoWhileEventCompleted=0\r\n[Todo]\r\nDefaultBackgroundColor= \"#FF0000\" \r\n");
    // Portable is asked of this copy alone; without the folder beside the program it stays unused.
    m_app.Write(L"QovPiTest.ini", L"[Common]\r\nPortable=1\r\n[Event]\r\nCompleteEventWhileTodoCompleted=0\r\n"
                                  L"[Todo]\r\nOnly=app\r\n");
    ASSERT_EQ(m_app.Run("pireport"), 0);
    EXPECT_EQ(m_app.Report(L"file"), m_store.Path() + L"QovPiTest.ini");
    EXPECT_EQ(m_app.Report(L"appfile"), m_app.Folder() + L"QovPiTest.ini");
    EXPECT_EQ(m_app.Report(L"todo"), L"0");
    EXPECT_EQ(m_app.Report(L"event"), L"1");  // only the program-folder copy holds it
    // Neither file has this section, so the 7 passed by the child comes back.
    EXPECT_EQ(m_app.Report(L"nosection"), L"7");
    EXPECT_EQ(m_app.Report(L"color"), L"#FF0000");
    EXPECT_EQ(m_app.Report(L"nullkey"), L"");
    EXPECT_EQ(m_app.Report(L"appvalue"), L"app");
    EXPECT_EQ(m_app.Report(L"portable"), L"1");
}

TEST_F(ProductIni, TheProgramFolderCopyServesWhenTheStoreHasNone) {
    // Text after the digits does not spoil a number: 0x gives 0, not the default 1.
    m_app.Write(L"QovPiTest.ini", L"[Event]\r\nCompleteTodoWhileEventCompleted=0x\r\n");
    ASSERT_EQ(m_app.Run("pireport"), 0);
    EXPECT_EQ(m_app.Report(L"file"), m_app.Folder() + L"QovPiTest.ini");
    EXPECT_EQ(m_app.Report(L"todo"), L"0");
    EXPECT_EQ(m_app.Report(L"event"), L"1");
    EXPECT_EQ(m_app.Report(L"color"), L"none");
    EXPECT_EQ(m_app.Report(L"portable"), L"0");
}

TEST_F(ProductIni, LongValuesAreCutTo1023Characters) {
    // At 2000 characters the value is well past the limit, and its first 1023 are expected instead
    // of the default.
    const std::wstring colour(2000, L'c');
    WriteStoreCopy(L"[Todo]\r\nDefaultBackgroundColor=" + colour + L"\r\n");
    ASSERT_EQ(m_app.Run("pireport"), 0);
    EXPECT_EQ(m_app.Report(L"color"), colour.substr(0, 1023));
}

}  // namespace
