#include "drawing/store.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "script/sysvars.h"

namespace vk {

EntityArena::EntityArena() : freeBlocks_(kMaxRecord + 1) {}

void EntityArena::ChunkFree::operator()(uint8_t* p) const { std::free(p); }

namespace {

uint8_t* newChunk(size_t size) {
  void* p = std::aligned_alloc(size, size);
  if (p == nullptr) return nullptr;
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without it the chunk is ordinary pages
  return static_cast<uint8_t*>(p);
}

}  // namespace

uint8_t* EntityArena::take(size_t size) {
  auto& reuse = freeBlocks_[size];
  if (!reuse.empty()) {
    uint8_t* p = reuse.back();
    reuse.pop_back();
    return p;
  }
  if (chunkUsed_ + size > kByteChunk) {
    std::unique_ptr<uint8_t[], ChunkFree> chunk(newChunk(kByteChunk));
    if (!chunk) return nullptr;
    chunks_.push_back(std::move(chunk));
    chunkUsed_ = 0;
  }
  uint8_t* p = chunks_.back().get() + chunkUsed_;
  chunkUsed_ += size;
  return p;
}

void EntityArena::give(uint8_t* data, size_t size) {
  try {
    freeBlocks_[size].push_back(data);
  } catch (const std::bad_alloc&) {
    // The block is lost for reuse until the arena is cleared; nothing else depends on it.
  }
}

EntityId EntityArena::allocate(size_t size) {
  if (size == 0 || size > kMaxRecord) return kNoEntity;
  if (limit_ != kUnlimited && recordBytes_ + size > limit_) return kNoEntity;
  EntityId id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
  } else {
    if (slotsUsed_ >= 0xFFFFFFFFu) return kNoEntity;
    if ((slotsUsed_ >> 16) >= slots_.size()) {
      std::unique_ptr<Slot[]> chunk(new (std::nothrow) Slot[kSlotChunk]);
      if (!chunk) return kNoEntity;
      try {
        slots_.push_back(std::move(chunk));
      } catch (const std::bad_alloc&) {
        return kNoEntity;
      }
    }
    id = slotsUsed_;
  }
  uint8_t* data = take(size);
  if (!data) return kNoEntity;
  if (!freeIds_.empty() && freeIds_.back() == id) {
    freeIds_.pop_back();
  } else {
    ++slotsUsed_;
  }
  Slot& s = slot(id);
  s.data = data;
  s.size = static_cast<uint16_t>(size);
  s.next = kNoEntity;
  s.live = 1;
  ++live_;
  recordBytes_ += size;
  return id;
}

bool EntityArena::resize(EntityId id, size_t size) {
  Slot& s = slot(id);
  if (size == s.size) return true;
  if (size == 0 || size > kMaxRecord) return false;
  if (limit_ != kUnlimited && recordBytes_ - s.size + size > limit_) return false;
  uint8_t* data = take(size);
  if (!data) return false;
  std::memcpy(data, s.data, std::min<size_t>(size, s.size));
  give(s.data, s.size);
  recordBytes_ = recordBytes_ - s.size + size;
  s.data = data;
  s.size = static_cast<uint16_t>(size);
  return true;
}

void EntityArena::release(EntityId id) {
  Slot& s = slot(id);
  if (!s.live) return;
  give(s.data, s.size);
  recordBytes_ -= s.size;
  --live_;
  s = Slot{};
  try {
    freeIds_.push_back(id);
  } catch (const std::bad_alloc&) {
  }
}

size_t EntityArena::footprint() const {
  size_t n = chunks_.size() * kByteChunk + slots_.size() * kSlotChunk * sizeof(Slot);
  return n + freeIds_.capacity() * sizeof(EntityId);
}

void EntityArena::clear() {
  slots_.clear();
  slotsUsed_ = 1;
  freeIds_.clear();
  chunks_.clear();
  chunkUsed_ = kByteChunk;
  for (auto& f : freeBlocks_) std::vector<uint8_t*>().swap(f);
  live_ = 0;
  recordBytes_ = 0;
}

uint32_t layerWord(const SysVars& sv, int layer) {
  return static_cast<uint32_t>(sv.i(444 + (layer & 0xFF)));
}

EntityId allocateEntity(Drawing& d, SysVars& sv, std::span<const uint8_t> record) {
  EntityId id = d.arena.allocate(record.size());
  sv.setSw(2, id == kNoEntity);
  if (id != kNoEntity) std::memcpy(d.arena.bytes(id).data(), record.data(), record.size());
  return id;
}

void pushHead(Drawing& d, EntityId id) {
  d.arena.setNext(id, d.head);
  d.head = id;
}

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
  if (tail && *tail != kNoEntity) {
    d.arena.setNext(*tail, id);
  } else {
    target->head = id;
  }
  if (tail) *tail = id;
}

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
  uint32_t settings = static_cast<uint32_t>(sv.i(381));
  if (settings & 0x100) {
    if (d.autoAdvance) d.runningIndex += d.indexStep;
    return d.runningIndex;
  }
  // Negated as an integer: the default index 0 is +0, not -0.
  return static_cast<float>(-static_cast<int>(settings & 0xFF));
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
