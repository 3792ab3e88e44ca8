// The functions of the current entity (etext, edim, ebname, evkdref, ebmref, eatrdef, ebatr), of the block
// definitions (bname, nreb, nrab, nreeb, batrdef) and of layer visibility (off, offlock). The current entity
// is the one the entity statements chose; when there is none, or it is of another class, a function gives
// its default (0, or the empty text).
#include <optional>
#include <string>
#include <string_view>

#include "session/session.h"
#include "script/vm/interp.h"
#include "drawing/entity.h"
#include "drawing/store_ops.h"
#include "script/statements/statements.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr size_t kAttributeTextLimit = 127;

// The current entity if it is of class c.
std::optional<ConstEntityView> currentOf(const Session& s, EntityClass c) {
  const EntityId id = s.drawing.current;
  if (id == kNoEntity) return std::nullopt;
  const ConstEntityView e(s.drawing.bytes(id));
  if (!e.is(c)) return std::nullopt;
  return e;
}

// ---- blocks ------------------------------------------------------------------------------------------

// The definitions in list order; definitions marked erased are not there. Names compare exactly, letter
// case and length included.
const BlockDefinition* findBlock(const Session& s, std::string_view name, int* index = nullptr) {
  const std::vector<BlockDefinition>& blocks = s.drawing.blocks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].erased || blocks[i].name != name) continue;
    if (index) *index = static_cast<int>(i);
    return &blocks[i];
  }
  return nullptr;
}

// The definition the current entity links to when it is an insert.
const BlockDefinition* currentInsertBlock(const Session& s) {
  if (!currentOf(s, EntityClass::Insert)) return nullptr;
  const int b = insertBlockIndex(s.drawing, s.drawing.current);
  return b >= 0 ? &s.drawing.blocks[static_cast<size_t>(b)] : nullptr;
}

// Attribute definition i (from 1) of the block: one of the leading run of class-5 records.
std::optional<ConstAtrdefView> blockAttribute(const Session& s, const BlockDefinition& b, int i) {
  int k = 0;
  for (EntityId e = b.head; e; e = s.drawing.next(e)) {
    const ConstAtrdefView d(s.drawing.bytes(e));
    if (!d.is(EntityClass::Atrdef)) break;
    if (++k == i) return d;
  }
  return std::nullopt;
}

// Tag, prompt and default into 1$, 2$ and 3$ (empty texts when there is no definition); the flag word.
// The texts come from the drawing, which a file may have brought: they are data lines.
double reportAttribute(Session& s, const std::optional<ConstAtrdefView>& d,
                       std::optional<std::string_view> value = std::nullopt) {
  s.program.setData(1, d ? cut(d->tag(), kAttributeTextLimit) : std::string());
  s.program.setData(2, d ? cut(d->prompt(), kAttributeTextLimit) : std::string());
  s.program.setData(3, d ? cut(value ? *value : d->defaultValue(), kAttributeTextLimit) : std::string());
  return d ? d->attributeFlags() : 0;
}

// X = nreb name...: the entities of the block's list; -1 when there is no such block.
double fnNreb(Session& s, Args& a) {
  const BlockDefinition* b = findBlock(s, a.joined(3));
  if (!b) return -1;
  double n = 0;
  for (EntityId e = b->head; e; e = s.drawing.next(e)) n += s.drawing.isErased(e) ? 0 : 1;
  return n;
}

// X = nrab name...: the attribute definitions at the head of the block's list.
double fnNrab(Session& s, Args& a) {
  const BlockDefinition* b = findBlock(s, a.joined(3));
  if (!b) return -1;
  double n = 0;
  for (EntityId e = b->head; e; e = s.drawing.next(e)) {
    if (!ConstEntityView(s.drawing.bytes(e)).is(EntityClass::Atrdef)) break;
    ++n;
  }
  return n;
}

// X = nreeb name...: the entities with every nested insert counted as the content of its block.
double fnNreeb(Session& s, Args& a) {
  int index = -1;
  if (!findBlock(s, a.joined(3), &index)) return -1;
  return blockEntityCount(s.drawing, index);
}

