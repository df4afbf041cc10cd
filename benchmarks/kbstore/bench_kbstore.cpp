// Prints how the store's costs scale: each figure is a ratio of two timings taken in the same run.
#include "benchmarks/bench_clock.h"
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "product/MorvekCore/store/KbFile.h"
#include "product/MorvekCore/store/KbStore.h"

namespace {

double Now() { return QovBenchNow(); }

// Takes its own copy because it sorts. An even count yields the upper of the two middle values
// (200 timings give element 100), and an empty vector yields 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}

// Fills the string from a linear congruential generator, so the same size and seed give the same
// bytes in every run. The top byte of the state is used because the low bits of such a generator
// repeat after short periods.
std::string Bytes(size_t size, unsigned seed) {
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// The process id keeps two runs at the same time out of each other's files. The result ends in a
// backslash, which the callers rely on when they append a file name or a pattern directly.
std::wstring Folder(const wchar_t* leaf) {
    wchar_t tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    return std::wstring(tmp) + L"bench_kbstore." + std::to_wstring(GetCurrentProcessId()) + L"\\" + leaf + L"\\";
}

// Deletes the files directly in the folder and then the folder itself. It does not descend:
// RemoveDirectoryW fails on a folder that still holds something, so a subfolder would keep the
// whole folder in place.
void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW fd{};
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + fd.cFileName).c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
}

// Fills a store with distinct keys: the first big values take 20,000 to 20,999 bytes, the rest
// 4,000 to 4,499. The value's index is also its seed, so two stores hold the same bytes under the
// same key only where the size agrees. Returns null when the store cannot be opened or a commit
// fails.
std::unique_ptr<kb::Store> Build(const std::wstring& folder, int big, int small) {
    std::wstring error;
    auto store = kb::Store::Open(folder, L"", error);
    if (!store) {
        std::fwprintf(stderr, L"open failed: %ls\n", error.c_str());
        return nullptr;
    }
    kb::Store::Batch b;
    for (int i = 0; i < big + small; ++i) {
        const size_t size = i < big ? 20000 + i % 1000 : 4000 + i % 500;
        b.Put("doc/" + std::to_string(i), Bytes(size, i));
        if (b.Size() == 100 && !store->Commit(b, error)) return nullptr;
        if (b.Size() == 100) b.Clear();
    }
    // Commits what the loop left over. A batch that was just committed and cleared is empty here,
    // and no further commit is made.
    if (!b.Empty() && !store->Commit(b, error)) return nullptr;
    return store;
}

// The batch is filled before the clock starts, so copying the key and value is not part of the
// figure. A failed commit is reported on stderr and its time is still returned.
double TimeCommit(kb::Store& store, const std::string& key, const std::string& value) {
    kb::Store::Batch b;
    b.Put(key, value);
    std::wstring error;
    const double t = Now();
    if (!store.Commit(b, error)) std::fwprintf(stderr, L"commit failed: %ls\n", error.c_str());
    return Now() - t;
}

// Writes a value of fake record heads (the magic, then lengths that reach past everything), cuts the
// journal in the middle of it as a crash would, and times the open that repairs it.
double TornReopen(const std::wstring& folder, size_t size) {
    // Each fake head is 32 bytes, 4 of magic and 28 of 0xFF, so a value of 2 MB holds 65,536 of
    // them and one of 8 MB four times as many.
    std::string fake;
    while (fake.size() < size) fake += std::string("MKBJ") + std::string(28, '\xFF');
    std::wstring error, journal;
    {
        // The inner block ends the store's life before the journal is opened below with a share
        // mode of 0, which fails while another handle to the file is open.
        auto store = kb::Store::Open(folder, L"", error);
        if (!store) return 0;
        kb::Store::Batch b;
        // A small whole record goes in first, so the journal has something intact ahead of the one
        // that gets cut.
        b.Put("one", "1");
        store->Commit(b, error);
        b.Clear();
        b.Put("note", fake);
        store->Commit(b, error);
    }
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW((folder + L"store-*.kbj").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        journal = folder + fd.cFileName;
        FindClose(find);
    }
    HANDLE h = CreateFileW(journal.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER cut{};
    GetFileSizeEx(h, &cut);
    // The note was committed last, so taking half its size off the end of the file lands inside
    // its value: 1 MB is cut for a value of 2 MB.
    cut.QuadPart -= static_cast<LONGLONG>(size / 2);
    // SetEndOfFile truncates at the current file position, so the position has to be moved before
    // it is called.
    SetFilePointerEx(h, cut, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    const double t = Now();
    auto store = kb::Store::Open(folder, L"", error);
    const double took = Now() - t;
    if (!store) std::fwprintf(stderr, L"reopen failed: %ls\n", error.c_str());
    // The store is let go before its folder is deleted, as files it still holds open could keep
    // the folder from going away. This removal also means that main has no torn folders to clean
    // up.
    store.reset();
    RemoveFolder(folder);
    return took;
}

// Times every call of fn on its own and takes the median, so a single call held up by the disk or
// the scheduler does not move the figure as it would move an average.
template <class Fn>
double MedianOf(int runs, Fn fn) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const double t = Now();
        fn();
        v.push_back(Now() - t);
    }
    return Median(v);
}

