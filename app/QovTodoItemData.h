// The in-memory record of one task, and the conversion of records to and from the engine's todo
// item objects. Records are plain values: the task tree, the program and tests load, edit and save
// them without any window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "contracts/MorvekCoreInterfaces.h"
#include "foundation/QovDateTime.h"
#include "foundation/QovTypes.h"
#include "winlayer/com.h"

// Completion values; 5 is only computed, for a parent whose subtree differs.
constexpr int QOV_TODO_START = 0;
constexpr int QOV_TODO_QUARTER = 1;
constexpr int QOV_TODO_HALF = 2;
constexpr int QOV_TODO_THREE_QUARTERS = 3;
constexpr int QOV_TODO_DONE = 4;
constexpr int QOV_TODO_MIXED = 5;

// Priorities, from urgent and important down to neither.
constexpr int QOV_PRIORITY_URGENT_IMPORTANT = 3;
constexpr int QOV_PRIORITY_URGENT = 2;
constexpr int QOV_PRIORITY_IMPORTANT = 1;
constexpr int QOV_PRIORITY_NORMAL = 0;
constexpr int QOV_PRIORITY_LOW = -1;

struct QOVTODOITEMDATA {
    std::wstring text;
    int completion = 0;
    int priority = 0;
    QovStringArray links;
    BOOL blank = FALSE;
    CQovDateTime created;
    CQovDateTime modified;
    CQovDateTime completed;
    LONGLONG orderKey = 0;
    std::vector<QOVTODOITEMDATA> children;

    QOVTODOITEMDATA() { InitTimes(); }
    QOVTODOITEMDATA(const std::wstring& text, int completion, int priority);
    QOVTODOITEMDATA(const QOVTODOITEMDATA&) = default;
    QOVTODOITEMDATA& operator=(const QOVTODOITEMDATA&) = default;
    QOVTODOITEMDATA(QOVTODOITEMDATA&&) = default;
    QOVTODOITEMDATA& operator=(QOVTODOITEMDATA&&) = default;

    // The second copy form: every field but the children, which start empty.
    static QOVTODOITEMDATA FieldsOf(const QOVTODOITEMDATA& other);

    // Stamps created, modified and completed with now and gives the record the next order key.
    void InitTimes();
    // Every field but the children.
    void CopyFields(const QOVTODOITEMDATA& other);

    std::wstring GetLinksText() const;
    BOOL SetLinksText(const std::wstring& text);
};

using QovTodoItemArray = std::vector<QOVTODOITEMDATA>;

// (seconds since 1970 of the local time) x 1000 + counter, in 64 bits.
LONGLONG QovMakeTodoOrderKey(const CQovDateTime& created, int counter);

// Depth first: whether a record's links hold the GUID (without regard to case).
BOOL MorvekTodoItemsHaveLink(const QovTodoItemArray& records, const std::wstring& guid);

// Conversions. Readers append; a failed read keeps what was appended before it. A failed write never
// reaches the document: the collection is stored only when every record was written.
BOOL MorvekGetTodoItems(IQovDocument* document, QovTodoItemArray& records);
BOOL MorvekSetTodoItems(IQovDocument* document, const QovTodoItemArray& records);
ComPtr<IQovTodoItemCollection> MorvekCreateTodoItemCollection(const QovTodoItemArray& records);
BOOL MorvekReadTodoItemCollection(IQovTodoItemCollection* collection, QovTodoItemArray& records);
BOOL MorvekReadTodoItem(IQovTodoItem* item, QOVTODOITEMDATA& record);
BOOL MorvekFillTodoItemCollection(const QovTodoItemArray& records, IQovTodoItemCollection* collection);
BOOL MorvekWriteTodoItem(const QOVTODOITEMDATA& record, IQovTodoItem* item);
