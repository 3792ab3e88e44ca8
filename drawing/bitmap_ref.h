// The images of bitmap references: opening a reference's PCX file for its sizes and the row index that
// the renderer and the cut-out read rows through, and cutting a pixel rectangle out of a reference (into
// a new image file, or into points and lines of the drawing).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/store.h"
#include "formats/pcx.h"

namespace vk {

struct DrawingContext;

// Image mode low byte of a reference: the PCX properties, or all of bits 4-7 for a file that is not
// PCX or cannot be read.
constexpr uint8_t kImageRunLength = 0x01;
constexpr uint8_t kImageManyBits = 0x02;
constexpr uint8_t kImageManyPlanes = 0x04;
constexpr uint8_t kImageGrey = 0x08;
constexpr uint8_t kImageNotPcx = 0xF0;
// Image mode high byte: drawing options.
constexpr int kImageInverted = 0x100;

struct OpenedBitmap {
  int16_t widthMinus1 = -1, heightMinus1 = -1;
  uint8_t modeLow = kImageNotPcx;
  bool hasRowIndex = false;
  // heightMinus1 + 2 file offsets: entry r is where row r begins, the last one where the image ends.
  std::vector<uint32_t> rowIndex;
};

// Pixel size and mode from a header (the row index is not built).
OpenedBitmap describePcx(const PcxHeader& h);
// Opens the image of a script path: a .PCX file gets its header read and, when the header is sound,
// its row index built. Other files need the platform's bitmap reader, which this build lacks.
OpenedBitmap openBitmap(const std::string& scriptPath);

// Copies columns c0..c1 and rows r0..r1 (inclusive, row 0 at the top) of the bitmap reference `ref` into
// a new image file (save), or adds its set pixels to the drawing as points and lines (explode).
// Nothing happens before the shell has started; a saved file's name resolves against home. The explode
// runs commitUndo before it begins its operation (the session commits its pending undo there).
void bitmapCutOut(const DrawingContext& ctx, bool started, std::string_view home, const std::function<void()>& commitUndo,
                  bool save, EntityId ref, int c0, int r0, int c1, int r1, std::string_view fileName);

}  // namespace vk
