#include "kbclient/MorvekMailbox.h"

#include <cstdlib>
#include <ctime>

#include "foundation/QovGlobal.h"
#include "foundation/QovMd5.h"
#include "foundation/QovRegistry.h"
#include "winlayer/strings.h"

namespace {

constexpr wchar_t kDataValue[] = L"Data";

// Message senders pick random values elsewhere in the product; the generator is seeded once.
void SeedRandomOnce() {
    static const bool seeded = [] {
        std::srand(static_cast<unsigned>(std::time(nullptr)) * ::GetTickCount());
        return true;
    }();
    (void)seeded;
}

// The text zero-padded to its fixed buffer, sent to every listed window; FALSE, nothing sent, when it
// does not fit with its terminator.
BOOL SendFixedText(CQovWindowMessage& message, ULONG_PTR dwData, const std::wstring& text, size_t units) {
    if (text.size() >= units) return FALSE;
    std::vector<wchar_t> buffer(units, L'\0');
    text.copy(buffer.data(), text.size());
    COPYDATASTRUCT cds = {};
    cds.dwData = dwData;
    cds.cbData = static_cast<DWORD>(units * sizeof(wchar_t));
    cds.lpData = buffer.data();
    return message.SendToAll(0, reinterpret_cast<LPARAM>(&cds));
}

// How long a list operation waits for another process's to end: they take milliseconds, so this only
// ends a wait on a process that hangs while holding the lock.
constexpr DWORD kListLockWaitMs = 5000;

// The lock of one list: a mutex of the user's session named by the list's registry key. A key has one
// spelling up to letter case (no short names, no links), so the lower-cased key names it once.
HANDLE AcquireListLock(const std::wstring& keyPath) {
    const std::wstring name = L"Local\\QovWindowMessage_" + QovGetStringMD5Text(wstr::Lower(keyPath));
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return nullptr;
    const DWORD wait = ::WaitForSingleObject(mutex, kListLockWaitMs);
    // An abandoned lock is ours now: its holder died, and the list it left is whole (one registry write).
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return mutex;
    ::CloseHandle(mutex);
    return nullptr;
}

ULONG_PTR MakeObjectData(int objectType, int event) {
    const ULONG_PTR high = static_cast<ULONG_PTR>(event) * 256 + static_cast<ULONG_PTR>(objectType) % 256;
    return MORVEK_OBJECT_MESSAGE_MARK + high * 65536;
}

}  // namespace

std::wstring MorvekGetObjectMessageName(int objectType) {
    switch (objectType) {
    case MORVEK_OBJECT_TAG: return L"MorvekObjectMessage_Tag";
    case MORVEK_OBJECT_STYLE: return L"MorvekObjectMessage_Style";
    case MORVEK_OBJECT_DOCUMENT: return L"MorvekObjectMessage_Document";
    case MORVEK_OBJECT_ATTACHMENT: return L"MorvekObjectMessage_Attachment";
    case MORVEK_OBJECT_FOLDER: return L"MorvekObjectMessage_Folder";
    default: return L"MorvekObjectMessage_Unknown";
    }
}

std::wstring QovGetWindowMessageRegKey() { return QovGetRegKeyPath() + L"\\QovWindowMessage\\"; }

// CQovWindowMessageData

CQovWindowMessageData::CQovWindowMessageData(const std::wstring& messageName) : m_name(messageName) {
    m_lock = AcquireListLock(GetKeyPath(m_name));
    if (!m_lock) MorvekLog1(L"The window list is busy in another process; it is not changed: %1", m_name);
    Load();
}

CQovWindowMessageData::~CQovWindowMessageData() {
    if (m_changed && m_lock) Save();
    if (m_lock) {
        ::ReleaseMutex(m_lock);
        ::CloseHandle(m_lock);
    }
}

std::wstring CQovWindowMessageData::GetKeyPath(const std::wstring& messageName) {
    return QovGetWindowMessageRegKey() + messageName + L"\\";
}

BOOL CQovWindowMessageData::Load() {
    m_windows.clear();
    const std::wstring key = GetKeyPath(m_name);
    std::vector<DWORD> stored;
    bool read = false;
    // Another process may rewrite the list between the size query and the read; try again then.
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        DWORD size = 0;
        if (!QovReadRegBinary(HKEY_CURRENT_USER, key.c_str(), kDataValue, nullptr, 0, &size)) return FALSE;
        stored.assign(size / sizeof(DWORD), 0);
        DWORD got = 0;
        if (stored.empty()) {
            read = true;
        } else if (QovReadRegBinary(HKEY_CURRENT_USER, key.c_str(), kDataValue, stored.data(),
                                    static_cast<DWORD>(stored.size() * sizeof(DWORD)), &got)) {
            stored.resize(got / sizeof(DWORD));
            read = true;
        }
    }
    if (!read) return FALSE;
    for (DWORD handle : stored) {
        if (handle != 0 && ::IsWindow(MorvekWidenWindowHandle(handle)))
            m_windows.push_back(handle);
        else
            m_changed = TRUE;
    }
    return TRUE;
}

