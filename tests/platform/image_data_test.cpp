// Images made from picture data: each number is an image of its own, even when several
// are made from the same picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/image_data.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

class LayerImageData : public k29::testing::FreshToolkitTest {};

TEST_F(LayerImageData, ImagesOfOnePictureAreCopiesOfTheirOwn) {
  ASSERT_TRUE(plat::CreateImage(1, 8, 6, 0x0000FF));
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "k29_image_data_test.png";
  ASSERT_TRUE(plat::SaveImagePng(1, path.string()));
  std::ifstream in(path, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());

  ASSERT_TRUE(plat::CatchImage(10, bytes, png.size()));
  ASSERT_TRUE(plat::CatchImage(11, bytes, png.size()));
  ASSERT_TRUE(plat::StartImageDrawing(10));
  plat::DrawPixel(3, 2, 0x00FF00);
  plat::StopDrawing();
  ASSERT_TRUE(plat::FillImage(11, 0xFFFFFF));
  EXPECT_EQ(plat::ImagePixel(10, 3, 2), 0x00FF00u);
  EXPECT_EQ(plat::ImagePixel(10, 4, 2), 0x0000FFu);
  EXPECT_EQ(plat::ImagePixel(11, 3, 2), 0xFFFFFFu);
  // The picture itself is as it was.
  ASSERT_TRUE(plat::CatchImage(12, bytes, png.size()));
  EXPECT_EQ(plat::ImageWidth(12), 8);
  EXPECT_EQ(plat::ImageHeight(12), 6);
  EXPECT_EQ(plat::ImagePixel(12, 3, 2), 0x0000FFu);
  // Data that is no picture makes no image.
  const std::string junk = "not a picture at all";
  EXPECT_FALSE(plat::CatchImage(13, reinterpret_cast<const unsigned char*>(junk.data()), junk.size()));
  EXPECT_FALSE(plat::IsImage(13));
}

// Making an image again, or copying onto one of the same size, reuses its memory where it
// is the only holder: the images stay apart all the same.
TEST_F(LayerImageData, ImagesMadeAgainStayApart) {
  ASSERT_TRUE(plat::CreateImage(1, 6, 4, 0x0000FF));
  ASSERT_TRUE(plat::CopyImage(1, 2));
  ASSERT_TRUE(plat::StartImageDrawing(2));
  plat::DrawPixel(1, 1, 0x00FF00);
  plat::StopDrawing();
  ASSERT_TRUE(plat::CopyImage(1, 2));   // onto an image of its size
  EXPECT_EQ(plat::ImagePixel(2, 1, 1), 0x0000FFu);
  ASSERT_TRUE(plat::StartImageDrawing(2));
  plat::DrawPixel(2, 2, 0x00FF00);
  plat::StopDrawing();
  EXPECT_EQ(plat::ImagePixel(1, 2, 2), 0x0000FFu);
  ASSERT_TRUE(plat::CreateImage(2, 6, 4, 0xFF0000));   // made again at its size
  EXPECT_EQ(plat::ImagePixel(2, 2, 2), 0xFF0000u);
  EXPECT_EQ(plat::ImagePixel(1, 2, 2), 0x0000FFu);

  // Two images of one picture: copying onto one leaves the other as the picture.
  ASSERT_TRUE(plat::SaveImagePng(1, (std::filesystem::temp_directory_path() / "k29_image_data_test2.png").string()));
  std::ifstream in(std::filesystem::temp_directory_path() / "k29_image_data_test2.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
  ASSERT_TRUE(plat::CatchImage(10, bytes, png.size()));
  ASSERT_TRUE(plat::CatchImage(11, bytes, png.size()));
  ASSERT_TRUE(plat::CopyImage(2, 10));
  ASSERT_TRUE(plat::CreateImage(11, 6, 4, 0x00FF00));
  EXPECT_EQ(plat::ImagePixel(10, 0, 0), 0xFF0000u);
  EXPECT_EQ(plat::ImagePixel(11, 0, 0), 0x00FF00u);
  ASSERT_TRUE(plat::CatchImage(12, bytes, png.size()));
  EXPECT_EQ(plat::ImagePixel(12, 0, 0), 0x0000FFu);
  std::filesystem::remove(std::filesystem::temp_directory_path() / "k29_image_data_test2.png");
}

}  // namespace
