// The committed icon files: each PNG has the size its name promises, and the ICO file holds
// the six sizes the Windows build needs, every one stored as a 32-bit PNG.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kIcons = fs::path(QUILLMARCH_SOURCE_DIR) / "app/icons";

// A file that cannot be opened fails the check but still returns, as empty text, so callers test
// the size before they index into it.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes without a range check, so the caller must know that at + 4 is within the text.
// The casts keep bytes from 0x80 up from turning negative; 00 00 01 00 gives 256.
std::uint32_t big_endian32(std::string_view b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// Goes from the last byte down, so the first byte ends up lowest: 20 00 gives 0x0020, which is 32.
// The result holds at most four bytes.
std::uint32_t little_endian(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(b[at + i]);
  return value;
}

// Width and height from the PNG header, and whether it is 8-bit RGBA; {0, 0} when not a PNG.
struct PngShape {
  std::uint32_t width = 0, height = 0;
  bool rgba8 = false;
};
PngShape png_shape(std::string_view png) {
  // 33 bytes are the 8-byte signature and the whole IHDR chunk of 25, so the fixed offsets up to
  // 25 read below are in range.
  if (png.size() < 33 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n" || png.substr(12, 4) != "IHDR")
    return {};
  return {big_endian32(png, 16), big_endian32(png, 20), png[24] == 8 && png[25] == 6};
}

TEST(Icons, PngFilesHaveTheSizeTheirNamePromises) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"32x32.png", 32},
      {"128x128.png", 128},
      {"128x128@2x.png", 256},
      {"hicolor/16x16/apps/com.quillmarch.studio.png", 16},
      {"hicolor/48x48/apps/com.quillmarch.studio.png", 48},
      {"hicolor/256x256/apps/com.quillmarch.studio.png", 256},
      {"hicolor/512x512/apps/com.quillmarch.studio.png", 512},
  };
  for (const auto& [name, side] : cases) {
    auto shape = png_shape(read_bytes(kIcons / name));
    EXPECT_EQ(shape.width, side) << name;
    EXPECT_EQ(shape.height, side) << name;
    EXPECT_TRUE(shape.rgba8) << name;
  }
}

TEST(Icons, IcoHoldsSixSizesEachStoredAsPng) {
  const std::string ico = read_bytes(kIcons / "icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(little_endian(ico, 0, 2), 0u);
  EXPECT_EQ(little_endian(ico, 2, 2), 1u);  // an icon, not a cursor
  const std::uint32_t expected[] = {16, 24, 32, 48, 64, 256};
  ASSERT_EQ(little_endian(ico, 4, 2), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Entries of 16 bytes follow a 6-byte header, so the third one starts at byte 38.
    const std::size_t entry = 6 + 16 * i;
    ASSERT_GE(ico.size(), entry + 16);
    std::uint32_t side = static_cast<unsigned char>(ico[entry]);
    // The side has a single byte, which cannot hold 256; the format writes that size as 0.
    EXPECT_EQ(side == 0 ? 256 : side, expected[i]);
    EXPECT_EQ(little_endian(ico, entry + 6, 2), 32u) << "bits per pixel";
    std::uint32_t size = little_endian(ico, entry + 8, 4);
    std::uint32_t offset = little_endian(ico, entry + 12, 4);
    // Added in 64 bits, because a large offset plus size could wrap in 32 bits and pass. It also
    // keeps the substr below from throwing.
    ASSERT_LE(std::uint64_t{offset} + size, ico.size());
    auto shape = png_shape(std::string_view(ico).substr(offset, size));
    EXPECT_EQ(shape.width, expected[i]);
    EXPECT_EQ(shape.height, expected[i]);
    EXPECT_TRUE(shape.rgba8);
  }
}

TEST(Icons, IcnsIsAnIconFamilyOfItsOwnLength) {
  const std::string icns = read_bytes(kIcons / "icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  // The length at byte 4 counts the 8-byte header too, so it equals the file size.
  EXPECT_EQ(big_endian32(icns, 4), icns.size());
}

}  // namespace
