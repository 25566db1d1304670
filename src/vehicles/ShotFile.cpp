#include "vehicles/ShotFile.h"

#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "race/TextNumbers.h"
#include "vehicles/ShotKinds.h"

namespace
{

// Why a parameter of the given type is refused, or "" when it is fine.
std::string CheckParam(char type, const std::string& text)
{
    if (type == 'f') {
        float value = 0.0f;
        if (!ParseWholeFloat(text, value) || value < 0.0f)
            return "\"" + text + "\" is no number of 0 or more";
    } else if (type == 'i') {
        int32_t value = 0;
        if (!ParseWholeInt(text, value) || value < 0)
            return "\"" + text + "\" is no whole number of 0 or more";
    }
    return std::string();
}

} // namespace

std::vector<ShotLine> ParseShotFile(const char* text, size_t size, const std::string& fileName)
{
    std::vector<ShotLine> shots;
    CPMessageLog* log = GetMessageLog();
    for (const NumberedTextLine& line : ReadNumberedTextLines(text, size)) {
        std::vector<std::string> fields = SplitTokens(line.text, ";", true);
        if (fields.empty())
            continue;
        auto skip = [&](const std::string& why) {
            log->Print(0, "Shots: %s:%d: %s; the line is skipped\n", fileName.c_str(), line.number, why.c_str());
        };
        if (fields.size() < 2) {
            skip("a line needs a name and a kind");
            continue;
        }
        const ShotKind* kind = FindShotKind(fields[1]);
        if (!kind) {
            skip("unknown kind \"" + fields[1] + "\"");
            continue;
        }
        const size_t count = kind->GetParamCount();
        if (fields.size() != count + 2) {
            skip("a " + std::string(kind->word) + " line has " + std::to_string(fields.size() - 2) +
                 " fields after its kind, not " + std::to_string(count));
            continue;
        }
        if (fields[0].empty()) {
            skip("the name is empty");
            continue;
        }
        std::string refused;
        for (size_t i = 0; i < count && refused.empty(); ++i)
            refused = CheckParam(kind->paramTypes[i], fields[i + 2]);
        if (!refused.empty()) {
            skip(refused);
            continue;
        }
        ShotLine shot;
        shot.number = line.number;
        shot.name = fields[0];
        shot.kind = kind;
        shot.params.assign(fields.begin() + 2, fields.end());
        shots.push_back(std::move(shot));
    }
    return shots;
}
