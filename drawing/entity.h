// The entity record: one variable-length, self-describing byte image per drawing object, identical in
// memory, in drawing files, inside block definitions and in undo. Views give little-endian access to its
// fields at fixed offsets; a field that does not lie wholly inside the view's span reads as 0 (a string
// as empty or clipped at the end) and ignores writes, so a damaged record never leads outside its bytes.
//
// Views do not check the class: callers test classCode() first and then use the view of that class.
// Fields that decide a record's length (vertex count, string lengths, attribute count) have no in-place
// setters; a record of another length is built anew (buildEntity, or the with... functions below), or, for
// a reference held in a buffer with room to spare, renamed there (renameReferenceInPlace).
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/geometry.h"

namespace vk {

static_assert(std::endian::native == std::endian::little, "records are read by plain copies");

enum class EntityClass : uint8_t {
  Polyline = 1,     // point, line, pline, hatch
  Arc = 2,          // arc, circle
  Text = 3,
  Dim = 4,
  Atrdef = 5,       // attribute definition
  Polyline3D = 7,   // 3D point, line, pline, hatch
  Insert = 10,      // block reference
  Vkdref = 14,      // reference to another drawing file
  Bmref = 15,       // bitmap reference
};

// The class codes as integers, for switches over the high nibble of the type byte.
constexpr int kClassPolyline = static_cast<int>(EntityClass::Polyline);
constexpr int kClassArc = static_cast<int>(EntityClass::Arc);
constexpr int kClassText = static_cast<int>(EntityClass::Text);
constexpr int kClassDim = static_cast<int>(EntityClass::Dim);
constexpr int kClassAtrdef = static_cast<int>(EntityClass::Atrdef);
constexpr int kClassPolyline3D = static_cast<int>(EntityClass::Polyline3D);
constexpr int kClassInsert = static_cast<int>(EntityClass::Insert);
constexpr int kClassVkdref = static_cast<int>(EntityClass::Vkdref);
constexpr int kClassBmref = static_cast<int>(EntityClass::Bmref);

// Status bits in the low nibble of the type byte. Bit 2 is always 0.
constexpr uint8_t kEntitySelected = 1;
constexpr uint8_t kEntityMarked = 2;
constexpr uint8_t kEntityErased = 8;
constexpr uint8_t kEntityStatusMask = kEntitySelected | kEntityMarked | kEntityErased;

constexpr size_t kEntityHeaderSize = 12;
// The largest record creation can make (a 2D polyline of 256 vertices); a drawing file holding a longer
// one is damaged.
constexpr size_t kMaxEntitySize = 4116;
constexpr int kMaxPolylineVertices = 256;
constexpr int kMaxPolyline3DVertices = 170;
constexpr int kMaxInsertAttributes = 16;
// An insert's attribute values, length bytes included, stay below this many bytes.
constexpr size_t kInsertValueBlockLimit = 257;
// The three strings of an attribute definition stay below this sum of lengths.
constexpr size_t kAtrdefStringLimit = 252;

struct Vertex3 {
  double x = 0, y = 0, z = 0;
};

// Where a point's or a vertex's coordinates lie from its own offset, a double each; only the 3D
// polyline family's vertices have a z.
constexpr size_t kCoordX = 0;
constexpr size_t kCoordY = 8;
constexpr size_t kCoordZ = 16;

// The length of the record at the start of bytes, from its own bytes: 0 when the class code is unknown,
// or when the bytes end before the header, a length byte or the record's last byte.
size_t EntitySize(std::span<const uint8_t> bytes);

// Checks that bytes is exactly one record within the limits that readers rely on; returns what is
// wrong, or an empty text for a sound record.
std::string checkEntity(std::span<const uint8_t> bytes);

// Common header, every class:
//   OFFSET SIZE DESCRIPTION
//        0    4 next: list link as the file holds it; kept but never followed (links live beside the bytes)
//        4    4 index: float, the user-visible identification number
//        8    1 type: high nibble the class code, low nibble the status bits
//        9    1 layer 0..255
//       10    1 colour 0..255; 0 = the layer's colour
//       11    1 width: pen-width number 0..255; 0 = the layer's width
// A drawing file stores a record from its index, or from its type where the file keeps no index.
constexpr size_t kEntityIndexOffset = 4;
constexpr size_t kEntityTypeOffset = 8;
template <bool Mutable>
class BasicEntityView {
 public:
  using Byte = std::conditional_t<Mutable, uint8_t, const uint8_t>;

  BasicEntityView() = default;
  explicit BasicEntityView(std::span<Byte> bytes) : bytes_(bytes) {}

