// For the tests of tests/wine: what Windows reads of a program file, one
// fact a line: its version resource's strings, whether it carries an
// application manifest and what the manifest sets, and whether its symbol
// table was stripped.
//   program_facts.exe FILE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Converts in two calls: the first only measures, the second fills. Passing -1 makes the length
// count the closing null, so "1.0" measures 4 and is cut back to 3. A failed conversion (0) and an
// empty text (1) both give "".
std::string narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return "";
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(length - 1));
  return out;
}

void printVersionStrings(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return;
  for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion",
                              L"OriginalFilename"}) {
    // Looks in this one string table only; strings kept under another language or code page print
    // no line.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    // The value points into data rather than to a copy, so data must outlive its use.
    if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && length > 0)
      std::printf("%s: %s\n", narrow(name).c_str(), narrow(value).c_str());
  }
}

void printManifest(const std::wstring& file) {
  // Maps the program as data, so its resources can be read without running any of its code.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const DWORD size = SizeofResource(module, found);
    if (HGLOBAL loaded = LoadResource(module, found)) {
      // The resource has no closing null to rely on, so its size bounds the text.
      const std::string text(static_cast<const char*>(LockResource(loaded)), size);
      std::printf("manifest: yes\n");
      if (text.find("<activeCodePage") != std::string::npos && text.find(">UTF-8</activeCodePage>") != std::string::npos)
        std::printf("activeCodePage: UTF-8\n");
      if (text.find("level=\"asInvoker\"") != std::string::npos) std::printf("requestedExecutionLevel: asInvoker\n");
    }
  }
  // The resource's bytes belong to the mapping; nothing may read them after this.
  FreeLibrary(module);
}

// A stripped program has no COFF symbol table.
void printStripped(const std::wstring& file) {
  FILE* in = _wfopen(file.c_str(), L"rb");
  if (in == nullptr) return;
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS64 nt{};
  // The DOS header's e_lfanew tells where the NT headers begin. A file too short for either header
  // prints no line, not "no".
  if (std::fread(&dos, sizeof dos, 1, in) == 1 && std::fseek(in, dos.e_lfanew, SEEK_SET) == 0 &&
      std::fread(&nt, sizeof nt, 1, in) == 1)
    std::printf("stripped: %s\n",
                nt.FileHeader.PointerToSymbolTable == 0 && nt.FileHeader.NumberOfSymbols == 0 ? "yes" : "no");
  std::fclose(in);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: program_facts FILE\n", stderr);
    return 2;
  }
  wchar_t file[MAX_PATH] = {};
  // Fails when the path and its closing null exceed MAX_PATH characters.
  if (MultiByteToWideChar(CP_ACP, 0, argv[1], -1, file, MAX_PATH) == 0) return 2;
  // A fact that cannot be read is left out silently and the status stays 0, so callers must check
  // the lines themselves.
  printVersionStrings(file);
  printManifest(file);
  printStripped(file);
  return 0;
}
