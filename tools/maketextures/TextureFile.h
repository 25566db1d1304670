#pragma once
// The texture files of maketextures: a picture given as a function of the
// texel, written as a 32-bit TGA.
#include <cstdint>
#include <functional>
#include <string>

namespace maketextures
{

constexpr double kPi = 3.14159265358979323846;

using Texel = std::function<uint32_t(int x, int y)>; // 0xAARRGGBB

// False, with a line on stderr, when the file could not be written.
bool WriteTga(const std::string& path, int width, int height, const Texel& texel);

uint32_t Grey(double level, double alpha);
// Distance from the centre of a size x size square, 0 in the middle, 1 at the middle of an edge.
double Radius(int x, int y, int size);
// The colour scaled by a factor (alpha kept), each channel clamped.
uint32_t Shade(uint32_t argb, double factor);
// One 0..1 value to a byte.
uint32_t Byte(double v);

} // namespace maketextures
