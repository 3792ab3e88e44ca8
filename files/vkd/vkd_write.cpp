// The .VKD writer and the settings blocks, which the reader shares.
#include <algorithm>
#include <utility>

#include "drawing/blocks.h"
#include "drawing/store_ops.h"
#include "files/vkd/vkd.h"
#include "files/vkd/vkd_internal.h"
#include "render/render_state.h"
#include "state/sysvars.h"
#include "support/files.h"

namespace vk {

namespace {

constexpr uint32_t kIndexSaved = 0x400;
// The settings blocks store these cells by number, in order.
constexpr int kFirstSwitch = number(Sw::SavedFirst), kLastSwitch = number(Sw::SavedLast);
constexpr int kFirstInteger = number(Int::SavedFirst), kLastInteger = number(Int::SavedLast);
constexpr int kFirstReal = number(Real::SavedFirst), kLastReal = number(Real::SavedLast);

using vkd::put;
using vkd::putI16;

// The file's bytes on their way out: gathered whole for an image, or handed to the file in pieces of
// about kPiece bytes, so that a large drawing is never held twice.
class Output {
 public:
  static constexpr size_t kPiece = size_t{1} << 20;

  Output() = default;
  explicit Output(ByteFile& file) : file_(&file) { out.reserve(kPiece + 2 * EntityArena::kMaxRecord); }

  std::string out;
  // Called between records: writes what was gathered once it fills a piece.
  void next() {
    if (file_ != nullptr && out.size() >= kPiece) flush();
  }
  // The first failure of a write, kIoOk when every byte went out.
  int32_t finish() {
    if (file_ != nullptr) flush();
    return result_;
  }

