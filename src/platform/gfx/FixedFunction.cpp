#include "platform/gfx/FixedFunction.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>

#include "platform/gfx/DeviceBase.h"

const char* const kGfxSamplerUniforms[GFX_FF_STAGES] = {"d3d_Texture0", "d3d_Texture1", "d3d_Texture2"};

const char* GfxAttributeName(GfxAttribute attribute)
{
    switch (attribute) {
    case GFXATTR_POSITION: return "a_position";
    case GFXATTR_NORMAL: return "a_normal";
    case GFXATTR_DIFFUSE: return "a_diffuse";
    case GFXATTR_SPECULAR: return "a_specular";
    case GFXATTR_TEX0: return "a_tex0";
    case GFXATTR_TEX1: return "a_tex1";
    default: return "";
    }
}

namespace {

const char* AttributeType(GfxAttribute attribute)
{
    switch (attribute) {
    case GFXATTR_POSITION:
    case GFXATTR_DIFFUSE:
    case GFXATTR_SPECULAR: return "vec4";
    case GFXATTR_NORMAL: return "vec3";
    default: return "vec2";
    }
}

struct Varying {
    const char* type;
    const char* name;
};
constexpr Varying kVaryings[] = {
    {"vec4", "v_diffuse"}, {"vec4", "v_specular"}, {"vec2", "v_tex0"}, {"vec2", "v_tex1"}, {"float", "v_fog"},
};

// Uniforms both stages see.
const char kBuiltins[] = R"(uniform mat4 d3d_World;
uniform mat4 d3d_View;
uniform mat4 d3d_Proj;
uniform mat4 d3d_WorldView;
uniform mat4 d3d_ViewProj;
uniform mat4 d3d_WorldViewProj;
uniform vec4 d3d_Ambient;
uniform vec4 d3d_FogColor;
uniform vec4 d3d_FogParams;
uniform vec4 d3d_ViewportSize;
uniform vec4 d3d_ViewportOrigin;
uniform vec4 d3d_TextureFactor;
uniform vec4 d3d_AlphaTest;
)";

// Device clip space to GL: y flips (surfaces are stored top row first), z
// 0..w becomes -w..w, and x, y move half a pixel.
const char kVertexHelpers[] = R"(vec4 d3d_position(vec4 c)
{
    return vec4(c.x + c.w * d3d_ViewportSize.z, -c.y + c.w * d3d_ViewportSize.w, 2.0 * c.z - c.w, c.w);
}
vec4 d3d_pretransformed(vec4 p)
{
    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
    vec2 ndc = 2.0 * (p.xy + 0.5 - d3d_ViewportOrigin.xy) * d3d_ViewportSize.zw - 1.0;
    return vec4(ndc * w, (2.0 * p.z - 1.0) * w, w);
}
// The fog factors of the three modes, at the view-space distance z.
float d3d_fog_linear(float z)
{
    float range = d3d_FogParams.y - d3d_FogParams.x;
    // A zero range fogs everything, in front of the end as well as behind it.
    return range != 0.0 ? clamp((d3d_FogParams.y - z) / range, 0.0, 1.0) : 0.0;
}
float d3d_fog_exp(float z)
{
    return clamp(exp(-d3d_FogParams.z * z), 0.0, 1.0);
}
float d3d_fog_exp2(float z)
{
    return clamp(exp(-(d3d_FogParams.z * z) * (d3d_FogParams.z * z)), 0.0, 1.0);
}
float d3d_fog(vec4 viewPosition)
{
    int mode = int(d3d_FogParams.w + 0.5);
    float z = abs(viewPosition.z);
    if (mode == 3)
        return d3d_fog_linear(z);
    if (mode == 1)
        return d3d_fog_exp(z);
    if (mode == 2)
        return d3d_fog_exp2(z);
    return 1.0;
}
)";

