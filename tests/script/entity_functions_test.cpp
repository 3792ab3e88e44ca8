// The functions of the current entity, of the block definitions and of layer visibility, over records
// placed in the drawing and in block lists by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/entity.h"
#include "drawing/store.h"
#include "script/vm/values.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

class EntityFunctions : public SessionTest {
 protected:
  Drawing& d() { return s().drawing; }

  EntityId allocate(const std::vector<uint8_t>& record) {
    EXPECT_FALSE(record.empty());
    return allocateEntity(d(), s().sv, record);
  }
  // A record in front of the main list.
  EntityId add(const std::vector<uint8_t>& record) {
    const EntityId id = allocate(record);
    pushHead(d(), id);
    return id;
  }
  // A block whose list holds the records in the order given; its index in the block list.
  int addBlock(const std::string& name, const std::vector<std::vector<uint8_t>>& members) {
    BlockDefinition b;
    b.name = name;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      const EntityId id = allocate(*it);
      d().arena.setNext(id, b.head);
      b.head = id;
    }
    d().blocks.push_back(b);
    return static_cast<int>(d().blocks.size()) - 1;
  }
  static std::vector<uint8_t> line(uint8_t layer = 0) {
    PolylineFields f;
    f.head.layer = layer;
    f.vertices = {{0, 0}, {1, 1}};
    return makeEntity(f);
  }
  static std::vector<uint8_t> atrdef(const std::string& tag, const std::string& prompt, const std::string& def,
                                     uint16_t flags) {
    AtrdefFields f;
    f.height = 1;
    f.tag = tag;
    f.prompt = prompt;
    f.defaultValue = def;
    f.attributeFlags = flags;
    return makeEntity(f);
  }
  static std::vector<uint8_t> insert(uint32_t block, const std::vector<std::string>& values = {}) {
    InsertFields f;
    for (const std::string& v : values) f.attributes.push_back({{0, 0}, v});
    std::vector<uint8_t> r = makeEntity(f);
    InsertView(std::span<uint8_t>(r)).setBlockLink(block);
    return r;
  }
  // Calls a function as "X = call" or "X$ = call" would, outside a run: a run starts by forgetting the
  // current entity, which the entity statements choose and these tests set by hand.
  struct Call {
    std::vector<Token> tokens;
    std::vector<const Token*> pointers;
    Args args;
    Call(Session& s, const std::string& line) : tokens(splitStatement(line)), args(s) {
      for (const Token& t : tokens) pointers.push_back(&t);
      args.evaluate(pointers.data(), static_cast<int>(pointers.size()));
    }
  };
  double number(const std::string& call) {
    Call c(s(), "X = " + call);
    const NumericFn fn = interpreter(s()).table().numeric(c.args.word(2));
    EXPECT_NE(fn, nullptr) << call;
    return fn ? fn(s(), c.args) : 0;
  }
  std::string text(const std::string& call) {
    Call c(s(), "1$ = " + call);
    const TextFn fn = interpreter(s()).table().text(c.args.word(2));
    EXPECT_NE(fn, nullptr) << call;
    return fn ? fn(s(), c.args) : std::string();
  }
  // The result with 1$, 2$ and 3$, as one line.
  std::string attribute(const std::string& call) {
    s().program.set(1, "stale");
    const double result = number(call);
    return std::to_string(static_cast<int>(result)) + " " + str(1) + "|" + str(2) + "|" + str(3);
  }
};

// ---- the current entity's texts ----

TEST_F(EntityFunctions, ARunStartsWithoutACurrentEntity) {
  TextFields t;
  t.text = "Hello";
  d().current = add(makeEntity(t));
  run({"500$ = etext"});
  EXPECT_EQ(str(500), "");
}

