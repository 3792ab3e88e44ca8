/*
 * Stores variable-length records in 2 MiB chunks and keeps the linked lists a drawing builds from
 * them. An id encodes the chunk and offset of a record's home block, so it stays the same when a
 * new length sends the bytes to a second block, which the home block then points to. Freed blocks
 * go to lists by size, and take() reuses them before it cuts new space, so an id can come to name
 * another record. For that reason freeEntity clears the working pointers to a record before
 * releasing it, and the list functions read its link first.
 */
#include "drawing/store.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "state/sysvars.h"

namespace vk {

// One list for each block size in 2-byte units: the largest record, 4116 bytes, needs a 4122-byte
// block, so index 2061 must exist.
EntityArena::EntityArena() : freeBlocks_(blockSize(kMaxRecord) / 2 + 1) {}

void EntityArena::ChunkFree::operator()(uint8_t* p) const { std::free(p); }

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kPrepareThreads = 8;

uint8_t* newChunk(size_t size) {
  // A huge page needs its own alignment, so the chunk is aligned to its size.
  void* p = std::aligned_alloc(size, size);
  if (p == nullptr) return nullptr;
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without it the chunk is ordinary pages
  return static_cast<uint8_t*>(p);
}

}  // namespace

// A block for a record of `size` bytes, its header not yet written; kNoEntity when memory is exhausted.
EntityId EntityArena::take(size_t size) {
  const size_t n = blockSize(size);
  auto& reuse = freeBlocks_[n / 2];
  if (!reuse.empty()) {
    const EntityId id = reuse.back();
    reuse.pop_back();
    return id;
  }
  // A block lies within one chunk, so what is left at the end is abandoned when the record does
  // not fit. The initial chunkUsed_ of kChunk sends the first call here.
  if (chunkUsed_ + n > kChunk) {
    if (chunks_.size() >= kMaxChunks) return kNoEntity;
    std::unique_ptr<uint8_t[], ChunkFree> chunk;
    if (!prepared_.empty()) {
      chunk = std::move(prepared_.back());
      prepared_.pop_back();
    } else {
      chunk.reset(newChunk(kChunk));
    }
    if (!chunk) return kNoEntity;
    try {
      chunks_.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
      return kNoEntity;
    }
    // The first unit of the first chunk would be id 0, which names no record.
    chunkUsed_ = chunks_.size() == 1 ? 2 : 0;
  }
  // Byte offset 10 in chunk 1 gives (1 << 20) | 5 = 1048581. Offsets are even because blockSize
  // rounds up.
  const EntityId id = static_cast<EntityId>(((chunks_.size() - 1) << kUnitBits) | (chunkUsed_ >> 1));
  chunkUsed_ += n;
  return id;
}

// Clearing the word drops kLive, so contents() returns null for this id until the block is reused.
// The size must be the block's own length, or the block lands in the wrong list.
void EntityArena::give(EntityId id, size_t size) {
  uint8_t* b = block(id);
  store32(b, kNoEntity);
  setWord(b, 0);
  try {
    freeBlocks_[blockSize(size) / 2].push_back(id);
  } catch (const std::bad_alloc&) {
    // The block is lost for reuse until the arena is cleared; nothing else depends on it.
  }
}

EntityId EntityArena::allocate(size_t size) {
  if (size == 0 || size > kMaxRecord) return kNoEntity;
  if (limit_ != kUnlimited && recordBytes_ + size > limit_) return kNoEntity;
  const EntityId id = take(size);
  if (id == kNoEntity) return kNoEntity;
  uint8_t* b = block(id);
  store32(b, kNoEntity);
  setWord(b, static_cast<uint16_t>(size | kLive));
  ++live_;
  recordBytes_ += size;
  return id;
}

