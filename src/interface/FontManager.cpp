#include "interface/FontManager.h"

#include <algorithm>
#include <cstdlib>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "interface/LayoutReader.h"
#include "render/MaterialManager.h"
#include "render/Vertex.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"

namespace
{
CPFontManager* g_fontManager = nullptr;

CPVertex GlyphVertex(float x, float y, float u, float v)
{
    CPVertex vertex;
    vertex.x = x;
    vertex.y = y;
    // The interface effects multiply the texture by the vertex colour.
    vertex.diffuse = 0xFFFFFFFFu;
    vertex.u0 = u;
    vertex.v0 = v;
    return vertex;
}

// The object's render object, or null when the object cannot hold text.
CPRenderObject* TextRenderObject(CPGameObject* textObject)
{
    if (!textObject || textObject->GetKind() != kRenderNodeMesh)
        return nullptr;
    return dynamic_cast<CPRenderObject*>(textObject->GetRenderNode());
}

// What a text object keeps for a text of that many glyphs is charged to the
// memory account in force before the old text goes (core/MemoryAccount.h);
// then its arrays are emptied. False, nothing changed, when the charge is
// refused or the object holds no text.
bool ChargeAndEmpty(CPGameObject* textObject, CPRenderObject* renderObject, size_t glyphs)
{
    if (!renderObject || !textObject->GetHeldMemory().Charge(CPFontManager::HeldBytesOfText(glyphs)))
        return false;
    renderObject->SetMesh({}, {});
    return true;
}
}

CPFontManager::CPFontManager() { g_fontManager = this; }

CPFontManager::~CPFontManager()
{
    if (g_fontManager == this)
        g_fontManager = nullptr;
}

void CPFontManager::LoadFonts()
{
    m_fonts.clear();
    m_fontNames.clear();
    std::vector<std::string> lines;
    if (!ReadTextFileLines("Data\\Fonts\\fonts.dat", lines)) {
        GetMessageLog()->Print(0, "Fonts: \"Data\\Fonts\\fonts.dat\" could not be read; no font is loaded\n");
        return;
    }
    for (const std::string& line : lines) {
        CPTokenizer fields(line, "\t", true);
        std::string name, pad, offset, spacing;
        if (!fields.NextToken(name) || name.empty())
            continue;
        const bool hasPad = fields.NextToken(pad);
        fields.NextToken(offset);
        fields.NextToken(spacing);
        const std::string path = "Data\\Fonts\\" + name + ".fnt";
        CPFileReader reader(path);
        if (FAILED(reader.Load())) {
            GetMessageLog()->Print(0, "Fonts: \"%s\" could not be read; the font \"%s\" is skipped\n", path.c_str(),
                                   name.c_str());
            continue;
        }
        AddFont(name, reader.GetData(), size_t(reader.GetDataSize()), path,
                hasPad ? static_cast<float>(std::atof(pad.c_str())) : 2.0f, std::atoi(offset.c_str()),
                static_cast<float>(std::atoi(spacing.c_str())));
    }
}

bool CPFontManager::AddFont(const std::string& name, const char* data, size_t size, const std::string& fileName,
                            float pad, int passOffset, float spacing)
{
    auto font = std::make_unique<SPFont>(pad, spacing);
    CPLayoutReader reader(data, size, fileName);
    if (!font->ReadTable(reader)) {
        GetMessageLog()->Print(0, "Fonts: the font \"%s\" is skipped\n", name.c_str());
        return false;
    }
    // The offset is a small number in the file; a wild one must not wrap the key.
    const int passKey = kFontPassKey + std::clamp(passOffset, -100000, 100000);
    if (CPMaterialManager* materials = GetMaterialManager())
        font->SetMaterial(materials->GetMaterial(passKey, "interface.fx", {name + ".tga"}));
    if (std::find(m_fontNames.begin(), m_fontNames.end(), name) == m_fontNames.end())
        m_fontNames.push_back(name);
    m_fonts[name] = std::move(font);
    return true;
}

const SPFont* CPFontManager::GetFont(const std::string& name) const
{
    auto it = m_fonts.find(name);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

uint64_t CPFontManager::HeldBytesOfText(size_t glyphs)
{
    return CPRenderObject::HeldBytesOf(glyphs * 4, glyphs * 6) + glyphs;
}

CPSmartPtr<CPRenderObject> CPFontManager::LayoutText(CPGameObject* textObject, float x, float y,
                                                     const std::string& fontName, const std::string& text) const
{
    CPRenderObject* renderObject = TextRenderObject(textObject);
    const SPFont* font = GetFont(fontName);
    const size_t glyphs = renderObject && font ? std::min(text.size(), kMaxGlyphs) : 0;
    if (!ChargeAndEmpty(textObject, renderObject, glyphs) || !font)
        return nullptr;
    renderObject->SetMaterial(font->GetMaterial());

    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    if (glyphs < text.size())
        GetMessageLog()->Print(0, "Fonts: a text of %zu characters is laid out up to its first %zu\n", text.size(),
                               glyphs);
    vertices.reserve(glyphs * 4);
    indices.reserve(glyphs * 6);
    const float lineHeight = font->GetLineHeight();
    const float overlap = font->GetPad() + font->GetSpacing() / 2.0f;
    float penX = x, penY = y;
    uint16_t base = 0;
    for (size_t i = 0; i < glyphs; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '^') {
            penX = x;
            penY += lineHeight;
            continue;
        }
        const SPFont::Glyph& g = font->GetGlyph(c);
        const float advance = font->GetAdvance(c);
        vertices.push_back(GlyphVertex(penX, penY, g.u0, g.v0));
        vertices.push_back(GlyphVertex(penX + advance, penY, g.u1, g.v0));
        vertices.push_back(GlyphVertex(penX + advance, penY + lineHeight, g.u1, g.v1));
        vertices.push_back(GlyphVertex(penX, penY + lineHeight, g.u0, g.v1));
        for (uint16_t corner : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + corner));
        base = static_cast<uint16_t>(base + 4);
        penX += advance - overlap;
    }
    renderObject->SetMesh(std::move(vertices), std::move(indices));
    return renderObject;
}

CPFontManager* GetFontManager() { return g_fontManager; }

CPSmartPtr<CPRenderObject> LayoutText(CPGameObject* textObject, float x, float y, const std::string& fontName,
                                      const std::string& text)
{
    if (CPFontManager* fonts = GetFontManager())
        return fonts->LayoutText(textObject, x, y, fontName, text);
    ChargeAndEmpty(textObject, TextRenderObject(textObject), 0);
    return nullptr;
}
