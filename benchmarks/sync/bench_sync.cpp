// What the sync's record costs once its history is full: a round with nothing changed against the
// same round on a base that just met the folder (no history), and what the base keeps after 50
// rounds of a few changes to 20 lists of 220 tasks against the lists' own size. Each figure is
// measured in three runs (fresh bases each), printed with its median and range.
#include "benchmarks/bench_clock.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "product/MorvekControls/sync/SyncExchange.h"
#include "winlayer/com.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kLists = 20;
constexpr int kTasks = 220;
constexpr int kRounds = 50;
// Over the 50 rounds each list gets 100 text changes, 2000 over the 20 lists.
constexpr int kChangesPerList = 2;

std::wstring ProgramFolder() {
    wchar_t buf[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring p(buf, n);
    // Keeps the trailing backslash, so a file name can be appended directly. With no backslash at
    // all, npos + 1 wraps to 0 and the result is empty.
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

// Creates the database through the DLL's own class factory, so MorvekCore.dll needs no
// registration. The module handle is static: the DLL is loaded on the first call and stays loaded.
// A step that fails leaves the next pointer null, and the one check at the end catches them all.
ComPtr<IQovDatabase> OpenKb(const std::wstring& folder) {
    static HMODULE dll = ::LoadLibraryW((ProgramFolder() + L"MorvekCore.dll").c_str());
    auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        dll ? ::GetProcAddress(dll, "DllGetClassObject") : nullptr);
    ComPtr<IClassFactory> factory;
    ComPtr<IQovDatabase> db;
    if (get) get(CLSID_QovDatabase, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    if (factory) factory->CreateInstance(nullptr, __uuidof(IQovDatabase), reinterpret_cast<void**>(db.GetAddressOf()));
    CQovBstr error;
    if (!db || FAILED(db->Open(CQovBstr(folder), nullptr, 0, error.Address()))) {
        std::fwprintf(stderr, L"open failed: %ls\n", error.Text().c_str());
        return nullptr;
    }
    return db;
}

// Builds both sync objects anew for each round, so what one round passes to the next lies in the
// base and the folder. Only S_OK counts as done; S_FALSE is a failure too.
bool Exchange(IQovDatabase* db, const std::wstring& folder) {
    CSyncKnowledgeBase side(db, folder);
    CSyncExchange exchange(side, folder, nullptr);
    SyncCounts counts;
    return exchange.Run(counts) == S_OK;
}

SyncDocument List(int n) {
    SyncDocument doc;
    wchar_t guid[64];
    // Pads n to 12 digits, so list 7 ends in 000000000007: every list has its own GUID, the same
    // in each run.
    std::swprintf(guid, 64, L"{0a1b2c3d-0000-4000-8000-%012d}", n);
    doc.guid = guid;
    doc.title = L"List " + std::to_wstring(n);
    doc.location = L"/My Tasks/Inbox/";
    doc.type = L"todolist";
    doc.params = {{L"Todo", L"c=FFFFFF/ts=0/lk=0/mh=112"}};
    for (int i = 0; i < kTasks; ++i) {
        QOVTODOITEMDATA task(L"Task " + std::to_wstring(i) + L" of the list, with a realistic length of text",
                             QOV_TODO_START, QOV_PRIORITY_NORMAL);
        doc.todoItems.push_back(std::move(task));
    }
    return doc;
}

// The text size of every value the record keeps for the list.
size_t RecordUnits(IQovDatabase* db, const std::wstring& folder, const std::wstring& guid) {
    // The section name comes from the folder text, so pass the same text the exchanges used.
    const std::wstring section = CSyncKnowledgeBase::StateSection(folder);
    // A missing value reads as empty and adds 0 to the sum.
    auto get = [&](const std::wstring& s, const std::wstring& key) {
        CQovBstr value;
        db->GetMeta(CQovBstr(s), CQovBstr(key), value.Address());
        return value.Text();
    };
    size_t units = 0;
    for (const wchar_t* part : {L"", L"_Exchanged", L"_History", L"_Lineage"}) units += get(section + part, guid).size();
    const std::wstring index = get(section + L"_Past", guid);
    units += index.size();
    // Each index line starts with the key of a past entry, up to the tab. For "5\ta\n6\tb" this
    // reads guid/5 and guid/6; the last line has no line feed, so end becomes 7, start 8, and the
    // loop stops.
    for (size_t start = 0; start < index.size();) {
        size_t end = index.find(L'\n', start);
        if (end == std::wstring::npos) end = index.size();
        units += get(section + L"_Past", guid + L"/" + index.substr(start, index.find(L'\t', start) - start)).size();
        start = end + 1;
    }
    return units;
}

// Sorts its own copy and takes the middle value, index 2 of 5. The vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Needs three ratios. They are printed in ascending order, not run order, and the middle one is
// held against the goal. A miss only adds a mark to the line; the exit code stays 0.
void Report(const char* what, std::vector<double> ratios, double goal) {
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %s: %.3f, %.3f, %.3f -> median %.3f, range %.3f-%.3f (goal <= %g)%s\n", what, ratios[0], ratios[1],
                ratios[2], ratios[1], ratios[0], ratios[2], goal, ratios[1] <= goal ? "" : "  ** above the goal");
    std::fflush(stdout);
}

// Call it only after the base has exchanged with the folder, or the first round would time real
// changes. The median of five keeps one slow round from setting the figure.
double QuietRound(IQovDatabase* db, const std::wstring& folder) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const double t = QovBenchNow();
        Exchange(db, folder);
        times.push_back(QovBenchNow() - t);
    }
    return Median(times);
}

}  // namespace

