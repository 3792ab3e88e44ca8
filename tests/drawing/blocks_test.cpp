#include "drawing/blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/store_ops.h"
#include "drawing/undo.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/view.h"
#include "state/program.h"
#include "support/geometry.h"
#include "tests/drawing/context_fixture.h"
#include "tests/drawing_check.h"
#include "tests/recording_hosts.h"
#include "tests/render/plain_renderer.h"

namespace vk::test {
namespace {

constexpr PlatformColour kGrey = 0x808080;  // the initial background

// The block operations over a drawing context whose display draws through a renderer of its own, so
// that a test can read the screen an operation leaves; the insert values come from a plain string store.
class BlocksTest : public DrawingContextTest {
 protected:
  BlocksTest() { sv.setI(Int::CurrentColour, 8); }  // black ink

  // Whatever a test built, the drawing it leaves is sound.
  void TearDown() override {
    if (checkDrawingAtEnd_) {
      EXPECT_DRAWING_SOUND(drawing);
    }
  }
  // For a test that damages the drawing on purpose.
  void skipDrawingCheck() { checkDrawingAtEnd_ = false; }

  RenderState render{sv};
  Prompter* renderPrompter = &prompter;
  std::string home;
  Renderer renderer{render, render.context, sv, drawing, renderPrompter, home};
  RendererDisplay screen{renderer};
  DrawingContext shown{drawing, sv, undo, selection, prompter, screen};
  std::vector<std::string> strings = std::vector<std::string>(kMaxInsertAttributes);  // the values inserts take
  bool checkDrawingAtEnd_ = true;

  int kind() const { return drawing.operation.kind; }
  ConstEntityView view(EntityId id) const { return ConstEntityView(drawing.bytes(id)); }

  EntityId line(double x1, double y1, double x2, double y2) {
    const Point2 p[2] = {{x1, y1}, {x2, y2}};
    return addPolyline(shown, currentAttributes(shown.sv), p, false, true);
  }
  // An attribute definition at (x, y) with the given tag and attribute flags (non-zero = variable).
  EntityId atrdef(double x, double y, const std::string& tag, uint16_t flags) {
    return addAttributeDefinition(shown, currentAttributes(shown.sv), tag, "default", "prompt", 0, flags, x, y, 1, 1, 0);
  }

