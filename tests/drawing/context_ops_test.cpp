// Creation and editing over a drawing context of plain objects: what they store, and what they ask the
// display to draw and erase.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/edit.h"
#include "drawing/entity.h"
#include "drawing/store_ops.h"
#include "tests/drawing/context_fixture.h"

namespace vk::test {
namespace {

using Calls = std::vector<std::string>;

// A line created as the line statement creates it: drawn and recorded.
EntityId createLine(const DrawingContext& ctx, Point2 a, Point2 b) {
  const Point2 p[2] = {a, b};
  return addPolyline(ctx, currentAttributes(ctx.sv), p, false, true);
}

TEST_F(DrawingContextTest, CreationLinksDrawsAndRecordsTheNewEntity) {
  sv.setI(Int::CurrentLayer, 4);
  const EntityId e = createLine(ctx, {0, 0}, {1, 1});
  ASSERT_NE(e, kNoEntity);
  EXPECT_EQ(ids(), std::vector<EntityId>{e});
  EXPECT_EQ(ConstEntityView(drawing.bytes(e)).layer(), 4);
  EXPECT_EQ(drawing.operation.kind, kOpLine);
  EXPECT_EQ(display.calls, Calls{"draw " + id(e)});
  // Not drawn when the caller asks for none.
  const Point2 p{5, 5};
  ASSERT_NE(addPolyline(ctx, currentAttributes(ctx.sv), std::span<const Point2>(&p, 1), false, false), kNoEntity);
  EXPECT_EQ(display.calls.size(), 1u);
  EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(DrawingContextTest, AttributeDefinitionAndReferencesTakeTheirFieldsAsGiven) {
  // Longer than a string variable holds.
  const std::string tag(130, 't'), def = "de\tf", prompt(20, 'p');
  const EntityId a = addAttributeDefinition(ctx, currentAttributes(ctx.sv), tag, def, prompt, 0, 3, 1, 2, 1, 1, 0);
  ASSERT_NE(a, kNoEntity);
  const AtrdefStrings s = ConstAtrdefView(drawing.bytes(a)).strings();
  EXPECT_EQ(s.tag, tag);
  EXPECT_EQ(s.defaultValue, def);
  EXPECT_EQ(s.prompt, prompt);
  EXPECT_EQ(s.flags, 3);
  // Nothing more is resolved: the caller has done that.
  const EntityId r = addDrawingReference(ctx, currentAttributes(ctx.sv), "/any/where/PART.VKD", 1, 1, 0, 0, 0);
  ASSERT_NE(r, kNoEntity);
  EXPECT_EQ(ConstVkdrefView(drawing.bytes(r)).fileName(), "/any/where/PART.VKD");
}

TEST_F(DrawingContextTest, AttributeStringsOf252CharactersAreRefused) {
  const std::string tag(100, 't'), def(100, 'd');
  EXPECT_EQ(addAttributeDefinition(ctx, currentAttributes(ctx.sv), tag, def, std::string(52, 'p'), 0, 0, 0, 0, 1, 1, 0), kNoEntity);
  EXPECT_EQ(drawing.operation.kind, kOpNone);
  EXPECT_TRUE(display.calls.empty());
  const EntityId id = addAttributeDefinition(ctx, currentAttributes(ctx.sv), tag, def, std::string(51, 'p'), 0, 0, 0, 0, 1, 1, 0);
  ASSERT_NE(id, kNoEntity);
  EXPECT_EQ(drawing.bytes(id).size(), 61u + 251);
  EXPECT_EQ(ConstAtrdefView(drawing.bytes(id)).prompt().size(), 51u);
}

TEST_F(DrawingContextTest, MoveErasesThenDrawsEachMovedEntityOnly) {
  const EntityId a = createLine(ctx, {0, 0}, {1, 0});
  const EntityId b = createLine(ctx, {0, 1}, {1, 1});
  const EntityId c = createLine(ctx, {0, 2}, {1, 2});
  select(a);
  select(c);
  display.calls.clear();
  moveSelection(ctx, {10, 0});
  // Head first: c, then a; b is neither erased nor drawn. Two moves, each erased and drawn: four draws.
  EXPECT_EQ(display.calls, (Calls{"hide cursor", "bulk 4", "erase " + id(c), "draw " + id(c), "erase " + id(a),
                                  "draw " + id(a)}));
  EXPECT_EQ(ConstPolylineView(drawing.bytes(a)).vertex(0).x, 10);
  EXPECT_EQ(ConstPolylineView(drawing.bytes(b)).vertex(0).x, 0);
  EXPECT_EQ(drawing.selectionCount, 0);
  EXPECT_EQ(drawing.operation.kind, kOpMove);
}

TEST_F(DrawingContextTest, AGrantedBulkScopeClosesOnceAfterTheOperation) {
  const EntityId a = createLine(ctx, {0, 0}, {1, 0});
  select(a);
  display.grantBulk = true;
  display.calls.clear();
  eraseSelection(ctx);
  EXPECT_EQ(display.calls, (Calls{"hide cursor", "bulk 1", "erase " + id(a), "bulk end"}));
  EXPECT_TRUE(drawing.isErased(a));
}

TEST_F(DrawingContextTest, CopyOfAnAttributeDefinitionKeepsItsStringsExactly) {
  const std::string tag(130, 'T'), def(100, 'd'), prompt = "a\tprompt";
  const EntityId a = addAttributeDefinition(ctx, currentAttributes(ctx.sv), tag, def, prompt, 0, 5, 1, 1, 1, 1, 0);
  select(a);
  copySelection(ctx, {3, 4});
  ASSERT_EQ(ids().size(), 2u);
  const EntityId copy = ids().front();
  ASSERT_NE(copy, a);
  const AtrdefStrings s = ConstAtrdefView(drawing.bytes(copy)).strings();
  EXPECT_EQ(s.tag, tag);
  EXPECT_EQ(s.defaultValue, def);
  EXPECT_EQ(s.prompt, prompt);
  EXPECT_EQ(s.flags, 5);
  EXPECT_EQ(ConstTextView(drawing.bytes(copy)).alignmentPoint().x, 4);
}

TEST_F(DrawingContextTest, DuplicateRemovalDrawsWhatItKeepsAndStopsWhenAsked) {
  const EntityId a = createLine(ctx, {0, 0}, {1, 0});
  const EntityId b = createLine(ctx, {0, 0}, {1, 0});
  select(a);
  select(b);
  display.calls.clear();
  display.stop = true;
  killDuplicates(ctx, true, false, false, 1);
  EXPECT_EQ(ids().size(), 2u);
  EXPECT_TRUE(display.calls.empty());
  display.stop = false;
  killDuplicates(ctx, true, false, false, 1);
  EXPECT_EQ(ids(), std::vector<EntityId>{b});
  EXPECT_EQ(display.calls, (Calls{"draw " + id(b), "progress 1/1", "events"}));
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

// The explode operation over plain objects: the source is erased, the record explosion sees a copy of it
// with its attributes current, a created piece is drawn as a creation and any other by the caller's
// drawing, and the pieces end in the order they were made.
TEST_F(DrawingContextTest, ExplodeErasesTheSourceAndStoresThePiecesOfTheRecordExplosionInOrder) {
  PolylineFields f;
  f.head.layer = 3;
  f.vertices = {{0, 0}, {5, 5}, {10, 0}};
  const EntityId source = allocateEntity(drawing, sv, makeEntity(f));
  pushHead(drawing, source);
  select(source);
  sv.setI(Int::ExplodeKind, kExplodePlines);
  sv.setI(Int::CurrentLayer, 1);
  std::vector<std::vector<uint8_t>> shown;
  explodeSelection(ctx, [&](std::span<const uint8_t> rec, int kind, const CurrentAttributes& a) {
    EXPECT_EQ(kind, kExplodePlines);
    EXPECT_TRUE(drawing.isErased(source));
    // The pieces take the source's layer and line type 1; the current attributes stay as they are.
    EXPECT_EQ(a.layer, 3);
    EXPECT_EQ(a.lineType, 1);
    EXPECT_EQ(sv.i(Int::CurrentLayer), 1);
    PolylineFields created, plain;
    created.vertices = {{0, 0}, {5, 0}};
    plain.vertices = {{5, 0}, {10, 0}};
    std::vector<ExplodedPiece> pieces{{ExplodedPiece::Kind::Created, 0, false, 13, makeEntity(created)},
                                      {ExplodedPiece::Kind::Piece3D, 0, false, 13, makeEntity(plain)}};
    EXPECT_EQ(ConstPolylineView(rec).vertex(2).x, 10);
    storeExplodedPieces(ctx, pieces, [&](const ExplodedPiece& p, std::span<const uint8_t> stored) {
      EXPECT_EQ(p.kind, ExplodedPiece::Kind::Piece3D);
      shown.emplace_back(stored.begin(), stored.end());
    });
  });
  const std::vector<EntityId> all = ids();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(ConstPolylineView(drawing.bytes(all[0])).vertex(1).x, 5);  // made first
  EXPECT_EQ(ConstPolylineView(drawing.bytes(all[1])).vertex(1).x, 10);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(ConstPolylineView(shown[0]).vertex(0).x, 5);
  EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "erase " + id(source)), 1);
  EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "draw " + id(all[0])), 1);
  EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "draw " + id(all[1])), 0);
  EXPECT_EQ(sv.i(Int::CurrentLayer), 1);  // the current attributes come back
  EXPECT_EQ(drawing.operation.kind, kOpExplode);
}

}  // namespace
}  // namespace vk::test