// The alpha test compares 0..255 values; func is a compare function
// (NEVER 1 .. ALWAYS 8). Generated shaders pass it as a constant, so the
// comparison folds to one.
const char kFragmentHelpers[] = R"(bool d3d_alpha_passes(int func, vec4 c)
{
    if (func == 8)
        return true;
    int a = int(c.a * 255.0 + 0.5);
    int ref = int(d3d_AlphaTest.y + 0.5);
    return func == 2 ? a < ref : func == 3 ? a == ref : func == 4 ? a <= ref : func == 5 ? a > ref :
           func == 6 ? a != ref : func == 7 ? a >= ref : false;
}
vec3 d3d_apply_fog(vec3 rgb, float fog)
{
    return mix(d3d_FogColor.rgb, rgb, clamp(fog, 0.0, 1.0));
}
)";

// d3d_apply_finish for one finish key: the clamp, then only the fog and the
// alpha test the key asks for.
std::string FinishFunction(const GfxFFFinishKey& key)
{
    std::ostringstream o;
    o << "vec4 d3d_apply_finish(vec4 c, float fog)\n"
         "{\n"
         "    c = clamp(c, 0.0, 1.0);\n";
    if (key.fog)
        o << "    c.rgb = d3d_apply_fog(c.rgb, fog);\n";
    if (key.alphaFunc != GFXCMP_ALWAYS)
        o << "    if (!d3d_alpha_passes(" << int(key.alphaFunc) << ", c))\n"
             "        discard;\n";
    o << "    return c;\n"
         "}\n";
    return o.str();
}

// Whether a declaration of the source (a statement with in, out, varying or
// attribute among its words) names this identifier.
bool Declares(const std::string& source, const char* name)
{
    bool qualified = false, named = false;
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == ';' || c == '{' || c == '}' || c == '(' || c == ')') {
            if (c == ';' && qualified && named)
                return true;
            qualified = named = false;
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < source.size() &&
                   (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                ++end;
            const std::string word = source.substr(i, end - i);
            if (word == "in" || word == "out" || word == "varying" || word == "attribute")
                qualified = true;
            else if (word == name)
                named = true;
            i = end;
        } else {
            ++i;
        }
    }
    return false;
}

