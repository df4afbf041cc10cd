// Cross-process window lists in the registry and the object messages sent to them. A window that
// wants to hear about a kind of knowledge-base object lists its handle under a message name; a
// program that changes such an object sends WM_COPYDATA to every live window of that list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovStringList.h"
#include "kbclient/MorvekWindowHandle.h"

// Object types of the messages; the value also picks the list's name.
constexpr int MORVEK_OBJECT_TAG = 0;
constexpr int MORVEK_OBJECT_STYLE = 1;
constexpr int MORVEK_OBJECT_DOCUMENT = 2;
constexpr int MORVEK_OBJECT_ATTACHMENT = 3;
constexpr int MORVEK_OBJECT_FOLDER = 4;

// Events 0 to 2; receivers act on "modified".
constexpr int MORVEK_OBJECT_EVENT_MODIFIED = 1;

// Low word of COPYDATASTRUCT::dwData that marks an object message.
constexpr ULONG_PTR MORVEK_OBJECT_MESSAGE_MARK = 1000;
// Text sizes in UTF-16 units, terminator included (cbData is twice these).
constexpr size_t MORVEK_OBJECT_GUID_UNITS = 40;
constexpr size_t MORVEK_OBJECT_FOLDER_UNITS = 260;
constexpr size_t MORVEK_OBJECT_RENAME_UNITS = 520;

// "MorvekObjectMessage_Tag" ... "MorvekObjectMessage_Folder"; "MorvekObjectMessage_Unknown" otherwise.
std::wstring MorvekGetObjectMessageName(int objectType);

// "Software\<InnerProductName>\QovWindowMessage\".
std::wstring QovGetWindowMessageRegKey();

// One list as stored under the message name: loaded when built (dead windows and free slots
// dropped), written back when destroyed if anything changed. From construction to destruction the
// object holds the list's lock, shared by every process of the user, so that no other process's
// change falls between its read and its write; a list whose lock cannot be had within a few seconds
// is read but never written back. Keep the object for one step: never send messages while holding
// it. Registry failures are silent.
class CQovWindowMessageData {
public:
    explicit CQovWindowMessageData(const std::wstring& messageName);
    virtual ~CQovWindowMessageData();
    CQovWindowMessageData(const CQovWindowMessageData&) = delete;
    CQovWindowMessageData& operator=(const CQovWindowMessageData&) = delete;

    // FALSE (and an empty list) when the key or the value is missing.
    BOOL Load();
    BOOL Save();
    // Takes the first free slot, else appends; no duplicate test.
    void AddWindow(HWND hwnd);
    // Frees the first slot holding the handle.
    void RemoveWindow(HWND hwnd);
    // The 32-bit handles as stored (0 = free slot); widen with MorvekWidenWindowHandle.
    const std::vector<DWORD>& GetWindows() const { return m_windows; }
    BOOL IsChanged() const { return m_changed; }
    // Whether the list's lock is held, so that the list will be written back.
    BOOL IsLocked() const { return m_lock != nullptr; }

    static std::wstring GetKeyPath(const std::wstring& messageName);

private:
    std::vector<DWORD> m_windows;
    std::wstring m_name;
    BOOL m_changed = FALSE;
    HANDLE m_lock = nullptr;  // held; null when it could not be had
};

// A named list and the window message sent to it.
class CQovWindowMessage {
public:
    CQovWindowMessage(const std::wstring& messageName, UINT message);
    virtual ~CQovWindowMessage() = default;

    virtual BOOL PostToAll(WPARAM wParam, LPARAM lParam);
    // Waits for each window in turn: a hung listener stalls the sender.
    virtual BOOL SendToAll(WPARAM wParam, LPARAM lParam);

    BOOL RegisterWindow(HWND hwnd);
    BOOL UnregisterWindow(HWND hwnd);

    const std::wstring& GetName() const { return m_name; }
    UINT GetMessage() const { return m_message; }

private:
    std::vector<DWORD> TakeLiveWindows() const;

    std::wstring m_name;
    UINT m_message;
};

// Object messages: WM_COPYDATA with wParam 0 and a fixed-size UTF-16 text.
class CMorvekObjectMessage : public CQovWindowMessage {
public:
    explicit CMorvekObjectMessage(const std::wstring& messageName);

    // FALSE, nothing sent, when a text does not fit its buffer with the terminator
    // (GUID 39, location 259, old + "\" + new 519 units).
    virtual BOOL SendObjectEvent(int objectType, int event, const std::wstring& guid);
    virtual BOOL SendFolderEvent(int event, const std::wstring& location);
    virtual BOOL SendFolderRenamed(const std::wstring& oldLocation, const std::wstring& newLocation);
};

BOOL MorvekRegisterObjectMessageWindow(int objectType, HWND hwnd);
BOOL MorvekUnregisterObjectMessageWindow(int objectType, HWND hwnd);

// A received object message, decoded. The data come from another process: the text is read only
// within cbData and the size of its kind, and always terminated.
struct MorvekObjectMessageInfo {
    int objectType = 0;
    int event = 0;
    std::wstring text;
};
// False when the data are not an object message that receivers take (low word not 1000, type 5 or
// more, event 3 or more, or no text: a message without data, or with an empty text, names no object).
bool MorvekDecodeObjectMessage(const COPYDATASTRUCT* data, MorvekObjectMessageInfo& out);

// Receiver side for a window class T. In T's message map: WM_COPYDATA goes to
// ProcessObjectMessage, which answers TRUE when it took the message. Folder renames (type 4, event
// 1, text "old\new") go to T::OnFolderRenamed; a modified document to T::OnDocumentModified when T
// has one; everything else taken to T::OnObjectMessage. T overrides what it needs by hiding these.
template <class T>
class CMorvekObjectMessageHandler {
public:
    BOOL OnObjectMessage(const std::wstring& /*guid*/) { return TRUE; }
    BOOL OnFolderRenamed(const std::wstring& /*oldLocation*/, const std::wstring& /*newLocation*/) { return TRUE; }

    BOOL ProcessObjectMessage(UINT msg, LPARAM lParam, LRESULT& result) {
        if (msg != WM_COPYDATA) return FALSE;
        MorvekObjectMessageInfo info;
        if (!MorvekDecodeObjectMessage(reinterpret_cast<const COPYDATASTRUCT*>(lParam), info)) return FALSE;
        T* self = static_cast<T*>(this);
        if (info.objectType == MORVEK_OBJECT_DOCUMENT && info.event == MORVEK_OBJECT_EVENT_MODIFIED) {
            if constexpr (requires(T& t, const std::wstring& s) { t.OnDocumentModified(s); }) {
                result = self->OnDocumentModified(info.text);
                return TRUE;
            }
        }
        if (info.objectType == MORVEK_OBJECT_FOLDER && info.event == MORVEK_OBJECT_EVENT_MODIFIED) {
            // A rename carries "old\new"; a plain folder event has no backslash and is only answered.
            QovStringArray parts;
            QovSplitText(info.text, L'\\', parts);
            result = parts.size() == 2 ? self->OnFolderRenamed(parts[0], parts[1]) : 1;
            return TRUE;
        }
        result = self->OnObjectMessage(info.text);
        return TRUE;
    }
};
