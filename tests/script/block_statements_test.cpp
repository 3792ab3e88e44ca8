// The block statements' own forms: the insert statement's arguments and the ebatr and ebname statements
// on the current insert. What the block operations do is tested over a drawing context in
// tests/drawing/blocks_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/store_ops.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

class BlockStatementsTest : public DrawingStoreFixture {
 protected:
  BlockStatementsTest() { s().sv.setI(Int::CurrentColour, 8); }  // black ink

  // Records made by the creation routines directly: run() would store its lines over 1$ to 3$.
  EntityId line(double x1, double y1, double x2, double y2) {
    const Point2 p[2] = {{x1, y1}, {x2, y2}};
    return addPolyline(s(), p, false, true);
  }
  // An attribute definition at (x, y) with the given tag and attribute flags (non-zero = variable).
  EntityId atrdef(double x, double y, const std::string& tag, uint16_t flags) {
    return addAttributeDefinition(s().drawingContext(), currentAttributes(s().sv), tag, "default", "prompt", 0, flags, x, y, 1, 1, 0);
  }
  // A block of the given records, selected and moved in by `block`.
  int block(const std::string& name, const std::vector<EntityId>& members, Point2 base = {}) {
    for (EntityId e : members) select(e);
    return makeBlock(s().drawingContext(), name, base);
  }
  int index(const std::string& name) { return findBlock(d(), name); }
  EntityId insert(const std::string& name, Point2 at = {}, double xs = 1, double ys = 1, double angle = 0) {
    return addInsert(s().drawingContext(), currentAttributes(s().sv), insertValues(s()), index(name), xs, ys, angle, at.x, at.y);
  }
  std::string linkedName(EntityId insert) {
    const int b = insertBlockIndex(d(), insert);
    return b < 0 ? "<none>" : d().blocks[size_t(b)].name;
  }
};

struct InsertStatementCase {
  const char* name;
  const char* statement;
  bool made;
};

class InsertStatement : public BlockStatementsTest, public ::testing::WithParamInterface<InsertStatementCase> {};

TEST_P(InsertStatement, CreatesOnlyAPlacedInsertOfAKnownBlock) {
  block("B", {line(0, 0, 1, 1)});
  const size_t before = ids().size();
  EXPECT_TRUE(output({GetParam().statement}).empty());
  EXPECT_EQ(ids().size(), before + (GetParam().made ? 1 : 0));
  if (!GetParam().made) return;
  const ConstInsertView v(d().bytes(d().head));
  EXPECT_EQ(linkedName(d().head), "B");
  EXPECT_NEAR(v.rotation(), 1, 1e-12);
  EXPECT_EQ(v.insertionPoint().x, 5);
  EXPECT_EQ(v.insertionPoint().y, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, InsertStatement,
    ::testing::Values(InsertStatementCase{"Placed", "insert \"B\" 2 3 7.283185307179586 5 6", true},
                      InsertStatementCase{"UnknownBlock", "insert \"b\" 1 1 1 5 6", false},
                      InsertStatementCase{"ZeroScale", "insert \"B\" 1 0 1 5 6", false},
                      InsertStatementCase{"NoPositionIsCancelled", "insert \"B\" 1 1 1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- ebatr, ebname ----

TEST_F(BlockStatementsTest, EbatrReplacesOneValueOfTheCurrentInsert) {
  block("B", {atrdef(0, 0, "A", 1), atrdef(0, 0, "B", 1)});
  s().program.set(1, "one");
  s().program.set(2, "two");
  const EntityId i = insert("B");
  select(i);
  run({"etsv 0", "ebatr 2 \"longer \" \"value\"", "ebatr 3 \"x\"", "ebatr 0 \"x\""});
  EXPECT_EQ(d().current, i);
  ConstInsertView v(d().bytes(i));
  EXPECT_EQ(v.attributeValue(0), "one");
  EXPECT_EQ(v.attributeValue(1), "longer value");
  EXPECT_EQ(v.bytes().size(), EntitySize(v.bytes()));
  EXPECT_EQ(linkedName(i), "B");

  EXPECT_FALSE(setInsertAttribute(d(), s().sv, i, 1, std::string(254, 'z')));  // 2 + 254 + 12 bytes
  EXPECT_EQ(ConstInsertView(d().bytes(i)).attributeValue(0), "one");
  EXPECT_FALSE(setInsertAttribute(d(), s().sv, line(0, 0, 1, 1), 1, "x"));
  EXPECT_FALSE(setInsertAttribute(d(), s().sv, kNoEntity, 1, "x"));
}

TEST_F(BlockStatementsTest, EbnameRelinksTheCurrentInsertToAnExistingBlock) {
  block("A", {line(0, 0, 1, 1)});
  block("B", {line(0, 0, 2, 2)});
  const EntityId i = insert("A");
  select(i);
  run({"etsv 0", "ebname \"C\""});
  EXPECT_EQ(linkedName(i), "A");
  run({"etsv 0", "ebname \"B\""});
  EXPECT_EQ(linkedName(i), "B");
  EXPECT_FALSE(setInsertBlock(d(), s().sv, line(0, 0, 1, 1), "A"));
}

}  // namespace
}  // namespace vk::test
