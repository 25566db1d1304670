#pragma once
// One sample of a time-attack run: where the car was, how it and its two
// moving parts were turned, and the level clock at that moment. The best run
// of a level is a list of these, kept by the game data and written into the
// save slots. On disk a frame is 68 little-endian bytes:
//   @0  position          3 x f32
//   @12 orientation       4 x f32 (x, y, z, w)
//   @28 part flag         u8 (1: "bike" shown, 0: "bike01" shown)
//   @29 unused            3 bytes, kept as found
//   @32 part orientation  4 x f32 (of the shown part)
//   @48 car2 orientation  4 x f32
//   @64 time              f32 (level clock, seconds)
// Encode and Decode move every field explicitly, so the layout never depends
// on how the compiler pads the struct, and a decoded frame encodes back to
// the very same bytes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct GhostFrame
{
    static constexpr size_t kSize = 68;
    using Bytes = std::array<uint8_t, kSize>;

    VECTOR3 position;
    QUATERNION orientation;
    uint8_t partFlag = 0;
    std::array<uint8_t, 3> unused = {};
    QUATERNION partOrientation;
    QUATERNION car2Orientation;
    float time = 0.0f;

    void Encode(uint8_t* out) const; // writes kSize bytes
    Bytes Encode() const;
    static GhostFrame Decode(const uint8_t* bytes); // reads kSize bytes

    // Bit for bit, so frames that hold NaNs still compare as copies.
    bool operator==(const GhostFrame& other) const;
};
