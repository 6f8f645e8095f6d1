// Reads a PNG back with libpng, as it stands in the file: size, colour type,
// palette and the rows of palette indexes.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

// A decoded PNG held in memory. ok turns true only after the pixels of an 8-bit palette image have
// been read to the end.
struct PngImage {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> pixels;  // width * height indexes
  // Rows lie one after another from the top, both coordinates from 0: in an image 4 wide, At(1, 2)
  // is pixels[2 * 4 + 1] = pixels[9]. The caller keeps x and y within the image.
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]; }
};

inline PngImage ReadPng(const std::filesystem::path& file) {
  PngImage image;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here, so this branch releases the read structures
  // and the file itself.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    image.ok = false;
    return image;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.bitDepth = png_get_bit_depth(png, info);
  image.colourType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != 0) image.palette.assign(colours, colours + count);
  // Another colour type or depth still gets its size and palette reported, with pixels empty and
  // ok false.
  if (image.colourType == PNG_COLOR_TYPE_PALETTE && image.bitDepth == 8) {
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    std::vector<png_bytep> rows(image.height);
    for (png_uint_32 y = 0; y < image.height; ++y) rows[y] = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    image.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return image;
}
