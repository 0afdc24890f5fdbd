// The window icon as the program carries it: the embedded bytes are the icon file's, and
// they decode; bytes that do not decode leave the window without an icon.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "gtk/window/window_icon.hpp"
#include "main/window_icon_data.hpp"

namespace {

std::vector<std::uint8_t> embedded_icon() {
  std::span<const unsigned char> bytes = quillmarch::window_icon_png();
  return {bytes.begin(), bytes.end()};
}

TEST(WindowIcon, TheProgramCarriesTheIconFileByteForByte) {
  std::ifstream file(std::filesystem::path(QUILLMARCH_SOURCE_DIR) / "app/icons/128x128.png",
                     std::ios::binary);
  ASSERT_TRUE(file);
  std::vector<std::uint8_t> on_disk{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
  EXPECT_EQ(embedded_icon(), on_disk);
}

TEST(WindowIcon, DecodesTheEmbeddedImage) {
  shell::GObjectRef<GdkPixbuf> icon = shell::decode_window_icon(embedded_icon());
  ASSERT_NE(icon.get(), nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon.get()), 128);
  EXPECT_EQ(gdk_pixbuf_get_height(icon.get()), 128);
}

TEST(WindowIcon, BytesThatDoNotDecodeGiveNoIcon) {
  std::vector<std::uint8_t> png = embedded_icon();
  ASSERT_GT(png.size(), 100u);
  std::vector<std::uint8_t> not_png = png;
  not_png[1] = 'X';  // the signature
  const std::vector<std::vector<std::uint8_t>> cases = {{}, not_png, {0, 1, 2, 3}};
  for (const auto& bytes : cases) {
    shell::GObjectRef<GdkPixbuf> icon = shell::decode_window_icon(bytes);
    EXPECT_EQ(icon.get(), nullptr) << bytes.size() << " bytes";
  }
}

}  // namespace
