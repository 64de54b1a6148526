#pragma once
// The one colour that best represents an app icon, as "#RRGGBB" colour text.
// Transparent, near-white and near-black pixels are ignored; the rest are averaged in OKLab,
// then averaged again over the half that lies closest to the first mean.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class QImage;

namespace gridloom {

struct IconColors {
  IconColors() = delete;

  // Icons larger than this (width × height) are refused before decoding: phone-supplied bytes
  // must not make us allocate gigabytes. Real icons are at most 1024 × 1024.
  static constexpr std::int64_t maxDecodedPixels = 4096LL * 4096LL;

  // Decodes the first image of the bytes (PNG or any format QImageReader reads).
  // None when the bytes are not an image, the image is too large, or no pixel qualifies.
  static std::optional<std::string> hex(std::span<const std::uint8_t> imageData);

  // None when the image is null or no pixel qualifies.
  static std::optional<std::string> hex(const QImage& image);
};

}  // namespace gridloom
