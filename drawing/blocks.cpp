#include "drawing/blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/selection.h"
#include "drawing/store_ops.h"
#include "drawing/undo.h"
#include "state/messages.h"
#include "state/prompter.h"
#include "state/sysvars.h"

namespace vk {

namespace {

// The class is the type byte without its lower four bits: a type of 0x53 belongs to class 5.
int classOf(const Drawing& d, EntityId e) { return d.arena.type(e) >> 4; }
bool isLive(const Drawing& d, int b) { return b >= 0 && static_cast<size_t>(b) < d.blocks.size() && !d.blocks[size_t(b)].erased; }

void markChanged(SysVars& sv) {
  sv.setDrawingModified(true);
  sv.setSw(Sw::BlockListChanged, true);
}

// Calls fn(id) for every record of the main list, of every block's list and of the members a pending
// undo of a redefinition would give back: a save orders the list without ending that undo, and members
// left with the old numbering would come back inserting whichever block took their slot.
template <class Fn>
void forEveryRecord(const Drawing& d, const UndoState& undo, Fn&& fn) {
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) fn(e);
  for (const BlockDefinition& b : d.blocks)
    for (EntityId e = b.head; e != kNoEntity; e = d.next(e)) fn(e);
  if (undo.block.redefined)
    for (EntityId e = undo.block.previousHead; e != kNoEntity; e = d.next(e)) fn(e);
}

// ---- selection -----------------------------------------------------------------------------------------

bool isSelectedLive(const Drawing& d, EntityId e) {
  const uint8_t t = d.arena.type(e);
  return (t & kEntitySelected) != 0 && (t & kEntityErased) == 0;
}

void unselect(Drawing& d, EntityId e) {
  d.arena.setType(e, static_cast<uint8_t>(d.arena.type(e) & ~kEntitySelected));
}

// A selected insert that uses the block being defined would make the block contain itself.
bool selectionUses(const Drawing& d, std::string_view name) {
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (!isSelectedLive(d, e) || classOf(d, e) != kClassInsert) continue;
    const int b = insertBlockIndex(d, e);
    if (b >= 0 && blockUses(d, name, b)) return true;
  }
  return false;
}

// A record moved into a block is no longer one the working pointers of the main list may name.
void forgetMoved(Drawing& d, EntityId e) {
  // These pointers are cleared, not moved on to a neighbour, so whatever reads them next has to
  // cope with kNoEntity.
  for (EntityId* p : {&d.firstSelected, &d.highlighted, &d.snapEntity, &d.lastPicked, &d.current})
    if (*p == e) *p = kNoEntity;
}

bool staysInDrawing(int cls) {
  return cls == static_cast<int>(EntityClass::Vkdref) || cls == static_cast<int>(EntityClass::Bmref);
}

// One pass of `block` over the main list: the selected attribute definitions (atrdefs) or all other
// selected entities, erased from the screen and appended to the block in list order.
void moveSelected(const DrawingContext& ctx, int block, EntityId& tail, bool atrdefs) {
  Drawing& d = ctx.drawing;
  EntityId previous = kNoEntity;
  for (EntityId e = d.head; e != kNoEntity;) {
    const EntityId after = d.next(e);
    const int cls = classOf(d, e);
    if (!isSelectedLive(d, e) || (cls == kClassAtrdef) != atrdefs) {
      previous = e;
    } else if (staysInDrawing(cls)) {
      unselect(d, e);
      ctx.display.draw(e, false);
      previous = e;
    } else {
      ctx.display.draw(e, true);
      unselect(d, e);
      d.walkPrevious = previous;
      unlinkEntity(d, e, &d.blocks[static_cast<size_t>(block)], &tail);
      forgetMoved(d, e);
    }
    e = after;
  }
  d.walkPrevious = kNoEntity;
}

