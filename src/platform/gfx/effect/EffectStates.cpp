#include "platform/gfx/effect/EffectStates.h"

#include <cmath>
#include <strings.h>

namespace
{

enum class Values { Bool, ZBuffer, Blend, BlendOp, Cmp, Stencil, Cull, Fog, Mcs, Fill, Shade, TexOp, TexArg, Address, Filter, Float, Int };

struct Word
{
    const char* name;
    uint32_t value;
};

constexpr Word kBool[] = {{"true", 1}, {"false", 0}};
constexpr Word kZBuffer[] = {{"true", GFXZB_TRUE}, {"false", GFXZB_FALSE}};
constexpr Word kBlend[] = {
    {"Zero", GFXBLEND_ZERO},           {"One", GFXBLEND_ONE},
    {"SrcColor", GFXBLEND_SRCCOLOR},   {"InvSrcColor", GFXBLEND_INVSRCCOLOR},
    {"SrcAlpha", GFXBLEND_SRCALPHA},   {"InvSrcAlpha", GFXBLEND_INVSRCALPHA},
    {"DestAlpha", GFXBLEND_DESTALPHA}, {"InvDestAlpha", GFXBLEND_INVDESTALPHA},
    {"DestColor", GFXBLEND_DESTCOLOR}, {"InvDestColor", GFXBLEND_INVDESTCOLOR},
    {"SrcAlphaSat", GFXBLEND_SRCALPHASAT}, {"BlendFactor", GFXBLEND_BLENDFACTOR},
    {"InvBlendFactor", GFXBLEND_INVBLENDFACTOR},
};
constexpr Word kBlendOp[] = {{"Add", GFXBLENDOP_ADD},
                             {"Subtract", GFXBLENDOP_SUBTRACT},
                             {"RevSubtract", GFXBLENDOP_REVSUBTRACT},
                             {"Min", GFXBLENDOP_MIN},
                             {"Max", GFXBLENDOP_MAX}};
constexpr Word kCmp[] = {{"Never", GFXCMP_NEVER},     {"Less", GFXCMP_LESS},
                         {"Equal", GFXCMP_EQUAL},     {"LessEqual", GFXCMP_LESSEQUAL},
                         {"Greater", GFXCMP_GREATER}, {"NotEqual", GFXCMP_NOTEQUAL},
                         {"GreaterEqual", GFXCMP_GREATEREQUAL}, {"Always", GFXCMP_ALWAYS}};
constexpr Word kStencil[] = {{"Keep", GFXSTENCILOP_KEEP},       {"Zero", GFXSTENCILOP_ZERO},
                             {"Replace", GFXSTENCILOP_REPLACE}, {"IncrSat", GFXSTENCILOP_INCRSAT},
                             {"DecrSat", GFXSTENCILOP_DECRSAT}, {"Invert", GFXSTENCILOP_INVERT},
                             {"Incr", GFXSTENCILOP_INCR},       {"Decr", GFXSTENCILOP_DECR}};
constexpr Word kCull[] = {{"None", GFXCULL_NONE}, {"CW", GFXCULL_CW}, {"CCW", GFXCULL_CCW}};
constexpr Word kFog[] = {{"None", GFXFOG_NONE}, {"Exp", GFXFOG_EXP}, {"Exp2", GFXFOG_EXP2}, {"Linear", GFXFOG_LINEAR}};
constexpr Word kMcs[] = {{"Material", GFXMCS_MATERIAL}, {"Color1", GFXMCS_COLOR1}, {"Color2", GFXMCS_COLOR2}};
constexpr Word kFill[] = {{"Point", GFXFILL_POINT}, {"Wireframe", GFXFILL_WIREFRAME}, {"Solid", GFXFILL_SOLID}};
constexpr Word kShade[] = {{"Flat", GFXSHADE_FLAT}, {"Gouraud", GFXSHADE_GOURAUD}};
constexpr Word kTexOp[] = {
    {"Disable", GFXTOP_DISABLE},
    {"SelectArg1", GFXTOP_SELECTARG1},
    {"SelectArg2", GFXTOP_SELECTARG2},
    {"Modulate", GFXTOP_MODULATE},
    {"Modulate2x", GFXTOP_MODULATE2X},
    {"Modulate4x", GFXTOP_MODULATE4X},
    {"Add", GFXTOP_ADD},
    {"AddSigned", GFXTOP_ADDSIGNED},
    {"AddSigned2x", GFXTOP_ADDSIGNED2X},
    {"Subtract", GFXTOP_SUBTRACT},
    {"AddSmooth", GFXTOP_ADDSMOOTH},
    {"BlendDiffuseAlpha", GFXTOP_BLENDDIFFUSEALPHA},
    {"BlendTextureAlpha", GFXTOP_BLENDTEXTUREALPHA},
    {"BlendFactorAlpha", GFXTOP_BLENDFACTORALPHA},
    {"BlendTextureAlphaPM", GFXTOP_BLENDTEXTUREALPHAPM},
    {"BlendCurrentAlpha", GFXTOP_BLENDCURRENTALPHA},
    {"PreModulate", GFXTOP_PREMODULATE},
    {"ModulateAlpha_AddColor", GFXTOP_MODULATEALPHA_ADDCOLOR},
    {"ModulateColor_AddAlpha", GFXTOP_MODULATECOLOR_ADDALPHA},
    {"ModulateInvAlpha_AddColor", GFXTOP_MODULATEINVALPHA_ADDCOLOR},
    {"ModulateInvColor_AddAlpha", GFXTOP_MODULATEINVCOLOR_ADDALPHA},
    {"DotProduct3", GFXTOP_DOTPRODUCT3},
    {"MultiplyAdd", GFXTOP_MULTIPLYADD},
    {"Lerp", GFXTOP_LERP},
};
constexpr Word kTexArg[] = {{"Diffuse", GFXTA_DIFFUSE}, {"Current", GFXTA_CURRENT},   {"Texture", GFXTA_TEXTURE},
                            {"TFactor", GFXTA_TFACTOR}, {"Specular", GFXTA_SPECULAR}, {"Temp", GFXTA_TEMP},
                            {"Constant", GFXTA_CONSTANT}};
constexpr Word kAddress[] = {{"Wrap", GFXTADDRESS_WRAP},     {"Mirror", GFXTADDRESS_MIRROR},
                             {"Clamp", GFXTADDRESS_CLAMP},   {"Border", GFXTADDRESS_BORDER},
                             {"MirrorOnce", GFXTADDRESS_MIRRORONCE}};
constexpr Word kFilter[] = {{"None", GFXTEXF_NONE},
                            {"Point", GFXTEXF_POINT},
                            {"Linear", GFXTEXF_LINEAR},
                            {"Anisotropic", GFXTEXF_ANISOTROPIC}};

struct Span
{
    const Word* words;
    size_t count;
};

template <size_t N> constexpr Span Of(const Word (&w)[N]) { return {w, N}; }

Span WordsOf(Values v)
{
    switch (v) {
    case Values::Bool: return Of(kBool);
    case Values::ZBuffer: return Of(kZBuffer);
    case Values::Blend: return Of(kBlend);
    case Values::BlendOp: return Of(kBlendOp);
    case Values::Cmp: return Of(kCmp);
    case Values::Stencil: return Of(kStencil);
    case Values::Cull: return Of(kCull);
    case Values::Fog: return Of(kFog);
    case Values::Mcs: return Of(kMcs);
    case Values::Fill: return Of(kFill);
    case Values::Shade: return Of(kShade);
    case Values::TexOp: return Of(kTexOp);
    case Values::TexArg: return Of(kTexArg);
    case Values::Address: return Of(kAddress);
    case Values::Filter: return Of(kFilter);
    default: return {nullptr, 0};
    }
}

using Kind = GfxEffectStateOp::Kind;

struct StateEntry
{
    const char* name;
    Kind kind;
    uint32_t type;
    Values values;
};

constexpr StateEntry kStates[] = {
    {"ZEnable", Kind::Render, GFXRS_ZENABLE, Values::ZBuffer},
    {"ZWriteEnable", Kind::Render, GFXRS_ZWRITEENABLE, Values::Bool},
    {"ZFunc", Kind::Render, GFXRS_ZFUNC, Values::Cmp},
    {"FillMode", Kind::Render, GFXRS_FILLMODE, Values::Fill},
    {"ShadeMode", Kind::Render, GFXRS_SHADEMODE, Values::Shade},
    {"AlphaBlendEnable", Kind::Render, GFXRS_ALPHABLENDENABLE, Values::Bool},
    {"SrcBlend", Kind::Render, GFXRS_SRCBLEND, Values::Blend},
    {"DestBlend", Kind::Render, GFXRS_DESTBLEND, Values::Blend},
    {"BlendOp", Kind::Render, GFXRS_BLENDOP, Values::BlendOp},
    {"SeparateAlphaBlendEnable", Kind::Render, GFXRS_SEPARATEALPHABLENDENABLE, Values::Bool},
    {"SrcBlendAlpha", Kind::Render, GFXRS_SRCBLENDALPHA, Values::Blend},
    {"DestBlendAlpha", Kind::Render, GFXRS_DESTBLENDALPHA, Values::Blend},
    {"BlendOpAlpha", Kind::Render, GFXRS_BLENDOPALPHA, Values::BlendOp},
    {"BlendFactor", Kind::Render, GFXRS_BLENDFACTOR, Values::Int},
    {"AlphaTestEnable", Kind::Render, GFXRS_ALPHATESTENABLE, Values::Bool},
    {"AlphaRef", Kind::Render, GFXRS_ALPHAREF, Values::Int},
    {"AlphaFunc", Kind::Render, GFXRS_ALPHAFUNC, Values::Cmp},
    {"CullMode", Kind::Render, GFXRS_CULLMODE, Values::Cull},
    {"DitherEnable", Kind::Render, GFXRS_DITHERENABLE, Values::Bool},
    {"Lighting", Kind::Render, GFXRS_LIGHTING, Values::Bool},
    {"SpecularEnable", Kind::Render, GFXRS_SPECULARENABLE, Values::Bool},
    {"Ambient", Kind::Render, GFXRS_AMBIENT, Values::Int},
    {"ColorVertex", Kind::Render, GFXRS_COLORVERTEX, Values::Bool},
    {"LocalViewer", Kind::Render, GFXRS_LOCALVIEWER, Values::Bool},
    {"NormalizeNormals", Kind::Render, GFXRS_NORMALIZENORMALS, Values::Bool},
    {"DiffuseMaterialSource", Kind::Render, GFXRS_DIFFUSEMATERIALSOURCE, Values::Mcs},
    {"SpecularMaterialSource", Kind::Render, GFXRS_SPECULARMATERIALSOURCE, Values::Mcs},
    {"AmbientMaterialSource", Kind::Render, GFXRS_AMBIENTMATERIALSOURCE, Values::Mcs},
    {"EmissiveMaterialSource", Kind::Render, GFXRS_EMISSIVEMATERIALSOURCE, Values::Mcs},
    {"FogEnable", Kind::Render, GFXRS_FOGENABLE, Values::Bool},
    {"FogColor", Kind::Render, GFXRS_FOGCOLOR, Values::Int},
    {"FogTableMode", Kind::Render, GFXRS_FOGTABLEMODE, Values::Fog},
    {"FogVertexMode", Kind::Render, GFXRS_FOGVERTEXMODE, Values::Fog},
    {"FogStart", Kind::Render, GFXRS_FOGSTART, Values::Float},
    {"FogEnd", Kind::Render, GFXRS_FOGEND, Values::Float},
    {"FogDensity", Kind::Render, GFXRS_FOGDENSITY, Values::Float},
    {"RangeFogEnable", Kind::Render, GFXRS_RANGEFOGENABLE, Values::Bool},
    {"StencilEnable", Kind::Render, GFXRS_STENCILENABLE, Values::Bool},
    {"StencilFail", Kind::Render, GFXRS_STENCILFAIL, Values::Stencil},
    {"StencilZFail", Kind::Render, GFXRS_STENCILZFAIL, Values::Stencil},
    {"StencilPass", Kind::Render, GFXRS_STENCILPASS, Values::Stencil},
    {"StencilFunc", Kind::Render, GFXRS_STENCILFUNC, Values::Cmp},
    {"StencilRef", Kind::Render, GFXRS_STENCILREF, Values::Int},
    {"StencilMask", Kind::Render, GFXRS_STENCILMASK, Values::Int},
    {"StencilWriteMask", Kind::Render, GFXRS_STENCILWRITEMASK, Values::Int},
    {"TextureFactor", Kind::Render, GFXRS_TEXTUREFACTOR, Values::Int},
    {"Clipping", Kind::Render, GFXRS_CLIPPING, Values::Bool},
    {"ClipPlaneEnable", Kind::Render, GFXRS_CLIPPLANEENABLE, Values::Int},
    {"MultiSampleAntialias", Kind::Render, GFXRS_MULTISAMPLEANTIALIAS, Values::Bool},
    {"ColorWriteEnable", Kind::Render, GFXRS_COLORWRITEENABLE, Values::Int},
    {"ScissorTestEnable", Kind::Render, GFXRS_SCISSORTESTENABLE, Values::Bool},
    {"DepthBias", Kind::Render, GFXRS_DEPTHBIAS, Values::Float},
    {"SlopeScaleDepthBias", Kind::Render, GFXRS_SLOPESCALEDEPTHBIAS, Values::Float},
    {"PointSize", Kind::Render, GFXRS_POINTSIZE, Values::Float},
    {"ColorOp", Kind::Stage, GFXTSS_COLOROP, Values::TexOp},
    {"ColorArg0", Kind::Stage, GFXTSS_COLORARG0, Values::TexArg},
    {"ColorArg1", Kind::Stage, GFXTSS_COLORARG1, Values::TexArg},
    {"ColorArg2", Kind::Stage, GFXTSS_COLORARG2, Values::TexArg},
    {"AlphaOp", Kind::Stage, GFXTSS_ALPHAOP, Values::TexOp},
    {"AlphaArg0", Kind::Stage, GFXTSS_ALPHAARG0, Values::TexArg},
    {"AlphaArg1", Kind::Stage, GFXTSS_ALPHAARG1, Values::TexArg},
    {"AlphaArg2", Kind::Stage, GFXTSS_ALPHAARG2, Values::TexArg},
    {"ResultArg", Kind::Stage, GFXTSS_RESULTARG, Values::TexArg},
    {"TexCoordIndex", Kind::Stage, GFXTSS_TEXCOORDINDEX, Values::Int},
    {"TextureTransformFlags", Kind::Stage, GFXTSS_TEXTURETRANSFORMFLAGS, Values::Int},
    {"AddressU", Kind::Sampler, GFXSAMP_ADDRESSU, Values::Address},
    {"AddressV", Kind::Sampler, GFXSAMP_ADDRESSV, Values::Address},
    {"AddressW", Kind::Sampler, GFXSAMP_ADDRESSW, Values::Address},
    {"BorderColor", Kind::Sampler, GFXSAMP_BORDERCOLOR, Values::Int},
    {"MagFilter", Kind::Sampler, GFXSAMP_MAGFILTER, Values::Filter},
    {"MinFilter", Kind::Sampler, GFXSAMP_MINFILTER, Values::Filter},
    {"MipFilter", Kind::Sampler, GFXSAMP_MIPFILTER, Values::Filter},
    {"MipMapLodBias", Kind::Sampler, GFXSAMP_MIPMAPLODBIAS, Values::Float},
    {"MaxMipLevel", Kind::Sampler, GFXSAMP_MAXMIPLEVEL, Values::Int},
    {"MaxAnisotropy", Kind::Sampler, GFXSAMP_MAXANISOTROPY, Values::Int},
    {"Texture", Kind::Texture, 0, Values::Int},
    {"Sampler", Kind::Texture, 0, Values::Int},
    {"VertexProgram", Kind::VertexProgram, 0, Values::Int},
    {"FragmentProgram", Kind::FragmentProgram, 0, Values::Int},
};

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

bool ResolveValue(const StateEntry& entry, const GlfxStateValue& v, uint32_t* out, std::string* error)
{
    if (v.Kind == GlfxValueKind::Reference)
        return Fail(error, std::string("state '") + entry.name + "' does not take a parameter");
    if (entry.values == Values::Float) {
        if (v.Kind != GlfxValueKind::Number)
            return Fail(error, std::string("state '") + entry.name + "' needs a number");
        *out = GfxFloatBits(float(v.Number));
        return true;
    }
    if (v.Kind == GlfxValueKind::Number) {
        if (!std::isfinite(v.Number) || v.Number != std::floor(v.Number) || v.Number < -2147483648.0 ||
            v.Number > 4294967295.0)
            return Fail(error, std::string("state '") + entry.name + "' needs a whole number");
        const uint32_t n = v.Number < 0 ? uint32_t(int32_t(v.Number)) : uint32_t(v.Number);
        *out = (entry.values == Values::Bool || entry.values == Values::ZBuffer) ? (n ? 1 : 0) : n;
        return true;
    }
    const Span words = WordsOf(entry.values);
    for (size_t i = 0; i < words.count; ++i) {
        if (strcasecmp(words.words[i].name, v.Text.c_str()) == 0) {
            *out = words.words[i].value;
            return true;
        }
    }
    return Fail(error, "'" + v.Text + "' is not a value of state '" + entry.name + "'");
}

} // namespace

