/*
 * Measures, checks, builds and rewrites entity records held as raw bytes. One size rule,
 * sizeByRule, decides where a record ends, and both EntitySize and checkEntity rest on it. The
 * builders test their limits, work out the size, append a zeroed record with its header and then
 * fill in the fields through the class's view. The with... functions first check the source
 * record, then splice new bytes into a copy and check that again. No state is kept between calls,
 * and refusal shows as 0, an empty vector or nullopt.
 */
#include "drawing/entity.h"

#include <algorithm>
#include <string>

namespace vk {
namespace {

using Bytes = std::span<const uint8_t>;

// The offset just past k consecutive Pstrings from off. When a length byte lies beyond the bytes, the
// result is one past that byte's offset: more than the bytes hold, and a lower bound of what is needed.
size_t skipPstrings(Bytes b, size_t off, int k) {
  for (int i = 0; i < k; ++i) {
    // Callers compare the result with the bytes present, so it must exceed them: with 56 bytes and
    // off 56 it is 57, which reads as truncated. This also keeps b[off] below from reading past
    // the end.
    if (off >= b.size()) return off + 1;
    off += 1 + size_t{b[off]};
  }
  return off;
}

// A polyline's length by its vertex count, or the bytes needed to read that count.
size_t polylineSize(Bytes b, size_t stride) {
  // The count is the byte at offset 19, so 20 bytes must be there before it can be read.
  if (b.size() < kPolylineVertexOffset) return kPolylineVertexOffset;
  // A count byte of 2 means 3 vertices, so a 2D record is 20 + 16 x 3 = 68 bytes long.
  return polylineVertexOffset(ConstPolylineView(b).vertexCount(), stride);
}

// The record length the size rule gives, which may exceed the bytes present (then at least what is
// needed to learn the length); 0 for an unknown class.
size_t sizeByRule(Bytes b) {
  if (b.size() < kEntityHeaderSize) return kEntityHeaderSize;
  const ConstEntityView v(b);
  switch (static_cast<EntityClass>(v.classCode())) {
    case EntityClass::Polyline: return polylineSize(b, kVertexStride2D);
    case EntityClass::Arc: return kArcSize;
    case EntityClass::Text: return skipPstrings(b, ConstTextView::kTextOffset, 1);
    case EntityClass::Dim: return skipPstrings(b, ConstDimView::kTextOffset, 1);
    // The 2 is for the flag bytes after the prompt. Strings of 3, 0 and 5 characters give 56 + 4 +
    // 1 + 6 + 2 = 69.
    case EntityClass::Atrdef: return skipPstrings(b, ConstAtrdefView::kTagOffset, 3) + 2;
    case EntityClass::Polyline3D: return polylineSize(b, kVertexStride3D);
    case EntityClass::Insert: {
      // The attribute count lies just before the insertion point.
      const ConstInsertView ins(v);
      // Past the end the count would read as 0 and give a wrong length, so the bytes up to and
      // including it are asked for first.
      if (b.size() < ConstInsertView::kInsertionPointOffset) return ConstInsertView::kInsertionPointOffset;
      const int n = ins.attributeCount();
      // The values start after n points of 16 bytes. Two values of 3 and 0 characters give 60 + 32
      // + 4 + 1 = 97. A count above 16 is still measured here; checkClassLimits refuses it.
      return skipPstrings(b, ConstInsertView::attributePositionOffset(size_t(n)), n);
    }
    case EntityClass::Vkdref: return skipPstrings(b, ConstVkdrefView::kFileNameOffset, 1);
    case EntityClass::Bmref: return skipPstrings(b, ConstBmrefView::kFileNameOffset, 1);
  }
  // Codes outside the enum, such as 0 or 6, leave the switch and end here. 0 cannot be mistaken
  // for a length, since a record has at least its 12 header bytes.
  return 0;
}

std::string num(size_t n) { return std::to_string(n); }

// Where a reference's file name lies: the last field of either class; 0 for any other class.
size_t fileNameOffset(Bytes b) {
  // 0 can stand for "no file name" because the header occupies that offset.
  if (b.size() < kEntityHeaderSize) return 0;
  const ConstEntityView v(b);
  if (v.is(EntityClass::Vkdref)) return ConstVkdrefView::kFileNameOffset;
  if (v.is(EntityClass::Bmref)) return ConstBmrefView::kFileNameOffset;
  return 0;
}

// The limits beyond the size rule that readers of a record rely on.
std::string checkClassLimits(Bytes b) {
  // Expects a record whose length already matches the size rule, so that the views read whole
  // fields and not the zeros given for absent ones.
  const ConstEntityView v(b);
  if (v.is(EntityClass::Polyline3D) && ConstPolylineView(v).count() >= kMaxPolyline3DVertices)
    return "3D polyline of " + num(ConstPolylineView(v).count() + 1u) + " vertices, more than 170";
  if (v.is(EntityClass::Insert)) {
    const ConstInsertView ins(v);
    // This goes before the total, because valueTable stops at 16 values and would measure only
    // part of a longer block.
    if (ins.attributeCount() > kMaxInsertAttributes)
      return "insert with " + num(size_t(ins.attributeCount())) + " attribute values, more than 16";
    // The total counts the length bytes: 16 values of 15 characters make 256 and pass, and one
    // more character is refused.
    if (ins.valueTable().total >= kInsertValueBlockLimit)
      return "insert attribute values of " + num(ins.valueTable().total) + " bytes, 257 or more";
  }
  if (v.is(EntityClass::Atrdef)) {
    const ConstAtrdefView a(v);
    const size_t sum = a.tag().size() + a.defaultValue().size() + a.prompt().size();
    if (sum >= kAtrdefStringLimit)
      return "attribute definition strings of " + num(sum) + " bytes, 252 or more";
  }
  return {};
}

// A zeroed record of size bytes with its header, appended to out.
EntityView appendRecord(std::vector<uint8_t>& out, size_t size, EntityClass c, const EntityHeaderFields& h) {
  // The view returned points into out's storage, so it is valid only until out grows again; each
  // builder finishes its writes before that. The zero fill supplies the fields and reserved bytes
  // that no setter writes.
  const size_t at = out.size();
  out.resize(at + size, 0);
  const EntityView v(std::span<uint8_t>(out).subspan(at, size));
  v.setIndex(h.index);
  // A selected text becomes 0x31. The mask keeps stray status bits from spilling into the class
  // code. The type must be in place before vertices are written, since the polyline view takes its
  // stride from it.
  v.setType(static_cast<uint8_t>((static_cast<int>(c) << 4) | (h.status & kEntityStatusMask)));
  v.setLayer(h.layer);
  v.setColour(h.colour);
  v.setWidth(h.width);
  return v;
}

// Writes s as a Pstring at off (the caller sized the record for it); returns the offset after it.
size_t putPstring(const EntityView& v, size_t off, std::string_view s) {
  // The cast would wrap at 256 characters, so callers make sure beforehand that the string fits
  // its length byte.
  v.set8(off, static_cast<uint8_t>(s.size()));
  for (size_t i = 0; i < s.size(); ++i) v.set8(off + 1 + i, static_cast<uint8_t>(s[i]));
  return off + 1 + s.size();
}

void appendPstring(std::vector<uint8_t>& out, std::string_view s) {
  out.push_back(static_cast<uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

bool fitsPstring(std::string_view s) { return s.size() <= 255; }

// The two overloads let buildPolyline serve both vertex types with one loop.
Vertex3 toVertex3(Point2 p) { return {p.x, p.y, 0}; }
Vertex3 toVertex3(Vertex3 p) { return p; }

template <class V>
size_t buildPolyline(std::vector<uint8_t>& out, EntityClass c, const EntityHeaderFields& h, float size,
                     uint8_t sline, uint8_t tline, const std::vector<V>& vertices) {
  const bool is3D = c == EntityClass::Polyline3D;
  const size_t most = is3D ? kMaxPolyline3DVertices : kMaxPolylineVertices;
  // Tested before appendRecord so that a refusal leaves out untouched. An empty list must be
  // refused too, as the count byte below holds the number minus one and has no value for none.
  if (vertices.empty() || vertices.size() > most) return 0;
  const size_t n = polylineVertexOffset(vertices.size(), is3D ? kVertexStride3D : kVertexStride2D);
  const PolylineView v(appendRecord(out, n, c, h));
  v.setSize(size);
  v.setSline(sline);
  v.setTline(tline);
  // Storing one less lets 256 vertices fit in a byte, as 255.
  v.set8(kPolylineCountOffset, static_cast<uint8_t>(vertices.size() - 1));
  for (size_t i = 0; i < vertices.size(); ++i) v.setVertex(static_cast<int>(i), toVertex3(vertices[i]));
  return n;
}

// Shared by text and attribute definition: the geometry before the strings.
template <class F>
void putTextGeometry(const TextView& v, const F& f) {
  v.setAlignmentPoint(f.alignmentPoint);
  v.setHeight(f.height);
  v.setCharWidth(f.charWidth);
  v.setAngle(f.angle);
  v.setFlags(f.flags);
}

// A sum of at most 251 also keeps each string within its length byte, so callers need no
// fitsPstring test per string.
bool atrdefStringsFit(std::string_view tag, std::string_view def, std::string_view prompt) {
  return tag.size() + def.size() + prompt.size() < kAtrdefStringLimit;
}

// record with bytes [from, to) replaced by repl, if the result is a sound record.
std::vector<uint8_t> splice(Bytes record, size_t from, size_t to, const std::vector<uint8_t>& repl) {
  // Needs from <= to <= record.size(). The source is only read; the result is a new vector.
  std::vector<uint8_t> out(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(from));
  out.insert(out.end(), repl.begin(), repl.end());
  out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(to), record.end());
  // A replacement that is fine by itself can still break a limit of the whole record, such as the
  // total of an insert's values, so the result is checked in full.
  if (!checkEntity(out).empty()) return {};
  return out;
}

// The single trailing Pstring of a sound record, replaced.
std::vector<uint8_t> withTrailingPstring(Bytes record, size_t off, std::string_view s) {
  if (!fitsPstring(s)) return {};
  std::vector<uint8_t> repl;
  appendPstring(repl, s);
  // Everything from off to the end is replaced, which is right only where the string is the
  // record's last field.
  return splice(record, off, record.size(), repl);
}

}  // namespace

size_t EntitySize(std::span<const uint8_t> bytes) {
  const size_t n = sizeByRule(bytes);
  // Bytes after the record are allowed here, so a caller can measure the first of several records
  // in a row; checkEntity refuses them.
  return n != 0 && n <= bytes.size() ? n : 0;
}

std::string checkEntity(std::span<const uint8_t> bytes) {
  if (bytes.size() < kEntityHeaderSize)
    return "record of " + num(bytes.size()) + " bytes is shorter than the 12-byte header";
  const size_t n = sizeByRule(bytes);
  if (n == 0) return "unknown class code " + num(size_t{ConstEntityView(bytes).type()} >> 4);
  // When the bytes end before a length or count byte, n is only a lower bound, hence "at least" in
  // the message.
  if (n > bytes.size())
    return "truncated record: needs at least " + num(n) + " bytes, has " + num(bytes.size());
  if (n < bytes.size()) return num(bytes.size() - n) + " bytes after the record's end at " + num(n);
  // A 2D polyline of 256 vertices is exactly 4116 bytes and passes, as does a 3D one of 170 with
  // 4100; a 3D one of 171 would take 4124 and stops here.
  if (n > kMaxEntitySize) return "record of " + num(n) + " bytes, longer than 4116";
  return checkClassLimits(bytes);
}

size_t buildEntity(std::vector<uint8_t>& out, const PolylineFields& f) {
  return buildPolyline(out, EntityClass::Polyline, f.head, f.size, f.sline, f.tline, f.vertices);
}

size_t buildEntity(std::vector<uint8_t>& out, const Polyline3DFields& f) {
  return buildPolyline(out, EntityClass::Polyline3D, f.head, f.size, f.sline, f.tline, f.vertices);
}

// The size is fixed and there is nothing to refuse, so this builder never returns 0.
size_t buildEntity(std::vector<uint8_t>& out, const ArcFields& f) {
  const ArcView v(appendRecord(out, kArcSize, EntityClass::Arc, f.head));
  v.setCentre(f.centre);
  v.setStart(f.start);
  v.setEnd(f.end);
  v.setTline(f.tline);
  return kArcSize;
}

size_t buildEntity(std::vector<uint8_t>& out, const TextFields& f) {
  if (!fitsPstring(f.text)) return 0;
  const size_t n = TextView::kTextOffset + 1 + f.text.size();
  const TextView v(appendRecord(out, n, EntityClass::Text, f.head));
  putTextGeometry(v, f);
  putPstring(v, TextView::kTextOffset, f.text);
  return n;
}

size_t buildEntity(std::vector<uint8_t>& out, const AtrdefFields& f) {
  if (!atrdefStringsFit(f.tag, f.defaultValue, f.prompt)) return 0;
  // Three length bytes and the two flag bytes after the strings.
  const size_t n = AtrdefView::kTagOffset + 5 + f.tag.size() + f.defaultValue.size() + f.prompt.size();
  const AtrdefView v(appendRecord(out, n, EntityClass::Atrdef, f.head));
  putTextGeometry(v, f);
  // Each string's offset comes from the end of the one before, so the order is fixed.
  size_t off = putPstring(v, AtrdefView::kTagOffset, f.tag);
  off = putPstring(v, off, f.defaultValue);
  putPstring(v, off, f.prompt);
  // Must follow the strings: the setter finds the flags by walking the three length bytes. With
  // those still 0 it would write at offset 59, inside the string area.
  v.setAttributeFlags(f.attributeFlags);
  return n;
}

size_t buildEntity(std::vector<uint8_t>& out, const DimFields& f) {
  if (!fitsPstring(f.text)) return 0;
  const size_t n = DimView::kTextOffset + 1 + f.text.size();
  const DimView v(appendRecord(out, n, EntityClass::Dim, f.head));
  v.setDefinitionPoint1(f.definitionPoint1);
  v.setDimLineEnd1(f.dimLineEnd1);
  v.setDimLineEnd2(f.dimLineEnd2);
  v.setDefinitionPoint2(f.definitionPoint2);
  v.setTextPosition(f.textPosition);
  v.setMeasuredValue(f.measuredValue);
  v.setFlags(f.flags);
  putPstring(v, DimView::kTextOffset, f.text);
  return n;
}

size_t buildEntity(std::vector<uint8_t>& out, const InsertFields& f) {
  if (f.attributes.size() > kMaxInsertAttributes) return 0;
  size_t block = 0;
  // All values are checked and summed before anything is appended, so a bad value late in the list
  // still leaves out unchanged.
  for (const InsertAttribute& a : f.attributes) {
    if (!fitsPstring(a.value)) return 0;
    block += 1 + a.value.size();
  }
  if (block >= kInsertValueBlockLimit) return 0;
  const size_t count = f.attributes.size();
  const size_t n = InsertView::attributePositionOffset(count) + block;
  const InsertView v(appendRecord(out, n, EntityClass::Insert, f.head));
  v.setXScale(f.xScale);
  v.setYScale(f.yScale);
  v.setRotation(f.rotation);
  v.setDisplayOptions(f.displayOptions);
  // The count must be stored before the loop below, because setAttributePosition ignores an index
  // that is not below the stored count.
  v.set8(InsertView::kAttributeCountOffset, static_cast<uint8_t>(count));
  v.setInsertionPoint(f.insertionPoint);
  // Positions and values fill two separate runs: with two attributes the points lie at 60 and 76
  // and the first value at 92.
  size_t off = InsertView::attributePositionOffset(count);
  for (size_t i = 0; i < count; ++i) {
    v.setAttributePosition(static_cast<int>(i), f.attributes[i].position);
    off = putPstring(v, off, f.attributes[i].value);
  }
  return n;
}

size_t buildEntity(std::vector<uint8_t>& out, const VkdrefFields& f) {
  if (!fitsPstring(f.fileName)) return 0;
  const size_t n = VkdrefView::kFileNameOffset + 1 + f.fileName.size();
  const VkdrefView v(appendRecord(out, n, EntityClass::Vkdref, f.head));
  v.setXScale(f.xScale);
  v.setYScale(f.yScale);
  v.setRotation(f.rotation);
  v.setInsertionPoint(f.insertionPoint);
  putPstring(v, VkdrefView::kFileNameOffset, f.fileName);
  return n;
}

size_t buildEntity(std::vector<uint8_t>& out, const BmrefFields& f) {
  if (!fitsPstring(f.fileName)) return 0;
  const size_t n = BmrefView::kFileNameOffset + 1 + f.fileName.size();
  const BmrefView v(appendRecord(out, n, EntityClass::Bmref, f.head));
  v.setPixelWidthMinus1(f.pixelWidthMinus1);
  v.setPixelHeightMinus1(f.pixelHeightMinus1);
  v.setImageMode(f.imageMode);
  v.setTopLeftPixel(f.topLeftPixel);
  v.setPixelSizeX(f.pixelSizeX);
  v.setPixelSizeY(f.pixelSizeY);
  putPstring(v, BmrefView::kFileNameOffset, f.fileName);
  return n;
}

std::vector<uint8_t> withText(std::span<const uint8_t> record, std::string_view text) {
  if (!checkEntity(record).empty()) return {};
  const ConstEntityView v(record);
  // An attribute definition has its tag at this same offset but is not accepted: replacing up to
  // the record's end would drop its other strings and flags.
  if (v.is(EntityClass::Text)) return withTrailingPstring(record, ConstTextView::kTextOffset, text);
  if (v.is(EntityClass::Dim)) return withTrailingPstring(record, ConstDimView::kTextOffset, text);
  return {};
}

std::vector<uint8_t> withFileName(std::span<const uint8_t> record, std::string_view name) {
  if (!checkEntity(record).empty()) return {};
  const ConstEntityView v(record);
  if (v.is(EntityClass::Vkdref)) return withTrailingPstring(record, ConstVkdrefView::kFileNameOffset, name);
  if (v.is(EntityClass::Bmref)) return withTrailingPstring(record, ConstBmrefView::kFileNameOffset, name);
  return {};
}

std::optional<std::string_view> referenceFileName(std::span<const uint8_t> rec) {
  const size_t at = fileNameOffset(rec);
  // The view's pstring would clip a name that runs over the end; this test refuses it instead. The
  // offset is compared with the size before rec[at] is read.
  if (at == 0 || at >= rec.size() || at + 1 + rec[at] > rec.size()) return std::nullopt;
  // The text points into rec and lives only as long as those bytes do.
  return ConstEntityView(rec).pstring(at);
}

size_t renameReferenceInPlace(std::span<uint8_t> buffer, std::string_view name) {
  const size_t at = fileNameOffset(buffer);
  // All tests come before the first write. Only the header and the room for the name are checked,
  // not the rest of the record.
  if (at == 0 || !fitsPstring(name) || at + 1 + name.size() > buffer.size()) return 0;
  buffer[at] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at + 1));
  // After a shorter name the old bytes beyond it remain in the buffer, so the caller must take the
  // record's end from this result.
  return at + 1 + name.size();
}

