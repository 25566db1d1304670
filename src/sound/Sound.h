#pragma once
// One playable sound buffer, held by name in the audio device's sound table.
// First form: a named object with no buffer behind it yet.
#include <string>

#include "core/MMObject.h"

class CNSound : public IPMMObject
{
public:
    explicit CNSound(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    void Stop() {}

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CNSound - " + m_name; }

private:
    std::string m_name;
};
