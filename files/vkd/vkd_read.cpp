// The .VKD reader: both file generations, into the drawing (settings, definitions, records).
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "drawing/bitmap_ref.h"
#include "drawing/blocks.h"
#include "drawing/store_ops.h"
#include "drawing/undo.h"
#include "files/vkd/vkd.h"
#include "files/vkd/vkd_internal.h"
#include "render/render_state.h"
#include "state/prompter.h"
#include "state/sysvars.h"
#include "support/files.h"

namespace vk {

namespace {

constexpr uint32_t kIndexKeepFile = 0x800, kIndexInFile = 0x1000;
constexpr size_t kOldNameField = 8;
// A file is read through a buffer of this size, so that a large drawing is not held twice, as its file
// image and as its records.
constexpr size_t kReadBuffer = size_t{64} << 10;

using vkd::get;

// Old line types 1..7 in the current numbering.
uint8_t translateLineType(int old) {
  constexpr std::array<uint8_t, 8> kMap = {0, 3, 2, 2, 4, 4, 5, 1};
  return kMap[static_cast<size_t>(old & 7)];
}

// The attribute-flags word of the older generation, from its low byte.
uint16_t convertAttributeFlags(uint16_t old) {
  int v = old & 0xFF, r = 0;
  if (v >= 128) {
    r = 128;
    v -= 128;
  }
  if (v == 0) return static_cast<uint16_t>(r);
  if (v < 81) return static_cast<uint16_t>(r + v);
  v -= 81;
  r = (r + 127) + 256 * (v % 16);
  if (v >= 16) r += 4096 * (v % 16);
  return static_cast<uint16_t>(r);
}

// The bytes of a drawing file: a whole image in memory, or the file itself read in pieces.
class Source {
 public:
  explicit Source(std::string_view image) : view_(image) {}
  explicit Source(SequentialReader& file) : file_(&file), buffer_(kReadBuffer) {}

  // The next n bytes in one piece; false (nothing taken) when the file ends before them.
  bool take(size_t n, std::string_view& out) {
    if (view_.size() - at_ < n && !fill(n)) return false;
    out = view_.substr(at_, n);
    at_ += n;
    return true;
  }
  // A read error is no end: the reader goes on to meet it as damage at its byte.
  bool atEnd() { return at_ == view_.size() && !fill(1) && !failed_; }
  // Bytes taken since the start of the file.
  size_t position() const { return base_ + at_; }
  bool readFailed() const { return failed_; }

 private:
  // Keeps the bytes not yet taken and reads behind them until n are there; false when the file ends (or
  // cannot be read) first. Kept out of line, so that take stays small enough to inline.
  [[gnu::noinline]] bool fill(size_t n) {
    if (file_ == nullptr || ended_) return false;
    const size_t rest = view_.size() - at_;
    if (n > buffer_.size()) {
      std::vector<char> larger(n);
      if (rest > 0) std::memcpy(larger.data(), view_.data() + at_, rest);
      buffer_.swap(larger);
    } else if (rest > 0) {
      std::memmove(buffer_.data(), view_.data() + at_, rest);
    }
    base_ += at_;
    at_ = 0;
    size_t have = rest;
    while (have < n) {
      const long r = file_->read(buffer_.data() + have, buffer_.size() - have);
      if (r <= 0) {
        failed_ = r < 0;
        ended_ = true;
        break;
      }
      have += static_cast<size_t>(r);
    }
    view_ = std::string_view(buffer_.data(), have);
    return have >= n;
  }

  std::string_view view_;
  size_t at_ = 0, base_ = 0;
  SequentialReader* file_ = nullptr;
  std::vector<char> buffer_;
  bool ended_ = false, failed_ = false;
};

class Reader {
 public:
  Reader(const VkdReadTarget& t, Source& in, const VkdReadOptions& o, VkdReadHooks& hooks)
      : t_(t), sv_(t.sv), d_(t.drawing), hooks_(hooks), in_(in), filter_(o.blockName),
        settings_(o.readSettings && o.blockName.empty()), warnDuplicates_(o.warnDuplicateBlocks) {}