// A new empty definition at the head of the block list; returns its index (0).
int newBlockAtHead(Drawing& d, UndoState& undo) {
  d.blocks.emplace_back();
  std::vector<size_t> order(d.blocks.size());
  order[0] = d.blocks.size() - 1;
  std::iota(order.begin() + 1, order.end(), size_t{0});
  renumberBlocks(d, undo, order);
  return 0;
}

// ---- ordering and purge --------------------------------------------------------------------------------

// The live definitions in nested-first order: a walk of the nesting from each root in list order that
// places a definition once the definitions it inserts (in member order, each the first time it is met)
// are placed. Without circles this is exactly where moving every inserted definition that stands after
// its user to just before it ends. An insert of a definition the walk is still inside of closes a circle,
// which only a damaged list has and which no order can put used-first; the walk passes over it, so every
// definition still stands after each one it inserts that does not lead back to it, and the cost stays
// linear in the definitions and their members.
void orderByWalk(const Drawing& d, std::vector<size_t>& live) {
  enum : char { kNotMet, kInside, kPlaced };
  std::vector<char> state(d.blocks.size(), kNotMet);
  std::vector<size_t> placed;
  placed.reserve(live.size());
  struct Frame {
    size_t block;
    EntityId next;  // the member to look at next
  };
  std::vector<Frame> stack;
  for (size_t root : live) {
    if (state[root] != kNotMet) continue;
    state[root] = kInside;
    stack.push_back({root, d.blocks[root].head});
    while (!stack.empty()) {
      Frame& f = stack.back();
      int r = -1;
      while (f.next != kNoEntity && r < 0) {
        const EntityId e = f.next;
        f.next = d.next(e);
        if (classOf(d, e) != kClassInsert) continue;
        const int b = insertBlockIndex(d, e);
        if (b >= 0 && state[static_cast<size_t>(b)] == kNotMet) r = b;
      }
      if (r < 0) {
        state[f.block] = kPlaced;
        placed.push_back(f.block);
        stack.pop_back();
      } else {
        state[static_cast<size_t>(r)] = kInside;
        stack.push_back({static_cast<size_t>(r), d.blocks[static_cast<size_t>(r)].head});
      }
    }
  }
  live = std::move(placed);
}

// The definitions an insert of the main list links to. Records still marked erased count too, so that
// no link is left to a freed definition.
std::vector<char> mainListUses(const Drawing& d) {
  std::vector<char> used(d.blocks.size(), 0);
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (classOf(d, e) != kClassInsert) continue;
    // The stored link is read directly and only checked against the list size, which makes the
    // result an index table that is valid until the next reordering.
    const uint32_t link = ConstInsertView(d.bytes(e)).blockLink();
    if (link < used.size()) used[link] = 1;
  }
  return used;
}

// Works out which definitions purge removes and in which order, without freeing any: the result of
// passes over the list until one removes nothing, each pass freeing in list order every candidate that
// no main-list insert uses and no later live definition uses (reaching, through live definitions, one
// of its name). A pass is not walked in full: a candidate is looked at again only when a removal may
// have changed its answer.
//
// A removal changes the answer only for definitions before it: one after it that it helped keep would
// have had a keeper after both, which would have kept it too. So a definition woken by a removal is
// next looked at in the following pass, as the full walk would, and each pass is a sorted list.
// A candidate that a later definition inserts directly stays until its last such user goes (counted
// in usersAfter_); in a list ordered nested-first that is every user, so a chain of N goes in N passes
// of one removal each at constant cost. A candidate kept only through a longer path (which in a list
// nesting blocks in a circle no order can avoid), or sharing its name with another definition, is woken
// only when the keeper found for it goes: the search stops at the first definition after it, so the
// others on the path stand before it and that keeper keeps them as well.
class PurgeSchedule {
 public:
  PurgeSchedule(const Drawing& d, std::optional<std::string_view> name)
      : n_(d.blocks.size()), live_(n_), candidate_(n_), used_(mainListUses(d)), shared_(n_, 0),
        usersAfter_(n_, 0), seen_(n_, 0), keeps_(n_) {
    std::unordered_map<std::string_view, size_t> named;
    for (size_t i = 0; i < n_; ++i) {
      const BlockDefinition& b = d.blocks[i];
      live_[i] = !b.erased;
      candidate_[i] = live_[i] && (!name || b.name == *name);
      if (!live_[i]) continue;
      const auto [at, fresh] = named.try_emplace(b.name, i);
      if (!fresh) shared_[i] = shared_[at->second] = 1;
    }
    if (named.size() < static_cast<size_t>(std::count(live_.begin(), live_.end(), 1))) groupNames(d);
    linkUses(d);
  }