  std::span<Byte> bytes() const { return bytes_; }
  BasicEntityView<false> asConst() const { return BasicEntityView<false>(std::span<const uint8_t>(bytes_)); }

  uint8_t u8(size_t off) const { return off < bytes_.size() ? bytes_[off] : 0; }
  uint16_t u16(size_t off) const { return static_cast<uint16_t>(bits(off, 2)); }
  int16_t i16(size_t off) const { return static_cast<int16_t>(u16(off)); }
  uint32_t u32(size_t off) const { return static_cast<uint32_t>(bits(off, 4)); }
  float f32(size_t off) const { return std::bit_cast<float>(u32(off)); }
  double f64(size_t off) const { return std::bit_cast<double>(bits(off, 8)); }
  Point2 point(size_t off) const { return {f64(off + kCoordX), f64(off + kCoordY)}; }
  // The Pstring at off: its length byte, then the text, clipped at the end of the span.
  std::string_view pstring(size_t off) const {
    if (off >= bytes_.size()) return {};
    const size_t n = std::min<size_t>(bytes_[off], bytes_.size() - off - 1);
    return {reinterpret_cast<const char*>(bytes_.data() + off + 1), n};
  }

  void set8(size_t off, uint8_t v) const requires Mutable {
    if (off < bytes_.size()) bytes_[off] = v;
  }
  void set16(size_t off, uint16_t v) const requires Mutable { setBits(off, v, 2); }
  void set32(size_t off, uint32_t v) const requires Mutable { setBits(off, v, 4); }
  void setF32(size_t off, float v) const requires Mutable { setBits(off, std::bit_cast<uint32_t>(v), 4); }
  void setF64(size_t off, double v) const requires Mutable { setBits(off, std::bit_cast<uint64_t>(v), 8); }
  void setPoint(size_t off, Point2 p) const requires Mutable {
    setF64(off + kCoordX, p.x);
    setF64(off + kCoordY, p.y);
  }

  uint32_t next() const { return u32(0); }
  float index() const { return f32(kEntityIndexOffset); }
  uint8_t type() const { return u8(kEntityTypeOffset); }
  int classCode() const { return type() >> 4; }
  bool is(EntityClass c) const { return classCode() == static_cast<int>(c); }
  uint8_t status() const { return type() & 0x0F; }
  bool isSelected() const { return (type() & kEntitySelected) != 0; }
  bool isMarked() const { return (type() & kEntityMarked) != 0; }
  bool isErased() const { return (type() & kEntityErased) != 0; }
  bool isInsert() const { return is(EntityClass::Insert); }
  bool isPolylineFamily() const { return is(EntityClass::Polyline) || is(EntityClass::Polyline3D); }
  uint8_t layer() const { return u8(9); }
  uint8_t colour() const { return u8(10); }
  uint8_t width() const { return u8(11); }

  void setNext(uint32_t v) const requires Mutable { set32(0, v); }
  void setIndex(float v) const requires Mutable { setF32(kEntityIndexOffset, v); }
  void setType(uint8_t v) const requires Mutable { set8(kEntityTypeOffset, v); }
  void setClassCode(int c) const requires Mutable {
    setType(static_cast<uint8_t>(((c & 0x0F) << 4) | status()));
  }
  void setStatus(uint8_t s) const requires Mutable {
    setType(static_cast<uint8_t>((type() & 0xF0) | (s & 0x0F)));
  }
  void setStatusBit(uint8_t bit, bool on) const requires Mutable {
    setType(static_cast<uint8_t>(on ? type() | bit : type() & ~bit));
  }
  void setSelected(bool on) const requires Mutable { setStatusBit(kEntitySelected, on); }
  void setMarked(bool on) const requires Mutable { setStatusBit(kEntityMarked, on); }
  void setErased(bool on) const requires Mutable { setStatusBit(kEntityErased, on); }
  void setLayer(uint8_t v) const requires Mutable { set8(9, v); }
  void setColour(uint8_t v) const requires Mutable { set8(10, v); }
  void setWidth(uint8_t v) const requires Mutable { set8(11, v); }

 private:
  // Records are little-endian, like the machine (checked above), so a field is a plain copy.
  uint64_t bits(size_t off, size_t n) const {
    if (n > bytes_.size() || off > bytes_.size() - n) return 0;
    uint64_t v = 0;
    std::memcpy(&v, bytes_.data() + off, n);
    return v;
  }
  void setBits(size_t off, uint64_t v, size_t n) const requires Mutable {
    if (n > bytes_.size() || off > bytes_.size() - n) return;
    std::memcpy(bytes_.data() + off, &v, n);
  }

