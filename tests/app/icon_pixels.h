// The pictures of icons, to compare the icon a window or an executable shows
// with the program's icon file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The icon's colour pixels as 0xAARRGGBB, row by row from the top; empty when
// there is no icon or its picture cannot be read.
inline std::vector<uint32_t> pixels_of(HICON icon, int *width = nullptr) {
  std::vector<uint32_t> pixels;
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return pixels;
  BITMAP bitmap{};
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight; // from the top
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    pixels.resize(size_t(bitmap.bmWidth) * size_t(bitmap.bmHeight));
    HDC screen = GetDC(nullptr);
    if (!GetDIBits(screen, info.hbmColor, 0, UINT(bitmap.bmHeight), pixels.data(), &format,
                   DIB_RGB_COLORS))
      pixels.clear();
    ReleaseDC(nullptr, screen);
    if (width) *width = bitmap.bmWidth;
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return pixels;
}

// The program's icon file in the source tree.
inline std::wstring icon_file() {
  std::string path = KVT_SOURCE_DIR "/app/resources/veltro.ico";
  return std::wstring(path.begin(), path.end());
}

// The picture of the icon file at size x size pixels.
inline std::vector<uint32_t> icon_file_pixels(int size) {
  HICON icon = static_cast<HICON>(
      LoadImageW(nullptr, icon_file().c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
  std::vector<uint32_t> pixels = pixels_of(icon);
  if (icon) DestroyIcon(icon);
  return pixels;
}