bool GfxResolveEffectState(const GlfxAssignment& a, GfxEffectStateOp* op, std::string* error)
{
    const StateEntry* entry = nullptr;
    for (const auto& e : kStates)
        if (strcasecmp(e.name, a.State.c_str()) == 0)
            entry = &e;
    if (!entry)
        return Fail(error, "unknown state '" + a.State + "'");
    op->kind = entry->kind;
    op->type = entry->type;
    op->line = a.Line;
    const bool indexed = entry->kind == Kind::Stage || entry->kind == Kind::Sampler || entry->kind == Kind::Texture;
    if (!indexed && a.Index >= 0)
        return Fail(error, std::string("state '") + entry->name + "' takes no index");
    const int index = a.Index < 0 ? 0 : a.Index;
    if (indexed && index >= int(GFX_STAGE_COUNT))
        return Fail(error, std::string("stage ") + std::to_string(index) + " of state '" + entry->name +
                               "' is out of range");
    op->index = uint32_t(index);
    switch (entry->kind) {
    case Kind::Texture:
        if (a.Value.Kind != GlfxValueKind::Reference)
            return Fail(error, std::string("state '") + entry->name + "' needs a texture parameter such as <tex0>");
        op->reference = a.Value.Text;
        return true;
    case Kind::VertexProgram:
    case Kind::FragmentProgram:
        if (a.Value.Kind != GlfxValueKind::Identifier)
            return Fail(error, std::string("state '") + entry->name + "' needs a program name");
        op->reference = strcasecmp(a.Value.Text.c_str(), "null") == 0 ? std::string() : a.Value.Text;
        return true;
    default: return ResolveValue(*entry, a.Value, &op->value, error);
    }
}