  std::span<Byte> bytes_;
};

using EntityView = BasicEntityView<true>;
using ConstEntityView = BasicEntityView<false>;

// Each class view is made from the record's bytes or from a general view.
#define VK_ENTITY_VIEW_CONSTRUCTORS(Name)                                \
  using BasicEntityView<M>::BasicEntityView;                             \
  Name() = default;                                                      \
  explicit Name(BasicEntityView<M> v) : BasicEntityView<M>(v.bytes()) {}

// Class 1, 2D polyline family, and class 7, 3D polyline family:
//   OFFSET SIZE DESCRIPTION
//       12    4 size: float; marker size of a point, spacing of a hatch, 0 for lines and plines
//       16    1 0
//       17    1 sline: line style 1..255, 0 = plain line
//       18    1 tline: a point's marker style; otherwise bits 0-2 line type (0 = the layer's), bits 3-7 the
//                hatch pattern (0 = not hatched)
//       19    1 count: number of vertices minus 1; class 7 at most 169
//       20  var count+1 vertices: doubles x, y (16 bytes each); class 7 x, y, z (24 bytes each)
// Size: class 1 36 + 16 x count, class 7 44 + 24 x count.
enum class PolylineKind : uint8_t { Point, Line, Pline, Hatch };

constexpr size_t kPolylineCountOffset = 19;
constexpr size_t kPolylineVertexOffset = 20;
constexpr size_t kVertexStride2D = 16;
constexpr size_t kVertexStride3D = 24;

// The offset of vertex i in a record whose vertices are stride bytes apart.
constexpr size_t polylineVertexOffset(size_t i, size_t stride) { return kPolylineVertexOffset + stride * i; }

// The vertex count minus one that the record's bytes really hold: the count byte, clipped to the vertices
// that lie wholly inside the bytes; -1 when not even vertex 0 does. A damaged record is drawn, edited and
// hit-tested over these vertices only.
inline int fittingCount(std::span<const uint8_t> rec, size_t stride) {
  if (stride == 0 || rec.size() < kPolylineVertexOffset + stride) return -1;
  const size_t fit = (rec.size() - kPolylineVertexOffset) / stride - 1;
  return static_cast<int>(std::min<size_t>(rec[kPolylineCountOffset], fit));
}

template <bool M>
class BasicPolylineView : public BasicEntityView<M> {
 public:
  VK_ENTITY_VIEW_CONSTRUCTORS(BasicPolylineView)

  float size() const { return this->f32(12); }
  uint8_t sline() const { return this->u8(17); }
  uint8_t tline() const { return this->u8(18); }
  int lineType() const { return tline() & 0x07; }
  int hatchPattern() const { return tline() >> 3; }
  int pointStyle() const { return tline(); }
  uint8_t count() const { return this->u8(kPolylineCountOffset); }
  int vertexCount() const { return count() + 1; }
  bool is3D() const { return this->is(EntityClass::Polyline3D); }
  size_t vertexStride() const { return is3D() ? kVertexStride3D : kVertexStride2D; }
  int fittingCount() const { return vk::fittingCount(this->bytes(), vertexStride()); }
  // x and y of vertex i at the 2D family's stride, whatever the class byte says: for readers that know
  // the record is 2D (the checks come first), without a look at the class per vertex.
  Point2 vertex2D(int i) const { return this->point(i < 0 ? SIZE_MAX / 2 : polylineVertexOffset(size_t(i), kVertexStride2D)); }
  // Vertex i (0-based); z is 0 in the 2D family.
  Vertex3 vertex(int i) const {
    const size_t off = vertexOffset(i);
    return {this->f64(off + kCoordX), this->f64(off + kCoordY), is3D() ? this->f64(off + kCoordZ) : 0.0};
  }
  PolylineKind kind() const {
    if (count() == 0) return PolylineKind::Point;
    if (count() == 1) return PolylineKind::Line;
    return hatchPattern() != 0 ? PolylineKind::Hatch : PolylineKind::Pline;
  }

  void setSize(float v) const requires M { this->setF32(12, v); }
  // The byte the layout keeps 0.
  void clearUnused() const requires M { this->set8(16, 0); }
  void setSline(uint8_t v) const requires M { this->set8(17, v); }
  void setTline(uint8_t v) const requires M { this->set8(18, v); }
  void setLineType(int t) const requires M { setTline(static_cast<uint8_t>((tline() & 0xF8) | (t & 0x07))); }
  void setHatchPattern(int p) const requires M {
    setTline(static_cast<uint8_t>((tline() & 0x07) | ((p & 0x1F) << 3)));
  }
  void setVertex2D(int i, Point2 p) const requires M {
    if (i >= 0) this->setPoint(polylineVertexOffset(size_t(i), kVertexStride2D), p);
  }
  void setVertex(int i, Vertex3 v) const requires M {
    if (i < 0) return;
    const size_t off = vertexOffset(i);
    this->setF64(off + kCoordX, v.x);
    this->setF64(off + kCoordY, v.y);
    if (is3D()) this->setF64(off + kCoordZ, v.z);
  }

