// QovMakeConfig <ini file> <config.dat> [password]: encrypts an identity INI file into config.dat.
// Without a password the build's config.dat password is used, the one the product reads with.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "foundation/QovTextFile.h"
#include "product/QovTools/impl/QovToolsCrypt.h"

#ifndef QOV_CONFIG_DAT_PASSWORD
#error "QOV_CONFIG_DAT_PASSWORD must be defined by the build"
#endif

int main() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: QovMakeConfig <ini file> <config.dat> [password]\n");
        return 1;
    }
    const std::wstring source = argv[1], target = argv[2];
    const std::wstring password = argc == 4 ? argv[3] : QOV_CONFIG_DAT_PASSWORD;
    ::LocalFree(argv);

    std::wstring text;
    if (!QovLoadTextFile(source, text)) {
        std::fprintf(stderr, "QovMakeConfig: cannot read %ls\n", source.c_str());
        return 2;
    }
    HRESULT hr = QovToolsEncryptTextToFile(password, text, target);
    if (FAILED(hr)) {
        std::fprintf(stderr, "QovMakeConfig: cannot write %ls (0x%08lX)\n", target.c_str(), static_cast<unsigned long>(hr));
        return 3;
    }
    return 0;
}