  // A block of the given records, selected and moved in by `block`.
  int block(const std::string& name, const std::vector<EntityId>& members, Point2 base = {}) {
    for (EntityId e : members) select(e);
    return makeBlock(shown, name, base);
  }
  int index(const std::string& name) { return findBlock(drawing, name); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const BlockDefinition& b : drawing.blocks)
      if (!b.erased) out.push_back(b.name);
    return out;
  }
  std::vector<EntityId> members(int b) {
    std::vector<EntityId> out;
    for (EntityId e = drawing.blocks[size_t(b)].head; e != kNoEntity; e = drawing.next(e)) out.push_back(e);
    return out;
  }
  EntityId insert(const std::string& name, Point2 at = {}, double xs = 1, double ys = 1, double angle = 0) {
    return addInsert(shown, currentAttributes(sv), strings, index(name), xs, ys, angle, at.x, at.y);
  }
  // An insert placed as the insert statement places one: the pending undo ends, the angle is reduced.
  EntityId placedInsert(const std::string& name, double xs, double ys, double angle, Point2 at) {
    if (!sv.on(Sw::DrawOnly)) commitPendingUndo(drawing, sv, undo);
    beginCreation(shown);
    const EntityId id = addInsert(shown, currentAttributes(sv), strings, index(name), xs, ys, reduceAngle(angle), at.x, at.y);
    endCreation(drawing);
    return id;
  }
  std::string linkedName(EntityId insert) {
    const int b = insertBlockIndex(drawing, insert);
    return b < 0 ? "<none>" : drawing.blocks[size_t(b)].name;
  }
  // An insert record linked to block index b, put into block `into` (or the main list when into < 0).
  void nestLink(int into, uint32_t b) {
    InsertFields f;
    std::vector<uint8_t> r = makeEntity(f);
    InsertView(std::span<uint8_t>(r)).setBlockLink(b);
    const EntityId id = allocateEntity(drawing, sv, r);
    BlockDefinition& def = drawing.blocks[size_t(into)];
    drawing.arena.setNext(id, def.head);
    def.head = id;
  }
};

// ---- block ----

TEST_F(BlocksTest, BlockMovesAttributeDefinitionsFirstAndKeepsReferences) {
  const EntityId l = line(0, 0, 10, 0);
  const EntityId a = atrdef(1, 1, "T", 1);
  const EntityId kept = line(5, 5, 6, 6);
  const EntityId ref = addDrawingReference(shown, currentAttributes(shown.sv), "X.VKD", 1, 1, 0, 0, 0);
  const EntityId l2 = line(7, 7, 8, 8);
  const int b = block("B", {l, a, ref, l2}, {2, 3});
  ASSERT_EQ(b, 0);
  EXPECT_EQ(members(b), (std::vector<EntityId>{a, l2, l}));  // the attribute definition, then list order
  EXPECT_EQ(ids(), (std::vector<EntityId>{ref, kept}));
  EXPECT_FALSE(view(ref).isSelected());
  for (EntityId m : members(b)) EXPECT_FALSE(view(m).isSelected());
  EXPECT_EQ(drawing.blocks[0].base.x, 2);
  EXPECT_EQ(drawing.blocks[0].base.y, 3);
  EXPECT_EQ(kind(), kOpBlock);
  EXPECT_EQ(drawing.selectionCount, 0);
}

TEST_F(BlocksTest, EmptyNameOnlyClearsTheSelection) {
  const EntityId l = line(0, 0, 1, 1);
  EXPECT_EQ(block("", {l}), -1);
  EXPECT_TRUE(drawing.blocks.empty());
  EXPECT_EQ(ids(), std::vector<EntityId>{l});
  EXPECT_FALSE(view(l).isSelected());
}

TEST_F(BlocksTest, NewBlocksGoToTheHeadAndInsertsFollowTheirDefinition) {
  block("A", {line(0, 0, 1, 1)});
  const EntityId ia = insert("A");
  block("B", {});
  makeBlock(shown, "C", {0, 0});  // as the block statement: the current entity is cleared too
  drawing.current = kNoEntity;
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(linkedName(ia), "A");
}

TEST_F(BlocksTest, BlockCannotContainItselfDirectlyOrThroughNesting) {
  block("Inner", {line(0, 0, 1, 1)});
  const EntityId inner = insert("Inner");
  block("Outer", {inner});
  const EntityId outer = insert("Outer");
  const EntityId other = line(3, 3, 4, 4);
  for (const char* name : {"Outer", "Inner"}) {
    prompter.prompts.clear();
    EXPECT_EQ(block(name, {outer, other}), -1) << name;
    EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Info, 124, name}}));
    EXPECT_EQ(ids(), (std::vector<EntityId>{other, outer}));
    EXPECT_FALSE(view(outer).isSelected());
    EXPECT_FALSE(view(other).isSelected());
  }
  EXPECT_EQ(members(index("Outer")), std::vector<EntityId>{inner});
}

TEST_F(BlocksTest, RedefinitionChangesEveryInsertOnTheNextRedraw) {
  resizeDrawingArea(renderer, 400, 300);
  const int h1 = render.context.view.h1;
  auto ink = [&](int x, int y) { return render.screen.pixel(x, h1 - y) != kGrey; };
  block("B", {line(0, 0, 20, 0)});
  insert("B", {100, 100});
  insert("B", {200, 50});
  EXPECT_TRUE(ink(110, 100));
  EXPECT_TRUE(ink(210, 50));

  block("B", {line(0, 0, 0, 20)});
  EXPECT_EQ(names(), std::vector<std::string>{"B"});
  EXPECT_FALSE(ink(110, 100));
  EXPECT_FALSE(ink(210, 50));
  EXPECT_TRUE(ink(100, 110));
  EXPECT_TRUE(ink(200, 60));
}

