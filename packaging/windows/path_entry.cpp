// Adds a folder to, or removes it from, the PATH of the user or of all users:
// the setup runs it for "kvt on the PATH", because the setup's own texts end
// at 1,024 characters and a longer PATH would come back cut.
//   path_entry add|remove user|system FOLDER
// Exit status 0 when the PATH holds the folder (add) or no longer does
// (remove), 1 when the registry refuses, 2 for a wrong command line.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

const wchar_t *const user_key = L"Environment";
const wchar_t *const system_key =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// One folder of a PATH names the same as another whatever the letter case
// and a closing backslash.
bool same_folder(std::wstring a, std::wstring b) {
  while (!a.empty() && a.back() == L'\\') a.pop_back();
  while (!b.empty() && b.back() == L'\\') b.pop_back();
  return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::vector<std::wstring> entries_of(const std::wstring &path) {
  std::vector<std::wstring> entries;
  size_t start = 0;
  for (;;) {
    size_t end = path.find(L';', start);
    entries.push_back(path.substr(start, end == std::wstring::npos ? end : end - start));
    if (end == std::wstring::npos) return entries;
    start = end + 1;
  }
}

// The new PATH: the others' entries stay as they are, in their order.
std::wstring changed_path(const std::wstring &path, const std::wstring &folder, bool add) {
  std::vector<std::wstring> entries = entries_of(path);
  if (add) {
    for (const std::wstring &entry : entries) {
      if (same_folder(entry, folder)) return path;
    }
    if (path.empty() || path.back() == L';') return path + folder;
    return path + L";" + folder;
  }
  std::wstring kept;
  bool first = true;
  for (const std::wstring &entry : entries) {
    if (same_folder(entry, folder)) continue;
    if (!first) kept += L';';
    kept += entry;
    first = false;
  }
  return kept;
}

int change(HKEY root, const wchar_t *subkey, const std::wstring &folder, bool add) {
  HKEY key;
  if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  // A PATH without a value yet is made of the kind that may name other
  // variables, as the system's own is.
  DWORD type = REG_EXPAND_SZ, size = 0;
  std::wstring path;
  LONG status = RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    status = RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE *>(text.data()),
                              &size);
    if (status != ERROR_SUCCESS) {
      RegCloseKey(key);
      return 1;
    }
    path = text.data();
  } else if (status != ERROR_FILE_NOT_FOUND) {
    RegCloseKey(key);
    return 1;
  }
  std::wstring changed = changed_path(path, folder, add);
  if (changed != path) {
    if (changed.empty()) {
      status = RegDeleteValueW(key, L"Path");
    } else {
      status =
          RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE *>(changed.c_str()),
                         DWORD((changed.size() + 1) * sizeof(wchar_t)));
    }
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && changed != path) return 1;
  // Programs started from now on, by Explorer too, see the new PATH.
  DWORD_PTR answer;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, LPARAM(L"Environment"), SMTO_ABORTIFHUNG,
                      5000, &answer);
  return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return 2;
  int status = 2;
  if (count == 4) {
    std::wstring command = args[1], scope = args[2], folder = args[3];
    bool known = (command == L"add" || command == L"remove") &&
                 (scope == L"user" || scope == L"system") && !folder.empty();
    if (known) {
      status = scope == L"user" ? change(HKEY_CURRENT_USER, user_key, folder, command == L"add")
                                : change(HKEY_LOCAL_MACHINE, system_key, folder, command == L"add");
    }
  }
  LocalFree(args);
  return status;
}
