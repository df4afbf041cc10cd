#include "app/QovTodoItemData.h"

#include "foundation/QovGlobal.h"
#include "kbclient/MorvekKbCall.h"
#include "foundation/QovStringList.h"
#include "kbclient/MorvekPrograms.h"

namespace {

// Counts records for the order key; one per process, never reset.
int NextRecordCounter() {
    static int counter = 0;
    return ++counter;
}

}  // namespace

QOVTODOITEMDATA::QOVTODOITEMDATA(const std::wstring& t, int c, int p) : text(t), completion(c), priority(p) {
    InitTimes();
}

QOVTODOITEMDATA QOVTODOITEMDATA::FieldsOf(const QOVTODOITEMDATA& other) {
    // The default constructor has already used up a counter value; CopyFields then replaces the
    // times and the order key, so a copy keeps the place of its source and the counter merely has
    // gaps.
    QOVTODOITEMDATA record;
    record.CopyFields(other);
    return record;
}

void QOVTODOITEMDATA::InitTimes() {
    const int counter = NextRecordCounter();
    // All three times are equal at first, so completed holds a time for an open task too and says
    // something only together with completion.
    created = modified = completed = QovGetCurrentTime();
    orderKey = QovMakeTodoOrderKey(created, counter);
}

void QOVTODOITEMDATA::CopyFields(const QOVTODOITEMDATA& other) {
    // A field added to the record has to be added here as well, since the tree makes its copies
    // through this list. The children of the target stay as they are, which lets a parent's fields
    // be refreshed without touching its sub-tasks.
    text = other.text;
    completion = other.completion;
    priority = other.priority;
    links = other.links;
    blank = other.blank;
    created = other.created;
    modified = other.modified;
    completed = other.completed;
    orderKey = other.orderKey;
}

std::wstring QOVTODOITEMDATA::GetLinksText() const {
    std::wstring text;
    QovJoinText(links, text, L";");
    return text;
}

BOOL QOVTODOITEMDATA::SetLinksText(const std::wstring& text) {
    // Cleared first, so the text replaces the links instead of adding to them.
    links.clear();
    return QovSplitText(text, L';', links) ? TRUE : FALSE;
}

LONGLONG QovMakeTodoOrderKey(const CQovDateTime& created, int counter) {
    // Widened before the product, which does not fit 32 bits. Second 1700000000 with counter 7
    // gives 1700000000007; the next record made in that second gets counter 8 and so sorts after
    // it.
    return static_cast<LONGLONG>(QovDateTimeToTimeT(created)) * 1000 + static_cast<LONGLONG>(counter);
}

BOOL MorvekTodoItemsHaveLink(const QovTodoItemArray& records, const std::wstring& guid) {
    for (const QOVTODOITEMDATA& record : records) {
        if (QovFindInArray(record.links, guid) >= 0) return TRUE;
        if (MorvekTodoItemsHaveLink(record.children, guid)) return TRUE;
    }
    return FALSE;
}

BOOL MorvekGetTodoItems(IQovDocument* document, QovTodoItemArray& records) {
    if (!document) return FALSE;
    ComPtr<IDispatch> items;
    if (FAILED(document->get_TodoItems(&items))) return FALSE;
    ComPtr<IQovTodoItemCollection> collection = morvekkb::QueryAs<IQovTodoItemCollection>(items.Get());
    if (!collection) return TRUE;  // no todo items yet
    return MorvekReadTodoItemCollection(collection.Get(), records);
}

BOOL MorvekReadTodoItemCollection(IQovTodoItemCollection* collection, QovTodoItemArray& records) {
    if (!collection) return FALSE;
    LONG count = 0;
    if (FAILED(collection->Count(&count))) count = 0;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IDispatch> dispatch;
        collection->Item(i, &dispatch);
        ComPtr<IQovTodoItem> item = morvekkb::QueryAs<IQovTodoItem>(dispatch.Get());
        if (!item) return FALSE;
        QOVTODOITEMDATA record;
        // The record is appended once its whole subtree has been read, so a failure deeper down
        // leaves this task out instead of adding half of it.
        if (!MorvekReadTodoItem(item.Get(), record)) return FALSE;
        records.push_back(std::move(record));
    }
    return TRUE;
}

