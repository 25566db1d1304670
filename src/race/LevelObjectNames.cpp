#include "race/LevelObjectNames.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The comma fields of a full name: index 0 is the text before the first comma.
std::string CommaField(const std::string& text, size_t index)
{
    size_t begin = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t comma = text.find(',', begin);
        if (comma == std::string::npos)
            return std::string();
        begin = comma + 1;
    }
    const size_t end = text.find(',', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string CutTrailingDigits(const std::string& name)
{
    size_t end = name.size();
    while (end > 0 && IsDigit(name[end - 1]))
        --end;
    return name.substr(0, end);
}

float ReadLeadingNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
        return 0.0f;
    return float(value);
}

LevelObjectName ClassifyLevelObject(const std::string& fullName, bool singleRace, bool timeAttack)
{
    LevelObjectName out;
    std::string name = CutTrailingDigits(fullName);
    if (name == "player") {
        out.role = LevelObjectRole::Player;
        out.name = name;
        return out;
    }
    if (BeginsWith(name, "enemy")) {
        out.role = timeAttack ? LevelObjectRole::Skipped : LevelObjectRole::Opponent;
        out.name = name;
        return out;
    }
    if (BeginsWith(name, "che")) {
        if (singleRace)
            return out; // skipped
        name = CutTrailingDigits(CommaField(fullName, 0));
    }
    if (BeginsWith(name, "chk")) {
        out.role = LevelObjectRole::MissionCheckpoint;
        out.name = name;
        return out;
    }
    if (BeginsWith(name, "src")) {
        out.role = LevelObjectRole::EnemySource;
        out.name = name.size() > 4 ? name.substr(4) : std::string();
        return out;
    }
    if (name == "stolb_start_left") {
        out.role = LevelObjectRole::LeftStartPost;
        return out;
    }
    if (name == "stolb_start_right") {
        out.role = LevelObjectRole::RightStartPost;
        return out;
    }
    out.role = LevelObjectRole::Model;
    out.name = name;
    if (name == "checkpoint" || name == "checkpoint_a") {
        out.zone = true;
        out.allowance = ReadLeadingNumber(CommaField(fullName, 1)) + kZoneAllowanceBase;
    }
    return out;
}

MissionCheckpointName ParseMissionCheckpointName(const std::string& name)
{
    MissionCheckpointName out;
    size_t position = BeginsWith(name, "chk") ? 3 : 0;
    size_t end = position;
    if (end < name.size() && name[end] == '-' && end + 1 < name.size() && IsDigit(name[end + 1]))
        ++end;
    while (end < name.size() && IsDigit(name[end]))
        ++end;
    out.numberText = name.substr(position, end - position);
    if (!out.numberText.empty()) {
        errno = 0;
        long long value = std::strtoll(out.numberText.c_str(), nullptr, 10);
        if (value > INT32_MAX)
            value = INT32_MAX;
        if (value < INT32_MIN)
            value = INT32_MIN;
        out.number = int32_t(value);
    }
    // One separator character, then the model.
    position = end + 1;
    out.model = position < name.size() ? name.substr(position) : std::string();
    return out;
}

int32_t LevelNumberFromName(const std::string& levelName)
{
    for (int32_t n = 1; n <= 12; ++n)
        if (levelName == "level" + std::to_string(n))
            return n;
    return 0;
}

float LevelSizeForNumber(int32_t levelNumber)
{
    if (levelNumber < 1 || levelNumber > 12)
        return 1000.0f;
    static const float kSizes[4] = {1000.0f, 1150.0f, 1200.0f, 3800.0f};
    return kSizes[(levelNumber - 1) % 4];
}

std::string OpponentModelPrefix(const std::string& levelName)
{
    const int32_t n = LevelNumberFromName(levelName);
    if (n == 0)
        return std::string();
    static const char* const kPrefixes[4] = {"subaru", "celica", "lister", "viper"};
    return kPrefixes[(n - 1) / 3];
}

bool IsAcceptableLevelName(const std::string& levelName)
{
    if (levelName.empty() || levelName == "." || levelName == "..")
        return false;
    for (char c : levelName)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}
