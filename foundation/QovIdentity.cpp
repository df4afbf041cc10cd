/*
 * Answers identity queries from ini text that is fetched once: injected text, plain oem.ini, or
 * config.dat decrypted by the tools library. The first query fills a static source, later ones
 * look keys up in it, and the name getters keep their own copies on top. A tools folder meant to
 * serve the decryption of config.dat therefore has to be set before that first query. A required
 * value that comes out empty leads to one exit path, which works out the cause, logs it, shows it
 * and ends the process.
 */
#include "foundation/QovIdentity.h"

#include <oleauto.h>

#include <cstdlib>

#include "foundation/QovGlobal.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

// The build passes the config.dat password in; it must match the one the product's files are written with.
#ifndef QOV_CONFIG_DAT_PASSWORD
#error "QOV_CONFIG_DAT_PASSWORD must be defined by the build"
#endif

namespace {

const wchar_t* ConfigDatPassword() { return QOV_CONFIG_DAT_PASSWORD; }

// One identity source, loaded at most once per process.
struct OemSource {
    CQovIniFileEx ini;
    // Set before the load is tried, so a source that could not be read stays empty and is not
    // tried again.
    bool loaded = false;
};

// Built on first use, so an identity read made by another file's static initialiser still finds a
// constructed source.
OemSource& MainSource() {
    static OemSource source;
    return source;
}

OemSource& ConfigDatSource() {
    static OemSource source;
    return source;
}

// Empty stands for "nothing injected": the load and the problem text both test it that way.
std::wstring& InjectedText() {
    static std::wstring text;
    return text;
}

std::wstring ConfigDatText(const std::wstring& file) {
    std::wstring text;
    QovToolsDecryptStringFromFile(ConfigDatPassword(), file, text);  // a failure leaves it empty
    return text;
}

// What is wrong with the identity, naming the file and its folder.
std::wstring IdentityProblem(bool configDatOnly) {
    const std::wstring app = QovGetAppPath();
    // The names are joined on directly, which relies on QovGetAppPath ending with a backslash.
    const std::wstring oem = app + L"oem.ini", dat = app + L"config.dat";
    if (!configDatOnly) {
        // The checks follow the order of the load: injected text first, then oem.ini, then
        // config.dat, so the message names the source that was used.
        if (!InjectedText().empty()) return L"The identity text given to the program holds no product name.";
        // A folder called oem.ini is blamed only when config.dat is missing too; otherwise
        // config.dat was the source and the checks further down apply.
        const DWORD attributes = ::GetFileAttributesW(oem.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !QovIsFileExists(dat))
            return QovFormatMessage1(L"The identity file %1 is a folder, not a file.", oem);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The first load kept no record of failure, so the file is read again here to tell an
            // unreadable file from a readable one without a product name.
            std::wstring text;
            if (!QovLoadTextFile(oem, text))
                return QovFormatMessage2(L"The identity file %1 cannot be read (%2).", oem,
                                         wstr::Trim(QovGetSystemErrorText(::GetLastError())));
            return QovFormatMessage1(L"The identity file %1 is empty or damaged: it holds no product name "
                                     L"(ProductName= in its [Common] section).", oem);
        }
    }
    if (!QovIsFileExists(dat))
        return configDatOnly ? QovFormatMessage1(L"The identity file %1 is missing.", dat)
                             : QovFormatMessage2(L"The identity file %1 is missing (and so is %2).", oem, dat);
    // Decryption reports only success or failure, so a damaged file and a missing tools library
    // look alike and the message names both.
    return QovFormatMessage2(L"The identity file %1 cannot be read: it is damaged, or %2 is missing or cannot "
                             L"decrypt it.", dat, QovGetToolsDllFileName());
}

// The product cannot run without its name, and says so: nothing else can be shown or logged the
// product's way, since its captions and its log's name come from the identity.
[[noreturn]] void EndWithoutIdentity(bool configDatOnly) {
    // The log line is written before the box is shown, so it is on disk while the box still waits
    // for an answer. It goes straight to QovAppendLogLine because the global object may be the
    // very thing under construction: its constructor asks for the product name.
    const std::wstring problem = IdentityProblem(configDatOnly);
    const std::wstring program = QovExtractFileName(QovGetAppFileName());
    std::wstring temp = QovGetTempPath();
    QovPathAddBackslash(temp);
    QovAppendLogLine(temp + QovExtractFileTitle(program) + L".log", L"Cannot start: " + problem);
    const std::wstring text = QovFormatMessage3(L"%1 cannot start.\n\n%2\n\nReinstall the program, or put its "
                                                L"identity file back into %3.",
                                                program, problem, QovGetAppPath());
    ::MessageBoxW(nullptr, text.c_str(), program.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    std::exit(QOV_EXIT_NO_IDENTITY);
}

std::wstring ReadValue(OemSource& source, const std::wstring& section, const std::wstring& key, BOOL allowEmpty) {
    std::wstring value = source.ini.GetString(section, key, std::wstring());
    // A missing key and a key with an empty value are treated alike. The address tells which
    // source was asked, so a failed config.dat read is not explained by the state of oem.ini.
    if (value.empty() && !allowEmpty) EndWithoutIdentity(&source == &ConfigDatSource());
    return value;
}

bool FolderExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The default is worked out on first use, even if that use is the assignment in
// QovSetToolsDllPath. The text has to keep its trailing backslash, since the library name is
// joined on directly.
std::wstring& ToolsFolder() {
    static std::wstring folder = [] {
        std::wstring f = QovGetAppPath();
        QovPathAddBackslash(f);
        return f;
    }();
    return folder;
}

}  // namespace

