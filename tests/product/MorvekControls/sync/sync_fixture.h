// What the sync tests share: a window that hears the broadcasts and object messages, the sync entry
// started as the product starts it (Qov.exe), and knowledge bases open in this process while the
// sync process works on them, as the to-do program keeps its own open.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "contracts/MorvekCoreInterfaces.h"
#include "product/MorvekControls/sync/SyncExchange.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

namespace synct {

const HRESULT kAlreadyRunning = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
const HRESULT kNotAvailable = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
const HRESULT kSkipped = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// What the listening window saw, in order.
struct Heard {
    std::vector<UINT> messages;
    std::vector<LPARAM> endResults;
    std::vector<LPARAM> steps;
    std::pair<WPARAM, LPARAM> lastProgress{};
    std::vector<std::wstring> changedGuids;
    int mutexHeldAtBegin = 0;
    std::wstring watchedPath;
};
extern Heard g_heard;

UINT MsgBegin();
UINT MsgEnd();
UINT MsgStep();
UINT MsgProgress();
int Count(UINT msg);
void Pump();

// A started Qov.exe running the sync entry; this thread keeps answering messages while it waits.
class SyncProcess {
public:
    explicit SyncProcess(const std::wstring& kbPath);
    ~SyncProcess();
    bool Started() const { return m_pi.hProcess != nullptr; }
    DWORD StartError() const { return m_startError; }
    // Pumps until the process ends; its exit code, or -1001 after the timeout (it is then killed).
    int Wait(DWORD timeoutMs = 60000);
    // Pumps until the run stops at its armed point (true) or the process ends (false).
    bool WaitHeld(HANDLE held, DWORD timeoutMs = 60000);
    // Ends the process where it stands, as a crash or a power cut would.
    void Kill();
    // Pumps until the condition holds or the process has ended.
    template <class F>
    bool PumpUntil(F condition, DWORD timeoutMs = 20000) {
        const DWORD start = ::GetTickCount();
        while (!condition()) {
            if (::GetTickCount() - start > timeoutMs || ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0)
                return condition();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump();
        }
        return true;
    }

private:
    PROCESS_INFORMATION m_pi{};
    DWORD m_startError = 0;
};

struct TestKb {
    std::wstring path;
    ComPtr<IQovDatabase> db;

    bool Open();
    void Close();
    ComPtr<IQovDocument> Doc(const std::wstring& guid);
    // Every document as the folder would hold it, by GUID.
    std::map<std::wstring, SyncDocument> Documents();
    // The same as file texts, so that a failed comparison shows every field.
    std::map<std::wstring, std::wstring> Snapshot();
    std::vector<std::wstring> Titles();
};

ComPtr<IQovTodoItem> NewItem(const std::wstring& text, LONG priority, LONG completion);
// A todo list: a parent task with two sub-tasks and a second task; the window look as a parameter.
std::wstring MakeList(TestKb& kb, const std::wstring& title, const std::wstring& taskPrefix,
                      const std::wstring& location = L"/My Tasks/Inbox/");
void RenameFirstTask(TestKb& kb, const std::wstring& guid, const std::wstring& text);
// "Groceries" in the Inbox as the program makes a list: these tasks and the window's look; its GUID.
std::wstring NewGroceries(TestKb& kb, const QovTodoItemArray& tasks);
// Preorder texts, ">" for each level down.
std::wstring ShownTasks(const QovTodoItemArray& tasks, const std::wstring& indent = L"");
std::wstring ReadLog();
// The snapshot with every location lower-cased: one folder in two spellings is one location.
std::map<std::wstring, std::wstring> FoldedCase(std::map<std::wstring, std::wstring> snapshot);

class SyncProcessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void SetSetting(const std::wstring& key, const std::wstring& value);
    // The sync process on a knowledge base; its exit code.
    int Sync(TestKb& kb);
    // The same exchange run in this process on the knowledge base's open object (no broadcasts).
    HRESULT SyncHere(TestKb& kb, SyncCounts* counts = nullptr);
    // The names of the document files of the target folder (temporary files left out).
    std::vector<std::wstring> FolderFiles();
    std::map<std::wstring, std::string> FolderBytes();
    // B then A, in this process: neither run writes anything, to the folder or to its knowledge base.
    void ExpectARoundThatWritesNothing();
    // A new knowledge base below the scratch folder, open in this process until the test ends.
    TestKb& NewKb(const std::wstring& name);
    // The next sync process stops at its point-th hold point (0: nowhere).
    void ArmHold(int point);
    // A fresh target folder below the scratch folder, and the setting that points the sync process at it.
    void UseTarget(const std::wstring& name);

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"sync"};
    TestKb m_a, m_b;
    std::wstring m_target;
    HWND m_listener = nullptr;
    HANDLE m_held = nullptr;  // set by a run at its armed point
    HANDLE m_go = nullptr;    // lets it go on
    std::deque<TestKb> m_more;
};

}  // namespace synct
