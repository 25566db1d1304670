#pragma once
// Effects: our glfx files (see GlfxParser.h) compiled on a device, used the
// way the extension library's effects are used: parameters by handle or by
// name, techniques, and Begin / BeginPass / CommitChanges / EndPass / End.
//
// - A handle is a `const char*`: the handles this effect returns, or a name
//   string. A null handle, or a name the effect lacks, makes every setter a
//   harmless no-op that returns INVALIDCALL.
// - Pass states apply at BeginPass. Begin with flags 0 saves every state,
//   texture and the program that the technique's passes set; End restores them.
// - A pass runs its GLSL programs; a stage without one is the fixed-function
//   emulation. Parameters reach GLSL uniforms of the same name, texture
//   parameters reach samplers of the same name (on the stage named by the
//   pass's Texture[i] / Sampler[i], else the next free one). Values set inside
//   a pass reach the programs at CommitChanges or the next BeginPass.
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/effect/EffectPool.h"

#include <memory>
#include <string>
#include <vector>

using GfxHandle = const char*;

enum GfxParameterClass : uint32_t
{
    GFXPC_SCALAR = 0,
    GFXPC_VECTOR = 1,
    GFXPC_MATRIX_ROWS = 2,
    GFXPC_MATRIX_COLUMNS = 3,
    GFXPC_OBJECT = 4,
    GFXPC_STRUCT = 5,
};

enum GfxParameterType : uint32_t
{
    GFXPARAM_VOID = 0,
    GFXPARAM_BOOL = 1,
    GFXPARAM_INT = 2,
    GFXPARAM_FLOAT = 3,
    GFXPARAM_STRING = 4,
    GFXPARAM_TEXTURE = 5,
};

constexpr uint32_t GFX_PARAMETER_SHARED = 1;

// Begin flags.
constexpr uint32_t GFXFX_DONOTSAVESTATE = 1;
constexpr uint32_t GFXFX_DONOTSAVESHADERSTATE = 2;
constexpr uint32_t GFXFX_DONOTSAVESAMPLERSTATE = 4;

struct GfxEffectDesc
{
    const char* Creator = "glfx";
    uint32_t Parameters = 0;
    uint32_t Techniques = 0;
    uint32_t Functions = 0; // GLSL programs
};

struct GfxParameterDesc
{
    const char* Name = nullptr;
    const char* Semantic = nullptr;
    GfxParameterClass Class = GFXPC_SCALAR;
    GfxParameterType Type = GFXPARAM_VOID;
    uint32_t Rows = 0;
    uint32_t Columns = 0;
    uint32_t Elements = 0;
    uint32_t Annotations = 0;
    uint32_t StructMembers = 0;
    uint32_t Flags = 0; // GFX_PARAMETER_SHARED
    uint32_t Bytes = 0;
};

struct GfxTechniqueDesc
{
    const char* Name = nullptr;
    uint32_t Passes = 0;
    uint32_t Annotations = 0;
};

struct GfxPassDesc
{
    const char* Name = nullptr;
    uint32_t Annotations = 0;
};

class GfxEffect : public GfxUnknown
{
public:
    HRESULT GetDesc(GfxEffectDesc* desc) const;
    HRESULT GetDevice(GfxDevice** device) const;
    HRESULT GetPool(GfxEffectPool** pool) const;

    // --- parameters (no structures: parent must be null) ---
    GfxHandle GetParameter(GfxHandle parent, uint32_t index) const;
    GfxHandle GetParameterByName(GfxHandle parent, const char* name) const;
    HRESULT GetParameterDesc(GfxHandle parameter, GfxParameterDesc* desc) const;

    // Conversions as the library makes them: floats and ints convert to each
    // other; a vector or matrix setter fills as many values as the type has.
    HRESULT SetFloat(GfxHandle parameter, float value);
    HRESULT GetFloat(GfxHandle parameter, float* value) const;
    HRESULT SetVector(GfxHandle parameter, const VECTOR4* value);
    HRESULT GetVector(GfxHandle parameter, VECTOR4* value) const;
    HRESULT SetMatrix(GfxHandle parameter, const MATRIX* value);
    HRESULT GetMatrix(GfxHandle parameter, MATRIX* value) const;
    HRESULT SetInt(GfxHandle parameter, int32_t value);
    HRESULT GetInt(GfxHandle parameter, int32_t* value) const;
    HRESULT SetBool(GfxHandle parameter, bool value);
    HRESULT GetBool(GfxHandle parameter, bool* value) const;
    // 2D, cube or null. The effect holds a reference while the texture is set.
    HRESULT SetTexture(GfxHandle parameter, GfxBaseTexture* texture);
    // Adds a reference to the texture returned.
    HRESULT GetTexture(GfxHandle parameter, GfxBaseTexture** texture) const;

    // --- techniques and passes ---
    GfxHandle GetTechnique(uint32_t index) const;
    GfxHandle GetTechniqueByName(const char* name) const;
    HRESULT GetTechniqueDesc(GfxHandle technique, GfxTechniqueDesc* desc) const;
    GfxHandle GetPass(GfxHandle technique, uint32_t index) const;
    HRESULT GetPassDesc(GfxHandle pass, GfxPassDesc* desc) const;
    HRESULT SetTechnique(GfxHandle technique);
    GfxHandle GetCurrentTechnique() const;
    // Every technique of a created effect compiled and linked, so all are valid.
    HRESULT ValidateTechnique(GfxHandle technique) const;
    // The first valid technique after `technique` (null: from the first).
    // S_FALSE and a null handle when there is none.
    HRESULT FindNextValidTechnique(GfxHandle technique, GfxHandle* next) const;
    // Whether the passes of the current technique draw as opaque geometry
    // does: none turns blending on or the depth test or depth writes off
    // (what a pass leaves alone, it draws with as the caller set it).
    bool DrawsOpaque() const;

    // --- drawing ---
    HRESULT Begin(uint32_t* passes, uint32_t flags);
    HRESULT BeginPass(uint32_t pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    // Our programs need nothing redone around a device reset.
    HRESULT OnLostDevice() { return S_OK; }
    HRESULT OnResetDevice() { return S_OK; }

    struct Impl;

private:
    friend HRESULT GfxCreateEffect(GfxDevice*, const void*, uint32_t, const void*, void*, uint32_t, GfxEffectPool*,
                                   GfxEffect**, std::string*);
    explicit GfxEffect(std::unique_ptr<Impl> impl);
    ~GfxEffect() override;

    std::unique_ptr<Impl> m_impl;
};

// Compiles a glfx file. defines and include are not used (null). A file
// without the `// glfx 1` first line, with a syntax or state error, or whose
// programs do not compile or link does not compile: E_FAIL, *effect null,
// the reason in *errors (may be null) and a line to the report sink.
HRESULT GfxCreateEffect(GfxDevice* device, const void* data, uint32_t size, const void* defines, void* include,
                        uint32_t flags, GfxEffectPool* pool, GfxEffect** effect, std::string* errors);
