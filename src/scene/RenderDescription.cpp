#include "scene/RenderDescription.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/MessageLog.h"
#include "core/StringUtils.h"
#include "core/TextReader.h"
#include "core/Tokenizer.h"
#include "render/TextureAnimation.h"

namespace
{

const char* const kPartKeys[] = {"effectfile", "texturefile1", "texturefile2", "texturefile3", "texturefile4",
                                 "type",       "visible",      "shadow",       "param",        "collision",
                                 "flametype",  "script",       "vertexeffect", "animation"};

bool IsPartKey(const std::string& key)
{
    for (const char* known : kPartKeys)
        if (key == known)
            return true;
    return false;
}

std::string Field(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

VECTOR3 Point(const std::vector<std::string>& fields, size_t first)
{
    return VECTOR3(DescriptionFloat(fields, first), DescriptionFloat(fields, first + 1),
                   DescriptionFloat(fields, first + 2));
}

class DescriptionParser
{
public:
    DescriptionParser(const std::string& fileName, RenderDescription* out) : m_fileName(fileName), m_out(out) {}

    void Run(const char* text, size_t length)
    {
        CPTextReader reader(text, length);
        std::string line;
        bool first = true;
        RenderSection* section = nullptr;
        for (;;) {
            const bool got = reader.ReadLine(line);
            // A last line without its line feed has not been counted yet.
            const bool unterminated = reader.IsAtEnd() && length > 0 && text[length - 1] != '\n';
            m_line = reader.GetLineFeedCount() + (unterminated ? 1 : 0);
            if (first) {
                first = false;
                // The model line is whatever the first line holds.
                const std::vector<std::string> tokens = SplitTokens(line, "=", false);
                m_out->modelValue = Field(tokens, 1);
                if (!got && reader.IsPlainLine())
                    break;
                continue;
            }
            if (!got) {
                if (reader.IsPlainLine())
                    break; // the end of the text
                Report("an empty section name \"[]\" is skipped");
                continue;
            }
            ToLowerCase(line);
            if (!reader.IsPlainLine()) {
                section = &m_out->sections[line];
                continue;
            }
            const std::vector<std::string> tokens = SplitTokens(line, "=", false);
            const std::string key = Field(tokens, 0);
            const std::string value = Field(tokens, 1);
            if (ReadModelKey(key, value))
                continue;
            if (!IsPartKey(key)) {
                Report("the key \"%s\" means nothing here and is skipped", key.c_str());
                continue;
            }
            if (!section) {
                Report("the part key \"%s\" stands before any section and is skipped", key.c_str());
                continue;
            }
            if (key == "vertexeffect") {
                std::string kept;
                if (!CheckVertexEffects(value, &kept))
                    continue;
                (*section)[key] = kept;
                continue;
            }
            (*section)[key] = value;
        }
    }

private:
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        GetMessageLog()->Print(0, "Descriptions: %s line %d: %s\n", m_fileName.c_str(), m_line, text);
    }

    bool ReadModelKey(const std::string& key, const std::string& value)
    {
        if (key == "sprite") {
            const std::vector<std::string> f = SplitDescriptionFields(value);
            SpriteLine sprite;
            sprite.name = Field(f, 0);
            sprite.position = Point(f, 1);
            sprite.halfSize = DescriptionFloat(f, 4);
            sprite.parent = Field(f, 5);
            sprite.hasDirection = !Field(f, 9).empty();
            sprite.direction = Point(f, 6);
            sprite.fadeAngle = DescriptionFloat(f, 9);
            m_out->sprites.push_back(sprite);
        } else if (key == "light") {
            const std::vector<std::string> f = SplitDescriptionFields(value);
            LightLine light;
            light.name = Field(f, 0);
            light.parent = Field(f, 1);
            light.position = Point(f, 3);
            light.red = DescriptionFloat(f, 6);
            light.green = DescriptionFloat(f, 7);
            light.blue = DescriptionFloat(f, 8);
            light.attenuation = DescriptionFloat(f, 9);
            light.range = DescriptionFloat(f, 10);
            m_out->lights.push_back(light);
        } else if (key == "psystem") {
            const std::vector<std::string> f = SplitDescriptionFields(value);
            ParticleSystemLine system;
            system.name = Field(f, 0);
            system.parent = Field(f, 1);
            system.position = Point(f, 2);
            system.interval = DescriptionFloat(f, 5);
            for (size_t i = 6; i < f.size(); ++i)
                system.descriptions.push_back(f[i]);
            m_out->particleSystems.push_back(system);
        } else if (key == "lod") {
            const std::vector<std::string> f = SplitDescriptionFields(value);
            m_out->lods.push_back(LodLine{Field(f, 0), DescriptionInt(f, 1)});
        } else if (key == "linekeypoint") {
            m_out->lineKeyPoints.push_back(Point(SplitDescriptionFields(value), 0));
        } else if (key == "linecolor") {
            m_out->lineColor = value;
        } else if (key == "description") {
            m_out->description = value;
        } else if (key == "shadowtextures") {
            m_out->shadowTextures = value;
        } else {
            return false;
        }
        return true;
    }

    // Keeps the entries that name a texture animation with exactly its
    // parameters; false when none is left.
    bool CheckVertexEffects(const std::string& value, std::string* kept)
    {
        for (const std::string& entry : SplitTokens(value, ";", false)) {
            const std::vector<std::string> parts = SplitTokens(entry, " ", false);
            const std::string word = Field(parts, 0);
            const std::vector<std::string> parameters = SplitTokens(Field(parts, 1), ",", false);
            const int32_t wanted = GetTextureAnimationParameterCount(word);
            if (wanted < 0) {
                Report("\"%s\" names no vertex effect and is skipped", word.c_str());
                continue;
            }
            if (int32_t(parameters.size()) != wanted) {
                Report("the vertex effect \"%s\" takes %d parameters, not %zu; it is skipped", word.c_str(), wanted,
                       parameters.size());
                continue;
            }
            bool numbers = true;
            for (const std::string& p : parameters)
                numbers = numbers && !p.empty() && IsRealNumber(p);
            if (!numbers) {
                Report("the vertex effect \"%s\" has a parameter that is not a number; it is skipped", word.c_str());
                continue;
            }
            if (!kept->empty())
                *kept += ';';
            *kept += entry;
        }
        return !kept->empty();
    }

    std::string m_fileName;
    RenderDescription* m_out;
    int m_line = 0;
};

} // namespace

void ParseRenderDescription(const char* text, size_t length, const std::string& fileName, RenderDescription* out)
{
    *out = RenderDescription();
    DescriptionParser(fileName, out).Run(text, length);
}

std::vector<std::string> SplitDescriptionFields(const std::string& value) { return SplitTokens(value, ",", true); }

uint32_t ParseLineColor(const std::string& value)
{
    return uint32_t(std::strtoul(value.c_str(), nullptr, 16) & 0xFFFFFFFFul);
}

float DescriptionFloat(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? float(std::strtod(fields[index].c_str(), nullptr)) : 0.0f;
}

int32_t DescriptionInt(const std::vector<std::string>& fields, size_t index)
{
    if (index >= fields.size())
        return 0;
    const long value = std::strtol(fields[index].c_str(), nullptr, 10);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}