TEST_F(BlocksTest, UndoOfBlockRestoresTheOldContentOrRemovesTheNewBlock) {
  const EntityId horizontal = line(0, 0, 20, 0);
  block("B", {horizontal});
  const EntityId i = insert("B", {100, 100});
  const EntityId vertical = line(0, 0, 0, 20);
  block("B", {vertical});
  EXPECT_EQ(undo.block.block, index("B"));
  EXPECT_TRUE(undo.block.redefined);
  EXPECT_EQ(undo.block.previousHead, horizontal);
  undoLast(shown);
  EXPECT_EQ(members(index("B")), std::vector<EntityId>{horizontal});
  EXPECT_EQ(ids(), (std::vector<EntityId>{vertical, i}));

  const EntityId other = line(5, 5, 6, 6);
  block("New", {other});
  undoLast(shown);
  EXPECT_EQ(index("New"), -1);
  EXPECT_EQ(names(), std::vector<std::string>{"B"});
  EXPECT_EQ(linkedName(i), "B");
  EXPECT_EQ(ids().front(), other);
}

// Saving orders the list without ending the undo of a redefinition. Here the order [M, K, P] becomes
// [P, M, K], so an old member left with its old link would come back inserting M, which inserts P.
TEST_F(BlocksTest, UndoOfARedefinitionAfterTheListIsOrderedRestoresTheOldLinks) {
  block("P", {line(0, 0, 1, 1)});
  block("K", {line(0, 0, 2, 2)});
  block("P", {insert("K")});
  block("M", {insert("P")});
  block("P", {line(0, 0, 3, 3)});
  ASSERT_EQ(names(), (std::vector<std::string>{"M", "K", "P"}));
  orderBlocks(drawing, undo);
  ASSERT_EQ(names(), (std::vector<std::string>{"P", "M", "K"}));
  undoLast(shown);
  ASSERT_EQ(members(index("P")).size(), 1u);
  EXPECT_EQ(linkedName(members(index("P"))[0]), "K");
  EXPECT_FALSE(blockUses(drawing, "P", index("K")));
  orderBlocks(drawing, undo);
  EXPECT_EQ(names(), (std::vector<std::string>{"K", "P", "M"}));
}

// ---- inserts ----

TEST_F(BlocksTest, InsertStoresVariableValuesAndEmptyConstantOnes) {
  // Made last to first: block takes them in list order, newest first.
  const EntityId a3 = atrdef(2, 2, "C", 0x40);
  const EntityId a2 = atrdef(0, 1, "B", 0x80);
  const EntityId a1 = atrdef(1, 0, "A", 1);
  block("B", {a1, a2, a3}, {0, 0});
  strings[0] = "first";
  strings[1] = "second";
  strings[2] = "third";
  sv.setSw(Sw::InsertFailed, true);
  const EntityId i = insert("B", {10, 20}, 2, 3, kPi / 2);
  ASSERT_NE(i, kNoEntity);
  const ConstInsertView v(drawing.bytes(i));
  EXPECT_FALSE(sv.on(Sw::InsertFailed));
  EXPECT_EQ(kind(), kOpInsert);
  ASSERT_EQ(v.attributeCount(), 3);
  EXPECT_EQ(v.attributeValue(0), "first");
  EXPECT_EQ(v.attributeValue(1), "");
  EXPECT_EQ(v.attributeValue(2), "third");
  EXPECT_EQ(v.bytes().size(), EntitySize(v.bytes()));
  // (1, 0) scaled by 2 is (2, 0), turned a quarter (0, 2); (0, 1) scaled by 3 then turned is (-3, 0).
  const Point2 expected[] = {{10, 22}, {7, 20}, {4, 24}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(v.attributePosition(k).x, expected[k].x, 1e-12) << k;
    EXPECT_NEAR(v.attributePosition(k).y, expected[k].y, 1e-12) << k;
  }
  EXPECT_EQ(v.insertionPoint().x, 10);
  EXPECT_EQ(v.xScale(), 2);
  EXPECT_EQ(v.yScale(), 3);
  EXPECT_EQ(v.colour(), 8);
}

