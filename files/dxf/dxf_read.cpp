#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drawing/blocks.h"
#include "drawing/drawing_context.h"
#include "drawing/entity.h"
#include "files/dxf/dxf.h"
#include "files/dxf/dxf_groups.h"
#include "files/vkd/vkd.h"
#include "support/geometry.h"
#include "state/program.h"
#include "state/prompter.h"
#include "state/sysvars.h"
#include "support/text.h"

namespace vk {

namespace {

using dxf::Group;
using dxf::GroupReader;
using dxf::LineSource;

constexpr double kPi = std::numbers::pi;
constexpr int kFontNames = 468, kLineTypeNames = 483, kLineStyleNames = 489, kLayerNames = 744;
// Only a file read again for its definitions (one with its sections out of order, or a definition left
// open) takes a pass per level of nesting; so many readings bound its time by its size.
constexpr int kMaxReadings = 16;
constexpr uint8_t kSolidFill = 0xF8;  // every hatch pattern bit of byte 18
// MTEXT attachment points 1..9 as text flags: top, middle, bottom rows of left, centre, right.
constexpr uint8_t kAttachmentFlags[9] = {12, 13, 14, 8, 9, 10, 0, 1, 2};

double radians(double degrees) { return degrees * kPi / 180; }

// A colour group's |value| as one byte, taken unsigned: the lowest integer has no positive counterpart.
int colourOf(int value) {
  const uint32_t v = static_cast<uint32_t>(value);
  return static_cast<int>((value < 0 ? 0u - v : v) & 0xFF);
}

// The attributes every entity starts from again.
struct Attributes {
  int layer = 0, colour = 0, sline = 0, tline = 0, font = 0;
};

// The groups of one entity as the conversions use them.
struct EntityGroups {
  Attributes a;
  double x[4] = {}, y[4] = {}, z[4] = {};
  bool point[4] = {};
  double elevation = 0, thickness = 0;
  bool hasElevation = false;
  double g40 = 0, g41 = 0, g42 = 0, g50 = 0, g51 = 0;
  bool has40 = false, has41 = false, has42 = false, has50 = false;
  int g66 = 0, g70 = 0, g71 = 0, g72 = 0, g73 = 0, g74 = 0;
  double extrusionX = 0, extrusionY = 0, extrusionZ = 1;
  std::string t1, t2, t3;
  std::vector<Point2> vertices;  // LWPOLYLINE, with the bulge of the segment each one starts
  std::vector<double> bulges;

  void reset(int font) {
    a = Attributes{};
    a.font = font;
    for (int i = 0; i < 4; ++i) x[i] = y[i] = z[i] = 0, point[i] = false;
    elevation = thickness = 0;
    hasElevation = false;
    g40 = g41 = g42 = g50 = g51 = 0;
    has40 = has41 = has42 = has50 = false;
    g66 = g70 = g71 = g72 = g73 = g74 = 0;
    extrusionX = extrusionY = 0;
    extrusionZ = 1;
    t1.clear();
    t2.clear();
    t3.clear();
    vertices.clear();
    bulges.clear();
  }
  Point2 p(int i) const { return {x[i], y[i]}; }
  // Mirrored 2D geometry is written with the extrusion direction (0, 0, -1): the entity's own x axis
  // then points to world -x and its z axis downwards, so its points map (x, y, z) -> (-x, y, -z) and
  // it turns the other way round. Other directions are not converted.
  bool mirrored() const {
    return extrusionZ < 0 && std::fabs(extrusionX) <= 1e-9 * -extrusionZ && std::fabs(extrusionY) <= 1e-9 * -extrusionZ;
  }
};

// The counter-clockwise sweep from angle s to angle e, in (0, 2 pi]: a whole turn when they are equal.
double ccwSweep(double s, double e) {
  double sweep = std::fmod(e - s, 2 * kPi);
  if (!std::isfinite(sweep)) return 2 * kPi;
  if (sweep <= 0) sweep += 2 * kPi;
  return sweep;
}

// Where a text ends up: the finished geometry of TEXT, MTEXT, ATTDEF and ATTRIB.
struct TextPlacement {
  Point2 at;
  double height = 0, width = 0, angle = 0;
  uint8_t flags = 0;
  uint16_t attributeFlags = 0x7F;
};

// The insert waiting for its ATTRIBs.
struct PendingInsert {
  bool active = false;
  int block = -1;
  Attributes a;
  InsertFields f;
  int definitions = 0;                 // leading attribute definitions of the block
  std::vector<std::string> tags;       // theirs
  std::vector<char> variable;          // whether each takes a value
};

enum class SectionEnd { Continue, Rewind, Stop };

// What dispatch does with an entity of the BLOCKS or ENTITIES section.
enum class EntityKind {
  Line, Point, Solid, Face, Arc, Circle, Ellipse, Lwpolyline, Polyline, Vertex, Seqend, Text, Mtext,
  Atrdef, Attrib, Insert, Dimension, Block, Endblk, Unknown
};

EntityKind entityKind(std::string_view name) {
  static const std::pair<std::string_view, EntityKind> kinds[] = {
      {"LINE", EntityKind::Line},         {"3DLINE", EntityKind::Line},       {"POINT", EntityKind::Point},
      {"SOLID", EntityKind::Solid},       {"TRACE", EntityKind::Solid},       {"3DFACE", EntityKind::Face},
      {"ARC", EntityKind::Arc},           {"CIRCLE", EntityKind::Circle},     {"ELLIPSE", EntityKind::Ellipse},
      {"LWPOLYLINE", EntityKind::Lwpolyline}, {"POLYLINE", EntityKind::Polyline}, {"VERTEX", EntityKind::Vertex},
      {"SEQEND", EntityKind::Seqend},     {"TEXT", EntityKind::Text},         {"MTEXT", EntityKind::Mtext},
      {"ATTDEF", EntityKind::Atrdef},     {"ATTRIB", EntityKind::Attrib},     {"INSERT", EntityKind::Insert},
      {"SHAPE", EntityKind::Insert},      {"DIMENSION", EntityKind::Dimension}, {"BLOCK", EntityKind::Block},
      {"ENDBLK", EntityKind::Endblk}};
  for (const auto& [n, k] : kinds)
    if (n == name) return k;
  return EntityKind::Unknown;
}

bool insertsABlock(EntityKind k) { return k == EntityKind::Insert || k == EntityKind::Dimension; }

// Block names looked up by string_view without building a string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

class DxfReader {
 public:
  DxfReader(DrawingContext& c, ProgramStore& names, LineSource& source, std::string_view name)
      : sv_(c.sv), prompter_(c.prompter), display_(c.display), names_(names), undo_(c.undo), d_(c.drawing),
        r_(source), name_(name) {}

  DxfReadResult run();

 private:
  // ---- groups
  bool read();
  void convertText();
  bool stopped() const { return failed_ || sv_.on(Sw::OutOfMemory); }

  // ---- name tables
  int blockNamed(std::string_view name) const;
  int layerNumber(std::string_view name);
  void lineType(std::string_view name, int& tline, int& sline) const;
  int font(std::string_view name) const;
  int findNamed(int first, int count, std::string_view name) const;

  // ---- sections
  bool readLayerTable();
  SectionEnd readSection(bool blocks);
  SectionEnd readSectionEntities(bool blocks);
  bool collect(EntityGroups& e);
  void applyGroup(EntityGroups& e);
  bool dispatch(std::string_view name, long nameLine, bool blocksSection);
  void logEntity(std::string_view name, long line);