 private:
  // Negative indices map past any record, so they read 0 and write nothing.
  size_t vertexOffset(int i) const {
    return i < 0 ? SIZE_MAX / 2 : polylineVertexOffset(static_cast<size_t>(i), vertexStride());
  }
};

// Class 2, arc and circle:
//   OFFSET SIZE DESCRIPTION
//       12   16 centre x, y
//       28   16 start point x, y
//       44   16 end point x, y
//       60    3 0
//       63    1 tline: bits 0-2 line type
// Size: 64. A circle when the start point's 16 bytes equal the end point's; the arc runs counter-clockwise
// from the start point to the end point around the centre.
constexpr size_t kArcSize = 64;

template <bool M>
class BasicArcView : public BasicEntityView<M> {
 public:
  VK_ENTITY_VIEW_CONSTRUCTORS(BasicArcView)

  // The three points, for transforms that treat every point of a record alike.
  static constexpr std::array<size_t, 3> kPointOffsets{12, 28, 44};

  Point2 centre() const { return this->point(12); }
  Point2 start() const { return this->point(28); }
  Point2 end() const { return this->point(44); }
  uint8_t tline() const { return this->u8(63); }
  int lineType() const { return tline() & 0x07; }
  // Bytewise, not within a tolerance: an end point off by rounding makes an arc.
  bool isCircle() const { return this->u64(28) == this->u64(44) && this->u64(36) == this->u64(52); }
  double radius() const { return std::hypot(start().x - centre().x, start().y - centre().y); }
  double startAngle() const { return vectorAngle(start().x - centre().x, start().y - centre().y); }
  double endAngle() const { return vectorAngle(end().x - centre().x, end().y - centre().y); }

  void setCentre(Point2 p) const requires M { this->setPoint(12, p); }
  void setStart(Point2 p) const requires M { this->setPoint(28, p); }
  void setEnd(Point2 p) const requires M { this->setPoint(44, p); }
  void setTline(uint8_t v) const requires M { this->set8(63, v); }
  void setLineType(int t) const requires M { setTline(static_cast<uint8_t>((tline() & 0xF8) | (t & 0x07))); }

 private:
  uint64_t u64(size_t off) const { return std::bit_cast<uint64_t>(this->f64(off)); }
};

// Class 3, text, and class 5, attribute definition (the same geometry):
//   OFFSET SIZE DESCRIPTION
//       12   16 x, y: the alignment point
//       28    8 height: character height; negative = upside down
//       36    8 char width: width of one character cell; negative = written backwards
//       44    8 angle: baseline angle, normalised when stored
//       52    3 0
//       55    1 flags: bits 0-1 horizontal alignment (0 left, 1 centre, 2 right, 3 aligned), bits 2-3
//                vertical alignment (0 baseline, 1 bottom, 2 middle, 3 top), bits 4-7 font number
//       56  var class 3: the text, a Pstring
// Size: class 3 57 + text length.
template <bool M>
class BasicTextView : public BasicEntityView<M> {
 public:
  VK_ENTITY_VIEW_CONSTRUCTORS(BasicTextView)

  static constexpr size_t kAlignmentPointOffset = 12;
  // The text is the record's last field.
  static constexpr size_t kTextOffset = 56;

  Point2 alignmentPoint() const { return this->point(kAlignmentPointOffset); }
  double height() const { return this->f64(28); }
  double charWidth() const { return this->f64(36); }
  double angle() const { return this->f64(44); }
  uint8_t flags() const { return this->u8(55); }
  int hAlign() const { return flags() & 0x03; }
  int vAlign() const { return (flags() >> 2) & 0x03; }
  int font() const { return flags() >> 4; }
  std::string_view text() const { return this->pstring(kTextOffset); }

