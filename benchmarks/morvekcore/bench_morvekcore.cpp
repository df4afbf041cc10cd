// Figures of MorvekCore.dll that show whether a commit costs what it changes: prints ratios measured
// in one run (each the median of repeated timings).
#include "benchmarks/bench_clock.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "product/MorvekCore/store/KbFile.h"
#include "product/MorvekCore/store/KbStore.h"
#include "winlayer/com.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

double Now() { return QovBenchNow(); }

// Returns the middle of the sorted times. The callers pass odd counts (5, 21, 41), which have a
// true middle; runs must be at least 1, because an empty vector has no element to return.
double Median(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t = Now();
        work();
        times.push_back(Now() - t);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A figure measured three times: the three ratios, their median and range, against the goal.
void Report(const char* what, std::vector<double> ratios, double goal) {
    // Needs at least three ratios, as the indexes are fixed. They are printed from smallest to
    // largest and not in the order measured. A median above the goal is marked in the text but
    // does not change the exit code.
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %s: %.3f, %.3f, %.3f -> median %.3f, range %.3f-%.3f (goal <= %g)%s\n", what, ratios[0], ratios[1],
                ratios[2], ratios[1], ratios[0], ratios[2], goal, ratios[1] <= goal ? "" : "  ** above the goal");
    std::fflush(stdout);
}

// Keeps the trailing backslash, so a file name can be appended as it is. A path without a
// backslash gives an empty string, because npos + 1 wraps to 0.
std::wstring ProgramFolder() {
    wchar_t buf[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring p(buf, n);
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

// Asks the DLL beside the program for the class through its DllGetClassObject, so the class need
// not be registered. The static handle is loaded on the first call and not freed, which keeps the
// code of the objects made from it in memory. A missing DLL, export or class gives an empty
// pointer.
ComPtr<IClassFactory> Factory(REFCLSID clsid) {
    static HMODULE dll = ::LoadLibraryW((ProgramFolder() + L"MorvekCore.dll").c_str());
    auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        dll ? ::GetProcAddress(dll, "DllGetClassObject") : nullptr);
    ComPtr<IClassFactory> f;
    if (get) get(clsid, IID_IClassFactory, reinterpret_cast<void**>(f.GetAddressOf()));
    return f;
}

// An empty pointer from Factory is passed on as an empty result, so a caller that tests one
// pointer covers both a missing class and a failed creation.
template <class T>
ComPtr<T> Create(REFCLSID clsid) {
    ComPtr<T> p;
    if (auto f = Factory(clsid)) f->CreateInstance(nullptr, __uuidof(T), reinterpret_cast<void**>(p.GetAddressOf()));
    return p;
}

// Gives null after printing the engine's error text, so callers need only test the pointer.
ComPtr<IQovDatabase> OpenKb(const std::wstring& folder) {
    auto db = Create<IQovDatabase>(CLSID_QovDatabase);
    CQovBstr error;
    if (!db || FAILED(db->Open(CQovBstr(folder), nullptr, 0, error.Address()))) {
        std::fwprintf(stderr, L"open failed: %ls\n", error.Text().c_str());
        return nullptr;
    }
    return db;
}

// Builds a list in memory without touching a knowledge base. The salt goes into every task's text,
// so lists with different salts differ in all their tasks and a save has changed content to write.
ComPtr<IDispatch> TaskList(int count, int salt) {
    auto coll = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    for (int i = 0; i < count; ++i) {
        auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
        wchar_t text[96];
        std::swprintf(text, 96, L"Task %d of the list, revision %d, with a realistic length of text", i, salt);
        item->put_Text(CQovBstr(text));
        // Spreads the values over the tasks: priorities run from -1 to 3 and completions from 0 to
        // 4.
        item->put_Priority(i % 5 - 1);
        item->put_Completion(i % 5);
        item->put_Links(CQovBstr(L"{6A7B925B-14C7-434B-80E9-2165CD059A79}"));
        item->put_Created(46000.5 + i);
        item->put_Modified(46000.5 + i);
        item->put_OrderKey(1772352001000LL + i);
        coll->Add(item.Get());
    }
    ComPtr<IDispatch> d;
    coll.As(&d);
    return d;
}

// A knowledge base of lists (each with 100 tasks) and notes (each with a body of about 4 KB).
ComPtr<IQovDocument> Fill(IQovDatabase* db, int lists, int notes) {
    // Returns the first list document, which main later saves into again and again. Null means
    // that a document could not be created, or that no lists were asked for.
    std::wstring body = L"<p>";
    while (body.size() < 4000) body += L"Some note text that fills a paragraph of a typical note. ";
    body += L"</p>";
    CQovBstr html(body);
    // One collection is built and assigned to every list, so the time of the filling is not spent
    // on making the same 100 tasks anew for each.
    auto tasks = TaskList(100, 0);
    ComPtr<IQovDocument> first;
    for (int i = 0; i < lists + notes; ++i) {
        bool list = i < lists;
        ComPtr<IDispatch> d;
        wchar_t title[64];
        std::swprintf(title, 64, list ? L"List %d" : L"Note %d", i);
        db->CreateDocument(CQovBstr(list ? L"/My Tasks/Inbox/" : L"/My Notes/Archive/"), CQovBstr(title), &d);
        ComPtr<IQovDocument> doc;
        if (!d || FAILED(d.As(&doc))) return nullptr;
        if (list) {
            doc->put_TodoItems(tasks.Get());
            doc->SetParam(CQovBstr(L"Todo"), CQovBstr(L"Color=C5FECB/Opacity=100/ZOrder=0"));
            if (!first) first = doc;
        } else {
            doc->SetBody(html, 0);
        }
        // Counts from 1, so the first line appears after 1,000 documents; the base of 100 prints
        // none.
        if ((i + 1) % 1000 == 0) std::printf("  %d documents\n", i + 1), std::fflush(stdout);
    }
    return first;
}

// Collects full paths, going down into subfolders. The folder passed in must end in a backslash,
// as names and the search pattern are appended directly; the recursive call adds one for that
// reason.
std::vector<std::wstring> FilesBelow(const std::wstring& folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        std::wstring name = fd.cFileName;
        // These two entries name the folder itself and its parent; following them would send the
        // recursion round in circles.
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            auto sub = FilesBelow(folder + name + L"\\");
            files.insert(files.end(), sub.begin(), sub.end());
        } else {
            files.push_back(folder + name);
        }
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return files;
}