std::wstring QovGetOemFileName() {
    const std::wstring app = QovGetAppPath();
    std::wstring oem = app + L"oem.ini";
    // Checks the disk on each call, unlike QovOemIniExists, which keeps its first answer.
    return QovIsFileExists(oem) ? oem : app + L"config.dat";
}

std::wstring QovGetOemValue(const std::wstring& section, const std::wstring& key, BOOL allowEmpty) {
    OemSource& source = MainSource();
    if (!source.loaded) {
        source.loaded = true;  // never read again, also when this read finds nothing
        std::wstring text;
        if (!InjectedText().empty()) {
            text = InjectedText();
        } else {
            std::wstring file = QovGetOemFileName();
            // The file name carries the choice made by QovGetOemFileName: oem.ini is plain text,
            // while the other name goes through decryption.
            if (wstr::EqualNoCase(QovExtractFileName(file), L"oem.ini"))
                QovLoadTextFile(file, text);
            else
                text = ConfigDatText(file);
        }
        source.ini.LoadFromText(text);
    }
    return ReadValue(source, section, key, allowEmpty);
}

std::wstring QovGetOemValueFromConfigDat(const std::wstring& section, const std::wstring& key, BOOL allowEmpty) {
    // A source of its own, so this read neither fills the main one nor stops a later QovSetOemText
    // from taking effect.
    OemSource& source = ConfigDatSource();
    if (!source.loaded) {
        source.loaded = true;
        source.ini.LoadFromText(ConfigDatText(QovGetAppPath() + L"config.dat"));
    }
    return ReadValue(source, section, key, allowEmpty);
}

std::wstring QovGetProductName() {
    static std::wstring name;
    // A required read returns only with a non-empty name, so the lookup runs once and later calls
    // return the kept copy.
    if (name.empty()) name = QovGetOemValue(L"Common", L"ProductName", FALSE);
    return name;
}

std::wstring QovGetInnerProductName() {
    static std::wstring name;
    if (name.empty()) {
        name = QovGetOemValue(L"Common", L"InnerProductName", TRUE);
        // The fallback is a required read: with neither name present the process ends here.
        if (name.empty()) name = QovGetProductName();
    }
    return name;
}

std::wstring QovGetCompanyName() {
    static std::wstring name;
    // An empty company name is looked up again on each call, but in the lines already loaded, not
    // on disk.
    if (name.empty()) name = QovGetOemValue(L"Common", L"CompanyName", TRUE);
    return name;
}

void QovSetOemText(const std::wstring& text) {
    // Text that comes after the main source has loaded is dropped without notice, since nothing
    // would read it any more.
    if (!MainSource().loaded) InjectedText() = text;
}

BOOL QovOemIniExists() {
    static const BOOL exists = QovIsFileExists(QovGetAppPath() + L"oem.ini") ? TRUE : FALSE;
    return exists;
}

// ---- Tools library ----

std::wstring QovGetToolsDllPath() { return ToolsFolder(); }

void QovSetToolsDllPath(const wchar_t* folder) {
    if (!folder || !*folder || !FolderExists(folder)) return;
    std::wstring f = folder;
    QovPathAddBackslash(f);
    // Each library call builds the file name anew, so the next call already uses this folder.
    ToolsFolder() = f;
}

std::wstring QovGetToolsDllFileName() { return ToolsFolder() + L"QovTools.dll"; }

namespace {
using DecryptFromFileFn = HRESULT(WINAPI*)(const wchar_t* password, const wchar_t* fileName, BSTR* plain);
using EncryptToFileFn = HRESULT(WINAPI*)(const wchar_t* password, const wchar_t* text, const wchar_t* fileName);

// Loads the tools library for one call of one export; E_FAIL when the library or export is missing.
template <typename Fn, typename Call>
HRESULT CallToolsExport(const char* exportName, Call call) {
    HMODULE library = ::LoadLibraryW(QovGetToolsDllFileName().c_str());
    if (!library) return E_FAIL;
    // Nothing checks Fn against the export: its parameters and calling convention have to match
    // what the library really has, or the call corrupts the stack or its arguments.
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, exportName)));
    // The call has to finish before the library is freed, as fn points into its code.
    HRESULT hr = fn ? call(fn) : E_FAIL;
    ::FreeLibrary(library);
    return hr;
}
}  // namespace

BOOL QovToolsDecryptStringFromFile(const std::wstring& password, const std::wstring& fileName, std::wstring& plain) {
    // The text comes back as a BSTR, which belongs to the system's automation allocator and so
    // outlives the library that made it.
    CQovBstr result;
    HRESULT hr = CallToolsExport<DecryptFromFileFn>(
        "QovToolsSimpleDecryptStringFromFile",
        [&](DecryptFromFileFn fn) { return fn(password.c_str(), fileName.c_str(), result.Address()); });
    // On failure the caller's text is left as it was; ConfigDatText counts on that for its empty
    // result.
    if (FAILED(hr)) return FALSE;
    plain = result.Text();
    return TRUE;
}

BOOL QovToolsEncryptStringToFile(const std::wstring& password, const std::wstring& text, const std::wstring& fileName) {
    HRESULT hr = CallToolsExport<EncryptToFileFn>(
        "QovToolsSimpleEncryptStringToFile",
        [&](EncryptToFileFn fn) { return fn(password.c_str(), text.c_str(), fileName.c_str()); });
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

BOOL QovToolsEncryptFileToFile(const std::wstring& password, const std::wstring& sourceFile,
                               const std::wstring& fileName) {
    std::wstring text;
    // A source that cannot be read ends the work before the target file is touched.
    if (!QovLoadTextFile(sourceFile, text)) return FALSE;
    return QovToolsEncryptStringToFile(password, text, fileName);
}
