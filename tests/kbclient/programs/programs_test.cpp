// Sync mutex names, library entries started through Qov.exe, and objects of the product's libraries.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovPath.h"
#include "kbclient/MorvekPrograms.h"
#include "tests/support/log_tail.h"
#include "tests/kbclient/programs/entry_wait.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// Parent and child find each other through these names. The parent creates both events and the
// child only opens them, so they must exist before the child starts.
constexpr wchar_t kHolderReady[] = L"QovKbProgramsHolderReady";
constexpr wchar_t kHolderRelease[] = L"QovKbProgramsHolderRelease";

// argv[0]: a mutex name, held until the release event is set.
QOV_TEST_CHILD(hold_mutex) {
    if (argc < 1) return 2;
    // TRUE makes the child the owner at once; there is no moment in which the mutex exists but is
    // free.
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, wstr::FromUtf8(argv[0]).c_str());
    if (!mutex) return 3;
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, kHolderReady);
    HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, kHolderRelease);
    // Signalled only after the mutex has been created, so a parent that sees the event can rely on
    // the mutex being there. Each failing step before the wait returns a code of its own.
    if (!ready || !release || !::SetEvent(ready)) return 4;
    ::WaitForSingleObject(release, 60000);
    ::CloseHandle(mutex);
    return 0;
}

// A second process holding a named mutex, released on destruction.
class MutexHolder {
public:
    // Creates the events first and then starts the child. Both events are of the manual-reset
    // kind, so a signal given before the other side waits is not lost.
    explicit MutexHolder(const std::wstring& name) {
        m_ready = ::CreateEventW(nullptr, TRUE, FALSE, kHolderReady);
        m_release = ::CreateEventW(nullptr, TRUE, FALSE, kHolderRelease);
        // Kept in a string that can be changed, because CreateProcessW may write into the command
        // line it is given.
        std::wstring cmd = qtest::ChildCommand("hold_mutex", name);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        // If the process does not start, or is not ready within 30 seconds, m_held stays false.
        // The constructor reports nothing else, so a test has to ask Held() before it relies on
        // the mutex.
        if (::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
            m_held = ::WaitForSingleObject(m_ready, 30000) == WAIT_OBJECT_0;
    }
    // Release comes first because it still signals m_release; the event handles may be closed only
    // after that.
    ~MutexHolder() { Release(); ::CloseHandle(m_ready); ::CloseHandle(m_release); }
    bool Held() const { return m_held; }
    // Waits for the child to end, up to 30 seconds, so that its mutex handle is gone when the
    // caller goes on. Clearing m_pi afterwards makes a second call return at once, which lets the
    // destructor follow an explicit release.
    void Release() {
        if (!m_pi.hProcess) return;
        ::SetEvent(m_release);
        ::WaitForSingleObject(m_pi.hProcess, 30000);
        ::CloseHandle(m_pi.hProcess);
        ::CloseHandle(m_pi.hThread);
        m_pi = PROCESS_INFORMATION{};
    }

private:
    HANDLE m_ready = nullptr;
    HANDLE m_release = nullptr;
    PROCESS_INFORMATION m_pi{};
    bool m_held = false;
};

TEST(SyncMutex, NameIsTheWordDigestOfTheLowerCasedLongPath) {
    // Fixed text: the sync process of another build must find the same mutex.
    EXPECT_EQ(MorvekGetDatabaseMutexName(L"C:\\windows", L"Sync"), L"Morvek_2e88ab01b93e0c85027ef99bc8663bb7");
    // Upper case, the closing backslash and the case of the word must all drop out before the
    // digest is made, so this gives the same text as the line above.
    EXPECT_EQ(MorvekGetDatabaseMutexName(L"C:\\WINDOWS\\", L"SYNC"), L"Morvek_2e88ab01b93e0c85027ef99bc8663bb7");
    // 7 characters for "Morvek_" and 32 for the digest in hexadecimal digits.
    EXPECT_EQ(MorvekGetDatabaseMutexName(L"C:\\windows", L"Backup").size(), 7u + 32u);
    EXPECT_NE(MorvekGetDatabaseMutexName(L"C:\\windows", L"Backup"), MorvekGetDatabaseMutexName(L"C:\\windows", L"Sync"));
}

TEST(SyncMutex, EverySpellingOfOneFolderGivesOneName) {
    qtest::ScratchDir dir(L"mx");
    const std::wstring folder = dir / L"A Long Knowledge Base Folder\\";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring name = MorvekGetDatabaseMutexName(folder, L"Sync");
    ASSERT_FALSE(name.empty());

    std::wstring bare = folder;
    // Takes off the closing backslash and leaves the same folder in its bare spelling.
    bare.pop_back();
    wchar_t shortForm[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH), 0u);
    // Two processes may be given the same folder in different spellings. If one of these gave
    // another name, they would not see each other's mutex.
    const std::wstring spellings[] = {bare, wstr::Upper(folder), wstr::Lower(bare), shortForm};
    for (const std::wstring& s : spellings) {
        SCOPED_TRACE(wstr::ToUtf8(s));
        EXPECT_EQ(MorvekGetDatabaseMutexName(s, L"Sync"), name);
    }
    // On a volume without 8.3 names the short form equals the long one and the loop would have
    // proved nothing about it; this makes such a run fail visibly.
    EXPECT_NE(std::wstring(shortForm).find(L'~'), std::wstring::npos) << "no 8.3 form to compare";
}