// The version line is the wrapper's; the caller's is blanked (line numbers stay).
std::string WithoutVersion(const std::string& source)
{
    std::string out;
    size_t start = 0;
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 1, "#") == 0) {
            const size_t word = line.find_first_not_of(" \t", first + 1);
            if (word != std::string::npos && line.compare(word, 7, "version") == 0)
                line.clear();
        }
        out += line;
        if (end < source.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

uint8_t ResolveSource(uint32_t source, bool hasDiffuse, bool hasSpecular, bool colorVertex)
{
    if (source == GFXMCS_COLOR1 && hasDiffuse && colorVertex)
        return GFXMCS_COLOR1;
    if (source == GFXMCS_COLOR2 && hasSpecular && colorVertex)
        return GFXMCS_COLOR2;
    return GFXMCS_MATERIAL;
}

bool UsesTexture(const GfxFFStageKey& s)
{
    auto texture = [](uint8_t arg) { return (arg & GFXTA_SELECTMASK) == GFXTA_TEXTURE; };
    return texture(s.colorArg[0]) || texture(s.colorArg[1]) || texture(s.colorArg[2]) || texture(s.alphaArg[0]) ||
           texture(s.alphaArg[1]) || texture(s.alphaArg[2]) || s.colorOp == GFXTOP_BLENDTEXTUREALPHA ||
           s.colorOp == GFXTOP_BLENDTEXTUREALPHAPM || s.alphaOp == GFXTOP_BLENDTEXTUREALPHA ||
           s.alphaOp == GFXTOP_BLENDTEXTUREALPHAPM;
}

// Whether an operation reads a TEXTURE argument (an argument the operation
// ignores does not count).
bool ReadsTexture(uint8_t op, const uint8_t args[3])
{
    auto texture = [](uint8_t arg) { return (arg & GFXTA_SELECTMASK) == GFXTA_TEXTURE; };
    if (op == GFXTOP_DISABLE)
        return false;
    return (texture(args[1]) && op != GFXTOP_SELECTARG2) || (texture(args[2]) && op != GFXTOP_SELECTARG1) ||
           (texture(args[0]) && (op == GFXTOP_MULTIPLYADD || op == GFXTOP_LERP));
}

// A stage without a texture whose operation reads TEXTURE passes on what it
// starts from, as the device does: the colour and alpha of the stage before,
// the diffuse on stage 0. Reading white instead made untextured blended and
// alpha-tested draws opaque.
void PassCurrentWithoutTexture(uint8_t& op, uint8_t args[3])
{
    if (!ReadsTexture(op, args))
        return;
    op = GFXTOP_SELECTARG1;
    args[0] = args[2] = 0;
    args[1] = GFXTA_CURRENT;
}

std::string ArgExpr(uint8_t arg, uint32_t stage)
{
    std::string base;
    switch (arg & GFXTA_SELECTMASK) {
    case GFXTA_DIFFUSE: base = "diffuse"; break;
    case GFXTA_CURRENT: base = "current"; break;
    case GFXTA_TEXTURE: base = "tex" + std::to_string(stage); break;
    case GFXTA_TFACTOR: base = "d3d_TextureFactor"; break;
    case GFXTA_SPECULAR: base = "specular"; break;
    case GFXTA_TEMP: base = "temp"; break;
    default: base = "d3d_TextureFactor"; break;
    }
    if (arg & GFXTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    if (arg & GFXTA_ALPHAREPLICATE)
        base = "vec4(" + base + ".a)";
    return base;
}

// The expression of one operation on the colour (".rgb") or alpha (".a")
// part of the arguments a0, a1, a2.
std::string OpExpr(uint32_t op, const std::string& part, uint32_t stage, bool alpha)
{
    const std::string a0 = "a0" + part, a1 = "a1" + part, a2 = "a2" + part;
    const std::string one = alpha ? "1.0" : "vec3(1.0)";
    const std::string tex = "tex" + std::to_string(stage) + ".a";
    switch (op) {
    case GFXTOP_SELECTARG1: return a1;
    case GFXTOP_SELECTARG2: return a2;
    case GFXTOP_MODULATE: return a1 + " * " + a2;
    case GFXTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case GFXTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case GFXTOP_ADD: return a1 + " + " + a2;
    case GFXTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case GFXTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case GFXTOP_SUBTRACT: return a1 + " - " + a2;
    case GFXTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case GFXTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case GFXTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ")";
    case GFXTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", d3d_TextureFactor.a)";
    case GFXTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + tex + ")";
    case GFXTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case GFXTOP_MODULATEALPHA_ADDCOLOR: return alpha ? a1 : a1 + " + a1.a * " + a2;
    case GFXTOP_MODULATECOLOR_ADDALPHA: return alpha ? a1 : a1 + " * " + a2 + " + a1.a";
    case GFXTOP_MODULATEINVALPHA_ADDCOLOR: return alpha ? a1 : "(1.0 - a1.a) * " + a2 + " + " + a1;
    case GFXTOP_MODULATEINVCOLOR_ADDALPHA: return alpha ? a1 : "(" + one + " - " + a1 + ") * " + a2 + " + a1.a";
    case GFXTOP_DOTPRODUCT3: {
        const std::string dot = "clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0)";
        return alpha ? dot : "vec3(" + dot + ")";
    }
    case GFXTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case GFXTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;
    }
}

void AppendVaryings(std::ostringstream& out, const char* qualifier, const std::string& userSource)
{
    for (const Varying& v : kVaryings)
        if (userSource.empty() || !Declares(userSource, v.name))
            out << qualifier << ' ' << v.type << ' ' << v.name << ";\n";
}

}  // namespace

// ---------------------------------------------------------------------------
std::string GfxFFVertexKey::Encode() const
{
    std::string k = "v";
    for (bool b : {pretransformed, hasNormal, hasDiffuse, hasSpecular, lighting, specular, localViewer,
                   normalizeNormals})
        k += b ? '1' : '0';
    for (uint8_t s : {diffuseSource, ambientSource, specularSource, emissiveSource, fogMode})
        k += char('0' + s);
    for (uint8_t n : {directionalLights, pointLights, spotLights}) {
        k += char('A' + (n >> 4));
        k += char('A' + (n & 15));
    }
    return k;
}

std::string GfxFFFinishKey::Encode() const
{
    std::string k = "e";
    k += fog ? '1' : '0';
    k += char('0' + alphaFunc);
    return k;
}

std::string GfxFFFragmentKey::Encode() const
{
    std::string k = "f";
    k += char('0' + stageCount);
    k += specularAdd ? '1' : '0';
    k += finish.fog ? '1' : '0';
    k += char('0' + finish.alphaFunc);
    for (uint32_t i = 0; i < stageCount; ++i) {
        const GfxFFStageKey& s = stages[i];
        for (uint8_t b : {s.colorOp, s.colorArg[0], s.colorArg[1], s.colorArg[2], s.alphaOp, s.alphaArg[0],
                          s.alphaArg[1], s.alphaArg[2], s.texCoord, s.textureKind, uint8_t(s.toTemp)}) {
            k += char('A' + (b >> 4));
            k += char('A' + (b & 15));
        }
    }
    return k;
}

uint32_t GfxFogModeOf(const GfxDeviceState& state)
{
    if (!state.RS(GFXRS_FOGENABLE))
        return GFXFOG_NONE;
    const uint32_t mode =
        state.RS(GFXRS_FOGTABLEMODE) != GFXFOG_NONE ? state.RS(GFXRS_FOGTABLEMODE) : state.RS(GFXRS_FOGVERTEXMODE);
    return mode <= GFXFOG_LINEAR ? mode : GFXFOG_NONE;
}

std::vector<GfxLight> GfxShaderLights(const GfxDeviceState& state)
{
    std::vector<GfxLight> lights = state.ActiveLights();
    auto rank = [](const GfxLight& l) { return l.Type == GFXLIGHT_DIRECTIONAL ? 0 : l.Type == GFXLIGHT_SPOT ? 2 : 1; };
    std::stable_sort(lights.begin(), lights.end(),
                     [&](const GfxLight& a, const GfxLight& b) { return rank(a) < rank(b); });
    return lights;
}

GfxFFVertexKey GfxMakeVertexKey(const GfxDeviceState& state)
{
    GfxFFVertexKey key;
    const uint32_t fvf = state.fvf;
    key.pretransformed = (fvf & GFXFVF_POSITION_MASK) == GFXFVF_XYZRHW;
    key.hasNormal = (fvf & GFXFVF_NORMAL) != 0;
    key.hasDiffuse = (fvf & GFXFVF_DIFFUSE) != 0;
    key.hasSpecular = (fvf & GFXFVF_SPECULAR) != 0;
    key.lighting = state.RS(GFXRS_LIGHTING) != 0 && !key.pretransformed;
    if (key.lighting) {
        const bool colorVertex = state.RS(GFXRS_COLORVERTEX) != 0;
        key.specular = state.RS(GFXRS_SPECULARENABLE) != 0;
        key.localViewer = state.RS(GFXRS_LOCALVIEWER) != 0;
        key.normalizeNormals = state.RS(GFXRS_NORMALIZENORMALS) != 0;
        key.diffuseSource =
            ResolveSource(state.RS(GFXRS_DIFFUSEMATERIALSOURCE), key.hasDiffuse, key.hasSpecular, colorVertex);
        key.ambientSource =
            ResolveSource(state.RS(GFXRS_AMBIENTMATERIALSOURCE), key.hasDiffuse, key.hasSpecular, colorVertex);
        key.specularSource =
            ResolveSource(state.RS(GFXRS_SPECULARMATERIALSOURCE), key.hasDiffuse, key.hasSpecular, colorVertex);
        key.emissiveSource =
            ResolveSource(state.RS(GFXRS_EMISSIVEMATERIALSOURCE), key.hasDiffuse, key.hasSpecular, colorVertex);
        for (const GfxLight& light : state.ActiveLights()) {
            if (light.Type == GFXLIGHT_DIRECTIONAL)
                ++key.directionalLights;
            else if (light.Type == GFXLIGHT_SPOT)
                ++key.spotLights;
            else
                ++key.pointLights;
        }
    } else {
        key.localViewer = false;
    }
    if (!key.pretransformed)
        key.fogMode = uint8_t(GfxFogModeOf(state));
    return key;
}

GfxFFFinishKey GfxMakeFinishKey(const GfxDeviceState& state)
{
    GfxFFFinishKey key;
    key.fog = GfxFogModeOf(state) != GFXFOG_NONE;
    if (state.RS(GFXRS_ALPHATESTENABLE)) {
        const uint32_t func = state.RS(GFXRS_ALPHAFUNC);
        key.alphaFunc = uint8_t(func >= GFXCMP_LESS && func <= GFXCMP_ALWAYS ? func : GFXCMP_NEVER);
    }
    return key;
}

GfxFFFragmentKey GfxMakeFragmentKey(const GfxDeviceState& state)
{
    GfxFFFragmentKey key;
    key.specularAdd = state.RS(GFXRS_SPECULARENABLE) != 0;
    key.finish = GfxMakeFinishKey(state);
    for (uint32_t i = 0; i < GFX_FF_STAGES; ++i) {
        const uint32_t colorOp = state.TSS(i, GFXTSS_COLOROP);
        if (colorOp == GFXTOP_DISABLE || colorOp > GFXTOP_LERP)
            break;
        GfxFFStageKey& s = key.stages[i];
        s.colorOp = uint8_t(colorOp);
        s.colorArg[0] = uint8_t(state.TSS(i, GFXTSS_COLORARG0) & 0x3f);
        s.colorArg[1] = uint8_t(state.TSS(i, GFXTSS_COLORARG1) & 0x3f);
        s.colorArg[2] = uint8_t(state.TSS(i, GFXTSS_COLORARG2) & 0x3f);
        const uint32_t alphaOp = state.TSS(i, GFXTSS_ALPHAOP);
        s.alphaOp = uint8_t(alphaOp > GFXTOP_LERP ? GFXTOP_DISABLE : alphaOp);
        s.alphaArg[0] = uint8_t(state.TSS(i, GFXTSS_ALPHAARG0) & 0x3f);
        s.alphaArg[1] = uint8_t(state.TSS(i, GFXTSS_ALPHAARG1) & 0x3f);
        s.alphaArg[2] = uint8_t(state.TSS(i, GFXTSS_ALPHAARG2) & 0x3f);
        if (!state.textures[i]) {
            PassCurrentWithoutTexture(s.colorOp, s.colorArg);
            PassCurrentWithoutTexture(s.alphaOp, s.alphaArg);
        }
        // DOTPRODUCT3 on the colour writes its result to alpha as well,
        // whatever the alpha operation is.
        if (s.colorOp == GFXTOP_DOTPRODUCT3) {
            s.alphaOp = s.colorOp;
            std::copy(std::begin(s.colorArg), std::end(s.colorArg), std::begin(s.alphaArg));
        }
        s.texCoord = (state.TSS(i, GFXTSS_TEXCOORDINDEX) & 0xffff) == 1 ? 1 : 0;
        s.toTemp = (state.TSS(i, GFXTSS_RESULTARG) & GFXTA_SELECTMASK) == GFXTA_TEMP;
        if (UsesTexture(s) && state.textures[i])
            s.textureKind = state.textures[i]->GetType() == GFXRTYPE_CUBETEXTURE ? 2 : 1;
        key.stageCount = i + 1;
    }
    return key;
}

// ---------------------------------------------------------------------------
namespace {

// The fog factor of a vertex for the key's mode, through the helpers that
// d3d_fog (which callers' own stages use) picks from at run time.
void AppendFog(std::ostringstream& o, uint8_t mode)
{
    const char* factor = mode == GFXFOG_LINEAR ? "d3d_fog_linear"
                         : mode == GFXFOG_EXP  ? "d3d_fog_exp"
                         : mode == GFXFOG_EXP2 ? "d3d_fog_exp2"
                                               : nullptr;
    if (factor)
        o << "    v_fog = " << factor << "(abs(viewPosition.z));\n";
    else
        o << "    v_fog = 1.0;\n";
}

// One loop over the lights of one kind, uniforms first to first + count - 1:
// the kind's direction and attenuation, then what every lit light adds.
void AppendLightLoop(std::ostringstream& o, const GfxFFVertexKey& key, GfxLightType type, uint32_t first,
                     uint32_t count)
{
    if (count == 0)
        return;
    o << "    for (int i = " << first << "; i < " << first + count << "; ++i) {\n";
    std::string indent = "        ";
    int open = 0;
    if (type == GFXLIGHT_DIRECTIONAL) {
        o << indent << "vec3 L = d3d_LightDirection[i].xyz;\n" << indent << "float atten = 1.0;\n";
    } else {
        o << indent << "vec3 toLight = d3d_LightPosition[i].xyz - viewPosition.xyz;\n"
          << indent << "float d = length(toLight);\n"
          << indent << "if (!(d > d3d_LightAttenuation[i].w)) {\n";
        ++open;
        indent += "    ";
        o << indent << "vec3 L = d > 0.0 ? toLight / d : vec3(0.0);\n"
          << indent << "float denominator = d3d_LightAttenuation[i].x + d3d_LightAttenuation[i].y * d +\n"
          << indent << "                    d3d_LightAttenuation[i].z * d * d;\n"
          << indent << "float atten = denominator > 0.0 ? 1.0 / denominator : 1.0;\n";
        if (type == GFXLIGHT_SPOT) {
            o << indent << "float rho = dot(-L, -d3d_LightDirection[i].xyz);\n"
              << indent << "float cosTheta = d3d_LightAmbient[i].w, cosPhi = d3d_LightSpecular[i].w;\n"
              << indent << "if (!(rho <= cosPhi)) {\n";
            ++open;
            indent += "    ";
            o << indent << "if (rho < cosTheta)\n"
              << indent << "    atten *= pow(clamp((rho - cosPhi) / max(cosTheta - cosPhi, 1e-6), 0.0, 1.0),\n"
              << indent << "                 d3d_LightDirection[i].w);\n";
        }
    }
    o << indent << "ambient += atten * d3d_LightAmbient[i].rgb;\n"
      << indent << "float nDotL = dot(n, L);\n"
      << indent << "if (nDotL > 0.0) {\n"
      << indent << "    diffuse += atten * nDotL * d3d_LightDiffuse[i].rgb;\n";
    if (key.specular) {
        o << indent << "    vec3 toEye = "
          << (key.localViewer ? "normalize(-viewPosition.xyz)" : "vec3(0.0, 0.0, -1.0)") << ";\n"
          << indent << "    vec3 H = normalize(toEye + L);\n"
          << indent << "    float nDotH = max(dot(n, H), 0.0);\n"
          << indent << "    if (d3d_MaterialPower > 0.0)\n"
          << indent << "        specular += atten * pow(nDotH, d3d_MaterialPower) * d3d_LightSpecular[i].rgb;\n";
    }
    o << indent << "}\n";
    for (; open > 0; --open) {
        indent.resize(indent.size() - 4);
        o << indent << "}\n";
    }
    o << "    }\n";
}

}  // namespace

std::string GfxGenerateVertexShader(const GfxFFVertexKey& key)
{
    std::ostringstream o;
    o << "#version 330 core\n" << kBuiltins;
    for (uint32_t a = 0; a < GFXATTR_COUNT; ++a)
        o << "layout(location = " << a << ") in " << AttributeType(GfxAttribute(a)) << ' '
          << GfxAttributeName(GfxAttribute(a)) << ";\n";
    AppendVaryings(o, "out", "");
    o << kVertexHelpers;
    const uint32_t lights = uint32_t(key.directionalLights) + key.pointLights + key.spotLights;
    if (key.lighting) {
        o << "const int LIGHTS = " << std::max(lights, 1u) << ";\n"
          << "uniform mat3 d3d_NormalMatrix;\n"
             "uniform vec4 d3d_LightDiffuse[LIGHTS];\n"
             "uniform vec4 d3d_LightSpecular[LIGHTS];   // w: cos(phi / 2)\n"
             "uniform vec4 d3d_LightAmbient[LIGHTS];    // w: cos(theta / 2)\n"
             "uniform vec4 d3d_LightPosition[LIGHTS];   // view space; w: type\n"
             "uniform vec4 d3d_LightDirection[LIGHTS];  // view space, towards the light; w: falloff\n"
             "uniform vec4 d3d_LightAttenuation[LIGHTS];// a0, a1, a2, range\n"
             "uniform vec4 d3d_MaterialDiffuse;\n"
             "uniform vec4 d3d_MaterialAmbient;\n"
             "uniform vec4 d3d_MaterialSpecular;\n"
             "uniform vec4 d3d_MaterialEmissive;\n"
             "uniform float d3d_MaterialPower;\n";
    }
    o << "void main()\n{\n";
    o << "    vec4 vertexDiffuse = " << (key.hasDiffuse ? "a_diffuse" : "vec4(1.0)") << ";\n";
    o << "    vec4 vertexSpecular = " << (key.hasSpecular ? "a_specular" : "vec4(0.0)") << ";\n";
    if (key.pretransformed) {
        o << "    gl_Position = d3d_pretransformed(a_position);\n"
             "    v_fog = 1.0;\n"
             "    v_diffuse = vertexDiffuse;\n"
             "    v_specular = vertexSpecular;\n";
    } else {
        o << "    vec4 viewPosition = d3d_WorldView * vec4(a_position.xyz, 1.0);\n"
             "    gl_Position = d3d_position(d3d_Proj * viewPosition);\n";
        AppendFog(o, key.fogMode);
        if (key.lighting) {
            auto source = [](uint8_t s, const char* material) -> std::string {
                return s == GFXMCS_COLOR1 ? "vertexDiffuse" : s == GFXMCS_COLOR2 ? "vertexSpecular" : material;
            };
            o << "    vec4 md = " << source(key.diffuseSource, "d3d_MaterialDiffuse") << ";\n"
              << "    vec4 ma = " << source(key.ambientSource, "d3d_MaterialAmbient") << ";\n"
              << "    vec4 ms = " << source(key.specularSource, "d3d_MaterialSpecular") << ";\n"
              << "    vec4 me = " << source(key.emissiveSource, "d3d_MaterialEmissive") << ";\n";
            o << "    vec3 n = " << (key.hasNormal ? "d3d_NormalMatrix * a_normal" : "vec3(0.0)") << ";\n";
            if (key.normalizeNormals)
                o << "    if (dot(n, n) > 0.0) n = normalize(n);\n";
            o << "    vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);\n";
            AppendLightLoop(o, key, GFXLIGHT_DIRECTIONAL, 0, key.directionalLights);
            AppendLightLoop(o, key, GFXLIGHT_POINT, key.directionalLights, key.pointLights);
            AppendLightLoop(o, key, GFXLIGHT_SPOT, uint32_t(key.directionalLights) + key.pointLights,
                            key.spotLights);
            o << "    v_diffuse = clamp(vec4(me.rgb + ma.rgb * (d3d_Ambient.rgb + ambient) + md.rgb * diffuse, md.a),"
                 " 0.0, 1.0);\n";
            if (key.specular)
                o << "    v_specular = clamp(vec4(ms.rgb * specular, ms.a), 0.0, 1.0);\n";
            else
                o << "    v_specular = vec4(0.0);\n";
        } else {
            o << "    v_diffuse = vertexDiffuse;\n"
                 "    v_specular = vertexSpecular;\n";
        }
    }
    o << "    v_tex0 = a_tex0;\n"
         "    v_tex1 = a_tex1;\n"
         "}\n";
    return o.str();
}

std::string GfxGenerateFragmentShader(const GfxFFFragmentKey& key)
{
    std::ostringstream o;
    o << "#version 330 core\n" << kBuiltins;
    AppendVaryings(o, "in", "");
    for (uint32_t i = 0; i < key.stageCount; ++i) {
        const uint8_t kind = key.stages[i].textureKind;
        if (kind == 1)
            o << "uniform sampler2D " << kGfxSamplerUniforms[i] << ";\n";
        else if (kind == 2)
            o << "uniform samplerCube " << kGfxSamplerUniforms[i] << ";\n";
    }
    o << kFragmentHelpers << FinishFunction(key.finish);
    o << "out vec4 d3d_FragColor;\n"
         "void main()\n{\n"
         "    vec4 diffuse = v_diffuse;\n"
         "    vec4 specular = v_specular;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n";
    for (uint32_t i = 0; i < key.stageCount; ++i) {
        const GfxFFStageKey& s = key.stages[i];
        const std::string tex = "tex" + std::to_string(i);
        const char* coord = s.texCoord == 1 ? "v_tex1" : "v_tex0";
        if (s.textureKind == 1)
            o << "    vec4 " << tex << " = texture(" << kGfxSamplerUniforms[i] << ", " << coord << ");\n";
        else if (s.textureKind == 2)
            o << "    vec4 " << tex << " = texture(" << kGfxSamplerUniforms[i] << ", vec3(" << coord
              << " * 2.0 - 1.0, 1.0));\n";
        else
            o << "    vec4 " << tex << " = vec4(1.0);\n";
        o << "    {\n";
        for (int a = 0; a < 3; ++a)
            o << "        vec4 c" << a << " = " << ArgExpr(s.colorArg[a], i) << ";\n";
        for (int a = 0; a < 3; ++a)
            o << "        vec4 l" << a << " = " << ArgExpr(s.alphaArg[a], i) << ";\n";
        // The colour expression reads a0..a2 as the colour arguments, the alpha one as the alpha arguments.
        o << "        vec3 rgb;\n        float alpha;\n";
        o << "        { vec4 a0 = c0, a1 = c1, a2 = c2; rgb = clamp(" << OpExpr(s.colorOp, ".rgb", i, false)
          << ", 0.0, 1.0); }\n";
        if (s.alphaOp == GFXTOP_DISABLE)
            o << "        alpha = current.a;\n";
        else
            o << "        { vec4 a0 = l0, a1 = l1, a2 = l2; alpha = clamp(" << OpExpr(s.alphaOp, ".a", i, true)
              << ", 0.0, 1.0); }\n";
        o << "        " << (s.toTemp ? "temp" : "current") << " = vec4(rgb, alpha);\n";
        o << "    }\n";
    }
    if (key.specularAdd)
        o << "    current.rgb += specular.rgb;\n";
    o << "    d3d_FragColor = d3d_apply_finish(current, v_fog);\n"
         "}\n";
    return o.str();
}

std::string GfxWrapVertexStage(const std::string& source)
{
    std::ostringstream o;
    o << "#version 330 core\n" << kBuiltins;
    for (uint32_t a = 0; a < GFXATTR_COUNT; ++a) {
        const char* name = GfxAttributeName(GfxAttribute(a));
        if (!Declares(source, name))
            o << "layout(location = " << a << ") in " << AttributeType(GfxAttribute(a)) << ' ' << name << ";\n";
    }
    AppendVaryings(o, "out", source);
    o << kVertexHelpers << "#line 1\n" << WithoutVersion(source) << '\n';
    return o.str();
}

std::string GfxWrapFragmentStage(const std::string& source, const GfxFFFinishKey& finish)
{
    std::ostringstream o;
    o << "#version 330 core\n" << kBuiltins;
    AppendVaryings(o, "in", source);
    o << kFragmentHelpers << FinishFunction(finish) << "#define d3d_finish(c) d3d_apply_finish((c), v_fog)\n"
      << "#line 1\n" << WithoutVersion(source) << '\n';
    return o.str();
}

// ---------------------------------------------------------------------------
namespace {

// The source for key, generated the first time the key is asked for.
template <class Key>
const std::string& CachedShader(std::map<std::string, std::string>& cache, const Key& key,
                                std::string (*generate)(const Key&), std::string* encodedKey)
{
    std::string k = key.Encode();
    auto it = cache.find(k);
    if (it == cache.end())
        it = cache.emplace(k, generate(key)).first;
    if (encodedKey)
        *encodedKey = std::move(k);
    return it->second;
}

}  // namespace

const std::string& GfxFixedFunctionCache::VertexShader(const GfxFFVertexKey& key, std::string* encodedKey)
{
    return CachedShader(m_vertex, key, GfxGenerateVertexShader, encodedKey);
}

const std::string& GfxFixedFunctionCache::FragmentShader(const GfxFFFragmentKey& key, std::string* encodedKey)
{
    return CachedShader(m_fragment, key, GfxGenerateFragmentShader, encodedKey);
}
