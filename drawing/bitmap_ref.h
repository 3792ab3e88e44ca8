// The images of bitmap references: reading a PCX header and the row index that the renderer and the
// cut-out read rows through, the run-length coding of PCX rows, and cutting a pixel rectangle out of a
// reference (into a new image file, or into points and lines of the drawing).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/store.h"

namespace vk {

struct Session;

// PCX file header (128 bytes, little-endian):
//   OFFSET SIZE DESCRIPTION
//        0    1 manufacturer: 10 for a PCX file
//        1    1 version
//        2    1 encoding: 0 none, 1 run-length
//        3    1 bits per pixel of one plane: 1, 2, 4 or 8
//        4    2 Xmin
//        6    2 Ymin
//        8    2 Xmax
//       10    2 Ymax
//       65    1 colour planes
//       66    2 bytes per line of one plane
//       68    2 palette info: 1 colour, 2 grey scale
// The image rows follow from offset 128, top row first.
constexpr size_t kPcxHeaderSize = 128;

struct PcxHeader {
  uint8_t manufacturer = 0, encoding = 0, bitsPerPixel = 0, planes = 0;
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0, bytesPerLine = 0, paletteInfo = 0;
};
// Bytes missing at the end read as 0.
PcxHeader parsePcxHeader(std::span<const uint8_t> bytes);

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

// Decodes a packed row into out (bytes beyond the packed data stay 0).
void decodePcxRow(std::span<const uint8_t> packed, bool runLength, std::span<uint8_t> out);
// Run-length codes bytes as PCX writes them: runs of at most 63; a run of two or more, and a single
// byte of 192 or more, as 192 + length followed by the byte.
std::string encodePcxRow(std::span<const uint8_t> bytes);

// Copies columns c0..c1 and rows r0..r1 (inclusive, row 0 at the top) of the bitmap reference `ref` into
// a new image file (save), or adds its set pixels to the drawing as points and lines (explode).
void bitmapCutOut(Session& s, bool save, EntityId ref, int c0, int r0, int c1, int r1, std::string_view fileName);

}  // namespace vk