  void setAlignmentPoint(Point2 p) const requires M { this->setPoint(kAlignmentPointOffset, p); }
  void setHeight(double v) const requires M { this->setF64(28, v); }
  void setCharWidth(double v) const requires M { this->setF64(36, v); }
  void setAngle(double v) const requires M { this->setF64(44, v); }
  void setFlags(uint8_t v) const requires M { this->set8(55, v); }
  void setHAlign(int a) const requires M { setFlags(static_cast<uint8_t>((flags() & 0xFC) | (a & 0x03))); }
  void setVAlign(int a) const requires M { setFlags(static_cast<uint8_t>((flags() & 0xF3) | ((a & 0x03) << 2))); }
  void setFont(int f) const requires M { setFlags(static_cast<uint8_t>((flags() & 0x0F) | ((f & 0x0F) << 4))); }
};

// The strings and flags of an attribute definition, unpacked together as their readers use them.
struct AtrdefStrings {
  std::string tag, defaultValue, prompt;
  uint16_t flags = 0;
};

// Class 5, attribute definition: the text geometry above, then from offset 56
//   OFFSET SIZE DESCRIPTION
//       56  var tag, a Pstring (so a plain string reader sees the tag)
//        -  var default value, a Pstring
//        -  var prompt, a Pstring
//        -    2 attribute flags: first byte bit 7 invisible, bits 0-6 non-zero = variable (the value comes
//                at insert time), zero = constant (the default is the value)
// Size: 61 + the sum of the three string lengths.
template <bool M>
class BasicAtrdefView : public BasicTextView<M> {
 public:
  using BasicTextView<M>::BasicTextView;

  // The tag lies where a text's text does; the other strings and the flags follow it.
  static constexpr size_t kTagOffset = BasicTextView<M>::kTextOffset;

  std::string_view tag() const { return this->pstring(kTagOffset); }
  std::string_view defaultValue() const { return this->pstring(defaultOffset()); }
  std::string_view prompt() const { return this->pstring(promptOffset()); }
  uint16_t attributeFlags() const { return this->u16(flagsOffset()); }
  bool isInvisible() const { return (attributeFlags() & 0x80) != 0; }
  bool isVariable() const { return (attributeFlags() & 0x7F) != 0; }
  AtrdefStrings strings() const {
    return {std::string(tag()), std::string(defaultValue()), std::string(prompt()), attributeFlags()};
  }

  void setAttributeFlags(uint16_t v) const requires M { this->set16(flagsOffset(), v); }

 private:
  size_t after(size_t off) const { return off + 1 + this->u8(off); }
  size_t defaultOffset() const { return after(kTagOffset); }
  size_t promptOffset() const { return after(defaultOffset()); }
  size_t flagsOffset() const { return after(promptOffset()); }
};

// Class 4, dimension:
//   OFFSET SIZE DESCRIPTION
//       12   16 definition point 1 x, y
//       28   16 dimension line end 1 x, y
//       44   16 dimension line end 2 x, y
//       60   16 definition point 2 x, y
//       76   16 text position x, y
//       92    8 measured value
//      100    3 0
//      103    1 flags: see the kDim... bits; bits 2-3 the kind (0 linear, 1 radius, 2 diameter, 3 angular)
//      104  var user text appended after the measured value text, a Pstring
// Size: 105 + text length.
constexpr uint8_t kDimChangedByHand = 0x01;
constexpr uint8_t kDimUserTextPosition = 0x02;
constexpr uint8_t kDimNoMeasuredValue = 0x10;
constexpr uint8_t kDimTicks = 0x20;
constexpr uint8_t kDimAlignedText = 0x40;
constexpr uint8_t kDimContinuous = 0xC0;  // both bits set

template <bool M>
class BasicDimView : public BasicEntityView<M> {
 public:
  VK_ENTITY_VIEW_CONSTRUCTORS(BasicDimView)

  // The five points in record order.
  static constexpr std::array<size_t, 5> kPointOffsets{12, 28, 44, 60, 76};
  // The five points' coordinates and the measured value, in record order: the eleven numbers that
  // creation takes and the script reads back.
  // The user text is the record's last field.
  static constexpr size_t kTextOffset = 104;
  std::array<double, 11> values() const {
    std::array<double, 11> v{};
    for (size_t k = 0; k < v.size(); ++k) v[k] = this->f64(12 + 8 * k);
    return v;
  }

  Point2 definitionPoint1() const { return this->point(12); }
  Point2 dimLineEnd1() const { return this->point(28); }
  Point2 dimLineEnd2() const { return this->point(44); }
  Point2 definitionPoint2() const { return this->point(60); }
  Point2 textPosition() const { return this->point(76); }
  double measuredValue() const { return this->f64(92); }
  uint8_t flags() const { return this->u8(103); }
  int kind() const { return (flags() >> 2) & 0x03; }
  bool isContinuous() const { return (flags() & kDimContinuous) == kDimContinuous; }
  std::string_view text() const { return this->pstring(kTextOffset); }