// Where a small commit's time goes: each system call of its path timed alone, against the bare write
// and flush of the same bytes.
void ProfileCommitPath(const std::wstring& folder) {
    // Both files lie in the store's folder, hence on the same volume as its journal. Their names
    // do not match the store-*.kbj pattern by which FlushOfTheJournal looks for the store's own
    // file.
    const std::wstring lockPath = folder + L"profile.lock", journalPath = folder + L"profile.kbj";
    HANDLE lock = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE journal = CreateFileW(journalPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string head(64, 'h'), record(132, 'r');
    // Gives the lock file 64 bytes of content, so that the later reads of 24 bytes from its start
    // find something to read.
    kb::file::WriteAt(lock, 0, head.data(), head.size());
    const int runs = 200;
    uint64_t at = 0, size = 0;
    char buf[64];
    kb::file::Identity id;
    // The offset lives outside the lambda and moves on with every call, so the bare writes and
    // those made through inOrder append to one growing file and never overwrite a record.
    auto writeAndFlush = [&] {
        kb::file::WriteAt(journal, at, record.data(), record.size());
        FlushFileBuffers(journal);
        at += record.size();
    };
    // The calls of a commit's path in its order, the shared counter's write among them or not.
    auto inOrder = [&](bool counter) {
        OVERLAPPED o{};
        // The zeroed OVERLAPPED puts the lock on the byte at offset 0. Windows enforces such a
        // lock against other handles, so the read and the counter's write have to go through the
        // handle that took it.
        LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
        kb::file::ReadAt(lock, 0, buf, 24);
        kb::file::SizeOf(journal, size);
        kb::file::IdentityAt(journalPath, id);
        writeAndFlush();
        if (counter) kb::file::WriteAt(lock, 8, buf, 8);
        UnlockFileEx(lock, 0, 1, 0, &o);
    };
    const double lockPair = MedianOf(runs, [&] {
        OVERLAPPED o{};
        LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
        UnlockFileEx(lock, 0, 1, 0, &o);
    });
    const double readState = MedianOf(runs, [&] { kb::file::ReadAt(lock, 0, buf, 24); });
    const double sizeOf = MedianOf(runs, [&] { kb::file::SizeOf(journal, size); });
    const double identity = MedianOf(runs, [&] { kb::file::IdentityAt(journalPath, id); });
    const double counter = MedianOf(runs, [&] { kb::file::WriteAt(lock, 8, buf, 8); });
    // Interleaved, so that the disk's changing pace falls on all three alike.
    std::vector<double> bares, withCounter, withoutCounter;
    for (int i = 0; i < runs; ++i) {
        // One pass appends three records, one bare and two through inOrder, so 200 passes add 600
        // records of 132 bytes, 79,200 bytes in all.
        double t = Now();
        writeAndFlush();
        bares.push_back(Now() - t);
        t = Now();
        inOrder(true);
        withCounter.push_back(Now() - t);
        t = Now();
        inOrder(false);
        withoutCounter.push_back(Now() - t);
    }
    // The bare write's median is the unit of the table: every row is printed in microseconds and
    // as a share of it, so 0.05 means a twentieth of a write and flush.
    const double bare = Median(bares);
    CloseHandle(lock);
    CloseHandle(journal);
    DeleteFileW(lockPath.c_str());
    DeleteFileW(journalPath.c_str());
    std::printf("a small commit's system calls (median of %d, us; share of a bare write+flush of %.1f us):\n", runs,
                bare * 1e6);
    const struct {
        const char* what;
        double t;
    } rows[] = {{"lock + unlock a byte of the lock file (taken twice: the lock and the waiters' check)", lockPair},
                {"read the shared counter", readState},
                {"the journal's size", sizeOf},
                {"the identity of the file at the journal's path (open, ask, close)", identity},
                {"write the shared counter (not flushed)", counter},
                {"all of these with the write and flush, in a commit's order", Median(withCounter)},
                {"the same without writing the shared counter", Median(withoutCounter)}};
    for (const auto& r : rows) std::printf("  %-88s %7.1f us  %.2f\n", r.what, r.t * 1e6, r.t / bare);
    std::printf("  (a commit writes and flushes the journal once; its other calls are the rows above them. A\n"
                "  ratio of a commit to a bare write+flush well above 1 + their sum is the flush's own latency,\n"
                "  which the rows below show for the store's journal itself)\n");
}

// The same bare write and flush appended to the store's own journal (closed; the bytes read as a torn
// tail and are cut at the next open), interleaved with appends to a fresh file: what one flush of that
// file costs, whoever asks for it.
void FlushOfTheJournal(const std::wstring& folder, const char* when) {
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW((folder + L"store-*.kbj").c_str(), &fd);
    // Without a journal there is nothing to compare, and fd holds no file name; the figure is then
    // left out.
    if (find == INVALID_HANDLE_VALUE) return;
    FindClose(find);
    HANDLE journal = CreateFileW((folder + fd.cFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::wstring freshPath = folder + L"fresh.bin";
    HANDLE fresh = CreateFileW(freshPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Starts at the journal's present end, so the store's own records stay as they are and the 200
    // writes add 26,400 bytes behind them.
    uint64_t end = 0, freshAt = 0;
    kb::file::SizeOf(journal, end);
    const std::string record(132, '\0');
    std::vector<double> onJournal, onFresh;
    for (int i = 0; i < 200; ++i) {
        double t = Now();
        kb::file::WriteAt(journal, end, record.data(), record.size());
        FlushFileBuffers(journal);
        onJournal.push_back(Now() - t);
        end += record.size();
        t = Now();
        kb::file::WriteAt(fresh, freshAt, record.data(), record.size());
        FlushFileBuffers(fresh);
        onFresh.push_back(Now() - t);
        freshAt += record.size();
    }
    CloseHandle(journal);
    CloseHandle(fresh);
    DeleteFileW(freshPath.c_str());
    std::printf("  a bare write+flush appended to the store's own journal, %s: %.1f us = %.2f x one to a fresh file\n",
                when, Median(onJournal) * 1e6, Median(onJournal) / Median(onFresh));
}

}  // namespace

int main() {
    const std::wstring bigFolder = Folder(L"big"), smallFolder = Folder(L"small");
    // Both stores have one value of about 20 KB to nine of about 4 KB (1,000 to 9,000 here, 10 to
    // 90 below), so they differ in the number of values and not in their mix.
    auto big = Build(bigFolder, 1000, 9000);
    auto small = Build(smallFolder, 10, 90);
    if (!big || !small) return 1;

    // One 20 KB value into 10,000 values against the same into 100.
    std::vector<double> inBig, inSmall;
    const std::string value20k = Bytes(20000, 7);
    for (int i = 0; i < 100; ++i) {
        // Ten keys take turns, so after the first ten commits each one replaces a value and the
        // stores grow by just ten keys. The two stores alternate within the loop, so a slow spell
        // of the disk touches both sides of the ratio.
        inBig.push_back(TimeCommit(*big, "meta/hot" + std::to_string(i % 10), value20k));
        inSmall.push_back(TimeCommit(*small, "meta/hot" + std::to_string(i % 10), value20k));
    }

    // One ~100-byte commit against one bare append of the same bytes and a flush.
    const std::string value100 = Bytes(100, 9);
    // The yardstick file sits beside the store's files to share their volume. It is deleted after
    // the loop, before the folder's files are read and added up further down.
    const std::wstring bare = bigFolder + L"bare.bin";
    HANDLE f = CreateFileW(bare.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<double> commitSmall, bareWrite;
    for (int i = 0; i < 200; ++i) {
        commitSmall.push_back(TimeCommit(*big, "meta/window", value100));
        const double t = Now();
        DWORD put = 0;
        SetFilePointer(f, 0, nullptr, FILE_END);
        WriteFile(f, value100.data(), DWORD(value100.size()), &put, nullptr);
        FlushFileBuffers(f);
        bareWrite.push_back(Now() - t);
    }
    CloseHandle(f);
    DeleteFileW(bare.c_str());

    ProfileCommitPath(bigFolder);
    // Comes after the last commit to the big store, because it appends bytes to the journal that
    // the open store knows nothing of.
    FlushOfTheJournal(bigFolder, "while the store is open");

    // Opening the big store against reading its files' bytes once.
    big.reset();
    small.reset();
    std::vector<double> opens, reads;
    uint64_t fileBytes = 0;
    for (int i = 0; i < 5; ++i) {
        double t = Now();
        std::wstring error;
        auto s = kb::Store::Open(bigFolder, L"", error);
        opens.push_back(Now() - t);
        s.reset();

        t = Now();
        // Set back in each pass, so that the size printed at the end is the sum of one reading and
        // not of five.
        fileBytes = 0;
        WIN32_FIND_DATAW fd{};
        HANDLE find = FindFirstFileW((bigFolder + L"*").c_str(), &fd);
        std::vector<char> buf(8u << 20);
        do {
            // In a do-while loop, continue goes on to the FindNextFileW test, so skipping \".\"
            // and \"..\" still moves the search forward.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            HANDLE h = CreateFileW((bigFolder + fd.cFileName).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD got = 0;
            while (ReadFile(h, buf.data(), DWORD(buf.size()), &got, nullptr) && got > 0) fileBytes += got;
            CloseHandle(h);
        } while (FindNextFileW(find, &fd));
        FindClose(find);
        reads.push_back(Now() - t);
    }

    FlushOfTheJournal(bigFolder, "closed");

    // Reopening after a torn append of a value full of fake record heads: 8 MB against 2 MB.
    double tornOpen[2] = {};
    for (int i = 0; i < 2; ++i) {
        // Shifting by 20 turns the figures into 2 MB and 8 MB. With four times the bytes, a linear
        // repair takes about 4 times as long and a quadratic one 16 times.
        const size_t size = (i == 0 ? 2u : 8u) << 20;
        tornOpen[i] = TornReopen(Folder(i == 0 ? L"torn2" : L"torn8"), size);
    }

    std::printf("store of 10,000 values: %.1f MB on disk\n", double(fileBytes) / 1e6);
    // The mean stands beside the median because it also shows rare slow commits: one of 100 ms
    // among a hundred of 1 ms leaves the median at 1 ms but nearly doubles the mean.
    std::printf("commit 20 KB, 10,000 values / 100 values: %.2f (median %.3f ms / %.3f ms; mean ratio %.2f, goal <= 1.3)\n",
                Median(inBig) / Median(inSmall), Median(inBig) * 1e3, Median(inSmall) * 1e3,
                Mean(inBig) / Mean(inSmall));
    std::printf("commit 100 B / bare write+flush: %.2f (median %.3f ms / %.3f ms, goal <= 2)\n",
                Median(commitSmall) / Median(bareWrite), Median(commitSmall) * 1e3, Median(bareWrite) * 1e3);
    std::printf("open / read the files once: %.2f (median %.1f ms / %.1f ms, goal <= 5)\n",
                Median(opens) / Median(reads), Median(opens) * 1e3, Median(reads) * 1e3);

    std::printf("reopen after a torn value of fake record heads, 8 MB / 2 MB: %.2f (%.1f ms / %.1f ms; linear in the bytes: at most about 4, quadratic: 16)\n",
                tornOpen[1] / tornOpen[0], tornOpen[1] * 1e3, tornOpen[0] * 1e3);

    RemoveFolder(bigFolder);
    RemoveFolder(smallFolder);
    wchar_t tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    // The parent folder of this run goes last, since it can be removed only once the folders
    // inside it are gone.
    RemoveDirectoryW((std::wstring(tmp) + L"bench_kbstore." + std::to_wstring(GetCurrentProcessId())).c_str());
    return 0;
}