TEST_F(BlocksTest, ValuesReaching257BytesRefuseTheInsert) {
  // String variables hold at most 127 characters: three length bytes + 127 + n + 0.
  block("B", {atrdef(0, 0, "A", 1), atrdef(0, 0, "B", 1), atrdef(0, 0, "C", 1)});
  struct Case {
    size_t second;
    bool made;
  } cases[] = {{126, true}, {127, false}, {0, true}};
  for (const Case& c : cases) {
    strings[0] = std::string(127, 'x');
    strings[1] = std::string(c.second, 'y');
    strings[2] = "";
    const size_t before = ids().size();
    const EntityId i = insert("B");
    EXPECT_EQ(i != kNoEntity, c.made) << c.second;
    EXPECT_EQ(ids().size(), before + (c.made ? 1 : 0));
    EXPECT_EQ(sv.on(Sw::InsertFailed), !c.made);
  }
}

TEST_F(BlocksTest, OnlyTheLeadingSixteenAttributeDefinitionsCount) {
  std::vector<EntityId> defs;
  for (int k = 0; k < 17; ++k) defs.push_back(atrdef(0, 0, "T" + std::to_string(k), 0));
  block("Many", defs);
  EXPECT_EQ(ConstInsertView(drawing.bytes(insert("Many"))).attributeCount(), 16);

  // Moved in first by block, so build the list by hand: a line before the definition ends the run.
  block("Late", {line(0, 0, 1, 1)});
  const EntityId a = atrdef(0, 0, "T", 1);
  drawing.head = drawing.next(a);
  drawing.arena.setNext(a, kNoEntity);
  drawing.arena.setNext(drawing.blocks[size_t(index("Late"))].head, a);
  EXPECT_EQ(ConstInsertView(drawing.bytes(insert("Late"))).attributeCount(), 0);
}

TEST_F(BlocksTest, InsertsAreDrawnScaledAndTurnedAboutTheBasePoint) {
  resizeDrawingArea(renderer, 400, 300);
  const int h1 = render.context.view.h1;
  block("B", {line(10, 10, 30, 10)}, {10, 10});
  placedInsert("B", 2, 2, 1.5707963267948966, {100, 50});
  // The 20 units along x become 40 along y from the insertion point.
  for (int y : {50, 70, 89}) EXPECT_NE(render.screen.pixel(100, h1 - y), kGrey) << y;
  EXPECT_EQ(render.screen.pixel(120, h1 - 50), kGrey);
  EXPECT_EQ(render.screen.pixel(100, h1 - 95), kGrey);
}

// ---- ordering ----

TEST_F(BlocksTest, OrderingPutsUsedBlocksBeforeTheirUsersAndKeepsLinks) {
  block("C", {line(0, 0, 1, 1)});
  block("B", {insert("C")});
  block("A", {insert("B"), insert("C")});
  const EntityId top = insert("A");
  const EntityId midUse = insert("B");
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  orderBlocks(drawing, undo);
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(linkedName(top), "A");
  EXPECT_EQ(linkedName(midUse), "B");
  EXPECT_EQ(linkedName(members(index("B"))[0]), "C");
  EXPECT_TRUE(blockUses(drawing, "C", index("A")));
  EXPECT_FALSE(blockUses(drawing, "A", index("C")));
}

TEST_F(BlocksTest, DamagedCircularNestingEnds) {
  block("A", {});
  block("B", {});
  nestLink(0, 1);
  nestLink(1, 0);
  orderBlocks(drawing, undo);
  EXPECT_EQ(names().size(), 2u);
  EXPECT_FALSE(blockUses(drawing, "X", 0));
  EXPECT_TRUE(blockUses(drawing, "A", index("B")));
  // The later one keeps the earlier but nothing keeps the later one.
  EXPECT_EQ(purgeBlocks(drawing, sv, undo, std::nullopt), 2);
  EXPECT_TRUE(names().empty());
}

// ---- purge ----

TEST_F(BlocksTest, PurgeRemovesOnlyUnusedBlocksAndThoseUsedOnlyByThem) {
  block("Used", {line(0, 0, 1, 1)});
  block("Nested", {line(0, 0, 1, 1)});
  block("Holder", {insert("Nested")});
  block("Inner", {line(0, 0, 1, 1)});
  block("Unused", {insert("Inner")});
  block("Empty", {});
  const EntityId u = insert("Used");
  const EntityId h = insert("Holder");
  const size_t records = drawing.arena.recordCount();
  EXPECT_EQ(purgeBlocks(drawing, sv, undo, std::nullopt), 3);
  EXPECT_EQ(names(), (std::vector<std::string>{"Nested", "Holder", "Used"}));
  EXPECT_EQ(drawing.arena.recordCount(), records - 2);  // the members of Inner and Unused
  EXPECT_EQ(linkedName(u), "Used");
  EXPECT_EQ(linkedName(h), "Holder");
  EXPECT_EQ(index("Inner"), -1);
  EXPECT_TRUE(sv.on(Sw::BlockListChanged));
  EXPECT_EQ(purgeBlocks(drawing, sv, undo, std::nullopt), 0);
}

