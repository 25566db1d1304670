// Effects drawing in a headless GL frame: a fragment program reading tex0 on
// a pre-transformed quad, a vertex program joined to the fixed-function
// fragment stage, and GLSL that does not compile.
#include "platform/gfx/effect/Effect.h"
#include "platform/gfx/image/GfxReport.h"
#include "platform/gfx/image/TextureLoader.h"

#include "platform/image_fixtures.h"
#include "platform/image_gl_fixture.h"

using namespace fixtures;

namespace
{

std::vector<std::string> g_reports;
void CaptureReport(int, const std::string& text) { g_reports.push_back(text); }

class EffectGLTest : public HeadlessGLTest
{
protected:
    GfxEffect* Create(const std::string& text, std::string* errors = nullptr)
    {
        GfxEffect* e = nullptr;
        GfxCreateEffect(device, text.data(), uint32_t(text.size()), nullptr, nullptr, 0, nullptr, &e, errors);
        return e;
    }

    std::vector<uint32_t> DrawWith(GfxEffect* e)
    {
        return DrawQuad([&] {
            uint32_t passes = 0;
            ASSERT_EQ(e->Begin(&passes, 0), S_OK);
            for (uint32_t p = 0; p < passes; ++p) {
                ASSERT_EQ(e->BeginPass(p), S_OK);
                DrawQuadPrimitive();
                e->EndPass();
            }
            e->End();
        });
    }
};

} // namespace

TEST_F(EffectGLTest, FragmentProgramOnAPreTransformedQuadReadsTex0)
{
    GfxEffect* e = Create(R"(// glfx 1
texture tex0;
float Gain = 1;
glsl_fragment PS {{
uniform sampler2D tex0;
uniform float Gain;
in vec2 v_tex0;
out vec4 o;
void main() { o = d3d_finish(vec4(texture(tex0, v_tex0).bgr * Gain, 1.0)); }
}}
technique T { pass P { FragmentProgram = PS; ZEnable = false; CullMode = None; Lighting = false;
                       MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None; } }
)");
    ASSERT_NE(e, nullptr);
    const Bytes tga = MakeTga(2, 2, FourColours(), true, false);
    GfxTexture* t = nullptr;
    ASSERT_EQ(GfxCreateTextureFromFileInMemory(device, tga.data(), uint32_t(tga.size()), &t), S_OK);
    ASSERT_EQ(e->SetTexture("tex0", t), S_OK);

    auto pixels = DrawWith(e);
    // The program swaps red and blue, so the fixed-function path cannot pass.
    EXPECT_EQ(Rgb(pixels[0]), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels[3]), 0x00FF00u);
    EXPECT_EQ(Rgb(pixels[12]), 0xFF0000u);
    EXPECT_EQ(Rgb(pixels[15]), 0xFFFFFFu);

    ASSERT_EQ(e->SetFloat("Gain", 0.0f), S_OK);
    pixels = DrawWith(e);
    EXPECT_EQ(Rgb(pixels[15]), 0x000000u) << "a parameter reaches its uniform";

    // End put the device back to fixed function with no texture.
    GfxProgram* program = nullptr;
    device->GetProgram(&program);
    EXPECT_EQ(program, nullptr);
    if (program)
        program->Release();
    e->Release();
    t->Release();
}

TEST_F(EffectGLTest, AStageWithoutATextureSamplesBlackNotTheLastTexture)
{
    GfxEffect* e = Create(R"(// glfx 1
texture tex0;
glsl_fragment PS {{
uniform sampler2D tex0;
in vec2 v_tex0;
out vec4 o;
void main() { o = d3d_finish(vec4(texture(tex0, v_tex0).rgb, 1.0)); }
}}
technique T { pass P { FragmentProgram = PS; ZEnable = false; CullMode = None; Lighting = false;
                       MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None; } }
)");
    ASSERT_NE(e, nullptr);
    const Bytes tga = MakeTga(2, 2, FourColours(), true, false);
    GfxTexture* t = nullptr;
    ASSERT_EQ(GfxCreateTextureFromFileInMemory(device, tga.data(), uint32_t(tga.size()), &t), S_OK);
    ASSERT_EQ(e->SetTexture("tex0", t), S_OK);
    EXPECT_EQ(Rgb(DrawWith(e)[15]), 0xFFFFFFu);

    ASSERT_EQ(e->SetTexture("tex0", nullptr), S_OK);
    const auto pixels = DrawWith(e);
    for (int i : {0, 3, 12, 15})
        EXPECT_EQ(Rgb(pixels[i]), 0x000000u) << "pixel " << i << " read the texture of the draw before";
    e->Release();
    t->Release();
}

TEST_F(EffectGLTest, VertexProgramWithTheFixedFunctionFragmentStage)
{
    GfxEffect* e = Create(R"(// glfx 1
float4 Colour = {0, 1, 0, 1};
glsl_vertex VS {{
uniform vec4 Colour;
void main() {
    gl_Position = d3d_pretransformed(a_position);
    v_diffuse = Colour;
    v_specular = vec4(0.0);
    v_tex0 = a_tex0;
    v_tex1 = a_tex1;
    v_fog = 1.0;
}
}}
technique T { pass P { VertexProgram = VS; ZEnable = false; CullMode = None; Lighting = false;
                       ColorOp[0] = SelectArg1; ColorArg1[0] = Diffuse; AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse; } }
)");
    ASSERT_NE(e, nullptr);
    const auto pixels = DrawWith(e);
    for (uint32_t p : {0u, 5u, 15u})
        EXPECT_EQ(Rgb(pixels[p]), 0x00FF00u) << p;
    e->Release();
}

TEST_F(EffectGLTest, GlslThatDoesNotCompileFailsWithTheCompilersMessage)
{
    g_reports.clear();
    const GfxReportSink previous = GfxSetReportSink(CaptureReport);
    std::string errors;
    GfxEffect* e = Create("// glfx 1\nglsl_fragment PS {{ out vec4 o; void main() { o = undeclared_thing; } }}\n"
                          "technique T { pass P { FragmentProgram = PS; } }\n",
                          &errors);
    GfxSetReportSink(previous);
    EXPECT_EQ(e, nullptr);
    EXPECT_NE(errors.find("undeclared_thing"), std::string::npos) << errors;
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("undeclared_thing"), std::string::npos);
}
