#include "platform/gfx/GLDevice.h"

#include "platform/gfx/PresentRect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "platform/gfx/FixedFunction.h"
#include "platform/gfx/GLContext.h"
#include "platform/window/Window.h"
#include "platform/gfx/image/GfxReport.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

namespace {

// Texture unit used for uploads, so the draw bindings stay as they are.
constexpr GLuint kUploadUnit = GFX_STAGE_COUNT;

// The clip planes a draw can use: D3D9's six user planes.
constexpr uint32_t kClipDistances = 6;
constexpr uint32_t kClipDistanceMask = (1u << kClipDistances) - 1u;

struct GLFormat {
    GLenum internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_BYTE;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool compressed = false;
};

bool FormatHasAlpha(GfxFormat f)
{
    switch (f) {
    case GFXFMT_X8R8G8B8:
    case GFXFMT_X8B8G8R8:
    case GFXFMT_R5G6B5:
    case GFXFMT_X1R5G5B5:
    case GFXFMT_X4R4G4B4:
    case GFXFMT_R8G8B8:
    case GFXFMT_L8:
        return false;
    default:
        return true;
    }
}

GLFormat TextureFormat(GfxFormat f, bool renderTarget)
{
    GLFormat g;
    if (renderTarget) {
        // Every colour target is RGBA8; formats without alpha read it as one.
        if (!FormatHasAlpha(f))
            g.swizzle[3] = GL_ONE;
        return g;
    }
    switch (f) {
    case GFXFMT_X8R8G8B8: g.swizzle[3] = GL_ONE; break;
    case GFXFMT_A8B8G8R8: g.format = GL_RGBA; break;
    case GFXFMT_X8B8G8R8: g.format = GL_RGBA; g.swizzle[3] = GL_ONE; break;
    case GFXFMT_R5G6B5: g.internal = GL_RGB8; g.format = GL_RGB; g.type = GL_UNSIGNED_SHORT_5_6_5; break;
    case GFXFMT_X1R5G5B5: g.type = GL_UNSIGNED_SHORT_1_5_5_5_REV; g.swizzle[3] = GL_ONE; break;
    case GFXFMT_A1R5G5B5: g.type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case GFXFMT_A4R4G4B4: g.type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case GFXFMT_X4R4G4B4: g.type = GL_UNSIGNED_SHORT_4_4_4_4_REV; g.swizzle[3] = GL_ONE; break;
    case GFXFMT_A8:
        g.internal = GL_R8; g.format = GL_RED;
        g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_ZERO; g.swizzle[3] = GL_RED;
        break;
    case GFXFMT_L8:
        g.internal = GL_R8; g.format = GL_RED;
        g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED; g.swizzle[3] = GL_ONE;
        break;
    case GFXFMT_A8L8:
        g.internal = GL_RG8; g.format = GL_RG;
        g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED; g.swizzle[3] = GL_GREEN;
        break;
    case GFXFMT_DXT1: g.internal = 0x83F1; g.compressed = true; break;  // COMPRESSED_RGBA_S3TC_DXT1
    case GFXFMT_DXT3: g.internal = 0x83F2; g.compressed = true; break;
    case GFXFMT_DXT5: g.internal = 0x83F3; g.compressed = true; break;
    default: break;
    }
    return g;
}

void DepthFormat(GfxFormat f, GLenum& internal, GLenum& format, GLenum& type, GLenum& attachment, int& bits)
{
    switch (f) {
    case GFXFMT_D24S8:
        internal = GL_DEPTH24_STENCIL8; format = GL_DEPTH_STENCIL; type = GL_UNSIGNED_INT_24_8;
        attachment = GL_DEPTH_STENCIL_ATTACHMENT; bits = 24;
        return;
    case GFXFMT_D24X8:
        internal = GL_DEPTH_COMPONENT24; bits = 24; break;
    case GFXFMT_D32:
        internal = GL_DEPTH_COMPONENT32; bits = 32; break;
    default:
        internal = GL_DEPTH_COMPONENT16; bits = 16; break;
    }
    format = GL_DEPTH_COMPONENT;
    type = GL_UNSIGNED_INT;
    attachment = GL_DEPTH_ATTACHMENT;
}

GLenum BlendFactor(uint32_t b)
{
    switch (b) {
    case GFXBLEND_ZERO: return GL_ZERO;
    case GFXBLEND_ONE: return GL_ONE;
    case GFXBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case GFXBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GFXBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case GFXBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GFXBLEND_DESTALPHA: return GL_DST_ALPHA;
    case GFXBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GFXBLEND_DESTCOLOR: return GL_DST_COLOR;
    case GFXBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case GFXBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case GFXBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case GFXBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t op)
{
    switch (op) {
    case GFXBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case GFXBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case GFXBLENDOP_MIN: return GL_MIN;
    case GFXBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum CompareFunc(uint32_t f)
{
    switch (f) {
    case GFXCMP_NEVER: return GL_NEVER;
    case GFXCMP_LESS: return GL_LESS;
    case GFXCMP_EQUAL: return GL_EQUAL;
    case GFXCMP_LESSEQUAL: return GL_LEQUAL;
    case GFXCMP_GREATER: return GL_GREATER;
    case GFXCMP_NOTEQUAL: return GL_NOTEQUAL;
    case GFXCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum StencilOp(uint32_t op)
{
    switch (op) {
    case GFXSTENCILOP_ZERO: return GL_ZERO;
    case GFXSTENCILOP_REPLACE: return GL_REPLACE;
    case GFXSTENCILOP_INCRSAT: return GL_INCR;
    case GFXSTENCILOP_DECRSAT: return GL_DECR;
    case GFXSTENCILOP_INVERT: return GL_INVERT;
    case GFXSTENCILOP_INCR: return GL_INCR_WRAP;
    case GFXSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum AddressMode(uint32_t a)
{
    switch (a) {
    case GFXTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case GFXTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case GFXTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case GFXTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

GLenum PrimitiveMode(GfxPrimitiveType t)
{
    switch (t) {
    case GFXPT_POINTLIST: return GL_POINTS;
    case GFXPT_LINELIST: return GL_LINES;
    case GFXPT_LINESTRIP: return GL_LINE_STRIP;
    case GFXPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case GFXPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

void ColorFloats(GfxColor c, float out[4])
{
    out[0] = float((c >> 16) & 0xff) / 255.0f;
    out[1] = float((c >> 8) & 0xff) / 255.0f;
    out[2] = float(c & 0xff) / 255.0f;
    out[3] = float((c >> 24) & 0xff) / 255.0f;
}

// ---------------------------------------------------------------------------
// Backend objects attached to resources.
// One GL object name, deleted only if its context can still be made current.
class GLObject : public GfxBackendObject
{
public:
    ~GLObject() override
    {
        if (m_context->MakeCurrent())
            m_deleteName(name);
    }
    GLuint name = 0;

protected:
    using DeleteName = void (*)(GLuint);
    GLObject(GfxGLContext* context, DeleteName deleteName) : m_context(context), m_deleteName(deleteName) {}

private:
    GfxGLContext* m_context;
    DeleteName m_deleteName;
};

class GLBuffer : public GLObject
{
public:
    explicit GLBuffer(GfxGLContext* context) : GLObject(context, [](GLuint n) { glDeleteBuffers(1, &n); })
    {
        glGenBuffers(1, &name);
    }
    // The frame (the device's present count plus one) of the last draw that
    // read the buffer; 0 before the first.
    uint64_t lastFrame = 0;
};

class GLTexture : public GLObject
{
public:
    explicit GLTexture(GfxGLContext* context) : GLObject(context, [](GLuint n) { glDeleteTextures(1, &n); })
    {
        glGenTextures(1, &name);
    }
    GLenum target = GL_TEXTURE_2D;
    bool allocated = false;
    int depthBits = 0;
    GLenum depthAttachment = GL_DEPTH_ATTACHMENT;
};

}  // namespace

// ---------------------------------------------------------------------------
// Built-in uniforms, in one block of plain values so a program uploads only
// when they changed since it last drew.
namespace {

enum Builtin {
    kWorld, kView, kProj, kWorldView, kViewProj, kWorldViewProj, kNormalMatrix, kAmbient, kFogColor, kFogParams,
    kViewportSize, kViewportOrigin, kTextureFactor, kAlphaTest, kMaterialDiffuse, kMaterialAmbient,
    kMaterialSpecular, kMaterialEmissive, kMaterialPower, kLightCount, kLightDiffuse, kLightSpecular, kLightAmbient,
    kLightPosition, kLightDirection, kLightAttenuation, kBuiltinCount
};

const char* const kBuiltinNames[kBuiltinCount] = {
    "d3d_World", "d3d_View", "d3d_Proj", "d3d_WorldView", "d3d_ViewProj", "d3d_WorldViewProj", "d3d_NormalMatrix",
    "d3d_Ambient", "d3d_FogColor", "d3d_FogParams", "d3d_ViewportSize", "d3d_ViewportOrigin", "d3d_TextureFactor",
    "d3d_AlphaTest", "d3d_MaterialDiffuse", "d3d_MaterialAmbient", "d3d_MaterialSpecular", "d3d_MaterialEmissive",
    "d3d_MaterialPower", "d3d_LightCount", "d3d_LightDiffuse", "d3d_LightSpecular", "d3d_LightAmbient",
    "d3d_LightPosition", "d3d_LightDirection", "d3d_LightAttenuation",
};

constexpr int kLights = int(GFX_MAX_ACTIVE_LIGHTS);

struct BuiltinValues {
    float world[16], view[16], proj[16], worldView[16], viewProj[16], worldViewProj[16];
    float normalMatrix[9];
    float ambient[4], fogColor[4], fogParams[4], viewportSize[4], viewportOrigin[4], textureFactor[4], alphaTest[4];
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
    float materialPower;
    int32_t lightCount;
    float lightDiffuse[kLights][4], lightSpecular[kLights][4], lightAmbient[kLights][4];
    float lightPosition[kLights][4], lightDirection[kLights][4], lightAttenuation[kLights][4];
};

struct UniformSlot {
    GLint location = -1;
    GLenum type = GL_FLOAT;
    GLint size = 1;
};

struct LinkedProgram {
    GLuint program = 0;
    GLint builtin[kBuiltinCount] = {};
    std::map<std::string, UniformSlot> uniforms;  // by base name
    BuiltinValues last{};
    bool uploaded = false;
    uint64_t userVersion = 0;

    ~LinkedProgram()
    {
        if (program)
            glDeleteProgram(program);
    }
};

class GLProgramStages : public GfxBackendObject
{
public:
    explicit GLProgramStages(GfxGLContext* context) : m_context(context) {}
    ~GLProgramStages() override
    {
        if (!m_context->MakeCurrent())
            return;
        variants.clear();
        if (vertex)
            glDeleteShader(vertex);
        for (auto& [key, shader] : fragments)
            glDeleteShader(shader);
    }
    GLuint vertex = 0;
    // The fragment stage compiled once per finish key it is drawn with; the
    // first is compiled when the program is made (it reports the errors).
    std::map<std::string, GLuint> fragments;
    std::map<std::string, std::unique_ptr<LinkedProgram>> variants;

private:
    GfxGLContext* m_context;
};

void CopyMatrix(const MATRIX& m, float out[16]) { std::memcpy(out, &m.m[0][0], 16 * sizeof(float)); }

// Inverse of the upper 3x3 of m (row-major); identity when singular.
void Inverse3(const MATRIX& m, float out[9])
{
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-30f) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, identity, sizeof identity);
        return;
    }
    const float r = 1.0f / det;
    out[0] = A * r;
    out[1] = -(b * i - c * h) * r;
    out[2] = (b * f - c * e) * r;
    out[3] = B * r;
    out[4] = (a * i - c * g) * r;
    out[5] = -(a * f - c * d) * r;
    out[6] = C * r;
    out[7] = -(a * h - b * g) * r;
    out[8] = (a * e - b * d) * r;
}

VECTOR3 TransformPoint(const VECTOR3& p, const MATRIX& m)
{
    return VECTOR3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                   p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

VECTOR3 TransformNormal(const VECTOR3& v, const MATRIX& m)
{
    return VECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                   v.x * m._13 + v.y * m._23 + v.z * m._33);
}

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.c_str();
}

GLuint CompileShader(GLenum stage, const std::string& source, std::string* errors)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (errors)
            *errors += (stage == GL_VERTEX_SHADER ? "vertex program: " : "fragment program: ") + ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

std::unique_ptr<LinkedProgram> LinkProgram(GLuint vertex, GLuint fragment, std::string* errors)
{
    auto linked = std::make_unique<LinkedProgram>();
    linked->program = glCreateProgram();
    glAttachShader(linked->program, vertex);
    glAttachShader(linked->program, fragment);
    for (uint32_t a = 0; a < GFXATTR_COUNT; ++a)
        glBindAttribLocation(linked->program, a, GfxAttributeName(GfxAttribute(a)));
    glLinkProgram(linked->program);
    GLint ok = GL_FALSE;
    glGetProgramiv(linked->program, GL_LINK_STATUS, &ok);
    glDetachShader(linked->program, vertex);
    glDetachShader(linked->program, fragment);
    if (!ok) {
        if (errors)
            *errors += "link: " + ProgramLog(linked->program);
        return nullptr;
    }
    for (int b = 0; b < kBuiltinCount; ++b)
        linked->builtin[b] = glGetUniformLocation(linked->program, kBuiltinNames[b]);
    GLint count = 0;
    glGetProgramiv(linked->program, GL_ACTIVE_UNIFORMS, &count);
    glUseProgram(linked->program);
    for (GLint u = 0; u < count; ++u) {
        char name[256];
        GLsizei length = 0;
        UniformSlot slot;
        glGetActiveUniform(linked->program, GLuint(u), sizeof name, &length, &slot.size, &slot.type, name);
        std::string base(name, size_t(length));
        if (auto bracket = base.find('['); bracket != std::string::npos)
            base.resize(bracket);
        slot.location = glGetUniformLocation(linked->program, base.c_str());
        if (slot.location < 0)
            continue;
        linked->uniforms[base] = slot;
    }
    // The generated stages sample their stage's unit.
    for (uint32_t s = 0; s < GFX_FF_STAGES; ++s) {
        const GLint location = glGetUniformLocation(linked->program, kGfxSamplerUniforms[s]);
        if (location >= 0)
            glUniform1i(location, GLint(s));
    }
    return linked;
}

}  // namespace

// ---------------------------------------------------------------------------
// Last values set through the cache; an invalid cache sets everything again.
struct GLStateCache {
    bool valid = false;
    GLuint program = 0;
    GLint viewport[4] = {};
    float depthRange[2] = {};
    bool scissorTest = false;
    GLint scissor[4] = {};
    bool blend = false;
    GLenum blendFunc[4] = {};
    GLenum blendEquation[2] = {};
    float blendColor[4] = {};
    bool depthTest = false;
    GLenum depthFunc = 0;
    GLboolean depthMask = GL_TRUE;
    bool polygonOffset = false;
    float offset[2] = {};
    bool cull = false;
    GLenum cullFace = 0;
    GLboolean colorMask[4] = {};
    GLenum polygonMode = 0;
    uint32_t clipDistances = 0;
    GLuint arrayBuffer = 0, elementBuffer = 0;
    // Vertex attributes as last pointed: buffer, format, stride, offset.
    bool attributesValid = false;
    GLuint attributeBuffer = 0;
    uint32_t attributeFvf = 0, attributeStride = 0;
    uintptr_t attributeBase = 0;
    GLuint textures[GFX_STAGE_COUNT] = {};
    GLenum textureTargets[GFX_STAGE_COUNT] = {};

    void Invalidate() { *this = GLStateCache(); }
    // True when the value differs (or the cache is invalid), storing it.
    template <class T> bool Change(T& cached, const T& value)
    {
        if (valid && cached == value)
            return false;
        cached = value;
        return true;
    }
    template <class T, size_t N> bool Change(T (&cached)[N], const T (&value)[N])
    {
        if (valid && std::equal(cached, cached + N, value))
            return false;
        std::copy(value, value + N, cached);
        return true;
    }
    void Enable(GLenum capability, bool& cached, bool on)
    {
        if (Change(cached, on)) {
            if (on)
                glEnable(capability);
            else
                glDisable(capability);
        }
    }
    void BindBuffer(GLenum target, GLuint name)
    {
        GLuint& cached = target == GL_ARRAY_BUFFER ? arrayBuffer : elementBuffer;
        if (Change(cached, name))
            glBindBuffer(target, name);
    }
};

struct GfxGLState {
    GLuint vao = 0;
    GLuint userVertices = 0;
    GLuint drawFbo = 0;
    GLuint readFbo = 0;
    GLuint blitFbo = 0;
    GLuint samplers[GFX_STAGE_COUNT] = {};
    uint32_t samplerApplied[GFX_STAGE_COUNT][GFX_SAMPLERSTATE_COUNT] = {};
    bool samplerValid[GFX_STAGE_COUNT] = {};
    bool anisotropy = false;
    bool s3tc = false;
    float maxAnisotropy = 1.0f;

    GfxFixedFunctionCache sources;
    std::map<std::string, GLuint> vertexShaders;    // by fixed-function key
    std::map<std::string, GLuint> fragmentShaders;
    std::map<std::string, std::unique_ptr<LinkedProgram>> programs;

    // What the draw framebuffer has attached.
    GLuint colorTexture = 0, depthTexture = 0;
    GLenum colorTarget = 0, depthTarget = 0;
    GLint colorLevel = -1, depthLevel = -1;
    bool attachmentsValid = false;

    // The GL state draws last set, so that a draw issues only the calls that
    // change something. Clears, presents, blits and readbacks set state of
    // their own and forget this.
    GLStateCache cache;

    // The programs that draw a scaled StretchRect (made on first use; 0 when
    // they cannot be made, and the blit does it) and their sampler: one
    // filtered read per pixel, and for a shrink to half or less four, spread
    // over the source texels the pixel covers (down to a quarter, each of
    // them weighs alike), so that a small bright spot is not skipped.
    GLuint stretchProgram = 0;
    GLuint shrinkProgram = 0;
    GLint shrinkSpread = -1;
    GLuint stretchSampler = 0;
    GLuint stretchVao = 0;  // reads no attributes
    bool stretchTried = false;

    // Frames are counted by Present; each present leaves a fence, so that a
    // discarded buffer whose last draws are done can be written in place
    // instead of being given fresh (zeroed) storage.
    uint64_t frame = 1;
    uint64_t finishedFrame = 0;
    std::deque<std::pair<uint64_t, GLsync>> frameFences;

    bool IsFrameFinished(uint64_t which)
    {
        while (!frameFences.empty() && which > finishedFrame) {
            const GLenum status = glClientWaitSync(frameFences.front().second, 0, 0);
            if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED)
                break;
            finishedFrame = frameFences.front().first;
            glDeleteSync(frameFences.front().second);
            frameFences.pop_front();
        }
        return which <= finishedFrame;
    }
    void EndFrame()
    {
        // A few frames in flight at most: older fences are waited out.
        if (frameFences.size() >= 8) {
            glClientWaitSync(frameFences.front().second, GL_SYNC_FLUSH_COMMANDS_BIT, ~GLuint64(0));
            finishedFrame = frameFences.front().first;
            glDeleteSync(frameFences.front().second);
            frameFences.pop_front();
        }
        frameFences.emplace_back(frame, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        ++frame;
    }

    ~GfxGLState()
    {
        programs.clear();
        for (auto& [key, shader] : vertexShaders)
            glDeleteShader(shader);
        for (auto& [key, shader] : fragmentShaders)
            glDeleteShader(shader);
        glDeleteSamplers(GFX_STAGE_COUNT, samplers);
        if (stretchProgram)
            glDeleteProgram(stretchProgram);
        if (shrinkProgram)
            glDeleteProgram(shrinkProgram);
        if (stretchSampler)
            glDeleteSamplers(1, &stretchSampler);
        if (stretchVao)
            glDeleteVertexArrays(1, &stretchVao);
        glDeleteFramebuffers(1, &drawFbo);
        glDeleteFramebuffers(1, &readFbo);
        glDeleteFramebuffers(1, &blitFbo);
        glDeleteBuffers(1, &userVertices);
        glDeleteVertexArrays(1, &vao);
        for (auto& [frameNumber, fence] : frameFences)
            glDeleteSync(fence);
    }
};

namespace {

// Where a surface's pixels live in GL.
struct SurfaceBinding {
    GLuint texture = 0;
    GLenum target = GL_TEXTURE_2D;
    GLint level = 0;
    bool depth = false;
    bool hasAlpha = true;
    int depthBits = 0;
    bool stencil = false;  // the depth surface has stencil bits
    GLenum depthAttachment = GL_DEPTH_ATTACHMENT;
    uint32_t width = 0, height = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers that need the device's members, kept out of the header.
class GfxGLDeviceImpl
{
public:
    static GLTexture* EnsureTexture(GfxGLDevice& d, GfxBaseTexture* texture);
    static bool ResolveSurface(GfxGLDevice& d, GfxSurface* surface, SurfaceBinding& out);
    static GLuint EnsureBuffer(GfxGLDevice& d, GfxBuffer* buffer, GLenum target);
    static bool BindTargets(GfxGLDevice& d, SurfaceBinding* colorOut);
    static void ApplySampler(GfxGLDevice& d, uint32_t unit);
    static LinkedProgram* SelectProgram(GfxGLDevice& d, std::string* errors);
    // The program's fragment stage for the finish key of the state.
    static GLuint UserFragmentShader(GfxGLDevice& d, const GfxProgram& program, std::string* errors);
    static void UploadBuiltins(GfxGLDevice& d, LinkedProgram& p);
    static void UploadUserUniforms(LinkedProgram& p, const GfxProgram& program);
    static void SetupAttributes(uint32_t fvf, uint32_t stride, uintptr_t base);
    // SetupAttributes unless the attributes point there already.
    static void PointAttributes(GfxGLDevice& d, GLuint buffer, uint32_t fvf, uint32_t stride, uintptr_t base);
    static GLuint FixedShader(GfxGLDevice& d, bool vertex, std::string* errors);
    // Draws the whole of a 2D source scaled into the dest rect through the
    // linear filter; false when it cannot (the caller blits instead).
    static bool StretchByQuad(GfxGLDevice& d, const SurfaceBinding& from, const SurfaceBinding& to,
                              const GfxRect& destRect);
};

GLTexture* GfxGLDeviceImpl::EnsureTexture(GfxGLDevice& d, GfxBaseTexture* texture)
{
    auto* backend = static_cast<GLTexture*>(texture->GetBackend());
    if (!backend) {
        backend = new GLTexture(d.m_context.get());
        backend->target = texture->GetType() == GFXRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        texture->SetBackend(std::unique_ptr<GfxBackendObject>(backend));
    }
    if (backend->allocated && !texture->IsDirty())
        return backend;

    const bool target = texture->IsRenderTarget();
    const GLFormat format = TextureFormat(texture->GetFormat(), target);
    glActiveTexture(GL_TEXTURE0 + kUploadUnit);
    glBindTexture(backend->target, backend->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t face = 0; face < texture->GetFaceCount(); ++face) {
        const GLenum faceTarget =
            backend->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
            const GfxBaseTexture::Level* l = texture->GetLevel(face, level);
            if (backend->allocated && !l->dirty)
                continue;
            const void* pixels = l->data.empty() ? nullptr : l->data.data();
            if (format.compressed) {
                if (pixels)
                    glCompressedTexImage2D(faceTarget, GLint(level), format.internal, GLsizei(l->width),
                                           GLsizei(l->height), 0, GLsizei(l->data.size()), pixels);
            } else {
                glTexImage2D(faceTarget, GLint(level), GLint(format.internal), GLsizei(l->width), GLsizei(l->height),
                             0, format.format, format.type, pixels);
            }
        }
    }
    if (!backend->allocated) {
        glTexParameteri(backend->target, GL_TEXTURE_MAX_LEVEL, GLint(texture->GetLevelCount() - 1));
        glTexParameteriv(backend->target, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    }
    glTexParameteri(backend->target, GL_TEXTURE_BASE_LEVEL,
                    GLint(std::min(texture->GetLOD(), texture->GetLevelCount() - 1)));
    backend->allocated = true;
    texture->ClearDirty();
    return backend;
}

bool GfxGLDeviceImpl::ResolveSurface(GfxGLDevice& d, GfxSurface* surface, SurfaceBinding& out)
{
    if (!surface)
        return false;
    const GfxSurfaceDesc& desc = surface->Desc();
    out.width = desc.Width;
    out.height = desc.Height;
    out.depth = GfxFormatIsDepth(desc.Format);
    out.hasAlpha = FormatHasAlpha(desc.Format);
    if (surface->GetKind() == GfxSurface::Kind::TextureLevel) {
        GfxBaseTexture* container = surface->GetContainer();
        GLTexture* t = EnsureTexture(d, container);
        out.texture = t->name;
        out.target = t->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface->GetFace()
                                                       : GL_TEXTURE_2D;
        out.level = GLint(surface->GetLevelIndex());
        return true;
    }
    auto* backend = static_cast<GLTexture*>(surface->GetBackend());
    if (!backend) {
        backend = new GLTexture(d.m_context.get());
        surface->SetBackend(std::unique_ptr<GfxBackendObject>(backend));
        glActiveTexture(GL_TEXTURE0 + kUploadUnit);
        glBindTexture(GL_TEXTURE_2D, backend->name);
        if (out.depth) {
            GLenum internal, format, type;
            DepthFormat(desc.Format, internal, format, type, backend->depthAttachment, backend->depthBits);
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), GLsizei(desc.Width), GLsizei(desc.Height), 0, format,
                         type, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(desc.Width), GLsizei(desc.Height), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, nullptr);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        backend->allocated = true;
    }
    out.texture = backend->name;
    out.target = GL_TEXTURE_2D;
    out.level = 0;
    out.depthBits = backend->depthBits;
    out.depthAttachment = backend->depthAttachment;
    return true;
}

GLuint GfxGLDeviceImpl::EnsureBuffer(GfxGLDevice& d, GfxBuffer* buffer, GLenum target)
{
    auto* backend = static_cast<GLBuffer*>(buffer->GetBackend());
    uint32_t begin = 0, end = 0;
    bool discarded = false;
    const bool dirty = buffer->TakeDirtyRange(begin, end, discarded);
    const GLenum usage = (buffer->GetUsage() & GFXUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    GLStateCache& cache = d.m_gl->cache;
    if (!backend) {
        backend = new GLBuffer(d.m_context.get());
        buffer->SetBackend(std::unique_ptr<GfxBackendObject>(backend));
        cache.BindBuffer(target, backend->name);
        glBufferData(target, GLsizeiptr(buffer->GetLength()), buffer->GetData(), usage);
        return backend->name;
    }
    cache.BindBuffer(target, backend->name);
    if (dirty) {
        // A discard orphans the storage when draws not yet finished may
        // still read it; either way only the written range is uploaded, and
        // the device draws only from the range that is defined.
        if (discarded && backend->lastFrame != 0 && !d.m_gl->IsFrameFinished(backend->lastFrame))
            glBufferData(target, GLsizeiptr(buffer->GetLength()), nullptr, usage);
        if (end > begin)
            glBufferSubData(target, GLintptr(begin), GLsizeiptr(end - begin), buffer->GetData() + begin);
    }
    backend->lastFrame = d.m_gl->frame;
    return backend->name;
}

void GfxGLDeviceImpl::PointAttributes(GfxGLDevice& d, GLuint buffer, uint32_t fvf, uint32_t stride, uintptr_t base)
{
    GLStateCache& c = d.m_gl->cache;
    if (c.attributesValid && c.attributeBuffer == buffer && c.attributeFvf == fvf && c.attributeStride == stride &&
        c.attributeBase == base)
        return;
    SetupAttributes(fvf, stride, base);
    c.attributesValid = true;
    c.attributeBuffer = buffer;
    c.attributeFvf = fvf;
    c.attributeStride = stride;
    c.attributeBase = base;
}

bool GfxGLDeviceImpl::BindTargets(GfxGLDevice& d, SurfaceBinding* colorOut)
{
    GfxGLState& gl = *d.m_gl;
    SurfaceBinding color, depth;
    if (!ResolveSurface(d, d.m_state.renderTarget, color))
        return false;
    bool haveDepth = ResolveSurface(d, d.m_state.depthStencil, depth);
    // A depth surface smaller than the target is not used.
    if (haveDepth && (depth.width < color.width || depth.height < color.height))
        haveDepth = false;
    glBindFramebuffer(GL_FRAMEBUFFER, gl.drawFbo);
    const GLuint depthTexture = haveDepth ? depth.texture : 0;
    if (!gl.attachmentsValid || gl.colorTexture != color.texture || gl.colorTarget != color.target ||
        gl.colorLevel != color.level || gl.depthTexture != depthTexture ||
        (haveDepth && gl.depthTarget != depth.depthAttachment)) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color.target, color.texture, color.level);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        if (haveDepth)
            glFramebufferTexture2D(GL_FRAMEBUFFER, depth.depthAttachment, GL_TEXTURE_2D, depth.texture, 0);
        gl.colorTexture = color.texture;
        gl.colorTarget = color.target;
        gl.colorLevel = color.level;
        gl.depthTexture = depthTexture;
        gl.depthTarget = haveDepth ? depth.depthAttachment : 0;
        gl.attachmentsValid = true;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            gl.attachmentsValid = false;
            return false;
        }
    }
    if (colorOut) {
        *colorOut = color;
        colorOut->depthBits = haveDepth ? depth.depthBits : 0;
        colorOut->stencil = haveDepth && depth.depthAttachment == GL_DEPTH_STENCIL_ATTACHMENT;
    }
    return true;
}

void GfxGLDeviceImpl::ApplySampler(GfxGLDevice& d, uint32_t unit)
{
    GfxGLState& gl = *d.m_gl;
    const uint32_t* s = d.m_state.samplerStates[unit];
    if (gl.samplerValid[unit] && std::memcmp(gl.samplerApplied[unit], s, sizeof gl.samplerApplied[unit]) == 0)
        return;
    const GLuint sampler = gl.samplers[unit];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(s[GFXSAMP_ADDRESSU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(s[GFXSAMP_ADDRESSV])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(s[GFXSAMP_ADDRESSW])));
    float border[4];
    ColorFloats(s[GFXSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    const bool magLinear = s[GFXSAMP_MAGFILTER] >= GFXTEXF_LINEAR;
    const bool minLinear = s[GFXSAMP_MINFILTER] >= GFXTEXF_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLenum minFilter;
    switch (s[GFXSAMP_MIPFILTER]) {
    case GFXTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case GFXTEXF_LINEAR:
    case GFXTEXF_ANISOTROPIC: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, GfxBitsFloat(s[GFXSAMP_MIPMAPLODBIAS]));
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[GFXSAMP_MAXMIPLEVEL]));
    if (gl.anisotropy) {
        const bool aniso = s[GFXSAMP_MINFILTER] == GFXTEXF_ANISOTROPIC || s[GFXSAMP_MAGFILTER] == GFXTEXF_ANISOTROPIC;
        const float amount = aniso ? std::clamp(float(s[GFXSAMP_MAXANISOTROPY]), 1.0f, gl.maxAnisotropy) : 1.0f;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, amount);
    }
    std::memcpy(gl.samplerApplied[unit], s, sizeof gl.samplerApplied[unit]);
    gl.samplerValid[unit] = true;
}

GLuint GfxGLDeviceImpl::FixedShader(GfxGLDevice& d, bool vertex, std::string* errors)
{
    GfxGLState& gl = *d.m_gl;
    std::string key;
    const std::string& source = vertex ? gl.sources.VertexShader(GfxMakeVertexKey(d.m_state), &key)
                                       : gl.sources.FragmentShader(GfxMakeFragmentKey(d.m_state), &key);
    auto& shaders = vertex ? gl.vertexShaders : gl.fragmentShaders;
    auto it = shaders.find(key);
    if (it != shaders.end())
        return it->second;
    const GLuint shader = CompileShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, errors);
    if (!shader) {
        GfxReport(0, "Graphics device: generated %s shader failed:\n%s\n%s\n",
                     vertex ? "vertex" : "fragment", errors ? errors->c_str() : "", source.c_str());
        return 0;
    }
    shaders.emplace(key, shader);
    return shader;
}

GLuint GfxGLDeviceImpl::UserFragmentShader(GfxGLDevice& d, const GfxProgram& program, std::string* errors)
{
    auto* stages = static_cast<GLProgramStages*>(program.GetBackend());
    const GfxFFFinishKey finish = GfxMakeFinishKey(d.m_state);
    const std::string key = finish.Encode();
    auto it = stages->fragments.find(key);
    if (it != stages->fragments.end())
        return it->second;
    const GLuint shader =
        CompileShader(GL_FRAGMENT_SHADER, GfxWrapFragmentStage(program.GetFragmentSource(), finish), errors);
    if (shader)
        stages->fragments.emplace(key, shader);
    return shader;
}

LinkedProgram* GfxGLDeviceImpl::SelectProgram(GfxGLDevice& d, std::string* errors)
{
    GfxGLState& gl = *d.m_gl;
    GfxProgram* user = d.m_state.program;
    auto* stages = user ? static_cast<GLProgramStages*>(user->GetBackend()) : nullptr;
    const bool userVertex = stages && stages->vertex;
    const bool userFragment = stages && !stages->fragments.empty();
    const std::string vertexKey = userVertex ? "user" : GfxMakeVertexKey(d.m_state).Encode();
    const std::string fragmentKey =
        userFragment ? "user" + GfxMakeFinishKey(d.m_state).Encode() : GfxMakeFragmentKey(d.m_state).Encode();
    const std::string key = vertexKey + "|" + fragmentKey;
    auto& cache = stages ? stages->variants : gl.programs;
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    const GLuint vertex = userVertex ? stages->vertex : FixedShader(d, true, errors);
    const GLuint fragment = userFragment ? UserFragmentShader(d, *user, errors) : FixedShader(d, false, errors);
    if (!vertex || !fragment)
        return nullptr;
    std::unique_ptr<LinkedProgram> linked = LinkProgram(vertex, fragment, errors);
    // Linking made the new program current.
    gl.cache.program = 0;
    if (!linked)
        return nullptr;
    return cache.emplace(key, std::move(linked)).first->second.get();
}

void GfxGLDeviceImpl::UploadBuiltins(GfxGLDevice& d, LinkedProgram& p)
{
    const GfxDeviceState& s = d.m_state;
    BuiltinValues v{};
    const MATRIX worldView = s.world * s.view;
    const MATRIX viewProj = s.view * s.projection;
    CopyMatrix(s.world, v.world);
    CopyMatrix(s.view, v.view);
    CopyMatrix(s.projection, v.proj);
    CopyMatrix(worldView, v.worldView);
    CopyMatrix(viewProj, v.viewProj);
    CopyMatrix(worldView * s.projection, v.worldViewProj);
    Inverse3(worldView, v.normalMatrix);
    ColorFloats(s.RS(GFXRS_AMBIENT), v.ambient);
    ColorFloats(s.RS(GFXRS_FOGCOLOR), v.fogColor);
    v.fogParams[0] = s.RSFloat(GFXRS_FOGSTART);
    v.fogParams[1] = s.RSFloat(GFXRS_FOGEND);
    v.fogParams[2] = s.RSFloat(GFXRS_FOGDENSITY);
    v.fogParams[3] = float(GfxFogModeOf(s));
    const GfxViewport& vp = s.viewport;
    v.viewportSize[0] = float(vp.Width);
    v.viewportSize[1] = float(vp.Height);
    v.viewportSize[2] = vp.Width ? 1.0f / float(vp.Width) : 0.0f;
    v.viewportSize[3] = vp.Height ? 1.0f / float(vp.Height) : 0.0f;
    v.viewportOrigin[0] = float(vp.X);
    v.viewportOrigin[1] = float(vp.Y);
    ColorFloats(s.RS(GFXRS_TEXTUREFACTOR), v.textureFactor);
    v.alphaTest[0] = s.RS(GFXRS_ALPHATESTENABLE) ? float(s.RS(GFXRS_ALPHAFUNC)) : float(GFXCMP_ALWAYS);
    v.alphaTest[1] = float(s.RS(GFXRS_ALPHAREF) & 0xff);
    auto color = [](const COLORVALUE& c, float out[4]) {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    };
    color(s.material.Diffuse, v.materialDiffuse);
    color(s.material.Ambient, v.materialAmbient);
    color(s.material.Specular, v.materialSpecular);
    color(s.material.Emissive, v.materialEmissive);
    v.materialPower = s.material.Power;
    const std::vector<GfxLight> lights = GfxShaderLights(s);
    v.lightCount = int32_t(lights.size());
    for (size_t i = 0; i < lights.size(); ++i) {
        const GfxLight& l = lights[i];
        color(l.Diffuse, v.lightDiffuse[i]);
        color(l.Specular, v.lightSpecular[i]);
        color(l.Ambient, v.lightAmbient[i]);
        v.lightAmbient[i][3] = std::cos(l.Theta * 0.5f);
        v.lightSpecular[i][3] = std::cos(l.Phi * 0.5f);
        const VECTOR3 position = TransformPoint(l.Position, s.view);
        v.lightPosition[i][0] = position.x;
        v.lightPosition[i][1] = position.y;
        v.lightPosition[i][2] = position.z;
        v.lightPosition[i][3] = float(l.Type);
        VECTOR3 toLight = TransformNormal(VECTOR3(-l.Direction.x, -l.Direction.y, -l.Direction.z), s.view);
        const float length = std::sqrt(toLight.x * toLight.x + toLight.y * toLight.y + toLight.z * toLight.z);
        if (length > 0.0f)
            toLight = toLight * (1.0f / length);
        v.lightDirection[i][0] = toLight.x;
        v.lightDirection[i][1] = toLight.y;
        v.lightDirection[i][2] = toLight.z;
        v.lightDirection[i][3] = l.Falloff;
        v.lightAttenuation[i][0] = l.Attenuation0;
        v.lightAttenuation[i][1] = l.Attenuation1;
        v.lightAttenuation[i][2] = l.Attenuation2;
        v.lightAttenuation[i][3] = l.Type == GFXLIGHT_DIRECTIONAL ? 3.4e38f : l.Range;
    }
    if (p.uploaded && std::memcmp(&p.last, &v, sizeof v) == 0)
        return;
    const GLint* at = p.builtin;
    auto matrix = [](GLint location, const float* m) {
        if (location >= 0)
            glUniformMatrix4fv(location, 1, GL_FALSE, m);
    };
    auto vec4 = [](GLint location, const float* f, GLsizei count = 1) {
        if (location >= 0)
            glUniform4fv(location, count, f);
    };
    matrix(at[kWorld], v.world);
    matrix(at[kView], v.view);
    matrix(at[kProj], v.proj);
    matrix(at[kWorldView], v.worldView);
    matrix(at[kViewProj], v.viewProj);
    matrix(at[kWorldViewProj], v.worldViewProj);
    if (at[kNormalMatrix] >= 0)
        glUniformMatrix3fv(at[kNormalMatrix], 1, GL_TRUE, v.normalMatrix);
    vec4(at[kAmbient], v.ambient);
    vec4(at[kFogColor], v.fogColor);
    vec4(at[kFogParams], v.fogParams);
    vec4(at[kViewportSize], v.viewportSize);
    vec4(at[kViewportOrigin], v.viewportOrigin);
    vec4(at[kTextureFactor], v.textureFactor);
    vec4(at[kAlphaTest], v.alphaTest);
    vec4(at[kMaterialDiffuse], v.materialDiffuse);
    vec4(at[kMaterialAmbient], v.materialAmbient);
    vec4(at[kMaterialSpecular], v.materialSpecular);
    vec4(at[kMaterialEmissive], v.materialEmissive);
    if (at[kMaterialPower] >= 0)
        glUniform1f(at[kMaterialPower], v.materialPower);
    if (at[kLightCount] >= 0)
        glUniform1i(at[kLightCount], v.lightCount);
    const GLsizei lightCount = std::max<GLsizei>(1, v.lightCount);
    vec4(at[kLightDiffuse], &v.lightDiffuse[0][0], lightCount);
    vec4(at[kLightSpecular], &v.lightSpecular[0][0], lightCount);
    vec4(at[kLightAmbient], &v.lightAmbient[0][0], lightCount);
    vec4(at[kLightPosition], &v.lightPosition[0][0], lightCount);
    vec4(at[kLightDirection], &v.lightDirection[0][0], lightCount);
    vec4(at[kLightAttenuation], &v.lightAttenuation[0][0], lightCount);
    p.last = v;
    p.uploaded = true;
}

void GfxGLDeviceImpl::UploadUserUniforms(LinkedProgram& p, const GfxProgram& program)
{
    if (p.userVersion == program.GetValuesVersion())
        return;
    p.userVersion = program.GetValuesVersion();
    for (const auto& [name, value] : program.GetUniforms()) {
        auto it = p.uniforms.find(name);
        if (it == p.uniforms.end())
            continue;
        const UniformSlot& slot = it->second;
        std::vector<float> floats = value.floats;
        std::vector<int32_t> ints = value.ints;
        if (value.isInt)
            floats.assign(ints.begin(), ints.end());
        else
            for (float f : value.floats)
                ints.push_back(int32_t(f));
        auto count = [&](size_t per) { return GLsizei(std::min<size_t>(size_t(slot.size), floats.size() / per)); };
        switch (slot.type) {
        case GL_FLOAT: if (count(1)) glUniform1fv(slot.location, count(1), floats.data()); break;
        case GL_FLOAT_VEC2: if (count(2)) glUniform2fv(slot.location, count(2), floats.data()); break;
        case GL_FLOAT_VEC3: if (count(3)) glUniform3fv(slot.location, count(3), floats.data()); break;
        case GL_FLOAT_VEC4: if (count(4)) glUniform4fv(slot.location, count(4), floats.data()); break;
        case GL_FLOAT_MAT3: if (count(9)) glUniformMatrix3fv(slot.location, count(9), GL_FALSE, floats.data()); break;
        case GL_FLOAT_MAT4:
            if (count(16))
                glUniformMatrix4fv(slot.location, count(16), GL_FALSE, floats.data());
            break;
        case GL_INT_VEC2:
        case GL_BOOL_VEC2: if (count(2)) glUniform2iv(slot.location, count(2), ints.data()); break;
        case GL_INT_VEC3:
        case GL_BOOL_VEC3: if (count(3)) glUniform3iv(slot.location, count(3), ints.data()); break;
        case GL_INT_VEC4:
        case GL_BOOL_VEC4: if (count(4)) glUniform4iv(slot.location, count(4), ints.data()); break;
        default:  // int, bool and samplers
            if (count(1))
                glUniform1iv(slot.location, count(1), ints.data());
            break;
        }
    }
}

void GfxGLDeviceImpl::SetupAttributes(uint32_t fvf, uint32_t stride, uintptr_t base)
{
    auto enable = [&](GfxAttribute a, GLint size, GLenum type, bool normalised, uintptr_t offset) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, size, type, normalised ? GL_TRUE : GL_FALSE, GLsizei(stride),
                              reinterpret_cast<const void*>(base + offset));
    };
    auto constant = [](GfxAttribute a, float x, float y, float z, float w) {
        glDisableVertexAttribArray(a);
        glVertexAttrib4f(a, x, y, z, w);
    };
    uintptr_t offset = 0;
    if ((fvf & GFXFVF_POSITION_MASK) == GFXFVF_XYZRHW) {
        enable(GFXATTR_POSITION, 4, GL_FLOAT, false, offset);
        offset += 16;
    } else {
        enable(GFXATTR_POSITION, 3, GL_FLOAT, false, offset);
        offset += 12;
    }
    if (fvf & GFXFVF_NORMAL) {
        enable(GFXATTR_NORMAL, 3, GL_FLOAT, false, offset);
        offset += 12;
    } else {
        constant(GFXATTR_NORMAL, 0, 0, 0, 0);
    }
    if (fvf & GFXFVF_PSIZE)
        offset += 4;
    if (fvf & GFXFVF_DIFFUSE) {
        enable(GFXATTR_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, true, offset);
        offset += 4;
    } else {
        constant(GFXATTR_DIFFUSE, 1, 1, 1, 1);
    }
    if (fvf & GFXFVF_SPECULAR) {
        enable(GFXATTR_SPECULAR, GL_BGRA, GL_UNSIGNED_BYTE, true, offset);
        offset += 4;
    } else {
        constant(GFXATTR_SPECULAR, 0, 0, 0, 0);
    }
    const uint32_t sets = (fvf & GFXFVF_TEXCOUNT_MASK) >> GFXFVF_TEXCOUNT_SHIFT;
    for (uint32_t t = 0; t < 2; ++t) {
        const auto attribute = GfxAttribute(GFXATTR_TEX0 + t);
        if (t < sets)
            enable(attribute, 2, GL_FLOAT, false, offset + t * 8);
        else
            constant(attribute, 0, 0, 0, 0);
    }
}

// ---------------------------------------------------------------------------
GfxGLDevice::GfxGLDevice(GfxDirect3D* direct3d, const GfxCaps& caps) : GfxDeviceBase(direct3d, caps) {}

GfxGLDevice::~GfxGLDevice()
{
    if (m_context && m_context->MakeCurrent()) {
        if (m_backBuffer)
            m_backBuffer->SetBackend(nullptr);
        if (m_autoDepth)
            m_autoDepth->SetBackend(nullptr);
        m_gl.reset();
    }
}

GfxGLDevice* GfxGLDevice::Create(GfxDirect3D* direct3d, const GfxCaps& caps, const GfxPresentParameters& parameters,
                                 std::string* error)
{
    GfxPresentParameters resolved = parameters;
    ResolveParameters(resolved);
    std::unique_ptr<GfxGLContext> context;
    PlatformWindow* window = resolved.hDeviceWindow;
    if (window && !window->IsVirtual())
        context = GfxGLContext::CreateForWindow(window->GetSDLWindow(), error);
    else
        context = GfxGLContext::CreateHeadless(error);
    if (!context)
        return nullptr;
    if (epoxy_gl_version() < 33) {
        if (error)
            *error = "OpenGL 3.3 is not available";
        return nullptr;
    }

    auto* device = new GfxGLDevice(direct3d, caps);
    device->m_context = std::move(context);
    device->m_gl = std::make_unique<GfxGLState>();
    GfxGLState& gl = *device->m_gl;
    glGenVertexArrays(1, &gl.vao);
    glBindVertexArray(gl.vao);
    glGenBuffers(1, &gl.userVertices);
    glGenFramebuffers(1, &gl.drawFbo);
    glGenFramebuffers(1, &gl.readFbo);
    glGenFramebuffers(1, &gl.blitFbo);
    glGenSamplers(GFX_STAGE_COUNT, gl.samplers);
    for (uint32_t unit = 0; unit < GFX_STAGE_COUNT; ++unit)
        glBindSampler(unit, gl.samplers[unit]);
    gl.anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                    epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    if (gl.anisotropy)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &gl.maxAnisotropy);
    gl.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    device->m_caps.MaxTextureWidth = std::min(device->m_caps.MaxTextureWidth, uint32_t(maxSize));
    device->m_caps.MaxTextureHeight = std::min(device->m_caps.MaxTextureHeight, uint32_t(maxSize));
    device->m_caps.MaxAnisotropy =
        gl.anisotropy ? std::min(device->m_caps.MaxAnisotropy, uint32_t(gl.maxAnisotropy)) : 1;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    device->InitialiseState(resolved);
    if (!device->OnBackBufferChanged()) {
        if (error)
            *error = "the back buffer could not be made";
        device->Release();
        return nullptr;
    }
    return device;
}

bool GfxGLDevice::IsHeadless() const { return m_context->IsHeadless(); }

bool GfxGLDevice::IsPresentPaced() const { return m_context->IsPaced(); }

std::string GfxGLDevice::GetRendererName() const
{
    if (!m_context->MakeCurrent())
        return {};
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

size_t GfxGLDevice::GetProgramCacheSize() const { return m_gl->programs.size(); }

bool GfxGLDevice::IsFormatSupported(GfxFormat format, uint32_t usage) const
{
    if (GfxFormatIsCompressed(format) && !m_gl->s3tc)
        return false;
    return DefaultFormatSupport(format, usage);
}

bool GfxGLDevice::OnBackBufferChanged()
{
    if (!m_context->MakeCurrent())
        return false;
    // The surfaces make their storage again at the new size on first use.
    m_backBuffer->SetBackend(nullptr);
    if (m_autoDepth)
        m_autoDepth->SetBackend(nullptr);
    m_gl->attachmentsValid = false;
    m_gl->cache.Invalidate();
    std::fill(std::begin(m_gl->samplerValid), std::end(m_gl->samplerValid), false);
    m_context->SetPresentInterval(m_parameters.PresentationInterval);
    SurfaceBinding color;
    return GfxGLDeviceImpl::BindTargets(*this, &color);
}

void GfxGLDevice::OnResourceGone(GfxResource*)
{
    // Names of deleted textures and buffers may come back for new ones.
    m_gl->attachmentsValid = false;
    m_gl->cache.Invalidate();
}

HRESULT GfxGLDevice::OnClear(uint32_t rectCount, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                             uint32_t stencil)
{
    if (!m_context->MakeCurrent())
        return E_FAIL;
    SurfaceBinding target;
    if (!GfxGLDeviceImpl::BindTargets(*this, &target))
        return E_FAIL;
    GLbitfield mask = 0;
    if (flags & GFXCLEAR_TARGET) {
        float c[4];
        ColorFloats(color, c);
        if (!target.hasAlpha)
            c[3] = 1.0f;
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & GFXCLEAR_ZBUFFER) && target.depthBits) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & GFXCLEAR_STENCIL) && target.depthBits) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (!mask)
        return S_OK;
    glEnable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < rectCount; ++i) {
        const GfxRect& r = rects[i];
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    m_gl->cache.Invalidate();
    return S_OK;
}