  // ---- definitions waiting for blocks defined after them
  void keep();
  void loadKept(size_t i);
  void noteForDeferral(EntityKind kind);
  void closeDefinition();
  void stopDeferring();
  SectionEnd finishDeferred();
  void replay(size_t first, size_t end);
  void logLateEntities(int lastPass);

  // ---- entities
  void line(const EntityGroups& e);
  void point(const EntityGroups& e);
  void solid(const EntityGroups& e, bool face);
  void arc(const EntityGroups& e, bool circle);
  void ellipse(const EntityGroups& e);
  void lwpolyline(const EntityGroups& e);
  void startPolyline(const EntityGroups& e);
  void vertex(const EntityGroups& e);
  void finishPolyline();
  void storeWithArcs(bool closed, bool is3D, const Attributes& a);
  void storeRun(std::span<const Vertex3> v, size_t from, size_t to, bool is3D, const Attributes& a);
  void bulgeArc(Vertex3 p1, Vertex3 p2, double bulge, bool is3D, const Attributes& a);
  TextPlacement placeText(const EntityGroups& e, bool mtext, bool attribute) const;
  void text(EntityGroups& e, bool mtext);
  void attributeDefinition(const EntityGroups& e);
  void attribute(const EntityGroups& e);
  void insert(const EntityGroups& e, bool dimension);
  void finishInsert();
  void beginBlock(const EntityGroups& e);
  void endBlock();
  void discardBlock();

  // ---- records
  EntityHeaderFields header(const Attributes& a) const;
  void storePolyline(std::span<const Point2> v, const Attributes& a, float size, uint8_t tline);
  void storePolyline3D(std::span<const Vertex3> v, const Attributes& a, float size, uint8_t tline);
  template <class Fields, class V>
  void storePolylineOf(Fields& f, std::span<const V> v, const Attributes& a, float size, uint8_t tline);
  void storeArc(Point2 c, Point2 start, Point2 end, const Attributes& a);
  void arcOutline(Point2 c, double r, double s, double e, double z, std::vector<Vertex3>& out) const;
  void extrude(const std::vector<Vertex3>& outline, double thickness, const Attributes& a);
  void store(bool atrdef);
  int arcSegmentCount(int most) const;

  void fail(long line);
  void finish();

  // The context's parts, held directly: the group loop asks the system variables for every group.
  SysVars& sv_;
  Prompter& prompter_;
  EntityDisplay& display_;
  ProgramStore& names_;
  UndoState& undo_;
  Drawing& d_;
  GroupReader r_;
  Group g_;
  std::string name_;
  DxfReadResult result_;
  bool failed_ = false;
  bool firstPass_ = true;
  bool utf8_ = false;
  int version_ = 0;
  uint32_t settings_ = 0;
  std::string converted_;

  int lastLayerGiven_ = 0;
  std::string cachedLayerName_;
  int cachedLayer_ = -1;

  bool warnUnknown_ = true, warnDuplicate_ = true;

  // The live definitions by name, the first of each name as findBlock sees them. The import alone
  // changes the block list while it runs, and only by adding at the end.
  NameMap<int> blockIndex_;

  std::string log_;
  std::unordered_set<long> loggedLines_;

  // The definition being read.
  bool inBlock_ = false, discarding_ = false;
  std::string blockName_;
  Point2 blockBase_;
  EntityId blockHead_ = kNoEntity, lastAtrdef_ = kNoEntity;
  int definedThisPass_ = 0, skippedThisPass_ = 0;
  std::vector<size_t> newBlocks_;

  // A first BLOCKS section is not read again for the definitions that insert a block defined after
  // them: their groups are kept and read from memory at the section's end, each in the pass that would
  // have defined it (finishDeferred). Anything that a second reading of the file would take differently
  // (sections before it, groups of the layer table the main loop acts on, entities outside definitions,
  // definitions without their ENDBLK) leaves it to reading the file again.
  struct KeptGroup {
    int code = 0, integer = 0;
    double number = 0;
    long line = 0;
    size_t offset = 0, length = 0;  // of the value in keptText_
  };
  struct Deferred {
    std::string name;
    size_t first = 0, end = 0;        // its groups in kept_, from BLOCK to the last of ENDBLK
    std::vector<std::string> needs;   // the blocks it inserts that were unknown when it was read
  };
  using Slot = std::pair<int, size_t>;  // (pass, place among the deferred definitions)
  bool deferring_ = false, replaying_ = false;
  bool sectionsRead_ = false, rereadDiffers_ = false;
  std::vector<KeptGroup> kept_;
  std::string keptText_;
  size_t entityStart_ = 0, definitionStart_ = 0;
  bool deferNow_ = false;
  std::vector<std::string> needs_;
  std::vector<Deferred> deferred_;
  NameMap<Slot> definedAt_;  // when each deferred definition was defined

  // The polyline waiting for its vertices.
  bool polyActive_ = false, polyMesh_ = false, polyMirrored_ = false;
  int polyFlags_ = 0;
  Attributes polyAttributes_;
  std::vector<Vertex3> polyVertices_;
  std::vector<double> polyBulges_;

  PendingInsert insert_;

