/*
 * Checks the conversions between COM collections and vectors of ComPtr, in both directions.
 * Reading is tested on fake collections filled with fake elements, some of them rigged to fail
 * part of the way through. Building is tested with collection classes created from a DLL by CLSID,
 * whose count and items are then read back. Failures are judged by the return value, by what is
 * left in the output, and by the line found in the log. The last test joins both directions on an
 * empty collection.
 */
#include <gtest/gtest.h>

#include "foundation/QovComCreate.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekCollections.h"
#include "tests/fixtures/comdll/QovTestCom.h"
#include "tests/fixtures/comdll/fake_collection.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"

namespace {

using qtest::FakeCollection;
using qtest::FakeElement;
using qtest::MakeCollection;

// Two elements of the kind come back as the same pointers, in order, after what the vector held.
template <class TCollection, class TElement>
void ExpectKindConverts() {
    // The same assertions run for every pair of interfaces, so the trace tells which collection a
    // failure belongs to.
    SCOPED_TRACE(QovGuidToText(__uuidof(TCollection)));
    ComPtr<IDispatch> a = FakeElement::Make<TElement>(), b = FakeElement::Make<TElement>();
    auto collection = MakeCollection<TCollection>({a, b});
    // Starts with one null pointer, so appending (1 + 2 = 3 items) can be told from replacing (2
    // items).
    std::vector<ComPtr<TElement>> items(1);
    // A failed ASSERT leaves only this helper; the caller goes on with the remaining kinds.
    ASSERT_TRUE(MorvekCollectionToVector(collection.Get(), items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], nullptr);
    // Both sides are cast to IUnknown to make the pointer types comparable. No QueryInterface is
    // involved, so the fake must give the same address for both interfaces.
    EXPECT_EQ(static_cast<IUnknown*>(items[1].Get()), static_cast<IUnknown*>(a.Get()));
    EXPECT_EQ(static_cast<IUnknown*>(items[2].Get()), static_cast<IUnknown*>(b.Get()));
}

TEST(CollectionToVector, EveryKindConvertsInOrderAndAppends) {
    ExpectKindConverts<IQovDocumentCollection, IQovDocument>();
    ExpectKindConverts<IQovDocumentAttachmentCollection, IQovDocumentAttachment>();
    ExpectKindConverts<IQovTagCollection, IQovTag>();
    ExpectKindConverts<IQovStyleCollection, IQovStyle>();
    ExpectKindConverts<IQovFolderCollection, IQovFolder>();
    ExpectKindConverts<IQovDocumentParamCollection, IQovDocumentParam>();
    ExpectKindConverts<IQovCalendarEventCollection, IQovCalendarEvent>();
}

TEST(CollectionToVector, FailuresLogOneLineAndKeepWhatWasAppended) {
    auto doc = [] { return FakeElement::Make<IQovDocument>(); };
    auto tag = [] { return FakeElement::Make<IQovTag>(); };
    // These two are made outside the table because their failure switches must be set before
    // Detach gives up the typed pointer. Index 1 is the second item, so one element is already
    // appended when the call fails.
    auto itemFails = MakeCollection<IQovDocumentCollection>({doc(), doc(), doc()});
    itemFails->itemFailsAt = 1;
    auto noCount = MakeCollection<IQovDocumentCollection>({doc()});
    // An unreadable count is expected to pass for an empty collection: TRUE, nothing appended and
    // nothing logged.
    noCount->countFails = true;

    struct Case {
        const char* what;
        // Holds the reference that Detach handed over; the loop releases it.
        IDispatch* collection;
        BOOL result;
        size_t appended;
        const wchar_t* line;  // nullptr: no line
    } cases[] = {
        {"second item is a tag", MakeCollection<IQovDocumentCollection>({doc(), tag(), doc()}).Detach(), FALSE, 1,
         L"Failed to query element interface!"},
        {"null item", MakeCollection<IQovDocumentCollection>({doc(), nullptr}).Detach(), FALSE, 1,
         L"Failed to query element interface!"},
        {"item call fails", itemFails.Detach(), FALSE, 1, L"Failed to get item from collection!"},
        {"empty", MakeCollection<IQovDocumentCollection>({}).Detach(), TRUE, 0, nullptr},
        {"count unreadable", noCount.Detach(), TRUE, 0, nullptr},
        {"another kind of collection", MakeCollection<IQovTagCollection>({doc()}).Detach(), FALSE, 0,
         L"Failed to query collection interface!"},
        {"no object", nullptr, FALSE, 0, L"Failed to query collection interface!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case and before the call: the quiet cases expect an empty text
        // although earlier rows have logged their lines.
        qtest::LogTail log;
        std::vector<ComPtr<IQovDocument>> items;
        EXPECT_EQ(MorvekCollectionToVector(c.collection, items), c.result);
        EXPECT_EQ(items.size(), c.appended);
        if (c.line) {
            EXPECT_TRUE(log.Has(c.line));
        } else {
            EXPECT_EQ(log.Text(), L"");
        }
        // Reached in every case because the checks above are EXPECTs; an ASSERT would return early
        // and leak the reference.
        if (c.collection) c.collection->Release();
    }
}

// Gives -1 for a null pointer or a failed call, which keeps both apart from an empty collection's
// 0.
LONG CountOf(IQovTagCollection* collection) {
    LONG count = -1;
    return collection && SUCCEEDED(collection->Count(&count)) ? count : -1;
}

TEST(VectorToCollection, BuildsTagCollectionFromProgramFolderLibrary) {
    ComPtr<IDispatch> first = FakeElement::Make<IQovTag>(), second = FakeElement::Make<IQovTag>();
    std::vector<ComPtr<IQovTag>> tags;
    for (auto& t : {first, second}) {
        ComPtr<IQovTag> tag;
        ASSERT_EQ(t.As(&tag), S_OK);
        tags.push_back(tag);
    }
    ComPtr<IQovTagCollection> collection;
    ASSERT_TRUE(MorvekVectorToCollection(tags, CLSID_QovTestTagCollection, collection, L"QovTestCom.dll"));
    ASSERT_EQ(CountOf(collection.Get()), 2);
    ComPtr<IDispatch> item;
    // Item counts from zero, so index 1 must give the second tag; this is the check that order is
    // kept.
    ASSERT_EQ(collection->Item(1, item.GetAddressOf()), S_OK);
    EXPECT_EQ(item, second);

    ComPtr<IQovTagCollection> empty;
    // An empty vector still has to produce a collection object, not a null pointer.
    ASSERT_TRUE(MorvekVectorToCollection({}, CLSID_QovTestTagCollection, empty, L"QovTestCom.dll"));
    EXPECT_EQ(CountOf(empty.Get()), 0);
}

TEST(VectorToCollection, FailuresLogTheirLine) {
    ComPtr<IDispatch> document = FakeElement::Make<IQovDocument>();
    // Shaped as a tag pointer, but the collection's Add asks it for IQovTag and refuses it.
    std::vector<ComPtr<IQovTag>> notTags = {ComPtr<IQovTag>(reinterpret_cast<IQovTag*>(document.Get()))};
    struct Case {
        const char* what;
        std::vector<ComPtr<IQovTag>> tags;
        std::wstring dll;
        const wchar_t* line;
    } cases[] = {
        {"add refused", notTags, L"QovTestCom.dll", L"Failed to add element to collection!"},
        {"no library", {}, L"NoSuchLibrary.dll", L"Failed to create collection object!"},
    };
    // The row without a library passes no tags, so its failure can only come from creating the
    // object, not from adding to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::LogTail log;
        ComPtr<IQovTagCollection> collection;
        EXPECT_FALSE(MorvekVectorToCollection(c.tags, CLSID_QovTestTagCollection, collection, c.dll));
        // Holds for the refused Add too: a collection that could not be filled is not handed out.
        EXPECT_EQ(collection, nullptr);
        EXPECT_TRUE(log.Has(c.line));
    }
}

TEST(VectorToCollection, EngineLibraryMakesAnEmptyTagCollection) {
    // Stops here with a clear message when the DLL is not beside the test program, before a
    // creation failure could hide the cause.
    ASSERT_TRUE(qtest::FileExists(QovGetAppPath() + L"MorvekCore.dll")) << "declared by this test program";
    // Declared before the pointers below, so it is destroyed after they have released their
    // objects.
    CQovComInit com;
    ComPtr<IQovTagCollection> collection;
    ASSERT_TRUE(MorvekVectorToCollection({}, CLSID_QovTagCollection, collection, L"MorvekCore.dll"));
    EXPECT_EQ(CountOf(collection.Get()), 0);
    std::vector<ComPtr<IQovTag>> back;
    EXPECT_TRUE(MorvekCollectionToVector(collection.Get(), back));
    EXPECT_TRUE(back.empty());
}

}  // namespace
