// fontsheet: draws every character (codes 32..255) of the stroke fonts into PNG sheets, one per font,
// through the program's own text drawing, to judge the glyph designs by eye.
//   fontsheet HOME OUTDIR [FIRST [LAST]]
// HOME holds the .VKF files; OUTDIR receives font-N.png. Fonts FIRST..LAST (default 0..16).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "session/session.h"
#include "app/shell.h"
#include "formats/png.h"
#include "render/text.h"
#include "render/view.h"
#include "support/paths.h"

namespace {

constexpr int kColumns = 16, kRows = 14;  // 224 codes from 32
constexpr int kCellW = 56, kCellH = 48;
constexpr int kHeader = 40;
constexpr int kWidth = kColumns * kCellW, kHeight = kHeader + kRows * kCellH;
constexpr double kGlyphHeight = 26;
constexpr vk::PlatformColour kGridColour = 0xC0C0C0;

void drawCells(vk::Session& s) {
  vk::Canvas& c = *s.render.context.canvas;
  c.setPen(vk::Pen{kGridColour, 1});
  for (int col = 0; col <= kColumns; ++col) c.line(col * kCellW, kHeader, col * kCellW, kHeight);
  for (int row = 0; row <= kRows; ++row) c.line(0, kHeader + row * kCellH, kWidth, kHeader + row * kCellH);
}

// World y of a pixel row: the view maps world (x, y) to pixel (x, height - 1 - y).
double worldY(int row) { return kHeight - 1 - row; }

// False when the font cannot be loaded.
bool drawSheet(vk::Session& s, int font) {
  if (!vk::loadFont(s.renderer(), font)) return false;
  const vk::Font& f = *s.render.fonts.fonts[static_cast<size_t>(font)];
  const double aspect = f.b1 != f.b0 ? double(f.b3 - f.b2) / (f.b1 - f.b0) : 1.0;
  s.render.screen.clear(0xFFFFFF);
  drawCells(s);
  s.render.context.canvas->setPen(vk::Pen{0x000000, 1});
  vk::TextParams title;
  title.x = 8;
  title.y = worldY(kHeader - 10);
  title.height = 20;
  title.width = 20 * aspect;
  title.font = font;
  vk::drawText(s.renderer(), false, false, std::to_string(font) + ".VKF  The quick brown fox 0123456789", title);
  for (int code = 32; code <= 255; ++code) {
    const int i = code - 32, col = i % kColumns, row = i / kColumns;
    vk::TextParams p;
    p.font = font;
    p.hAlign = 1;
    p.x = col * kCellW + kCellW / 2.0;
    p.y = worldY(kHeader + (row + 1) * kCellH - 12);
    p.height = kGlyphHeight;
    p.width = kGlyphHeight * aspect;
    vk::drawText(s.renderer(), false, false, std::string(1, static_cast<char>(code)), p);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    fprintf(stderr, "usage: fontsheet HOME OUTDIR [FIRST [LAST]]\n");
    return 2;
  }
  const std::string out = argv[2];
  const int first = argc > 3 ? atoi(argv[3]) : 0;
  const int last = argc > 4 ? atoi(argv[4]) : vk::kFontCount - 1;
  vk::platform::NullToolkit toolkit;
  vk::platform::PosixSystem system(out + "/fontsheet.reg");
  vk::Session s(toolkit, system);
  vk::installShellHost(s);
  std::string home = argv[1];
  if (home.empty() || home.back() != '/') home += '/';
  s.shell.home = vk::scriptPathFromHost(home);
  vk::resizeDrawingArea(s.renderer(), kWidth, kHeight);
  int failures = 0;
  for (int font = first; font <= last; ++font) {
    if (!drawSheet(s, font)) {
      fprintf(stderr, "fontsheet: font %d cannot be loaded\n", font);
      ++failures;
      continue;
    }
    const std::string png = vk::encodePng(
        kWidth, kHeight, {s.render.screen.rgbPixels(), static_cast<size_t>(kWidth) * kHeight});
    const std::string path = out + "/font-" + std::to_string(font) + ".png";
    std::ofstream(path, std::ios::binary) << png;
    printf("%s\n", path.c_str());
  }
  return failures == 0 ? 0 : 1;
}
