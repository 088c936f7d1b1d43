// PNG reading and writing with stb_image and stb_image_write (implementations in libstb), and the
// arithmetic of downscaling and comparing. Only tests and screenshots use this.
#include "engine/render/png_image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

// Expects `pixels` to hold width * height * 4 bytes; the check below covers only the dimensions.
bool RgbaImage::WritePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  // GL rows run bottom-up; PNG rows run top-down.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // The flip goes into a second buffer because the method is const and leaves the image's own rows
  // in place. With height 3, row 0 lands in row 2 and row 1 stays.
  std::vector<uint8_t> flipped(pixels.size());
  for (int y = 0; y < height; ++y) {
    std::copy_n(
        pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride), stride,
        flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * stride));
  }
  return stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(stride)) != 0;
}

// When decoding fails, the method returns before touching any member, so the image keeps its
// previous size and pixels.
bool RgbaImage::ReadPng(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb expand the data to RGBA whatever the file stores, so the strides below
  // can assume four bytes per pixel.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) return false;
  width = w;
  height = h;
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::copy(data + static_cast<std::size_t>(h - 1 - y) * stride,
              data + static_cast<std::size_t>(h - y) * stride,
              pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride));
  }
  // stb allocated this buffer, so it is released here once its rows are copied.
  stbi_image_free(data);
  return true;
}

RgbaImage RgbaImage::Downscaled(int factor) const {
  RgbaImage out;
  // A factor below 1 gives an empty 0 x 0 image and keeps zero out of the divisions below.
  if (factor < 1) return out;
  // Integer division drops an incomplete last block: width 10 with factor 4 gives 2, and columns 8
  // and 9 are never read.
  out.width = width / factor;
  out.height = height / factor;
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
  const int area = factor * factor;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) sum += At(x * factor + dx, y * factor + dy)[c];
        }
        // Adding half the area rounds to nearest instead of down: with factor 2 and sum 10, (10 +
        // 2) / 4 gives 3, where 10 / 4 would give 2.
        out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                    static_cast<std::size_t>(x)) *
                       4 +
                   static_cast<std::size_t>(c)] = static_cast<uint8_t>((sum + area / 2) / area);
      }
    }
  }
  return out;
}

ImageDifference Compare(const RgbaImage& a, const RgbaImage& b, int threshold) {
  ImageDifference d;
  // Mismatched sizes report the largest possible difference in every field, so a caller checking
  // against limits sees a complete mismatch.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
    d.maxDelta = 255;
    d.meanDelta = 255;
    d.overShare = 1;
    return d;
  }
  const std::size_t count = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
  double total = 0;
  std::size_t over = 0;
  for (std::size_t i = 0; i < count; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int delta = std::abs(a.pixels[i * 4 + static_cast<std::size_t>(c)] -
                                 b.pixels[i * 4 + static_cast<std::size_t>(c)]);
      worst = std::max(worst, delta);
      total += delta;
    }
    d.maxDelta = std::max(d.maxDelta, worst);
    // A pixel counts at most once, by its worst channel, and a delta equal to the threshold does
    // not count.
    over += worst > threshold;
  }
  // `total` sums three channels per pixel, hence count * 3: one pixel with deltas 3, 0 and 6 has
  // mean 3. Empty images give 0 instead of 0 / 0.
  d.meanDelta = count ? total / static_cast<double>(count * 3) : 0;
  d.overShare = count ? static_cast<double>(over) / static_cast<double>(count) : 0;
  return d;
}

}  // namespace engine
