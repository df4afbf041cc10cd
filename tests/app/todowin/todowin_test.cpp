// The todo window on a real knowledge base: what is typed reaches the list's document at each of
// the moments that save it, a new list's document appears with its first task, changes made
// elsewhere come in only when nothing would be lost, and a list that could not be read is never
// written over. The run also leaves a picture of a window holding a small tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "foundation/QovMessage.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekMailbox.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/label_typing.h"
#include "tests/support/modal_driver.h"
#include "tests/support/test_screenshot.h"
#include "winlayer/strings.h"

namespace {

class TodoWindow : public kbdbt::KbFixture {
protected:
    void SetUp() override {
        KbFixture::SetUp();
        QovInitCommonControls();
    }
    void TearDown() override {
        m_windows.clear();
        KbFixture::TearDown();
    }
    CTodoDlg& Window(IQovDocument* document, const std::wstring& title = L"") {
        m_windows.push_back(std::make_unique<CTodoDlg>(&m_db, title));
        CTodoDlg& todo = *m_windows.back();
        EXPECT_TRUE(todo.Create(nullptr));
        if (document)
            todo.OpenDocument(document);
        else
            todo.NewTodoList();
        return todo;
    }
    static HTREEITEM Blank(CTodoDlg& todo) { return todo.Tree().EnsureBlankItem(nullptr, FALSE); }
    static void Type(CTodoDlg& todo, const std::wstring& text) {
        ASSERT_TRUE(qtest::TypeIntoLabel(todo.Tree(), Blank(todo), text));
        // The next blank row is being edited; leave it as the user would.
        todo.Tree().EndEditLabelNow(TRUE);
        qtest::PumpMessages();
    }
    static std::vector<std::wstring> Stored(IQovDocument* doc) {
        QovTodoItemArray items;
        MorvekGetTodoItems(doc, items);
        std::vector<std::wstring> texts;
        for (const QOVTODOITEMDATA& item : items) texts.push_back(item.text);
        return texts;
    }
    std::vector<ComPtr<IQovDocument>> Inbox() {
        std::vector<ComPtr<IQovDocument>> docs;
        MorvekGetTodoListDocuments(&m_db, MorvekGetTodoListLocation(), docs);
        return docs;
    }
    static std::vector<std::wstring> Shown(CTodoDlg& todo) {
        std::vector<std::wstring> texts;
        for (HTREEITEM i = todo.Tree().GetRootItem(); i; i = todo.Tree().GetNextSiblingItem(i))
            texts.push_back(todo.Tree().GetItemText(i));
        return texts;
    }

    std::vector<std::unique_ptr<CTodoDlg>> m_windows;
};

TEST_F(TodoWindow, ANewListStoresNothingUntilATaskIsTyped) {
    CTodoDlg& todo = Window(nullptr, L"Errands");
    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    todo.SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(Inbox().empty());

    Type(todo, L"Post the letter");
    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    std::vector<ComPtr<IQovDocument>> docs = Inbox();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(MorvekGetDocumentTitle(docs[0].Get()), L"Errands");
    EXPECT_EQ(Stored(docs[0].Get()), std::vector<std::wstring>{L"Post the letter"});
    EXPECT_FALSE(todo.HasUnsavedChanges());
    EXPECT_NE(m_db.GetMeta(L"TodoPos", MorvekGetDocumentGUID(docs[0].Get())), L"");
}

TEST_F(TodoWindow, EveryMomentThatSavesStoresWhatWasTyped) {
    const struct {
        const wchar_t* name;
        std::function<void(CTodoDlg&)> trigger;
    } moments[] = {
        {L"timer", [](CTodoDlg& t) { t.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0); }},
        {L"deactivation", [](CTodoDlg& t) { t.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); }},
        {L"hiding", [](CTodoDlg& t) { t.SendMessage(WM_CLOSE, 0, 0); }},
        {L"showing", [](CTodoDlg& t) { t.ShowWindowEx(); t.ShowWindow(SW_HIDE); }},
        {L"destruction", [](CTodoDlg& t) { t.DestroyWindow(); }},
    };
    for (const auto& m : moments) {
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), m.name);
        CTodoDlg& todo = Window(doc.Get());
        Type(todo, std::wstring(L"Task on ") + m.name);
        EXPECT_TRUE(Stored(doc.Get()).empty()) << m.name;
        m.trigger(todo);
        EXPECT_EQ(Stored(doc.Get()), std::vector<std::wstring>{std::wstring(L"Task on ") + m.name}) << m.name;
    }
}