 private:
  void flush() {
    if (result_ == kIoOk) result_ = file_->write(out);
    out.clear();
  }
  ByteFile* file_ = nullptr;
  int32_t result_ = kIoOk;
};

void putBlock(std::string& out, const std::string& block) {
  putI16(out, static_cast<int>(block.size()));
  out += block;
}

void putPstring(std::string& out, std::string_view s) {
  const size_t n = std::min<size_t>(s.size(), 255);
  out.push_back(static_cast<char>(n));
  out.append(s.substr(0, n));
}

// Form A (from the type byte) or, with the index, form B; an insert is followed by its block's name.
void putRecord(std::string& out, const Drawing& d, EntityId e, std::span<const uint8_t> b, bool withIndex) {
  const size_t from = withIndex ? 4 : 8;
  putI16(out, static_cast<int>(b.size() - from));
  out.append(reinterpret_cast<const char*>(b.data()) + from, b.size() - from);
  if (ConstEntityView(b).isInsert()) {
    const int block = insertBlockIndex(d, e);
    putPstring(out, block >= 0 ? std::string_view(d.blocks[static_cast<size_t>(block)].name) : std::string_view());
  }
}

// The live records of a list: a definition's, or the drawing's (item 13). Reads the store and nothing
// else, so that the drawing's may go out beside the preview.
void writeRecords(const Drawing& d, EntityId head, bool withIndex, Output& o) {
  for (EntityId e = head; e != kNoEntity; e = d.next(e)) {
    const std::span<const uint8_t> b = d.bytes(e);
    if (ConstEntityView(b).isErased()) continue;
    putRecord(o.out, d, e, b, withIndex);
    o.next();
  }
}

void putDefinition(Output& o, const Drawing& d, const BlockDefinition& def) {
  const size_t n = std::min<size_t>(def.name.size(), 255);
  putI16(o.out, -static_cast<int>(17 + n));
  put(o.out, def.base.x);
  put(o.out, def.base.y);
  putPstring(o.out, def.name);
  writeRecords(d, def.head, false, o);
}

// Item 4: the extents box when the settings are saved and the drawing has entities.
void putExtents(std::string& out, const VkdWriteSource& in) {
  const ExtentsBox& e = in.extents;
  if (!in.sv.on(Sw::SaveSettings) || drawingEmpty(in.drawing) || e.empty()) {
    putI16(out, 0);
    return;
  }
  putI16(out, 32);
  for (double v : {e.xmin, e.ymin, e.xmax, e.ymax}) put(out, v);
}

void putSettings(std::string& out, const VkdWriteSource& in) {
  if (!in.sv.on(Sw::SaveSettings)) {
    for (int k = 0; k < 5; ++k) putI16(out, 0);
    return;
  }
  putBlock(out, vkd::switchesBlock(in.sv));
  putBlock(out, vkd::integersBlock(in.sv));
  putBlock(out, vkd::realsBlock(in.sv));
  putBlock(out, vkd::lineStylesBlock(in.lineStyles));
  putBlock(out, vkd::layerZoomBlock(in.layerZoom));
}

bool recordsCarryIndex(const SysVars& sv) { return (static_cast<uint32_t>(sv.i(Int::IndexSettings)) & kIndexSaved) != 0; }

}  // namespace

namespace vkd {

std::string switchesBlock(const SysVars& sv) {
  std::string b;
  for (int n = kFirstSwitch; n <= kLastSwitch; ++n) b.push_back(static_cast<char>(sv.swAt(n)));
  return b;
}

std::string integersBlock(const SysVars& sv) {
  std::string b;
  for (int n = kFirstInteger; n <= kLastInteger; ++n) put(b, sv.intAt(n));
  return b;
}

std::string realsBlock(const SysVars& sv) {
  std::string b;
  for (int n = kFirstReal; n <= kLastReal; ++n) put(b, sv.realAt(n));
  return b;
}

std::string lineStylesBlock(const LineStyleTable& t) {
  std::string b;
  for (int n = LineStyleTable::kFirst; n <= LineStyleTable::kLast; ++n) {
    const LineStyle& l = t.entries[static_cast<size_t>(n)];
    put(b, l.flags);
    put(b, l.vertexSymbol);
    put(b, l.elementSymbol);
    for (float v : {l.period, l.halfWidth, l.symbolSize, l.gap}) put(b, v);
  }
  return b;
}

std::string layerZoomBlock(const LayerZoomRanges& z) {
  std::string b;
  for (size_t l = 0; l < 256; ++l) {
    put(b, z.hideAtOrAbove[l]);
    put(b, z.showFrom[l]);
  }
  return b;
}

void applySwitches(SysVars& sv, std::string_view b) {
  for (int n = kFirstSwitch; n <= kLastSwitch; ++n) sv.setSwAt(n, b[static_cast<size_t>(n - kFirstSwitch)] != 0);
}

void applyIntegers(SysVars& sv, std::string_view b) {
  for (int n = kFirstInteger; n <= kLastInteger; ++n) sv.setIntAt(n, get<int32_t>(b, 4 * size_t(n - kFirstInteger)));
}

void applyReals(SysVars& sv, std::string_view b) {
  for (int n = kFirstReal; n <= kLastReal; ++n) sv.setRealAt(n, get<double>(b, 8 * size_t(n - kFirstReal)));
}

void applyLineStyles(LineStyleTable& t, std::string_view b) {
  for (int n = LineStyleTable::kFirst; n <= LineStyleTable::kLast; ++n) {
    const size_t off = 20 * size_t(n - LineStyleTable::kFirst);
    LineStyle& l = t.entries[static_cast<size_t>(n)];
    l.flags = get<uint16_t>(b, off);
    l.vertexSymbol = get<uint8_t>(b, off + 2);
    l.elementSymbol = get<uint8_t>(b, off + 3);
    l.period = get<float>(b, off + 4);
    l.halfWidth = get<float>(b, off + 8);
    l.symbolSize = get<float>(b, off + 12);
    l.gap = get<float>(b, off + 16);
  }
}

void applyLayerZoom(LayerZoomRanges& z, std::string_view b) {
  for (size_t l = 0; l < 256; ++l) {
    z.hideAtOrAbove[l] = get<float>(b, 8 * l);
    z.showFrom[l] = get<float>(b, 8 * l + 4);
  }
}

}  // namespace vkd

// Items 1 to 12.
bool appendVkdHead(std::string& out, const VkdWriteSource& in, std::string_view blockName) {
  const Drawing& d = in.drawing;
  const int only = blockName.empty() ? -1 : findBlock(d, blockName);
  if (!blockName.empty() && only < 0) return false;
  const bool withIndex = recordsCarryIndex(in.sv);
  Output o;
  o.out = std::move(out);
  o.out += kVkdMagic;
  putI16(o.out, static_cast<int>(kVkdBuildCode.size()));
  o.out += kVkdBuildCode;
  putI16(o.out, 0);
  putExtents(o.out, in);
  putI16(o.out, withIndex ? 4 : 0);
  putSettings(o.out, in);
  for (size_t i = 0; i < d.blocks.size(); ++i) {
    if (d.blocks[i].erased || (only >= 0 && static_cast<int>(i) != only)) continue;
    putDefinition(o, d, d.blocks[i]);
  }
  putI16(o.out, 0);
  out = std::move(o.out);
  return true;
}

std::string vkdImage(const VkdWriteSource& in, std::string_view blockName) {
  Output o;
  if (!appendVkdHead(o.out, in, blockName)) return {};
  if (blockName.empty()) writeRecords(in.drawing, in.drawing.head, recordsCarryIndex(in.sv), o);
  return std::move(o.out);
}

bool vkdRecordsCarryIndex(const SysVars& sv) { return recordsCarryIndex(sv); }

int32_t writeVkdFile(ByteFile& file, std::string head, const Drawing* records, bool withIndex) {
  Output o(file);
  o.out = std::move(head);
  if (records != nullptr) writeRecords(*records, records->head, withIndex, o);
  return o.finish();
}

}  // namespace vk
