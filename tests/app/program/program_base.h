// What the program under test keeps, read from the test's own process: the todo lists of its
// knowledge base (the engine lets the running program hold the base meanwhile) and the files its
// identity names in the data store.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "foundation/QovDataStore.h"
#include "foundation/QovIniFile.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/test_util.h"

namespace qtest {

using BaseListsUse = std::function<void(CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>&)>;

// Calls use with the base's lists of a location (the todo lists unless told); false when the base
// cannot be opened.
inline bool WithBaseLists(const std::wstring& base, const BaseListsUse& use,
                          const std::wstring& location = MorvekGetTodoListLocation()) {
    ComPtr<IQovDatabase> engine = kbdbt::OpenKb(base);
    if (!engine) return false;
    {
        CMorvekDatabase db;
        db.Attach(engine.Get());
        std::vector<ComPtr<IQovDocument>> lists;
        MorvekGetTodoListDocuments(&db, location, lists);
        use(db, lists);
        db.Attach(nullptr);
    }
    engine->Close();
    return true;
}

// "title: task task" of a list, as the program's tests compare lists.
inline std::wstring ListLine(IQovDocument* list) {
    QovTodoItemArray items;
    MorvekGetTodoItems(list, items);
    std::wstring line = MorvekGetDocumentTitle(list) + L":";
    for (const QOVTODOITEMDATA& item : items) line += L" " + item.text;
    return line;
}

// A file of the program's in the data store (its settings ".xml", its log ".log"), named as the
// identity of its folder names it.
inline std::wstring ProgramDataFile(const wchar_t* extension) {
    const std::wstring oem = ProgramFolder() + L"..\\QovTasks\\oem.ini";
    return MorvekGetDataStorePath() + QovGetProfileString(oem, L"Common", L"InnerProductName", L"") + extension;
}

}  // namespace qtest