  EntityGroups e_;
  std::vector<uint8_t> record_;
  PolylineFields pf_;
  Polyline3DFields pf3_;
  std::vector<Vertex3> outline_, copy_;
  std::vector<Point2> flat_;
};

// ---- groups --------------------------------------------------------------------------------------------

void DxfReader::fail(long line) {
  if (failed_) return;
  failed_ = true;
  result_.errorLine = line;
  prompter_.error(kMsgDxfError, std::to_string(line));
}

bool DxfReader::read() {
  if (failed_) return false;
  if (!r_.next(g_)) {
    fail(r_.faultLine());
    return false;
  }
  convertText();
  if (deferring_) keep();
  return true;
}

// Older files write characters beyond their code page as \U+XXXX.
std::string decodeEscapes(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 6 < v.size() && v[i + 1] == 'U' && v[i + 2] == '+') {
      uint32_t c = 0;
      bool hex = true;
      for (size_t k = 3; k < 7 && hex; ++k) {
        const int h = hexDigitValue(v[i + k]);
        hex = h >= 0;
        c = c * 16 + static_cast<uint32_t>(h < 0 ? 0 : h);
      }
      if (hex) {
        std::string utf8;
        appendUtf8(utf8, c);
        out += fromUtf8(utf8);
        i += 6;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

// Texts of newer files are UTF-8; inside the system they are Windows-1250.
void DxfReader::convertText() {
  const int c = g_.code;
  if (!(c == 1 || c == 2 || c == 3 || c == 6 || c == 7 || c == 8)) return;
  bool plain = true;
  for (size_t i = 0; i < g_.length && plain; ++i) plain = static_cast<unsigned char>(g_.value[i]) < 0x80;
  const bool escapes = g_.text().find("\\U+") != std::string_view::npos;
  if ((plain || !utf8_) && !escapes) return;
  converted_ = utf8_ && !plain ? fromUtf8(g_.text()) : std::string(g_.text());
  if (escapes) converted_ = decodeEscapes(converted_);
  g_.length = std::min(converted_.size(), dxf::kMaxValue);
  std::memcpy(g_.value, converted_.data(), g_.length);
  g_.value[g_.length] = '\0';
}

// ---- name tables ---------------------------------------------------------------------------------------

int DxfReader::findNamed(int first, int count, std::string_view name) const {
  char pattern[dxf::kMaxValue + 3];
  pattern[0] = '/';
  std::memcpy(pattern + 1, name.data(), name.size());
  pattern[name.size() + 1] = '/';
  const std::string_view p(pattern, name.size() + 2);
  for (int k = 0; k < count; ++k)
    if (names_.text(first + k).find(p) != std::string_view::npos) return k;
  return -1;
}

void DxfReader::lineType(std::string_view name, int& tline, int& sline) const {
  const int t = findNamed(kLineTypeNames + 1, 6, name);
  if (t >= 0) {
    tline = t + 1;
    return;
  }
  const int l = findNamed(kLineStyleNames + 1, 255, name);
  if (l >= 0) sline = l + 1;
}

int DxfReader::font(std::string_view name) const { return findNamed(kFontNames, 16, name); }

int DxfReader::blockNamed(std::string_view name) const {
  const auto it = blockIndex_.find(name);
  return it == blockIndex_.end() ? -1 : it->second;
}

int DxfReader::layerNumber(std::string_view name) {
  if (name.empty()) return 0;
  if (cachedLayer_ >= 0 && name == cachedLayerName_) return cachedLayer_;
  int layer = -1;
  if (name.size() <= 3 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(std::string(name));
    if (n < 256) layer = n;
  }
  for (int l = 1; l <= 255 && layer < 0; ++l)
    if (names_.text(kLayerNames + l) == name) layer = l;
  for (int l = lastLayerGiven_ + 1; l <= 255 && layer < 0; ++l) {
    if (!names_.text(kLayerNames + l).empty()) continue;
    names_.setData(kLayerNames + l, name);
    lastLayerGiven_ = l;
    layer = l;
  }
  if (layer < 0) layer = 0;
  cachedLayerName_.assign(name);
  cachedLayer_ = layer;
  return layer;
}

// ---- sections ------------------------------------------------------------------------------------------

// From the table's "2 LAYER" to its ENDTAB: each entry names a layer and may set its colour, its off
// state and its line type.
bool DxfReader::readLayerTable() {
  int layer = -1;
  bool entry = false;
  for (;;) {
    if (!read()) return false;
    // Later passes do not read the table, so the main loop sees these groups there.
    if (g_.code == 8 || (g_.code == 9 && g_.text() == "$ACADVER") ||
        (g_.code == 2 && (g_.text() == "BLOCKS" || g_.text() == "ENTITIES")))
      rereadDiffers_ = true;
    if (g_.code == 0) {
      if (g_.text() == "ENDTAB") return true;
      if (g_.text() == "EOF") return false;
      entry = g_.text() == "LAYER";
      layer = -1;
      continue;
    }
    if (!entry) continue;
    if (g_.code == 2) {
      layer = layerNumber(g_.text());
    } else if (g_.code == 62 && layer >= 0 && g_.integer != 0) {
      const Int n = layerCell(layer);
      const uint32_t w = static_cast<uint32_t>(sv_.i(n));
      const uint32_t colour = static_cast<uint32_t>(colourOf(g_.integer));
      sv_.setI(n, static_cast<int32_t>((g_.integer < 0 ? kLayerOff : 0) | (w & 0x3FFFFF00u) | colour));
    } else if (g_.code == 6 && layer >= 0) {
      const int t = findNamed(kLineTypeNames + 1, 6, g_.text());
      if (t >= 0) {
        const Int n = layerCell(layer);
        const uint32_t w = static_cast<uint32_t>(sv_.i(n));
        sv_.setI(n, static_cast<int32_t>((w & ~0x70000u) | (static_cast<uint32_t>(t + 1) << 16)));
      }
    }
  }
}

void DxfReader::applyGroup(EntityGroups& e) {
  const int c = g_.code;
  const double v = g_.number;
  switch (c) {
    case 1: e.t1.assign(g_.text()); return;
    case 2: e.t2.assign(g_.text()); return;
    case 3: e.t3.append(g_.text()); return;
    case 6: lineType(g_.text(), e.a.tline, e.a.sline); return;
    case 7: {
      const int f = font(g_.text());
      if (f >= 0) e.a.font = f;
      return;
    }
    case 8: e.a.layer = layerNumber(g_.text()); return;
    case 62: e.a.colour = colourOf(g_.integer); return;
    case 38: e.elevation = v, e.hasElevation = true; return;
    case 39: e.thickness = v; return;
    case 40: e.g40 = v, e.has40 = true; return;
    case 41: e.g41 = v, e.has41 = true; return;
    case 42:
      e.g42 = v, e.has42 = true;
      if (!e.bulges.empty()) e.bulges.back() = v;
      return;
    case 50: e.g50 = v, e.has50 = true; return;
    case 51: e.g51 = v; return;
    case 66: e.g66 = g_.integer; return;
    case 70: e.g70 = g_.integer; return;
    case 71: e.g71 = g_.integer; return;
    case 72: e.g72 = g_.integer; return;
    case 73: e.g73 = g_.integer; return;
    case 74: e.g74 = g_.integer; return;
    case 210:
    case 220: {
      // Not among the numeric codes of the group reader: a value that is no number leaves the default.
      double n = 0;
      if (dxf::parseNumber(g_.text(), n)) (c == 210 ? e.extrusionX : e.extrusionY) = n;
      return;
    }
    case 230: e.extrusionZ = v; return;
    default: break;
  }
  if (c >= 10 && c <= 13) {
    e.x[c - 10] = v;
    e.point[c - 10] = true;
    if (c == 10) {
      e.vertices.push_back({v, 0});
      e.bulges.push_back(0);
    }
  } else if (c >= 20 && c <= 23) {
    e.y[c - 20] = v;
    if (c == 20 && !e.vertices.empty()) e.vertices.back().y = v;
  } else if (c >= 30 && c <= 33) {
    e.z[c - 30] = v;
  }
}

// The groups of one entity up to the next code-0 group, which stays in g_.
bool DxfReader::collect(EntityGroups& e) {
  e.reset(sv_.i(Int::CurrentFont) & 0x0F);
  for (;;) {
    if (!read()) return false;
    if (g_.code == 0) return true;
    applyGroup(e);
  }
}

void DxfReader::logEntity(std::string_view name, long line) {
  if (!loggedLines_.insert(line).second) return;
  if (log_.empty()) log_.append(name_).append("\r\n");
  log_.append(std::to_string(line)).append(": ").append(name).append("\r\n");
  ++result_.logLines;
}

// ---- definitions waiting for blocks defined after them ------------------------------------------------

void DxfReader::keep() {
  kept_.push_back({g_.code, g_.integer, g_.number, r_.line(), keptText_.size(), g_.length});
  keptText_.append(g_.value, g_.length);
}

void DxfReader::loadKept(size_t i) {
  const KeptGroup& k = kept_[i];
  g_.code = k.code;
  g_.integer = k.integer;
  g_.number = k.number;
  g_.length = k.length;
  std::memcpy(g_.value, keptText_.data() + k.offset, k.length);
  g_.value[k.length] = '\0';
}

// Called for every entity of the section before it is dispatched.
void DxfReader::noteForDeferral(EntityKind kind) {
  if (kind == EntityKind::Block) {
    if (inBlock_) return stopDeferring();
    definitionStart_ = entityStart_;
    deferNow_ = false;
    needs_.clear();
  } else if (!inBlock_) {
    // Entities between definitions would be read once more by every later pass; a lone ENDBLK does nothing.
    if (kind != EntityKind::Endblk) stopDeferring();
  } else if (insertsABlock(kind) && blockNamed(e_.t2) < 0) {
    needs_.push_back(e_.t2);
  }
}

// At the ENDBLK of a definition: a skipped one keeps its groups; otherwise only the group that starts
// the next entity stays.
void DxfReader::closeDefinition() {
  const size_t next = kept_.size() - 1;
  if (deferNow_) {
    deferred_.push_back({blockName_, definitionStart_, next, std::move(needs_)});
    needs_.clear();
    deferNow_ = false;
    return;
  }
  needs_.clear();
  KeptGroup start = kept_[next];
  const size_t textEnd = kept_[definitionStart_].offset;
  std::memmove(keptText_.data() + textEnd, keptText_.data() + start.offset, start.length);
  keptText_.resize(textEnd + start.length);
  start.offset = textEnd;
  kept_.resize(definitionStart_);
  kept_.push_back(start);
}

void DxfReader::stopDeferring() {
  deferring_ = false;
  deferNow_ = false;
  kept_ = {};
  keptText_ = {};
  needs_ = {};
  deferred_ = {};
  definedAt_ = {};
}

// The entities of kept groups [first, end), dispatched as the section's loop would.
void DxfReader::replay(size_t first, size_t end) {
  for (size_t i = first; i < end && !stopped();) {
    loadKept(i);
    const std::string name(g_.text());
    const long line = kept_[i].line;
    e_.reset(sv_.i(Int::CurrentFont) & 0x0F);
    for (++i; i < end && kept_[i].code != 0; ++i) {
      loadKept(i);
      applyGroup(e_);
    }
    if (i < kept_.size()) loadKept(i);
    if (!dispatch(name, line, true)) break;
  }
}

// The end of the first pass over the section. Reading the file again would define, pass after pass and
// in file order within a pass, every skipped definition whose blocks all stand defined before it: in
// the pass of its last block when that block comes earlier in the file, in the pass after otherwise
// (blocks of the first pass count as pass 1 when known at the definition, else 2). A definition whose
// name is defined before its turn is refused silently, as on any pass after the first. The deferred
// definitions are read from memory in that order, and the counters and the pass count are left as the
// last of those passes would leave them.
SectionEnd DxfReader::finishDeferred() {
  deferring_ = false;
  if (deferred_.empty() || definedThisPass_ == 0) return SectionEnd::Continue;
  firstPass_ = false;
  const size_t m = deferred_.size();
  std::vector<int> ready(m, 2), waiting(m, 0), pass(m, 0);
  NameMap<std::vector<size_t>> waiters;
  for (size_t i = 0; i < m; ++i) {
    std::vector<std::string>& needs = deferred_[i].needs;
    std::sort(needs.begin(), needs.end());
    needs.erase(std::unique(needs.begin(), needs.end()), needs.end());
    for (const std::string& n : needs) {
      if (blockNamed(n) >= 0) continue;  // defined later in the first pass
      waiters[n].push_back(i);
      ++waiting[i];
    }
  }
  std::priority_queue<Slot, std::vector<Slot>, std::greater<>> due;
  for (size_t i = 0; i < m; ++i)
    if (waiting[i] == 0) due.push({2, i});
  replaying_ = true;
  int last = 1;
  while (!due.empty() && !stopped()) {
    const Slot at = due.top();
    due.pop();
    const Deferred& def = deferred_[at.second];
    if (blockNamed(def.name) >= 0) continue;
    replay(def.first, def.end);
    if (blockNamed(def.name) < 0) continue;
    pass[at.second] = at.first;
    last = std::max(last, at.first);
    definedAt_.emplace(def.name, at);
    const auto w = waiters.find(def.name);
    if (w == waiters.end()) continue;
    for (size_t j : w->second) {
      ready[j] = std::max(ready[j], j > at.second ? at.first : at.first + 1);
      if (--waiting[j] == 0) due.push({ready[j], j});
    }
    waiters.erase(w);
  }
  replaying_ = false;
  // Skipped in pass p: not defined, and its name not defined before its place in that pass.
  const auto skippedIn = [&](int p) {
    int n = 0;
    for (size_t i = 0; i < m; ++i) {
      if (pass[i] != 0) continue;
      const auto named = definedAt_.find(deferred_[i].name);
      if (named != definedAt_.end() ? named->second > Slot{p, i} : blockNamed(deferred_[i].name) < 0) ++n;
    }
    return n;
  };
  int defined = last == 1 ? definedThisPass_ : static_cast<int>(std::count(pass.begin(), pass.end(), last));
  int skipped = last == 1 ? static_cast<int>(m) : skippedIn(last);
  if (defined > 0 && skipped > 0) {
    // One more pass finds nothing to define.
    ++last;
    defined = 0;
    skipped = skippedIn(last);
  }
  logLateEntities(last);
  result_.passes = last;
  definedThisPass_ = defined;
  skippedThisPass_ = skipped;
  return SectionEnd::Continue;
}

// A later pass reads a skipped definition up to its first block not yet defined, so an entity the log
// takes is written in the first pass whose blocks reach it, unless the definition's name is defined
// before its place in that pass. Within a pass the log follows the file.
void DxfReader::logLateEntities(int lastPass) {
  struct Late {
    int pass;
    long line;
    std::string name;
  };
  std::vector<Late> late;
  constexpr int kNever = INT32_MAX;
  for (size_t i = 0; i < deferred_.size(); ++i) {
    const Deferred& def = deferred_[i];
    const auto named = definedAt_.find(def.name);
    if (named == definedAt_.end() && blockNamed(def.name) >= 0) continue;  // defined by the first pass
    const Slot refusedFrom = named != definedAt_.end() ? named->second : Slot{kNever, 0};
    // The pass from which a block of this name stands defined at the definition's place.
    const auto passOf = [&](std::string_view n) {
      if (!std::binary_search(def.needs.begin(), def.needs.end(), n)) return 1;
      const auto at = definedAt_.find(n);
      if (at != definedAt_.end()) return at->second.second < i ? at->second.first : at->second.first + 1;
      return blockNamed(n) >= 0 ? 2 : kNever;
    };
    int reached = 1;
    for (size_t k = def.first; k < def.end && reached != kNever;) {
      const std::string_view name(keptText_.data() + kept_[k].offset, kept_[k].length);
      const long line = kept_[k].line;
      const EntityKind kind = entityKind(name);
      std::string_view blockName;
      for (++k; k < def.end && kept_[k].code != 0; ++k)
        if (kept_[k].code == 2) blockName = std::string_view(keptText_.data() + kept_[k].offset, kept_[k].length);
      if (insertsABlock(kind)) reached = std::max(reached, passOf(blockName));
      else if (kind == EntityKind::Unknown && reached > 1 && reached <= lastPass && Slot{reached, i} <= refusedFrom)
        late.push_back({reached, line, std::string(name)});
    }
  }
  std::sort(late.begin(), late.end(), [](const Late& a, const Late& b) {
    return a.pass != b.pass ? a.pass < b.pass : a.line < b.line;
  });
  for (const Late& l : late) logEntity(l.name, l.line);
}

// BLOCKS or ENTITIES, from the section's name to its ENDSEC.
SectionEnd DxfReader::readSection(bool blocks) {
  const bool first = !sectionsRead_;
  sectionsRead_ = true;
  do {
    if (!read()) return SectionEnd::Stop;
  } while (g_.code != 0);
  deferring_ = blocks && first && firstPass_ && !rereadDiffers_;
  if (deferring_) keep();
  const SectionEnd end = readSectionEntities(blocks);
  stopDeferring();
  return end;
}

SectionEnd DxfReader::readSectionEntities(bool blocks) {
  for (;;) {
    if (stopped()) return SectionEnd::Stop;
    const std::string name(g_.text());
    const long line = r_.line();
    if (name == "EOF") return SectionEnd::Stop;
    if (name == "ENDSEC") {
      // An unfinished definition is dropped here on every pass, but not always counted as skipped.
      if (inBlock_) stopDeferring();
      if (polyActive_) finishPolyline();
      if (insert_.active) finishInsert();
      if (inBlock_) {
        discardBlock();
        inBlock_ = discarding_ = false;
      }
      if (deferring_) return finishDeferred();
      if (blocks && definedThisPass_ > 0 && skippedThisPass_ > 0) return SectionEnd::Rewind;
      return SectionEnd::Continue;
    }
    if (deferring_) entityStart_ = kept_.size() - 1;
    if (!collect(e_)) return SectionEnd::Stop;
    if (!dispatch(name, line, blocks)) return SectionEnd::Stop;
  }
}

bool DxfReader::dispatch(std::string_view name, long nameLine, bool blocksSection) {
  const EntityKind kind = entityKind(name);
  if (deferring_) noteForDeferral(kind);
  if (kind == EntityKind::Endblk) {
    const bool open = inBlock_;
    endBlock();
    if (deferring_ && open) closeDefinition();
    return !stopped();
  }
  if (discarding_) return true;
  if (polyActive_ && kind != EntityKind::Vertex && kind != EntityKind::Seqend) finishPolyline();
  if (insert_.active && kind != EntityKind::Attrib && kind != EntityKind::Seqend) finishInsert();
  switch (kind) {
    case EntityKind::Line: line(e_); break;
    case EntityKind::Point: point(e_); break;
    case EntityKind::Solid: solid(e_, false); break;
    case EntityKind::Face: solid(e_, true); break;
    case EntityKind::Arc: arc(e_, false); break;
    case EntityKind::Circle: arc(e_, true); break;
    case EntityKind::Ellipse: ellipse(e_); break;
    case EntityKind::Lwpolyline: lwpolyline(e_); break;
    case EntityKind::Polyline: startPolyline(e_); break;
    case EntityKind::Vertex: vertex(e_); break;
    case EntityKind::Seqend:
      if (polyActive_) finishPolyline();
      else if (insert_.active) finishInsert();
      break;
    case EntityKind::Text: text(e_, false); break;
    case EntityKind::Mtext: text(e_, true); break;
    case EntityKind::Atrdef: attributeDefinition(e_); break;
    case EntityKind::Attrib: attribute(e_); break;
    case EntityKind::Insert: insert(e_, false); break;
    case EntityKind::Dimension: insert(e_, true); break;
    case EntityKind::Block:
      if (blocksSection) {
        beginBlock(e_);
        break;
      }
      [[fallthrough]];
    default:
      // Read from memory, a deferred definition's log lines are written in the order of their passes.
      if (!replaying_) logEntity(name, nameLine);
      break;
  }
  return !stopped();
}

// ---- records -------------------------------------------------------------------------------------------

EntityHeaderFields DxfReader::header(const Attributes& a) const {
  EntityHeaderFields h;
  h.layer = static_cast<uint8_t>(a.layer);
  h.colour = static_cast<uint8_t>(a.colour);
  h.width = 1;
  return h;
}

// Stores record_: in the definition being read (attribute definitions after the last one, everything
// else right behind them, so the definitions stay first), or at the head of the drawing, drawn.
void DxfReader::store(bool atrdef) {
  if (record_.empty()) return;
  const EntityId id = allocateEntity(d_, sv_, record_);
  if (id == kNoEntity) return;
  if (inBlock_) {
    if (lastAtrdef_ == kNoEntity) {
      d_.arena.setNext(id, blockHead_);
      blockHead_ = id;
    } else {
      d_.arena.setNext(id, d_.next(lastAtrdef_));
      d_.arena.setNext(lastAtrdef_, id);
    }
    if (atrdef) lastAtrdef_ = id;
    return;
  }
  EntityView(d_.bytes(id)).setIndex(nextIndex(d_, sv_));
  pushHead(d_, id);
  display_.draw(id, false);
  ++result_.entities;
}

// Both polyline classes: their fields differ only in the vertices' type.
template <class Fields, class V>
void DxfReader::storePolylineOf(Fields& f, std::span<const V> v, const Attributes& a, float size, uint8_t tline) {
  f.head = header(a);
  f.size = size;
  f.sline = static_cast<uint8_t>(a.sline);
  f.tline = tline;
  f.vertices.assign(v.begin(), v.end());
  record_.clear();
  if (buildEntity(record_, f) == 0) record_.clear();
  store(false);
}

void DxfReader::storePolyline(std::span<const Point2> v, const Attributes& a, float size, uint8_t tline) {
  storePolylineOf(pf_, v, a, size, tline);
}

void DxfReader::storePolyline3D(std::span<const Vertex3> v, const Attributes& a, float size, uint8_t tline) {
  storePolylineOf(pf3_, v, a, size, tline);
}

void DxfReader::storeArc(Point2 c, Point2 start, Point2 end, const Attributes& a) {
  ArcFields f;
  f.head = header(a);
  f.centre = c;
  f.start = start;
  f.end = end;
  f.tline = static_cast<uint8_t>(a.tline);
  record_.clear();
  if (buildEntity(record_, f) == 0) record_.clear();
  store(false);
}

int DxfReader::arcSegmentCount(int most) const {
  const int fixed = sv_.i(Int::FixedArcSegments);
  return fixed <= 0 ? 64 : std::min(fixed, most);
}

// Points of the counter-clockwise arc from angle s to angle e (a whole circle when they are equal).
void DxfReader::arcOutline(Point2 c, double r, double s, double e, double z, std::vector<Vertex3>& out) const {
  const double sweep = ccwSweep(s, e);
  const int n = arcSegmentCount(kMaxPolyline3DVertices - 1);
  out.clear();
  for (int i = 0; i <= n; ++i) {
    const double a = s + sweep * i / n;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), z});
  }
}

// The outline at its elevation; with a thickness also a copy raised by it and a line from every vertex
// to its copy.
void DxfReader::extrude(const std::vector<Vertex3>& outline, double thickness, const Attributes& a) {
  const uint8_t tline = static_cast<uint8_t>(a.tline);
  storePolyline3D(outline, a, 0, tline);
  if (thickness == 0) return;
  copy_ = outline;
  for (Vertex3& v : copy_) v.z += thickness;
  storePolyline3D(copy_, a, 0, tline);
  for (size_t i = 0; i < outline.size() && !stopped(); ++i) {
    const Vertex3 join[2] = {outline[i], copy_[i]};
    storePolyline3D(join, a, 0, tline);
  }
}

// ---- entities ------------------------------------------------------------------------------------------

void DxfReader::line(const EntityGroups& e) {
  const double z0 = e.hasElevation ? e.elevation : e.z[0];
  const double z1 = e.hasElevation ? e.elevation : e.z[1];
  const uint8_t tline = static_cast<uint8_t>(e.a.tline);
  if (z0 != 0 || z1 != 0) {
    const Vertex3 v[2] = {{e.x[0], e.y[0], z0}, {e.x[1], e.y[1], z1}};
    storePolyline3D(v, e.a, 0, tline);
  } else {
    const Point2 v[2] = {e.p(0), e.p(1)};
    storePolyline(v, e.a, 0, tline);
  }
}

void DxfReader::point(const EntityGroups& e) {
  const double z = e.hasElevation ? e.elevation : e.z[0];
  const float size = static_cast<float>(sv_.r(Real::PointSize));
  const uint8_t style = static_cast<uint8_t>(sv_.i(Int::CurrentPointStyle));
  if (z != 0) {
    const Vertex3 v[1] = {{e.x[0], e.y[0], z}};
    storePolyline3D(v, e.a, size, style);
  } else {
    const Point2 v[1] = {e.p(0)};
    storePolyline(v, e.a, size, style);
  }
}

// SOLID, TRACE and 3DFACE give their corners in the order 1, 2, 4, 3 around the outline.
void DxfReader::solid(const EntityGroups& e, bool face) {
  const float spacing = static_cast<float>(sv_.r(Real::HatchSpacing));
  const uint8_t fill = static_cast<uint8_t>(kSolidFill | (e.a.tline & 0x07));
  const int order[4] = {0, 1, 3, 2};
  // A missing fourth corner is the third.
  const bool triangle = !e.point[3] || (e.x[3] == e.x[2] && e.y[3] == e.y[2] && (!face || e.z[3] == e.z[2]));
  const size_t n = triangle ? 3 : 4;
  if (face) {
    Vertex3 v[4];
    for (size_t i = 0; i < n; ++i) v[i] = {e.x[order[i]], e.y[order[i]], e.z[order[i]]};
    storePolyline3D(std::span<const Vertex3>(v, n), e.a, spacing, fill);
    return;
  }
  // A 3DFACE lies in the world; the corners of SOLID and TRACE in the entity's own system.
  const double sign = e.mirrored() ? -1 : 1;
  const double elevation = sign * e.elevation, thickness = sign * e.thickness;
  if (elevation != 0 || thickness != 0) {
    outline_.clear();
    for (size_t i = 0; i < n; ++i) outline_.push_back({sign * e.x[order[i]], e.y[order[i]], elevation});
    outline_.push_back(outline_.front());
    extrude(outline_, thickness, e.a);
    return;
  }
  Point2 v[4];
  for (size_t i = 0; i < n; ++i) v[i] = {sign * e.x[order[i]], e.y[order[i]]};
  storePolyline(std::span<const Point2>(v, n), e.a, spacing, fill);
}

void DxfReader::arc(const EntityGroups& e, bool circle) {
  Point2 c = e.p(0);
  const double r = e.g40;
  double s = circle ? 0 : radians(e.g50), t = circle ? 0 : radians(e.g51);
  if (std::fabs(t - 2 * kPi) <= 1e-6) t = 0;
  double elevation = e.elevation, thickness = e.thickness;
  if (e.mirrored()) {
    // An angle a of the entity is pi - a in the world, and the arc runs from its end to its start.
    c.x = -c.x;
    if (!circle) {
      const double start = kPi - t, end = kPi - s;
      s = start;
      t = end;
    }
    elevation = -elevation;
    thickness = -thickness;
  }
  if (elevation != 0 || thickness != 0) {
    arcOutline(c, r, s, t, elevation, outline_);
    extrude(outline_, thickness, e.a);
    return;
  }
  storeArc(c, {c.x + r * std::cos(s), c.y + r * std::sin(s)}, {c.x + r * std::cos(t), c.y + r * std::sin(t)}, e.a);
}

void DxfReader::ellipse(const EntityGroups& e) {
  const Point2 c = e.p(0);
  const double ax = e.x[1], ay = e.y[1];
  const double major = std::sqrt(ax * ax + ay * ay);
  const double ratio = e.has40 ? e.g40 : 1;
  const double rotation = std::atan2(ay, ax);
  const double s = e.has41 ? e.g41 : 0, t = e.has42 ? e.g42 : 2 * kPi;
  const double sweep = ccwSweep(s, t);
  // The minor axis stands counter-clockwise of the major one seen along the extrusion direction.
  const double minor = e.mirrored() ? -ratio : ratio;
  const int n = arcSegmentCount(kMaxPolylineVertices - 1);
  std::vector<Point2>& points = flat_;
  points.clear();
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  for (int i = 0; i <= n; ++i) {
    const double a = s + sweep * i / n;
    const double px = major * std::cos(a), py = major * std::sin(a) * minor;
    points.push_back({c.x + px * cr - py * sr, c.y + px * sr + py * cr});
  }
  storePolyline(points, e.a, 0, static_cast<uint8_t>(e.a.tline));
}

// Vertices [from, to] of a polyline as records of at most the class's vertex limit, each sharing its last
// vertex with the next.
void DxfReader::storeRun(std::span<const Vertex3> v, size_t from, size_t to, bool is3D, const Attributes& a) {
  if (to <= from) return;
  const size_t most = is3D ? kMaxPolyline3DVertices : kMaxPolylineVertices;
  const uint8_t tline = static_cast<uint8_t>(a.tline);
  std::vector<Point2>& flat = flat_;
  for (size_t start = from; start < to && !stopped();) {
    const size_t end = std::min(to, start + most - 1);
    const std::span<const Vertex3> piece = v.subspan(start, end - start + 1);
    if (is3D) {
      storePolyline3D(piece, a, 0, tline);
    } else {
      flat.clear();
      for (const Vertex3& p : piece) flat.push_back({p.x, p.y});
      storePolyline(flat, a, 0, tline);
    }
    start = end;
  }
}

void DxfReader::lwpolyline(const EntityGroups& e) {
  polyVertices_.clear();
  polyBulges_.clear();
  const double sign = e.mirrored() ? -1 : 1;
  for (size_t i = 0; i < e.vertices.size(); ++i) {
    polyVertices_.push_back({sign * e.vertices[i].x, e.vertices[i].y, 0});
    polyBulges_.push_back(sign * e.bulges[i]);
  }
  storeWithArcs(e.g70 & 1, false, e.a);
}

void DxfReader::startPolyline(const EntityGroups& e) {
  polyActive_ = true;
  polyFlags_ = e.g70;
  polyMesh_ = e.g71 != 0 || e.g72 != 0 || e.g73 != 0 || e.g74 != 0;
  // 3D polylines (bit 3) and meshes (bits 4 and 6) lie in the world; 2D ones in their own system.
  polyMirrored_ = !polyMesh_ && !(e.g70 & (8 | 16 | 64)) && e.mirrored();
  polyAttributes_ = e.a;
  polyVertices_.clear();
  polyBulges_.clear();
}

void DxfReader::vertex(const EntityGroups& e) {
  if (!polyActive_) return;
  // A face record of a polyface mesh carries vertex numbers, not a point.
  if ((e.g70 & 128) && !(e.g70 & 64)) return;
  const double sign = polyMirrored_ ? -1 : 1;
  polyVertices_.push_back({sign * e.x[0], e.y[0], sign * (e.hasElevation ? e.elevation : e.z[0])});
  // A mirrored arc turns the other way.
  polyBulges_.push_back(polyMesh_ || !e.has42 ? 0 : sign * e.g42);
}

// The arc of a bulged segment: bulge = tan(sweep / 4), counter-clockwise for a positive bulge.
void DxfReader::bulgeArc(Vertex3 p1, Vertex3 p2, double bulge, bool is3D, const Attributes& a) {
  const double k = std::tan(kPi / 2 - 2 * std::atan(bulge));
  const Point2 c{(p1.x + p2.x - k * (p2.y - p1.y)) / 2, (p1.y + p2.y + k * (p2.x - p1.x)) / 2};
  if (bulge < 0) std::swap(p1, p2);
  if (!is3D) {
    storeArc(c, {p1.x, p1.y}, {p2.x, p2.y}, a);
    return;
  }
  const double r = std::hypot(p1.x - c.x, p1.y - c.y);
  arcOutline(c, r, std::atan2(p1.y - c.y, p1.x - c.x), std::atan2(p2.y - c.y, p2.x - c.x), p1.z, outline_);
  storePolyline3D(outline_, a, 0, static_cast<uint8_t>(a.tline));
}

void DxfReader::finishPolyline() {
  polyActive_ = false;
  std::vector<Vertex3>& v = polyVertices_;
  if (v.empty()) return;
  bool is3D = false;
  for (const Vertex3& p : v) is3D = is3D || p.z != 0;
  if (polyMesh_) {
    const size_t most = is3D ? kMaxPolyline3DVertices : kMaxPolylineVertices;
    if (v.size() > most) v.resize(most);
    const size_t count = v.size() - 1;
    for (size_t i = 1; i + 1 <= count; ++i)
      for (size_t j = i; j < count; j += 2) std::swap(v[j], v[j + 1]);
    const float spacing = static_cast<float>(sv_.r(Real::HatchSpacing));
    const uint8_t fill = static_cast<uint8_t>(kSolidFill | (polyAttributes_.tline & 0x07));
    if (is3D) {
      storePolyline3D(v, polyAttributes_, spacing, fill);
    } else {
      flat_.clear();
      for (const Vertex3& p : v) flat_.push_back({p.x, p.y});
      storePolyline(flat_, polyAttributes_, spacing, fill);
    }
    return;
  }
  storeWithArcs(polyFlags_ & 1, is3D, polyAttributes_);
}

// The polyline of polyVertices_ with polyBulges_: straight runs as plines, each bulged segment as an arc.
void DxfReader::storeWithArcs(bool closed, bool is3D, const Attributes& a) {
  std::vector<Vertex3>& v = polyVertices_;
  if (v.empty()) return;
  if (closed) {
    v.push_back(v.front());
    polyBulges_.push_back(0);
  }
  size_t from = 0;
  for (size_t i = 0; i + 1 < v.size() && !stopped(); ++i) {
    if (polyBulges_[i] == 0) continue;
    storeRun(v, from, i, is3D, a);
    bulgeArc(v[i], v[i + 1], polyBulges_[i], is3D, a);
    from = i + 1;
  }
  storeRun(v, from, v.size() - 1, is3D, a);
}

// Text geometry: an aligned text is placed at its alignment point; mirror flags turn the width and
// height negative.
TextPlacement DxfReader::placeText(const EntityGroups& e, bool mtext, bool attribute) const {
  TextPlacement t;
  t.at = e.p(0);
  t.height = e.g40;
  const double factor = e.has41 && !mtext ? e.g41 : 1;
  if (mtext) {
    if (e.g71 >= 1 && e.g71 <= 9) t.flags = kAttachmentFlags[e.g71 - 1];
    // The x-axis direction lies in the world; a rotation angle is measured in the entity's own system.
    if (e.point[1] && (e.x[1] != 0 || e.y[1] != 0)) t.angle = std::atan2(e.y[1], e.x[1]);
    else t.angle = e.mirrored() ? kPi - radians(e.g50) : radians(e.g50);
    t.width = factor * t.height;
    if (e.extrusionZ == -1) t.height = -t.height;
  } else {
    if (e.g72 == 1) t.flags |= 1;
    else if (e.g72 == 2) t.flags |= 2;
    const int vertical = attribute ? e.g74 : e.g73;
    if (vertical == 2) t.flags |= 8;
    else if (vertical == 3) t.flags |= 12;
    t.angle = radians(e.g50);
    if ((t.flags & 0x0F) != 0 && e.point[1]) t.at = e.p(1);
    t.width = factor * t.height;
    if (e.g71 & 2) t.width = -t.width;
    if (e.g71 & 4) t.height = -t.height;
    if (e.mirrored()) {
      // The baseline turns to pi - a and the characters' upward direction to the other side of it.
      t.at.x = -t.at.x;
      t.angle = kPi - t.angle;
      t.height = -t.height;
    }
  }
  t.flags = static_cast<uint8_t>(t.flags | ((e.a.font & 0x0F) << 4));
  if (e.g70 & 2) t.attributeFlags = 0;
  if (e.g70 & 1) t.attributeFlags = static_cast<uint16_t>(t.attributeFlags + 0x80);
  return t;
}

// MTEXT formatting: leading codes ("\A1;", "{\fArial;") go, the first paragraph break becomes a blank.
std::string plainMtext(std::string s) {
  for (;;) {
    const bool code = (!s.empty() && s[0] == '\\') || (s.size() > 1 && s[0] == '{' && s[1] == '\\');
    const size_t semi = code ? s.find(';') : std::string::npos;
    if (semi == std::string::npos) break;
    s.erase(0, semi + 1);
  }
  const size_t p = s.find("\\P");
  if (p != std::string::npos) s.replace(p, 2, " ");
  return s;
}

// The placement shared by texts and attribute definitions.
template <class Fields>
void placeTextFields(Fields& f, const TextPlacement& t) {
  f.alignmentPoint = t.at;
  f.height = t.height;
  f.charWidth = t.width;
  f.angle = reduceAngle(t.angle);
  f.flags = t.flags;
}

void DxfReader::text(EntityGroups& e, bool mtext) {
  TextFields f;
  f.head = header(e.a);
  placeTextFields(f, placeText(e, mtext, false));
  if (mtext) {
    f.text = e.t3 + e.t1;
    if (version_ >= 14) f.text = plainMtext(std::move(f.text));
  } else {
    f.text = e.t1;
  }
  if (f.text.size() > 255) f.text.resize(255);
  record_.clear();
  if (buildEntity(record_, f) == 0) record_.clear();
  store(false);
}

void DxfReader::attributeDefinition(const EntityGroups& e) {
  const TextPlacement t = placeText(e, false, true);
  AtrdefFields f;
  f.head = header(e.a);
  placeTextFields(f, t);
  f.tag = e.t2;
  f.defaultValue = e.t1;
  f.prompt = e.t3;
  f.attributeFlags = t.attributeFlags;
  record_.clear();
  if (buildEntity(record_, f) == 0) record_.clear();
  store(true);
}

// An ATTRIB gives the value and the place of the insert's attribute with its tag.
void DxfReader::attribute(const EntityGroups& e) {
  if (!insert_.active) return;
  for (int k = 0; k < insert_.definitions; ++k) {
    if (insert_.tags[static_cast<size_t>(k)] != e.t2) continue;
    if (insert_.variable[static_cast<size_t>(k)]) names_.setData(k + 1, e.t1);
    insert_.f.attributes[static_cast<size_t>(k)].position = placeText(e, false, true).at;
    return;
  }
}

Point2 attributePlacement(Point2 def, Point2 base, const InsertFields& f) {
  const double dx = f.xScale * (def.x - base.x), dy = f.yScale * (def.y - base.y);
  const double r = std::sqrt(dx * dx + dy * dy);
  const double a = f.rotation + std::atan2(dy, dx);
  return {f.insertionPoint.x + r * std::cos(a), f.insertionPoint.y + r * std::sin(a)};
}

void DxfReader::insert(const EntityGroups& e, bool dimension) {
  const int block = blockNamed(e.t2);
  if (block < 0) {
    if (inBlock_) {
      // Read again by a later pass, once the block it needs is defined.
      ++skippedThisPass_;
      discardBlock();
      discarding_ = true;
      deferNow_ = true;
    } else if (warnUnknown_ && prompter_.ask(kMsgUnknownBlock, e.t2)) {
      warnUnknown_ = false;
    }
    return;
  }
  PendingInsert& p = insert_;
  p.active = true;
  p.block = block;
  p.a = e.a;
  p.f = InsertFields{};
  p.f.head = header(e.a);
  // A dimension's block holds the drawn dimension at its own coordinates; its 41 and 42 are no scales.
  p.f.xScale = !dimension && e.has41 ? e.g41 : 1;
  p.f.yScale = !dimension && e.has42 ? e.g42 : 1;
  p.f.rotation = dimension ? 0 : reduceAngle(radians(e.g50));
  p.f.insertionPoint = dimension ? e.p(2) : e.p(0);
  if (e.mirrored()) {
    // Mirrored about the world's y axis after the scale and the rotation: the same as the x scale
    // negated and the angle a turned to -a.
    p.f.insertionPoint.x = -p.f.insertionPoint.x;
    p.f.xScale = -p.f.xScale;
    if (p.f.rotation != 0) p.f.rotation = reduceAngle(-p.f.rotation);
  }
  p.tags.clear();
  p.variable.clear();
  const BlockDefinition& def = d_.blocks[static_cast<size_t>(block)];
  for (EntityId m = def.head; m != kNoEntity && p.tags.size() < kMaxInsertAttributes; m = d_.next(m)) {
    const ConstAtrdefView a(d_.bytes(m));
    if (!a.is(EntityClass::Atrdef)) break;
    p.tags.emplace_back(a.tag());
    p.variable.push_back(a.isVariable() ? 1 : 0);
    p.f.attributes.push_back({attributePlacement(a.alignmentPoint(), def.base, p.f), std::string()});
  }
  p.definitions = static_cast<int>(p.tags.size());
  for (int k = 1; k <= p.definitions; ++k) names_.setData(k, "");
  if (e.g66 == 0) finishInsert();
}

void DxfReader::finishInsert() {
  PendingInsert& p = insert_;
  p.active = false;
  size_t total = 0;
  bool failed = false;
  for (int k = 0; k < p.definitions; ++k) {
    std::string& value = p.f.attributes[static_cast<size_t>(k)].value;
    value = p.variable[static_cast<size_t>(k)] ? std::string(names_.text(k + 1)) : std::string();
    total += 1 + value.size();
    if (total >= kInsertValueBlockLimit) {
      p.f.attributes.resize(static_cast<size_t>(k));
      failed = true;
      break;
    }
  }
  sv_.setSw(Sw::InsertFailed, failed);
  record_.clear();
  if (buildEntity(record_, p.f) == 0) record_.clear();
  if (!record_.empty()) InsertView(std::span<uint8_t>(record_)).setBlockLink(static_cast<uint32_t>(p.block));
  store(false);
}

void DxfReader::beginBlock(const EntityGroups& e) {
  if (inBlock_) discardBlock();
  inBlock_ = true;
  discarding_ = false;
  blockName_ = e.t2;
  blockBase_ = e.p(0);
  blockHead_ = lastAtrdef_ = kNoEntity;
  if (blockNamed(blockName_) >= 0) {
    if (firstPass_ && warnDuplicate_ && prompter_.ask(kMsgDuplicateBlock, blockName_))
      warnDuplicate_ = false;
    discarding_ = true;
  }
}

void DxfReader::discardBlock() {
  freeList(d_, blockHead_);
  blockHead_ = lastAtrdef_ = kNoEntity;
  polyActive_ = false;
  insert_.active = false;
}

void DxfReader::endBlock() {
  if (!inBlock_) return;
  if (polyActive_) finishPolyline();
  if (insert_.active) finishInsert();
  inBlock_ = false;
  if (discarding_ || stopped()) {
    discardBlock();
    discarding_ = false;
    return;
  }
  d_.blocks.push_back(BlockDefinition{blockName_, blockBase_, blockHead_, false});
  newBlocks_.push_back(d_.blocks.size() - 1);
  blockIndex_.emplace(blockName_, static_cast<int>(d_.blocks.size() - 1));
  blockHead_ = lastAtrdef_ = kNoEntity;
  ++definedThisPass_;
  ++result_.blocks;
}

// ---- the run -------------------------------------------------------------------------------------------

void DxfReader::finish() {
  if (polyActive_ || insert_.active || inBlock_) discardBlock();
  inBlock_ = false;
  if (!newBlocks_.empty()) {
    // Each definition went to the head of the block list as it ended.
    std::vector<size_t> order(newBlocks_.rbegin(), newBlocks_.rend());
    std::vector<char> isNew(d_.blocks.size(), 0);
    for (size_t b : newBlocks_) isNew[b] = 1;
    for (size_t b = 0; b < d_.blocks.size(); ++b)
      if (!isNew[b]) order.push_back(b);
    renumberBlocks(d_, undo_, order);
    sv_.setSw(Sw::BlockListChanged, true);
  }
  if (!log_.empty()) log_.append("EOF\r\n");
  result_.log = std::move(log_);
}

DxfReadResult DxfReader::run() {
  result_.opened = true;
  settings_ = static_cast<uint32_t>(sv_.i(Int::DxfSettings));
  version_ = static_cast<int>((settings_ >> 8) & 0xFF);
  sv_.setSw(Sw::OutOfMemory, false);
  for (size_t b = 0; b < d_.blocks.size(); ++b)
    if (!d_.blocks[b].erased) blockIndex_.emplace(d_.blocks[b].name, static_cast<int>(b));
  if (r_.isBinary()) {
    result_.binary = true;
    failed_ = true;
    result_.errorLine = 1;
    // Its first line is no group code: the message of any file damaged there, from the message table.
    prompter_.error(kMsgDxfError, "1");
  }
  result_.passes = 1;
  while (!stopped()) {
    if (!read()) break;
    if (g_.code == 0 && g_.text() == "EOF") break;
    if (g_.code == 9 && g_.text() == "$ACADVER") {
      if (!read()) break;
      // From AC1021 on, texts are UTF-8.
      utf8_ = g_.code == 1 && g_.length == 6 && std::string_view(g_.value, 6) >= "AC1021";
      continue;
    }
    // A layer name outside the sections read (the header's current layer, blocks not read) is given a
    // layer like any other.
    if (g_.code == 8) layerNumber(g_.text());
    if (g_.code != 2) continue;
    SectionEnd end = SectionEnd::Continue;
    if (g_.text() == "LAYER" && (settings_ & 4) && firstPass_) {
      if (!readLayerTable()) break;
    } else if (g_.text() == "BLOCKS" && (settings_ & 8)) {
      end = readSection(true);
    } else if (g_.text() == "ENTITIES") {
      end = readSection(false);
    }
    if (end == SectionEnd::Stop) break;
    if (end == SectionEnd::Rewind && result_.passes < kMaxReadings) {
      r_.rewind();
      firstPass_ = false;
      definedThisPass_ = skippedThisPass_ = 0;
      ++result_.passes;
    }
  }
  finish();
  return result_;
}

}  // namespace

DxfReadResult readDxf(DrawingContext& c, ProgramStore& names, LineSource& source, std::string_view name) {
  return DxfReader(c, names, source, name).run();
}

DxfReadResult readDxfImage(DrawingContext& c, ProgramStore& names, std::string_view image, std::string_view name) {
  LineSource source(image);
  return readDxf(c, names, source, name);
}

}  // namespace vk