  std::vector<int> run() {
    std::vector<int> removed;
    std::vector<size_t> pass;
    for (size_t q = 0; q < n_; ++q)
      if (candidate_[q]) pass.push_back(q);
    while (!pass.empty()) {
      for (size_t q : pass) {
        if (!live_[q] || kept(q)) continue;
        remove(q);
        removed.push_back(static_cast<int>(q));
      }
      std::sort(woken_.begin(), woken_.end());
      woken_.erase(std::unique(woken_.begin(), woken_.end()), woken_.end());
      pass.swap(woken_);
      woken_.clear();
    }
    return removed;
  }

 private:
  // Definitions of one name: the members of each group in list order.
  void groupNames(const Drawing& d) {
    std::unordered_map<std::string_view, uint32_t> group;
    groupOf_.assign(n_, 0);
    for (size_t i = 0; i < n_; ++i) {
      if (!shared_[i]) continue;
      const auto [at, fresh] = group.try_emplace(d.blocks[i].name, static_cast<uint32_t>(groups_.size()));
      if (fresh) groups_.emplace_back();
      groupOf_[i] = at->second;
      groups_[at->second].push_back(i);
    }
  }

  // The users of each live definition (one entry per insert record, erased ones too), and the count of
  // users standing after it.
  void linkUses(const Drawing& d) {
    std::vector<std::pair<uint32_t, uint32_t>> edges;  // user, used
    for (size_t p = 0; p < n_; ++p) {
      if (!live_[p]) continue;
      for (EntityId e = d.blocks[p].head; e != kNoEntity; e = d.next(e)) {
        if (classOf(d, e) != kClassInsert) continue;
        const int t = insertBlockIndex(d, e);
        if (t < 0) continue;
        edges.emplace_back(static_cast<uint32_t>(p), static_cast<uint32_t>(t));
        if (p > static_cast<size_t>(t)) ++usersAfter_[static_cast<size_t>(t)];
      }
    }
    usesStart_.assign(n_ + 1, 0);
    usersStart_.assign(n_ + 1, 0);
    for (const auto& [p, t] : edges) {
      ++usesStart_[p + 1];
      ++usersStart_[t + 1];
    }
    for (size_t i = 0; i < n_; ++i) {
      usesStart_[i + 1] += usesStart_[i];
      usersStart_[i + 1] += usersStart_[i];
    }
    uses_.resize(edges.size());
    users_.resize(edges.size());
    std::vector<uint32_t> usesAt(usesStart_.begin(), usesStart_.end() - 1);
    std::vector<uint32_t> usersAt(usersStart_.begin(), usersStart_.end() - 1);
    for (const auto& [p, t] : edges) {
      uses_[usesAt[p]++] = t;
      users_[usersAt[t]++] = p;
    }
  }

  // Whether q, looked at now, stays: a main-list insert uses it, or a live definition after it reaches
  // one of its name through live definitions.
  bool kept(size_t q) {
    if (used_[q]) return true;
    if (!shared_[q] && usersAfter_[q] > 0) return true;
    return keptThroughPath(q);
  }