int main() {
    // Declared first, so it is destroyed after every COM pointer in main.
    CQovComInit com;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"qov-bench-sync-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    ::CreateDirectoryW(root.c_str(), nullptr);
    std::printf("sync record: %d lists x %d tasks, %d rounds of %d changes to each list\n", kLists, kTasks, kRounds,
                kChangesPerList);
    std::vector<double> quiet, kept;
    for (int run = 0; run < 3; ++run) {
        const std::wstring dir = root + L"run" + std::to_wstring(run) + L"\\";
        const std::wstring folder = dir + L"folder\\";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        ComPtr<IQovDatabase> full = OpenKb(dir + L"full"), met = OpenKb(dir + L"met");
        if (!full || !met) return 1;
        CSyncKnowledgeBase side(full.Get(), folder);
        // The rounds edit these copies and write them to the base, so at the end they give the
        // lists' own size without reading them back.
        std::vector<SyncDocument> lists;
        for (int n = 0; n < kLists; ++n) {
            lists.push_back(List(n));
            ComPtr<IQovDocument> none;
            if (!side.ApplyDocument(lists.back(), none)) return 1;
        }
        // Puts the unchanged lists in the folder first, so the rounds below change lists already
        // exchanged.
        if (!Exchange(full.Get(), folder)) return 1;
        for (int round = 0; round < kRounds; ++round) {
            for (auto& list : lists) {
                // Round 0 changes tasks 0 and 97, round 1 tasks 31 and 128. Over 50 rounds no
                // index repeats, so 100 different tasks of each list change.
                for (int c = 0; c < kChangesPerList; ++c)
                    list.todoItems[(round * 31 + c * 97) % kTasks].text = L"Changed in round " + std::to_wstring(round);
                ComPtr<IQovDocument> document;
                if (!side.FindDocument(list.guid, document) || !side.ApplyDocument(list, document)) return 1;
            }
            // One exchange per round, so the changes of different rounds are not merged into one.
            if (!Exchange(full.Get(), folder)) return 1;
        }
        // The second base takes in the finished lists here, outside the timing, so both bases then
        // run quiet rounds over the same folder.
        if (!Exchange(met.Get(), folder)) return 1;
        const double justMet = QuietRound(met.Get(), folder), fullHistory = QuietRound(full.Get(), folder);
        quiet.push_back(fullHistory / justMet);
        size_t own = 0, record = 0;
        for (const auto& list : lists) {
            own += SyncFormatDocument(list).size();
            record += RecordUnits(full.Get(), folder, list.guid);
        }
        // 1 would mean no record at all; 1000 units of lists with 2500 of record give 3.5, within
        // the goal of 4.
        kept.push_back(static_cast<double>(own + record) / static_cast<double>(own));
        std::printf("  run %d: quiet round %.1f ms (just met %.1f ms); lists %zu units, record %zu units\n", run + 1,
                    fullHistory * 1000, justMet * 1000, own, record);
        std::fflush(stdout);
        full->Close();
        met->Close();
    }
    Report("quiet round, full history / just met", quiet, 1.2);
    Report("base after the rounds / the lists' own size", kept, 4);
    return 0;
}
