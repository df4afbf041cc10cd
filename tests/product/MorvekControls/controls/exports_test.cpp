// The exports looked up by name: the data-store choice and the server calls.
#include <gtest/gtest.h>

#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "contracts/MorvekControlsInterfaces.h"
#include "tests/support/log_tail.h"
#include "tests/support/scratch_app.h"
#include "tests/product/MorvekControls/controls/controls_fixture.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

using ctest::Click;
using ctest::ModalDriver;

// Loads the library for one call and frees it after, as the callers do.
class ControlsLibrary {
public:
    // The full path picks the copy in the running process's own program folder. In a child process
    // that is the scratch folder, not the folder of the tests.
    ControlsLibrary() : m_module(::LoadLibraryW((QovGetAppPath() + L"MorvekControls.dll").c_str())) {}
    ~ControlsLibrary() {
        if (m_module) ::FreeLibrary(m_module);
    }
    // The caller names the function type, which has to match the export since nothing checks it.
    // Gives null when the library did not load or lacks the name. The pointer is good only while
    // this object lives, because the destructor frees the library.
    template <class F>
    F Export(const char* name) const {
        return m_module ? reinterpret_cast<F>(::GetProcAddress(m_module, name)) : nullptr;
    }

private:
    HMODULE m_module;
};

constexpr const wchar_t* kChoiceValue = L"DataStoreChoice";

// Loads and frees the library around each call, so an answer known to a second call has to come
// from what was stored outside it. E_NOINTERFACE means that the export was not found.
HRESULT SelectDataStore(const std::wstring& first, const std::wstring& second, CQovBstr& chosen) {
    ControlsLibrary library;
    auto select = library.Export<MorvekSelectDataStoreFunc>("MorvekSelectDataStore");
    if (!select) return E_NOINTERFACE;
    return select(CQovBstr(first), CQovBstr(second), chosen.Address());
}

// Children in a program folder of their own (so a registry key of their own): the folders offered
// lie in that folder. Each reports, for each call, whether it asked and what it answered.
void ChooseAndReport(qtest::ChildReport& report, const std::wstring& second, int calls, int button) {
    const std::wstring app = QovGetAppPath();
    for (int call = 1; call <= calls; ++call) {
        // Stays false when no dialog comes up, since only the driver's step sets it. That is how a
        // call answered without asking is told apart.
        bool asked = false;
        std::wstring shown;
        ModalDriver run({[&](HWND dlg) {
            asked = true;
            shown = ctest::ItemText(dlg, kControlsRadioFirst) + L"|" + ctest::ItemText(dlg, kControlsRadioSecond);
            // The second folder is picked only when OK is to follow; with Cancel the radio buttons
            // are left as they were shown.
            if (button == IDOK) Click(dlg, kControlsRadioSecond);
            Click(dlg, button);
        }});
        CQovBstr chosen;
        const HRESULT hr = SelectDataStore(app + L"Registry\\", app + second, chosen);
        // The call's number ends each name in the report, so the first call gives "asked1" and the
        // second "asked2".
        const std::wstring n = std::to_wstring(call);
        report.Add(L"asked" + n, asked);
        report.Add(L"shown" + n, shown);
        report.Add(L"hr" + n, std::to_wstring(hr));
        report.Add(L"chosen" + n, chosen.Text());
    }
}

QOV_TEST_CHILD(pick_portable) {
    qtest::ChildReport report(argc, argv);
    // Two calls in one process: the first is answered in the dialog, the second should get the
    // same folder without one.
    ChooseAndReport(report, L"Portable\\", 2, IDOK);
    return 0;
}

QOV_TEST_CHILD(cancel) {
    qtest::ChildReport report(argc, argv);
    ChooseAndReport(report, L"Portable\\", 1, IDCANCEL);
    return 0;
}

QOV_TEST_CHILD(cancel_elsewhere) {
    qtest::ChildReport report(argc, argv);
    // Offers "Elsewhere\" in place of "Portable\", so that a remembered portable folder is no
    // longer among the choices.
    ChooseAndReport(report, L"Elsewhere\\", 1, IDCANCEL);
    return 0;
}

class DataStoreChoiceTest : public ::testing::Test {
protected:
    // An empty text means that nothing is stored under the key.
    static std::wstring Remembered(const std::wstring& key) {
        return QovGetRegString(HKEY_CURRENT_USER, key.c_str(), kChoiceValue, L"");
    }
};