  // Back from the live definitions of q's name over their live users, looking for one after q, which
  // notes that it keeps q.
  bool keptThroughPath(size_t q) {
    ++stamp_;
    pending_.clear();
    auto meet = [&](size_t b) {
      if (!live_[b] || seen_[b] == stamp_) return false;
      seen_[b] = stamp_;
      pending_.push_back(b);
      if (b <= q) return false;
      keeps_[b].push_back(static_cast<uint32_t>(q));
      return true;
    };
    if (shared_[q]) {
      for (size_t b : groups_[groupOf_[q]])
        if (meet(b)) return true;
    } else {
      meet(q);
    }
    while (!pending_.empty()) {
      const size_t b = pending_.back();
      pending_.pop_back();
      for (uint32_t i = usersStart_[b]; i < usersStart_[b + 1]; ++i)
        if (meet(users_[i])) return true;
    }
    return false;
  }

  void remove(size_t q) {
    live_[q] = 0;
    for (uint32_t i = usesStart_[q]; i < usesStart_[q + 1]; ++i) {
      const size_t t = uses_[i];
      if (t < q && --usersAfter_[t] == 0 && !shared_[t]) wake(t);
    }
    for (uint32_t t : keeps_[q]) wake(t);
    std::vector<uint32_t>().swap(keeps_[q]);
  }

  void wake(size_t t) {
    if (candidate_[t] && !used_[t]) woken_.push_back(t);
  }

  size_t n_;
  std::vector<char> live_, candidate_;
  const std::vector<char> used_;
  std::vector<char> shared_;
  std::vector<uint32_t> groupOf_;
  std::vector<std::vector<size_t>> groups_;
  std::vector<uint32_t> usersAfter_;
  std::vector<uint32_t> usesStart_, uses_, usersStart_, users_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
  std::vector<std::vector<uint32_t>> keeps_;  // the candidates each definition was found keeping
  std::vector<size_t> pending_, woken_;
};

// ---- inserts -------------------------------------------------------------------------------------------

// Where attribute definition `def` of a block with base point `base` puts its value.
Point2 attributePlacement(Point2 def, Point2 base, double xScale, double yScale, double angle, Point2 at) {
  const double dx = xScale * (def.x - base.x), dy = yScale * (def.y - base.y);
  const double r = std::sqrt(dx * dx + dy * dy);
  const double a = angle + std::atan2(dy, dx);
  return {at.x + r * std::cos(a), at.y + r * std::sin(a)};
}

// The attributes of a new insert: one for each leading attribute definition of the block (at most 16),
// a variable one carrying string variable k$.
std::vector<InsertAttribute> insertAttributes(const Drawing& d, std::span<const std::string> values,
                                             const BlockDefinition& def, const InsertFields& f) {
  std::vector<InsertAttribute> out;
  for (EntityId e = def.head; e != kNoEntity && out.size() < kMaxInsertAttributes; e = d.next(e)) {
    const ConstAtrdefView a(d.bytes(e));
    if (!a.is(EntityClass::Atrdef)) break;
    InsertAttribute attr;
    attr.position = attributePlacement(a.alignmentPoint(), def.base, f.xScale, f.yScale, f.rotation, f.insertionPoint);
    if (a.isVariable() && out.size() < values.size()) attr.value = values[out.size()];
    out.push_back(std::move(attr));
  }
  return out;
}

size_t valueBlockSize(const std::vector<InsertAttribute>& attributes) {
  size_t n = 0;
  // Each value takes one length byte plus its text, so values of 3 and 5 bytes need 10.
  for (const InsertAttribute& a : attributes) n += 1 + a.value.size();
  return n;
}

}  // namespace

int findBlock(const Drawing& d, std::string_view name) {
  for (size_t i = 0; i < d.blocks.size(); ++i)
    if (!d.blocks[i].erased && d.blocks[i].name == name) return static_cast<int>(i);
  return -1;
}

