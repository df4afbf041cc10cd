// The application manifest: each program the product ships has exactly one, with its own name,
// common controls 6, asInvoker, Windows 7 to 11 and per-monitor DPI awareness; and in a process
// that carries it, Windows (here Wine) loads common controls 6 and reads the DPI settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// Checks manifests from two sides: in the program files on disk, and through what Windows made of
// the one in the running process. For the files, ManifestOf opens a program as data, counts its
// manifests through this callback and copies one out, and the test searches that text for fixed
// strings and a name built with FileTitle. The last test opens no program file, so its result
// depends on the manifest of the test executable itself.
BOOL CALLBACK CountName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    // TRUE keeps the enumeration going; stopping here would report 1 even for a program with two
    // manifests.
    return TRUE;
}

// The program's manifests: how many there are, and the text of resource 1.
std::string ManifestOf(const std::wstring& path, int& count) {
    count = 0;
    // Opened as data, the program runs no code and needs none of its imports, yet its resources
    // can be read.
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // The caller then sees count 0 and an empty text, so a missing program fails the test.
    if (!module) return std::string();
    ::EnumResourceNamesW(module, RT_MANIFEST, &CountName, reinterpret_cast<LONG_PTR>(&count));
    std::string text;
    if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        // The length comes from the resource because its bytes need not end in a null.
        const DWORD size = ::SizeofResource(module, found);
        if (HGLOBAL data = ::LoadResource(module, found))
            text.assign(static_cast<const char*>(::LockResource(data)), size);
    }
    ::FreeLibrary(module);
    return text;
}

std::string FileTitle(const std::wstring& path) {
    // Without a separator, npos + 1 wraps to 0 and the whole name is kept: bin\Qov.exe and Qov.exe
    // both give Qov.
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    return wstr::ToUtf8(name.substr(0, name.find_last_of(L'.')));
}

TEST(Manifest, EveryShippedProgramDeclaresWhatATodaysWindowsProgramDoes) {
    const std::vector<std::wstring> programs = qtest::DeclaredNeeds();
    ASSERT_EQ(programs.size(), 5u);
    for (const std::wstring& program : programs) {
        SCOPED_TRACE(wstr::ToUtf8(program));
        int count = 0;
        const std::string text = ManifestOf(qtest::ProgramFolder() + program, count);
        EXPECT_EQ(count, 1);
        ASSERT_FALSE(text.empty());
        for (const std::string& part : {
                 "name=\"Pelmora.Qov." + FileTitle(program) + "\"",
                 std::string("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
                 std::string("publicKeyToken=\"6595b64144ccf1df\""),
                 std::string("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
                 std::string("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"),  // Windows 7
                 std::string("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"),  // 8
                 std::string("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"),  // 8.1
                 std::string("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"),  // 10 and 11
                 std::string("WindowsSettings\">true</dpiAware>"),
                 std::string("WindowsSettings\">PerMonitorV2, System</dpiAwareness>"),
             })
            EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

using QueryActCtxSettingsFn = BOOL(WINAPI*)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T*);

TEST(Manifest, AProcessCarryingItGetsCommonControls6AndItsDpiSettings) {
    HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    ASSERT_TRUE(controls);
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(controls, path, MAX_PATH);
    // Version 6 loads from a side-by-side folder named after its assembly, so the path shows which
    // version came.
    EXPECT_NE(wstr::Lower(path).find(L"microsoft.windows.common-controls"), std::wstring::npos) << wstr::ToUtf8(path);
    ::FreeLibrary(controls);

    auto query = reinterpret_cast<QueryActCtxSettingsFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "QueryActCtxSettingsW")));
    ASSERT_TRUE(query);
    wchar_t value[64] = {};
    SIZE_T written = 0;
    ASSERT_TRUE(query(0, nullptr, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", value,
                      64, &written));
    // Position 0 demands that PerMonitorV2 comes first; a fallback such as System may follow it.
    EXPECT_EQ(std::wstring(value).find(L"PerMonitorV2"), 0u) << wstr::ToUtf8(value);
    ASSERT_TRUE(query(0, nullptr, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", value, 64,
                      &written));
    EXPECT_STREQ(value, L"true");
}

}  // namespace
