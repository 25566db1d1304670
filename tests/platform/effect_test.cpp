// Effects on the recording device: creation failures, pools, enumeration,
// handles, techniques, and the states a pass sets and End restores.
#include "platform/gfx/RecordingDevice.h"
#include "platform/gfx/effect/Effect.h"
#include "platform/gfx/image/GfxReport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

std::vector<std::string> g_reports;

void CaptureReport(int, const std::string& text) { g_reports.push_back(text); }

class EffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        device = GfxRecordingDevice::Create(nullptr, pp);
        ASSERT_NE(device, nullptr);
        g_reports.clear();
        previousSink = GfxSetReportSink(CaptureReport);
    }

    void TearDown() override
    {
        for (GfxEffect* e : effects)
            e->Release();
        for (GfxEffectPool* p : pools)
            p->Release();
        GfxSetReportSink(previousSink);
        if (device)
            device->Release();
    }

    GfxEffect* Create(const std::string& text, GfxEffectPool* pool = nullptr, std::string* errors = nullptr)
    {
        GfxEffect* effect = nullptr;
        HRESULT hr = GfxCreateEffect(device, text.data(), uint32_t(text.size()), nullptr, nullptr, 0, pool, &effect,
                                     errors);
        if (SUCCEEDED(hr))
            effects.push_back(effect);
        else
            EXPECT_EQ(effect, nullptr);
        return effect;
    }

    GfxEffectPool* Pool()
    {
        GfxEffectPool* pool = nullptr;
        EXPECT_EQ(GfxCreateEffectPool(&pool), S_OK);
        pools.push_back(pool);
        return pool;
    }

    uint32_t RenderState(GfxRenderStateType s)
    {
        uint32_t v = 0;
        device->GetRenderState(s, &v);
        return v;
    }

    GfxRecordingDevice* device = nullptr;
    std::vector<GfxEffect*> effects;
    std::vector<GfxEffectPool*> pools;
    GfxReportSink previousSink = nullptr;
};

const char* kShared = R"(// glfx 1
shared float4 g_vLight; shared float4x4 g_mViewInv;
float4 g_vLocal;
technique T { pass P { } }
)";

} // namespace

TEST_F(EffectTest, FilesThatDoNotCompileFailWithTheReason)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"no marker", "float x;\ntechnique T { pass P { } }\n", "glfx 1"},
        {"hlsl file", "float4x4 m : WORLD;\ntechnique T { pass P { VertexShader = compile vs_2_0 VS(); } }\n",
         "glfx 1"},
        {"syntax", "// glfx 1\nfloat x = ;\n", "line 2"},
        {"unknown state", "// glfx 1\ntechnique T { pass P {\n Wobble = 1; } }\n", "line 3: unknown state"},
        {"bad value", "// glfx 1\ntechnique T { pass P { SrcBlend = Purple; } }\n", "Purple"},
        {"index on a render state", "// glfx 1\ntechnique T { pass P { ZEnable[1] = true; } }\n", "no index"},
        {"stage out of range", "// glfx 1\ntechnique T { pass P { ColorOp[8] = Modulate; } }\n", "out of range"},
        {"missing program", "// glfx 1\ntechnique T { pass P { FragmentProgram = PS; } }\n", "no program"},
        {"program of the wrong stage", "// glfx 1\nglsl_vertex VS {{ void main() {} }}\n"
                                       "technique T { pass P { FragmentProgram = VS; } }\n",
         "not a fragment"},
        {"texture from a float", "// glfx 1\nfloat f;\ntechnique T { pass P { Texture[0] = <f>; } }\n",
         "not a texture"},
        {"texture from nothing", "// glfx 1\ntechnique T { pass P { Texture[0] = <tex9>; } }\n", "no parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_reports.clear();
        std::string errors;
        EXPECT_EQ(Create(c.text, nullptr, &errors), nullptr);
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_NE(g_reports[0].find(errors), std::string::npos) << g_reports[0];
    }
}

