// The glfx effect-file parser: marker, declarations, programs, techniques
// and the errors that name their line.
#include "platform/gfx/effect/GlfxParser.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

bool Parse(const std::string& text, GlfxFile* file, std::string* error)
{
    return GlfxParse(text.data(), text.size(), file, error);
}

const char* kExample = R"(// glfx 1
shared float4 g_vLight, g_vLightColor;  shared float4x4 g_mViewInv;
float4x4 g_mViewProjection; texture tex0, tex1;
float SpeedRatio = 0.5; int Forward = -3; bool Flag = true;
float4 Tint = {1, 0.5, 0, 1};
float2 Offset = float2(-1.5e0, 2);
/* a block
   comment */
glsl_fragment PS {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o;
void main() { if (v_tex0.x > 0.5) { o = texture(tex0, v_tex0); } else { o = vec4(1.0); }}
}}
technique Blur {
    pass P0 { FragmentProgram = PS; ZEnable = false; Sampler[0] = <tex0>; AddressU[0] = Clamp; }
}
technique Plain < string note = "x"; > {
    pass { Lighting = false; Texture[1] = (tex1); TextureFactor = 0xff804020; FogStart = -2.5; }
    pass Second { }
}
)";

} // namespace

TEST(GlfxParse, MarkerOnTheFirstLine)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"// glfx 1\n", true},     {"//glfx 1", true},         {"// glfx 1  \r\nfloat x;", true},
        {"// glfx\t1\n", true},    {"", false},                {"// glfx 2\n", false},
        {"// glfx 10\n", false},   {"// glfx1\n", false},      {"float x;\n// glfx 1\n", false},
        {"/* glfx 1 */\n", false}, {"\n// glfx 1\n", false},   {"// GLFX 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GlfxHasMarker(c.text, std::strlen(c.text)), c.ok);
        GlfxFile file;
        std::string error;
        EXPECT_EQ(Parse(c.text, &file, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("line 1"), std::string::npos) << error;
        }
    }
}

TEST(GlfxParse, ParametersInDeclarationOrderWithTypesAndValues)
{
    GlfxFile file;
    std::string error;
    ASSERT_TRUE(Parse(kExample, &file, &error)) << error;
    struct Expected
    {
        const char* name;
        GlfxType type;
        bool shared;
        std::vector<double> init;
    };
    const Expected expected[] = {
        {"g_vLight", GlfxType::Float4, true, {}},
        {"g_vLightColor", GlfxType::Float4, true, {}},
        {"g_mViewInv", GlfxType::Float4x4, true, {}},
        {"g_mViewProjection", GlfxType::Float4x4, false, {}},
        {"tex0", GlfxType::Texture, false, {}},
        {"tex1", GlfxType::Texture, false, {}},
        {"SpeedRatio", GlfxType::Float, false, {0.5}},
        {"Forward", GlfxType::Int, false, {-3}},
        {"Flag", GlfxType::Bool, false, {1}},
        {"Tint", GlfxType::Float4, false, {1, 0.5, 0, 1}},
        {"Offset", GlfxType::Float2, false, {-1.5, 2}},
    };
    ASSERT_EQ(file.Parameters.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(file.Parameters[i].Name, expected[i].name);
        EXPECT_EQ(file.Parameters[i].Type, expected[i].type);
        EXPECT_EQ(file.Parameters[i].Shared, expected[i].shared);
        EXPECT_EQ(file.Parameters[i].Init, expected[i].init);
    }
    EXPECT_EQ(file.Parameters[3].Line, 3);
}

TEST(GlfxParse, ProgramKeepsNestedBracesAndItsLine)
{
    GlfxFile file;
    std::string error;
    ASSERT_TRUE(Parse(kExample, &file, &error)) << error;
    ASSERT_EQ(file.Programs.size(), 1u);
    const GlfxProgram& ps = file.Programs[0];
    EXPECT_EQ(ps.Name, "PS");
    EXPECT_EQ(ps.Stage, GlfxStage::Fragment);
    EXPECT_EQ(ps.Line, 9);
    EXPECT_NE(ps.Source.find("o = vec4(1.0); }}"), std::string::npos) << ps.Source;
    EXPECT_EQ(ps.Source.find("technique"), std::string::npos);
}

