#pragma once
// Builds binary fixtures field by field, little-endian, straight from the
// file layouts, and reads values back at byte offsets. It is kept apart from
// the project's mesh writer on purpose: the readers are tested on bytes this
// makes and the writer is tested against offsets, so the two cannot share a
// mistake.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scene_test
{

struct ByteBuilder {
    std::vector<uint8_t> bytes;

    ByteBuilder& I32(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    ByteBuilder& F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return I32(int32_t(bits));
    }
    ByteBuilder& U16(uint16_t value)
    {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
        return *this;
    }
    ByteBuilder& Zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    ByteBuilder& Raw(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The 260-byte name field.
    ByteBuilder& Name(const std::string& name) { return Raw(name).Zeros(260 - name.size()); }
    ByteBuilder& String(const std::string& text) { return I32(int32_t(text.size())).Raw(text); }
    ByteBuilder& Floats(std::initializer_list<float> values)
    {
        for (float f : values)
            F32(f);
        return *this;
    }
    // A 48-byte vertex at a position, with a marker normal and colours.
    ByteBuilder& Vertex(float x, float y, float z)
    {
        return Floats({x, y, z, 0, 0, 1}).I32(int32_t(0x11223344)).I32(int32_t(0x55667788)).Floats({0.25f, 0.5f, 0.75f, 1});
    }
    size_t Size() const { return bytes.size(); }
};

inline int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(bytes.at(offset + size_t(i))) << (8 * i);
    return int32_t(v);
}

inline float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    const uint32_t bits = uint32_t(IntAt(bytes, offset));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline uint16_t U16At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint16_t(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

} // namespace scene_test