// Returns the bytes read, not the sizes reported, so the sum proves that the content passed
// through the buffer. A file that cannot be opened is left out of the sum.
unsigned long long ReadAll(const std::vector<std::wstring>& files) {
    unsigned long long total = 0;
    std::vector<char> buf(1 << 20);
    for (const auto& f : files) {
        HANDLE h = ::CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        DWORD n = 0;
        while (::ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr) && n > 0) total += n;
        ::CloseHandle(h);
    }
    return total;
}

// Empties a folder before removing it, deepest folders first, because RemoveDirectoryW takes only
// an empty one.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(folder + name + L"\\");
            else ::DeleteFileW((folder + name).c_str());
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(folder.c_str());
}

unsigned long long PrivateBytes() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
    // The commit charge: private bytes (Wine leaves PrivateUsage at 0).
    return pmc.PagefileUsage;
}

// A knowledge base of notes for the scale figures: bodies of 1 to 3 KB (2 KB on average) and, given
// bigBodies, that many bodies of 1 MB; written in transactions of 500 documents.
bool FillNotes(IQovDatabase* db, int notes, int bigBodies) {
    // Made at least 3,000 characters long, so that the longest slice taken from it below, 2,999
    // characters, is there in full.
    std::wstring body;
    while (body.size() < 3000) body += L"Words of a note, as a user writes them, one after another. ";
    std::wstring big;
    while (big.size() < (1u << 20)) big += body;
    big.resize(1u << 20);
    for (int i = 0; i < notes; ++i) {
        // A transaction opens at notes 0, 500, 1000 and so on and ends after the 500th note or the
        // last one, so a count that is no multiple of 500 still gets its final EndUpdate.
        if (i % 500 == 0 && FAILED(db->BeginUpdate())) return false;
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        wchar_t title[64], location[64];
        std::swprintf(title, 64, L"Note %d", i);
        // Notes are dealt over 200 folders, so folders fill up with the base: 5 notes in each for
        // 1,000 notes, 500 for 100,000.
        std::swprintf(location, 64, L"/My Notes/Folder %d/", i % 200);
        if (FAILED(db->CreateDocument(CQovBstr(location), CQovBstr(title), &d)) || FAILED(d.As(&doc))) return false;
        // The first bigBodies notes take the long text. The others get 1,000 to 2,999 characters:
        // note 1 gets 1000 + 7919 % 2000 = 2,919 and note 2 gets 2,838. At 100,000 notes the
        // product stays below 800 million and fits an int.
        const std::wstring text = i < bigBodies ? big : body.substr(0, 1000 + (i * 7919) % 2000);
        if (FAILED(doc->SetBody(CQovBstr(text), 0))) return false;
        if ((i + 1) % 500 == 0 || i + 1 == notes) {
            if (FAILED(db->EndUpdate())) return false;
            if ((i + 1) % 20000 == 0) std::printf("  %d documents\n", i + 1), std::fflush(stdout);
        }
    }
    return true;
}

