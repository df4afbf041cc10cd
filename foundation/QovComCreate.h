// Creates COM objects straight from a DLL file, without registry registration: the product's own
// COM libraries are never registered on the machine.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

#include "winlayer/com.h"

// The interface type T must carry its IID for __uuidof, e.g. through __CRT_UUID_DECL(T, ...).

// Loads the DLL (never freed, so it stays loaded for the process), asks its DllGetClassObject for a
// class factory and lets the factory create the object with the given interface. A path that is not
// absolute is taken relative to the program folder, so no search path decides which DLL is loaded.
// The loaded DLL's entry and each class factory it gave are kept for the process, so a later
// creation of the same class is the factory's call alone (a save creates one object per task).
// Returns E_FAIL when the DLL cannot be loaded or has no DllGetClassObject, else the failing
// HRESULT of the factory steps; each failure is one log line. `module` is not used.
HRESULT QovDllCreateInstance(const std::wstring& dllPath, REFCLSID clsid, REFIID iid, void** object,
                             HMODULE module = nullptr);

template <class T>
HRESULT QovDllCreateInstance(const std::wstring& dllPath, REFCLSID clsid, T** object, HMODULE module = nullptr) {
    return QovDllCreateInstance(dllPath, clsid, __uuidof(T), reinterpret_cast<void**>(object), module);
}

// QovDllCreateInstance that also logs "Failed to create object: <CLSID>, <path>" on failure.
HRESULT QovDllCreateObjectLogged(const std::wstring& dllPath, REFCLSID clsid, REFIID iid, void** object);

// The created object, or an empty pointer after the failure lines are logged.
template <class T>
ComPtr<T> QovCreateDllObject(const std::wstring& dllPath, REFCLSID clsid) {
    ComPtr<T> object;
    QovDllCreateObjectLogged(dllPath, clsid, __uuidof(T), reinterpret_cast<void**>(object.GetAddressOf()));
    return object;
}

// The same for a DLL in the program folder, named by its file name.
std::wstring QovGetAppDllPath(const std::wstring& dllFileName);

template <class T>
ComPtr<T> QovCreateAppDllObject(const std::wstring& dllFileName, REFCLSID clsid) {
    return QovCreateDllObject<T>(QovGetAppDllPath(dllFileName), clsid);
}

// The registry text form of a GUID: braces, upper-case hexadecimal digits.
std::wstring QovGuidToText(REFGUID guid);
