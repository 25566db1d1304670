#include "race/GhostFrame.h"

#include <cstring>

namespace
{

void PutFloat(uint8_t* out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const uint8_t* in)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void PutQuaternion(uint8_t* out, const QUATERNION& q)
{
    PutFloat(out, q.x);
    PutFloat(out + 4, q.y);
    PutFloat(out + 8, q.z);
    PutFloat(out + 12, q.w);
}

QUATERNION GetQuaternion(const uint8_t* in)
{
    return QUATERNION(GetFloat(in), GetFloat(in + 4), GetFloat(in + 8), GetFloat(in + 12));
}

} // namespace

void GhostFrame::Encode(uint8_t* out) const
{
    PutFloat(out, position.x);
    PutFloat(out + 4, position.y);
    PutFloat(out + 8, position.z);
    PutQuaternion(out + 12, orientation);
    out[28] = partFlag;
    std::memcpy(out + 29, unused.data(), unused.size());
    PutQuaternion(out + 32, partOrientation);
    PutQuaternion(out + 48, car2Orientation);
    PutFloat(out + 64, time);
}

GhostFrame::Bytes GhostFrame::Encode() const
{
    Bytes bytes;
    Encode(bytes.data());
    return bytes;
}

GhostFrame GhostFrame::Decode(const uint8_t* in)
{
    GhostFrame frame;
    frame.position = VECTOR3(GetFloat(in), GetFloat(in + 4), GetFloat(in + 8));
    frame.orientation = GetQuaternion(in + 12);
    frame.partFlag = in[28];
    std::memcpy(frame.unused.data(), in + 29, frame.unused.size());
    frame.partOrientation = GetQuaternion(in + 32);
    frame.car2Orientation = GetQuaternion(in + 48);
    frame.time = GetFloat(in + 64);
    return frame;
}

bool GhostFrame::operator==(const GhostFrame& other) const { return Encode() == other.Encode(); }
