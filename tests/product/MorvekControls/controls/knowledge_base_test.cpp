// The windows over a knowledge base: document picker, note windows and the calendar-event editor, on
// a fresh knowledge base in a scratch folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "kbclient/MorvekCollections.h"
#include "tests/product/MorvekControls/controls/controls_fixture.h"
#include "tests/support/test_util.h"

namespace {

using ctest::Click;
using ctest::ItemText;
using ctest::ModalDriver;
using ctest::SetItemText;

// Gives the OLE date that the calendar calls take: whole days before the point, time of day after
// it, so noon ends in .5 and 09:00 in .375. The 0 between month and day fills the weekday slot;
// the date follows from year, month and day alone.
DATE Date(int y, int mo, int d, int h, int mi = 0) {
    SYSTEMTIME st = {static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                     static_cast<WORD>(h), static_cast<WORD>(mi), 0, 0};
    DATE v = 0;
    ::SystemTimeToVariantTime(&st, &v);
    return v;
}

// Each test runs on a fixture object of its own, hence on a new folder and an empty base. The
// tests fill it through db, while the picker is given only the folder's path and has to open the
// base for itself.
class KnowledgeBaseTest : public ctest::ControlsTest {
protected:
    void SetUp() override {
        ctest::ControlsTest::SetUp();
        db = QovCreateAppDllObject<IQovDatabase>(L"MorvekCore.dll", CLSID_QovDatabase);
        // A fatal failure here makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(db);
        CQovBstr error;
        ASSERT_EQ(db->Open(CQovBstr(m_dir.Path()), CQovBstr(L""), 0, error.Address()), S_OK) << error.Text();
    }
    void TearDown() override {
        // db is null if SetUp could not create the object. Closing comes before the base fixture
        // goes down, and m_dir, being a member, outlives both.
        if (db) db->Close();
        db.Reset();
        ctest::ControlsTest::TearDown();
    }
    ComPtr<IQovDocument> NewDocument(const wchar_t* location, const wchar_t* title, const wchar_t* body) {
        ComPtr<IDispatch> created;
        ComPtr<IQovDocument> doc;
        // The second call runs only if the first succeeded, so As is never tried on a pointer that
        // was not filled. Either failure gives null, which the tests catch with ASSERT_TRUE.
        if (FAILED(db->CreateDocument(CQovBstr(location), CQovBstr(title), created.GetAddressOf())) ||
            FAILED(created.As(&doc)))
            return nullptr;
        doc->SetBody(CQovBstr(body), 0);
        return doc;
    }
    ComPtr<IQovCalendarEvent> NewEvent(const wchar_t* title, DATE start, DATE end) {
        ComPtr<IDispatch> created;
        ComPtr<IQovCalendarEvent> event;
        if (FAILED(db->CreateCalendarEvent(CQovBstr(title), start, end, created.GetAddressOf())) ||
            FAILED(created.As(&event)))
            return nullptr;
        return event;
    }

