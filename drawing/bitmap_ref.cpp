#include "drawing/bitmap_ref.h"

#include <algorithm>
#include <array>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "formats/format_table.h"
#include "state/sysvars.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr size_t kReadBlock = 8192;
// The packed bytes of one row that the cut-out reads at most (its row buffer).
constexpr size_t kPackedRowLimit = 8192;
// The largest int16_t. At one bit per pixel, 32768 columns take 4096 bytes, and with at most two
// packed bytes for each of them a row still fits kPackedRowLimit.
constexpr int16_t kMaxPixelIndex = 32767;

std::span<const uint8_t> asBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Feeds the packed rows to the indexer in fixed blocks until it has every row, the file ends or a
// read fails; the rows not reached end there.
std::vector<uint32_t> buildRowIndex(ByteFile& f, const PcxHeader& h, int rows) {
  PcxRowIndexer indexer(h, rows);
  std::string block;
  f.seek(kPcxHeaderSize);
  while (f.read(kReadBlock, block) == kIoOk && !block.empty()) {
    if (!indexer.feed(asBytes(block)) || block.size() < kReadBlock) break;
  }
  return indexer.finish();
}

struct CutOut {
  const DrawingContext& ctx;
  std::string_view home;
  const std::function<void()>& commitUndo;
  // The pieces take the current attributes.
  CurrentAttributes attributes = currentAttributes(ctx.sv);
  bool save = false;
  int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  int b0 = 0, b1 = 0;
  bool inverted = false;
  Point2 topLeft{};
  double pixelX = 1, pixelY = 1;
};

bool pixelSet(const std::vector<uint8_t>& row, int i) {
  return ((row[static_cast<size_t>(i) / 8] >> (7 - i % 8)) & 1) != 0;
}

// Each run of set pixels becomes a line from its first to its last pixel centre, a single pixel a point.
void explodeRow(const CutOut& c, const std::vector<uint8_t>& row, int r) {
  const double y = c.topLeft.y - r * c.pixelY;
  for (int i = c.c0; i <= c.c1;) {
    if (!pixelSet(row, i)) {
      ++i;
      continue;
    }
    int j = i;
    while (j < c.c1 && pixelSet(row, j + 1)) ++j;
    const Point2 piece[2] = {{c.topLeft.x + i * c.pixelX, y}, {c.topLeft.x + j * c.pixelX, y}};
    addPolyline(c.ctx, c.attributes, std::span<const Point2>(piece, j > i ? 2 : 1), false, true);
    if (c.ctx.sv.on(Sw::OutOfMemory)) return;
    i = j + 2;
  }
}

bool cutOutRow(const CutOut& c, ByteFile& in, ByteFile& out, const std::vector<uint32_t>& index,
               bool runLength, int r) {
  const size_t at = index[static_cast<size_t>(r)], end = index[static_cast<size_t>(r) + 1];
  std::string packed;
  if (in.seek(at) != kIoOk || in.read(std::min(end > at ? end - at : 0, kPackedRowLimit), packed) != kIoOk)
    return false;
  std::vector<uint8_t> row(static_cast<size_t>(c.b1) + 1, 0);
  decodePcxRow(asBytes(packed), runLength, row);
  if (c.inverted)
    for (int b = c.b0; b <= c.b1; ++b) row[static_cast<size_t>(b)] = static_cast<uint8_t>(~row[static_cast<size_t>(b)]);
  if (!c.save) {
    explodeRow(c, row, r);
    return true;
  }
  row[static_cast<size_t>(c.b1)] &= static_cast<uint8_t>((0xFF << (7 - c.c1 % 8)) & 0xFF);
  row[static_cast<size_t>(c.b0)] &= static_cast<uint8_t>(0xFF >> (c.c0 % 8));
  const std::span<const uint8_t> bytes(row.data() + c.b0, static_cast<size_t>(c.b1 - c.b0 + 1));
  return out.write(encodePcxRow(bytes)) == kIoOk;
}

