// What a release's executables tell about themselves: the version resource
// that the file's properties show, holding the project's version and the
// file's own name, and the program's icon.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icon_pixels.h"

namespace {

std::wstring wide(const std::string &utf8) {
  // A UTF-8 text never needs more UTF-16 units than it has bytes, so this size plus the NUL is
  // always enough. The count returned for length -1 includes the NUL, hence the final -1: "abc"
  // gets a buffer of 4, the call returns 4 and 3 units remain.
  std::wstring text(utf8.size() + 1, L'\0');
  text.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], int(text.size())) - 1);
  return text;
}

std::string narrow(const wchar_t *text) {
  // The first call only measures, NUL included; the second fills the buffer, and the resize then
  // drops the NUL so that comparisons with plain strings hold.
  std::string utf8(size_t(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], int(utf8.size()), nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

// The executables of this build.
const char *const executables[] = {KVT_PROGRAM, KVT_TOOL};

std::string file_name_of(const std::string &path) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // returned.
  return path.substr(path.find_last_of("/\\") + 1);
}

// One executable's version resource, read as the file's properties read it.
class VersionResource {
public:
  // Either failure leaves the data empty, which is what found() and both readers test.
  explicit VersionResource(const std::string &path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(wide(path).c_str(), &ignored);
    if (size == 0) return;
    data.resize(size);
    if (!GetFileVersionInfoW(wide(path).c_str(), 0, size, data.data())) data.clear();
  }

  bool found() const { return !data.empty(); }

  const VS_FIXEDFILEINFO *fixed() {
    void *value = nullptr;
    UINT length = 0;
    if (!found() || !VerQueryValueW(data.data(), L"\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    // The pointer leads into this object's own data, so it must not be used after the resource is
    // gone.
    return static_cast<const VS_FIXEDFILEINFO *>(value);
  }

  // A text of the US English block, or "<none>".
  std::string text(const wchar_t *name) {
    void *value = nullptr;
    UINT length = 0;
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!found() || !VerQueryValueW(data.data(), key.c_str(), &value, &length)) return "<none>";
    return narrow(static_cast<const wchar_t *>(value));
  }

private:
  std::vector<unsigned char> data;
};

TEST(Release, EveryExecutableHoldsTheProjectsVersionAndItsOwnName) {
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(KVT_VERSION, "%u.%u.%u", &major, &minor, &patch), 3) << KVT_VERSION;
  for (const char *path : executables) {
    VersionResource resource(path);
    ASSERT_TRUE(resource.found()) << path;
    const VS_FIXEDFILEINFO *fixed = resource.fixed();
    ASSERT_NE(fixed, nullptr) << path;
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu) << path;
    // Each half packs two 16-bit numbers: version 1.2.3 gives 0x00010002 here and 0x00030000 in
    // the low half, whose last part must be 0.
    EXPECT_EQ(fixed->dwFileVersionMS, major << 16 | minor) << path;
    EXPECT_EQ(fixed->dwFileVersionLS, patch << 16) << path;
    EXPECT_EQ(fixed->dwProductVersionMS, major << 16 | minor) << path;
    EXPECT_EQ(fixed->dwProductVersionLS, patch << 16) << path;
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP)) << path;
    EXPECT_EQ(resource.text(L"FileVersion"), KVT_VERSION) << path;
    EXPECT_EQ(resource.text(L"ProductVersion"), KVT_VERSION) << path;
    EXPECT_EQ(resource.text(L"ProductName"), "Veltro") << path;
    EXPECT_EQ(resource.text(L"OriginalFilename"), file_name_of(path)) << path;
    EXPECT_NE(resource.text(L"LegalCopyright").find("2026 The Veltro developers"),
              std::string::npos)
        << path;
    EXPECT_NE(resource.text(L"FileDescription"), "<none>") << path;
  }
}

// The icon a file manager shows for the executable: the program's icon file,
// at every size the file holds.
TEST(Release, EveryExecutableCarriesTheProgramsIcon) {
  for (const char *path : executables) {
    // Loaded as data, the executable serves its resources without any of its code being run.
    HMODULE module = LoadLibraryExW(wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << path;
    for (int size : {16, 24, 32, 48, 256}) {
      HICON icon =
          static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
      int width = 0;
      // With no icon the width stays 0 and the pixels stay empty, so the checks below fail instead
      // of crashing.
      std::vector<uint32_t> pixels = pixels_of(icon, &width);
      EXPECT_EQ(width, size) << path;
      std::vector<uint32_t> expected = icon_file_pixels(size);
      // Two empty pictures would compare equal; demanding the full pixel count, 256 for size 16,
      // rules that out.
      EXPECT_EQ(expected.size(), size_t(size * size)) << path;
      EXPECT_TRUE(pixels == expected) << path << ", " << size << " pixels";
      if (icon) DestroyIcon(icon);
    }
    FreeLibrary(module);
  }
}

} // namespace