TEST_F(DataStoreChoiceTest, AsksOnceAndEveryLaterProcessTakesTheAnswer) {
    qtest::ScratchApp app(L"QovTest", L"QovControlsChoice");
    // The children load the library from their own program folder, so it needs a copy there before
    // the first run.
    ASSERT_TRUE(::CopyFileW((QovGetAppPath() + L"MorvekControls.dll").c_str(), (app.Folder() + L"MorvekControls.dll").c_str(), FALSE));
    const std::wstring portable = app.Folder() + L"Portable\\";
    // The children report the HRESULT as a signed decimal number, so the expected value is turned
    // into text the same way.
    const std::wstring abort = std::to_wstring(E_ABORT);

    // Cancel fails and remembers nothing.
    ASSERT_EQ(app.Run("cancel"), 0);
    EXPECT_EQ(app.Report(L"asked1"), L"1");
    EXPECT_EQ(app.Report(L"hr1"), abort);
    EXPECT_EQ(app.Report(L"chosen1"), L"");
    EXPECT_EQ(Remembered(app.ProductKey()), L"");

    // Asked once; the second call of the same process takes the answer (the library was freed
    // in between).
    ASSERT_EQ(app.Run("pick_portable"), 0);
    EXPECT_EQ(app.Report(L"asked1"), L"1");
    EXPECT_EQ(app.Report(L"shown1"), app.Folder() + L"Registry\\|" + portable);
    EXPECT_EQ(app.Report(L"chosen1"), portable);
    EXPECT_EQ(app.Report(L"asked2"), L"0");
    EXPECT_EQ(app.Report(L"hr2"), L"0");
    EXPECT_EQ(app.Report(L"chosen2"), portable);
    EXPECT_EQ(Remembered(app.ProductKey()), portable);

    // A later process is not asked.
    ASSERT_EQ(app.Run("cancel"), 0);
    // The same child was asked and cancelled at the start. Its driver would click Cancel again, so
    // success with the portable folder shows that the stored answer was used.
    EXPECT_EQ(app.Report(L"asked1"), L"0");
    EXPECT_EQ(app.Report(L"hr1"), L"0");
    EXPECT_EQ(app.Report(L"chosen1"), portable);

    // A remembered folder that is no longer offered asks again.
    ASSERT_EQ(app.Run("cancel_elsewhere"), 0);
    EXPECT_EQ(app.Report(L"asked1"), L"1");
    EXPECT_EQ(app.Report(L"hr1"), abort);
}

TEST_F(DataStoreChoiceTest, NothingToChooseAsksNothing) {
    const std::wstring registryStore = QovGetAppPath() + L"Registry\\";
    const std::wstring portableStore = QovGetAppPath() + L"Portable\\";
    const std::wstring key = QovGetRegKeyPath();
    // No dialog is expected. Should one appear, it is cancelled instead of blocking the test, and
    // the count of steps run shows it.
    ModalDriver run({[](HWND dlg) { Click(dlg, IDCANCEL); }});
    struct Case {
        std::wstring first, second, chosen;
    } cases[] = {
        {registryStore, registryStore, registryStore},
        {L"", portableStore, portableStore},
        {registryStore, L"", registryStore},
    };
    // The same folder twice, or just one folder given, leaves a single candidate, which is
    // returned without a question. With neither given, the call below has to fail.
    for (const Case& c : cases) {
        CQovBstr chosen;
        EXPECT_EQ(SelectDataStore(c.first, c.second, chosen), S_OK);
        EXPECT_EQ(chosen.Text(), c.chosen);
    }
    CQovBstr chosen;
    EXPECT_TRUE(FAILED(SelectDataStore(L"", L"", chosen)));
    EXPECT_EQ(run.Ran(), 0u);
    // A folder that was the sole candidate is not stored as a choice, so a later call with two
    // folders would still ask.
    EXPECT_EQ(Remembered(key), L"");
}

TEST(ServerExports, EachAnswersNotAvailableWithEmptyTexts) {
    ControlsLibrary library;
    const HRESULT notAvailable = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    // A non-null value that is never read through. A slot that still holds it after a call was not
    // cleared by the export.
    const BSTR sentinel = reinterpret_cast<BSTR>(static_cast<INT_PTR>(1));
    BSTR t[5] = {sentinel, sentinel, sentinel, sentinel, sentinel};
    qtest::LogTail log;

    auto token = library.Export<MorvekGetTokenFromServerFunc>("MorvekGetTokenFromServer");
    ASSERT_TRUE(token);
    EXPECT_EQ(token(7, &t[0], &t[1]), notAvailable);
    auto token2 = library.Export<MorvekGetTokenFromServer2Func>("MorvekGetTokenFromServer2");
    ASSERT_TRUE(token2);
    EXPECT_EQ(token2(1, 2, 3, &t[2], &t[3]), notAvailable);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i], nullptr) << i;
        // Set back to the marker so that the next check cannot pass on the nulls left by this one.
        // The fifth slot still holds it from the start.
        t[i] = sentinel;
    }
    auto getCert = library.Export<MorvekGetCertFromServerFunc>("MorvekGetCertFromServer");
    ASSERT_TRUE(getCert);
    EXPECT_EQ(getCert(0, &t[0], &t[1], &t[2], &t[3], &t[4]), notAvailable);
    for (BSTR& text : t) EXPECT_EQ(text, nullptr);
    auto setCert = library.Export<MorvekSetCertToServerFunc>("MorvekSetCertToServer");
    ASSERT_TRUE(setCert);
    t[0] = sentinel;
    // One of the input texts is null here; the answer is the same and the out text is still
    // cleared.
    EXPECT_EQ(setCert(0, CQovBstr(L"a"), CQovBstr(L"b"), nullptr, CQovBstr(L"d"), &t[0]), notAvailable);
    EXPECT_EQ(t[0], nullptr);

    // Each export logs its own name, so the four messages are looked for one by one.
    for (const wchar_t* name : {L"MorvekGetTokenFromServer", L"MorvekGetTokenFromServer2", L"MorvekGetCertFromServer",
                                L"MorvekSetCertToServer"})
        EXPECT_TRUE(log.Has(std::wstring(L"No product server is available: ") + name)) << log.Text();
}

}  // namespace