// The id must be live. The home block keeps its own size after a move: a 20-byte record grown to
// 50 has 20 in the home word and 50 in the moved block, and release() needs both to return each
// block to its list.
bool EntityArena::resize(EntityId id, size_t size) {
  uint8_t* home = block(id);
  const uint16_t w = word(home);
  uint8_t* old = contents(id);
  const size_t oldSize = word(old) & kSizeMask;
  if (size == oldSize) return true;
  if (size == 0 || size > kMaxRecord) return false;
  if (limit_ != kUnlimited && recordBytes_ - oldSize + size > limit_) return false;
  const EntityId moved = take(size);
  if (moved == kNoEntity) return false;
  uint8_t* fresh = block(moved);
  // Blocks may come from a chunk added just now; nothing above points into chunks_'s storage.
  store32(fresh, kNoEntity);
  setWord(fresh, static_cast<uint16_t>(size | kLive));
  // The copy comes first: on a first move old is the home block, and the id stored below
  // overwrites its first four record bytes.
  std::memcpy(fresh + kHeader, old + kHeader, std::min(size, oldSize));
  if (w & kMoved) give(load32(home + kHeader), oldSize);
  else setWord(home, static_cast<uint16_t>(w | kMoved));
  store32(home + kHeader, moved);
  recordBytes_ = recordBytes_ - oldSize + size;
  return true;
}

void EntityArena::release(EntityId id) {
  uint8_t* home = block(id);
  const uint16_t w = word(home);
  if (!(w & kLive)) return;
  const uint8_t* b = contents(id);
  recordBytes_ -= word(b) & kSizeMask;
  --live_;
  if (w & kMoved) give(load32(home + kHeader), word(b) & kSizeMask);
  give(id, w & kSizeMask);
}

void EntityArena::prepare(size_t bytes) {
  const size_t room = kChunk - std::min(chunkUsed_, kChunk);
  if (bytes <= room) return;
  // Rounds up to whole chunks: with 0.5 MiB left in the current chunk, 5 MiB asks for 3.
  const size_t wanted = (bytes - room + kChunk - 1) / kChunk;
  const size_t limit = kMaxChunks - std::min(kMaxChunks, chunks_.size());
  const size_t count = std::min(wanted, limit);
  if (count <= prepared_.size()) return;
  std::vector<uint8_t*> fresh;
  try {
    while (prepared_.size() + fresh.size() < count) {
      uint8_t* c = newChunk(kChunk);
      if (c == nullptr) break;
      fresh.push_back(c);
    }
    // With the room reserved here, the emplace_back calls at the end cannot throw and lose the raw
    // pointers.
    prepared_.reserve(prepared_.size() + fresh.size());
  } catch (const std::bad_alloc&) {
    for (uint8_t* c : fresh) std::free(c);
    return;
  }
  // One write a page brings it in; the threads share the chunks.
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kPrepareThreads);
  // Thread t takes chunks t, t + threads and so on: with 10 chunks and 8 threads, thread 0 touches
  // 0 and 8.
  auto touch = [&fresh, threads](size_t t) {
    for (size_t k = t; k < fresh.size(); k += threads)
      for (size_t off = 0; off < kChunk; off += kPage) fresh[k][off] = 0;
  };
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads && t < fresh.size(); ++t) {
    try {
      workers.emplace_back(touch, t);
    } catch (const std::system_error&) {
      touch(t);
    }
  }
  touch(0);
  for (std::thread& w : workers) w.join();
  for (uint8_t* c : fresh) prepared_.emplace_back(c);
}

size_t EntityArena::footprint() const {
  size_t n = (chunks_.size() + prepared_.size()) * kChunk + chunks_.capacity() * sizeof(chunks_[0]);
  for (const auto& f : freeBlocks_) n += f.capacity() * sizeof(EntityId);
  return n;
}

void EntityArena::clear() {
  chunks_.clear();
  prepared_.clear();
  chunkUsed_ = kChunk;
  // Swapping releases the lists' storage, which clear() on each would keep.
  for (auto& f : freeBlocks_) std::vector<EntityId>().swap(f);
  live_ = 0;
  recordBytes_ = 0;
}

uint32_t layerWord(const SysVars& sv, int layer) {
  return static_cast<uint32_t>(sv.i(Int::LayerFirst + (layer & 0xFF)));
}