TEST_F(EntityFunctions, TextFunctionsReadTheirClassAndNothingElse) {
  TextFields label;
  label.text = "Hello";
  DimFields dim;
  dim.text = " mm";
  VkdrefFields ref;
  ref.fileName = "PLAN.VKD";
  BmrefFields bitmap;
  bitmap.fileName = "LOGO.PCX";
  addBlock("Door", {line()});
  const std::vector<std::vector<uint8_t>> records = {makeEntity(label), makeEntity(dim), insert(0),
                                                     makeEntity(ref), makeEntity(bitmap)};
  const char* functions[] = {"etext", "edim", "ebname", "evkdref", "ebmref"};
  const char* expected[] = {"Hello", " mm", "Door", "PLAN.VKD", "LOGO.PCX"};
  // Five records against five functions: a text is expected where the indexes agree, and the other
  // twenty calls must give an empty string. The insert links to block 0, the Door added above.
  for (size_t r = 0; r < records.size(); ++r) {
    d().current = add(records[r]);
    for (size_t f = 0; f < std::size(functions); ++f) {
      EXPECT_EQ(text(functions[f]), r == f ? expected[f] : "") << functions[f] << " of record " << r;
    }
  }
}

TEST_F(EntityFunctions, InsertWithoutADefinitionHasNoBlockName) {
  skipDrawingCheck();  // an insert of a block that does not exist, on purpose
  addBlock("Door", {line()});
  d().current = add(insert(5));
  EXPECT_EQ(text("ebname"), "");
}

// ---- block definitions ----

TEST_F(EntityFunctions, BnameCountsDefinitionsFromOneSkippingErasedOnes) {
  addBlock("A", {});
  addBlock("gone", {});
  // The erased definition keeps its place in the vector. So "b" stands at index 2 there but is
  // number 2 for bname, where "A" is number 1.
  d().blocks.back().erased = true;
  addBlock("b", {});
  run({"1$ = bname 1", "2$ = bname 2", "3$ = bname 3", "4$ = bname 0"});
  EXPECT_EQ(str(1), "A");
  EXPECT_EQ(str(2), "b");
  EXPECT_EQ(str(3), "");
  EXPECT_EQ(str(4), "");
}

TEST_F(EntityFunctions, CountsOfABlockFoundByItsExactName) {
  // nreb counts all four members, while nrab stops at the line and so counts W and H. The name may
  // come in several arguments, which are joined: "Do" and "or" find Door.
  addBlock("Door", {atrdef("W", "Width?", "90", 1), atrdef("H", "Height?", "200", 0), line(), atrdef("X", "", "", 0)});
  run({"A = nreb \"Door\"", "B = nrab \"Do\" \"or\"", "C = nreb \"DOOR\"", "D = nrab \"Doo\"", "E = nreb"});
  EXPECT_EQ(var('A'), 4);
  EXPECT_EQ(var('B'), 2);  // the definition after the line is not at the head
  EXPECT_EQ(var('C'), -1);
  EXPECT_EQ(var('D'), -1);
  EXPECT_EQ(var('E'), -1);
}

TEST_F(EntityFunctions, NreebCountsNestedInsertsByTheirContent) {
  const int inner = addBlock("In", {line(), line()});
  // nreeb replaces the insert by the two lines of In, giving 1 + 2 = 3; nreb counts the insert
  // itself as one member, giving 2.
  addBlock("Out", {line(), insert(static_cast<uint32_t>(inner))});
  run({"A = nreeb \"Out\"", "B = nreb \"Out\"", "C = nreeb \"None\""});
  EXPECT_EQ(var('A'), 3);
  EXPECT_EQ(var('B'), 2);
  EXPECT_EQ(var('C'), -1);
}

TEST_F(EntityFunctions, BatrdefReportsTheLeadingDefinitions) {
  addBlock("Door",
           {atrdef("W", "Width?", "90", 0x81), atrdef("H", "Height?", "200", 0), line(), atrdef("X", "p", "d", 5)});
  EXPECT_EQ(attribute("batrdef 1 \"Door\""), "129 W|Width?|90");
  EXPECT_EQ(attribute("batrdef 2 \"Door\""), "0 H|Height?|200");
  // X is the third definition but stands behind the line, out of reach as in nrab. A number
  // without a definition gives 0 and empties all three strings.
  EXPECT_EQ(attribute("batrdef 3 \"Door\""), "0 ||");
  EXPECT_EQ(attribute("batrdef 0 \"Door\""), "0 ||");
  EXPECT_EQ(attribute("batrdef 1 \"door\""), "0 ||");
}

