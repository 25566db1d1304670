#pragma once
// One setting: binds a global int or float variable so that it can be set
// from text and printed back. Numbers are read the way an input stream reads
// them (leading white space skipped, reading stops at the first character
// that cannot continue the number). Text that does not start with a number
// leaves the variable unchanged.
#include <string>

#include "core/MMObject.h"

class CPDator : public IPMMObject
{
public:
    std::string GetClassName() const override { return "CPDator"; }

    // Each returns false, changing nothing, when the text holds no number.
    virtual bool Assign(const std::string& text) = 0;
    virtual bool Add(const std::string& text) = 0;
    virtual bool Subtract(const std::string& text) = 0;
    // Whether ToString gives exactly this text.
    virtual bool Equals(const std::string& text) const { return ToString() == text; }
    virtual bool Differs(const std::string& text) const { return !Equals(text); }
    virtual bool IsMultiValued() const { return false; }
    // Decimal text of an int; a float as a stream writes it by default (six
    // significant digits, no trailing zeros).
    virtual std::string ToString() const = 0;
};

class CPIntDator : public CPDator
{
public:
    explicit CPIntDator(int* variable) : m_variable(variable) {}
    size_t GetSize() const override { return sizeof(*this); }
    bool Assign(const std::string& text) override;
    bool Add(const std::string& text) override;
    bool Subtract(const std::string& text) override;
    std::string ToString() const override;
    int* GetVariable() const { return m_variable; }

private:
    int* m_variable;
};

class CPFloatDator : public CPDator
{
public:
    explicit CPFloatDator(float* variable) : m_variable(variable) {}
    size_t GetSize() const override { return sizeof(*this); }
    bool Assign(const std::string& text) override;
    bool Add(const std::string& text) override;
    bool Subtract(const std::string& text) override;
    std::string ToString() const override;
    float* GetVariable() const { return m_variable; }

private:
    float* m_variable;
};