BOOL MorvekReadTodoItem(IQovTodoItem* item, QOVTODOITEMDATA& record) {
    if (!item) return FALSE;
    CQovBstr text, links;
    LONG priority = 0, completion = 0;
    VARIANT_BOOL blank = VARIANT_FALSE;
    DATE created = 0, modified = 0, completed = 0;
    LONGLONG key = 0;
    item->get_Text(text.Address());
    item->get_Priority(&priority);
    item->get_Completion(&completion);
    item->get_Links(links.Address());
    item->get_Blank(&blank);
    item->get_Created(&created);
    item->get_Modified(&modified);
    item->get_Completed(&completed);
    item->get_OrderKey(&key);
    record.text = text.Text();
    record.priority = priority;
    record.completion = completion;
    record.SetLinksText(links.Text());
    // VARIANT_TRUE is -1; the comparison makes it the 1 of TRUE.
    record.blank = blank != 0;
    record.created = CQovDateTime(created);
    record.modified = CQovDateTime(modified);
    record.completed = CQovDateTime(completed);
    record.orderKey = key;
    ComPtr<IDispatch> children;
    item->get_Children(&children);
    ComPtr<IQovTodoItemCollection> collection = morvekkb::QueryAs<IQovTodoItemCollection>(children.Get());
    if (!collection) return TRUE;
    return MorvekReadTodoItemCollection(collection.Get(), record.children);
}

ComPtr<IQovTodoItemCollection> MorvekCreateTodoItemCollection(const QovTodoItemArray& records) {
    ComPtr<IQovTodoItemCollection> collection = MorvekCreateTodoItemCollectionObject();
    // A partly filled collection is released here by its ComPtr, and the caller gets null.
    if (!collection || !MorvekFillTodoItemCollection(records, collection.Get())) return nullptr;
    return collection;
}

BOOL MorvekFillTodoItemCollection(const QovTodoItemArray& records, IQovTodoItemCollection* collection) {
    if (!collection) return FALSE;
    for (const QOVTODOITEMDATA& record : records) {
        ComPtr<IQovTodoItem> item = MorvekCreateTodoItemObject();
        if (!item) return FALSE;
        if (!MorvekWriteTodoItem(record, item.Get())) {
            MorvekLog(L"Failed to save todo data to IQovTodoItem");
            return FALSE;
        }
        // A task the collection did not take would be missing from the stored list.
        if (FAILED(collection->Add(item.Get()))) {
            MorvekLog(L"Failed to add todo item to collection");
            return FALSE;
        }
    }
    return TRUE;
}

BOOL MorvekWriteTodoItem(const QOVTODOITEMDATA& record, IQovTodoItem* item) {
    if (!item) return FALSE;
    item->put_Text(CQovBstr(record.text));
    item->put_Priority(record.priority);
    item->put_Completion(record.completion);
    item->put_Links(CQovBstr(record.GetLinksText()));
    item->put_Blank(record.blank ? VARIANT_TRUE : VARIANT_FALSE);
    item->put_Created(record.created);
    item->put_Modified(record.modified);
    item->put_Completed(record.completed);
    item->put_OrderKey(record.orderKey);
    ComPtr<IDispatch> children;
    item->get_Children(&children);
    ComPtr<IQovTodoItemCollection> collection = morvekkb::QueryAs<IQovTodoItemCollection>(children.Get());
    // Without a child collection the sub-tasks would be dropped without a word.
    if (!collection) return record.children.empty() ? TRUE : FALSE;
    // The item's own child collection is filled in place, so nothing is put back on the item
    // afterwards.
    return MorvekFillTodoItemCollection(record.children, collection.Get());
}

BOOL MorvekSetTodoItems(IQovDocument* document, const QovTodoItemArray& records) {
    if (!document) return FALSE;
    // An empty array gives an empty collection and not null, so a list without tasks is stored as
    // one.
    ComPtr<IQovTodoItemCollection> collection = MorvekCreateTodoItemCollection(records);
    if (!collection) return FALSE;
    return SUCCEEDED(document->put_TodoItems(collection.Get())) ? TRUE : FALSE;
}