  // Hands the file's records to the hooks instead of storing them; the file's definitions serve its
  // inserts while it is drawn and are dropped afterwards.
  void drawOnly() { refMode_ = true; }

  VkdReadResult run();

 private:
  // ---- bytes ----
  bool take(size_t n, std::string_view& out) { return in_.take(n, out); }
  bool word(int& v) {
    std::string_view b;
    if (!take(2, b)) return false;
    v = get<int16_t>(b, 0);
    return true;
  }
  bool fail(std::string why) {
    if (result_.status == kVkdOk) {
      result_.status = kVkdDamaged;
      if (in_.readFailed()) why = "read error";
      result_.fault = std::move(why) + " at byte " + std::to_string(in_.position());
    }
    return false;
  }

  bool readMagic();
  bool readHeader();
  bool skipBlock(const char* what);
  bool readSettingsBlocks();
  void applySettings();
  bool readDefinitions();
  bool readDefinitionHeader(int w);
  bool readDrawingRecords();
  bool readRecord(int w, bool inBlock, bool keep);
  bool readNewRecord(int w, bool inBlock, bool keep);
  // The record just read: in its own block when it has one, else in the work buffer.
  std::span<uint8_t> record() { return placed_ != kNoEntity ? placedBytes_ : std::span<uint8_t>(work_.data(), size_); }
  void dropPlaced();
  bool readOldRecord(int w, bool inBlock);
  bool widenOld(std::string_view body, int cls);
  void fixOldFields(const EntityView& v, int cls);
  bool readInsertName();
  void keepRecord(bool inBlock);
  void linkRecord(EntityId id, bool inBlock);
  bool locateFile();
  int definitionNamed(const std::string& name) const;
  void indexRange(double& lo, double& hi) const;
  void finish();
  void dropReferenceDefinitions();

  VkdReadTarget t_;
  SysVars& sv_;
  Drawing& d_;
  VkdReadHooks& hooks_;
  Source& in_;
  std::string_view filter_;
  bool settings_;
  bool* warnDuplicates_;
  VkdReadResult result_;

  bool old_ = false;
  bool hasIndex_ = false;
  bool emptyBefore_ = true;
  std::array<std::string, 5> settingsRead_;

  std::array<uint8_t, kMaxEntitySize> work_{};
  size_t size_ = 0;
  EntityId placed_ = kNoEntity;
  std::span<uint8_t> placedBytes_;
  std::string insertName_;

  int block_ = -1;          // the definition being filled, -1 while discarding one
  bool inDefinition_ = false;
  bool filterDone_ = false;
  EntityId blockTail_ = kNoEntity, drawingTail_ = kNoEntity;
  double loadedLow_ = kNoIndexLow, loadedHigh_ = kNoIndexHigh;  // the index range of the records read
  std::vector<int> kept_;