TEST_F(BlocksTest, PurgeWithANameOnlyConsidersThatBlock) {
  block("Inner", {line(0, 0, 1, 1)});
  block("Unused", {insert("Inner")});
  block("Other", {});
  purgeBlocks(drawing, sv, undo, "Inner");
  EXPECT_EQ(names().size(), 3u);  // Unused still uses it
  purgeBlocks(drawing, sv, undo, "Unused");
  EXPECT_EQ(names(), (std::vector<std::string>{"Other", "Inner"}));
  purgeBlocks(drawing, sv, undo, std::nullopt);
  EXPECT_TRUE(names().empty());
}

// ---- ordering and purge against the rules done literally ----

// A random block list of up to 8 slots, rebuilt identically from its seed. Each definition carries its
// build number in its base point, which ordering keeps, so lists can be compared slot by slot. Some slots
// are definitions erased before, some names are shared or empty; members are inserts linked anywhere
// (themselves, erased slots, out of range), some of them erased, and lines; the drawing holds a few
// inserts, some erased. Links at random give self-inserts, diamonds and circles.
struct RandomBlocks {
  unsigned seed;
  std::optional<std::string> purgeName;

  void build(Drawing& d, SysVars& sv) const {
    std::mt19937 rng(seed);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int n = 1 + below(8);
    d.blocks.assign(size_t(n), BlockDefinition{});
    auto add = [&](EntityId& head, std::vector<uint8_t> r) {
      const EntityId id = allocateEntity(d, sv, r);
      if (below(5) == 0) d.arena.setType(id, static_cast<uint8_t>(d.arena.type(id) | kEntityErased));
      d.arena.setNext(id, head);
      head = id;
    };
    auto insertRecord = [&](uint32_t link) {
      std::vector<uint8_t> r = makeEntity(InsertFields{});
      InsertView(std::span<uint8_t>(r)).setBlockLink(link);
      return r;
    };
    auto randomLink = [&]() { return static_cast<uint32_t>(below(10) == 0 ? n + below(3) : below(n)); };
    for (int i = 0; i < n; ++i) {
      BlockDefinition& b = d.blocks[size_t(i)];
      b.base = {double(i), 0};
      if (below(8) == 0) {
        b.erased = true;
        continue;
      }
      const int pick = below(12);
      b.name = pick == 0 ? "" : pick == 1 ? "N0" : "N" + std::to_string(i);
      for (int m = below(4); m > 0; --m) {
        if (below(6) == 0) {
          PolylineFields line;
          line.vertices = {{0, 0}, {1, 1}};
          add(b.head, makeEntity(line));
        } else {
          add(b.head, insertRecord(randomLink()));
        }
      }
    }
    for (int m = below(3); m > 0; --m) add(d.head, insertRecord(randomLink()));
  }
};

// The build numbers of the slots in list order, erased ones as -1 - build number.
std::vector<int> slotBuilds(const Drawing& d) {
  std::vector<int> out;
  for (const BlockDefinition& b : d.blocks) out.push_back(b.erased ? -1 - int(b.base.x) : int(b.base.x));
  return out;
}

