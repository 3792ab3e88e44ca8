// make_seeds: writes the seed inputs of the fuzz targets.
//   make_seeds SOURCE_DIR
// Writes SOURCE_DIR/fuzz/corpus/<target>/*; the configuration seeds include SOURCE_DIR/home/VK.VKT.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/pcx.h"
#include "drawing/entity.h"
#include "session/drawing_files.h"
#include "files/vkd/vkd_internal.h"
#include "fuzz/fuzz_support.h"
#include "state/program.h"
#include "tools/scramble_writer.h"

namespace {

using Lines = std::vector<std::string>;

// One program, written once as text and once scrambled. The name becomes the file name in both
// corpus directories, so it must be unique in the table; whole and firstLine go into the three
// load argument bytes in front.
struct ProgramSeed {
  const char* name;
  bool whole;
  int firstLine;
  Lines lines;
};

// A program's place also sets its scrambling seed, so a new entry in the middle changes the
// scrambled files of all that follow it; one at the end leaves them alone. The first entry is used
// again for the plain target's scrambled_file.
const ProgramSeed kPrograms[] = {
    {"loop_labels", true, 1,
     {"/ a counting loop over a label", "A = 0", "@loop", "A = A + 1", "if A < 5;jmp @loop",
      "msg info \"done \" A", "stop"}},
    {"call_ret_strings", true, 1,
     {"1$ = \"abc\"", "call @sub", "2$ = 1$", "jsr @sub", "if 1$ == \"abcxx\";B = 1;else;B = 2",
      "msg info B \" \" 1$ \" \" a;stop", "@sub;1$ += \"x\";a = 5", "ret"}},
    {"on_jmpr_else", true, 1,
     {"K = 2", "on K 1 @a 2 @b", "stop", "@a;X = 1;stop", "@b;X = 2;if X > 1 and K == 2;jmpr 1;else;stop",
      "Y = sv 44 Z 391", "if \"b\" iq \"ab,b\";W = 1", "msg info X Y Z W;stop"}},
    {"self_modifying", true, 1, {"3$ = \"A = 7\"", "jmp 3", "A = 1", "msg info A;stop"}},
    {"menu_line", false, 3, {"/ a menu file: one line per entry", "A = 1;stop", "B = 2 ; ; stop", "/ end"}},
    {"late_first_line", true, 500, {"@top;A += 1", "if A < 3;jmp -@top", "msg info A;stop"}},
    {"dropped_lines", true, -2, {"skipped", "skipped", "@top", "C = 3;jmp +@end", "@end;stop"}},
    {"shell_statements", true, 1,
     {"form \"Caption \" 1$", "form get S T U", "print status \"x\"", "print \"prompt\"",
      "msg err \"a%%b\"", "msg cnf 2 \"really?\"", "stop \"cmd\" 5"}},
    {"errors", true, 1, {"A = 1 / 0", "stop"}},
    {"syntax", true, 1,
     {"\tA = 1 ;; B = \"x;  y\"   ;C = 3", "D = \"unterminated  ", std::string(200, 'E') + " = 1", "C=3",
      "stop"}},
};

// Replaces a file of the same name and ends the whole program with status 1 when the stream
// reports a failure, so callers need no check of their own.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string plainText(const Lines& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Brings lines to the form a program entry holds before they are scrambled. The first cut limits
// the raw line, the second the normalised one, because an entry's length has only seven bits
// (0x7F). The 204 characters of the long line in "syntax" pass the first cut whole, so only the
// second can bring it down to 127.
Lines stored(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) out.push_back(vk::normaliseLine(l.substr(0, 255)).substr(0, 127));
  return out;
}

// The scrambled form without its marker byte, which the scrambled target puts in front.
std::string scrambledBody(const Lines& lines, uint32_t seed, const std::string& header = "VKP") {
  return vk::tools::writeScrambled(stored(lines), seed, header).substr(1);
}