// The time covers creating the database object, opening the folder and closing it again, and so
// measures a full round and not the open alone.
double OpenTime(const std::wstring& folder) {
    return Median(5, [&] {
        auto db = OpenKb(folder);
        if (db) db->Close();
    });
}

// Adding one note of 2 KB, in one transaction as the program saves it.
double AddTime(IQovDatabase* db, int& serial) {
    // Built once outside the timed work, so that filling the string does not count.
    const CQovBstr body(std::wstring(2000, L'n'));
    return Median(21, [&] {
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        db->BeginUpdate();
        // The serial is the caller's and goes on rising through all runs and both bases, so no
        // title is used twice.
        db->CreateDocument(CQovBstr(L"/My Notes/Added/"), CQovBstr(L"Added " + std::to_wstring(serial++)), &d);
        if (d && SUCCEEDED(d.As(&doc))) doc->SetBody(body, 0);
        db->EndUpdate();
    });
}

double TitleLookupTime(IQovDatabase* db, int notes) {
    int n = 0;
    return Median(21, [&] {
        ComPtr<IDispatch> docs;
        // Steps of 7,919 scatter the lookups over the titles: with 1,000 notes they go to 0, 919,
        // 838, with 100,000 to 0, 7919, 15838. The remainder stays below notes, so each title
        // asked for is one that FillNotes wrote.
        const std::wstring where = L"DOCUMENT_TITLE='Note " + std::to_wstring((n++ * 7919) % notes) + L"'";
        db->GetDocumentsByWhere(CQovBstr(where), &docs);
    });
}

unsigned long long BytesBelow(const std::wstring& folder) {
    unsigned long long total = 0;
    for (const auto& f : FilesBelow(folder)) {
        WIN32_FILE_ATTRIBUTE_DATA a{};
        // The size comes as two 32-bit halves; the high one counts units of 4 GB. A file whose
        // attributes cannot be read adds nothing.
        if (::GetFileAttributesExW(f.c_str(), GetFileExInfoStandard, &a))
            total += (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    }
    return total;
}

// In a process of its own, so that nothing else this program did is counted: the private memory
// that opening the knowledge base adds, in KB, as the exit code.
int OpenMemoryChild(const std::wstring& folder) {
    CQovComInit com;
    Factory(CLSID_QovDatabase);  // the DLL itself is not the knowledge base
    const unsigned long long before = PrivateBytes();
    auto db = OpenKb(folder);
    if (!db) return -1;
    ComPtr<IDispatch> docs;
    // A query is run before the second reading, so memory that the first lookup takes up is
    // counted along with that of the open.
    db->GetDocumentsByWhere(CQovBstr(L"DOCUMENT_TITLE='Note 1'"), &docs);
    // Reported in KB because an exit code has 32 bits: a count of bytes would end at 4 GB.
    // OpenMemory multiplies by 1024 again.
    return static_cast<int>((PrivateBytes() - before) / 1024);
}

unsigned long long OpenMemory(const std::wstring& folder) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The folder's last backslash is taken off, since a backslash before the closing quote would
    // be read as an escaped quote and spoil the argument. The child's main puts it back.
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" open-memory \"" + folder.substr(0, folder.size() - 1) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. If the process does not start, the figure is 0.
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return static_cast<unsigned long long>(code) * 1024;
}