// The ordering rule literally: from the head, while the definition at `at` inserts one standing after
// it, that one moves to just before it and is looked at next. A list nesting blocks in a circle would
// move forever; circular tells whether it did, and such a list is left as the moves have it after
// n * n + n of them. Erased definitions go to the end.
void literalOrder(Drawing& d, UndoState& undo, bool& circular) {
  std::vector<size_t> live, erased;
  for (size_t i = 0; i < d.blocks.size(); ++i) (d.blocks[i].erased ? erased : live).push_back(i);
  size_t budget = live.size() * live.size() + live.size();
  circular = false;
  for (size_t at = 0; at < live.size();) {
    std::optional<size_t> later;
    for (EntityId e = d.blocks[live[at]].head; e != kNoEntity && !later; e = d.next(e)) {
      if (!ConstEntityView(d.bytes(e)).is(EntityClass::Insert)) continue;
      const int r = insertBlockIndex(d, e);
      const auto where = std::find(live.begin(), live.end(), size_t(r));
      if (r >= 0 && where - live.begin() > std::ptrdiff_t(at)) later = size_t(where - live.begin());
    }
    if (later && budget == 0) circular = true;
    if (!later || budget == 0) {
      ++at;
      continue;
    }
    --budget;
    const size_t moved = live[*later];
    live.erase(live.begin() + std::ptrdiff_t(*later));
    live.insert(live.begin() + std::ptrdiff_t(at), moved);
  }
  live.insert(live.end(), erased.begin(), erased.end());
  ASSERT_TRUE(renumberBlocks(d, undo, live));
}

// Whether definition `from` reaches definition `to` through one or more inserts.
bool reaches(const Drawing& d, size_t from, size_t to) {
  std::vector<char> seen(d.blocks.size(), 0);
  std::vector<size_t> pending{from};
  while (!pending.empty()) {
    const size_t b = pending.back();
    pending.pop_back();
    for (EntityId e = d.blocks[b].head; e != kNoEntity; e = d.next(e)) {
      if (!ConstEntityView(d.bytes(e)).is(EntityClass::Insert)) continue;
      const int t = insertBlockIndex(d, e);
      if (t < 0 || seen[size_t(t)]) continue;
      if (size_t(t) == to) return true;
      seen[size_t(t)] = 1;
      pending.push_back(size_t(t));
    }
  }
  return false;
}

// What an order of a list nesting blocks in a circle must keep: the live definitions first, each after
// every definition it inserts that does not reach it back, and the erased ones after them in list order.
void expectUsedFirstOutsideCircles(const Drawing& d, const std::vector<int>& builtSlots) {
  std::vector<int> live, erased;
  for (int b : builtSlots) (b < 0 ? erased : live).push_back(b);
  std::vector<int> slots = slotBuilds(d);
  ASSERT_EQ(slots.size(), builtSlots.size());
  EXPECT_TRUE(std::equal(erased.begin(), erased.end(), slots.end() - std::ptrdiff_t(erased.size())));
  slots.resize(live.size());
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots, live);
  for (size_t p = 0; p < d.blocks.size(); ++p) {
    for (EntityId e = d.blocks[p].head; e != kNoEntity; e = d.next(e)) {
      if (!ConstEntityView(d.bytes(e)).is(EntityClass::Insert)) continue;
      const int r = insertBlockIndex(d, e);
      if (r > int(p)) {
        EXPECT_TRUE(reaches(d, size_t(r), p)) << "slot " << p << " inserts slot " << r;
      }
    }
  }
}

// The build numbers every definition's inserts link to, in member order, by the definition's build
// number: what renumbering must keep, however the list is ordered.
std::vector<std::vector<int>> memberLinks(const Drawing& d) {
  std::vector<std::vector<int>> out(d.blocks.size());
  for (const BlockDefinition& b : d.blocks) {
    std::vector<int>& links = out[size_t(b.base.x)];
    for (EntityId e = b.head; e != kNoEntity; e = d.next(e)) {
      if (!ConstEntityView(d.bytes(e)).is(EntityClass::Insert)) continue;
      const int t = insertBlockIndex(d, e);
      links.push_back(t < 0 ? -1 : int(d.blocks[size_t(t)].base.x));
    }
  }
  return out;
}

// Whether definition r, or one it reaches through inserts of live definitions, has this name.
bool literalUses(const Drawing& d, size_t r, const std::string& name, std::vector<char>& seen) {
  if (seen[r]) return false;
  seen[r] = 1;
  if (d.blocks[r].name == name) return true;
  for (EntityId e = d.blocks[r].head; e != kNoEntity; e = d.next(e)) {
    if (!ConstEntityView(d.bytes(e)).is(EntityClass::Insert)) continue;
    const int t = insertBlockIndex(d, e);
    if (t >= 0 && literalUses(d, size_t(t), name, seen)) return true;
  }
  return false;
}

