#pragma once
// Conversions of floating-point values to int32 that are defined for every
// input. A plain cast of a value outside the int32 range (or of NaN) is
// undefined behaviour, so readers of numbers from files and scripts go
// through these.
#include <cmath>
#include <cstdint>

// True when the value is a whole number that int32 holds exactly.
inline bool IsWholeInt32(double value)
{
    return value >= -2147483648.0 && value <= 2147483647.0 && value == std::trunc(value);
}

// NaN gives 0, values beyond the limits give the limit, everything else is
// truncated toward zero.
inline int32_t ClampToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
