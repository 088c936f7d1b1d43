// RGBA8 images for screenshots and golden-image tests: PNG files, downscaling and a tolerant comparison.
// Producing the pixels is the GL renderer's ReadPixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// Pixels with rows bottom-up (as GL reads them), four bytes each.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  /// The pixel at (x, y) from the bottom-left corner.
  const uint8_t* At(int x, int y) const { return &pixels[static_cast<std::size_t>((y * width + x) * 4)]; }

  /// Writes a PNG (top row first, as image viewers expect); false on failure.
  bool WritePng(const std::string& path) const;
  /// Reads a PNG into this image; false when the file is missing or not a PNG.
  bool ReadPng(const std::string& path);
  /// The image shrunk by an integer factor, each pixel the mean of a factor x factor block.
  RgbaImage Downscaled(int factor) const;
};

/// How two images of one size differ, per colour channel (alpha ignored).
struct ImageDifference {
  int maxDelta = 0;      ///< the largest channel difference
  double meanDelta = 0;  ///< mean channel difference
  double overShare = 0;  ///< share of pixels with a channel differing by more than the threshold
};

/// Compares two images of the same size; `threshold` sets what counts towards overShare.
ImageDifference Compare(const RgbaImage& a, const RgbaImage& b, int threshold);

}  // namespace engine
