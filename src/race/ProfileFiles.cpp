#include "race/ProfileFiles.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "race/TextNumbers.h"

namespace
{

constexpr size_t kPlayerLines = 11;
constexpr size_t kCountLine = 8; // the super weapon's charges, 0-based
constexpr size_t kCoefficientLines = 4;

// The name fields of the player file in line order (the count line has none).
std::array<std::string*, kPlayerLines> NameFields(CarSetup& s)
{
    return {&s.weapon1, &s.weapon2, &s.weapon3, &s.mine,        &s.armor,      &s.bumper,
            &s.engine,  &s.superWeapon, nullptr, &s.equipment1, &s.equipment2};
}

std::string NameOrNone(const std::string& name) { return name.empty() ? "none" : name; }

} // namespace

CarSetup ParsePlayerFile(const char* text, size_t size, const std::string& fileName)
{
    CarSetup setup;
    const std::vector<NumberedTextLine> lines = ReadNumberedTextLines(text, size);
    if (lines.size() < kPlayerLines)
        GetMessageLog()->Print(0, "Profile: %s has %zu of its %zu lines; the missing slots stay empty\n",
                               fileName.c_str(), lines.size(), kPlayerLines);
    const auto fields = NameFields(setup);
    for (size_t i = 0; i < kPlayerLines && i < lines.size(); ++i) {
        const std::string& value = lines[i].text;
        if (i == kCountLine) {
            setup.superWeaponCount = TextToInt(value);
            if (setup.superWeaponCount < 0) {
                GetMessageLog()->Print(0, "Profile: %s line %d: a negative count of charges reads as 0\n",
                                       fileName.c_str(), lines[i].number);
                setup.superWeaponCount = 0;
            }
        } else if (value.size() > kMaxProfileNameLength) {
            GetMessageLog()->Print(0, "Profile: %s line %d: a name of %zu characters is longer than the %zu a "
                                      "profile keeps; the slot stays empty\n",
                                   fileName.c_str(), lines[i].number, value.size(), kMaxProfileNameLength);
        } else if (value != "none") {
            *fields[i] = value;
        }
    }
    return setup;
}

std::string FormatPlayerFile(const CarSetup& setup)
{
    CarSetup copy = setup;
    const auto fields = NameFields(copy);
    std::string text;
    for (size_t i = 0; i < kPlayerLines; ++i)
        text += (i == kCountLine ? std::to_string(setup.superWeaponCount) : NameOrNone(*fields[i])) + "\r\n";
    return text;
}

bool ParseCoefficientFile(const char* text, size_t size, const std::string& fileName, DifficultyCoefficients& out)
{
    const std::vector<NumberedTextLine> lines = ReadNumberedTextLines(text, size);
    if (lines.size() < kCoefficientLines) {
        GetMessageLog()->Print(0, "Difficulty: %s has %zu of its %zu lines; the coefficients stay as they were\n",
                               fileName.c_str(), lines.size(), kCoefficientLines);
        return false;
    }
    std::array<float, kCoefficientLines> values;
    for (size_t i = 0; i < kCoefficientLines; ++i) {
        values[i] = TextToFloat(lines[i].text);
        if (!std::isfinite(values[i])) {
            GetMessageLog()->Print(0, "Difficulty: %s line %d: \"%s\" is not a finite number; the coefficients "
                                      "stay as they were\n",
                                   fileName.c_str(), lines[i].number, lines[i].text.c_str());
            return false;
        }
    }
    out.reserve = values[0];
    out.damage = values[1];
    out.bonus = values[2];
    out.time = values[3];
    return true;
}
