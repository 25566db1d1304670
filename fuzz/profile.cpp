// Fuzz target: the profile's text files, "DATA\player.dat" and
// "DATA\coeff.dat", both read from the same text. The set-up never holds the
// word "none", a negative count or a name longer than a profile keeps; the
// coefficients change only together and only to finite values.
#include "FuzzSupport.h"

#include <cmath>

#include "race/ProfileFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    const char* text = reinterpret_cast<const char*>(data);
    const CarSetup setup = ParsePlayerFile(text, size, "DATA\\player.dat");
    FUZZ_CHECK(setup.superWeaponCount >= 0);
    for (const std::string* name : {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1,
                                    &setup.equipment2, &setup.bumper, &setup.engine, &setup.armor,
                                    &setup.superWeapon, &setup.mine})
        FUZZ_CHECK(*name != "none" && name->size() <= size && name->size() <= kMaxProfileNameLength);

    const DifficultyCoefficients marker{-7.0f, -7.0f, -7.0f, -7.0f};
    DifficultyCoefficients coefficients = marker;
    if (ParseCoefficientFile(text, size, "DATA\\coeff.dat", coefficients)) {
        for (float c : {coefficients.reserve, coefficients.damage, coefficients.bonus, coefficients.time})
            FUZZ_CHECK(std::isfinite(c));
    } else {
        FUZZ_CHECK(coefficients == marker);
    }
    return 0;
}