EntityId allocateEntity(Drawing& d, SysVars& sv, std::span<const uint8_t> record) {
  EntityId id = d.arena.allocate(record.size());
  sv.setSw(Sw::OutOfMemory, id == kNoEntity);
  if (id != kNoEntity) std::memcpy(d.arena.bytes(id).data(), record.data(), record.size());
  return id;
}

void pushHead(Drawing& d, EntityId id) {
  d.arena.setNext(id, d.head);
  d.head = id;
}

// The caller takes the record out of its list and corrects head, boundary and walkPrevious; none
// of them is adjusted here.
void freeEntity(Drawing& d, EntityId id) {
  if (id == kNoEntity) return;
  if (d.highlighted == id) d.highlighted = kNoEntity;
  if (d.snapEntity == id) d.snapEntity = kNoEntity;
  if (d.lastPicked == id) d.lastPicked = kNoEntity;
  if (d.current == id) d.current = kNoEntity;
  if (d.currentPrevious == id) d.currentPrevious = kNoEntity;
  if (d.firstSelected == id) d.firstSelected = kNoEntity;
  d.pcxRowIndex.erase(id);
  d.arena.release(id);
}

// Unless id is the head, walkPrevious must be its direct predecessor. A record handed to a block
// keeps its id, so the other working pointers to it stay as they are.
void unlinkEntity(Drawing& d, EntityId id, BlockDefinition* target, EntityId* tail) {
  EntityId after = d.arena.next(id);
  if (d.head == id) {
    d.head = after;
  } else if (d.walkPrevious != kNoEntity) {
    d.arena.setNext(d.walkPrevious, after);
  }
  if (d.boundary == id) d.boundary = after;
  if (!target) {
    freeEntity(d, id);
    return;
  }
  d.arena.setNext(id, kNoEntity);
  // Without a known tail the record becomes the block's head, which suits only the first member.
  if (tail && *tail != kNoEntity) {
    d.arena.setNext(*tail, id);
  } else {
    target->head = id;
  }
  if (tail) *tail = id;
}

// The record must be in the main list. The search is linear, and the caller's walkPrevious is put
// back unless it named the removed record.
void unlinkFromList(Drawing& d, EntityId id) {
  EntityId prev = kNoEntity;
  for (EntityId e = d.head; e != kNoEntity && e != id; e = d.arena.next(e)) prev = e;
  EntityId saved = d.walkPrevious;
  d.walkPrevious = prev;
  unlinkEntity(d, id);
  d.walkPrevious = saved == id ? prev : saved;
}

void removeHead(Drawing& d) {
  if (d.head == kNoEntity) return;
  EntityId h = d.head;
  d.head = d.arena.next(h);
  if (d.boundary == h) d.boundary = d.head;
  freeEntity(d, h);
}

void freeList(Drawing& d, EntityId& head) {
  while (head != kNoEntity) {
    EntityId n = d.arena.next(head);
    freeEntity(d, head);
    head = n;
  }
}

float nextIndex(Drawing& d, const SysVars& sv) {
  uint32_t settings = static_cast<uint32_t>(sv.i(Int::IndexSettings));
  // With the bit set, the step is added before the value is returned: from 0 with step 1 the first
  // index is 1. Otherwise the low byte is negated, so 7 gives -7.
  if (settings & 0x100) {
    if (d.autoAdvance) d.runningIndex += d.indexStep;
    return d.runningIndex;
  }
  // Negated as an integer: the default index 0 is +0, not -0.
  return static_cast<float>(-static_cast<int>(settings & 0xFF));
}

bool drawingEmpty(const Drawing& d) {
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if (!d.isErased(e)) return false;
  return true;
}

void clearDrawing(Drawing& d) {
  std::string name = d.fileName;
  d.arena.clear();
  d.pcxRowIndex.clear();
  d.head = d.boundary = kNoEntity;
  d.walkPrevious = d.firstSelected = d.highlighted = d.snapEntity = d.lastPicked = d.current = kNoEntity;
  d.currentPrevious = kNoEntity;
  d.nextInsertBlock = -1;
  d.blocks.clear();
  d.selectionCount = 0;
  d.drawOnlyActive = false;
  d.drawOnlyHead = kNoEntity;
  d.fileName = name;
}

}  // namespace vk