TEST_F(EffectTest, ProgramsThatDoNotLinkFailTheCreation)
{
    device->SetProgramsFail(true);
    std::string errors;
    EXPECT_EQ(Create("// glfx 1\nglsl_fragment PS {{ void main() {} }}\n"
                     "technique T { pass P { FragmentProgram = PS; } }\n",
                     nullptr, &errors),
              nullptr);
    EXPECT_NE(errors.find("refused by the recording device"), std::string::npos) << errors;
    EXPECT_NE(errors.find("line 2"), std::string::npos) << errors;
    ASSERT_EQ(g_reports.size(), 1u);
}

TEST_F(EffectTest, SharedValuesReachEffectsOfTheSamePoolOnly)
{
    GfxEffectPool* pool = Pool();
    GfxEffect* a = Create(kShared, pool);
    GfxEffect* b = Create(kShared, pool);
    GfxEffect* c = Create(kShared, Pool());
    GfxEffect* alone = Create(kShared);
    ASSERT_TRUE(a && b && c && alone);

    const VECTOR4 light(1, 2, 3, 4);
    const VECTOR4 local(5, 6, 7, 8);
    ASSERT_EQ(a->SetVector("g_vLight", &light), S_OK);
    ASSERT_EQ(a->SetVector(a->GetParameterByName(nullptr, "g_vLocal"), &local), S_OK);

    VECTOR4 got;
    ASSERT_EQ(b->GetVector("g_vLight", &got), S_OK);
    EXPECT_EQ(got.x, 1.0f);
    EXPECT_EQ(got.w, 4.0f);
    ASSERT_EQ(b->GetVector("g_vLocal", &got), S_OK);
    EXPECT_EQ(got.x, 0.0f) << "only shared parameters are shared";
    ASSERT_EQ(c->GetVector("g_vLight", &got), S_OK);
    EXPECT_EQ(got.x, 0.0f) << "another pool keeps its own value";
    ASSERT_EQ(alone->GetVector("g_vLight", &got), S_OK);
    EXPECT_EQ(got.x, 0.0f) << "without a pool the value is the effect's own";

    GfxParameterDesc desc;
    ASSERT_EQ(b->GetParameterDesc("g_vLight", &desc), S_OK);
    EXPECT_EQ(desc.Flags, GFX_PARAMETER_SHARED);
    ASSERT_EQ(alone->GetParameterDesc("g_vLight", &desc), S_OK);
    EXPECT_EQ(desc.Flags, 0u);
}

TEST_F(EffectTest, SharedNameWithAnotherTypeFails)
{
    GfxEffectPool* pool = Pool();
    ASSERT_NE(Create(kShared, pool), nullptr);
    std::string errors;
    EXPECT_EQ(Create("// glfx 1\nshared float g_vLight;\n", pool, &errors), nullptr);
    EXPECT_NE(errors.find("another type"), std::string::npos) << errors;
}

TEST_F(EffectTest, ParametersEnumerateInDeclarationOrderWithTypes)
{
    GfxEffect* e = Create("// glfx 1\nfloat4x4 g_mWorld; texture tex0; float SpeedRatio = 2; int Forward = 1;\n"
                          "bool On; float3 Dir; texture tex1;\n");
    ASSERT_NE(e, nullptr);
    GfxEffectDesc desc;
    ASSERT_EQ(e->GetDesc(&desc), S_OK);
    struct Expected
    {
        const char* name;
        GfxParameterClass cls;
        GfxParameterType type;
        uint32_t rows, columns;
    };
    const Expected expected[] = {
        {"g_mWorld", GFXPC_MATRIX_ROWS, GFXPARAM_FLOAT, 4, 4}, {"tex0", GFXPC_OBJECT, GFXPARAM_TEXTURE, 1, 1},
        {"SpeedRatio", GFXPC_SCALAR, GFXPARAM_FLOAT, 1, 1},    {"Forward", GFXPC_SCALAR, GFXPARAM_INT, 1, 1},
        {"On", GFXPC_SCALAR, GFXPARAM_BOOL, 1, 1},             {"Dir", GFXPC_VECTOR, GFXPARAM_FLOAT, 1, 3},
        {"tex1", GFXPC_OBJECT, GFXPARAM_TEXTURE, 1, 1},
    };
    ASSERT_EQ(desc.Parameters, std::size(expected));
    for (uint32_t i = 0; i < desc.Parameters; ++i) {
        SCOPED_TRACE(expected[i].name);
        GfxHandle h = e->GetParameter(nullptr, i);
        ASSERT_NE(h, nullptr);
        GfxParameterDesc p;
        ASSERT_EQ(e->GetParameterDesc(h, &p), S_OK);
        EXPECT_STREQ(p.Name, expected[i].name);
        EXPECT_EQ(p.Class, expected[i].cls);
        EXPECT_EQ(p.Type, expected[i].type);
        EXPECT_EQ(p.Rows, expected[i].rows);
        EXPECT_EQ(p.Columns, expected[i].columns);
    }
    EXPECT_EQ(e->GetParameter(nullptr, desc.Parameters), nullptr);

    float ratio = 0;
    int32_t forward = 0;
    ASSERT_EQ(e->GetFloat("SpeedRatio", &ratio), S_OK);
    ASSERT_EQ(e->GetInt("Forward", &forward), S_OK);
    EXPECT_EQ(ratio, 2.0f);
    EXPECT_EQ(forward, 1);
}