void cutOutPcx(const CutOut& c, const std::string& source, std::string_view fileName,
               const std::vector<uint32_t>& index) {
  const std::string host = hostPath(source);
  clearFileAttributes(host);
  ByteFile in, out;
  const int32_t opened = in.openRead(host);
  if (opened != kIoOk) {
    c.ctx.sv.setI(Int::IoResult, opened);
    return;
  }
  std::string header;
  in.read(kPcxHeaderSize, header);
  const bool runLength = parsePcxHeader(asBytes(header)).encoding == 1;
  if (c.save) {
    if (fileName.empty()) return;
    const std::string target = hostPath(resolvePath(c.home, ".PCX", fileName));
    clearFileAttributes(target);
    if (out.create(target) != kIoOk || out.write(pcxCutOutHeader(header, c.b1 - c.b0 + 1, c.r1 - c.r0 + 1)) != kIoOk) return;
  } else {
    c.commitUndo();
    beginOperation(c.ctx);
    c.ctx.display.hideDrawingCursor();
  }
  for (int r = c.r0; r <= c.r1; ++r) {
    if (!cutOutRow(c, in, out, index, runLength, r)) break;
  }
  if (c.save) {
    out.close();
  }
  c.ctx.sv.setI(Int::IoResult, in.close());
}

}  // namespace

OpenedBitmap describePcx(const PcxHeader& h) {
  OpenedBitmap b;
  // Both sizes are 16-bit fields of the record: wider images keep their first 32768 columns.
  b.widthMinus1 = static_cast<int16_t>(std::clamp(pcxPixelWidth(h) - 1, -1, int{kMaxPixelIndex}));
  b.heightMinus1 = static_cast<int16_t>(std::clamp(pcxPixelHeight(h) - 1, -1, int{kMaxPixelIndex}));
  b.modeLow = static_cast<uint8_t>((h.encoding == 1 ? kImageRunLength : 0) |
                                   (h.bitsPerPixel != 1 ? kImageManyBits : 0) |
                                   (h.planes != 1 ? kImageManyPlanes : 0) | (h.paletteInfo == 2 ? kImageGrey : 0));
  return b;
}

OpenedBitmap openBitmap(const std::string& scriptPath) {
  // Other image types are read through the platform's bitmap reader; without one they stay unread.
  const FileFormat* format = formatByExtension(scriptPath);
  if (format == nullptr || format->id != FormatId::Pcx) return OpenedBitmap{};
  const std::string host = hostPath(scriptPath);
  clearFileAttributes(host);
  ByteFile f;
  if (f.openRead(host) != kIoOk) return OpenedBitmap{};
  std::string header;
  f.read(kPcxHeaderSize, header);
  const PcxHeader h = parsePcxHeader(asBytes(header));
  OpenedBitmap b = describePcx(h);
  if (pcxRowsReadable(h)) {
    b.rowIndex = buildRowIndex(f, h, b.heightMinus1 + 1);
    b.hasRowIndex = true;
  }
  return b;
}

void bitmapCutOut(const DrawingContext& ctx, bool started, std::string_view home, const std::function<void()>& commitUndo,
                  bool save, EntityId ref, int c0, int r0, int c1, int r1, std::string_view fileName) {
  Drawing& d = ctx.drawing;
  if (ref == kNoEntity || !started) return;
  const ConstBmrefView v(d.bytes(ref));
  const int mode = static_cast<uint16_t>(v.imageMode());
  if (!v.is(EntityClass::Bmref) || (mode & (kImageManyBits | kImageManyPlanes))) return;
  CutOut c{ctx, home, commitUndo};
  c.save = save;
  c.c0 = std::max(c0, 0);
  c.r0 = std::max(r0, 0);
  c.c1 = std::min(c1, int{v.pixelWidthMinus1()});
  c.r1 = std::min(r1, int{v.pixelHeightMinus1()});
  if (c.c0 > c.c1 || c.r0 > c.r1) return;
  // An image of another type is copied through the platform's bitmap reader, which this build lacks.
  if ((mode & 0xFF) >= 16) return;
  const auto found = d.pcxRowIndex.find(ref);
  if (found == d.pcxRowIndex.end() || found->second.size() < static_cast<size_t>(c.r1) + 2) return;
  c.b0 = c.c0 / 8;
  c.b1 = c.c1 / 8;
  c.inverted = (mode & kImageInverted) != 0;
  c.topLeft = v.topLeftPixel();
  c.pixelX = v.pixelSizeX();
  c.pixelY = v.pixelSizeY();
  // Copies: the explode adds records to the drawing while it works.
  const std::string source(v.fileName());
  const std::vector<uint32_t> index = found->second;
  cutOutPcx(c, source, fileName, index);
}

}  // namespace vk
