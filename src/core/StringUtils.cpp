#include "core/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>

bool IsSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

void TrimString(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    size_t begin = 0;
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    // In place: a trimmed text keeps its room and needs no new one.
    text.erase(end);
    text.erase(0, begin);
}

bool IsRealNumber(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); });
}

bool IsInteger(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

// The C library's classifiers take an unsigned char value; the code page's
// upper half would be negative as a plain char.
void ToLowerCase(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void ToUpperCase(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

float RayPlaneDistance(const VECTOR3& origin, const VECTOR3& direction, float a, float b, float c, float d)
{
    float s = direction.x * a + direction.y * b + direction.z * c;
    if (!(s < 0.0f))
        return -1.0f;
    return -((a * origin.x + b * origin.y + c * origin.z) + d) / s;
}

namespace
{
struct Point2
{
    float u, w;
};
}

bool PointInTriangle(const VECTOR3& point, const VECTOR3& a, const VECTOR3& b, const VECTOR3& c)
{
    VECTOR3 e = a - b;
    VECTOR3 f = c - b;
    float nx = std::fabs(e.y * f.z - f.y * e.z);
    float ny = std::fabs(e.x * f.z - f.x * e.z);
    float nz = std::fabs(e.x * f.y - f.x * e.y);

    // Project onto the plane of the dominant axis.
    auto project = [&](const VECTOR3& v) -> Point2 {
        if (nz >= nx && nz >= ny)
            return {v.x, v.y};
        if (nz <= ny && nx <= ny)
            return {v.x, v.z};
        return {v.y, v.z};
    };
    bool usable = (nz >= nx && nz >= ny) || (nz <= ny && nx <= ny) || (nz <= nx && nx >= ny);
    if (!usable)
        return false; // only reachable with NaN coordinates

    Point2 p = project(point);
    Point2 corners[3] = {project(a), project(b), project(c)};
    int crossings = 0;
    for (int i = 0; i < 3; ++i) {
        Point2 s = corners[i];
        Point2 t = corners[(i + 1) % 3];
        float lo = std::min(s.u, t.u);
        float hi = std::max(s.u, t.u);
        if (!(p.u >= lo && p.u <= hi))
            continue;
        // An edge parallel to the w axis has no single w at p.u: it never counts.
        if (s.u == t.u)
            continue;
        float edgeW = s.w + (t.w - s.w) * ((p.u - s.u) / (t.u - s.u));
        if (p.w <= edgeW)
            ++crossings;
    }
    return crossings == 1;
}

float ClampedAcos(float x)
{
    double v = std::clamp(static_cast<double>(x), -1.0, 1.0);
    return static_cast<float>(std::acos(v));
}

float ClampedAsin(float x)
{
    double v = std::clamp(static_cast<double>(x), -1.0, 1.0);
    return static_cast<float>(std::asin(v));
}
