#include "scene/ParticleFiles.h"

#include <charconv>
#include <cmath>

#include "core/MessageLog.h"
#include "core/TextReader.h"
#include "core/Tokenizer.h"

namespace
{

// Hands every line that holds data to fn(line, line number). A line fn
// refuses (returns an error text) is reported with the file and line.
template <class Fn> void ForEachLine(const char* text, size_t length, const std::string& fileName, Fn fn)
{
    CPTextReader reader(text, length);
    std::string line;
    while (!reader.IsAtEnd()) {
        const bool got = reader.ReadLine(line);
        // A last line without its line feed has not been counted yet.
        const bool unterminated = reader.IsAtEnd() && length > 0 && text[length - 1] != '\n';
        const int number = reader.GetLineFeedCount() + (unterminated ? 1 : 0);
        if (!got) {
            if (!reader.IsAtEnd())
                GetMessageLog()->Print(0, "Particles: %s line %d: an empty section line is skipped\n",
                                       fileName.c_str(), number);
            continue;
        }
        const std::string error = fn(line, number);
        if (!error.empty())
            GetMessageLog()->Print(0, "Particles: %s line %d: %s; the line is skipped\n", fileName.c_str(), number,
                                   error.c_str());
    }
}

// Reads the numeric fields [first, first + count) of a line.
class NumberFields
{
public:
    NumberFields(const std::vector<std::string>& fields, std::string* error) : m_fields(fields), m_error(error) {}

    bool Float(size_t index, float* out)
    {
        if (!m_error->empty())
            return false;
        if (index >= m_fields.size())
            *m_error = "field " + std::to_string(index + 1) + " is missing";
        else if (!ParseParticleFloat(m_fields[index], out))
            *m_error = "field " + std::to_string(index + 1) + " (\"" + m_fields[index] + "\") is not a number";
        return m_error->empty();
    }
    bool Int(size_t index, int32_t* out)
    {
        if (!m_error->empty())
            return false;
        if (index >= m_fields.size())
            *m_error = "field " + std::to_string(index + 1) + " is missing";
        else if (!ParseParticleInt(m_fields[index], out))
            *m_error = "field " + std::to_string(index + 1) + " (\"" + m_fields[index] + "\") is not a whole number";
        return m_error->empty();
    }
    bool Vector(size_t index, VECTOR3* out)
    {
        return Float(index, &out->x) && Float(index + 1, &out->y) && Float(index + 2, &out->z);
    }
    bool Byte(size_t index, uint8_t* out)
    {
        int32_t value = 0;
        if (!Int(index, &value))
            return false;
        *out = value != 0 ? 1 : 0;
        return true;
    }

private:
    const std::vector<std::string>& m_fields;
    std::string* m_error;
};

std::string ReadKeys(const std::string& text, std::vector<ParticleKey>* keys)
{
    for (const std::string& entry : SplitTokens(text, ",")) {
        const std::vector<std::string> parts = SplitTokens(entry, ":");
        ParticleKey key;
        float* values[] = {&key.alpha, &key.red, &key.green, &key.blue, &key.size};
        bool ok = parts.size() == 5;
        for (size_t i = 0; ok && i < 5; ++i)
            ok = ParseParticleFloat(parts[i], values[i]);
        if (!ok)
            return "the key \"" + entry + "\" is not five numbers a:r:g:b:size";
        keys->push_back(key);
    }
    return {};
}

} // namespace

namespace
{
bool ParseNumber(const std::string& text, double* out)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (first == last || result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}
}

bool ParseParticleFloat(const std::string& text, float* out)
{
    double value = 0.0;
    if (!ParseNumber(text, &value) || std::fabs(value) > 3.4e38)
        return false;
    *out = static_cast<float>(value);
    return true;
}

bool ParseParticleInt(const std::string& text, int32_t* out)
{
    double value = 0.0;
    if (!ParseNumber(text, &value))
        return false;
    const double whole = std::trunc(value);
    if (whole < -2147483648.0 || whole > 2147483647.0)
        return false;
    *out = static_cast<int32_t>(whole);
    return true;
}

void ReadParticleTemplates(const char* text, size_t length, const std::string& fileName,
                           std::vector<ParticleTemplateLine>* out)
{
    ForEachLine(text, length, fileName, [&](const std::string& line, int) {
        const std::vector<std::string> fields = SplitTokens(line, " ");
        std::string error;
        NumberFields numbers(fields, &error);
        ParticleTemplateLine t;
        if (fields.size() < 3)
            return std::string("field ") + std::to_string(fields.size() + 1) + " is missing";
        t.name = fields[0];
        t.texture = fields[1];
        t.effect = fields[2];
        numbers.Int(3, &t.columns);
        numbers.Int(4, &t.rows);
        numbers.Int(5, &t.frames);
        numbers.Byte(6, &t.flag);
        numbers.Int(7, &t.kind);
        if (error.empty() && fields.size() > 8)
            error = ReadKeys(fields[8], &t.keys);
        if (error.empty())
            out->push_back(std::move(t));
        return error;
    });
}

void ReadParticleSystemDescs(const char* text, size_t length, const std::string& fileName,
                             std::vector<NamedParticleSystemDesc>* out)
{
    ForEachLine(text, length, fileName, [&](const std::string& line, int) {
        const std::vector<std::string> fields = SplitTokens(line, " ");
        std::string error;
        NumberFields numbers(fields, &error);
        NamedParticleSystemDesc d;
        if (fields.size() < 2)
            return std::string("field 2 is missing");
        d.name = fields[0];
        d.desc.templateName = fields[1];
        numbers.Float(2, &d.desc.lifetime);
        numbers.Float(3, &d.desc.size);
        numbers.Float(4, &d.desc.growth);
        numbers.Byte(5, &d.desc.fade);
        numbers.Float(6, &d.desc.speed);
        numbers.Int(7, &d.desc.spread);
        numbers.Vector(8, &d.desc.direction);
        numbers.Vector(11, &d.desc.acceleration);
        numbers.Vector(14, &d.desc.jitter);
        if (error.empty())
            out->push_back(std::move(d));
        return error;
    });
}

void ReadFlameLines(const char* text, size_t length, const std::string& fileName, std::vector<FlameLine>* out)
{
    ForEachLine(text, length, fileName, [&](const std::string& line, int) {
        const std::vector<std::string> fields = SplitTokens(line, ";");
        std::string error;
        NumberFields numbers(fields, &error);
        FlameLine flame;
        for (const std::string& name : SplitTokens(fields.empty() ? std::string() : fields[0], ","))
            flame.descriptions.push_back(name);
        numbers.Float(1, &flame.interval);
        numbers.Float(2, &flame.lifetime);
        numbers.Float(3, &flame.damage);
        flame.valid = error.empty();
        if (!flame.valid)
            flame.descriptions.clear();
        out->push_back(std::move(flame));
        if (!error.empty())
            error += " (its flame type burns nothing)";
        return error;
    });
}
