// The knowledge base's storage: an ordered map of byte-string keys to byte-string values, kept in one
// folder, shared by every process that opens the folder, and durable once a commit returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kb {

class Store;

// What a look-up found: unreadable is a value the store has but could not read back (never "missing").
enum class Found { kYes, kNo, kUnreadable };

// Visits one entry; return false to stop.
using Visitor = std::function<bool(const std::string& key, const std::string& value)>;

// What an Update callback reads: the committed state, caught up with every process, under the lock
// (inside a transaction, with the transaction's own writes).
class View {
public:
    bool Get(const std::string& key, std::string& value) const;
    Found Fetch(const std::string& key, std::string& value, std::wstring& error) const;
    void Scan(const std::string& prefix, const Visitor& visit) const;
    // The number the commit being built will have: larger than that of every earlier commit of the
    // knowledge base, rewrites included. Every write of one transaction gets the same number.
    uint64_t CommitNumber() const;

private:
    friend class Store;
    explicit View(Store& store) : m_store(store) {}
    Store& m_store;
};

class Store {
public:
    // A set of puts and erases committed as one; later operations on a key win over earlier ones.
    class Batch {
    public:
        void Put(std::string key, std::string value);
        void Erase(std::string key);
        bool Empty() const { return m_ops.empty(); }
        size_t Size() const { return m_ops.size(); }
        void Clear() { m_ops.clear(); }

        struct Op {
            bool erase = false;
            std::string key;
            std::string value;
        };
        const std::vector<Op>& Ops() const { return m_ops; }

    private:
        std::vector<Op> m_ops;
    };

    // Opens the knowledge base in a folder (created, all levels, with an empty knowledge base when
    // missing). The open that creates it with a non-empty password stores a verifier of it; a later
    // open with a different non-empty password is refused, an empty one always opens. Null and an
    // error text (never holding the password) on failure.
    static std::unique_ptr<Store> Open(const std::wstring& folder, const std::wstring& password,
                                       std::wstring& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Reads: each call sees every commit that returned before it started, in any process.
    bool Get(const std::string& key, std::string& value);  // false: no such key (or closed, or unreadable)
    // The same, telling a value that could not be read (error: why) from a missing one; closed: kUnreadable.
    Found Fetch(const std::string& key, std::string& value, std::wstring& error);
    // Keys with the prefix, in byte order. The visitor may read or write the store meanwhile.
    void Scan(const std::string& prefix, const Visitor& visit);

    // Applies the batch atomically and durably (flushed) before returning true. An empty batch
    // commits nothing and succeeds.
    bool Commit(const Batch& batch, std::wstring& error);
    // Read-modify-write under the cross-process write lock, after catching up with every other
    // commit: fn reads through the view and fills the batch, which commits before the lock is
    // released. fn returning false commits nothing: Update then returns false with an empty error.
    bool Update(const std::function<bool(View& view, Batch& batch)>& fn, std::wstring& error);

    // Transactions. Begin takes the cross-process write lock (waiting at most the lock timeout) and
    // catches up; until the matching End, this Store's Commit and Update only add to one pending batch,
    // which this Store's reads see. The End that matches the outermost Begin writes the batch as one
    // atomic, durable commit and releases the lock. Calls nest. Cancel ends one level and abandons the
    // whole transaction, as does a failed Commit or Update inside it or Fail: nothing of it is written,
    // and End answers false with the reason. A Begin that fails opens no level. The transaction belongs
    // to the Store, not to a thread: writes of any thread join it while it is open.
    bool Begin(std::wstring& error);
    // abandoned: set when the transaction failed before End (cancelled, or a write inside failed).
    bool End(std::wstring& error, bool* abandoned = nullptr);
    bool Cancel();  // false: no transaction is open
    void Fail(const std::wstring& why);  // abandons the open transaction, if any
    bool InTransaction();
    // Runs fn once the changes made so far are committed: now outside a transaction, after the
    // outermost End inside one (never, when it is abandoned). For files beside the store that may go
    // only with the records that name them.
    void AfterCommit(std::function<void()> fn);

    // Moves on every commit of any process: lets callers cache. 0 when closed.
    uint64_t CommitCounter();
    // Afterwards every call fails (Get false, Scan visits nothing, Commit/Update false).
    void Close();
    bool IsOpen() const;

    // The folder as opened (full path, ending with a backslash).
    std::wstring Folder() const;
    // Rewrites the journal without its dead records now (it also happens on its own as it grows).
    bool Compact(std::wstring& error);
    // Called once per key (per open Store) whose committed value could not be read back when the journal was rewritten and was carried over as it is. May be called under the write lock: it must not call back into the store.
    void SetDamageListener(std::function<void(const std::string& key, const std::wstring& why)> listener);

    // Whether writes are refused because the folder holds another journal than the one opened (it was
    // replaced, rolled back or rewritten while this store could not follow).
    bool Replaced();
    // Then: opens the folder's knowledge base as it is now, in place, as a new open would (never
    // creating a missing folder); every holder of this Store reads and writes it from then on. False
    // with the reason when there is nothing to reopen, a transaction is open, or the open fails
    // (the store then stays as it was).
    bool Reopen(std::wstring& error);

    struct Impl;

private:
    friend class View;
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace kb
