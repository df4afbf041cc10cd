// The lines the process-wide global object appends to the log file from a point on.
#pragma once

#include <string>

#include "foundation/QovDataStore.h"
#include "tests/support/test_util.h"

namespace qtest {

class LogTail {
public:
    LogTail() : LogTail(MorvekGetLogFileName()) {}
    // Another process's log file.
    explicit LogTail(const std::wstring& file) : m_file(file), m_start(ReadBytes(m_file).size()) {}

    // The text written since construction (all of it when the file was started afresh meanwhile).
    std::wstring Text() const {
        const std::string bytes = ReadBytes(m_file);
        size_t start = bytes.size() >= m_start ? m_start : 2;
        std::wstring text;
        for (size_t i = start; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }
    // Position of a whole message in the new text, or npos.
    size_t Find(const std::wstring& message) const { return Text().find(L"): " + message + L"\r\n"); }
    bool Has(const std::wstring& message) const { return Find(message) != std::wstring::npos; }

private:
    std::wstring m_file;
    size_t m_start;
};

}  // namespace qtest
