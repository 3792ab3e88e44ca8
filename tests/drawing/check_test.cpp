// The drawing check: it passes what the store's own operations leave and names each kind of damage, with
// where it is.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "drawing/check.h"
#include "drawing/entity.h"
#include "state/sysvars.h"

namespace vk {
namespace {

struct Built {
  Drawing d;
  SysVars sv;
  std::vector<EntityId> main;  // the main list, head first

  EntityId record(const std::vector<uint8_t>& bytes) {
    const EntityId id = allocateEntity(d, sv, bytes);
    EXPECT_NE(id, kNoEntity);
    return id;
  }
  static std::vector<uint8_t> line() {
    PolylineFields f;
    f.vertices = {{0, 0}, {1, 1}};
    return makeEntity(f);
  }
  static std::vector<uint8_t> insert(uint32_t block) {
    std::vector<uint8_t> r = makeEntity(InsertFields{});
    InsertView(std::span<uint8_t>(r)).setBlockLink(block);
    return r;
  }
  // A block whose list holds the records given, in order.
  size_t block(const std::string& name, const std::vector<std::vector<uint8_t>>& members) {
    BlockDefinition b;
    b.name = name;
    EntityId tail = kNoEntity;
    for (const auto& m : members) {
      const EntityId id = record(m);
      if (tail == kNoEntity) {
        b.head = id;
      } else {
        d.arena.setNext(tail, id);
      }
      tail = id;
    }
    d.blocks.push_back(b);
    return d.blocks.size() - 1;
  }
  // Main list: two lines and an insert of a block that holds a line and an insert of another block.
  void sound() {
    block("INNER", {line()});
    block("OUTER", {line(), insert(0)});
    for (const auto& r : {line(), insert(1), line()}) pushHead(d, record(r));
    d.boundary = d.next(d.head);
    for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) main.push_back(e);
  }
};

struct Case {
  const char* name;
  std::function<void(Built&)> damage;
  const char* fault;  // "" for a sound drawing, else what the check says
};

const Case kCases[] = {
    {"empty", [](Built& b) { clearDrawing(b.d); }, ""},
    {"as built", [](Built&) {}, ""},
    {"boundary at the head", [](Built& b) { b.d.boundary = b.d.head; }, ""},
    {"an erased record", [](Built& b) { EntityView(b.d.bytes(b.main[1])).setErased(true); }, ""},
    {"an erased block is not walked",
     [](Built& b) {
       b.d.blocks[0].erased = true;
       b.d.arena.setType(b.d.blocks[0].head, 0x60);
       b.d.arena.setNext(b.d.blocks[1].head, kNoEntity);  // nothing inserts it any more
     },
     ""},
    {"a loop in the main list", [](Built& b) { b.d.arena.setNext(b.main[2], b.main[0]); },
     "main list, record 4: reached a second time"},
    {"a record in two lists", [](Built& b) { b.d.blocks[1].head = b.main[2]; },
     "block \"OUTER\", record 1: reached a second time"},
    {"an unknown class", [](Built& b) { b.d.arena.setType(b.main[0], 0x60); }, "main list, record 1: unknown class code 6"},
    {"an insert past the block list", [](Built& b) { InsertView(b.d.bytes(b.main[1])).setBlockLink(5); },
     "main list, record 2: insert of block 5 of 2"},
    {"an insert of an erased block",
     [](Built& b) { b.d.blocks[0].erased = true; },
     "block \"OUTER\", record 2: insert of the erased block \"INNER\""},
    {"the boundary inside a block", [](Built& b) { b.d.boundary = b.d.blocks[0].head; },
     "the operation boundary is not in the main list"},
};

class DrawingCheck : public testing::TestWithParam<Case> {};

TEST_P(DrawingCheck, NamesTheFirstFault) {
  Built b;
  b.sound();
  GetParam().damage(b);
  const std::string got = checkDrawing(b.d);
  const std::string want = GetParam().fault;
  if (want.empty()) {
    EXPECT_EQ(got, "");
  } else {
    EXPECT_EQ(got.substr(0, want.size()), want) << got;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawingCheck, testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return n;
});

}  // namespace
}  // namespace vk
