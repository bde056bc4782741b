#pragma once
// A picture for the tests: a PNG image with alpha, made by GdkPixbuf (no display needed).

#include <cstdint>
#include <vector>

namespace uitest {

constexpr std::uint8_t DiscRed = 0x20, DiscGreen = 0x60, DiscBlue = 0xE0;

// Width x Height pixels, RGBA: a disc of the colour above, fully opaque, on a fully
// transparent ground.
std::vector<std::uint8_t> DiscPng(int Width, int Height);

}  // namespace uitest
