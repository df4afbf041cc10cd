// The settings object's reads while another process holds the settings file's lock for a save.
#include "tests/product/MorvekCore/objects/kb_test.h"

#include "product/MorvekCore/settings/KbSettingsFile.h"

#include <thread>

using namespace kbt;

// A save that holds the lock long (a loaded machine) never leaves a reader with no settings: the
// file is only ever replaced whole, so the read needs no lock.
TEST(MorvekCoreSettings, AReadWhileASaveHoldsTheLockGetsTheFile) {
    CQovComInit com;
    qtest::ScratchDir dir{L"kbset"};
    const std::wstring path = dir.Path() + L"settings.xml";
    auto writer = Create<IQovSettings>(CLSID_QovSettings);
    ASSERT_TRUE(writer);
    ASSERT_EQ(writer->Open(B(path)), S_OK);
    ASSERT_EQ(writer->SetString(B(L"Sync"), B(L"TargetFolder"), B(L"E:\\Sync\\")), S_OK);
    ASSERT_EQ(writer->Save(), S_OK);

    HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, nullptr), done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread saver([&] {
        HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kbs::SettingsLockName(path).c_str());
        ::WaitForSingleObject(mutex, INFINITE);
        ::SetEvent(held);
        ::WaitForSingleObject(done, 60000);
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    });
    ASSERT_EQ(::WaitForSingleObject(held, 10000), WAIT_OBJECT_0);
    auto reader = Create<IQovSettings>(CLSID_QovSettings);
    const DWORD start = ::GetTickCount();
    const HRESULT opened = reader->Open(B(path));
    const DWORD took = ::GetTickCount() - start;
    CQovBstr target;
    const HRESULT read = reader->GetString(B(L"Sync"), B(L"TargetFolder"), target.Address());
    ::SetEvent(done);
    saver.join();
    ::CloseHandle(held);
    ::CloseHandle(done);
    EXPECT_EQ(opened, S_OK);
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(read, S_OK);
    EXPECT_EQ(target.Text(), L"E:\\Sync\\");
}