TEST(GlfxParse, TechniquesPassesAndStates)
{
    GlfxFile file;
    std::string error;
    ASSERT_TRUE(Parse(kExample, &file, &error)) << error;
    ASSERT_EQ(file.Techniques.size(), 2u);
    EXPECT_EQ(file.Techniques[0].Name, "Blur");
    EXPECT_EQ(file.Techniques[1].Name, "Plain");
    ASSERT_EQ(file.Techniques[1].Passes.size(), 2u);
    EXPECT_EQ(file.Techniques[1].Passes[0].Name, "");
    EXPECT_EQ(file.Techniques[1].Passes[1].Name, "Second");

    const auto& blur = file.Techniques[0].Passes[0].States;
    ASSERT_EQ(blur.size(), 4u);
    EXPECT_EQ(blur[0].State, "FragmentProgram");
    EXPECT_EQ(blur[0].Value.Kind, GlfxValueKind::Identifier);
    EXPECT_EQ(blur[0].Value.Text, "PS");
    EXPECT_EQ(blur[1].Value.Text, "false");
    EXPECT_EQ(blur[2].State, "Sampler");
    EXPECT_EQ(blur[2].Index, 0);
    EXPECT_EQ(blur[2].Value.Kind, GlfxValueKind::Reference);
    EXPECT_EQ(blur[2].Value.Text, "tex0");
    EXPECT_EQ(blur[3].Index, 0);
    EXPECT_EQ(blur[3].Value.Text, "Clamp");

    const auto& plain = file.Techniques[1].Passes[0].States;
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[1].Index, 1);
    EXPECT_EQ(plain[1].Value.Kind, GlfxValueKind::Reference);
    EXPECT_EQ(plain[1].Value.Text, "tex1");
    EXPECT_EQ(plain[2].Value.Kind, GlfxValueKind::Number);
    EXPECT_EQ(plain[2].Value.Number, double(0xff804020u));
    EXPECT_EQ(plain[3].Value.Number, -2.5);
}

TEST(GlfxParse, SyntaxErrorsNameTheirLine)
{
    struct Case
    {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"// glfx 1\nfloat x\n", "line 3"},                       // missing ';' at end of file
        {"// glfx 1\nfloat3 v = {1, 2};\n", "line 2"},            // too few values
        {"// glfx 1\nfloat x;\nint x;\n", "line 3"},              // declared twice
        {"// glfx 1\nhalf4 h;\n", "line 2"},                      // unknown type
        {"// glfx 1\ntexture t = 1;\n", "line 2"},                // texture with a value
        {"// glfx 1\n\ntechnique T { }\n", "line 3"},             // technique without a pass
        {"// glfx 1\ntechnique T { pass { ZEnable false; } }", "line 2"},
        {"// glfx 1\ntechnique T { pass { Texture[x] = <t>; } }", "line 2"},
        {"// glfx 1\ntechnique T {\n pass { ZEnable = ; } }", "line 3"},
        {"// glfx 1\nglsl_vertex VS {{ void main() { }\n", "line 2"}, // never closed
        {"// glfx 1\nglsl_vertex VS { void main() {} }\n", "line 2"},
        {"// glfx 1\nglsl_vertex VS {{ }}\nglsl_fragment VS {{ }}\n", "line 3"},
        {"// glfx 1\n/* open comment\n\n", "line 2"},
        {"// glfx 1\nfloat f = 1.2.3;\n", "line 2"},
        {"// glfx 1\nfloat f = 0x;\n", "line 2"},
        {"// glfx 1\nfloat @;\n", "line 2"},
        {"// glfx 1\ntechnique T { pass { A = 1; }\n", "line 3"},
        // Numbers an int or a state index cannot hold are refused, never wrapped.
        {"// glfx 1\nint i = 2147483648;\n", "line 2"},
        {"// glfx 1\nfloat f;\nint i = -2147483649;\n", "line 3"},
        {"// glfx 1\nint i = 0x80000000;\n", "line 2"},
        {"// glfx 1\nint i = 1e300;\n", "line 2"},
        {"// glfx 1\nint i = 1.5;\n", "line 2"},
        {"// glfx 1\ntechnique T {\n pass { ColorOp[4294967296] = Modulate; } }", "line 3"},
        {"// glfx 1\ntechnique T { pass { ColorOp[2147483648] = Modulate; } }", "line 2"},
        {"// glfx 1\ntechnique T { pass { ColorOp[1e300] = Modulate; } }", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GlfxFile file;
        std::string error;
        EXPECT_FALSE(Parse(c.text, &file, &error));
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    }
}

TEST(GlfxParse, NulByteIsRefused)
{
    const std::string text("// glfx 1\nfloat a;\0float b;\n", 28);
    GlfxFile file;
    std::string error;
    EXPECT_FALSE(Parse(text, &file, &error));
    EXPECT_FALSE(error.empty());
}
