// Another process of this test program holding global hot keys while a test runs (the child entry
// "hold_keys" is in hotkeys_test.cpp).
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/test_process.h"
#include "tests/support/test_util.h"

class KeyHolder {
public:
    // texts: the hot key texts, separated by blanks.
    explicit KeyHolder(const std::wstring& texts) {
        m_release = ::CreateEventW(nullptr, TRUE, FALSE, m_releaseName.c_str());
        m_ok = m_child.Start(qtest::ChildCommand("hold_keys", m_ready.Name() + L" " + m_releaseName + L" " + texts)) &&
               m_ready.WaitReached(m_child, 20000);
    }
    ~KeyHolder() { Release(); }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    bool Ok() const { return m_ok; }
    void Release() {
        if (!m_release) return;
        ::SetEvent(m_release);
        m_child.Wait(10000);
        ::CloseHandle(m_release);
        m_release = nullptr;
    }

private:
    qtest::ChildProcess m_child;
    qtest::Milestone m_ready;
    std::wstring m_releaseName = qtest::UniqueName("release");
    HANDLE m_release = nullptr;
    bool m_ok = false;
};
