/*
 * Checks the creation of COM objects from a DLL given by file name and class id.
 * QovDllCreateInstance is the low call, which returns an HRESULT and logs the step that failed;
 * the templates return a smart pointer instead and log a further line of their own on failure. The
 * test library counts the requests for its factories and gives each object a serial number, which
 * makes reuse of a factory visible from outside. The last test creates real objects from the
 * engine library.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/QovComCreate.h"
#include "foundation/QovPath.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "tests/fixtures/comdll/QovTestCom.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"

namespace {

const wchar_t kDllName[] = L"QovTestCom.dll";

std::wstring TestDllPath() { return QovGetAppPath() + kDllName; }

// Folds a null pointer and a failing call into -1, so a test can compare the result in one step
// without checking the pointer first.
LONG ValueOf(const ComPtr<IQovTestValue>& object) {
    LONG value = 0;
    return object && SUCCEEDED(object->GetValue(&value)) ? value : -1;
}

TEST(ComCreate, GuidTextIsBracedUpperCase) {
    EXPECT_EQ(QovGuidToText(CLSID_QovTestObject), L"{81172514-8611-4834-A077-A3DAD6BF62B5}");
}

TEST(ComCreate, CreatesFromProgramFolderDllEveryTimeAndKeepsItLoaded) {
    ComPtr<IQovTestValue> first = QovCreateAppDllObject<IQovTestValue>(kDllName, CLSID_QovTestObject);
    ComPtr<IQovTestValue> second = QovCreateAppDllObject<IQovTestValue>(kDllName, CLSID_QovTestObject);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ValueOf(first), kQovTestValue);
    EXPECT_EQ(ValueOf(second), kQovTestValue);
    LONG a = 0, b = 0;
    // Different serials show that the second call made a new object and did not hand out the first
    // one again.
    first->GetSerial(&a);
    second->GetSerial(&b);
    EXPECT_NE(a, b);

    // With both objects gone, the module must still be loaded: a factory kept for later calls
    // points into its code and would dangle after an unload.
    first.Reset();
    second.Reset();
    EXPECT_NE(::GetModuleHandleW(TestDllPath().c_str()), nullptr);
}

// A save creates an object per task: after the first creation of a class, a creation is the
// factory's call alone. Failures are not kept: each is tried and logged again.
TEST(ComCreate, TheFactoryOfAClassIsAskedForOnceAndFailuresAgainEachTime) {
    // Fetches the factory before the count is read, so the test gives the same result alone as
    // after others that have already used the class.
    ASSERT_TRUE(QovCreateAppDllObject<IQovTestValue>(kDllName, CLSID_QovTestObject));
    auto requests = reinterpret_cast<LONG(STDAPICALLTYPE*)()>(
        ::GetProcAddress(::GetModuleHandleW(TestDllPath().c_str()), "QovTestClassObjectRequests"));
    ASSERT_TRUE(requests);
    const LONG before = requests();
    std::vector<LONG> serials;
    for (int i = 0; i < 5; ++i) {
        ComPtr<IQovTestValue> object = QovCreateAppDllObject<IQovTestValue>(kDllName, CLSID_QovTestObject);
        ASSERT_TRUE(object);
        LONG serial = 0;
        object->GetSerial(&serial);
        serials.push_back(serial);
    }
    EXPECT_EQ(requests(), before);
    // Serials that keep rising prove five new objects, although the factory was not requested
    // again.
    for (size_t i = 1; i < serials.size(); ++i) EXPECT_GT(serials[i], serials[i - 1]);
    // The same DLL by its full path is the same library and the same factory.
    EXPECT_TRUE(QovCreateDllObject<IQovTestValue>(TestDllPath(), CLSID_QovTestObject));
    EXPECT_EQ(requests(), before);

    const CLSID otherClsid = {0x5, 0x6, 0x7, {8, 9, 10, 11, 12, 13, 14, 15}};
    for (int i = 1; i <= 2; ++i) {
        // Created anew in each round, so the line found must come from that round's failure and
        // not from the one before.
        qtest::LogTail log;
        EXPECT_FALSE(QovCreateAppDllObject<IQovTestValue>(kDllName, otherClsid));
        EXPECT_TRUE(log.Has(L"Failed to create IClassFactory: " + TestDllPath()));
        // With a starting count of 1, for example, the first failure makes it 2 and the second
        // makes it 3.
        EXPECT_EQ(requests(), before + i);
    }
}

TEST(ComCreate, RelativeNameMeansProgramFolderNeverCurrentFolder) {
    // A DLL planted in the current folder must not be picked up by its bare name.
    qtest::ScratchDir dir(L"cwd");
    // The planted file is a working copy of the test library, so only its place can be the reason
    // for the failure below.
    ASSERT_TRUE(::CopyFileW(TestDllPath().c_str(), (dir / L"Planted.dll").c_str(), FALSE));
    wchar_t old[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.Path().c_str()));
    void* planted = nullptr;
    void* shipped = nullptr;
    // The results are only stored here and checked after the old folder is restored. A failing
    // ASSERT in between would leave the test with the whole process still in the scratch folder.
    const HRESULT plantedHr = QovDllCreateInstance(L"Planted.dll", CLSID_QovTestObject, __uuidof(IQovTestValue), &planted);
    const HRESULT shippedHr = QovDllCreateInstance(kDllName, CLSID_QovTestObject, __uuidof(IQovTestValue), &shipped);
    ::SetCurrentDirectoryW(old);
    EXPECT_EQ(plantedHr, E_FAIL);
    EXPECT_EQ(planted, nullptr);
    ASSERT_EQ(shippedHr, S_OK);
    ComPtr<IQovTestValue> object;
    // Attach takes over the reference the call handed out; assigning the pointer would add a
    // second one that nobody releases.
    object.Attach(static_cast<IQovTestValue*>(shipped));
    EXPECT_EQ(ValueOf(object), kQovTestValue);
}

TEST(ComCreate, EachFailingStepLogsItsLineThenTheCallersLine) {
    qtest::ScratchDir dir(L"dll");
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring missing = dir / L"missing.dll";
    const std::wstring noEntry = std::wstring(system) + L"\\kernel32.dll";  // exports no DllGetClassObject
    const std::wstring dll = TestDllPath();
    const CLSID otherClsid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const std::wstring dispatchIid = L"{00020400-0000-0000-C000-000000000046}";

    // One row for each step, in the order they run: load the DLL, find its entry point, get the
    // factory, make the object. A row expects the HRESULT and the log line of the step it stops
    // at.
    struct Case {
        std::wstring path;
        CLSID clsid;
        bool askDispatch;
        HRESULT expected;
        std::wstring stepLine;
    } cases[] = {
        {missing, CLSID_QovTestObject, false, E_FAIL, L"Failed to load dll: " + missing},
        {noEntry, CLSID_QovTestObject, false, E_FAIL, L"Couldnot find DllGetClassObject address: " + noEntry},
        {dll, otherClsid, false, CLASS_E_CLASSNOTAVAILABLE, L"Failed to create IClassFactory: " + dll},
        // The object has no IDispatch: the line names the asked interface, not the class.
        {dll, CLSID_QovTestObject, true, E_NOINTERFACE,
         L"Failed to create object: IID=" + dispatchIid + L", DllFileName=" + dll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepLine);
        qtest::LogTail lowLog;
        // Not null on purpose, to show that a failing call clears the caller's pointer. It is
        // never dereferenced.
        void* raw = reinterpret_cast<void*>(1);
        const IID iid = c.askDispatch ? IID_IDispatch : __uuidof(IQovTestValue);
        EXPECT_EQ(QovDllCreateInstance(c.path, c.clsid, iid, &raw), c.expected);
        EXPECT_EQ(raw, nullptr);
        EXPECT_TRUE(lowLog.Has(c.stepLine));
        // The low call must not write the caller's line. The brace tells the two apart, because
        // its own line for a failed object goes on with IID= after the colon.
        EXPECT_EQ(lowLog.Text().find(L"Failed to create object: {"), std::wstring::npos);

        // A second, fresh view of the log, so the step line found below was written by the
        // template's call and not by the low call above.
        qtest::LogTail log;
        // The two branches return pointers of different types, so each is turned into a bool; the
        // object, if any, is released at once.
        bool created = c.askDispatch ? bool(QovCreateDllObject<IDispatch>(c.path, c.clsid))
                                     : bool(QovCreateDllObject<IQovTestValue>(c.path, c.clsid));
        EXPECT_FALSE(created);
        const size_t step = log.Find(c.stepLine);
        const size_t caller = log.Find(L"Failed to create object: " + QovGuidToText(c.clsid) + L", " + c.path);
        ASSERT_NE(step, std::wstring::npos);
        ASSERT_NE(caller, std::wstring::npos);
        EXPECT_LT(step, caller);
    }
}

// Tells only whether the class can be created with interface T; the object is dropped before the
// function returns.
template <class T>
bool Creates(REFCLSID clsid) {
    return bool(QovCreateAppDllObject<T>(L"MorvekCore.dll", clsid));
}

TEST(ComCreate, EngineLibraryObjects) {
    // Checked first, because without the file each creation below would fail, and the last
    // expectation would pass for the wrong reason.
    ASSERT_TRUE(qtest::FileExists(QovGetAppPath() + L"MorvekCore.dll")) << "declared by this test program";
    CQovComInit com;
    EXPECT_TRUE(Creates<IQovDatabase>(CLSID_QovDatabase));
    EXPECT_TRUE(Creates<IQovTodoItem>(CLSID_QovTodoItem));
    EXPECT_TRUE(Creates<IQovTodoItemCollection>(CLSID_QovTodoItemCollection));
    EXPECT_TRUE(Creates<IQovTagCollection>(CLSID_QovTagCollection));
    // The class exists, but a database object is no todo item.
    EXPECT_FALSE(Creates<IQovTodoItem>(CLSID_QovDatabase));
}

}  // namespace
