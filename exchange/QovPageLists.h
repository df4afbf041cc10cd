// The lists that record the parts of a saved web page, held as INI text: URLs with their local file
// names (section URLAndFile) and frames (section Frames), each entry under keys "<index>_<member>".
#pragma once

#include <string>
#include <vector>

struct QovUrlAndFile {
    std::wstring URL;
    std::wstring FileName;
};
using QovUrlAndFileList = std::vector<QovUrlAndFile>;

struct QovFrameInfo {
    std::wstring URL;
    std::wstring Name;
    std::wstring ID;
    std::wstring ExtName;
    std::wstring FileName;
    std::wstring IncludeScriptFileName;
    std::wstring NoScriptFileName;
    // Kept with the entry by its users; the list neither reads nor writes them.
    std::wstring Extra;
    int ExtraValue = 0;
};
using QovFrameList = std::vector<QovFrameInfo>;

// The list is emptied, then Count entries are read (missing keys give empty texts). The count is
// capped by the lines the section holds, so a count no file backs cannot make the list huge.
bool QovReadUrlAndFileList(QovUrlAndFileList& list, const std::wstring& iniText);
// "[URLAndFile]", "Count=n", then "<i>_URL=" and "<i>_FileName=" lines, joined by LF.
bool QovWriteUrlAndFileList(const QovUrlAndFileList& list, std::wstring& out);
// Drops every entry whose URL (with case) occurs again later: the last one of each URL stays.
void QovRemoveDuplicateUrls(QovUrlAndFileList& list);
int QovFindUrlIndex(const QovUrlAndFileList& list, const std::wstring& url);  // without case; -1
std::wstring QovLookupUrlFileName(const QovUrlAndFileList& list, const std::wstring& url);

bool QovReadFrameList(QovFrameList& list, const std::wstring& iniText);
bool QovWriteFrameList(const QovFrameList& list, std::wstring& out);