TEST_F(EntityFunctions, AttributeTextsAreCutTo127Characters) {
  addBlock("B", {atrdef(std::string(200, 't'), "p", "d", 0)});
  attribute("batrdef 1 \"B\"");
  EXPECT_EQ(str(1), std::string(127, 't'));
}

TEST_F(EntityFunctions, EatrdefReadsTheCurrentDefinition) {
  d().current = add(atrdef("TAG", "Prompt", "Default", 2));
  EXPECT_EQ(attribute("eatrdef"), "2 TAG|Prompt|Default");
  d().current = add(line());
  EXPECT_EQ(attribute("eatrdef"), "0 ||");
}

// The texts come from the drawing, which a file may have brought: 1$ to 3$ become data lines, and a copy
// that lends them to the creation of an attribute definition leaves them so.
TEST_F(EntityFunctions, AttributeTextsAreDataLines) {
  const int b = addBlock("Door", {atrdef("W", "Width?", "90", 1)});
  const EntityId ins = add(insert(static_cast<uint32_t>(b), {"80"}));
  const EntityId def = add(atrdef("T", "P", "D", 2));
  const struct {
    const char* call;
    EntityId current;
  } calls[] = {{"batrdef 1 \"Door\"", kNoEntity}, {"batrdef 9 \"Door\"", kNoEntity}, {"ebatr 1", ins},
               {"eatrdef", def}};
  for (const auto& c : calls) {
    for (int k = 1; k <= 3; ++k) s().program.set(k, "code");
    d().current = c.current;
    attribute(c.call);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(s().program.isData(k)) << c.call << " " << k;
  }
  EXPECT_EQ(str(3), "D");

  s().program.set(1, "jmp 20");
  const char* program[] = {"X = batrdef 1 \"Door\"", "sel 1", "copy 10 0", "stop"};
  for (int i = 0; i < 4; ++i) s().program.set(20 + i, program[i]);
  s().run.shutdown = -1;
  interpreter(s()).run(s());
  EXPECT_TRUE(toolkit_.boxes.empty());
  size_t records = 0;
  for (EntityId e = d().head; e != kNoEntity; e = d().next(e)) ++records;
  EXPECT_EQ(records, 4u);  // the copied definition among them
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(s().program.isData(k)) << k;
  EXPECT_EQ(str(1), "W");
}

TEST_F(EntityFunctions, EbatrTakesTheInsertsOwnValue) {
  skipDrawingCheck();  // the last insert names a block that does not exist, on purpose
  const int b = addBlock("Door", {atrdef("W", "Width?", "90", 1), atrdef("H", "Height?", "200", 1)});
  d().current = add(insert(static_cast<uint32_t>(b), {"80", "210"}));
  EXPECT_EQ(attribute("ebatr 2"), "1 H|Height?|210");
  EXPECT_EQ(attribute("ebatr 3"), "0 ||");
  d().current = add(insert(static_cast<uint32_t>(b)));  // no values: the defaults
  EXPECT_EQ(attribute("ebatr 1"), "1 W|Width?|90");
  d().current = add(insert(9, {"80"}));  // no such definition
  EXPECT_EQ(attribute("ebatr 1"), "0 ||");
}

// ---- layer visibility ----

TEST_F(EntityFunctions, OffAndOfflockLookAtTheLayersOfLiveEntities) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool erased;
    int off, offlock;
  };
  const Case cases[] = {
      {"Visible", 0, false, 0, 0},          {"Off", kLayerOff, false, 1, 1},
      {"Locked", kLayerLocked, false, 0, 1}, {"ZoomHidden", kLayerZoomHidden, false, 1, 1},
      {"OffButErased", kLayerOff, true, 0, 0},
  };
  for (const Case& c : cases) {
    clearDrawing(d());
    s().sv.setI(Int::LayerFirst + 3, static_cast<int32_t>(65792 + 3 + c.flags));
    add(line(0));
    const EntityId e = add(line(3));
    EntityView(d().bytes(e)).setErased(c.erased);
    run({"A = off", "B = offlock"});
    EXPECT_EQ(var('A'), c.off) << c.name;
    EXPECT_EQ(var('B'), c.offlock) << c.name;
  }
}

}  // namespace
}  // namespace vk::test