HRESULT GfxGLDevice::OnDraw(const GfxDrawCall& draw)
{
    if (!m_context->MakeCurrent())
        return E_FAIL;
    SurfaceBinding target;
    if (!GfxGLDeviceImpl::BindTargets(*this, &target))
        return E_FAIL;
    const GfxDeviceState& s = m_state;

    std::string errors;
    LinkedProgram* program = GfxGLDeviceImpl::SelectProgram(*this, &errors);
    if (!program) {
        static int reported = 0;
        if (reported++ < 5)
            GfxReport(0, "Graphics device: no program for the draw: %s\n", errors.c_str());
        return E_FAIL;
    }
    GLStateCache& c = m_gl->cache;
    if (c.Change(c.program, program->program))
        glUseProgram(program->program);
    GfxGLDeviceImpl::UploadBuiltins(*this, *program);
    if (s.program)
        GfxGLDeviceImpl::UploadUserUniforms(*program, *s.program);

    // Targets and raster state, each call only when its value changed.
    const GfxViewport& vp = s.viewport;
    const GLint viewport[4] = {GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height)};
    if (c.Change(c.viewport, viewport))
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    const float depthRange[2] = {vp.MinZ, vp.MaxZ};
    if (c.Change(c.depthRange, depthRange))
        glDepthRange(vp.MinZ, vp.MaxZ);
    const bool scissorTest = s.RS(GFXRS_SCISSORTESTENABLE) != 0;
    c.Enable(GL_SCISSOR_TEST, c.scissorTest, scissorTest);
    if (scissorTest) {
        const GLint scissor[4] = {s.scissor.left, s.scissor.top, s.scissor.right - s.scissor.left,
                                  s.scissor.bottom - s.scissor.top};
        if (c.Change(c.scissor, scissor))
            glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    }
    const bool blend = s.RS(GFXRS_ALPHABLENDENABLE) != 0;
    c.Enable(GL_BLEND, c.blend, blend);
    if (blend) {
        const bool separate = s.RS(GFXRS_SEPARATEALPHABLENDENABLE) != 0;
        const GLenum func[4] = {BlendFactor(s.RS(GFXRS_SRCBLEND)), BlendFactor(s.RS(GFXRS_DESTBLEND)),
                                BlendFactor(separate ? s.RS(GFXRS_SRCBLENDALPHA) : s.RS(GFXRS_SRCBLEND)),
                                BlendFactor(separate ? s.RS(GFXRS_DESTBLENDALPHA) : s.RS(GFXRS_DESTBLEND))};
        if (c.Change(c.blendFunc, func))
            glBlendFuncSeparate(func[0], func[1], func[2], func[3]);
        const GLenum equation[2] = {BlendEquation(s.RS(GFXRS_BLENDOP)),
                                    BlendEquation(separate ? s.RS(GFXRS_BLENDOPALPHA) : s.RS(GFXRS_BLENDOP))};
        if (c.Change(c.blendEquation, equation))
            glBlendEquationSeparate(equation[0], equation[1]);
        float factor[4];
        ColorFloats(s.RS(GFXRS_BLENDFACTOR), factor);
        if (c.Change(c.blendColor, factor))
            glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    }
    const bool depthTest = s.RS(GFXRS_ZENABLE) && target.depthBits;
    c.Enable(GL_DEPTH_TEST, c.depthTest, depthTest);
    if (depthTest) {
        if (c.Change(c.depthFunc, CompareFunc(s.RS(GFXRS_ZFUNC))))
            glDepthFunc(c.depthFunc);
        if (c.Change(c.depthMask, GLboolean(s.RS(GFXRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE)))
            glDepthMask(c.depthMask);
    }
    if (s.RS(GFXRS_STENCILENABLE) && target.stencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(s.RS(GFXRS_STENCILFUNC)), GLint(s.RS(GFXRS_STENCILREF) & 0xFFu),
                      s.RS(GFXRS_STENCILMASK));
        glStencilOp(StencilOp(s.RS(GFXRS_STENCILFAIL)), StencilOp(s.RS(GFXRS_STENCILZFAIL)),
                    StencilOp(s.RS(GFXRS_STENCILPASS)));
        glStencilMask(s.RS(GFXRS_STENCILWRITEMASK));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    const float bias = s.RSFloat(GFXRS_DEPTHBIAS), slope = s.RSFloat(GFXRS_SLOPESCALEDEPTHBIAS);
    const bool polygonOffset = (bias != 0.0f || slope != 0.0f) && target.depthBits;
    c.Enable(GL_POLYGON_OFFSET_FILL, c.polygonOffset, polygonOffset);
    if (polygonOffset) {
        const float offset[2] = {slope, bias * float(1u << std::min(target.depthBits, 24))};
        if (c.Change(c.offset, offset))
            glPolygonOffset(offset[0], offset[1]);
    }
    // D3D9 culls by winding on screen; front faces are counter-clockwise to GL.
    const uint32_t cull = s.RS(GFXRS_CULLMODE);
    c.Enable(GL_CULL_FACE, c.cull, cull == GFXCULL_CCW || cull == GFXCULL_CW);
    if (cull == GFXCULL_CCW || cull == GFXCULL_CW) {
        if (c.Change(c.cullFace, GLenum(cull == GFXCULL_CCW ? GL_BACK : GL_FRONT))) {
            glFrontFace(GL_CCW);
            glCullFace(c.cullFace);
        }
    }
    const uint32_t write = s.RS(GFXRS_COLORWRITEENABLE);
    const GLboolean mask[4] = {GLboolean((write & GFXCOLORWRITEENABLE_RED) ? GL_TRUE : GL_FALSE),
                               GLboolean((write & GFXCOLORWRITEENABLE_GREEN) ? GL_TRUE : GL_FALSE),
                               GLboolean((write & GFXCOLORWRITEENABLE_BLUE) ? GL_TRUE : GL_FALSE),
                               GLboolean(((write & GFXCOLORWRITEENABLE_ALPHA) && target.hasAlpha) ? GL_TRUE : GL_FALSE)};
    if (c.Change(c.colorMask, mask))
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    GLenum polygonMode;
    switch (s.RS(GFXRS_FILLMODE)) {
    case GFXFILL_POINT: polygonMode = GL_POINT; break;
    case GFXFILL_WIREFRAME: polygonMode = GL_LINE; break;
    default: polygonMode = GL_FILL; break;
    }
    if (c.Change(c.polygonMode, polygonMode))
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    // The planes CLIPPLANEENABLE names clip a vertex program's draws by the
    // distances the program writes to gl_ClipDistance; the generated stages
    // write none, so they are never clipped.
    const uint32_t clipDistances =
        s.program && s.program->HasVertexStage() ? s.RS(GFXRS_CLIPPLANEENABLE) & kClipDistanceMask : 0u;
    if (c.Change(c.clipDistances, clipDistances))
        for (uint32_t i = 0; i < kClipDistances; ++i) {
            if (clipDistances & (1u << i))
                glEnable(GL_CLIP_DISTANCE0 + i);
            else
                glDisable(GL_CLIP_DISTANCE0 + i);
        }

    // Textures of the stages.
    const uint32_t units = s.program && s.program->HasFragmentStage() ? GFX_STAGE_COUNT : GFX_FF_STAGES;
    for (uint32_t unit = 0; unit < units; ++unit) {
        GfxBaseTexture* texture = s.textures[unit];
        if (!texture) {
            // A stage without a texture samples black: the texture of an
            // earlier draw must not stay bound for a program to read.
            if (c.Change(c.textures[unit], GLuint(0))) {
                glActiveTexture(GL_TEXTURE0 + unit);
                glBindTexture(GL_TEXTURE_2D, 0);
                glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
                c.textureTargets[unit] = 0;
            }
            continue;
        }
        GLTexture* t = GfxGLDeviceImpl::EnsureTexture(*this, texture);
        const bool rebind = c.Change(c.textures[unit], t->name);
        if (c.Change(c.textureTargets[unit], t->target) || rebind) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(t->target, t->name);
        }
        GfxGLDeviceImpl::ApplySampler(*this, unit);
    }
    c.valid = true;

    // Vertices and the draw.
    const GLenum mode = PrimitiveMode(draw.type);
    if (draw.user) {
        c.BindBuffer(GL_ARRAY_BUFFER, m_gl->userVertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(draw.elementCount) * draw.userStride), draw.userVertices,
                     GL_STREAM_DRAW);
        GfxGLDeviceImpl::PointAttributes(*this, m_gl->userVertices, s.fvf, draw.userStride, 0);
        glDrawArrays(mode, 0, GLsizei(draw.elementCount));
        return S_OK;
    }
    const GLuint vertices = GfxGLDeviceImpl::EnsureBuffer(*this, s.streamSource, GL_ARRAY_BUFFER);
    GfxGLDeviceImpl::PointAttributes(*this, vertices, s.fvf, s.streamStride, s.streamOffset);
    if (!draw.indexed) {
        glDrawArrays(mode, GLint(draw.startVertex), GLsizei(draw.elementCount));
        return S_OK;
    }
    GfxGLDeviceImpl::EnsureBuffer(*this, s.indices, GL_ELEMENT_ARRAY_BUFFER);
    const uint32_t indexSize = s.indices->GetIndexSize();
    glDrawElementsBaseVertex(mode, GLsizei(draw.elementCount), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(uintptr_t(draw.startIndex) * indexSize), draw.baseVertex);
    return S_OK;
}