TEST_F(TodoWindow, ChangesMadeElsewhereComeInOnlyWhenNothingWouldBeLost) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Shared");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"First", 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    auto changeElsewhere = [&](const wchar_t* text) {
        QovTodoItemArray items;
        MorvekGetTodoItems(doc.Get(), items);
        items.emplace_back(text, 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), items));
        message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, wstr::Lower(guid));
    };

    changeElsewhere(L"From the other computer");
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"First", L"From the other computer", L"<New Task>"}));

    // While a task is typed, and while it is not stored yet, the window keeps what it shows.
    todo.Tree().SetFocus();
    ASSERT_TRUE(todo.Tree().EditLabel(Blank(todo)));
    changeElsewhere(L"Second change");
    EXPECT_TRUE(todo.IsEditingLabel());
    EXPECT_EQ(Shown(todo).size(), 3u);
    ASSERT_TRUE(qtest::FinishLabel(todo.Tree(), L"Typed here"));
    todo.Tree().EndEditLabelNow(TRUE);
    changeElsewhere(L"Third change");
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"First", L"From the other computer", L"Typed here", L"<New Task>"}));
    EXPECT_TRUE(todo.HasUnsavedChanges());
}

TEST_F(TodoWindow, AListThatCouldNotBeReadIsNeverWrittenOver) {
    qtest::ScratchDir other(L"kbother");
    ComPtr<IQovDocument> unreadable = kbdbt::DocumentOfClosedKb(other.Path() + L"kb\\", MorvekGetTodoListLocation(), L"Gone");
    ASSERT_TRUE(unreadable);

    qtest::LogTail log;
    CTodoDlg& todo = Window(unreadable.Get());
    EXPECT_TRUE(todo.LoadFailed());
    todo.Tree().EnsureBlankItem(nullptr, TRUE);
    Type(todo, L"Typed after the failure");
    EXPECT_FALSE(todo.Save());
    EXPECT_NE(log.Text().find(L"Failed to save todo list: its tasks could not be read"), std::wstring::npos) << log.Text();
    EXPECT_FALSE(log.Has(L"Failed to update document!"));
    EXPECT_TRUE(todo.HasUnsavedChanges());
}

TEST_F(TodoWindow, ChangeTitleAndSetDefaultGoToTheDocuments) {
    ComPtr<IQovDocument> first = NewDoc(MorvekGetTodoListLocation(), L"Home");
    ComPtr<IQovDocument> second = NewDoc(MorvekGetTodoListLocation(), L"Work");
    MorvekSetDocumentParam(first.Get(), L"DefaultTodoList", L"1");
    CTodoDlg& todo = Window(second.Get());
    {
        ctest::ModalDriver driver({[](HWND dialog) {
            ::SendMessageW(::GetDlgItem(dialog, 1002), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Office"));
            ::SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        }});
        todo.SendMessage(WM_COMMAND, ID_TODO_CHANGE_TITLE, 0);
    }
    EXPECT_EQ(MorvekGetDocumentTitle(second.Get()), L"Office");
    todo.SendMessage(WM_COMMAND, ID_TODO_SET_DEFAULT, 0);
    EXPECT_EQ(MorvekGetDocumentParam(first.Get(), L"DefaultTodoList"), L"0");
    EXPECT_EQ(MorvekGetDocumentParam(second.Get(), L"DefaultTodoList"), L"1");
    EXPECT_EQ(todo.GetWindowTitle(), L"Office(default)");
}

TEST_F(TodoWindow, APictureOfAListWithASmallTree) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Weekend");
    QovTodoItemArray tasks = {QOVTODOITEMDATA(L"Clean the bikes", 0, 1), QOVTODOITEMDATA(L"Market", 2, 0),
                              QOVTODOITEMDATA(L"Call grandma", 4, 0)};
    tasks[1].children = {QOVTODOITEMDATA(L"Apples", 4, 0), QOVTODOITEMDATA(L"Bread", 0, 0)};
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
    CTodoDlg& todo = Window(doc.Get());
    todo.SetWindowPos(nullptr, 60, 60, 260, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    todo.ShowWindow(SW_SHOWNOACTIVATE);
    for (int i = 0; i < 10; ++i) {
        qtest::PumpMessages();
        todo.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::Sleep(20);
    }
    qtest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Ok());
    const std::wstring folder = qtest::ProgramFolder() + L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"todo_window.png";
    ::DeleteFileW(path.c_str());
    HBITMAP picture = qtest::CaptureWindow(todo);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(qtest::SavePng(picture, path));
    ::DeleteObject(picture);
    EXPECT_TRUE(qtest::IsPngOfSize(path, 260, 240));
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Clean the bikes", L"Market", L"Call grandma", L"<New Task>"}));
}

}  // namespace
