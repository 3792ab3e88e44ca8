// The .VKD writer and the settings blocks, which the reader shares.
#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "session/session.h"
#include "drawing/blocks.h"
#include "drawing/store_ops.h"
#include "files/autosave.h"
#include "files/backups.h"
#include "files/lock.h"
#include "files/preview.h"
#include "files/vkd.h"
#include "files/vkd_internal.h"
#include "render/view.h"
#include "support/files.h"
#include "support/paths.h"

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

// Item 4: the extents box when the settings are saved and the drawing has entities. `computed`: the
// extents box holds the drawing's extents already (the preview has just worked them out).
void putExtents(std::string& out, Session& s, bool computed) {
  if (!s.sv.on(Sw::SaveSettings) || drawingEmpty(s.drawing)) {
    putI16(out, 0);
    return;
  }
  if (!computed) computeExtents(s.renderer());
  const ExtentsBox& e = s.render.extents;
  if (e.empty()) {
    putI16(out, 0);
    return;
  }
  putI16(out, 32);
  for (double v : {e.xmin, e.ymin, e.xmax, e.ymax}) put(out, v);
}

void putSettings(std::string& out, const Session& s) {
  if (!s.sv.on(Sw::SaveSettings)) {
    for (int k = 0; k < 5; ++k) putI16(out, 0);
    return;
  }
  putBlock(out, vkd::switchesBlock(s));
  putBlock(out, vkd::integersBlock(s));
  putBlock(out, vkd::realsBlock(s));
  putBlock(out, vkd::lineStylesBlock(s));
  putBlock(out, vkd::layerZoomBlock(s));
}

// The file's name part.
std::string_view baseName(std::string_view path) {
  const size_t k = path.find_last_of("\\/");
  return k == std::string_view::npos ? path : path.substr(k + 1);
}

}  // namespace

namespace vkd {

std::string switchesBlock(const Session& s) {
  std::string b;
  for (int n = kFirstSwitch; n <= kLastSwitch; ++n) b.push_back(static_cast<char>(s.sv.swAt(n)));
  return b;
}

std::string integersBlock(const Session& s) {
  std::string b;
  for (int n = kFirstInteger; n <= kLastInteger; ++n) put(b, s.sv.intAt(n));
  return b;
}

std::string realsBlock(const Session& s) {
  std::string b;
  for (int n = kFirstReal; n <= kLastReal; ++n) put(b, s.sv.realAt(n));
  return b;
}

std::string lineStylesBlock(const Session& s) {
  std::string b;
  for (int n = LineStyleTable::kFirst; n <= LineStyleTable::kLast; ++n) {
    const LineStyle& l = s.render.lineStyles.entries[static_cast<size_t>(n)];
    put(b, l.flags);
    put(b, l.vertexSymbol);
    put(b, l.elementSymbol);
    for (float v : {l.period, l.halfWidth, l.symbolSize, l.gap}) put(b, v);
  }
  return b;
}

std::string layerZoomBlock(const Session& s) {
  std::string b;
  for (size_t l = 0; l < 256; ++l) {
    put(b, s.render.layerZoom.hideAtOrAbove[l]);
    put(b, s.render.layerZoom.showFrom[l]);
  }
  return b;
}

void applySwitches(Session& s, std::string_view b) {
  for (int n = kFirstSwitch; n <= kLastSwitch; ++n) s.sv.setSwAt(n, b[static_cast<size_t>(n - kFirstSwitch)] != 0);
}

void applyIntegers(Session& s, std::string_view b) {
  for (int n = kFirstInteger; n <= kLastInteger; ++n) s.sv.setIntAt(n, get<int32_t>(b, 4 * size_t(n - kFirstInteger)));
}

void applyReals(Session& s, std::string_view b) {
  for (int n = kFirstReal; n <= kLastReal; ++n) s.sv.setRealAt(n, get<double>(b, 8 * size_t(n - kFirstReal)));
}

void applyLineStyles(Session& s, std::string_view b) {
  for (int n = LineStyleTable::kFirst; n <= LineStyleTable::kLast; ++n) {
    const size_t off = 20 * size_t(n - LineStyleTable::kFirst);
    LineStyle& l = s.render.lineStyles.entries[static_cast<size_t>(n)];
    l.flags = get<uint16_t>(b, off);
    l.vertexSymbol = get<uint8_t>(b, off + 2);
    l.elementSymbol = get<uint8_t>(b, off + 3);
    l.period = get<float>(b, off + 4);
    l.halfWidth = get<float>(b, off + 8);
    l.symbolSize = get<float>(b, off + 12);
    l.gap = get<float>(b, off + 16);
  }
}

void applyLayerZoom(Session& s, std::string_view b) {
  for (size_t l = 0; l < 256; ++l) {
    s.render.layerZoom.hideAtOrAbove[l] = get<float>(b, 8 * l);
    s.render.layerZoom.showFrom[l] = get<float>(b, 8 * l + 4);
  }
}

}  // namespace vkd