    // Declared before db so that it is destroyed after it: members go in reverse order.
    qtest::ScratchDir m_dir{L"kb"};
    ComPtr<IQovDatabase> db;
};

std::wstring Title(IQovDocument* doc) {
    CQovBstr text;
    doc->get_Title(text.Address());
    return text.Text();
}

// Reads one cell. The list writes straight into the local buffer, which works because the dialog
// runs in this process; text beyond 255 characters is cut off.
std::wstring RowText(HWND list, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

void SelectRow(HWND list, int row) {
    LVITEMW item = {};
    // The mask limits the change to the selected bit, and other rows are not touched, so calls add
    // up: selecting 0 and then 2 leaves both selected in a multi-select list.
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

using DocumentPickerTest = KnowledgeBaseTest;

// The order of the rows is left open, but the collection handed back must follow it: first the
// document of row 0, then that of row 2.
TEST_F(DocumentPickerTest, ListsEveryDocumentAndHandsBackTheChosenOnes) {
    ASSERT_TRUE(NewDocument(L"/Notes/", L"Shopping", L"<p>milk</p>"));
    ASSERT_TRUE(NewDocument(L"/Work/Plans/", L"Roadmap", L"<p>q1</p>"));
    ASSERT_TRUE(NewDocument(L"/Notes/", L"Recipes", L"<p>soup</p>"));

    std::vector<std::wstring> rows, picked;
    std::wstring caption;
    // The driver has to exist before SelectDocuments is called, because that call does not return
    // until the dialog is closed. The step only records what it sees; the checks follow once the
    // call is back.
    ModalDriver run({[&](HWND dlg) {
        caption = ctest::TextOf(dlg);
        HWND list = ::GetDlgItem(dlg, kControlsList);
        const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        // Column 0 is the title and column 1 the location, giving for example "Recipes|/Notes/".
        for (int i = 0; i < count; ++i) rows.push_back(RowText(list, i, 0) + L"|" + RowText(list, i, 1));
        SelectRow(list, 0);
        SelectRow(list, 2);
        // Which documents sit in rows 0 and 2 is read here rather than assumed, and before the
        // click that ends the dialog.
        picked = {RowText(list, 0, 0), RowText(list, 2, 0)};
        Click(dlg, IDOK);
    }});
    ComPtr<IDispatch> chosen;
    ASSERT_EQ(controls->SelectDocuments(CQovBstr(m_dir.Path()), CQovBstr(L"Select documents."), chosen.GetAddressOf()),
              S_OK);
    EXPECT_EQ(caption, L"Select documents.");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Recipes|/Notes/", L"Roadmap|/Work/Plans/", L"Shopping|/Notes/"}));

    std::vector<ComPtr<IQovDocument>> docs;
    ASSERT_TRUE(MorvekCollectionToVector(chosen.Get(), docs));
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(Title(docs[0].Get()), picked[0]);
    EXPECT_EQ(Title(docs[1].Get()), picked[1]);
    // The documents stay usable after the picker's own database object is gone.
    CQovBstr guid;
    EXPECT_EQ(docs[0]->get_GUID(guid.Address()), S_OK);
    // 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(guid.Length(), 38u);
}

// A row is selected before cancelling, so the empty result shows that the selection was dropped.
// S_FALSE also passes SUCCEEDED, so callers must compare with S_OK to tell the two endings apart.
TEST_F(DocumentPickerTest, CancelHandsBackAnEmptyCollection) {
    ASSERT_TRUE(NewDocument(L"/Notes/", L"Shopping", L"<p>milk</p>"));
    ModalDriver run({[&](HWND dlg) {
        SelectRow(::GetDlgItem(dlg, kControlsList), 0);
        Click(dlg, IDCANCEL);
    }});
    ComPtr<IDispatch> chosen;
    EXPECT_EQ(controls->SelectDocuments(CQovBstr(m_dir.Path()), CQovBstr(L""), chosen.GetAddressOf()), S_FALSE);
    std::vector<ComPtr<IQovDocument>> docs;
    EXPECT_TRUE(MorvekCollectionToVector(chosen.Get(), docs));
    EXPECT_TRUE(docs.empty());
    EXPECT_EQ(run.Ran(), 1u);
}

TEST_F(DocumentPickerTest, ABaseThatCannotBeOpenedShowsNothing) {
    const std::wstring file = m_dir / L"not-a-folder";
    ASSERT_TRUE(qtest::WriteBytes(file, "x"));
    // The step is a safety net: a picker that did appear would be cancelled instead of blocking
    // the test, and Ran() would then no longer be 0.
    ModalDriver run({[](HWND dlg) { Click(dlg, IDCANCEL); }});
    ComPtr<IDispatch> chosen;
    EXPECT_TRUE(FAILED(controls->SelectDocuments(CQovBstr(file), CQovBstr(L""), chosen.GetAddressOf())));
    EXPECT_EQ(chosen.Get(), nullptr);
    EXPECT_EQ(run.Ran(), 0u);
    // The folder is a base that opens, so the missing out pointer is the only thing wrong.
    EXPECT_EQ(controls->SelectDocuments(CQovBstr(m_dir.Path()), CQovBstr(L""), nullptr), E_POINTER);
}

using NoteWindowTest = KnowledgeBaseTest;

// Note windows are not modal: OpenNoteWindow returns while the window stays open, so no driver is
// needed and several can be open at once.
TEST_F(NoteWindowTest, ShowsTheDocumentAndClosesOnlyItsOwnWindows) {
    ComPtr<IQovDocument> first = NewDocument(L"/Notes/", L"Shopping", L"<p>Buy milk</p><p>and bread</p>");
    ComPtr<IQovDocument> second = NewDocument(L"/Notes/", L"Recipes", L"<p>soup</p>");
    ASSERT_TRUE(first && second);

    HWND one = nullptr, two = nullptr;
    ASSERT_EQ(controls->OpenNoteWindow(nullptr, 0, first.Get(), CQovBstr(L""), &one), S_OK);
    ASSERT_EQ(controls->OpenNoteWindow(nullptr, 0, second.Get(), CQovBstr(L""), &two), S_OK);
    ASSERT_TRUE(::IsWindow(one) && ::IsWindow(two));
    EXPECT_NE(one, two);
    EXPECT_TRUE(::IsWindowVisible(one));
    EXPECT_EQ(ctest::TextOf(one), L"Shopping");
    // The first child window holds the note's text. Each paragraph is searched for separately, so
    // the test does not depend on how they are joined.
    const std::wstring body = ctest::TextOf(::GetWindow(one, GW_CHILD));
    EXPECT_NE(body.find(L"Buy milk"), std::wstring::npos) << testing::PrintToString(body);
    EXPECT_NE(body.find(L"and bread"), std::wstring::npos);

    // A window of someone else, and a note the user closed himself.
    HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_TRUE(other);
    ::DestroyWindow(one);
    // One of the two notes is already destroyed at this point; closing must cope with that, still
    // close the second and leave the foreign window alone.
    EXPECT_EQ(controls->CloseNoteWindows(), S_OK);
    EXPECT_FALSE(::IsWindow(two));
    EXPECT_TRUE(::IsWindow(other));
    ::DestroyWindow(other);
    EXPECT_EQ(controls->CloseNoteWindows(), S_OK);  // nothing left to close

    // Notes still open when the object goes are closed with it.
    HWND three = nullptr;
    ASSERT_EQ(controls->OpenNoteWindow(nullptr, 0, second.Get(), CQovBstr(L""), &three), S_OK);
    // Drops the fixture's reference, so nothing after this in the test may use controls.
    controls.Reset();
    EXPECT_FALSE(::IsWindow(three));
}

TEST_F(NoteWindowTest, RefusesWhatIsNoDocument) {
    // Starts as a non-null value so that the check for null proves the failing call cleared it.
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(controls->OpenNoteWindow(nullptr, 0, nullptr, nullptr, &window), E_INVALIDARG);
    EXPECT_EQ(window, nullptr);
    // The database is a live object but not a document, so this is refused for its type and not
    // for being null.
    EXPECT_EQ(controls->OpenNoteWindow(nullptr, 0, db.Get(), nullptr, &window), E_INVALIDARG);
    ComPtr<IQovDocument> doc = NewDocument(L"/Notes/", L"Shopping", L"");
    EXPECT_EQ(controls->OpenNoteWindow(nullptr, 0, doc.Get(), nullptr, nullptr), E_POINTER);
}

using EventEditorTest = KnowledgeBaseTest;

// Sets date and time in one message, since one picker holds both. GDT_VALID makes the control take
// the given time; GDT_NONE would clear it instead.
void SetPicker(HWND dlg, int id, int y, int mo, int d, int h, int mi) {
    SYSTEMTIME st = {static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                     static_cast<WORD>(h), static_cast<WORD>(mi), 0, 0};
    ::SendMessageW(::GetDlgItem(dlg, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

struct EventState {
    std::wstring title;
    DATE start = 0, end = 0;
};

// Reload comes first so that the getters answer with what the base holds, not with values this
// object may have kept from before the edit.
EventState Stored(IQovCalendarEvent* event) {
    event->Reload();
    EventState s;
    CQovBstr title;
    event->get_Title(title.Address());
    s.title = title.Text();
    event->get_Start(&s.start);
    event->get_End(&s.end);
    return s;
}

// The editor is given an event's document, not the event. A failed lookup gives null, which
// EditCalendarEvent answers with E_INVALIDARG, so it shows up in the calling test.
ComPtr<IQovDocument> DocumentOf(IQovCalendarEvent* event) {
    ComPtr<IDispatch> d;
    ComPtr<IQovDocument> doc;
    if (SUCCEEDED(event->get_Document(d.GetAddressOf())) && d) d.As(&doc);
    return doc;
}

TEST_F(EventEditorTest, OkSavesTheChangesAndSaysSo) {
    ComPtr<IQovCalendarEvent> event = NewEvent(L"Meeting", Date(2027, 1, 8, 9), Date(2027, 1, 8, 10));
    ASSERT_TRUE(event);
    std::wstring shownTitle;
    ModalDriver run({[&](HWND dlg) {
        shownTitle = ItemText(dlg, kControlsEdit);
        SetItemText(dlg, kControlsEdit, L"Dentist");
        SetPicker(dlg, kControlsDate, 2027, 1, 10, 10, 0);
        SetPicker(dlg, kControlsEndDate, 2027, 1, 10, 11, 30);
        Click(dlg, IDOK);
    }});
    // -1 is neither answer, so a 0 or 1 afterwards was written by the call.
    LONG changed = -1;
    EXPECT_EQ(controls->EditCalendarEvent(DocumentOf(event.Get()).Get(), &changed), S_OK);
    EXPECT_EQ(shownTitle, L"Meeting");
    EXPECT_EQ(changed, 1);
    const EventState s = Stored(event.Get());
    EXPECT_EQ(s.title, L"Dentist");
    // Dates count in days, so 1e-6 is about 0.09 seconds: wide enough for rounding, while one
    // minute off (about 0.0007) still fails.
    EXPECT_NEAR(s.start, Date(2027, 1, 10, 10), 1e-6);
    EXPECT_NEAR(s.end, Date(2027, 1, 10, 11, 30), 1e-6);
}

// The cases share one event, and each must leave it as it was, or the next would start from other
// values.
TEST_F(EventEditorTest, UnchangedOrCancelledSavesNothing) {
    ComPtr<IQovCalendarEvent> event = NewEvent(L"Meeting", Date(2027, 1, 8, 9), Date(2027, 1, 8, 10));
    ASSERT_TRUE(event);
    ComPtr<IQovDocument> doc = DocumentOf(event.Get());
    struct Case {
        const char* name;
        std::vector<ModalDriver::Step> steps;
        HRESULT hr;
        // How many steps must have run: 2 means that the first OK did not close the dialog.
        size_t ran;
    };
    // The result tells how the dialog was left, and changed whether anything was saved: OK without
    // an edit gives S_OK with 0.
    Case cases[] = {
        {"ok unchanged", {[](HWND dlg) { Click(dlg, IDOK); }}, S_OK, 1},
        {"cancelled",
         {[](HWND dlg) {
             SetItemText(dlg, kControlsEdit, L"Other");
             Click(dlg, IDCANCEL);
         }},
         S_FALSE, 1},
        {"end before start refused",
         {[](HWND dlg) {
              // The event starts on 8 January at 09:00, so this end lies a full day before it.
              SetPicker(dlg, kControlsEndDate, 2027, 1, 7, 9, 0);
              Click(dlg, IDOK);
          },
          [](HWND dlg) {
              EXPECT_FALSE(ItemText(dlg, kControlsError).empty());
              Click(dlg, IDCANCEL);
          }},
         S_FALSE, 2},
        {"empty title refused",
         {[](HWND dlg) {
              // Two spaces, so a title of blanks alone has to count as empty.
              SetItemText(dlg, kControlsEdit, L"  ");
              Click(dlg, IDOK);
          },
          [](HWND dlg) {
              EXPECT_FALSE(ItemText(dlg, kControlsError).empty());
              Click(dlg, IDCANCEL);
          }},
         S_FALSE, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the steps out of the table, which is why cases is not const and each case can run
        // only once.
        ModalDriver run(std::move(c.steps));
        LONG changed = -1;
        EXPECT_EQ(controls->EditCalendarEvent(doc.Get(), &changed), c.hr);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(run.Ran(), c.ran);
        EXPECT_FALSE(run.TimedOut());
        const EventState s = Stored(event.Get());
        EXPECT_EQ(s.title, L"Meeting");
        EXPECT_NEAR(s.end, Date(2027, 1, 8, 10), 1e-6);
    }
}

TEST_F(EventEditorTest, ADocumentWithoutAnEventIsRefused) {
    ComPtr<IQovDocument> doc = NewDocument(L"/Notes/", L"Shopping", L"");
    LONG changed = -1;
    EXPECT_EQ(controls->EditCalendarEvent(doc.Get(), &changed), E_INVALIDARG);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(controls->EditCalendarEvent(nullptr, &changed), E_INVALIDARG);
    // This document would be refused as well, so E_POINTER shows that the missing out pointer
    // takes precedence.
    EXPECT_EQ(controls->EditCalendarEvent(doc.Get(), nullptr), E_POINTER);
}

}  // namespace
