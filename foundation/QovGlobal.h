// The process-wide global object (log, temp folder, product name) and the log file writer.
#pragma once

#include <windows.h>

#include <string>

// Slot order is fixed: other modules of the product call through this table.
class IQovGlobal {
public:
    virtual void WriteLog(const std::wstring& message) = 0;
    virtual std::wstring GetTempFolder() = 0;
    virtual BOOL IsResourceFilePath(const std::wstring& path) = 0;
    virtual void OnDownloadProgress(UINT32 done, UINT32 total, const std::wstring& status) = 0;
    virtual std::wstring GetProductName() = 0;
    virtual std::wstring GetExtraText();
    // Goes to WriteLog only when the process was started with /Debug.
    virtual void WriteDebugLog(const std::wstring& message);

protected:
    // No virtual destructor in the table: the object is never deleted through the interface.
    ~IQovGlobal() = default;
};

// Knows the product name and a temp folder; drops log lines.
class CQovGlobalDefault : public IQovGlobal {
public:
    explicit CQovGlobalDefault(BOOL deleteTempFolderAtExit);
    // For hosts and tests that supply the product name themselves.
    CQovGlobalDefault(BOOL deleteTempFolderAtExit, const std::wstring& productName);
    virtual ~CQovGlobalDefault();
    CQovGlobalDefault(const CQovGlobalDefault&) = delete;
    CQovGlobalDefault& operator=(const CQovGlobalDefault&) = delete;

    void WriteLog(const std::wstring& message) override;
    std::wstring GetTempFolder() override;
    BOOL IsResourceFilePath(const std::wstring& path) override;
    void OnDownloadProgress(UINT32 done, UINT32 total, const std::wstring& status) override;
    std::wstring GetProductName() override;

private:
    std::wstring m_productName;
    std::wstring m_tempFolder;
    BOOL m_deleteTempFolderAtExit;
};

// The process-wide object: appends every line to the data store's log file.
class CMorvekGlobal : public CQovGlobalDefault {
public:
    CMorvekGlobal();
    ~CMorvekGlobal() override;
    void WriteLog(const std::wstring& message) override;

protected:
    explicit CMorvekGlobal(const std::wstring& productName);
    friend CMorvekGlobal* MorvekGetGlobal();
};

// The one instance, built on first use (which reads the product identity).
CMorvekGlobal* MorvekGetGlobal();

// One failure line in the process's log through the global object: the one way every module logs.
void MorvekLog(const std::wstring& line);
// The same with every %1 of the template replaced by the argument.
void MorvekLog1(const wchar_t* tmpl, const std::wstring& arg);
// "Failed to <action>: <name>: out of memory" ("Failed to <action>: out of memory" without a name):
// the line of a piece of work the string and container classes could not get memory for.
void MorvekLogOutOfMemory(const wchar_t* action, const std::wstring& name = std::wstring());

// Appends one line to a UTF-16LE log file: program name, date, time, (tick count): message.
// The file restarts when it is over 1 MiB or lacks the FF FE mark. False when the line could not
// be written (the file cannot be opened or written, or no memory for the line); it never raises.
bool QovAppendLogLine(const std::wstring& logFileName, const std::wstring& message);
void QovAppendLogLineId(const std::wstring& logFileName, UINT id);
void QovAppendLogLine1(const std::wstring& logFileName, const std::wstring& tmpl, const std::wstring& a1);
void QovAppendLogLineId1(const std::wstring& logFileName, UINT id, const std::wstring& a1);
void QovAppendLogLine2(const std::wstring& logFileName, const std::wstring& tmpl, const std::wstring& a1,
                       const std::wstring& a2);
void QovAppendLogLineId2(const std::wstring& logFileName, UINT id, const std::wstring& a1,
                         const std::wstring& a2);

// Writes "<name> begin" and "<name> end" as debug lines.
class CQovLogScope {
public:
    explicit CQovLogScope(const std::wstring& name);
    ~CQovLogScope();
    CQovLogScope(const CQovLogScope&) = delete;
    CQovLogScope& operator=(const CQovLogScope&) = delete;

private:
    std::wstring m_name;
};

// Keeps a name and the tick count at construction.
class CQovTickCounter {
public:
    explicit CQovTickCounter(const std::wstring& name) : m_name(name), m_start(::GetTickCount()) {}
    const std::wstring& Name() const { return m_name; }
    DWORD Start() const { return m_start; }

private:
    std::wstring m_name;
    DWORD m_start;
};
