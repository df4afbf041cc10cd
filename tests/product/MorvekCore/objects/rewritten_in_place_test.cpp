// A list read through the engine after another client cut the journal back and wrote past its old
// length: it is the list stored under that document, or a failure, never another list's tasks.
#include "tests/product/MorvekCore/objects/kb_test.h"

#include "winlayer/strings.h"

using namespace kbt;

namespace {

using MorvekCoreRewrittenInPlace = KbFixture;

// Tasks whose texts tell who wrote them, every text as long as the others'.
ComPtr<IDispatch> Tasks(const std::wstring& who) {
    auto root = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    for (int i = 0; i < 30; ++i) {
        auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
        item->put_Text(B(who + L" task " + std::to_wstring(100 + i)));
        root->Add(item.Get());
    }
    ComPtr<IDispatch> d;
    root.As(&d);
    return d;
}

std::vector<std::wstring> TextsOf(IDispatch* items) { return Texts<IQovTodoItem>(items, &IQovTodoItem::get_Text); }

uint64_t JournalSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
    return (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

}  // namespace

TEST_F(MorvekCoreRewrittenInPlace, AListIsTheOneStoredUnderItsDocumentOrAFailure) {
    const std::wstring journal = Folder() + L"store-1.kbj";
    auto kept = NewDoc(L"/My Tasks/Inbox/", L"Kept");
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->put_TodoItems(Tasks(L"A").Get()), S_OK);
    const uint64_t cutAt = JournalSize(journal);
    auto cut = NewDoc(L"/My Tasks/Inbox/", L"Cut1");
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->put_TodoItems(Tasks(L"a").Get()), S_OK);
    const std::vector<std::wstring> keptTasks = TextsOf(Tasks(L"A").Get()), cutTasks = TextsOf(Tasks(L"a").Get());
    ComPtr<IDispatch> items;
    ASSERT_EQ(cut->get_TodoItems(&items), S_OK);
    ASSERT_EQ(TextsOf(items.Get()), cutTasks);

    // Back to the length before the second list, then another client makes a list just like it:
    // its records fall where the cut ones were.
    HANDLE h = ::CreateFileW(journal.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(cutAt);
    ASSERT_TRUE(::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h));
    ::CloseHandle(h);
    auto other = OpenAnother();
    ASSERT_TRUE(other);
    ComPtr<IDispatch> d;
    ASSERT_EQ(other->CreateDocument(B(L"/My Tasks/Inbox/"), B(L"Made"), &d), S_OK);
    ASSERT_EQ(As<IQovDocument>(d)->put_TodoItems(Tasks(L"B").Get()), S_OK);
    ASSERT_EQ(other->SetMeta(B(L"QovTodo"), B(L"After"), B(L"written past the old length")), S_OK);
    ASSERT_GT(JournalSize(journal), cutAt);

    items.Reset();
    if (SUCCEEDED(cut->get_TodoItems(&items)))
        EXPECT_EQ(TextsOf(items.Get()), cutTasks) << "the cut list reads another list's tasks";
    items.Reset();
    ASSERT_EQ(kept->get_TodoItems(&items), S_OK);
    EXPECT_EQ(TextsOf(items.Get()), keptTasks);
    other->Close();
}