HRESULT GfxGLDevice::OnPresent()
{
    if (!m_context->MakeCurrent())
        return E_FAIL;
    m_gl->EndFrame();
    if (m_context->IsHeadless()) {
        glFlush();
        return S_OK;
    }
    SurfaceBinding back;
    if (!GfxGLDeviceImpl::ResolveSurface(*this, m_backBuffer, back))
        return E_FAIL;
    int width = 0, height = 0;
    m_context->GetDrawableSize(&width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_gl->readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, back.target, back.texture, back.level);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Scaled to fit with its shape kept (a desktop-sized full-screen window
    // shows the game's resolution), the rest black. Stored top row first: flip
    // into the window.
    const GfxRect fit = GfxFitRect(back.width, back.height, width, height);
    if (fit.left > 0 || fit.top > 0) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const bool sameSize = uint32_t(fit.right - fit.left) == back.width && uint32_t(fit.bottom - fit.top) == back.height;
    glBlitFramebuffer(0, 0, GLint(back.width), GLint(back.height), fit.left, height - fit.top, fit.right,
                      height - fit.bottom, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    m_context->SwapWindow();
    m_gl->attachmentsValid = false;
    m_gl->cache.Invalidate();
    return S_OK;
}

bool GfxGLDeviceImpl::StretchByQuad(GfxGLDevice& d, const SurfaceBinding& from, const SurfaceBinding& to,
                                    const GfxRect& destRect)
{
    GfxGLState& gl = *d.m_gl;
    if (from.target != GL_TEXTURE_2D || from.level != 0 || from.texture == to.texture)
        return false;
    if (!gl.stretchTried) {
        gl.stretchTried = true;
        // Corners from the vertex number, as a strip: (0,0) (1,0) (0,1) (1,1).
        // Texture row 0 is the surface's top row and so is the viewport's first.
        static const char kVertex[] = "#version 330 core\n"
                                      "out vec2 v_uv;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                                      "    v_uv = corner;\n"
                                      "    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
                                      "}\n";
        static const char kStretch[] = "#version 330 core\n"
                                       "uniform sampler2D u_source;\n"
                                       "in vec2 v_uv;\n"
                                       "out vec4 o_colour;\n"
                                       "void main() { o_colour = texture(u_source, v_uv); }\n";
        static const char kShrink[] = "#version 330 core\n"
                                      "uniform sampler2D u_source;\n"
                                      "uniform vec2 u_spread;\n"
                                      "in vec2 v_uv;\n"
                                      "out vec4 o_colour;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    vec2 s = u_spread;\n"
                                      "    o_colour = 0.25 * (texture(u_source, v_uv - s) + texture(u_source, v_uv + s) +\n"
                                      "                       texture(u_source, v_uv + vec2(s.x, -s.y)) +\n"
                                      "                       texture(u_source, v_uv + vec2(-s.x, s.y)));\n"
                                      "}\n";
        std::string errors;
        const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertex, &errors);
        auto make = [&](const char* source) -> GLuint {
            const GLuint fragment = vertex ? CompileShader(GL_FRAGMENT_SHADER, source, &errors) : 0;
            GLuint program = 0;
            if (fragment) {
                if (std::unique_ptr<LinkedProgram> linked = LinkProgram(vertex, fragment, &errors)) {
                    program = linked->program;
                    linked->program = 0;
                    glUniform1i(glGetUniformLocation(program, "u_source"), GLint(kUploadUnit));
                }
                glDeleteShader(fragment);
            }
            return program;
        };
        gl.stretchProgram = make(kStretch);
        gl.shrinkProgram = gl.stretchProgram ? make(kShrink) : 0;
        if (gl.shrinkProgram)
            gl.shrinkSpread = glGetUniformLocation(gl.shrinkProgram, "u_spread");
        if (vertex)
            glDeleteShader(vertex);
        if (!gl.stretchProgram || !gl.shrinkProgram)
            GfxReport(0, "Graphics device: a stretch program failed, %s: %s\n",
                      gl.stretchProgram ? "shrinks read once per pixel" : "stretches are blitted", errors.c_str());
        glGenVertexArrays(1, &gl.stretchVao);
        glGenSamplers(1, &gl.stretchSampler);
        glSamplerParameteri(gl.stretchSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(gl.stretchSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(gl.stretchSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(gl.stretchSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (!gl.stretchProgram)
        return false;
    // Source texels per pixel on each axis; the four reads of a shrink sit a
    // quarter of that from the pixel's centre, each filtering a 2 x 2 block.
    const float ratioX = float(from.width) / float(std::max(destRect.right - destRect.left, int32_t(1)));
    const float ratioY = float(from.height) / float(std::max(destRect.bottom - destRect.top, int32_t(1)));
    const bool shrink = gl.shrinkProgram && ratioX >= 2.0f && ratioY >= 2.0f;
    glUseProgram(shrink ? gl.shrinkProgram : gl.stretchProgram);
    if (shrink)
        glUniform2f(gl.shrinkSpread, 0.25f * ratioX / float(from.width), 0.25f * ratioY / float(from.height));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.blitFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, to.target, to.texture, to.level);
    glActiveTexture(GL_TEXTURE0 + kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, from.texture);
    glBindSampler(kUploadUnit, gl.stretchSampler);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(destRect.left, destRect.top, destRect.right - destRect.left, destRect.bottom - destRect.top);
    glBindVertexArray(gl.stretchVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(gl.vao);
    glBindSampler(kUploadUnit, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

HRESULT GfxGLDevice::OnStretchRect(GfxSurface* source, const GfxRect& sourceRect, GfxSurface* dest,
                                   const GfxRect& destRect, GfxTextureFilterType filter)
{
    if (!m_context->MakeCurrent())
        return E_FAIL;
    SurfaceBinding from, to;
    if (!GfxGLDeviceImpl::ResolveSurface(*this, source, from) || !GfxGLDeviceImpl::ResolveSurface(*this, dest, to))
        return E_FAIL;
    // A filtered stretch of a whole surface is drawn: the software driver
    // blits it several times slower than it draws the same quad.
    const bool whole = sourceRect.left == 0 && sourceRect.top == 0 && uint32_t(sourceRect.right) == from.width &&
                       uint32_t(sourceRect.bottom) == from.height;
    const bool scaled = sourceRect.right - sourceRect.left != destRect.right - destRect.left ||
                        sourceRect.bottom - sourceRect.top != destRect.bottom - destRect.top;
    if (filter == GFXTEXF_LINEAR && whole && scaled && GfxGLDeviceImpl::StretchByQuad(*this, from, to, destRect)) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_gl->drawFbo);
        m_gl->cache.Invalidate();
        return S_OK;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_gl->readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, from.target, from.texture, from.level);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_gl->blitFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, to.target, to.texture, to.level);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, destRect.left,
                      destRect.top, destRect.right, destRect.bottom, GL_COLOR_BUFFER_BIT,
                      filter == GFXTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_gl->drawFbo);
    m_gl->cache.Invalidate();
    return S_OK;
}

HRESULT GfxGLDevice::OnCreateProgram(GfxProgram* program, std::string* errors)
{
    if (!m_context->MakeCurrent())
        return E_FAIL;
    auto* stages = new GLProgramStages(m_context.get());
    program->SetBackend(std::unique_ptr<GfxBackendObject>(stages));
    std::string log;
    if (program->HasVertexStage()) {
        stages->vertex = CompileShader(GL_VERTEX_SHADER, GfxWrapVertexStage(program->GetVertexSource()), &log);
        if (!stages->vertex) {
            if (errors)
                *errors = log;
            return E_FAIL;
        }
    }
    if (program->HasFragmentStage() && !GfxGLDeviceImpl::UserFragmentShader(*this, *program, &log)) {
        if (errors)
            *errors = log;
        return E_FAIL;
    }
    // Link once against the stages the current state would generate, so a
    // program that cannot link fails here and not at its first draw.
    GfxProgram* previous = m_state.program;
    m_state.program = program;
    LinkedProgram* linked = GfxGLDeviceImpl::SelectProgram(*this, &log);
    m_state.program = previous;
    if (!linked) {
        if (errors)
            *errors = log;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT GfxGLDevice::ReadSurface(GfxSurface* surface, std::vector<uint32_t>& argb)
{
    if (!surface || !OwnsSurface(surface) || surface->IsDepth() || !m_context->MakeCurrent())
        return GFXERR_INVALIDCALL;
    SurfaceBinding binding;
    if (!GfxGLDeviceImpl::ResolveSurface(*this, surface, binding))
        return E_FAIL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_gl->readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, binding.target, binding.texture, binding.level);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return E_FAIL;
    argb.assign(size_t(binding.width) * binding.height, 0);
    glReadPixels(0, 0, GLsizei(binding.width), GLsizei(binding.height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 argb.data());
    if (!binding.hasAlpha)
        for (uint32_t& p : argb)
            p |= 0xFF000000u;
    glBindFramebuffer(GL_FRAMEBUFFER, m_gl->drawFbo);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

HRESULT GfxGLDevice::ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t* width, uint32_t* height)
{
    if (width)
        *width = m_backBuffer->Desc().Width;
    if (height)
        *height = m_backBuffer->Desc().Height;
    return ReadSurface(m_backBuffer, argb);
}
