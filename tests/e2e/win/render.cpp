/*
 * Draws a sequence of texts into an off-screen bitmap and saves it as a 24-bit BMP. render parses
 * every argument into an ordered list before it creates any GDI object, then paints the list at a
 * position that moves right by each text's width. The finished bitmap goes to write_bmp. The exit
 * code is 2 for bad arguments, 1 when the image could not be written and 0 on success.
 */
#include "render.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {

namespace {

constexpr COLORREF kFill = RGB(212, 208, 200);
constexpr COLORREF kHighlight = RGB(10, 36, 106);

bool write_bmp(const char* path, HDC dc, HBITMAP bmp, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A positive height asks for bottom-up rows, the order a BMP file uses by default, so the pixels
  // are written just as they come.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  // Each row is padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h);
  if (!GetDIBits(dc, bmp, 0, h, pixels.data(), &bi, DIB_RGB_COLORS)) return false;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size());
  bi.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fwrite(&fh, sizeof fh, 1, f);
  std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
  std::fwrite(pixels.data(), 1, pixels.size(), f);
  return std::fclose(f) == 0;
}

}  // namespace

int render(int argc, char** argv) {
  int i = 0;
  int w = 0, h = 0;
  const char* out = nullptr;
  struct Item {
    int kind;  // 0 text, 1 highlighted, 2 new line
    std::string text;
  };
  std::vector<Item> items;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that lacks its value fails this test and ends in the bad-option branch.
    const bool v = i + 1 < argc;
    if (a == "--width" && v) w = std::atoi(argv[++i]);
    else if (a == "--height" && v) h = std::atoi(argv[++i]);
    else if (a == "--out" && v) out = argv[++i];
    else if (a == "--text" && v) items.push_back({0, argv[++i]});
    else if (a == "--hl" && v) items.push_back({1, argv[++i]});
    else if (a == "--newline") items.push_back({2, ""});
    else {
      std::fprintf(stderr, "wordlark_win: bad render option %s\n", a.c_str());
      return 2;
    }
  }
  if (w <= 0 || h <= 0 || !out) return 2;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  SetBkColor(dc, kFill);
  // With no characters to draw, ETO_OPAQUE just fills the rectangle with the background colour.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &all, "", 0, nullptr);
  SIZE line{};
  GetTextExtentPoint32A(dc, "W", 1, &line);
  int x = 0, y = 0;
  for (const Item& it : items) {
    if (it.kind == 2) {
      x = 0;
      y += line.cy;
      continue;
    }
    SetBkColor(dc, it.kind == 1 ? kHighlight : kFill);
    SetTextColor(dc, it.kind == 1 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    ExtTextOutA(dc, x, y, 0, nullptr, it.text.data(), static_cast<UINT>(it.text.size()), nullptr);
    SIZE s{};
    GetTextExtentPoint32A(dc, it.text.data(), static_cast<int>(it.text.size()), &s);
    x += s.cx;
  }
  // GetDIBits requires that the bitmap not be selected into a device context, so it comes out
  // before write_bmp runs.
  SelectObject(dc, old);
  const bool ok = write_bmp(out, dc, bmp, w, h);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok ? 0 : 1;
}


}  // namespace e2e