  void setDefinitionPoint1(Point2 p) const requires M { this->setPoint(12, p); }
  void setDimLineEnd1(Point2 p) const requires M { this->setPoint(28, p); }
  void setDimLineEnd2(Point2 p) const requires M { this->setPoint(44, p); }
  void setDefinitionPoint2(Point2 p) const requires M { this->setPoint(60, p); }
  void setTextPosition(Point2 p) const requires M { this->setPoint(76, p); }
  void setMeasuredValue(double v) const requires M { this->setF64(92, v); }
  void setFlags(uint8_t v) const requires M { this->set8(103, v); }
  void setKind(int k) const requires M { setFlags(static_cast<uint8_t>((flags() & 0xF3) | ((k & 0x03) << 2))); }
};

// Class 10, insert, and class 14, drawing reference, place their content by the same three fields:
//   OFFSET SIZE DESCRIPTION
//       12    8 x scale
//       20    8 y scale
//       28    8 rotation angle, normalised
// Editing scales and turns either class through this view.
template <bool M>
class BasicPlacementView : public BasicEntityView<M> {
 public:
  VK_ENTITY_VIEW_CONSTRUCTORS(BasicPlacementView)

  double xScale() const { return this->f64(12); }
  double yScale() const { return this->f64(20); }
  double rotation() const { return this->f64(28); }

  void setXScale(double v) const requires M { this->setF64(12, v); }
  void setYScale(double v) const requires M { this->setF64(20, v); }
  void setRotation(double v) const requires M { this->setF64(28, v); }
};

// Where an insert's attribute values lie: offsets[k] is the offset of value k+1's length byte; total is
// the length of the value block, length bytes included.
struct InsertValueTable {
  std::array<size_t, 16> offsets{};
  int count = 0;
  size_t total = 0;
};

// Class 10, insert (block reference):
//   OFFSET SIZE DESCRIPTION
//       12    8 x scale
//       20    8 y scale
//       28    8 rotation angle, normalised
//       36    4 block link: as the file holds it; kept but never followed (the block name follows the
//                record on disk)
//       40    2 0
//       42    1 display options: bit 2 with bit 0 clear = the insert blinks
//       43    1 attribute count n, 0..16
//       44   16 insertion point x, y
//       60  16n the placement point x, y of each attribute value
//   60+16n  var n consecutive Pstrings: the attribute values, in the order of the block's definitions
// Size: 60 + 16n + the sum of (1 + value length).
template <bool M>
class BasicInsertView : public BasicPlacementView<M> {
 public:
  using BasicPlacementView<M>::BasicPlacementView;
  uint32_t blockLink() const { return this->u32(36); }
  uint8_t displayOptions() const { return this->u8(42); }
  bool blinks() const { return (displayOptions() & 0x05) == 0x04; }
  int attributeCount() const { return this->u8(kAttributeCountOffset); }
  static constexpr size_t kAttributeCountOffset = 43;
  static constexpr size_t kInsertionPointOffset = 44;
  static constexpr size_t attributePositionOffset(size_t i) { return 60 + 16 * i; }

  Point2 insertionPoint() const { return this->point(kInsertionPointOffset); }
  // Attribute i (0-based); out of range reads (0, 0) and an empty value.
  Point2 attributePosition(int i) const {
    return inRange(i) ? this->point(attributePositionOffset(size_t(i))) : Point2{};
  }
  std::string_view attributeValue(int i) const {
    const InsertValueTable t = valueTable();
    return i >= 0 && i < t.count ? this->pstring(t.offsets[size_t(i)]) : std::string_view{};
  }
  // Stops at the 16th value or at the end of the bytes.
  InsertValueTable valueTable() const {
    InsertValueTable t;
    const size_t start = attributePositionOffset(size_t(attributeCount()));
    size_t off = start;
    for (int k = 0; k < attributeCount() && k < 16 && off < this->bytes().size(); ++k) {
      t.offsets[size_t(k)] = off;
      off += 1 + this->u8(off);
      t.count = k + 1;
    }
    t.total = off - start;
    return t;
  }

  void setBlockLink(uint32_t v) const requires M { this->set32(36, v); }
  void setDisplayOptions(uint8_t v) const requires M { this->set8(42, v); }
  void setInsertionPoint(Point2 p) const requires M { this->setPoint(kInsertionPointOffset, p); }
  void setAttributePosition(int i, Point2 p) const requires M {
    if (inRange(i)) this->setPoint(attributePositionOffset(size_t(i)), p);
  }

