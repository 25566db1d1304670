#include "core/Dator.h"

#include <cstdint>
#include <locale>
#include <sstream>

namespace
{
template <class T> bool ReadNumber(const std::string& text, T& value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T read{};
    in >> read;
    // An out-of-range integer also fails here; the variable keeps its value.
    if (in.fail())
        return false;
    value = read;
    return true;
}

// Sums that leave the int range stop at its limits instead of overflowing.
int SaturatedSum(int a, long long b)
{
    long long sum = static_cast<long long>(a) + b;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(sum);
}
}

bool CPIntDator::Assign(const std::string& text) { return m_variable && ReadNumber(text, *m_variable); }

bool CPIntDator::Add(const std::string& text)
{
    int value = 0;
    if (!m_variable || !ReadNumber(text, value))
        return false;
    *m_variable = SaturatedSum(*m_variable, value);
    return true;
}

bool CPIntDator::Subtract(const std::string& text)
{
    int value = 0;
    if (!m_variable || !ReadNumber(text, value))
        return false;
    *m_variable = SaturatedSum(*m_variable, -static_cast<long long>(value));
    return true;
}

std::string CPIntDator::ToString() const { return m_variable ? std::to_string(*m_variable) : std::string(); }

bool CPFloatDator::Assign(const std::string& text) { return m_variable && ReadNumber(text, *m_variable); }

bool CPFloatDator::Add(const std::string& text)
{
    float value = 0.0f;
    if (!m_variable || !ReadNumber(text, value))
        return false;
    *m_variable += value;
    return true;
}

bool CPFloatDator::Subtract(const std::string& text)
{
    float value = 0.0f;
    if (!m_variable || !ReadNumber(text, value))
        return false;
    *m_variable -= value;
    return true;
}

std::string CPFloatDator::ToString() const
{
    if (!m_variable)
        return std::string();
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << *m_variable;
    return out.str();
}