// Walks the nested definitions with a stack instead of recursion. A definition is marked seen when
// it is pushed, so one inserted many times is scanned once and a circular nesting still ends.
bool blockUses(const Drawing& d, std::string_view name, int block) {
  if (!isLive(d, block)) return false;
  std::vector<char> seen(d.blocks.size(), 0);
  std::vector<size_t> pending{static_cast<size_t>(block)};
  seen[static_cast<size_t>(block)] = 1;
  while (!pending.empty()) {
    const BlockDefinition& def = d.blocks[pending.back()];
    pending.pop_back();
    if (def.name == name) return true;
    for (EntityId e = def.head; e != kNoEntity; e = d.next(e)) {
      if (classOf(d, e) != kClassInsert) continue;
      const int r = insertBlockIndex(d, e);
      if (r < 0 || seen[static_cast<size_t>(r)]) continue;
      seen[static_cast<size_t>(r)] = 1;
      pending.push_back(static_cast<size_t>(r));
    }
  }
  return false;
}

bool renumberBlocks(Drawing& d, UndoState& undo, const std::vector<size_t>& order) {
  const size_t n = d.blocks.size();
  if (order.size() != n) return false;
  std::vector<uint32_t> newIndex(n, UINT32_MAX);
  for (size_t i = 0; i < n; ++i) {
    if (order[i] >= n || newIndex[order[i]] != UINT32_MAX) return false;
    newIndex[order[i]] = static_cast<uint32_t>(i);
  }
  bool identity = true;
  for (size_t i = 0; i < n; ++i) identity = identity && newIndex[i] == i;
  if (identity) return true;
  forEveryRecord(d, undo, [&](EntityId e) {
    if (classOf(d, e) != kClassInsert) return;
    const InsertView v(d.bytes(e));
    if (v.blockLink() < n) v.setBlockLink(newIndex[v.blockLink()]);
  });
  for (int* held : {&d.nextInsertBlock, &undo.block.block})
    if (*held >= 0 && static_cast<size_t>(*held) < n) *held = static_cast<int>(newIndex[static_cast<size_t>(*held)]);
  std::vector<BlockDefinition> reordered;
  reordered.reserve(n);
  for (size_t old : order) reordered.push_back(std::move(d.blocks[old]));
  d.blocks = std::move(reordered);
  return true;
}

void orderBlocks(Drawing& d, UndoState& undo) {
  std::vector<size_t> live, erased;
  for (size_t i = 0; i < d.blocks.size(); ++i) (d.blocks[i].erased ? erased : live).push_back(i);
  orderByWalk(d, live);
  live.insert(live.end(), erased.begin(), erased.end());
  renumberBlocks(d, undo, live);
}

// The slot stays in the vector, so the indices of other definitions do not change and a caller may
// free blocks while looping over them. An index that is not live is ignored.
void freeBlock(Drawing& d, int block) {
  if (!isLive(d, block)) return;
  BlockDefinition& def = d.blocks[static_cast<size_t>(block)];
  freeList(d, def.head);
  def.head = kNoEntity;
  def.name.clear();
  def.erased = true;
}

int makeBlock(const DrawingContext& ctx, std::string_view name, Point2 base) {
  Drawing& d = ctx.drawing;
  commitPendingUndo(d, ctx.sv, ctx.undo);
  if (name.empty()) {
    deselect(ctx, false);
    return -1;
  }
  if (selectionUses(d, name)) {
    ctx.prompter.info(kMsgBlockInItself, name);
    deselect(ctx, false);
    return -1;
  }
  int b = findBlock(d, name);
  const bool redefinition = b >= 0;
  if (redefinition) {
    const BlockDefinition& old = d.blocks[static_cast<size_t>(b)];
    ctx.undo.block = {b, true, old.base, old.head};
  } else {
    b = newBlockAtHead(d, ctx.undo);
    ctx.undo.block = {b, false, {}, kNoEntity};
  }
  BlockDefinition& def = d.blocks[static_cast<size_t>(b)];
  def.name = std::string(name);
  def.base = base;
  def.head = kNoEntity;
  EntityId tail = kNoEntity;
  moveSelected(ctx, b, tail, true);
  moveSelected(ctx, b, tail, false);
  d.selectionCount = 0;
  d.firstSelected = kNoEntity;
  recordOperation(d, ctx.sv, kOpBlock);
  ctx.sv.setSw(Sw::BlockListChanged, true);
  if (redefinition) ctx.display.redrawAll();
  return b;
}