TEST(SyncMutex, MissingOrEmptyPathGivesNoName) {
    qtest::ScratchDir dir(L"mx");
    // The long path can only be found for a folder that exists, so a missing one gives an empty
    // name, and the running test below then answers FALSE.
    EXPECT_EQ(MorvekGetDatabaseMutexName(dir / L"gone\\", L"Sync"), L"");
    EXPECT_EQ(MorvekGetDatabaseMutexName(L"", L"Sync"), L"");
    EXPECT_FALSE(MorvekIsSyncRunning(dir / L"gone\\"));
    EXPECT_FALSE(MorvekIsSyncRunning(L""));
}

TEST(SyncMutex, HeldByAnotherProcessUnderAnySpelling) {
    qtest::ScratchDir dir(L"mx");
    // Shows that the mutex is free beforehand, so the TRUE answers below come from the holder.
    EXPECT_FALSE(MorvekIsSyncRunning(dir.Path()));
    {
        MutexHolder holder(MorvekGetDatabaseMutexName(dir.Path(), L"Sync"));
        ASSERT_TRUE(holder.Held());
        EXPECT_TRUE(MorvekIsSyncRunning(dir.Path()));
        EXPECT_TRUE(MorvekIsSyncRunning(wstr::Upper(dir.Path())));
        // The word is part of the name but its case is not: "sync" finds the mutex made for
        // "Sync", while "Backup" names a different one.
        EXPECT_TRUE(MorvekIsDatabaseMutexHeld(dir.Path(), L"sync"));
        EXPECT_FALSE(MorvekIsDatabaseMutexHeld(dir.Path(), L"Backup"));
        // Released by hand, so that the next check runs with the child gone; the destructor then
        // finds nothing left to release.
        holder.Release();
        EXPECT_FALSE(MorvekIsSyncRunning(dir.Path()));
    }
}

TEST(DllEntry, RunsTheEntryInQovExeWithTheArgumentsAsGiven) {
    ASSERT_TRUE(qtest::FileExists(QovGetQovExePath()));
    qtest::EntryEcho echo;
    // Holds what is easily damaged on the way: a blank and a closing backslash in a path, a marker
    // and a character outside ASCII.
    const std::wstring arguments = L"/DatabasePath=C:\\My Notes\\ /Background=0 %1 \xFC";
    ASSERT_TRUE(MorvekRunDllEntry(QovGetAppPath() + L"QovEntryTest.dll", L"EchoArguments", arguments, SW_HIDE));
    EXPECT_EQ(echo.Wait(), L"EchoArguments|" + arguments);

    std::wstring line;
    ASSERT_TRUE(MorvekBuildDllEntryCommandLine(L"C:\\a b\\x.dll", L"Entry_2", L"", line));
    // The library path is always quoted here, and the blank after the entry name stays even when
    // there are no arguments.
    EXPECT_EQ(line, L"\"C:\\a b\\x.dll\", Entry_2 ");
    // Markers in the path and in the arguments stay as they are. Filling a template one value
    // after the other would have replaced the "%1" or "%3" that an earlier value brought in.
    ASSERT_TRUE(MorvekBuildDllEntryCommandLine(L"C:\\%3\\x.dll", L"E", L"%1 %2", line));
    EXPECT_EQ(line, L"\"C:\\%3\\x.dll\", E %1 %2");
}