void writePlainSeeds(const std::filesystem::path& dir) {
  for (const ProgramSeed& p : kPrograms)
    writeFile(dir / p.name, vk::fuzz::encodeLoadArgs(p.whole, p.firstLine) + plainText(p.lines));
  // A file in the scrambled form reaches the plain loader too.
  writeFile(dir / "scrambled_file",
            vk::fuzz::encodeLoadArgs(true, 1) + vk::tools::writeScrambled(stored(kPrograms[0].lines), 7));
}

// Counts the seed up from 1, so each program is scrambled with a different one and a repeated run
// passes the same seeds again.
void writeScrambledSeeds(const std::filesystem::path& dir) {
  uint32_t seed = 1;
  for (const ProgramSeed& p : kPrograms)
    writeFile(dir / p.name, vk::fuzz::encodeLoadArgs(p.whole, p.firstLine) + scrambledBody(p.lines, seed++));
  writeFile(dir / "empty_program", vk::fuzz::encodeLoadArgs(true, 1) + scrambledBody({}, 3, ""));
  writeFile(dir / "long_header",
            vk::fuzz::encodeLoadArgs(true, 1) + scrambledBody({"A = 1", "stop"}, 4, std::string(255, 'h')));
}

void writeConfigurationSeeds(const std::filesystem::path& dir, const std::filesystem::path& defaults) {
  std::ifstream in(defaults, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  // Testing after the copy is enough: reading through rdbuf() leaves the state of the stream as
  // opening it set it, so this catches a file that did not open.
  if (!in) {
    fprintf(stderr, "make_seeds: cannot read %s\n", defaults.c_str());
    std::exit(1);
  }
  const std::string full = buf.str();
  writeFile(dir / "default", full);
  writeFile(dir / "extra_line", full + "one line too many\r\n");
  writeFile(dir / "short", "Error\r\n\"Information \"\r\nline%%break%%\r\n\"\"\r\n\"\r\n");
  // Line feeds without carriage returns, and a line of 300 characters, past the 255 that the
  // configuration target takes as a file line's limit. Its percent signs also exercise the "%%"
  // expansion.
  writeFile(dir / "lf_only_long_line", "a\n" + std::string(300, '%') + "\nb\n");
}

// Xmin and Ymin stay 0 from the fill, so the far corner is the size less one. Nothing checks width
// against bytesPerLine; the codec takes its row width from the latter alone.
std::string pcxHeader(int encoding, int bitsPerPixel, int width, int height, int bytesPerLine) {
  std::string h(vk::kPcxHeaderSize, '\0');
  auto put16 = [&h](size_t at, int v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  h[0] = 10;
  h[1] = 5;
  h[2] = static_cast<char>(encoding);
  h[3] = static_cast<char>(bitsPerPixel);
  put16(8, width - 1);
  put16(10, height - 1);
  h[65] = 1;
  put16(66, bytesPerLine);
  put16(68, 1);
  return h;
}

void writePcxSeeds(const std::filesystem::path& dir) {
  // C2 FF unpacks to the two bytes of the first row. In the second, 0F stands for itself, but F0
  // is a count whose byte never comes, so the row ends with the file: offsets 128, 130, 132.
  writeFile(dir / "one_bit_rle", pcxHeader(1, 1, 16, 2, 2) + "\xC2\xFF\x0F\xF0");
  // With encoding 0 the same F0 is plain data, and each row takes exactly its two bytes.
  writeFile(dir / "one_bit_plain", pcxHeader(0, 1, 16, 2, 2) + "\xAA\x55\x0F\xF0");
  // Rows of 4 bytes: C4 07 is the first, C3 01 02 the second, C1 C8 05 06 07 the third, giving
  // offsets 128, 130, 133, 138. C8 needs the count C1 before it to be read as a value.
  writeFile(dir / "eight_bit_runs", pcxHeader(1, 8, 4, 3, 4) + "\xC4\x07\xC3\x01\x02\xC1\xC8\x05\x06\x07");
  // One run of 8 zero bytes fills the first of 40 rows; the other 39 are empty and end at 130. The
  // explicit length keeps the zero byte, at which a plain literal would stop.
  writeFile(dir / "truncated_rows", pcxHeader(1, 1, 64, 40, 8) + std::string("\xC8\x00", 2));
  // 70 bytes still hold every field parsePcxHeader reads, the last at 68 and 69, but no rows
  // follow.
  writeFile(dir / "short_header", pcxHeader(1, 1, 16, 2, 2).substr(0, 70));
}

// A drawing of every class with two blocks, the outer one inserting the inner one.
void addDrawingSeedEntities(vk::Session& s) {
  vk::Drawing& d = s.drawing;
  // Adds a definition and chains its records in the order given: the first becomes the head, each
  // later one is linked behind the tail.
  auto block = [&](const char* name, std::vector<std::vector<uint8_t>> records) {
    d.blocks.push_back({name, {1, 2}, vk::kNoEntity, false});
    vk::EntityId tail = vk::kNoEntity;
    for (const auto& r : records) {
      const vk::EntityId id = vk::allocateEntity(d, s.sv, r);
      if (tail == vk::kNoEntity) d.blocks.back().head = id;
      else d.arena.setNext(tail, id);
      tail = id;
    }
  };
  auto insert = [](uint32_t b, std::vector<vk::InsertAttribute> attrs) {
    vk::InsertFields f;
    f.insertionPoint = {5, 5};
    f.attributes = std::move(attrs);
    std::vector<uint8_t> r = vk::makeEntity(f);
    // Writes the link straight into the bytes of r through a view, after makeEntity has laid out
    // the record and before it is returned.
    vk::InsertView(std::span<uint8_t>(r)).setBlockLink(b);
    return r;
  };
  const vk::EntityHeaderFields h{1, 0, 1, 2, 1};
  // The drawing target asks for a block named "A" in every input, so this name lets the seeds
  // reach that path. A must also come before B, because the inserts name blocks by number: 0 for
  // A, 1 for B.
  block("A", {vk::makeEntity(vk::PolylineFields{h, 0, 0, 1, {{0, 0}, {1, 1}}}),
              vk::makeEntity(vk::AtrdefFields{h, {0, 0}, 1, 1, 0, 0, "T", "d", "p", 1})});
  block("B", {insert(0, {{{1, 1}, "v"}})});
  const std::vector<std::vector<uint8_t>> main = {
      vk::makeEntity(vk::PolylineFields{h, 2, 0, 3, {{1, 1}}}),
      vk::makeEntity(vk::PolylineFields{h, 10, 2, 0x09, {{0, 0}, {4, 0}, {4, 4}}}),
      vk::makeEntity(vk::Polyline3DFields{h, 0, 0, 1, {{0, 0, 0}, {1, 2, 3}}}),
      vk::makeEntity(vk::ArcFields{h, {0, 0}, {1, 0}, {0, 1}, 1}),
      vk::makeEntity(vk::TextFields{h, {3, 3}, 2, 1, 0, 0x21, "text"}),
      vk::makeEntity(vk::DimFields{h, {0, 0}, {0, 1}, {5, 1}, {5, 0}, {2.5, 1}, 5, 0x40, "mm"}),
      insert(1, {}),
      vk::makeEntity(vk::VkdrefFields{h, 1, 1, 0, {4, 4}, "OTHER.VKD"}),
      vk::makeEntity(vk::BmrefFields{h, -1, -1, 0xF0, {0, 10}, 1, 1, "NONE.PCX"})};
  for (const auto& r : main) vk::pushHead(d, vk::allocateEntity(d, s.sv, r));
}

// An older-generation file: no settings, one definition and a compact line and insert.
std::string olderDrawingSeed() {
  std::string f(vk::kVkdOldMagic);
  vk::vkd::putI16(f, 8);
  f += "OLDBUILD";
  for (int k = 0; k < 8; ++k) vk::vkd::putI16(f, 0);
  vk::vkd::putI16(f, -1);
  // The literal is split after \x01 because the A would otherwise be taken as another hex digit.
  // The length 9 keeps the zeros: one byte, the letter and seven zeros.
  f += std::string("\x01" "A\0\0\0\0\0\0\0", 9) + std::string(16, '\0');
  const std::string line("\x10\x01\x02\x01\x00\x01", 6);
  // The length counts the 6 bytes of line and the 32 bytes behind them, 38 in all; it must follow
  // any change to either.
  vk::vkd::putI16(f, static_cast<int>(line.size() + 32));
  f += line + std::string(32, '\0');
  vk::vkd::putI16(f, 0);
  vk::vkd::putI16(f, static_cast<int>(line.size() + 32));
  f += line + std::string(32, '\x3F');
  return f;
}

void writeDrawingSeeds(const std::filesystem::path& dir) {
  vk::fuzz::FuzzSession x;
  addDrawingSeedEntities(x.s);
  writeFile(dir / "every_class", vk::drawingImage(x.s, ""));
  writeFile(dir / "one_block", vk::drawingImage(x.s, "B"));
  // Both settings stay changed in this session, so the two images that should keep the defaults
  // are written before this point.
  x.s.sv.setSw(vk::Sw::SaveSettings, false);
  x.s.sv.setI(vk::Int::IndexSettings, 0x400);
  writeFile(dir / "indices_no_settings", vk::drawingImage(x.s, ""));
  writeFile(dir / "older_generation", olderDrawingSeed());
}

}  // namespace

// The small DXF files of the import tests, and a few hand-made ones for the corners of the reader.
void writeDxfSeeds(const std::filesystem::path& dir, const std::filesystem::path& fixtures) {
  for (const char* name : {"lines.dxf", "arcs.dxf", "solids.dxf", "polylines.dxf", "blocks.dxf", "attributes.dxf",
                           "layers.dxf"}) {
    std::ifstream in(fixtures / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    writeFile(dir / name, ss.str());
  }
  writeFile(dir / "minimal_r12",
            "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n7\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n");
  // Covers text split over groups 3 and 1 with a brace opened in one and closed in the other, a
  // vertex with a bulge but no coordinates, and an ellipse with little more than its axis.
  writeFile(dir / "mtext_bulge",
            "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nMTEXT\r\n 71\r\n5\r\n  3\r\n{\\fA;x\r\n  1\r\n\\Py}\r\n"
            "  0\r\nPOLYLINE\r\n 70\r\n1\r\n  0\r\nVERTEX\r\n 42\r\n-0.5\r\n  0\r\nVERTEX\r\n 10\r\n1\r\n"
            "  0\r\nSEQEND\r\n  0\r\nELLIPSE\r\n 11\r\n1\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  writeFile(dir / "binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_seeds SOURCE_DIR\n");
    return 2;
  }
  const std::filesystem::path source = argv[1];
  const std::filesystem::path corpus = source / "fuzz" / "corpus";
  // The directories must exist before the writers run, since opening an output file does not
  // create them. Nothing is deleted, so other inputs already in the corpus stay.
  for (const char* target :
       {"fuzz_program_plain", "fuzz_program_scrambled", "fuzz_vkt", "fuzz_pcx", "fuzz_vkd", "fuzz_dxf"})
    std::filesystem::create_directories(corpus / target);
  writePlainSeeds(corpus / "fuzz_program_plain");
  writeScrambledSeeds(corpus / "fuzz_program_scrambled");
  writeConfigurationSeeds(corpus / "fuzz_vkt", source / "home" / "VK.VKT");
  writePcxSeeds(corpus / "fuzz_pcx");
  writeDrawingSeeds(corpus / "fuzz_vkd");
  writeDxfSeeds(corpus / "fuzz_dxf", source / "tests" / "fixtures" / "dxf");
  return 0;
}
