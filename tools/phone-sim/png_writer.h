// A minimal PNG encoder for solid-colour app icons, so scenarios need no image files.
#pragma once

#include <cstdint>
#include <vector>

namespace gridloom::sim {

// An RGB PNG of one colour (8 bits per channel, stored deflate blocks; valid for any decoder).
std::vector<std::uint8_t> solidColourPNG(int width, int height, std::uint8_t red, std::uint8_t green,
                                         std::uint8_t blue);

}  // namespace gridloom::sim