TEST_F(EffectTest, IntParametersHoldTheWholeRangeAndClampFloatsWithAReport)
{
    GfxEffect* e = Create("// glfx 1\nint Big = 2147483647; int Low = -2147483648; float F;\n");
    ASSERT_NE(e, nullptr);
    int32_t value = 0;
    ASSERT_EQ(e->GetInt("Big", &value), S_OK);
    EXPECT_EQ(value, INT32_MAX);
    ASSERT_EQ(e->GetInt("Low", &value), S_OK);
    EXPECT_EQ(value, INT32_MIN);

    struct Case
    {
        float given;
        int32_t stored;
        bool reported;
    };
    const Case cases[] = {
        {1e10f, INT32_MAX, true},  {-1e10f, INT32_MIN, true}, {2147483648.0f, INT32_MAX, true},
        {std::nanf(""), 0, true},  {2.9f, 2, false},          {-2.9f, -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        g_reports.clear();
        ASSERT_EQ(e->SetFloat("Big", c.given), S_OK);
        ASSERT_EQ(e->GetInt("Big", &value), S_OK);
        EXPECT_EQ(value, c.stored);
        EXPECT_EQ(g_reports.size(), c.reported ? 1u : 0u);
    }
    // A float parameter read as an int is clamped the same way.
    g_reports.clear();
    ASSERT_EQ(e->SetFloat("F", -3e20f), S_OK);
    ASSERT_EQ(e->GetInt("F", &value), S_OK);
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(EffectTest, MissingNamesGiveNullHandlesThatAreHarmless)
{
    GfxEffect* e = Create("// glfx 1\nfloat4x4 g_mWorld; texture tex0; float f;\ntechnique T { pass P { } }\n");
    ASSERT_NE(e, nullptr);
    GfxHandle missing = e->GetParameterByName(nullptr, "tex3");
    EXPECT_EQ(missing, nullptr);
    const MATRIX m;
    const VECTOR4 v;
    EXPECT_TRUE(FAILED(e->SetMatrix(missing, &m)));
    EXPECT_TRUE(FAILED(e->SetVector(missing, &v)));
    EXPECT_TRUE(FAILED(e->SetFloat(missing, 1)));
    EXPECT_TRUE(FAILED(e->SetInt(missing, 1)));
    EXPECT_TRUE(FAILED(e->SetBool(missing, true)));
    EXPECT_TRUE(FAILED(e->SetTexture(missing, nullptr)));
    EXPECT_TRUE(FAILED(e->SetMatrix("g_mNothing", &m)));
    // A texture setter on a float and a float setter on a texture are refused.
    EXPECT_TRUE(FAILED(e->SetTexture("f", nullptr)));
    EXPECT_TRUE(FAILED(e->SetFloat("tex0", 1)));
    // By handle and by name reach the same parameter.
    ASSERT_EQ(e->SetFloat(e->GetParameterByName(nullptr, "f"), 3), S_OK);
    float f = 0;
    ASSERT_EQ(e->GetFloat("f", &f), S_OK);
    EXPECT_EQ(f, 3.0f);
}

TEST_F(EffectTest, TechniquesInOrderAndTheFirstValidOne)
{
    GfxEffect* e = Create("// glfx 1\ntechnique A { pass { } }\ntechnique B { pass { } pass { } }\n");
    ASSERT_NE(e, nullptr);
    GfxHandle first = nullptr, second = nullptr, none = "sentinel";
    ASSERT_EQ(e->FindNextValidTechnique(nullptr, &first), S_OK);
    EXPECT_EQ(first, e->GetTechniqueByName("A"));
    ASSERT_EQ(e->FindNextValidTechnique(first, &second), S_OK);
    EXPECT_EQ(second, e->GetTechniqueByName("B"));
    EXPECT_EQ(e->FindNextValidTechnique(second, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(e->GetTechniqueByName("C"), nullptr);

    uint32_t passes = 0;
    ASSERT_EQ(e->SetTechnique(second), S_OK);
    ASSERT_EQ(e->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 2u);
    EXPECT_TRUE(FAILED(e->BeginPass(2)));
    EXPECT_EQ(e->End(), S_OK);
    EXPECT_TRUE(FAILED(e->SetTechnique(nullptr)));
}

TEST_F(EffectTest, EndRestoresWhatThePassesSet)
{
    GfxEffect* e = Create(R"(// glfx 1
texture tex0;
glsl_fragment PS {{ uniform sampler2D tex0; in vec2 v_tex0; out vec4 o; void main() { o = texture(tex0, v_tex0); } }}
technique T {
    pass P0 { AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; ColorOp[0] = SelectArg1; }
    pass P1 { FragmentProgram = PS; AddressU[0] = Clamp; ZEnable = false; FogStart = 2.5; }
}
)");
    ASSERT_NE(e, nullptr);
    device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_ONE);
    device->SetRenderState(GFXRS_ZENABLE, GFXZB_TRUE);

    for (uint32_t flags : {0u, GFXFX_DONOTSAVESTATE}) {
        SCOPED_TRACE(flags);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
        uint32_t passes = 0;
        ASSERT_EQ(e->Begin(&passes, flags), S_OK);
        ASSERT_EQ(passes, 2u);
        ASSERT_EQ(e->BeginPass(0), S_OK);
        EXPECT_EQ(RenderState(GFXRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(RenderState(GFXRS_SRCBLEND), uint32_t(GFXBLEND_SRCALPHA));
        uint32_t op = 0;
        device->GetTextureStageState(0, GFXTSS_COLOROP, &op);
        EXPECT_EQ(op, uint32_t(GFXTOP_SELECTARG1));
        ASSERT_EQ(e->EndPass(), S_OK);
        ASSERT_EQ(e->BeginPass(1), S_OK);
        EXPECT_EQ(RenderState(GFXRS_ZENABLE), uint32_t(GFXZB_FALSE));
        EXPECT_EQ(GfxBitsFloat(RenderState(GFXRS_FOGSTART)), 2.5f);
        GfxProgram* current = nullptr;
        device->GetProgram(&current);
        EXPECT_NE(current, nullptr);
        if (current)
            current->Release();
        ASSERT_EQ(e->EndPass(), S_OK);
        ASSERT_EQ(e->End(), S_OK);

        const bool restored = flags == 0;
        EXPECT_EQ(RenderState(GFXRS_ALPHABLENDENABLE), restored ? 0u : 1u);
        EXPECT_EQ(RenderState(GFXRS_SRCBLEND), restored ? uint32_t(GFXBLEND_ONE) : uint32_t(GFXBLEND_SRCALPHA));
        EXPECT_EQ(RenderState(GFXRS_ZENABLE), restored ? uint32_t(GFXZB_TRUE) : uint32_t(GFXZB_FALSE));
        uint32_t address = 0;
        device->GetSamplerState(0, GFXSAMP_ADDRESSU, &address);
        EXPECT_EQ(address, restored ? uint32_t(GFXTADDRESS_WRAP) : uint32_t(GFXTADDRESS_CLAMP));
        device->GetProgram(&current);
        EXPECT_EQ(current != nullptr, !restored);
        if (current)
            current->Release();
        // Put the device back for the next round.
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_ONE);
        device->SetRenderState(GFXRS_ZENABLE, GFXZB_TRUE);
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_WRAP);
        device->SetProgram(nullptr);
    }
}

TEST_F(EffectTest, StencilStatesOfAPassReachTheDevice)
{
    GfxEffect* e = Create(R"(// glfx 1
technique T { pass P { StencilEnable = true; StencilFunc = Equal; StencilRef = 3; StencilMask = 0x0f;
                       StencilWriteMask = 0xf0; StencilPass = Replace; StencilFail = Zero; StencilZFail = IncrSat; } }
)");
    ASSERT_NE(e, nullptr);
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), S_OK);
    ASSERT_EQ(e->BeginPass(0), S_OK);
    const std::pair<GfxRenderStateType, uint32_t> expected[] = {
        {GFXRS_STENCILENABLE, 1},
        {GFXRS_STENCILFUNC, GFXCMP_EQUAL},
        {GFXRS_STENCILREF, 3},
        {GFXRS_STENCILMASK, 0x0f},
        {GFXRS_STENCILWRITEMASK, 0xf0},
        {GFXRS_STENCILPASS, GFXSTENCILOP_REPLACE},
        {GFXRS_STENCILFAIL, GFXSTENCILOP_ZERO},
        {GFXRS_STENCILZFAIL, GFXSTENCILOP_INCRSAT},
    };
    for (const auto& [state, value] : expected)
        EXPECT_EQ(RenderState(state), value) << "state " << state;
    ASSERT_EQ(e->EndPass(), S_OK);
    ASSERT_EQ(e->End(), S_OK);
    EXPECT_EQ(RenderState(GFXRS_STENCILENABLE), 0u);
    EXPECT_EQ(RenderState(GFXRS_STENCILPASS), uint32_t(GFXSTENCILOP_KEEP));
}

TEST_F(EffectTest, TexturesReachTheirStagesAndSamplers)
{
    GfxEffect* e = Create(R"(// glfx 1
texture tex0, tex1, tex2;
glsl_fragment PS {{ uniform sampler2D tex0, tex1, tex2; out vec4 o; void main() { o = vec4(1.0); } }}
technique T { pass P { FragmentProgram = PS; Sampler[1] = <tex0>; } }
technique Fixed { pass P { Texture[2] = <tex1>; } }
)");
    ASSERT_NE(e, nullptr);
    GfxTexture* t0 = nullptr;
    GfxTexture* t1 = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t0, nullptr), S_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t1, nullptr), S_OK);
    ASSERT_EQ(e->SetTexture("tex0", t0), S_OK);
    ASSERT_EQ(e->SetTexture("tex1", t1), S_OK);

    auto stageTexture = [&](uint32_t stage) {
        GfxBaseTexture* t = nullptr;
        device->GetTexture(stage, &t);
        if (t)
            t->Release();
        return t;
    };
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), S_OK);
    ASSERT_EQ(e->BeginPass(0), S_OK);
    EXPECT_EQ(stageTexture(1), t0);
    EXPECT_EQ(stageTexture(0), t1) << "unbound samplers take the free stages in order";
    GfxProgram* program = nullptr;
    device->GetProgram(&program);
    ASSERT_NE(program, nullptr);
    const GfxUniformValue* u0 = program->FindUniform("tex0");
    const GfxUniformValue* u1 = program->FindUniform("tex1");
    const GfxUniformValue* u2 = program->FindUniform("tex2");
    ASSERT_TRUE(u0 && u1 && u2);
    EXPECT_EQ(u0->ints, std::vector<int32_t>{1});
    EXPECT_EQ(u1->ints, std::vector<int32_t>{0});
    EXPECT_EQ(u2->ints, std::vector<int32_t>{2});
    program->Release();
    // A texture changed inside the pass reaches the stage at CommitChanges.
    ASSERT_EQ(e->SetTexture("tex0", t1), S_OK);
    EXPECT_EQ(stageTexture(1), t0);
    ASSERT_EQ(e->CommitChanges(), S_OK);
    EXPECT_EQ(stageTexture(1), t1);
    e->EndPass();
    e->End();
    EXPECT_EQ(stageTexture(1), nullptr);
    EXPECT_EQ(stageTexture(0), nullptr);

    ASSERT_EQ(e->SetTechnique("Fixed"), S_OK);
    ASSERT_EQ(e->Begin(&passes, 0), S_OK);
    ASSERT_EQ(e->BeginPass(0), S_OK);
    EXPECT_EQ(stageTexture(2), t1);
    EXPECT_EQ(stageTexture(0), nullptr) << "without a fragment program only Texture[i] binds";
    e->EndPass();
    e->End();

    // The effect holds its textures; releasing ours leaves them alive until it lets go.
    t0->Release();
    t1->Release();
}

