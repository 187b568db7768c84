// The console of a running kz417-download.exe, as the test helpers that act
// on it (inject_keys, resize_console) reach it: the tool's process found by
// name, its console attached in place of the helper's own.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>

inline DWORD toolProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, L"kz417-download.exe") == 0) found = entry.th32ProcessID;
  CloseHandle(snapshot);
  return found;
}

// Attaches the tool's console in place of the helper's own; says why on
// standard error, under the helper's name, when the tool is not running or
// its console cannot be attached.
inline bool attachToolConsole(const char* helper) {
  const DWORD process = toolProcess();
  if (process == 0) {
    std::fprintf(stderr, "%s: kz417-download.exe is not running\n", helper);
    return false;
  }
  FreeConsole();
  if (!AttachConsole(process)) {
    std::fprintf(stderr, "%s: cannot attach to its console (%lu)\n", helper, GetLastError());
    return false;
  }
  return true;
}