 private:
  bool inRange(int i) const { return i >= 0 && i < attributeCount(); }
};

// Class 14, drawing reference:
//   OFFSET SIZE DESCRIPTION
//       12    8 x scale
//       20    8 y scale
//       28    8 rotation, normalised
//       36   16 insertion point x, y
//       52  var file name of the referenced drawing, a Pstring
// Size: 53 + file-name length.
template <bool M>
class BasicVkdrefView : public BasicPlacementView<M> {
 public:
  using BasicPlacementView<M>::BasicPlacementView;

  static constexpr size_t kInsertionPointOffset = 36;
  // The file name is the record's last field.
  static constexpr size_t kFileNameOffset = 52;

  Point2 insertionPoint() const { return this->point(kInsertionPointOffset); }
  std::string_view fileName() const { return this->pstring(kFileNameOffset); }

  void setInsertionPoint(Point2 p) const requires M { this->setPoint(kInsertionPointOffset, p); }
};

// Class 15, bitmap reference:
//   OFFSET SIZE DESCRIPTION
//       12    4 image handle: as the file holds it; kept but never followed (the row index lives beside)
//       16    2 pixel width - 1: int16, -1 when unknown
//       18    2 pixel height - 1: int16
//       20    2 0
//       22    2 image mode: int16; low byte from the loader (bit 0 run-length encoded, bit 1 more than 1 bit
//                per pixel, bit 2 more than one plane, bit 3 grey palette, bits 4-7 all set = not PCX or
//                missing), high byte the drawing options given by the script
//       24   16 x, y: centre of the top-left pixel; the image extends right and down from it
//       40   16 width, height of one pixel in drawing units, both > 0
//       56  var file name, a Pstring
// Size: 57 + file-name length.
template <bool M>
class BasicBmrefView : public BasicEntityView<M> {
 public:
  VK_ENTITY_VIEW_CONSTRUCTORS(BasicBmrefView)

  uint32_t imageHandle() const { return this->u32(12); }
  int16_t pixelWidthMinus1() const { return this->i16(16); }
  int16_t pixelHeightMinus1() const { return this->i16(18); }
  int16_t imageMode() const { return this->i16(22); }
  static constexpr size_t kTopLeftPixelOffset = 24;
  // The file name is the record's last field.
  static constexpr size_t kFileNameOffset = 56;

  Point2 topLeftPixel() const { return this->point(kTopLeftPixelOffset); }
  // The header's width() is the pen width; these are the pixel's extent.
  double pixelSizeX() const { return this->f64(40); }
  double pixelSizeY() const { return this->f64(48); }
  std::string_view fileName() const { return this->pstring(kFileNameOffset); }

