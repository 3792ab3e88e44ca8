#include "formats/format_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/bmp.h"

namespace vk::test {
namespace {

std::span<const uint8_t> asBytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

struct LookupCase {
  const char* name;       // a file name or path as a script gives it
  std::string head;       // the first bytes of such a file
  std::optional<FormatId> found;
};

TEST(FormatTable, FindsEachFormatByExtensionAndMagic) {
  const std::string pcxHead = std::string("\x0A\x05\x01\x01", 4) + std::string(124, '\0');
  const std::vector<LookupCase> cases = {
      {"C:\\OBR\\PLAN.PCX", pcxHead, FormatId::Pcx},
      {"obr/plan.pcx", pcxHead, FormatId::Pcx},
      {"Plan.Pcx", std::string("\x0A\x05\x00", 3), FormatId::Pcx},
      {"MSG_ERR.BMP", "BM\x36\x00", FormatId::Bmp},
      {"d:/x.y/msg.bMp", "BM", FormatId::Bmp},
      {"SHOT.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10), FormatId::Png},
      {"font.PNG", std::string("\x89PNG\r\n\x1a\n", 8), FormatId::Png},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FileFormat* byName = formatByExtension(c.name);
    const FileFormat* byMagic = formatByMagic(asBytes(c.head));
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(byMagic, nullptr);
    EXPECT_EQ(byName->id, *c.found);
    EXPECT_EQ(byMagic, byName);
    EXPECT_EQ(byName->kind, FormatKind::Raster);
    EXPECT_EQ(&fileFormat(byName->id), byName);
  }
}

TEST(FormatTable, UnknownExtensionOrMagicGivesNone) {
  // A dot in a folder name is no extension; an extension must match whole.
  for (const char* name : {"PLAN", "C:\\OBR.PCX\\PLAN", "obr.pcx/plan", "PLAN.", "PLAN.PCXX", "PLAN.PC", "PLAN.JPG",
                           "PLAN.PCX.TXT", ".", ""}) {
    EXPECT_EQ(formatByExtension(name), nullptr) << name;
  }
  // Cut-off magic, a PCX manufacturer byte with an unknown encoding, a near miss of the PNG signature.
  for (const std::string& head : {std::string(), std::string("B"), std::string("\x0A\x05", 2),
                                 std::string("\x0A\x05\x02", 3), std::string("\x89PNG\r\n\x1a", 7),
                                 std::string("\x89PNG\n\r\x1a\n", 8), std::string("GIF89a"), std::string("bm")}) {
    EXPECT_EQ(formatByMagic(asBytes(head)), nullptr) << testing::PrintToString(head);
  }
}

TEST(FormatTable, RoundTripThroughTheTable) {
  const std::vector<uint32_t> pixels = {0x000000, 0xFFFFFF, 0x123456, 0xABCDEF, 0x010203,
                                        0xFF0000, 0x00FF00, 0x0000FF, 0x7F7F7F, 0x808080};
  int roundTrips = 0;
  for (const FileFormat& f : fileFormats()) {
    SCOPED_TRACE(std::string(f.name));
    if (f.encode == nullptr || f.decode == nullptr) continue;
    ++roundTrips;
    // Odd widths exercise the row padding; one row and one column the edges.
    for (const auto& [w, h] : {std::pair{5, 2}, std::pair{2, 5}, std::pair{1, 10}, std::pair{10, 1}, std::pair{3, 3}}) {
      const std::string bytes = f.encode(w, h, std::span(pixels).first(static_cast<size_t>(w * h)));
      ASSERT_EQ(formatByMagic(asBytes(bytes)), &f);
      const std::optional<RasterImage> back = f.decode(asBytes(bytes));
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(back->width, w);
      EXPECT_EQ(back->height, h);
      EXPECT_EQ(back->pixels, std::vector<uint32_t>(pixels.begin(), pixels.begin() + w * h));
    }
  }
  EXPECT_GE(roundTrips, 1);
}

TEST(BmpDecode, RefusesWhatItCannotReadAndReadsTopDownRows) {
  const std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  const std::string good = encodeBmp24(2, 2, pixels);
  // Every cut of the file is refused, never read past its end.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(decodeBmp24(asBytes(good).first(n)).has_value()) << n;
  auto patched = [&](size_t at, std::string bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return decodeBmp24(asBytes(b));
  };
  EXPECT_FALSE(patched(28, std::string("\x08\x00", 2)));          // 8 bits per pixel
  EXPECT_FALSE(patched(30, std::string("\x01\x00\x00\x00", 4)));  // run-length compressed
  EXPECT_FALSE(patched(18, std::string("\x00\x00\x00\x00", 4)));  // no columns
  EXPECT_FALSE(patched(10, std::string("\xFF\xFF\xFF\xFF", 4)));  // pixels past the end
  EXPECT_FALSE(patched(22, std::string("\x00\x00\x00\x80", 4)));  // the most negative height
  // A negative height stores the top row first: the same bytes read upside down.
  const std::optional<RasterImage> flipped = patched(22, std::string("\xFE\xFF\xFF\xFF", 4));
  ASSERT_TRUE(flipped.has_value());
  EXPECT_EQ(flipped->pixels, (std::vector<uint32_t>{0x778899, 0xAABBCC, 0x112233, 0x445566}));
}

}  // namespace
}  // namespace vk::test