// Whether the cost of opening, adding and finding stays flat as the knowledge base grows.
bool Scale(const std::wstring& root) {
    const int small = 1000, large = 100000;
    const std::wstring smallFolder = root + L"notes1k\\", largeFolder = root + L"notes100k\\";
    std::printf("building knowledge bases of %d and %d notes (the larger with 100 bodies of 1 MB)\n", small, large);
    const double t0 = Now();
    {
        auto a = OpenKb(smallFolder);
        auto b = OpenKb(largeFolder);
        // The long bodies go into the larger base only, so it grows in bytes as well as in number
        // of notes.
        if (!a || !b || !FillNotes(a.Get(), small, 0) || !FillNotes(b.Get(), large, 100)) return false;
        // Both are closed before the timed opens, which create database objects of their own on
        // the same folders.
        a->Close();
        b->Close();
    }
    std::printf("  built in %.1f s\n", Now() - t0);

    std::vector<double> opens;
    for (int run = 0; run < 3; ++run) {
        // Both sizes are measured within one run and divided by each other, so the machine's speed
        // cancels out: 6 ms against 3 ms gives 2 on any computer that slows both alike.
        const double openSmall = OpenTime(smallFolder), openLarge = OpenTime(largeFolder);
        std::printf("open: %.2f ms with %d notes, %.2f ms with %d\n", openSmall * 1e3, small, openLarge * 1e3, large);
        opens.push_back(openLarge / openSmall);
    }
    Report("open 100,000 / 1,000 notes", opens, 3);

    // Opened once for the adds and lookups, so the cost of opening is not in those figures.
    auto a = OpenKb(smallFolder);
    auto b = OpenKb(largeFolder);
    if (!a || !b) return false;
    int serial = 0;
    std::vector<double> adds, finds;
    for (int run = 0; run < 3; ++run) {
        const double addSmall = AddTime(a.Get(), serial), addLarge = AddTime(b.Get(), serial);
        std::printf("add one note: %.3f ms with %d notes, %.3f ms with %d\n", addSmall * 1e3, small, addLarge * 1e3,
                    large);
        // Each run adds 21 notes to each base, 63 in all. The small one thus ends at 1,063 notes,
        // and as the new titles start with \"Added\", the lookups that follow still have their
        // \"Note\" titles to find.
        adds.push_back(addLarge / addSmall);
    }
    Report("add one note 100,000 / 1,000", adds, 1.5);
    for (int run = 0; run < 3; ++run) {
        const double findSmall = TitleLookupTime(a.Get(), small), findLarge = TitleLookupTime(b.Get(), large);
        std::printf("title lookup: %.3f ms with %d notes, %.3f ms with %d\n", findSmall * 1e3, small,
                    findLarge * 1e3, large);
        finds.push_back(findLarge / findSmall);
    }
    Report("title lookup 100,000 / 1,000", finds, 1.5);
    a->Close();
    b->Close();

    // Measured once, after the close, and used for all three runs. It takes in the notes added
    // above.
    const unsigned long long disk = BytesBelow(largeFolder);
    std::vector<double> memories;
    for (int run = 0; run < 3; ++run) {
        const unsigned long long memory = OpenMemory(largeFolder);
        std::printf("private memory with %d notes open: %.1f MB; their files: %.1f MB (%.0f bytes per note)\n", large,
                    memory / 1048576.0, disk / 1048576.0, static_cast<double>(memory) / large);
        // Each run starts a fresh child, while the divisor stays the same, so a spread in the
        // ratios comes from the memory alone.
        memories.push_back(static_cast<double>(memory) / static_cast<double>(disk));
    }
    Report("private memory / bytes on disk, 100,000 notes open", memories, 0.1);
    // False stands for a base that could not be built or opened; a missed goal is just printed and
    // still ends here.
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The program starts itself with this argument to measure memory. The branch comes before
    // anything else, so the child builds no knowledge base and initialises COM in OpenMemoryChild.
    if (argc == 3 && std::string(argv[1]) == "open-memory") {
        std::wstring folder(argv[2], argv[2] + std::strlen(argv[2]));
        return OpenMemoryChild(folder + L"\\");
    }
    CQovComInit com;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring root = std::wstring(temp) + L"bench_morvekcore_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    std::wstring bigFolder = root + L"big\\", smallFolder = root + L"small\\";

    // QOV_BENCH_SCALE_ONLY / QOV_BENCH_NO_SCALE: one half of the figures, for a quicker run.
    if (std::getenv("QOV_BENCH_SCALE_ONLY")) {
        // The tree is removed before the result is turned into an exit code, so a failed run
        // leaves no large files behind either.
        const bool scaled = Scale(root);
        RemoveTree(root);
        return scaled ? 0 : 1;
    }
    std::printf("building a knowledge base of 10,000 documents (1,000 lists of 100 tasks, 9,000 notes)\n");
    double t0 = Now();
    auto big = OpenKb(bigFolder);
    auto small = OpenKb(smallFolder);
    if (!big || !small) return 1;
    // 1,000 lists to 9,000 notes, against 10 to 90 in the small base: the mix is the same and the
    // size differs by a factor of 100.
    auto bigList = Fill(big.Get(), 1000, 9000);
    std::printf("  built in %.1f s\n", Now() - t0);
    auto smallList = Fill(small.Get(), 10, 90);
    if (!bigList || !smallList) return 1;

    // 1. Saving one 100-task list.
    int salt = 1;
    const int runs = 41;
    std::vector<double> saves, metas, opens;
    for (int run = 0; run < 3; ++run) {
        // Building the list is inside the timed work on both sides, which pulls the ratio towards
        // 1; listOnly measures that share so the reader can judge it. The salt starts at 1 because
        // Fill stored revision 0, so even the first save changes the tasks.
        double saveBig = Median(runs, [&] { bigList->put_TodoItems(TaskList(100, salt++).Get()); });
        double saveSmall = Median(runs, [&] { smallList->put_TodoItems(TaskList(100, salt++).Get()); });
        double listOnly = Median(runs, [&] { TaskList(100, salt++); });
        std::printf("save one 100-task list: %.3f ms in 10,000 documents, %.3f ms in 100 (building the list alone "
                    "%.3f ms)\n",
                    saveBig * 1e3, saveSmall * 1e3, listOnly * 1e3);
        saves.push_back(saveBig / saveSmall);
    }
    Report("save one list 10,000 / 100 documents", saves, 1.3);

    // 2. One meta-value commit against one bare write of the same bytes.
    std::wstring value(40, L'x');  // with section and key, about 100 bytes of UTF-8 in the record
    CQovBstr section(L"QovTodo"), key(L"TodoPos_{6A7B925B-14C7-434B-80E9-2165CD059A79}"), v(value);
    std::string bytes(100, 'x');
    std::wstring plain = bigFolder + L"bare.bin";
    // Where the time goes: the store's own commit of the same record, through a second open of the
    // folder (as another process's), and the store's read-modify-write the engine uses.
    std::wstring storeError;
    auto direct = kb::Store::Open(bigFolder, L"", storeError);
    kb::Store::Batch metaBatch;
    // The zero byte between section and key is added as a char of its own. Inside one literal it
    // would end the text there, as the conversion to std::string stops at the first zero.
    metaBatch.Put(std::string("meta/QovTodo") + '\0' + "TodoPos_direct", std::string(40, 'x'));
    for (int run = 0; run < 3; ++run) {
        double meta = Median(runs, [&] { big->SetMeta(section, key, v); });
        double commit = Median(runs, [&] { direct->Commit(metaBatch, storeError); });
        double update = Median(runs, [&] {
            direct->Update(
                [&](kb::View&, kb::Store::Batch& b) {
                    // Copied and not moved, because the same batch is needed again in every one of
                    // the 41 runs.
                    b = metaBatch;
                    return true;
                },
                storeError);
        });
        // The lock and the catching up alone: an Update that writes nothing.
        double catchUp = Median(runs, [&] { direct->Update([](kb::View&, kb::Store::Batch&) { return false; }, storeError); });
        // What every commit asks of the file system besides its write: that the journal is still the one opened.
        kb::file::Identity id;
        double identity = Median(runs, [&] { kb::file::IdentityAt(bigFolder + L"store-1.kbj", id); });
        // Created afresh in each run and deleted after it, so it is gone when the folder's files
        // are listed for the reading figure.
        HANDLE h = ::CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // The handle's position moves on with each write, so the file grows by 100 bytes a time,
        // as a journal does.
        double bare = Median(runs, [&] {
            DWORD n = 0;
            ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
            ::FlushFileBuffers(h);
        });
        ::CloseHandle(h);
        ::DeleteFileW(plain.c_str());
        std::printf("one meta value commit: %.3f ms (the store's Commit %.3f ms, Update %.3f ms, of which the lock "
                    "and catching up %.3f ms; the journal's identity looked up by its path %.3f ms); bare WriteFile + "
                    "FlushFileBuffers of 100 bytes: %.3f ms\n",
                    meta * 1e3, commit * 1e3, update * 1e3, catchUp * 1e3, identity * 1e3, bare * 1e3);
        metas.push_back(meta / bare);
    }
    // Both this second open of the folder and the database itself are closed before opening is
    // timed, so no earlier user of the folder is left in this program.
    direct->Close();
    Report("meta commit / bare write+flush", metas, 2.4);

    // 3. Opening the knowledge base against reading its files once.
    big->Close();
    auto files = FilesBelow(bigFolder);
    for (int run = 0; run < 3; ++run) {
        unsigned long long total = 0;
        // The total is set anew in each pass and so ends as the bytes of one reading, not of five.
        double read = Median(5, [&] { total = ReadAll(files); });
        double open = Median(5, [&] {
            auto db = OpenKb(bigFolder);
            if (db) db->Close();
        });
        // Opens the store without the engine on top; the difference from the figure before it is
        // what the engine adds.
        double storeOpen = Median(5, [&] {
            std::wstring error;
            auto store = kb::Store::Open(bigFolder, L"", error);
            if (store) store->Close();
            else std::fwprintf(stderr, L"store open failed: %ls\n", error.c_str());
        });
        std::printf("open: %.2f ms (of which the store's own open %.2f ms); reading its %zu files (%.1f MB) once: "
                    "%.1f ms\n",
                    open * 1e3, storeOpen * 1e3, files.size(), static_cast<double>(total) / 1048576.0, read * 1e3);
        opens.push_back(open / read);
    }
    Report("open / reading its bytes once", opens, 5);

    small->Close();
    // With QOV_BENCH_NO_SCALE set, the || stops before Scale is called and the run counts as
    // successful. Otherwise a failure in Scale gives exit code 1, after the tree has been removed.
    const bool scaled = std::getenv("QOV_BENCH_NO_SCALE") || Scale(root);
    RemoveTree(root);
    return scaled ? 0 : 1;
}
