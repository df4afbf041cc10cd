// The MorvekSync entry: the mutex, the broadcasts around the run, the knowledge base and the folder.
#include "product/MorvekControls/sync/MorvekSync.h"

#include <shlwapi.h>

#include <string>

#include "foundation/QovComCreate.h"
#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekMailbox.h"
#include "kbclient/MorvekPrograms.h"
#include "product/MorvekControls/sync/SyncDocumentFile.h"
#include "product/MorvekControls/sync/SyncExchange.h"
#include "product/MorvekControls/sync/SyncTestHold.h"
#include "winlayer/com.h"

namespace {

const HRESULT kSyncKnowledgeBaseMissing = HRESULT_FROM_WIN32(ERROR_DIRECTORY);

// The numbers come from the names, the same in every process of the desktop.
struct SyncMessages {
    UINT begin = ::RegisterWindowMessageW(L"MorvekSyncBegin");
    UINT progress = ::RegisterWindowMessageW(L"MorvekSyncProgress");
    UINT step = ::RegisterWindowMessageW(L"MorvekSyncStep");
    UINT end = ::RegisterWindowMessageW(L"MorvekSyncEnd");
};

// Posted, never sent: a window that does not answer must not stop the sync.
void Broadcast(UINT message, WPARAM wParam, LPARAM lParam) { ::PostMessageW(HWND_BROADCAST, message, wParam, lParam); }

bool IsFolder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HRESULT KnowledgeBaseMissing(const std::wstring& databasePath) {
    MorvekLog(QovFormatMessage1(L"Sync: knowledge base not found: %1", databasePath));
    return kSyncKnowledgeBaseMissing;
}

HRESULT TargetMissing(const std::wstring& target) {
    MorvekLog(QovFormatMessage1(L"Sync: target folder not found: %1", target));
    return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

ComPtr<IQovDatabase> OpenDatabase(const std::wstring& path) {
    ComPtr<IQovDatabase> database = QovCreateAppDllObject<IQovDatabase>(L"MorvekCore.dll", CLSID_QovDatabase);
    if (!database) return database;
    CQovBstr errorText;
    HRESULT hr = database->Open(CQovBstr(path), CQovBstr(L""), 0, errorText.Address());
    if (FAILED(hr)) {
        MorvekLog(QovFormatMessage2(L"Sync: cannot open the knowledge base %1: %2", path, errorText.Text()));
        database.Reset();
    }
    return database;
}

// Tells the windows of every program that lists itself for documents which ones changed.
void NotifyChangedDocuments(const std::vector<std::wstring>& guids) {
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    for (const auto& guid : guids)
        message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, guid);
}

HRESULT RunSync(const std::wstring& databasePath, const SyncMessages& messages, SyncCounts& counts) {
    if (databasePath.empty() || !IsFolder(databasePath)) return KnowledgeBaseMissing(databasePath);
    IQovSettingsBase* settings = MorvekGetSettings();
    std::wstring target = settings ? settings->GetString(L"Sync", L"TargetFolder") : std::wstring();
    if (target.empty()) {
        MorvekLog(L"Sync: not available: no target folder is set ([Sync] TargetFolder)");
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    }
    QovPathAddBackslash(target);
    // A missing folder may be a drive that is not there now: never start an empty one in its place.
    // A relative path would mean another folder in every process that reads it.
    if (::PathIsRelativeW(target.c_str()) || !IsFolder(target)) return TargetMissing(target);
    // Under this base's sync mutex: no other run of this writer is writing now.
    SyncSetWriter(SyncWriterOf(databasePath));
    SyncClearLeftovers(target);
    Broadcast(messages.step, 0, 1);
    ComPtr<IQovDatabase> database = OpenDatabase(databasePath);
    if (!database) return E_FAIL;

    Broadcast(messages.step, 0, 2);
    CSyncKnowledgeBase kb(database.Get(), target);
    int lastPercent = -1;
    CSyncExchange exchange(kb, target, [&](int done, int total) {
        int percent = total ? done * 100 / total : 100;
        if (percent == lastPercent) return;
        lastPercent = percent;
        Broadcast(messages.progress, static_cast<WPARAM>(done), static_cast<LPARAM>(total));
    });
    HRESULT hr = exchange.Run(counts);
    database->Close();
    // A drive pulled during the run fails its writes: the user is told which folder went, not that
    // the knowledge base could not be synchronised.
    if (FAILED(hr) && !IsFolder(databasePath)) hr = KnowledgeBaseMissing(databasePath);
    else if (FAILED(hr) && !IsFolder(target)) hr = TargetMissing(target);

    Broadcast(messages.step, 0, 3);
    NotifyChangedDocuments(counts.changedGuids);
    MorvekLog(QovFormatMessage6(L"Sync: %1 received, %2 sent, %3 conflicts, %4 deleted, %5 skipped, %6 failed",
                                std::to_wstring(counts.received), std::to_wstring(counts.sent),
                                std::to_wstring(counts.conflicts), std::to_wstring(counts.deleted),
                                std::to_wstring(counts.skipped), std::to_wstring(counts.failed)));
    return hr;
}

}  // namespace

extern "C" HRESULT WINAPI MorvekSync(LPCWSTR arguments) {
    QovStringArray items;
    QovParseCommandLine(arguments ? arguments : L"", items);
    const std::wstring databasePath = QovGetCommandLineValue(items, L"DatabasePath");

    // An empty name (no such folder) cannot be shared; the run below then fails on its own.
    HANDLE mutex = nullptr;
    const std::wstring mutexName = MorvekGetDatabaseMutexName(databasePath, L"Sync");
    if (!mutexName.empty() && !QovCreateSingleInstanceMutex(mutex, mutexName)) {
        MorvekLog(QovFormatMessage1(L"Sync: already running for %1", databasePath));
        return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    }

    CQovComInit com;
    const SyncMessages messages;
    Broadcast(messages.begin, 0, 0);
    SyncTestHoldArmFromTest();

    SyncCounts counts;
    HRESULT hr = RunSync(databasePath, messages, counts);
    Broadcast(messages.end, static_cast<WPARAM>(counts.changedGuids.size()), static_cast<LPARAM>(hr));
    if (mutex) {
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }
    return hr;
}