std::vector<uint8_t> withAtrdefStrings(std::span<const uint8_t> record, const AtrdefStrings& s) {
  if (!checkEntity(record).empty() || !ConstEntityView(record).is(EntityClass::Atrdef)) return {};
  if (!atrdefStringsFit(s.tag, s.defaultValue, s.prompt)) return {};
  std::vector<uint8_t> repl;
  appendPstring(repl, s.tag);
  appendPstring(repl, s.defaultValue);
  appendPstring(repl, s.prompt);
  // Low byte first, as the view's 16-bit read expects: flags 0x0180 are stored as 0x80, 0x01.
  repl.push_back(static_cast<uint8_t>(s.flags & 0xFF));
  repl.push_back(static_cast<uint8_t>(s.flags >> 8));
  return splice(record, ConstAtrdefView::kTagOffset, record.size(), repl);
}

std::vector<uint8_t> withAttributeValue(std::span<const uint8_t> record, int i, std::string_view value) {
  if (!checkEntity(record).empty() || !ConstEntityView(record).is(EntityClass::Insert)) return {};
  const InsertValueTable t = ConstInsertView(record).valueTable();
  if (i < 0 || i >= t.count || !fitsPstring(value)) return {};
  const size_t from = t.offsets[static_cast<size_t>(i)];
  std::vector<uint8_t> repl;
  appendPstring(repl, value);
  // Only this value's length byte and text are replaced: one of 3 characters at 92 gives way from
  // 92 up to 96. Later values shift, while the count and the positions before the block stay as
  // they are.
  return splice(record, from, from + 1 + record[from], repl);
}

}  // namespace vk
