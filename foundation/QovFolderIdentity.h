// One folder, whatever path reaches it: its volume and file index where the folder is there, and one
// canonical spelling that every key naming the folder is built from. Texts alone cannot tell one
// folder: a mapped drive and its UNC name, a second drive letter, a link all spell it otherwise,
// while two drives can hold folders of the same index (every NTFS volume's root has one).
#pragma once

#include <windows.h>

#include <string>

// The long form, double quotes trimmed from both ends, lower case, a trailing backslash: the text form
// of one spelling of a folder.
std::wstring QovNormalizeFolderText(const std::wstring& path);

struct QovFolderIdentity {
    // The levels below the deepest existing level of the path, normalised ("b\c\"); empty when the
    // folder itself is there.
    std::wstring missing;
    // Whether the deepest existing level's volume and index could be read. The volume is 0 where the
    // system does not tell it (under Wine: a mount without a drive letter of its own).
    bool indexed = false;
    ULONGLONG volume = 0;
    ULONGLONG indexLow = 0, indexHigh = 0;
    // The canonical spelling, normalised: the system's final path of the deepest existing level (links
    // followed, a mapped drive as its share) and then the missing levels. For a path that already is
    // canonical it is that path's text form.
    std::wstring text;
};

// The absolute form of a path (from the working folder, "/" read as "\"); the path itself when it
// cannot be made.
std::wstring QovGetFullFolderPath(const std::wstring& path);

// Relative paths are taken from the working folder; "/" reads as "\".
QovFolderIdentity QovGetFolderIdentity(const std::wstring& path);
// The same canonical spelling, or the same missing levels under one volume's same index.
bool QovIsSameFolderIdentity(const QovFolderIdentity& a, const QovFolderIdentity& b);
bool QovIsSameFolder(const std::wstring& a, const std::wstring& b);
// The text a key naming the folder is built from: QovGetFolderIdentity(path).text.
std::wstring QovGetFolderKeyText(const std::wstring& path);