// X = batrdef i name...
double fnBatrdef(Session& s, Args& a) {
  const BlockDefinition* b = findBlock(s, a.joined(4));
  return reportAttribute(s, b ? blockAttribute(s, *b, a.integer(3)) : std::nullopt);
}

// X = eatrdef: the current entity as an attribute definition.
double fnEatrdef(Session& s, Args&) {
  const std::optional<ConstEntityView> e = currentOf(s, EntityClass::Atrdef);
  return reportAttribute(s, e ? std::optional<ConstAtrdefView>(ConstAtrdefView(*e)) : std::nullopt);
}

// X = ebatr i: attribute definition i of the current insert's block, with the insert's own value of
// attribute i in 3$ when the insert carries one.
double fnEbatr(Session& s, Args& a) {
  const BlockDefinition* b = currentInsertBlock(s);
  if (!b) return reportAttribute(s, std::nullopt);
  const int i = a.integer(3);
  const ConstInsertView insert(s.drawing.bytes(s.drawing.current));
  std::optional<std::string_view> value;
  if (i >= 1 && i <= insert.valueTable().count) value = insert.attributeValue(i - 1);
  return reportAttribute(s, blockAttribute(s, *b, i), value);
}

// ---- layers ------------------------------------------------------------------------------------------

// 1 when an entity that is not erased lies on a layer with any of the flags.
double onFlaggedLayer(const Session& s, uint32_t flags) {
  for (EntityId e = s.drawing.head; e; e = s.drawing.next(e)) {
    if (s.drawing.isErased(e)) continue;
    if (layerWord(s.sv, ConstEntityView(s.drawing.bytes(e)).layer()) & flags) return 1;
  }
  return 0;
}

double fnOff(Session& s, Args&) { return onFlaggedLayer(s, kLayerOff | kLayerZoomHidden); }
double fnOfflock(Session& s, Args&) { return onFlaggedLayer(s, kLayerOff | kLayerLocked | kLayerZoomHidden); }

// ---- text functions ----------------------------------------------------------------------------------

std::string fnEtext(Session& s, Args&) {
  const std::optional<ConstEntityView> e = currentOf(s, EntityClass::Text);
  return e ? std::string(ConstTextView(*e).text()) : std::string();
}

std::string fnEdim(Session& s, Args&) {
  const std::optional<ConstEntityView> e = currentOf(s, EntityClass::Dim);
  return e ? std::string(ConstDimView(*e).text()) : std::string();
}

std::string fnEbname(Session& s, Args&) {
  const BlockDefinition* b = currentInsertBlock(s);
  return b ? b->name : std::string();
}

std::string fnEvkdref(Session& s, Args&) {
  const std::optional<ConstEntityView> e = currentOf(s, EntityClass::Vkdref);
  return e ? std::string(ConstVkdrefView(*e).fileName()) : std::string();
}

std::string fnEbmref(Session& s, Args&) {
  const std::optional<ConstEntityView> e = currentOf(s, EntityClass::Bmref);
  return e ? std::string(ConstBmrefView(*e).fileName()) : std::string();
}

// X$ = bname i: definition i from 1 in list order.
std::string fnBname(Session& s, Args& a) {
  int i = a.integer(3);
  for (const BlockDefinition& b : s.drawing.blocks) {
    if (!b.erased && --i == 0) return b.name;
  }
  return {};
}

constexpr NumericFunctionEntry kEntityNumericFunctions[] = {
    {"batrdef", fnBatrdef}, {"eatrdef", fnEatrdef}, {"ebatr", fnEbatr}, {"nrab", fnNrab},
    {"nreb", fnNreb},       {"nreeb", fnNreeb},     {"off", fnOff},     {"offlock", fnOfflock},
};

constexpr TextFunctionEntry kEntityTextFunctions[] = {
    {"bname", fnBname}, {"ebmref", fnEbmref}, {"ebname", fnEbname},
    {"edim", fnEdim},   {"etext", fnEtext},   {"evkdref", fnEvkdref},
};

}  // namespace

std::span<const NumericFunctionEntry> entityNumericFunctions() { return kEntityNumericFunctions; }
std::span<const TextFunctionEntry> entityTextFunctions() { return kEntityTextFunctions; }

}  // namespace vk
