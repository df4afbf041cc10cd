// ZIP archives of our own making and reading: the writer stores entries uncompressed (names in
// UTF-8), the reader takes stored and deflated entries (DEFLATE through zlib). Entry names come from
// the archive, so a name that would leave the target folder ("..", rooted, drive or UNC paths,
// streams) is refused, as are encrypted and ZIP64 archives, and archives that declare more than
// QOVTOOLS_ZIP_MAX_SIZE bytes in all; an entry is never unpacked past the size it declares, so what
// an archive unpacks to stays within the bound whatever its data hold.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

constexpr unsigned long long QOVTOOLS_ZIP_MAX_SIZE = 512ull * 1024 * 1024;

struct QovToolsZipSource {
    std::wstring name;  // the entry's name, "/" between folders
    std::wstring file;  // the file whose bytes it holds
};

// FALSE (nothing written) when a source cannot be read or a name is not a safe relative name.
bool QovToolsWriteZip(const std::wstring& zipFile, const std::vector<QovToolsZipSource>& sources);

struct QovToolsZipEntry {
    std::wstring name;  // "/" between folders; a folder's name ends with "/"
    std::string data;
};

// The entries of an archive's bytes; FALSE with a reason for anything it cannot read whole.
bool QovToolsReadZip(const std::string& archive, std::vector<QovToolsZipEntry>& entries, std::wstring& error);
// Unpacks into the folder (created), appending the full paths of the files written. Every entry is
// checked before the first is written; each file goes to disk in pieces and replaces an old one only
// when it is whole.
bool QovToolsUnzipToFolder(const std::wstring& zipFile, const std::wstring& folder, std::vector<std::wstring>& files,
                           std::wstring& error);
// A relative name of pieces that are neither empty, "." nor "..", without ":" and not rooted.
bool QovToolsIsSafeZipName(const std::wstring& name);

// Raw DEFLATE data (RFC 1951) inflated; FALSE for damaged or cut data or output beyond the limit.
bool QovToolsInflate(const unsigned char* data, size_t size, std::string& out, size_t limit);
unsigned long QovToolsCrc32(const void* data, size_t size);
