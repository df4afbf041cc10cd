// The in-memory record of one task, and the one reader and writer between trees of records and the
// engine's todo item objects, for the program and the sync alike. Records are plain values: the task
// tree, the program, the sync and the tests load, edit and save them without any window.
//
// Every engine call is checked, trees are walked with a stack of their own (never down the call
// stack), and a tree deeper than MORVEK_TODO_MAX_LEVELS is refused whole with a log line, never cut.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "contracts/MorvekCoreInterfaces.h"
#include "contracts/MorvekTodoLimits.h"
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
    // Copies, compares and destroys take a tree of any depth level by level, not down the stack.
    QOVTODOITEMDATA(const QOVTODOITEMDATA& other);
    QOVTODOITEMDATA& operator=(const QOVTODOITEMDATA& other);
    QOVTODOITEMDATA(QOVTODOITEMDATA&&) noexcept = default;
    QOVTODOITEMDATA& operator=(QOVTODOITEMDATA&& other) noexcept;
    ~QOVTODOITEMDATA();

    // The second copy form: every field but the children, which start empty.
    static QOVTODOITEMDATA FieldsOf(const QOVTODOITEMDATA& other);

    // Stamps created, modified and completed with now and gives the record the next order key. The
    // creation stamp is finer than a second and differs from every other this process gives (and,
    // by a part drawn per process, from those of other machines): it tells a task apart for good.
    void InitTimes();
    // Every field but the children.
    void CopyFields(const QOVTODOITEMDATA& other);
    // Every field but the children is the same.
    bool SameFields(const QOVTODOITEMDATA& other) const;

    std::wstring GetLinksText() const;
    BOOL SetLinksText(const std::wstring& text);

private:
    struct NoTimes {};
    explicit QOVTODOITEMDATA(NoTimes) {}
};

using QovTodoItemArray = std::vector<QOVTODOITEMDATA>;

// Whole trees the same, every field and every child in order.
bool QovSameTodoItems(const QovTodoItemArray& a, const QovTodoItemArray& b);
// Levels of the tree: 0 for no records, 1 for top-level records only.
int QovTodoItemLevels(const QovTodoItemArray& records);

// (seconds since 1970 of the local time) x 1000 + counter, in 64 bits.
LONGLONG QovMakeTodoOrderKey(const CQovDateTime& created, int counter);

// Depth first: whether a record's links hold the GUID (without regard to case).
BOOL MorvekTodoItemsHaveLink(const QovTodoItemArray& records, const std::wstring& guid);

// Conversions. A read appends the records read; a read that fails (any engine call failing, an
// element that is no todo item, a tree deeper than the limit) appends nothing, logs why and answers
// FALSE, so an unreadable list is never taken for a shorter or empty one. A document without a todo
// item collection holds no tasks (TRUE). A write that fails never reaches the document: the
// collection is stored only when every record was written.
BOOL MorvekGetTodoItems(IQovDocument* document, QovTodoItemArray& records);
BOOL MorvekSetTodoItems(IQovDocument* document, const QovTodoItemArray& records);
ComPtr<IQovTodoItemCollection> MorvekCreateTodoItemCollection(const QovTodoItemArray& records);
BOOL MorvekReadTodoItemCollection(IQovTodoItemCollection* collection, QovTodoItemArray& records);
// One item and its sub-items into the record (its children replaced).
BOOL MorvekReadTodoItem(IQovTodoItem* item, QOVTODOITEMDATA& record);
BOOL MorvekFillTodoItemCollection(const QovTodoItemArray& records, IQovTodoItemCollection* collection);
// One record and its sub-records into the item; an item without a child collection takes a record
// without children only.
BOOL MorvekWriteTodoItem(const QOVTODOITEMDATA& record, IQovTodoItem* item);