  bool refMode_ = false;
  bool renamed_ = false;  // a reference's file was found under another name
};

bool Reader::readMagic() {
  std::string_view m;
  if (take(kVkdMagicSize, m)) {
    if (m == kVkdMagic) return true;
    if (m == kVkdOldMagic) return old_ = true;
  }
  const bool unreadable = in_.readFailed();
  result_.status = unreadable ? kVkdUnreadable : kVkdWrongMagic;
  result_.fault = unreadable ? "read error" : "not a drawing file";
  return false;
}

bool Reader::skipBlock(const char* what) {
  int n = 0;
  std::string_view b;
  if (!word(n)) return fail(std::string("file ends in the length of the ") + what);
  if (n < 0) return fail(std::string("negative length of the ") + what);
  if (!take(static_cast<size_t>(n), b)) return fail(std::string("file ends inside the ") + what);
  return true;
}

// Items 2 to 5.
bool Reader::readHeader() {
  if (!skipBlock("build code") || !skipBlock("empty block") || !skipBlock("extents box")) return false;
  int flag = 0;
  if (!word(flag)) return fail("file ends in the index word");
  hasIndex_ = flag != 0;
  if (refMode_) return true;  // drawing a reference changes no setting
  const uint32_t w = static_cast<uint32_t>(sv_.i(Int::IndexSettings));
  sv_.setI(Int::IndexSettings, static_cast<int32_t>(hasIndex_ ? w | kIndexInFile : w & ~kIndexInFile));
  return true;
}

// Items 6 to 10: kept aside until all are complete, so a damaged block changes no setting.
bool Reader::readSettingsBlocks() {
  static constexpr std::array<int, 5> kSizes = {kVkdSwitchesSize, kVkdIntegersSize, kVkdRealsSize,
                                                kVkdLineStylesSize, kVkdLayerZoomSize};
  for (size_t k = 0; k < kSizes.size(); ++k) {
    int n = 0;
    std::string_view b;
    if (!word(n)) return fail("file ends in the length of settings block " + std::to_string(k + 6));
    if (n < 0) return fail("negative length of settings block " + std::to_string(k + 6));
    if (!take(static_cast<size_t>(n), b)) return fail("file ends inside settings block " + std::to_string(k + 6));
    const bool wanted = settings_ && n == kSizes[k] && (k >= 3 || !old_);
    if (wanted) settingsRead_[k] = std::string(b);
  }
  return true;
}

void Reader::applySettings() {
  if (!settings_) return;
  if (!settingsRead_[0].empty()) vkd::applySwitches(sv_, settingsRead_[0]);
  if (!settingsRead_[1].empty()) vkd::applyIntegers(sv_, settingsRead_[1]);
  if (!settingsRead_[2].empty()) vkd::applyReals(sv_, settingsRead_[2]);
  if (!settingsRead_[3].empty()) vkd::applyLineStyles(t_.lineStyles, settingsRead_[3]);
  if (!settingsRead_[4].empty()) vkd::applyLayerZoom(t_.layerZoom, settingsRead_[4]);
  for (int l = 0; l < 256; ++l) {
    const Int n = layerCell(l);
    const uint32_t w = static_cast<uint32_t>(sv_.i(n));
    if (layerLineType(w) == 7) sv_.setI(n, static_cast<int32_t>((w & ~0x70000u) | 0x10000u));
  }
  result_.settingsRead = true;
  hooks_.settingsApplied(old_);
}

bool Reader::readDefinitionHeader(int w) {
  std::string_view b;
  std::string name;
  Point2 base;
  if (old_) {
    if (!take(1 + kOldNameField + 16, b)) return fail("file ends inside a block definition header");
    const size_t n = static_cast<uint8_t>(b[0]);
    if (n > kOldNameField) return fail("block name of " + std::to_string(n) + " bytes, more than 8");
    name = std::string(b.substr(1, n));
    base = {get<double>(b, 9), get<double>(b, 17)};
  } else {
    const size_t n = static_cast<size_t>(-w) - 17;
    if (-w < 17) return fail("block definition header of " + std::to_string(-w) + " bytes");
    if (!take(16 + 1 + n, b)) return fail("file ends inside a block definition header");
    if (static_cast<uint8_t>(b[16]) != n) return fail("block name length does not match its header");
    base = {get<double>(b, 0), get<double>(b, 8)};
    name = std::string(b.substr(17, n));
  }
  inDefinition_ = true;
  blockTail_ = kNoEntity;
  block_ = -1;
  if (!filter_.empty() && name == filter_) filterDone_ = true;
  if (!refMode_ && findBlock(d_, name) >= 0) {
    const bool warn = warnDuplicates_ == nullptr || *warnDuplicates_;
    if (warn && t_.prompter.ask(kMsgDuplicateBlock, name) && warnDuplicates_ != nullptr) *warnDuplicates_ = false;
    return true;
  }
  d_.blocks.push_back(BlockDefinition{name, base, kNoEntity, false});
  block_ = static_cast<int>(d_.blocks.size()) - 1;
  kept_.push_back(block_);
  return true;
}

bool Reader::readDefinitions() {
  for (;;) {
    int w = 0;
    if (!word(w)) return fail("file ends inside the block definitions");
    if (w == 0) return true;
    if (w < 0) {
      if (filterDone_) return true;
      if (!readDefinitionHeader(w)) return false;
      continue;
    }
    if (!inDefinition_) return fail("record before the first block definition");
    if (!readRecord(w, true, block_ >= 0)) return false;
    if (block_ >= 0) keepRecord(true);
    if (sv_.on(Sw::OutOfMemory)) return false;  // what was read stays
  }
}

bool Reader::readDrawingRecords() {
  while (!in_.atEnd()) {
    int w = 0;
    if (!word(w)) return fail("file ends in a record's length");
    if (!readRecord(w, false, !refMode_)) return false;  // a reference's records are only drawn
    keepRecord(false);
    if (sv_.on(Sw::OutOfMemory)) return false;  // what was read stays
  }
  return true;
}

bool Reader::readRecord(int w, bool inBlock, bool keep) {
  // The widening of an older record leaves gaps that must read as zero.
  if (old_) work_.fill(0);
  const bool read = old_ ? readOldRecord(w, inBlock) : readNewRecord(w, inBlock, keep);
  const std::string fault = read ? checkEntity(record()) : std::string();
  if (read && fault.empty() && (!ConstEntityView(record()).isInsert() || readInsertName())) return true;
  dropPlaced();
  return fault.empty() ? false : fail(fault);
}

// A record to be kept goes straight into its own block; only when there is no room for it does it wait
// in the work buffer, where it is still checked before the allocation fails for good.
bool Reader::readNewRecord(int w, bool inBlock, bool keep) {
  const size_t from = inBlock || !hasIndex_ ? kEntityTypeOffset : kEntityIndexOffset;
  if (w < 0) return fail("negative record length " + std::to_string(w));
  size_ = static_cast<size_t>(w) + from;
  if (size_ > kMaxEntitySize) return fail("record of " + std::to_string(size_) + " bytes, longer than 4116");
  std::string_view b;
  if (!take(size_ - from, b)) return fail("file ends inside a record");
  if (keep) placed_ = d_.arena.allocate(size_);
  if (placed_ != kNoEntity) placedBytes_ = d_.arena.bytes(placed_);
  uint8_t* out = record().data();
  std::memset(out, 0, from);
  std::memcpy(out + from, b.data(), b.size());
  return true;
}

void Reader::dropPlaced() {
  if (placed_ != kNoEntity) d_.arena.release(placed_);
  placed_ = kNoEntity;
}

// An older file's record: the index (outside blocks, in a file that keeps one), then type, layer and
// colour, then the class's compact body; bit 2 of the type, always 0 in a record, chose the width. These
// describe the old file only, not the record, so they stay with its reader.
constexpr size_t kOldIndexSize = 4;
constexpr size_t kOldType = 0, kOldLayer = 1, kOldColour = 2, kOldHeadSize = 3;
constexpr uint8_t kOldWideBit = 0x04;
constexpr uint8_t kOldWideWidth = 3, kOldNarrowWidth = 1;
// An older polyline's body starts with tline, sline and count, then the vertices.
constexpr size_t kOldPolylineTline = 0, kOldPolylineSline = 1, kOldPolylineCount = 2, kOldPolylineHead = 3;

bool Reader::readOldRecord(int w, bool inBlock) {
  const size_t index = inBlock || !hasIndex_ ? 0 : kOldIndexSize;
  if (w < 0) return fail("negative record length " + std::to_string(w));
  std::string_view b;
  if (!take(static_cast<size_t>(w), b)) return fail("file ends inside a record");
  if (b.size() < index + kOldHeadSize)
    return fail("record of " + std::to_string(b.size()) + " bytes, shorter than its header");
  if (index) std::copy(b.begin(), b.begin() + kOldIndexSize, work_.begin() + kEntityIndexOffset);
  const EntityView head(std::span<uint8_t>(work_.data(), kEntityHeaderSize));
  const uint8_t type = static_cast<uint8_t>(b[index + kOldType]);
  head.setType(static_cast<uint8_t>(type & ~kOldWideBit));
  head.setLayer(static_cast<uint8_t>(b[index + kOldLayer]));
  head.setColour(static_cast<uint8_t>(b[index + kOldColour]));
  head.setWidth((type & kOldWideBit) ? kOldWideWidth : kOldNarrowWidth);
  return widenOld(b.substr(index + kOldHeadSize), type >> 4);
}

// The compact payload of an older record, widened to the current layout after the header.
bool Reader::widenOld(std::string_view body, int cls) {
  // Where each class's older body lacks bytes of the record: the gap after its first keep bytes.
  struct Gap {
    int cls;
    size_t keep, zeros;  // body bytes before the gap, zero bytes of the gap
  };
  static constexpr Gap kGaps[] = {{kClassArc, 48, 3},  {kClassText, 40, 3},   {kClassAtrdef, 40, 3},
                                  {kClassDim, 88, 3},  {kClassInsert, 28, 3}, {kClassVkdref, 0, 0},
                                  {kClassBmref, 8, 2}, {kClassPolyline, 0, 0}, {kClassPolyline3D, 0, 0}};
  const Gap* g = std::find_if(std::begin(kGaps), std::end(kGaps), [&](const Gap& x) { return x.cls == cls; });
  if (g == std::end(kGaps)) return fail("unknown class code " + std::to_string(cls));
  const bool poly = cls == kClassPolyline || cls == kClassPolyline3D;
  const size_t keep = poly ? kOldPolylineHead : g->keep;
  const size_t zeros = poly ? kPolylineVertexOffset - kEntityHeaderSize - kOldPolylineHead : g->zeros;
  if (body.size() < keep) return fail("older record shorter than its fixed part");
  size_ = kEntityHeaderSize + body.size() + zeros;
  if (size_ > kMaxEntitySize) return fail("record of " + std::to_string(size_) + " bytes, longer than 4116");
  uint8_t* out = work_.data() + kEntityHeaderSize;
  if (poly) {
    // The size and the zero byte before sline are new; the count keeps its place before the vertices.
    const PolylineView p(std::span<uint8_t>(work_.data(), size_));
    p.setSline(static_cast<uint8_t>(body[kOldPolylineSline]));
    p.setTline(static_cast<uint8_t>(body[kOldPolylineTline]));
    work_[kPolylineCountOffset] = static_cast<uint8_t>(body[kOldPolylineCount]);
    std::copy(body.begin() + kOldPolylineHead, body.end(), work_.begin() + kPolylineVertexOffset);
  } else {
    std::copy(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(keep), out);
    std::copy(body.begin() + static_cast<std::ptrdiff_t>(keep), body.end(), out + keep + zeros);
  }
  fixOldFields(EntityView(std::span<uint8_t>(work_.data(), size_)), cls);
  return true;
}

// The fields an older record held otherwise: point sizes, hatch spacings, line types, attribute flags.
void Reader::fixOldFields(const EntityView& v, int cls) {
  if (cls == kClassPolyline) {
    const PolylineView p(v);
    if (p.count() == 0) {
      p.setSize(static_cast<float>(sv_.r(Real::PointSize)));
      p.setTline(static_cast<uint8_t>(sv_.i(Int::CurrentPointStyle)));
    } else {
      p.setLineType(translateLineType(p.lineType()));
      p.setSize(p.kind() == PolylineKind::Hatch ? static_cast<float>(sv_.r(Real::HatchSpacing)) : 0.0f);
    }
  } else if (cls == kClassPolyline3D) {
    PolylineView(v).setSize(static_cast<float>(sv_.r(Real::HatchSpacing)));
  } else if (cls == kClassArc) {
    ArcView(v).setLineType(translateLineType(ArcView(v).lineType()));
  } else if (cls == kClassAtrdef && EntitySize(v.bytes()) == v.bytes().size()) {
    const AtrdefView a(v);
    a.setAttributeFlags(convertAttributeFlags(a.attributeFlags()));
  }
}

bool Reader::readInsertName() {
  std::string_view b;
  if (old_) {
    if (!take(1 + kOldNameField, b)) return fail("file ends in an insert's block name");
    const size_t n = static_cast<uint8_t>(b[0]);
    if (n > kOldNameField) return fail("insert block name of " + std::to_string(n) + " bytes, more than 8");
    insertName_ = std::string(b.substr(1, n));
    return true;
  }
  if (!take(1, b)) return fail("file ends in an insert's block name");
  const size_t n = static_cast<uint8_t>(b[0]);
  if (!take(n, b)) return fail("file ends in an insert's block name");
  insertName_ = std::string(b);
  return true;
}

// The image of a bitmap reference is opened again: its pixel size and the loader's mode bits.
OpenedBitmap reopenBitmap(const BmrefView& v) {
  OpenedBitmap image = openBitmap(std::string(v.fileName()));
  v.setPixelWidthMinus1(image.widthMinus1);
  v.setPixelHeightMinus1(image.heightMinus1);
  v.setImageMode(static_cast<int16_t>((v.imageMode() & 0xFF00) | image.modeLow));
  return image;
}

// Fixes the checked record and links it into the drawing or the definition. A record marked erased is
// dropped: the writer never stores one, so it can only come from a damaged or foreign file, and kept it
// would be drawn as a block member, count for the extents and explode, and come back with the next undo
// of an erase, yet vanish with the next save.
void Reader::keepRecord(bool inBlock) {
  const EntityView v(record());
  if (v.isErased()) {
    dropPlaced();
    return;
  }
  const int cls = v.classCode();
  if (cls == kClassPolyline || cls == kClassPolyline3D) {
    if (PolylineView(v).count() > 0 && PolylineView(v).lineType() == 7) PolylineView(v).setLineType(1);
  } else if (cls == kClassArc && ArcView(v).lineType() > 6) {
    ArcView(v).setLineType(1);
  }
  v.setStatusBit(kEntitySelected | kEntityMarked, false);
  if (!inBlock && (!hasIndex_ || !(static_cast<uint32_t>(sv_.i(Int::IndexSettings)) & kIndexKeepFile)))
    v.setIndex(nextIndex(d_, sv_));
  if (cls == kClassInsert) {
    const int b = definitionNamed(insertName_);
    if (b < 0) {
      dropPlaced();
      if (!refMode_) t_.prompter.info(kMsgUnknownBlock, insertName_);
      return;
    }
    InsertView(v).setBlockLink(static_cast<uint32_t>(b));
  }
  if (refMode_ && !inBlock) {
    hooks_.drawRecord(v.bytes());
    return;
  }
  if (!inBlock && (cls == kClassVkdref || cls == kClassBmref) && !locateFile()) return;
  const EntityView kept(record());  // a renamed reference has other bytes
  OpenedBitmap image;
  if (cls == kClassBmref) image = reopenBitmap(BmrefView(kept));
  EntityId id = placed_;
  placed_ = kNoEntity;
  if (id != kNoEntity) sv_.setSw(Sw::OutOfMemory, false);
  else id = allocateEntity(d_, sv_, kept.bytes());
  if (id == kNoEntity) return;
  if (!inBlock) {
    const double x = kept.index();
    if (x < loadedLow_) loadedLow_ = x;
    if (x > loadedHigh_) loadedHigh_ = x;
  }
  if (image.hasRowIndex) d_.pcxRowIndex[id] = std::move(image.rowIndex);
  linkRecord(id, inBlock);
}

// Locates a reference's file. The record moves to the work buffer first, where a new name may change its
// length.
bool Reader::locateFile() {
  if (placed_ != kNoEntity) {
    std::copy(placedBytes_.begin(), placedBytes_.end(), work_.begin());
    size_ = placedBytes_.size();
    dropPlaced();
  }
  const ReferencedFile f = hooks_.locateReferencedFile(work_, size_);
  renamed_ = renamed_ || f == ReferencedFile::Renamed;
  return f != ReferencedFile::Missing;
}

// A referenced file's inserts use its own definitions, whatever the drawing defines by those names.
int Reader::definitionNamed(const std::string& name) const {
  if (!refMode_) return findBlock(d_, name);
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (d_.blocks[static_cast<size_t>(*it)].name == name) return *it;
  }
  return -1;
}

// The lowest and highest index of the drawing's live records.
void Reader::indexRange(double& lo, double& hi) const {
  lo = kNoIndexLow;
  hi = kNoIndexHigh;
  for (EntityId e = d_.head; e != kNoEntity; e = d_.next(e)) {
    if (d_.isErased(e)) continue;
    const double v = ConstEntityView(d_.bytes(e)).index();
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
}

void Reader::dropReferenceDefinitions() {
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    BlockDefinition& b = d_.blocks[static_cast<size_t>(*it)];
    freeList(d_, b.head);
  }
  // They were appended after every definition the drawing had.
  if (!kept_.empty()) d_.blocks.resize(static_cast<size_t>(kept_.front()));
  kept_.clear();
}

// Definitions keep block order; the drawing's records go in file order in front of the operation
// boundary, so undo of the load erases exactly these.
void Reader::linkRecord(EntityId id, bool inBlock) {
  EntityId& tail = inBlock ? blockTail_ : drawingTail_;
  if (inBlock) {
    if (tail == kNoEntity) d_.blocks[static_cast<size_t>(block_)].head = id;
    else d_.arena.setNext(tail, id);
  } else {
    if (tail == kNoEntity) {
      pushHead(d_, id);
    } else {
      d_.arena.setNext(id, d_.next(tail));
      d_.arena.setNext(tail, id);
    }
    ++result_.records;
  }
  tail = id;
}

void Reader::finish() {
  if (refMode_) {
    dropReferenceDefinitions();
    return;
  }
  if (result_.status == kVkdDamaged) t_.prompter.error(kMsgFileDamaged);
  if (!filter_.empty()) {
    const int named = findBlock(d_, filter_);
    // The named block keeps the definitions it inserts, which the file defines before it.
    for (int b : kept_)
      if (b != named && !blockUses(d_, d_.blocks[static_cast<size_t>(b)].name, named)) freeBlock(d_, b);
  }
  size_t keptBlocks = 0;
  for (int b : kept_) keptBlocks += d_.blocks[static_cast<size_t>(b)].erased ? 0 : 1;
  result_.blocks = keptBlocks;
  sv_.setSw(Sw::BlockListChanged, true);
  if (result_.records > 0) {
    hooks_.recordOperation(kOpLoad);
    // The records read are the drawing's only live ones when every record before was erased.
    double lo = loadedLow_, hi = loadedHigh_;
    if (!emptyBefore_) indexRange(lo, hi);
    if (lo <= hi) d_.runningIndex = static_cast<float>(d_.indexStep < 0 ? lo : hi);
  }
  if (emptyBefore_ && !renamed_) {
    sv_.setDrawingModified(false);
  } else if (keptBlocks > 0 || renamed_) {
    sv_.setDrawingModified(true);
  }
}

VkdReadResult Reader::run() {
  if (!readMagic()) {
    if (result_.status == kVkdWrongMagic && !refMode_) t_.prompter.error(kMsgFileDamaged);
    return result_;
  }
  if (!refMode_) {
    emptyBefore_ = drawingEmpty(d_);
    sv_.setSw(Sw::OutOfMemory, false);
  }
  if (readHeader() && readSettingsBlocks()) {
    applySettings();
    if (!refMode_) hooks_.beginOperation();
    if (readDefinitions() && filter_.empty()) readDrawingRecords();
  }
  finish();
  return result_;
}

}  // namespace

VkdReadResult readVkd(const VkdReadTarget& t, std::string_view image, const VkdReadOptions& options,
                      VkdReadHooks& hooks) {
  Source in(image);
  return Reader(t, in, options, hooks).run();
}

VkdReadResult readVkd(const VkdReadTarget& t, SequentialReader& file, const VkdReadOptions& options,
                      VkdReadHooks& hooks) {
  Source in(file);
  return Reader(t, in, options, hooks).run();
}

VkdReadResult readVkdForDrawing(const VkdReadTarget& t, SequentialReader& file, VkdReadHooks& hooks) {
  Source in(file);
  Reader r(t, in, VkdReadOptions{}, hooks);
  r.drawOnly();
  return r.run();
}

}  // namespace vk
