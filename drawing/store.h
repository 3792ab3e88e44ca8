// The drawing store: entity records in a compact arena, the main list (newest first) with its operation
// boundary, the block definitions and the working pointers the editing code shares.
//
// Records are addressed by EntityId, a stable handle: a record that is reallocated to a new length keeps
// its id and its place in the list. The next link lives beside the bytes, not in them; byte offsets 0..3
// of a record are not read at run time and keep what was written there. The layer table, the current
// attributes and the index settings are system variables (444..699, 702..709, 1321, 1322, 381).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing/entity.h"
#include "support/geometry.h"

namespace vk {

class SysVars;

using EntityId = uint32_t;
constexpr EntityId kNoEntity = 0;

class EntityArena {
 public:
  static constexpr size_t kMaxRecord = 4116;
  static constexpr size_t kUnlimited = SIZE_MAX;
  // Record storage ends at 4096 chunks of 2 MiB; allocations beyond it fail like any other.
  static constexpr size_t kMaxChunks = 4096;

  EntityArena();
  EntityArena(const EntityArena&) = delete;
  EntityArena& operator=(const EntityArena&) = delete;

  // A record of `size` bytes (1..kMaxRecord) with unspecified contents and no next link; kNoEntity when
  // the size is out of range or memory (or the limit) is exhausted.
  EntityId allocate(size_t size);
  // Gives the record a new length, keeping its id and link and the leading bytes that fit; false (the
  // record unchanged) when memory is exhausted.
  bool resize(EntityId id, size_t size);
  void release(EntityId id);
  // Readies chunks for about `bytes` more record bytes, their pages touched by several threads at once
  // (an operation about to create many records pays for fresh memory once, in parallel, instead of a
  // fault at a time). A hint: nothing is reserved when memory is short.
  void prepare(size_t bytes);

  std::span<uint8_t> bytes(EntityId id) {
    uint8_t* b = contents(id);
    if (b == nullptr) return {};
    return {b + kHeader, static_cast<size_t>(word(b) & kSizeMask)};
  }
  std::span<const uint8_t> bytes(EntityId id) const {
    const uint8_t* b = contents(id);
    if (b == nullptr) return {};
    return {b + kHeader, static_cast<size_t>(word(b) & kSizeMask)};
  }
  EntityId next(EntityId id) const { return load32(block(id)); }
  void setNext(EntityId id, EntityId next) {
    uint8_t* b = block(id);
    if (word(b) & kLive) store32(b, next);
  }
  uint8_t type(EntityId id) const { return contents(id)[kHeader + 8]; }
  // Asks for the record's bytes ahead of their use, in a walk that does much work on each record.
  void prefetch(EntityId id) const {
    if (id != 0) __builtin_prefetch(block(id));
  }
  void setType(EntityId id, uint8_t t) { contents(id)[kHeader + 8] = t; }

  size_t recordCount() const { return live_; }
  size_t recordBytes() const { return recordBytes_; }
  // Bytes held for records and their headers, including free space kept for reuse.
  size_t footprint() const;
  // Allocations beyond this many record bytes fail (tests of the out-of-memory paths).
  void setLimit(size_t recordBytes) { limit_ = recordBytes; }
  // Frees everything; every id becomes invalid.
  void clear();

 private:
  // A record is one block of a chunk: a 6-byte header (the next link, then a word of the size and two
  // flags) followed by the record bytes, at least 4. The id is the block's place: the chunk number in
  // the high 12 bits, the offset in 2-byte units in the low 20. A record that changes its length moves
  // its bytes to a block of their own; its home block keeps the id, the link and its own length, and
  // its first record bytes hold the id of the block with the bytes.
  static constexpr size_t kHeader = 6;
  static constexpr uint16_t kSizeMask = 0x1FFF, kLive = 0x4000, kMoved = 0x8000;
  static constexpr unsigned kUnitBits = 20;
  static constexpr EntityId kUnitMask = (EntityId{1} << kUnitBits) - 1;
  // Chunks of one huge page, which the kernel may back as one (fewer faults and TLB misses on drawings
  // of millions of records).
  static constexpr size_t kChunk = size_t{2} << kUnitBits;
  struct ChunkFree {
    void operator()(uint8_t* p) const;
  };

  static uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
  static uint16_t word(const uint8_t* b) {
    uint16_t v;
    std::memcpy(&v, b + 4, 2);
    return v;
  }
  static void setWord(uint8_t* b, uint16_t v) { std::memcpy(b + 4, &v, 2); }
  // Block bytes of a record of `size` bytes: the header, at least 4 record bytes, an even length.
  static size_t blockSize(size_t size) { return (kHeader + std::max<size_t>(size, 4) + 1) & ~size_t{1}; }

  uint8_t* block(EntityId id) const { return chunks_[id >> kUnitBits].get() + (size_t{id & kUnitMask} << 1); }
  // The block holding the record's bytes; null for an id that is not live.
  uint8_t* contents(EntityId id) const {
    uint8_t* b = block(id);
    const uint16_t w = word(b);
    if (!(w & kLive)) return nullptr;
    return (w & kMoved) ? block(load32(b + kHeader)) : b;
  }
  EntityId take(size_t size);
  void give(EntityId id, size_t size);