bool isNonameDrawing(std::string_view resolvedName) {
  const std::string_view base = baseName(resolvedName);
  constexpr std::string_view kNoname = "NONAME.VKD";
  if (base.size() != kNoname.size()) return false;
  for (size_t i = 0; i < base.size(); ++i) {
    char c = base[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kNoname[i]) return false;
  }
  return true;
}

namespace {

bool recordsCarryIndex(const Session& s) {
  return (static_cast<uint32_t>(s.sv.i(Int::IndexSettings)) & kIndexSaved) != 0;
}

// Items 1 to 12: the header, the settings and the definitions (of the named block only, when one is
// named); false (nothing written) when the block does not exist.
bool writeHead(Session& s, std::string_view blockName, Output& o, bool extentsComputed) {
  orderBlocks(s);
  const Drawing& d = s.drawing;
  const int only = blockName.empty() ? -1 : findBlock(d, blockName);
  if (!blockName.empty() && only < 0) return false;
  const bool withIndex = recordsCarryIndex(s);
  std::string& out = o.out;
  out += kVkdMagic;
  putI16(out, static_cast<int>(kVkdBuildCode.size()));
  out += kVkdBuildCode;
  putI16(out, 0);
  putExtents(out, s, extentsComputed);
  putI16(out, withIndex ? 4 : 0);
  putSettings(out, s);
  for (size_t i = 0; i < d.blocks.size(); ++i) {
    if (d.blocks[i].erased || (only >= 0 && static_cast<int>(i) != only)) continue;
    putDefinition(o, d, d.blocks[i]);
  }
  putI16(out, 0);
  return true;
}

// Drawing a drawing reference keeps its file's definitions in the store while it is drawn.
bool holdsDrawingReferences(const Drawing& d) {
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if ((d.arena.type(e) >> 4) == kClassVkdref && !d.isErased(e)) return true;
  return false;
}

}  // namespace

std::string drawingImage(Session& s, std::string_view blockName) {
  Output o;
  if (!writeHead(s, blockName, o, false)) return {};
  if (blockName.empty()) writeRecords(s.drawing, s.drawing.head, recordsCarryIndex(s), o);
  return std::move(o.out);
}

void saveDrawing(Session& s, std::string_view blockName, std::string_view fileName) {
  if (fileName.find_first_not_of(" \t") == std::string_view::npos) return;
  const std::string name = resolvePath(s.shell.home, ".VKD", fileName);
  if (!blockName.empty() && findBlock(s.drawing, blockName) < 0) return;
  const std::string path = hostPath(name);
  if (!saveLockAllows(s, path)) return;
  // The extents serve the file's extents box and the preview.
  const bool settings = s.sv.on(Sw::SaveSettings);
  if (settings) computeExtents(s.renderer());
  Output head;
  writeHead(s, blockName, head, settings);
  const bool withIndex = recordsCarryIndex(s);
  uint32_t attrs = 0;
  const bool existed = getFileAttributes(path, attrs) == kIoOk;
  int32_t r = kIoOk;
  const auto writeFile = [&] {
    r = writeWithBackups(
        path,
        [&](ByteFile& f) {
          Output o(f);
          o.out = std::move(head.out);
          if (blockName.empty()) writeRecords(s.drawing, s.drawing.head, withIndex, o);
          return o.finish();
        },
        s.drawingFiles.saveFault);
  };
  // The records go out on a thread of their own while the preview is drawn (the header is written, so the
  // preview's temporary view does not reach the file), unless drawing could change the store meanwhile.
  PreviewPicture preview;
  std::thread writer;
  if (settings && blockName.empty() && !holdsDrawingReferences(s.drawing)) {
    try {
      writer = std::thread(writeFile);
    } catch (const std::system_error&) {
      // no thread to be had: written after the preview
    }
  }
  if (settings) preview = drawPreview(s, true);
  if (writer.joinable()) {
    writer.join();
  } else {
    writeFile();
  }
  s.setIoResult(r);
  if (r != kIoOk) return;
  writePreview(s, name, preview);
  if (existed && (attrs & ~uint32_t{kAttrArchive}) != 0) setFileAttributes(path, attrs);
  if (!blockName.empty()) return;
  lockSavedDrawing(s, name, path);
  if (!isNonameDrawing(name)) s.drawing.fileName = name;
  s.sv.setDrawingModified(false);
  noteSaveTime(s);
}

}  // namespace vk