BOOL CQovWindowMessageData::Save() {
    return QovWriteRegBinary(HKEY_CURRENT_USER, GetKeyPath(m_name).c_str(), kDataValue, m_windows.data(),
                             static_cast<DWORD>(m_windows.size() * sizeof(DWORD)));
}

void CQovWindowMessageData::AddWindow(HWND hwnd) {
    m_changed = TRUE;
    const DWORD handle = MorvekNarrowWindowHandle(hwnd);
    for (DWORD& slot : m_windows) {
        if (slot == 0) {
            slot = handle;
            return;
        }
    }
    m_windows.push_back(handle);
}

void CQovWindowMessageData::RemoveWindow(HWND hwnd) {
    const DWORD handle = MorvekNarrowWindowHandle(hwnd);
    for (DWORD& slot : m_windows) {
        if (slot == handle) {
            slot = 0;
            m_changed = TRUE;
            return;
        }
    }
}

// CQovWindowMessage

CQovWindowMessage::CQovWindowMessage(const std::wstring& messageName, UINT message)
    : m_name(messageName), m_message(message) {
    SeedRandomOnce();
}

// The live windows of the list, with the dead ones dropped from it; the lock is given back before
// anything is sent, since a receiver may change a list itself while it handles the message.
std::vector<DWORD> CQovWindowMessage::TakeLiveWindows() const {
    CQovWindowMessageData data(m_name);
    return data.GetWindows();
}

BOOL CQovWindowMessage::PostToAll(WPARAM wParam, LPARAM lParam) {
    for (DWORD handle : TakeLiveWindows()) ::PostMessageW(MorvekWidenWindowHandle(handle), m_message, wParam, lParam);
    return TRUE;
}

BOOL CQovWindowMessage::SendToAll(WPARAM wParam, LPARAM lParam) {
    for (DWORD handle : TakeLiveWindows()) ::SendMessageW(MorvekWidenWindowHandle(handle), m_message, wParam, lParam);
    return TRUE;
}

BOOL CQovWindowMessage::RegisterWindow(HWND hwnd) {
    CQovWindowMessageData data(m_name);
    if (!data.IsLocked()) return FALSE;
    data.AddWindow(hwnd);
    return TRUE;
}

BOOL CQovWindowMessage::UnregisterWindow(HWND hwnd) {
    CQovWindowMessageData data(m_name);
    if (!data.IsLocked()) return FALSE;
    data.RemoveWindow(hwnd);
    return TRUE;
}

// CMorvekObjectMessage

CMorvekObjectMessage::CMorvekObjectMessage(const std::wstring& messageName)
    : CQovWindowMessage(messageName, WM_COPYDATA) {}

BOOL CMorvekObjectMessage::SendObjectEvent(int objectType, int event, const std::wstring& guid) {
    return SendFixedText(*this, MakeObjectData(objectType, event), guid, MORVEK_OBJECT_GUID_UNITS);
}

BOOL CMorvekObjectMessage::SendFolderEvent(int event, const std::wstring& location) {
    return SendFixedText(*this, MakeObjectData(MORVEK_OBJECT_FOLDER, event), location, MORVEK_OBJECT_FOLDER_UNITS);
}

BOOL CMorvekObjectMessage::SendFolderRenamed(const std::wstring& oldLocation, const std::wstring& newLocation) {
    return SendFixedText(*this, MakeObjectData(MORVEK_OBJECT_FOLDER, MORVEK_OBJECT_EVENT_MODIFIED),
                         oldLocation + L"\\" + newLocation, MORVEK_OBJECT_RENAME_UNITS);
}

BOOL MorvekRegisterObjectMessageWindow(int objectType, HWND hwnd) {
    CMorvekObjectMessage message(MorvekGetObjectMessageName(objectType));
    return message.RegisterWindow(hwnd);
}

BOOL MorvekUnregisterObjectMessageWindow(int objectType, HWND hwnd) {
    CMorvekObjectMessage message(MorvekGetObjectMessageName(objectType));
    return message.UnregisterWindow(hwnd);
}

// Receiving

bool MorvekDecodeObjectMessage(const COPYDATASTRUCT* data, MorvekObjectMessageInfo& out) {
    if (!data) return false;
    if ((data->dwData & 0xFFFF) != MORVEK_OBJECT_MESSAGE_MARK) return false;
    const int objectType = static_cast<int>((data->dwData >> 16) & 0xFF);
    const int event = static_cast<int>((data->dwData >> 24) & 0xFF);
    if (objectType >= 5 || event >= 3) return false;
    if (data->cbData < sizeof(wchar_t) || !data->lpData) return false;
    // Never read past what was sent nor past the buffer size the sender uses for this kind.
    const size_t limit = objectType == MORVEK_OBJECT_FOLDER ? MORVEK_OBJECT_RENAME_UNITS : MORVEK_OBJECT_GUID_UNITS;
    size_t units = data->cbData / sizeof(wchar_t);
    if (units > limit) units = limit;
    const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
    size_t length = 0;
    while (length < units && text[length] != L'\0') ++length;
    if (length == 0) return false;  // names no object
    out.objectType = objectType;
    out.event = event;
    out.text.assign(text, length);
    return true;
}