  void setImageHandle(uint32_t v) const requires M { this->set32(12, v); }
  void setPixelWidthMinus1(int16_t v) const requires M { this->set16(16, static_cast<uint16_t>(v)); }
  void setPixelHeightMinus1(int16_t v) const requires M { this->set16(18, static_cast<uint16_t>(v)); }
  void setImageMode(int16_t v) const requires M { this->set16(22, static_cast<uint16_t>(v)); }
  void setTopLeftPixel(Point2 p) const requires M { this->setPoint(kTopLeftPixelOffset, p); }
  void setPixelSizeX(double v) const requires M { this->setF64(40, v); }
  void setPixelSizeY(double v) const requires M { this->setF64(48, v); }
};

#undef VK_ENTITY_VIEW_CONSTRUCTORS

// Sets the vertex count minus one of a working polyline record that a caller lays out in its own buffer
// (an arc as polyline, a projected piece of a 3D polyline), which must already hold count + 1 vertices.
// The drawing's records change their count only by being built anew.
inline void setWorkingPolylineCount(std::span<uint8_t> rec, int count) {
  BasicEntityView<true>(rec).set8(kPolylineCountOffset, static_cast<uint8_t>(count));
}

using PolylineView = BasicPolylineView<true>;
using ConstPolylineView = BasicPolylineView<false>;
using ArcView = BasicArcView<true>;
using ConstArcView = BasicArcView<false>;
using TextView = BasicTextView<true>;
using ConstTextView = BasicTextView<false>;
using AtrdefView = BasicAtrdefView<true>;
using ConstAtrdefView = BasicAtrdefView<false>;
using DimView = BasicDimView<true>;
using ConstDimView = BasicDimView<false>;
using PlacementView = BasicPlacementView<true>;
using ConstPlacementView = BasicPlacementView<false>;
using InsertView = BasicInsertView<true>;
using ConstInsertView = BasicInsertView<false>;
using VkdrefView = BasicVkdrefView<true>;
using ConstVkdrefView = BasicVkdrefView<false>;
using BmrefView = BasicBmrefView<true>;
using ConstBmrefView = BasicBmrefView<false>;

// The file name of the drawing or bitmap reference rec; nullopt for another class, or when the name's
// length byte or text runs past rec.
std::optional<std::string_view> referenceFileName(std::span<const uint8_t> rec);
// Makes name the file name of the drawing or bitmap reference at the start of buffer, the record growing or
// shrinking into the buffer's spare bytes; returns the record's new size. Returns 0 and leaves the buffer
// as it was for another class, or when name is over 255 bytes or the record would not fit in the buffer.
size_t renameReferenceInPlace(std::span<uint8_t> buffer, std::string_view name);

// The fields a builder writes. The next link and the block and image links start as 0; status bits other
// than selected, marked and erased are dropped.
struct EntityHeaderFields {
  float index = 0;
  uint8_t status = 0;
  uint8_t layer = 0, colour = 0, width = 0;
};

struct PolylineFields {
  EntityHeaderFields head;
  float size = 0;
  uint8_t sline = 0, tline = 0;
  std::vector<Point2> vertices;  // 1 to 256
};

struct Polyline3DFields {
  EntityHeaderFields head;
  float size = 0;
  uint8_t sline = 0, tline = 0;
  std::vector<Vertex3> vertices;  // 1 to 170
};

struct ArcFields {
  EntityHeaderFields head;
  Point2 centre, start, end;
  uint8_t tline = 0;
};

struct TextFields {
  EntityHeaderFields head;
  Point2 alignmentPoint;
  double height = 0, charWidth = 0, angle = 0;
  uint8_t flags = 0;
  std::string text;
};

struct AtrdefFields {
  EntityHeaderFields head;
  Point2 alignmentPoint;
  double height = 0, charWidth = 0, angle = 0;
  uint8_t flags = 0;
  std::string tag, defaultValue, prompt;
  uint16_t attributeFlags = 0;
};

struct DimFields {
  EntityHeaderFields head;
  Point2 definitionPoint1, dimLineEnd1, dimLineEnd2, definitionPoint2, textPosition;
  double measuredValue = 0;
  uint8_t flags = 0;
  std::string text;
};

struct InsertAttribute {
  Point2 position;
  std::string value;
};

struct InsertFields {
  EntityHeaderFields head;
  double xScale = 1, yScale = 1, rotation = 0;
  uint8_t displayOptions = 0;
  Point2 insertionPoint;
  std::vector<InsertAttribute> attributes;  // 0 to 16
};

struct VkdrefFields {
  EntityHeaderFields head;
  double xScale = 1, yScale = 1, rotation = 0;
  Point2 insertionPoint;
  std::string fileName;
};

struct BmrefFields {
  EntityHeaderFields head;
  int16_t pixelWidthMinus1 = -1, pixelHeightMinus1 = -1, imageMode = 0;
  Point2 topLeftPixel;
  double pixelSizeX = 1, pixelSizeY = 1;
  std::string fileName;
};

// Builders append one record to out and return its size. A record that would break a limit of its
// class (vertex or attribute count, a string over 255 bytes, the value or string block limits above) is
// refused: out is left unchanged and the result is 0. Every record they make passes checkEntity.
// Values such as scales and angles are written as given; creation applies its own rules first.
size_t buildEntity(std::vector<uint8_t>& out, const PolylineFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const Polyline3DFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const ArcFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const TextFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const AtrdefFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const DimFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const InsertFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const VkdrefFields& f);
size_t buildEntity(std::vector<uint8_t>& out, const BmrefFields& f);

// One record of the given fields; empty when refused.
template <class Fields>
std::vector<uint8_t> makeEntity(const Fields& f) {
  std::vector<uint8_t> out;
  buildEntity(out, f);
  return out;
}

// Copies of a sound record with a string field replaced; empty when the record is not sound, not of a
// class that has the field, or the new record would break a limit.
// The text of a text or a dimension.
std::vector<uint8_t> withText(std::span<const uint8_t> record, std::string_view text);
// The file name of a drawing or bitmap reference.
std::vector<uint8_t> withFileName(std::span<const uint8_t> record, std::string_view name);
// The tag, default value, prompt and flags of an attribute definition.
std::vector<uint8_t> withAtrdefStrings(std::span<const uint8_t> record, const AtrdefStrings& s);
// Attribute value i (0-based) of an insert.
std::vector<uint8_t> withAttributeValue(std::span<const uint8_t> record, int i, std::string_view value);

}  // namespace vk