TEST(DllEntry, RefusesValuesThatWouldChangeTheLine) {
    // A quote would end the quoted library path and a comma separates it from the entry, so such
    // values could turn one command line into another. Names may not be empty or start with a
    // digit either. The explicit length 3 keeps the NUL inside its argument text. An empty log
    // field means that the message is not checked for that case.
    const struct {
        std::wstring dll, entry, arguments, log;
    } cases[] = {
        {L"x.dll", L"Echo Arguments", L"", L"Refused library entry name: Echo Arguments"},
        {L"x.dll", L"Echo\"x", L"", L"Refused library entry name: Echo\"x"},
        {L"x.dll", L"", L"", L"Refused library entry name: "},
        {L"x.dll", L"9Lives", L"", L"Refused library entry name: 9Lives"},
        {L"x.dll", L"a,b", L"", L"Refused library entry name: a,b"},
        {L"x.dll", L"Entry", L"/Title=a\" /Evil=1",
         L"Refused library entry Entry: a quote or line break in its library path or arguments"},
        {L"x.dll", L"Entry", L"/Title=a\r\n/Evil=1", L""},
        {L"x.dll", L"Entry", L"/Title=a\n", L""},
        {L"x.dll", L"Entry", std::wstring(L"a\0b", 3), L""},
        {L"x\".dll", L"Entry", L"", L""},
        {L"", L"Entry", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.entry + L" / " + c.arguments));
        qtest::LogTail log;
        // Starts with old text to show that a refusal empties the line, so a caller that overlooks
        // the result has nothing to run.
        std::wstring line = L"stale";
        EXPECT_FALSE(MorvekBuildDllEntryCommandLine(c.dll, c.entry, c.arguments, line));
        EXPECT_EQ(line, L"");
        // The starting call must refuse the same values as the building call, not only the line
        // builder.
        EXPECT_FALSE(MorvekRunDllEntry(c.dll, c.entry, c.arguments, SW_HIDE));
        if (!c.log.empty()) {
            EXPECT_TRUE(log.Has(c.log)) << wstr::ToUtf8(log.Text());
        }
    }
}

TEST(ProductObjects, EachCallCreatesANewObject) {
    CQovComInit com;
    // Both objects are held while they are compared. If the first had been released, the second
    // could have received its address.
    ComPtr<IQovTodoItem> a = MorvekCreateTodoItemObject(), b = MorvekCreateTodoItemObject();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.Get(), b.Get());
    ComPtr<IQovTodoItemCollection> c = MorvekCreateTodoItemCollectionObject(), d = MorvekCreateTodoItemCollectionObject();
    ASSERT_TRUE(c && d);
    EXPECT_NE(c.Get(), d.Get());
    // Starts at -1, so the 0 checked below must have been written by Count.
    LONG count = -1;
    EXPECT_EQ(c->Count(&count), S_OK);
    EXPECT_EQ(count, 0);
}

TEST(ProductObjects, ControlsObjectFromTheControlsLibrary) {
    CQovComInit com;
    ASSERT_TRUE(qtest::FileExists(QovGetAppPath() + L"MorvekControls.dll")) << "declared by this test program";
    ComPtr<IMorvekControls> controls = MorvekCreateControlsObject();
    ASSERT_TRUE(controls);
    // The temporary object lives until the end of this statement and the first one is still held,
    // so the two addresses belong to objects that exist at the same time.
    EXPECT_NE(controls.Get(), MorvekCreateControlsObject().Get());
}

}  // namespace