  std::vector<std::unique_ptr<uint8_t[], ChunkFree>> chunks_;
  std::vector<std::unique_ptr<uint8_t[], ChunkFree>> prepared_;  // touched, taken before new ones
  size_t chunkUsed_ = kChunk;
  std::vector<std::vector<EntityId>> freeBlocks_;  // by block size in 2-byte units
  size_t live_ = 0, recordBytes_ = 0, limit_ = kUnlimited;
};

struct BlockDefinition {
  std::string name;
  Point2 base;
  EntityId head = kNoEntity;  // the members, in block order
  bool erased = false;
};

// The last operation as undo will see it (kind numbers of the undo table; 0 = none).
struct OperationRecord {
  int kind = 0;
  int suspended = 0;  // while above 0, creations do not record their kind
};

struct Drawing {
  EntityArena arena;
  EntityId head = kNoEntity;
  EntityId boundary = kNoEntity;

  // Working pointers shared by the walks and the editing code.
  EntityId walkPrevious = kNoEntity;
  EntityId firstSelected = kNoEntity;
  EntityId highlighted = kNoEntity;
  EntityId snapEntity = kNoEntity;
  EntityId lastPicked = kNoEntity;
  // The entity the script's entity statements and functions work on, and the record before it in the
  // list as the last step found it (a hint: checked before use).
  EntityId current = kNoEntity;
  EntityId currentPrevious = kNoEntity;
  int nextInsertBlock = -1;

  std::vector<BlockDefinition> blocks;
  double selectionCount = 0;

  // Index generator.
  float runningIndex = 0;
  float indexStep = 1;
  bool autoAdvance = true;  // off only while drawing code creates entities

  OperationRecord operation;
  bool drawOnlyActive = false;  // set by beginCreation in draw-only mode
  EntityId drawOnlyHead = kNoEntity;
  std::string fileName = "NONAME.VKD";

  // Row offsets of the PCX images of bitmap references (entry r = file offset of row r), beside the
  // records because the file holds no such link; freeEntity releases them.
  std::unordered_map<EntityId, std::vector<uint32_t>> pcxRowIndex;

  // The 3D reference point of the `3d` statements and its projection, which becomes the input's
  // current point.
  bool has3DReference = false;
  Vertex3 reference3D;
  Point2 projectedReference;
  // Points delivered to input requests so far, as `info gdb` reports them.
  double pointsDelivered = 0;

  // Reused by the polyline creation, so that creating many entities allocates nothing per entity.
  PolylineFields polylineFields;
  std::vector<uint8_t> recordBuffer;
  std::vector<Point2> pointBuffer;  // the vertices of a copy on their way to the creation

  Drawing() = default;
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  std::span<const uint8_t> bytes(EntityId id) const { return arena.bytes(id); }
  std::span<uint8_t> bytes(EntityId id) { return arena.bytes(id); }
  EntityId next(EntityId id) const { return arena.next(id); }
  bool isErased(EntityId id) const { return (arena.type(id) & 0x08) != 0; }
};

// Layer table word of layer l (0..255) and its fields.
uint32_t layerWord(const SysVars& sv, int layer);
inline int layerColour(uint32_t w) { return static_cast<int>(w & 0xFF); }
inline int layerWidth(uint32_t w) { return static_cast<int>((w >> 8) & 0xFF); }
inline int layerLineType(uint32_t w) { return static_cast<int>((w >> 16) & 0x07); }
constexpr uint32_t kLayerOff = 0x80000000u;
constexpr uint32_t kLayerLocked = 0x40000000u;
constexpr uint32_t kLayerZoomHidden = 0x10000000u;
inline bool layerInvisible(uint32_t w) { return (w & (kLayerOff | kLayerZoomHidden)) != 0; }

// Allocates a record and copies the bytes in; sets the out-of-memory flag (system variable 2) on failure
// and clears it on success. The record is not linked.
EntityId allocateEntity(Drawing& d, SysVars& sv, std::span<const uint8_t> record);
// Links a record in front of the main list.
void pushHead(Drawing& d, EntityId id);
// Releases a record; clears the working pointers that name it.
void freeEntity(Drawing& d, EntityId id);
// Removes the record from the main list (using walkPrevious when it is not the head) and frees it, or
// appends it to the block's list when a block is given (tail = that list's last record, updated).
void unlinkEntity(Drawing& d, EntityId id, BlockDefinition* target = nullptr, EntityId* tail = nullptr);
// Removes a record from the main list by searching its predecessor.
void unlinkFromList(Drawing& d, EntityId id);
void removeHead(Drawing& d);
void freeList(Drawing& d, EntityId& head);

// The running index as NextIndex hands it out (advances when automatic advance is on).
float nextIndex(Drawing& d, const SysVars& sv);

// True when the main list holds no live (not erased) entity.
bool drawingEmpty(const Drawing& d);

// Empties the drawing: every record, every block, the pointers; the file name is kept.
void clearDrawing(Drawing& d);

}  // namespace vk
