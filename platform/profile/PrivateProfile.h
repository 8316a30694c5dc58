// Private-profile (initialization file) routines with the Win32 names and
// signatures, for builds without the Windows API.
//
// A file name without a directory part names a file in the per-user
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), which stands in
// for the Windows directory. Section and key names compare without regard to
// ASCII letter case. Writes replace the file atomically: a failed or
// interrupted write leaves the previous file as it was; a write that would
// not change the file's bytes leaves the file untouched. Writers in several
// processes take turns through a lock on the file's folder. A
// UTF-8 byte-order mark at the start of the file is kept and is no part of
// its first line. Only a regular file of at most 1 MB is read: anything else
// in its place (a FIFO, a device, a folder, a huge file) reads as a file
// without entries, is never replaced by a write, and is named once on
// standard error.
#pragma once

#include <string>
#include <vector>

#include <windef.h>

// Copies the value of lpKeyName in section lpAppName of lpFileName (or
// lpDefault when the key is missing) into lpReturnedString, truncated to
// nSize - 1 characters and terminated by a null. Returns the number of
// characters copied, without the terminating null.
// lpKeyName null: the section's key names, each null-terminated, with a
// final extra null. lpAppName null: the file's section names, likewise.
// Leading and trailing blanks of a value, and one pair of matching quotes
// around it, are removed.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);

// Sets lpKeyName in section lpAppName of lpFileName to lpString, creating the
// section and the file as needed. An existing key is updated in place; a new
// key is appended to its section; everything else in the file is kept.
// lpString null deletes the key; lpKeyName null deletes the whole section.
// Returns nonzero on success, zero when the file could not be written.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);

// Why lpFileName, resolved as the other routines resolve it, is not read:
// its path and what is wrong ("/home/u/.config/x.ini is larger than 1048576
// bytes"). Empty when it is read, and when it is missing (which reads as a
// file without entries and may be written).
std::string PrivateProfileProblem(LPCSTR lpFileName);

// One key and its value, for WritePrivateProfileEntries.
struct ProfileEntry {
    const char* key;
    std::string value;
};

// Sets several keys of one section as WritePrivateProfileStringA sets one,
// reading the file once and replacing it at most once: not at all when its
// bytes would not change. Keys whose text would break the file are skipped
// (and the result is zero); the others are still written.
BOOL WritePrivateProfileEntries(LPCSTR section, const std::vector<ProfileEntry>& entries, LPCSTR fileName);
