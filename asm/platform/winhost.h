// What the Windows host's files (hostfile_win.cpp, outfile_win.cpp) share:
// names for the wide Win32 calls, and C runtime streams over Win32 handles.
// Included only by them.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/hostfile.h"

namespace quarl {

// A name in the ANSI code page, as the C runtime hands over the command
// line, for the wide calls; and back.
std::wstring widen(std::string_view name);
std::string narrow(std::wstring_view name);

// A stream that owns h, with _open_osfhandle's flags and fopen's mode; h
// is closed when that fails.
FilePtr streamofhandle(HANDLE h, int flags, const char* mode);

// The handle under a stream; INVALID_HANDLE_VALUE when it has none.
HANDLE handleof(std::FILE* f);

// Every sharing: others may read, write, rename and remove a file this
// program holds open, as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes all n bytes at p to h; false when a write fails.
bool writeall(HANDLE h, const char* p, std::size_t n);

}  // namespace quarl