TEST_F(EffectTest, ValuesReachTheProgramAtBeginPassAndCommitChanges)
{
    GfxEffectPool* pool = Pool();
    const char* text = R"(// glfx 1
shared float4 g_vLight; float SpeedRatio = 0.25; int Forward = 3; float4x4 g_mWorld;
glsl_vertex VS {{ void main() { gl_Position = d3d_position(d3d_WorldViewProj * a_position); } }}
technique T { pass P { VertexProgram = VS; } }
)";
    GfxEffect* a = Create(text, pool);
    GfxEffect* b = Create(text, pool);
    ASSERT_TRUE(a && b);
    uint32_t passes = 0;
    ASSERT_EQ(b->Begin(&passes, 0), S_OK);
    ASSERT_EQ(b->BeginPass(0), S_OK);
    GfxProgram* program = nullptr;
    device->GetProgram(&program);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->FindUniform("SpeedRatio"), nullptr);
    EXPECT_EQ(program->FindUniform("SpeedRatio")->floats, std::vector<float>{0.25f});
    EXPECT_EQ(program->FindUniform("Forward")->ints, std::vector<int32_t>{3});
    EXPECT_EQ(program->FindUniform("g_mWorld")->floats.size(), 16u);

    const VECTOR4 light(0.5f, 0.25f, 1, 1);
    ASSERT_EQ(a->SetVector("g_vLight", &light), S_OK); // through the other effect of the pool
    ASSERT_EQ(b->SetFloat("SpeedRatio", 4), S_OK);
    EXPECT_EQ(program->FindUniform("SpeedRatio")->floats, std::vector<float>{0.25f}) << "not before CommitChanges";
    ASSERT_EQ(b->CommitChanges(), S_OK);
    EXPECT_EQ(program->FindUniform("SpeedRatio")->floats, std::vector<float>{4.0f});
    EXPECT_EQ(program->FindUniform("g_vLight")->floats, (std::vector<float>{0.5f, 0.25f, 1, 1}));
    program->Release();
    b->EndPass();
    b->End();
}

TEST_F(EffectTest, CallsOutOfOrderAreRefused)
{
    GfxEffect* e = Create("// glfx 1\ntechnique T { pass P { } }\n");
    ASSERT_NE(e, nullptr);
    uint32_t passes = 0;
    EXPECT_TRUE(FAILED(e->BeginPass(0)));
    EXPECT_TRUE(FAILED(e->CommitChanges()));
    EXPECT_TRUE(FAILED(e->End()));
    ASSERT_EQ(e->Begin(&passes, 0), S_OK);
    EXPECT_TRUE(FAILED(e->Begin(&passes, 0)));
    EXPECT_TRUE(FAILED(e->EndPass()));
    ASSERT_EQ(e->BeginPass(0), S_OK);
    EXPECT_TRUE(FAILED(e->BeginPass(0)));
    EXPECT_EQ(e->EndPass(), S_OK);
    EXPECT_EQ(e->End(), S_OK);

    GfxEffect* empty = Create("// glfx 1\nfloat f;\n");
    ASSERT_NE(empty, nullptr);
    GfxHandle next = nullptr;
    EXPECT_EQ(empty->FindNextValidTechnique(nullptr, &next), S_FALSE);
    EXPECT_TRUE(FAILED(empty->Begin(&passes, 0)));
}
