/*
 * Exercises messages sent to windows of several processes through lists of window handles, which
 * are stored in the registry under a message name. A window is registered in such a list; a sender
 * loads the list, drops handles of dead windows, writes the rest back and delivers the text as
 * WM_COPYDATA, which the receiving window decodes and hands to a handler by object type and event.
 * A list object reads when it is constructed and writes its changes when it is destroyed, so the
 * tests scope it in blocks. Child processes play the other side where one process cannot show the
 * effect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "foundation/QovRegistry.h"
#include "kbclient/MorvekMailbox.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"

namespace {

// The list that MORVEK_OBJECT_DOCUMENT registrations go to. Tests use the name to look into that
// same list directly.
const std::wstring kDocumentList = L"MorvekObjectMessage_Document";

// A hidden top-level window (reachable from other processes) that records what the object-message
// handler hands it.
struct Listener : CMorvekObjectMessageHandler<Listener> {
    HWND hwnd = nullptr;
    int calls = 0;
    // Holds the latest message only, so a test that expects silence must clear it first.
    std::wstring last;  // "<kind>:<text>"

    // A second listener in the same process finds the class already registered. That call then
    // fails without effect, and the window is created from the existing class.
    Listener() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QovTestMailboxListener";
        ::RegisterClassW(&wc);
        // The object pointer is stored only once the window exists. Messages that arrive during
        // creation find no pointer, and Proc passes them to DefWindowProcW.
        hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                                 nullptr);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Destroys the window but leaves its handle in any list it was registered in; the fixture
    // clears those. It must run on the thread that created the window, as DestroyWindow demands.
    ~Listener() {
        if (hwnd) ::DestroyWindow(hwnd);
    }

    // Answers 7 instead of TRUE, so that a test can tell this handler's own answer came back to
    // the sender.
    BOOL OnDocumentModified(const std::wstring& guid) { return Record(L"doc", guid, 7); }
    BOOL OnObjectMessage(const std::wstring& guid) { return Record(L"obj", guid, TRUE); }
    BOOL OnFolderRenamed(const std::wstring& from, const std::wstring& to) { return Record(L"ren", from + L"|" + to, TRUE); }

    BOOL Record(const wchar_t* kind, const std::wstring& text, BOOL answer) {
        ++calls;
        last = std::wstring(kind) + L":" + text;
        return answer;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Listener*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (self && self->ProcessObjectMessage(msg, lParam, result)) return result;
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

// Gives a handle that Windows really issued but that no longer names a window, which is what a
// crashed program leaves in a list.
HWND DeadWindow() {
    HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(hwnd);
    return hwnd;
}

// Stores the raw form, an array of 32-bit handles, without going through the list class; four
// handles make 16 bytes. A failed assertion here leaves only this function, not the calling test.
void WriteList(const std::wstring& name, const std::vector<DWORD>& handles) {
    ASSERT_TRUE(QovWriteRegBinary(HKEY_CURRENT_USER, CQovWindowMessageData::GetKeyPath(name).c_str(), L"Data",
                                  handles.data(), static_cast<DWORD>(handles.size() * sizeof(DWORD))));
}

// Reads what is stored, zeros and dead handles included, which loading through the list class
// would drop. The byte count starts at 0, so a missing value gives an empty list; at most 64
// handles fit.
std::vector<DWORD> ReadList(const std::wstring& name) {
    std::vector<DWORD> handles(64);
    DWORD got = 0;
    QovReadRegBinary(HKEY_CURRENT_USER, CQovWindowMessageData::GetKeyPath(name).c_str(), L"Data", handles.data(),
                     static_cast<DWORD>(handles.size() * sizeof(DWORD)), &got);
    handles.resize(got / sizeof(DWORD));
    return handles;
}

class Mailbox : public ::testing::Test {
protected:
    // Cleared before the test as well, because a run that was cut short may have left its lists
    // behind.
    void SetUp() override { QovDeleteRegKey(HKEY_CURRENT_USER, QovGetWindowMessageRegKey().c_str()); }
    void TearDown() override { QovDeleteRegKey(HKEY_CURRENT_USER, QovGetWindowMessageRegKey().c_str()); }
};

}  // namespace

// Registers a hidden window for document messages, waits for one and writes what arrived to the file
// named by argv[0]. Exit code 0 when a message arrived, 2 when none came in time.
QOV_TEST_CHILD(listen_documents) {
    if (argc < 1) return 1;
    Listener listener;
    if (!listener.hwnd || !MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, listener.hwnd)) return 3;
    const DWORD start = ::GetTickCount();
    MSG msg;
    // Sent messages are delivered inside PeekMessageW, so the loop must keep calling it even
    // though nothing is posted. The unsigned tick difference stays right when the counter wraps,
    // and 90 seconds outlast the 60 seconds of sleep in the parent's search for this window.
    while (listener.calls == 0 && ::GetTickCount() - start < 90000) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    MorvekUnregisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, listener.hwnd);
    const std::wstring out = std::wstring(argv[0], argv[0] + std::strlen(argv[0]));
    qtest::WriteBytes(out, qtest::Utf16Bytes(listener.last, false));
    return listener.calls ? 0 : 2;
}

TEST_F(Mailbox, AnotherProcessReceivesTheDocumentMessage) {
    qtest::ScratchDir dir(L"mbx");
    const std::wstring outFile = dir / L"received.txt";
    // Not const, since CreateProcessW may write into the command line it is given.
    std::wstring command = qtest::ChildCommand("listen_documents", outFile);
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

    // The child is ready once its window is in the shared list.
    bool listed = false;
    for (int i = 0; i < 1200 && !listed; ++i) {
        // A new object on each pass, because the list is read on construction and would not show a
        // later registration.
        CQovWindowMessageData data(kDocumentList);
        for (DWORD handle : data.GetWindows()) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(MorvekWidenWindowHandle(handle), &pid);
            // The handle is not known here, so the child's window is recognised by the process
            // that owns it.
            listed = listed || pid == pi.dwProcessId;
        }
        if (!listed) ::Sleep(50);
    }
    EXPECT_TRUE(listed);

    const std::wstring guid = L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    CMorvekObjectMessage message(kDocumentList);
    EXPECT_TRUE(message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, guid));

    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    // A value the child does not return, so a failed query cannot pass for success.
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(qtest::ReadBytes(outFile), qtest::Utf16Bytes(L"doc:" + guid, false));
    // It unregistered on the way out: its slot is free and dropped on the next load.
    EXPECT_TRUE(CQovWindowMessageData(kDocumentList).GetWindows().empty());
}

TEST_F(Mailbox, DeadWindowsAreDroppedAndTheListWrittenBack) {
    Listener live;
    const DWORD liveHandle = MorvekNarrowWindowHandle(live.hwnd);
    // Dead, live, free, dead: only the second entry may survive the send.
    WriteList(kDocumentList, {MorvekNarrowWindowHandle(DeadWindow()), liveHandle, 0,
                              MorvekNarrowWindowHandle(DeadWindow())});

    CMorvekObjectMessage message(kDocumentList);
    // The list name alone decides who receives. A tag event sent through the document list still
    // reaches the window registered there.
    EXPECT_TRUE(message.SendObjectEvent(MORVEK_OBJECT_TAG, 0, L"{tag}"));
    EXPECT_EQ(live.calls, 1);
    EXPECT_EQ(live.last, L"obj:{tag}");
    // Checked while the message object is still alive, so the write back must have happened during
    // the send itself.
    EXPECT_EQ(ReadList(kDocumentList), std::vector<DWORD>{liveHandle});
}

TEST_F(Mailbox, FreedSlotsAreReusedWithinOneListButDroppedOnLoad) {
    Listener a, b, c;
    const DWORD hb = MorvekNarrowWindowHandle(b.hwnd), hc = MorvekNarrowWindowHandle(c.hwnd);
    {
        // The inner block ends the list's life, and with it comes the write that the check after
        // the block reads.
        CQovWindowMessageData data(L"Slots");
        EXPECT_FALSE(data.IsChanged());
        data.AddWindow(a.hwnd);
        data.AddWindow(b.hwnd);
        data.RemoveWindow(a.hwnd);
        data.RemoveWindow(c.hwnd);  // not listed: nothing
        data.AddWindow(c.hwnd);
        // Traced: {a, b} becomes {0, b} when a is removed, and c then takes the free first slot.
        EXPECT_EQ(data.GetWindows(), (std::vector<DWORD>{hc, hb}));
    }
    EXPECT_EQ(ReadList(L"Slots"), (std::vector<DWORD>{hc, hb}));

    QovDeleteRegKey(HKEY_CURRENT_USER, CQovWindowMessageData::GetKeyPath(L"Slots").c_str());
    // Nothing is sent here, so WM_NULL merely fills the parameter. Unlike the list object above,
    // each call loads and writes the list anew.
    CQovWindowMessage message(L"Slots", WM_NULL);
    EXPECT_TRUE(message.RegisterWindow(a.hwnd));
    EXPECT_TRUE(message.RegisterWindow(b.hwnd));
    EXPECT_TRUE(message.UnregisterWindow(a.hwnd));
    // Unregistering leaves a zero in the stored list; the slot is not closed up at once.
    EXPECT_EQ(ReadList(L"Slots"), (std::vector<DWORD>{0, hb}));
    EXPECT_TRUE(message.RegisterWindow(c.hwnd));
    // The load before this registration drops the zero, leaving {b}, so c is appended and does not
    // take the first place.
    EXPECT_EQ(ReadList(L"Slots"), (std::vector<DWORD>{hb, hc}));
}

TEST_F(Mailbox, MissingListLoadsEmptyAndIsNotWritten) {
    {
        CQovWindowMessageData data(L"Nothing");
        EXPECT_FALSE(data.Load());
        EXPECT_TRUE(data.GetWindows().empty());
    }
    // Destroying an unchanged list must not create its key.
    EXPECT_FALSE(QovRegKeyExists(HKEY_CURRENT_USER, CQovWindowMessageData::GetKeyPath(L"Nothing").c_str()));
}

TEST_F(Mailbox, TextsThatDoNotFitTheirBufferAreRefused) {
    Listener live;
    MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_FOLDER, live.hwnd);
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_FOLDER));
    CMorvekObjectMessage& m = message;
    struct Case {
        const char* what;
        BOOL sent;
        std::function<BOOL()> send;
    };
    // Each limit leaves room for the terminator: 39 characters for an object, 259 for a folder. A
    // rename joins both paths with one separator, so 259 + 1 + 259 = 519 fits, and one character
    // more is refused.
    const Case cases[] = {
        {"guid 38", TRUE, [&] { return m.SendObjectEvent(2, 1, L"{" + std::wstring(36, L'A') + L"}"); }},
        {"guid 39", TRUE, [&] { return m.SendObjectEvent(2, 1, std::wstring(39, L'g')); }},
        {"guid 40", FALSE, [&] { return m.SendObjectEvent(2, 1, std::wstring(40, L'g')); }},
        {"folder 259", TRUE, [&] { return m.SendFolderEvent(0, std::wstring(259, L'f')); }},
        {"folder 260", FALSE, [&] { return m.SendFolderEvent(0, std::wstring(260, L'f')); }},
        {"rename 519", TRUE, [&] { return m.SendFolderRenamed(std::wstring(259, L'o'), std::wstring(259, L'n')); }},
        {"rename 520", FALSE, [&] { return m.SendFolderRenamed(std::wstring(260, L'o'), std::wstring(259, L'n')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = live.calls;
        EXPECT_EQ(c.send(), c.sent);
        // A refused text must reach no window at all, not arrive cut short.
        EXPECT_EQ(live.calls - before, c.sent ? 1 : 0);
    }
}

TEST_F(Mailbox, ReceiverDispatchesByKind) {
    Listener live;
    MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_FOLDER, live.hwnd);
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_FOLDER));

    // Both paths travel in one text, and the receiver splits it at the backslash.
    message.SendFolderRenamed(L"/A/", L"/B/");
    EXPECT_EQ(live.last, L"ren:/A/|/B/");

    // A plain folder event carries no backslash: answered, no handler called.
    live.last.clear();
    message.SendFolderEvent(MORVEK_OBJECT_EVENT_MODIFIED, L"/A/");
    EXPECT_EQ(live.last, L"");
    message.SendFolderEvent(2, L"/C/");
    EXPECT_EQ(live.last, L"obj:/C/");

    wchar_t guid[40] = L"{g}";
    // The low word 0x3E8 marks the data as an object message, the next byte is the type (2) and
    // the top byte the event (1).
    COPYDATASTRUCT cds = {0x10203E8, sizeof(guid), guid};  // document, modified
    // The 7 is the answer of OnDocumentModified, carried through Proc back to the sender.
    EXPECT_EQ(::SendMessageW(live.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 7);
    EXPECT_EQ(live.last, L"doc:{g}");
}

TEST(ObjectMessageDecode, RefusesForeignDataAndBoundsTheText) {
    // No terminator anywhere in the buffer: the text must still end within the kind's size.
    std::vector<wchar_t> unterminated(2000, L'x');
    struct Case {
        const char* what;
        ULONG_PTR dwData;
        DWORD cbData;
        bool taken;
        size_t length;
    };
    // The text ends at the smaller of the data's size and the kind's limit, with two bytes to a
    // character. So 11 bytes give 5 characters, while 4000 bytes are cut to 40 for a tag and to
    // 520 for a folder.
    const Case cases[] = {
        {"document modified", 0x10203E8, 80, true, 40},
        {"low word 999", 0x10203E7, 80, false, 0},
        {"type 5", 0x10503E8, 80, false, 0},
        {"event 3", 0x30203E8, 80, false, 0},
        {"event 2 type 4", 0x20403E8, 520, true, 260},
        {"oversized object text", 0x10003E8, 4000, true, 40},
        {"oversized folder text", 0x10403E8, 4000, true, 520},
        {"short data", 0x10203E8, 10, true, 5},
        {"odd byte count", 0x10203E8, 11, true, 5},
        {"no data", 0x10203E8, 0, false, 0},
        {"less than one character", 0x10203E8, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COPYDATASTRUCT cds = {c.dwData, c.cbData, unterminated.data()};
        MorvekObjectMessageInfo info;
        // Stops the test on a mismatch, as the text means something only when the message was
        // taken.
        ASSERT_EQ(MorvekDecodeObjectMessage(&cds, info), c.taken);
        if (c.taken) {
            EXPECT_EQ(info.text, std::wstring(c.length, L'x'));
        }
    }
    // A size without a pointer must be refused before anything is read.
    COPYDATASTRUCT noData = {0x10203E8, 80, nullptr};
    MorvekObjectMessageInfo info;
    EXPECT_FALSE(MorvekDecodeObjectMessage(&noData, info));
    EXPECT_FALSE(MorvekDecodeObjectMessage(nullptr, info));

    // Data that hold no text name no object either.
    wchar_t zeros[40] = {};
    COPYDATASTRUCT empty = {0x10203E8, sizeof(zeros), zeros};
    EXPECT_FALSE(MorvekDecodeObjectMessage(&empty, info));

    wchar_t padded[40] = L"{guid}";
    // 3 << 16 puts type 3 beside event 1, giving 0x10303E8. The text ends at its first zero, so
    // the padding is not part of it.
    COPYDATASTRUCT cds = {0x10003E8 | (3 << 16), 80, padded};
    ASSERT_TRUE(MorvekDecodeObjectMessage(&cds, info));
    EXPECT_EQ(info.objectType, 3);
    EXPECT_EQ(info.event, 1);
    EXPECT_EQ(info.text, L"{guid}");
}

constexpr wchar_t kHolderLoaded[] = L"QovTestMailboxHolderLoaded";
constexpr wchar_t kHolderGo[] = L"QovTestMailboxHolderGo";

// Holds the list open (read, with its dead window dropped: it will be written back) until told to
// let go, as a sender that drops dead windows does between its read and its write.
QOV_TEST_CHILD(hold_list) {
    // The child opens the events and does not create them, so the parent must have made both
    // before starting it.
    HANDLE loaded = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, kHolderLoaded);
    HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, kHolderGo);
    if (!loaded || !go) return 2;
    {
        CQovWindowMessageData data(kDocumentList);
        // Without a dropped window there would be no write back, and the test would prove nothing.
        if (!data.IsChanged()) return 3;
        ::SetEvent(loaded);
        // The list is still open during this wait; it is written when the block ends, after the
        // parent's signal.
        if (::WaitForSingleObject(go, 20000) != WAIT_OBJECT_0) return 4;
    }
    return 0;
}

// Runs on its own thread because the registration blocks until the child lets go, and the test's
// thread has to give that signal. The argument pair lives on the test's stack, so the test must
// wait for this thread.
DWORD WINAPI RegisterOnThread(void* p) {
    auto* args = static_cast<std::pair<HWND, BOOL*>*>(p);
    *args->second = MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, args->first);
    return 0;
}

TEST_F(Mailbox, ARegistrationWhileAnotherProcessRewritesTheListIsKept) {
    WriteList(kDocumentList, {MorvekNarrowWindowHandle(DeadWindow())});
    HANDLE loaded = ::CreateEventW(nullptr, TRUE, FALSE, kHolderLoaded);
    HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, kHolderGo);
    std::wstring command = qtest::ChildCommand("hold_list");
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // From here on the child has read the list and not yet written it.
    ASSERT_EQ(::WaitForSingleObject(loaded, 20000), WAIT_OBJECT_0);

    // Registering now must wait for the other process's write, and then come after it.
    Listener live;
    BOOL registered = FALSE;
    std::pair<HWND, BOOL*> args{live.hwnd, &registered};
    HANDLE thread = ::CreateThread(nullptr, 0, &RegisterOnThread, &args, 0, nullptr);
    // Either it finishes at once (no guard) or it waits on the other process.
    EXPECT_EQ(::WaitForSingleObject(thread, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    ::SetEvent(go);
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(registered);
    // The child writes its emptied list first and the registration follows. In the reverse order
    // the child's write would have wiped out the new handle.
    EXPECT_EQ(ReadList(kDocumentList), std::vector<DWORD>{MorvekNarrowWindowHandle(live.hwnd)});
    for (HANDLE h : {thread, pi.hThread, pi.hProcess, loaded, go}) ::CloseHandle(h);
}

TEST(ObjectMessageNames, ByType) {
    const wchar_t* names[] = {L"MorvekObjectMessage_Tag", L"MorvekObjectMessage_Style",
                              L"MorvekObjectMessage_Document", L"MorvekObjectMessage_Attachment",
                              L"MorvekObjectMessage_Folder", L"MorvekObjectMessage_Unknown"};
    // Types 0 to 4 have names of their own; 5 and -1, just outside on either side, share the
    // unknown one.
    for (int type = 0; type < 6; ++type) EXPECT_EQ(MorvekGetObjectMessageName(type), names[type]);
    EXPECT_EQ(MorvekGetObjectMessageName(-1), L"MorvekObjectMessage_Unknown");
    EXPECT_EQ(QovGetWindowMessageRegKey(), QovGetRegKeyPath() + L"\\QovWindowMessage\\");
}

TEST(WindowHandles, WidenSignExtendedAndNarrowBack) {
    // The top bit is set, so on 64-bit Windows widening must give 0xFFFFFFFF80001234; filling with
    // zeros would make a different handle. 0x1234 below has the bit clear and stays as it is.
    const DWORD high = 0x80001234u;
    HWND wide = MorvekWidenWindowHandle(high);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(wide), static_cast<LONG_PTR>(static_cast<LONG>(high)));
    EXPECT_EQ(MorvekNarrowWindowHandle(wide), high);
    EXPECT_EQ(MorvekWidenWindowHandle(0x1234), reinterpret_cast<HWND>(0x1234));
}