// Purge literally: passes in list order until one frees nothing, each freeing every candidate that no
// insert of the main list (erased or not) links to and no later live definition uses. Returns the build
// numbers in the order freed.
std::vector<int> literalPurge(Drawing& d, const std::optional<std::string>& name) {
  std::vector<char> used(d.blocks.size(), 0);
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    const uint32_t link = ConstInsertView(d.bytes(e)).blockLink();
    if (link < used.size()) used[link] = 1;
  }
  std::vector<int> freed;
  for (bool again = true; again;) {
    again = false;
    for (size_t q = 0; q < d.blocks.size(); ++q) {
      if (d.blocks[q].erased || (name && d.blocks[q].name != *name) || used[q]) continue;
      bool usedLater = false;
      for (size_t r = q + 1; r < d.blocks.size() && !usedLater; ++r) {
        std::vector<char> seen(d.blocks.size(), 0);
        usedLater = !d.blocks[r].erased && literalUses(d, r, d.blocks[q].name, seen);
      }
      if (usedLater) continue;
      freed.push_back(int(d.blocks[q].base.x));
      freeBlock(d, int(q));
      again = true;
    }
  }
  return freed;
}

// What purge leaves: the slots, where each insert of the drawing links, and how many records remain.
struct PurgeOutcome {
  std::vector<int> slots, drawingLinks;
  size_t records = 0;
  bool operator==(const PurgeOutcome&) const = default;
};

PurgeOutcome outcome(const Drawing& d) {
  PurgeOutcome o{slotBuilds(d), {}, d.arena.recordCount()};
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    const int b = insertBlockIndex(d, e);
    o.drawingLinks.push_back(b < 0 ? -1 : int(d.blocks[size_t(b)].base.x));
  }
  return o;
}

// Without circles the ordering lands where the moves do; with one it keeps what files rely on. Purge
// frees, from the list as ordered, what the passes done literally free.
TEST_F(BlocksTest, OrderingAndPurgeMatchTheRulesDoneLiterallyOnRandomLists) {
  skipDrawingCheck();  // the random lists link inserts to missing and erased definitions on purpose
  std::mt19937 names(7);
  int circular = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    RandomBlocks g{seed, std::nullopt};
    if (names() % 3 == 0) g.purgeName = names() % 4 == 0 ? "absent" : "N" + std::to_string(names() % 4);
    SCOPED_TRACE("seed " + std::to_string(seed) + " purge " + g.purgeName.value_or("<all>"));

    clearDrawing(drawing);
    g.build(drawing, sv);
    const std::vector<int> builtSlots = slotBuilds(drawing);
    const std::vector<std::vector<int>> builtLinks = memberLinks(drawing);
    bool circle = false;
    ASSERT_NO_FATAL_FAILURE(literalOrder(drawing, undo, circle));
    const std::vector<int> literalSlots = slotBuilds(drawing);

    clearDrawing(drawing);
    g.build(drawing, sv);
    orderBlocks(drawing, undo);
    if (circle) {
      ++circular;
      ASSERT_NO_FATAL_FAILURE(expectUsedFirstOutsideCircles(drawing, builtSlots));
    } else {
      ASSERT_EQ(slotBuilds(drawing), literalSlots);
    }
    ASSERT_EQ(memberLinks(drawing), builtLinks);
    std::vector<int> freed;
    for (int b : purgeOrder(drawing, g.purgeName)) freed.push_back(int(drawing.blocks[size_t(b)].base.x));
    const std::vector<int> literalFreed = literalPurge(drawing, g.purgeName);
    ASSERT_EQ(freed, literalFreed);
    const PurgeOutcome literalOutcome = outcome(drawing);

    clearDrawing(drawing);
    g.build(drawing, sv);
    ASSERT_EQ(purgeBlocks(drawing, sv, undo, g.purgeName), int(literalFreed.size()));
    ASSERT_EQ(outcome(drawing), literalOutcome);
  }
  EXPECT_GT(circular, 300);  // the lists with circles are not left untried
}

// ---- bren ----