EntityId addInsert(const DrawingContext& ctx, const CurrentAttributes& a, std::span<const std::string> values, int block,
                   double xScale, double yScale, double angle, double x, double y) {
  Drawing& d = ctx.drawing;
  SysVars& sv = ctx.sv;
  if (!isLive(d, block)) return kNoEntity;
  InsertFields f;
  f.head = headerFields(a);
  f.xScale = xScale;
  f.yScale = yScale;
  f.rotation = angle;
  f.insertionPoint = {x, y};
  f.attributes = insertAttributes(d, values, d.blocks[static_cast<size_t>(block)], f);
  if (valueBlockSize(f.attributes) >= kInsertValueBlockLimit) {
    sv.setSw(Sw::InsertFailed, true);
    return kNoEntity;
  }
  sv.setSw(Sw::InsertFailed, false);
  std::vector<uint8_t> record = makeEntity(f);
  if (record.empty()) return kNoEntity;
  InsertView(std::span<uint8_t>(record)).setBlockLink(static_cast<uint32_t>(block));
  const EntityId id = allocateEntity(d, sv, record);
  if (id == kNoEntity) return kNoEntity;
  EntityView(d.bytes(id)).setIndex(nextIndex(d, sv));
  pushHead(d, id);
  ctx.display.draw(id, false);
  recordOperation(d, sv, kOpInsert);
  return id;
}

int purgeBlocks(Drawing& d, SysVars& sv, UndoState& undo, std::optional<std::string_view> name) {
  commitPendingUndo(d, sv, undo);
  orderBlocks(d, undo);
  const std::vector<int> removed = purgeOrder(d, name);
  for (int q : removed) freeBlock(d, q);
  if (!removed.empty()) markChanged(sv);
  return static_cast<int>(removed.size());
}

std::vector<int> purgeOrder(const Drawing& d, std::optional<std::string_view> name) {
  return PurgeSchedule(d, name).run();
}

bool renameBlock(Drawing& d, SysVars& sv, std::string_view oldName, std::string_view newName) {
  const int b = findBlock(d, oldName);
  if (b < 0 || newName.empty() || findBlock(d, newName) >= 0) return false;
  // Inserts link to the definition, not to its name, so they all follow.
  d.blocks[static_cast<size_t>(b)].name = std::string(newName);
  markChanged(sv);
  return true;
}

bool setInsertAttribute(Drawing& d, SysVars& sv, EntityId insert, int i, std::string_view value) {
  if (insert == kNoEntity || classOf(d, insert) != kClassInsert) return false;
  const ConstInsertView v(d.bytes(insert));
  const InsertValueTable t = v.valueTable();
  if (i < 1 || i > t.count) return false;
  const size_t total = t.total - v.attributeValue(i - 1).size() + value.size();
  if (total >= kInsertValueBlockLimit) return false;
  const std::vector<uint8_t> record = withAttributeValue(d.bytes(insert), i - 1, value);
  if (record.empty()) return false;
  if (!d.arena.resize(insert, record.size())) {
    sv.setSw(Sw::OutOfMemory, true);
    return false;
  }
  std::memcpy(d.bytes(insert).data(), record.data(), record.size());
  sv.setDrawingModified(true);
  return true;
}

bool setInsertBlock(Drawing& d, SysVars& sv, EntityId insert, std::string_view name) {
  if (insert == kNoEntity || classOf(d, insert) != kClassInsert) return false;
  const int b = findBlock(d, name);
  if (b < 0) return false;
  InsertView(d.bytes(insert)).setBlockLink(static_cast<uint32_t>(b));
  sv.setDrawingModified(true);
  return true;
}

}  // namespace vk
