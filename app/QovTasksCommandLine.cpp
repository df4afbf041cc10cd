/*
 * Edits and stores command lines, and computes sync times as plain values. Saving and taking share
 * one registry value, so a later save replaces a text not yet taken. The two tick functions return
 * an invented time of the last sync, which QovTasksIsSyncDue measures against the interval.
 */
#include "app/QovTasksCommandLine.h"

#include "foundation/QovRegistry.h"
#include "winlayer/strings.h"

namespace {

std::wstring TodoKey() { return QovGetRegKeyPath() + L"\\Todo"; }

}  // namespace

std::wstring QovTasksRemoveSwitch(const std::wstring& commandLine, const std::wstring& switchName) {
    // Switches begin at " /", as the reader splits them; a blank in front makes the first one such.
    std::wstring text = L" " + commandLine;
    const std::wstring name = L" /" + switchName + L"=";
    size_t pos = 0;
    while (pos + name.size() <= text.size()) {
        if (!wstr::EqualNoCase(std::wstring_view(text).substr(pos, name.size()), name)) {
            ++pos;
            continue;
        }
        size_t end = text.find(L" /", pos + name.size());
        // pos stays where it is, since the text that moved up may begin with the same switch.
        // Removing Password from "a /Password=x /b" leaves "a /b".
        text.erase(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
    }
    return text.empty() ? std::wstring() : text.substr(1);
}

std::wstring QovTasksRemovePasswordSwitch(const std::wstring& commandLine) {
    return QovTasksRemoveSwitch(commandLine, L"Password");
}

BOOL QovTasksSaveCommandLine(const std::wstring& commandLine) {
    return QovWriteRegString(HKEY_CURRENT_USER, TodoKey().c_str(), L"CommandLine", commandLine.c_str());
}

BOOL QovTasksTakeCommandLine(std::wstring& commandLine, BOOL remove) {
    commandLine = QovGetRegString(HKEY_CURRENT_USER, TodoKey().c_str(), L"CommandLine", L"");
    if (remove) QovDeleteRegValue(HKEY_CURRENT_USER, TodoKey().c_str(), L"CommandLine");
    return TRUE;
}

LONGLONG QovTasksFirstSyncTick(ULONGLONG now, int syncMinutes) {
    // For 10 minutes this is 570,000 ms; against an interval of 600,000 ms, 30,000 remain.
    const double ahead = (static_cast<double>(syncMinutes) - 0.5) * 60.0 * 1000.0;
    return static_cast<LONGLONG>(now) - static_cast<LONGLONG>(ahead);
}

BOOL QovTasksIsSyncDue(LONGLONG lastSyncTick, ULONGLONG now, int syncMinutes) {
    // Widened before multiplying, as an int would overflow from 35,792 minutes on.
    const LONGLONG interval = static_cast<LONGLONG>(syncMinutes) * 60 * 1000;
    return static_cast<LONGLONG>(now) - lastSyncTick >= interval;
}

LONGLONG QovTasksResumeSyncTick(ULONGLONG now, int syncMinutes) {
    // For 10 minutes: now less 540,000 ms, which leaves 60,000 of the interval.
    return static_cast<LONGLONG>(now) - static_cast<LONGLONG>(syncMinutes) * 60000 + 60000;
}
