#pragma once
// Small string and geometry helpers shared by the text formats and the
// bounding-volume and aiming code.
#include <string>

#include "platform/gfx/math/Math3D.h"

// Tab, line feed, carriage return and blank only.
bool IsSpace(char c);
// Removes IsSpace characters from both ends, in place.
void TrimString(std::string& text);
// Every character is '-', '.' or a digit. No syntax check; "" is true.
bool IsRealNumber(const std::string& text);
// Every character is '-' or a digit; "" is true.
bool IsInteger(const std::string& text);
// Byte by byte through the C library's tolower / toupper, in place.
void ToLowerCase(std::string& text);
void ToUpperCase(std::string& text);

// Ray parameter at which origin + t * direction meets the plane
// a x + b y + c z + d = 0, or -1 when the ray does not run against the
// plane's normal (parallel to it or along the normal).
float RayPlaneDistance(const VECTOR3& origin, const VECTOR3& direction, float a, float b, float c, float d);
// Whether the point lies in the triangle ABC, tested in the coordinate plane
// most facing the triangle.
bool PointInTriangle(const VECTOR3& point, const VECTOR3& a, const VECTOR3& b, const VECTOR3& c);
// acos / asin with the argument clamped to [-1, 1] first.
float ClampedAcos(float x);
float ClampedAsin(float x);
