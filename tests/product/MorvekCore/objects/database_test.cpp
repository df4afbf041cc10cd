// The database object: the DLL's classes, opening, meta values, two objects on one knowledge base,
// use after close.
#include "tests/product/MorvekCore/objects/kb_test.h"
#include "tests/support/test_child.h"

#include <cstring>

using namespace kbt;

namespace {

// Widens byte by byte with no code page involved, so only ASCII survives unchanged. The folder
// path handed to kb_writer goes through here and must be ASCII for that reason.
std::wstring wstr_from(const char* narrow) {
    std::string s(narrow);
    return std::wstring(s.begin(), s.end());
}

// Position of a virtual method in its vtable (the Itanium ABI that MinGW uses: 1 + byte offset).
template <class M>
long Slot(M method) {
    // A pointer to a virtual method is two words here: ptr holds 1 plus the byte offset in the
    // vtable, adj the correction of the this pointer. With 8-byte pointers slot 8 is stored as 65,
    // and (65 - 1) / 8 gives 8 again.
    struct {
        size_t ptr, adj;
    } raw;
    // Stops the build on an ABI whose method pointers have another size, where the copy below
    // would read something else.
    static_assert(sizeof(method) == sizeof(raw));
    std::memcpy(&raw, &method, sizeof raw);
    // Holds for virtual methods only: for any other method ptr is a code address, and the division
    // would give a meaningless number.
    return static_cast<long>((raw.ptr - 1) / sizeof(void*));
}

// A method inserted, removed or moved in one of these interfaces still compiles, but callers that
// go by position would then reach a different one. Positions count from 0 and include inherited
// methods: IUnknown and IDispatch take 0 to 6, so 7 is the first slot an interface adds itself.
TEST(MorvekCoreDll, SlotsThatCallersUseByPosition) {
    struct Case {
        long actual, expected;
        const char* name;
    } cases[] = {
        {Slot(&IQovDatabase::Close), 8, "database close"},
        {Slot(&IQovDatabase::BeginUpdate), 43, "begin update"},
        {Slot(&IQovDatabase::EndUpdate), 44, "end update"},
        {Slot(&IQovDatabase::CancelUpdate), 64, "cancel update"},
        {Slot(&IQovDatabase::GetDailyTodoDocument), 69, "daily todo document"},
        {Slot(&IQovDatabase::Open), 76, "open"},
        {Slot(&IQovDatabase::GetDocumentsByLocation), 98, "documents of a location"},
        {Slot(&IQovFolder::CreateDocument), 21, "folder create document"},
        {Slot(&IQovDocument::get_FileName), 16, "document matching text"},
        {Slot(&IQovDocument::put_Type), 25, "set type"},
        {Slot(&IQovDocument::get_ChangeStamp), 32, "change stamp"},
        {Slot(&IQovDocument::SetParam), 57, "set parameter"},
        {Slot(&IQovDocument::get_Database), 66, "document database"},
        {Slot(&IQovDocument::SetBody), 81, "set body"},
        {Slot(&IQovDocument::get_TodoItems), 94, "get todo items"},
        {Slot(&IQovDocument::put_TodoItems), 95, "put todo items"},
        {Slot(&IQovCalendarEvent::get_Document), 7, "event document"},
        {Slot(&IQovCalendarEvent::get_GUID), 8, "event guid"},
        {Slot(&IQovCalendarEvent::get_Start), 11, "event start"},
        {Slot(&IQovCalendarEvent::get_Reminder), 17, "reminder"},
        {Slot(&IQovCalendarEvent::put_Reminder), 18, "set reminder"},
        {Slot(&IQovCalendarEvent::get_Completed), 19, "completed"},
        {Slot(&IQovCalendarEvent::put_Completed), 20, "set completed"},
        {Slot(&IQovCalendarEvent::get_OccurrenceDate), 21, "event text 21"},
        {Slot(&IQovCalendarEvent::put_OccurrenceDate), 26, "event text setter 26"},
        {Slot(&IQovCalendarEvent::Save), 27, "event save"},
        {Slot(&IQovCalendarEvent::Reload), 28, "event reload"},
        {Slot(&IQovTodoItem::get_Text), 7, "item text"},
        {Slot(&IQovTodoItem::put_OrderKey), 24, "item order key"},
        {Slot(&IQovTodoItem::get_Children), 25, "item children"},
        {Slot(&IQovTodoItemCollection::Item), 8, "collection item"},
        {Slot(&IQovTodoItemCollection::Count), 9, "collection count"},
        {Slot(&IQovTodoItemCollection::Add), 10, "collection add"},
    };
    // EXPECT rather than ASSERT, so that one run names every slot that moved; a single inserted
    // method usually shifts many.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(MorvekCoreDll, CreatesItsClassesWithoutRegistration) {
    // Declared before every COM pointer of the test, because locals are destroyed in reverse order
    // and the pointers have to be released first.
    CQovComInit com;
    EXPECT_TRUE(Create<IQovDatabase>(CLSID_QovDatabase));
    EXPECT_TRUE(Create<IQovTagCollection>(CLSID_QovTagCollection));
    EXPECT_TRUE(Create<IQovTodoItem>(CLSID_QovTodoItem));
    EXPECT_TRUE(Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection));
    EXPECT_TRUE(Create<IQovSettings>(CLSID_QovSettings));
    // Starts as a non-null value, so that the null check below proves the failing call cleared it.
    void* p = reinterpret_cast<void*>(1);
    // An interface id stands where a class id belongs, which gives an id that no class is
    // registered under.
    EXPECT_EQ(CreateObject(IID_IQovDocument, IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);

    // Callers use the vtable; the dispatch part only has to answer sanely.
    auto db = Create<IQovDatabase>(CLSID_QovDatabase);
    // Starts at 7 so that the 0 expected below can only have been written by the call.
    UINT count = 7;
    EXPECT_EQ(db->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Open is a real method of the interface, yet looking it up by name fails: late binding is not
    // offered, only the vtable.
    LPOLESTR name = const_cast<LPOLESTR>(L"Open");
    DISPID id = 0;
    EXPECT_EQ(db->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    ComPtr<IQovFolder> wrong;
    EXPECT_EQ(db.As(&wrong), E_NOINTERFACE);
}

// The DLL's answer covers the whole process, so an object that an earlier test left alive would
// also make the last check fail.
TEST(MorvekCoreDll, CanUnloadOnlyWithoutLiveObjects) {
    CQovComInit com;
    // Finds the module only if something has loaded it already and takes no reference to it. When
    // this test runs alone, the throwaway item below does the loading and is released again at the
    // end of its statement.
    HMODULE dll = ::GetModuleHandleW(L"MorvekCore.dll");
    if (!dll) {
        Create<IQovTodoItem>(CLSID_QovTodoItem);
        dll = ::GetModuleHandleW(L"MorvekCore.dll");
    }
    ASSERT_TRUE(dll);
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(::GetProcAddress(dll, "DllCanUnloadNow"));
    ASSERT_TRUE(canUnload);
    auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
    // S_FALSE means "keep me loaded". The item is the one live object here, and once Reset drops
    // its last reference the answer has to turn into S_OK.
    EXPECT_EQ(canUnload(), S_FALSE);
    item.Reset();
    EXPECT_EQ(canUnload(), S_OK);
}

TEST(MorvekCoreOpen, CreatesTheFolderAndRefusesAWrongPassword) {
    CQovComInit com;
    qtest::ScratchDir dir(L"kbopen");
    std::wstring folder = dir.Path() + L"a\\b\\kb";  // no trailing backslash, missing levels
    const std::wstring password = L"Sesame-7f3a";

    auto db = Create<IQovDatabase>(CLSID_QovDatabase);
    CQovBstr error, path;
    ASSERT_EQ(db->Open(B(folder), B(password), 0, error.Address()), S_OK) << error.Text();
    db->get_DatabasePath(path.Address());
    // The path comes back with a closing backslash although it was given without one, so callers
    // can append a file name directly.
    EXPECT_EQ(path.Text(), folder + L"\\");
    db->Close();

    auto other = Create<IQovDatabase>(CLSID_QovDatabase);
    // Failed HRESULTs are negative, so this accepts any failure code and leaves the details to the
    // error text.
    EXPECT_LT(other->Open(B(folder), B(L"wrong"), 0, error.Address()), 0);
    EXPECT_FALSE(error.Empty());
    // The message may end up on a screen or in a log, so it must contain neither the password that
    // was tried nor the correct one.
    EXPECT_EQ(error.Text().find(L"wrong"), std::wstring::npos);
    EXPECT_EQ(error.Text().find(password), std::wstring::npos);
    // The object that was just refused is used again: a failed Open must leave it closed and ready
    // for another try.
    ASSERT_EQ(other->Open(B(folder), B(password), 0, error.Address()), S_OK);
    other->Close();

    EXPECT_LT(other->Open(nullptr, nullptr, 0, error.Address()), 0);
    EXPECT_FALSE(error.Empty());
    // The missing error pointer is what gets reported, even though no password is given either.
    EXPECT_EQ(other->Open(B(folder), nullptr, 0, nullptr), E_POINTER);
}

using MorvekCoreMeta = KbFixture;

TEST_F(MorvekCoreMeta, ValuesRoundTripAndMissingOnesAnswerFalse) {
    // Names are std::wstring so that U+0000 can be part of them. The explicit length 3 is needed,
    // since a plain literal would end at the zero and leave just "s".
    struct Case {
        std::wstring section, key, value;
    } cases[] = {
        {L"QovTodo", L"VisibleTodoLists", L"{A};{B}"},
        {L"QovTasksMCT", L"_0123abcd", L"2026-03-01 10:00:00"},
        {L"", L"", L"empty names are names too"},
        {std::wstring(L"s\0x", 3), std::wstring(L"k\x01y", 3), L"zero and one bytes in names"},
        {L"\x00C4rger", L"\x4E2D\x6587", std::wstring(100000, L'v')},
    };
    // Everything is written before anything is read back, so two names that fell onto one stored
    // key would show as an overwritten value. The message shows 20 characters at most because one
    // value has 100000.
    for (const auto& c : cases)
        ASSERT_EQ(m_db->SetMeta(B(c.section), B(c.key), B(c.value)), S_OK) << c.value.substr(0, 20).c_str();
    for (const auto& c : cases) EXPECT_EQ(Meta(m_db.Get(), c.section, c.key), c.value);
    // Parts of names never run together: section "s" key "\0x..." is another value.
    EXPECT_EQ(Meta(m_db.Get(), L"s", std::wstring(L"\0x", 2) + std::wstring(L"k\x01y", 3)), L"");

    CQovBstr v;
    EXPECT_EQ(m_db->GetMeta(B(L"QovTodo"), B(L"Missing"), v.Address()), S_FALSE);
    EXPECT_TRUE(v.Empty());
    // A null value removes the entry: the next read answers S_FALSE, just as for a name that was
    // never set.
    ASSERT_EQ(m_db->SetMeta(B(L"QovTodo"), B(L"VisibleTodoLists"), nullptr), S_OK);
    EXPECT_EQ(m_db->GetMeta(B(L"QovTodo"), B(L"VisibleTodoLists"), v.Address()), S_FALSE);
    EXPECT_EQ(m_db->GetMeta(B(L"QovTodo"), B(L"Missing"), nullptr), E_POINTER);

    // Clears the named section and nothing else; the long value in another section has to survive.
    ASSERT_EQ(m_db->ClearMetaSection(B(L"QovTasksMCT")), S_OK);
    EXPECT_EQ(Meta(m_db.Get(), L"QovTasksMCT", L"_0123abcd"), L"");
    EXPECT_EQ(Meta(m_db.Get(), L"\x00C4rger", L"\x4E2D\x6587").size(), 100000u);
}

TEST_F(MorvekCoreMeta, TwoDatabaseObjectsSeeEachOthersCommits) {
    auto other = OpenAnother();
    ASSERT_TRUE(other);
    ASSERT_EQ(m_db->SetMeta(B(L"QovTodo"), B(L"TodoPos"), B(L"1,2,3,4")), S_OK);
    // The second object was opened before the write and is not reopened, so it has to read what
    // the first one committed.
    EXPECT_EQ(Meta(other.Get(), L"QovTodo", L"TodoPos"), L"1,2,3,4");

    ComPtr<IDispatch> d;
    ASSERT_EQ(other->CreateDocument(B(L"/My Tasks/Inbox/"), B(L"Shared"), &d), S_OK);
    CQovBstr guid;
    As<IQovDocument>(d)->get_GUID(guid.Address());
    ComPtr<IDispatch> seen;
    ASSERT_EQ(m_db->GetDocumentByGUID(guid, &seen), S_OK);
    EXPECT_EQ(DocText(As<IQovDocument>(seen).Get(), &IQovDocument::get_Title), L"Shared");
    // Changed through one document object and read through the other, so neither may answer from a
    // private copy.
    As<IQovDocument>(seen)->SetParam(B(L"DefaultTodoList"), B(L"1"));
    CQovBstr value;
    As<IQovDocument>(d)->GetParam(B(L"DefaultTodoList"), value.Address());
    EXPECT_EQ(value.Text(), L"1");
    other->Close();
}

// Another process writes into the knowledge base given as its argument: a list with two tasks and a
// meta value.
QOV_TEST_CHILD(kb_writer) {
    // Each step has an exit code of its own, and the parent's comparison with 0 then shows which
    // one failed: 3 opening, 4 creating the document, 5 storing the tasks, 6 the meta value.
    if (argc < 1) return 2;
    CQovComInit com;
    auto db = Create<IQovDatabase>(CLSID_QovDatabase);
    CQovBstr error;
    if (!db || FAILED(db->Open(B(wstr_from(argv[0])), nullptr, 0, error.Address()))) return 3;
    ComPtr<IDispatch> d;
    if (FAILED(db->CreateDocument(B(L"/My Tasks/Inbox/"), B(L"From the child"), &d))) return 4;
    // The items are collected outside any document first; put_TodoItems then stores the whole list
    // in one call.
    auto items = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    for (const wchar_t* text : {L"one", L"two"}) {
        auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
        item->put_Text(B(text));
        items->Add(item.Get());
    }
    if (FAILED(As<IQovDocument>(d)->put_TodoItems(items.Get()))) return 5;
    if (FAILED(db->SetMeta(B(L"QovTodo"), B(L"VisibleTodoLists"), B(L"child")))) return 6;
    db->Close();
    return 0;
}

TEST_F(MorvekCoreMeta, AnOpenDatabaseSeesAnotherProcesssCommits) {
    // Reads the value once before the child runs, so that an answer remembered from this read
    // would show up as stale below.
    ASSERT_EQ(Meta(m_db.Get(), L"QovTodo", L"VisibleTodoLists"), L"");
    // The closing backslash is cut off because a backslash right before the closing quote would
    // escape it on a Windows command line, and the child would receive a broken path.
    ASSERT_EQ(qtest::RunProcess(qtest::ChildCommand("kb_writer", L"\"" + Folder().substr(0, Folder().size() - 1) + L"\"")), 0);
    EXPECT_EQ(Meta(m_db.Get(), L"QovTodo", L"VisibleTodoLists"), L"child");
    ComPtr<IDispatch> docs, item;
    ASSERT_EQ(m_db->GetDocumentsByLocation(B(L"/My Tasks/Inbox/"), &docs), S_OK);
    auto coll = As<IQovDocumentCollection>(docs);
    LONG n = 0;
    coll->Count(&n);
    // Has to stop the test on failure, since the next call takes the item at index 0, the first
    // one.
    ASSERT_EQ(n, 1);
    coll->Item(0, &item);
    ComPtr<IDispatch> tasks;
    ASSERT_EQ(As<IQovDocument>(item)->get_TodoItems(&tasks), S_OK);
    As<IQovTodoItemCollection>(tasks)->Count(&n);
    EXPECT_EQ(n, 2);
}

TEST_F(MorvekCoreMeta, EveryObjectAnswersUnexpectedAfterClose) {
    auto doc = NewDoc(L"/My Tasks/Inbox/", L"List");
    ASSERT_TRUE(doc);
    ComPtr<IDispatch> folderDisp, eventDisp, tagDisp;
    m_db->GetFolderByLocation(B(L"/My Tasks/Inbox/"), VARIANT_FALSE, &folderDisp);
    m_db->CreateCalendarEvent(B(L"Dentist"), Date(2026, 3, 1, 9), Date(2026, 3, 1, 10), &eventDisp);
    m_db->CreateTag(B(L"Home"), nullptr, &tagDisp);
    auto folder = As<IQovFolder>(folderDisp);
    auto event = As<IQovCalendarEvent>(eventDisp);
    auto tag = As<IQovTag>(tagDisp);
    // All objects are fetched while the database is open; a null one would crash the calls after
    // Close instead of testing them.
    ASSERT_TRUE(folder && event && tag);

    ASSERT_EQ(m_db->Close(), S_OK);
    CQovBstr text;
    ComPtr<IDispatch> out;
    LONG n = 0;
    DATE when = 0;
    EXPECT_EQ(m_db->GetMeta(B(L"a"), B(L"b"), text.Address()), E_UNEXPECTED);
    EXPECT_EQ(m_db->SetMeta(B(L"a"), B(L"b"), B(L"c")), E_UNEXPECTED);
    // In an open database an unknown GUID answers S_FALSE, so E_UNEXPECTED shows that the closed
    // state is checked ahead of the lookup.
    EXPECT_EQ(m_db->GetDocumentByGUID(B(L"{00000000-0000-0000-0000-000000000000}"), &out), E_UNEXPECTED);
    EXPECT_EQ(m_db->GetDocumentsByLocation(B(L"/My Tasks/Inbox/"), &out), E_UNEXPECTED);
    EXPECT_EQ(doc->get_Title(text.Address()), E_UNEXPECTED);
    EXPECT_EQ(doc->SetParam(B(L"x"), B(L"1")), E_UNEXPECTED);
    EXPECT_EQ(doc->get_TodoItems(&out), E_UNEXPECTED);
    EXPECT_EQ(folder->get_Documents(&out), E_UNEXPECTED);
    EXPECT_EQ(folder->get_Location(text.Address()), E_UNEXPECTED);
    EXPECT_EQ(event->get_Reminder(&n), E_UNEXPECTED);
    EXPECT_EQ(event->get_Start(&when), E_UNEXPECTED);
    EXPECT_EQ(event->Save(), E_UNEXPECTED);
    EXPECT_EQ(tag->get_Name(text.Address()), E_UNEXPECTED);
    // Closing twice is no error: S_FALSE says there was nothing left to close.
    EXPECT_EQ(m_db->Close(), S_FALSE);

    // Reopening gives a working database, but objects of the closed one stay closed.
    CQovBstr error;
    ASSERT_EQ(m_db->Open(B(Folder()), nullptr, 0, error.Address()), S_OK);
    EXPECT_EQ(doc->get_Title(text.Address()), E_UNEXPECTED);
    // The one document made before Close is found again, so closing kept it, and the new spelling
    // of the location still resolves.
    ASSERT_EQ(m_db->GetDocumentsByLocation(B(L"/my tasks/inbox"), &out), S_OK);
    As<IQovDocumentCollection>(out)->Count(&n);
    EXPECT_EQ(n, 1);
}

TEST_F(MorvekCoreMeta, NullAndOddArgumentsNeverCrash) {
    ComPtr<IDispatch> out;
    CQovBstr text;
    VARIANT list;
    // A GUID that is null or absurdly long counts as one that matches no document, hence S_FALSE.
    // A missing place for the result is an error of the caller instead.
    EXPECT_EQ(m_db->GetDocumentByGUID(nullptr, &out), S_FALSE);
    EXPECT_EQ(m_db->GetDocumentByGUID(B(std::wstring(70000, L'{')), &out), S_FALSE);
    EXPECT_EQ(m_db->GetDocumentByGUID(B(L"x"), nullptr), E_POINTER);
    EXPECT_EQ(m_db->GetFolderByLocation(nullptr, VARIANT_TRUE, &out), E_INVALIDARG);
    // Nothing but separators leaves no folder name to create the document in.
    EXPECT_EQ(m_db->CreateDocument(B(L"///"), B(L"t"), &out), E_INVALIDARG);
    EXPECT_EQ(m_db->GetDocumentsByWhere(nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(m_db->GetDocumentsByTags(nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(m_db->MoveCompletedTodoItems(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_db->GetVirtualFolders(nullptr), E_POINTER);
    EXPECT_EQ(m_db->get_DatabasePath(nullptr), E_POINTER);
    EXPECT_EQ(m_db->Reserved7(), E_NOTIMPL);
    EXPECT_EQ(m_db->GetCalendarEvents(0, 0, nullptr), E_POINTER);
    // The variant arrives without VariantInit, so the method has to overwrite it and must not try
    // to free what it held. The caller owns the result and clears it below.
    ASSERT_EQ(m_db->GetVirtualFolders(&list), S_OK);
    EXPECT_FALSE(ListItems(list).empty());
    ::VariantClear(&list);

    auto doc = NewDoc(L"/My Notes/", std::wstring(200000, L't'));
    ASSERT_TRUE(doc);
    EXPECT_EQ(DocText(doc.Get(), &IQovDocument::get_Title).size(), 200000u);
    EXPECT_EQ(doc->SetParam(nullptr, B(L"v")), E_INVALIDARG);
    // Reading a parameter without a name is merely a miss, while setting one is refused.
    EXPECT_EQ(doc->GetParam(nullptr, text.Address()), S_FALSE);
    EXPECT_EQ(doc->put_TodoItems(nullptr), E_INVALIDARG);
    EXPECT_EQ(doc->MoveTo(nullptr), E_INVALIDARG);
    EXPECT_EQ(doc->AddTag(nullptr), E_INVALIDARG);
    EXPECT_EQ(doc->get_Tags(nullptr), E_POINTER);
}

}  // namespace