TEST_F(BlocksTest, RenameKeepsInsertsAndRefusesExistingOrEmptyNames) {
  block("Old", {line(0, 0, 1, 1)});
  block("Taken", {});
  const EntityId i = insert("Old");
  sv.setSw(Sw::DrawingModified, false);
  EXPECT_FALSE(renameBlock(drawing, sv, "Old", "Taken"));
  EXPECT_FALSE(renameBlock(drawing, sv, "Old", ""));
  EXPECT_FALSE(renameBlock(drawing, sv, "Missing", "X"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Taken", "Old"}));
  EXPECT_FALSE(sv.on(Sw::DrawingModified));
  EXPECT_TRUE(renameBlock(drawing, sv, "Old", "Much longer name"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Taken", "Much longer name"}));
  EXPECT_EQ(linkedName(i), "Much longer name");
  EXPECT_TRUE(sv.on(Sw::DrawingModified));
}

// ---- over a drawing context ----

class BlocksOverAContext : public DrawingContextTest {
 protected:
  std::vector<std::string> strings = std::vector<std::string>(kMaxInsertAttributes);  // the values inserts take
};

// The members leave the screen as they move into the block, in list order; a drawing reference stays in
// the drawing and is drawn again unselected; what is not selected is not touched.
TEST_F(BlocksOverAContext, ABlockErasesItsMembersAndRedrawsWhatStays) {
  const EntityId a = line({0, 0}, {1, 0});
  VkdrefFields ref;
  ref.fileName = "PART.VKD";
  const EntityId kept = allocateEntity(drawing, sv, makeEntity(ref));
  pushHead(drawing, kept);
  const EntityId b = line({0, 1}, {1, 1});
  const EntityId untouched = line({0, 2}, {1, 2});
  for (EntityId e : {a, kept, b}) select(e);
  const int made = makeBlock(ctx, "B", {0, 0});
  ASSERT_EQ(made, 0);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"erase " + id(b), "draw " + id(kept), "erase " + id(a)}));
  EXPECT_EQ(ids(), (std::vector<EntityId>{untouched, kept}));
  EXPECT_EQ(drawing.operation.kind, kOpBlock);
  EXPECT_TRUE(prompter.prompts.empty());
}

// A redefinition changes every insert, so the drawing is drawn again; its undo draws the view afresh.
TEST_F(BlocksOverAContext, ARedefinitionRedrawsTheDrawingAndItsUndoTheView) {
  select(line({0, 0}, {1, 0}));
  makeBlock(ctx, "B", {0, 0});
  const EntityId i = addInsert(ctx, currentAttributes(ctx.sv), strings, 0, 1, 1, 0, 10, 10);
  ASSERT_NE(i, kNoEntity);
  EXPECT_EQ(display.calls.back(), "draw " + id(i));
  const EntityId vertical = line({0, 0}, {0, 1});
  select(vertical);
  display.calls.clear();
  makeBlock(ctx, "B", {0, 0});
  EXPECT_EQ(display.calls, (std::vector<std::string>{"erase " + id(vertical), "redraw"}));
  display.calls.clear();
  undoLast(ctx);
  EXPECT_EQ(display.calls, std::vector<std::string>{"redraw view"});
  EXPECT_EQ(ids(), (std::vector<EntityId>{vertical, i}));
}

// A selection inserting the block being defined would make it contain itself: the Prompter says so with
// the name, the selection is cleared and nothing moves.
TEST_F(BlocksOverAContext, ABlockInItselfIsRefusedThroughThePrompter) {
  select(line({0, 0}, {1, 0}));
  makeBlock(ctx, "B", {0, 0});
  const EntityId i = addInsert(ctx, currentAttributes(ctx.sv), strings, 0, 1, 1, 0, 10, 10);
  select(i);
  display.calls.clear();
  EXPECT_EQ(makeBlock(ctx, "B", {0, 0}), -1);
  EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Info, 124, "B"}}));
  EXPECT_EQ(ids(), std::vector<EntityId>{i});
  EXPECT_FALSE(drawing.arena.type(i) & kEntitySelected);
  EXPECT_EQ(display.calls, std::vector<std::string>{"draw " + id(i)});  // drawn unselected
}

}  // namespace
}  // namespace vk::test
