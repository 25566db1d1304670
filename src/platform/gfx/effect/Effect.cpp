#include "platform/gfx/effect/Effect.h"

#include "platform/gfx/effect/EffectStates.h"
#include "platform/gfx/image/GfxReport.h"
#include "platform/system/NumberCast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>

namespace
{

struct Parameter
{
    std::string name;
    GlfxType type = GlfxType::Float;
    bool shared = false;
    std::shared_ptr<GfxEffectValue> value;
};

// One GLSL program of the effect (passes with the same pair share it) and
// the parameter versions it last received.
struct Program
{
    GfxProgram* program = nullptr;
    std::vector<uint64_t> pushed;
};

struct TextureBinding
{
    size_t parameter;
    uint32_t stage;
};

struct Pass
{
    std::string name;
    std::vector<GfxEffectStateOp> states; // render, stage and sampler states
    std::vector<TextureBinding> textures;  // Texture[i] / Sampler[i], and samplers of the fragment program
    int program = -1;                      // index into the effect's programs; -1: fixed function
};

// What Begin saves for a technique: each state its passes set, once and in
// order, and whether any pass has a program. Made when the technique is
// built, so Begin allocates nothing.
struct SavedKeys
{
    std::vector<uint32_t> render;
    std::vector<std::pair<uint32_t, uint32_t>> stage, sampler; // stage or sampler, type
    std::vector<uint32_t> textures;
    bool anyProgram = false;
};

struct Technique
{
    std::string name;
    std::vector<Pass> passes;
    SavedKeys saved;
};

SavedKeys SavedKeysOf(const std::vector<Pass>& passes)
{
    std::set<uint32_t> render;
    std::set<std::pair<uint32_t, uint32_t>> stage, sampler;
    std::set<uint32_t> textures;
    SavedKeys keys;
    for (const auto& pass : passes) {
        for (const auto& op : pass.states) {
            if (op.kind == GfxEffectStateOp::Kind::Render)
                render.insert(op.type);
            else if (op.kind == GfxEffectStateOp::Kind::Stage)
                stage.insert({op.index, op.type});
            else if (op.kind == GfxEffectStateOp::Kind::Sampler)
                sampler.insert({op.index, op.type});
        }
        for (const auto& b : pass.textures)
            textures.insert(b.stage);
        keys.anyProgram = keys.anyProgram || pass.program >= 0;
    }
    keys.render.assign(render.begin(), render.end());
    keys.stage.assign(stage.begin(), stage.end());
    keys.sampler.assign(sampler.begin(), sampler.end());
    keys.textures.assign(textures.begin(), textures.end());
    return keys;
}

struct SavedState
{
    std::vector<std::pair<uint32_t, uint32_t>> render;                // state, value
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> stage;      // stage, type, value
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> sampler;    // sampler, type, value
    std::vector<std::pair<uint32_t, GfxBaseTexture*>> textures;       // held references
    bool program = false;
    GfxProgram* savedProgram = nullptr;                               // held reference
};

} // namespace

struct GfxEffect::Impl
{
    GfxDevice* device = nullptr;   // held reference
    GfxEffectPool* pool = nullptr; // held reference
    std::vector<Parameter> parameters;
    std::vector<Program> programs;
    std::vector<Technique> techniques;
    int current = -1;
    bool begun = false;
    int activePass = -1;
    bool saving = false;
    SavedState saved;

    ~Impl()
    {
        RestoreAndForget();
        for (auto& p : programs)
            if (p.program)
                p.program->Release();
        parameters.clear();
        if (pool)
            pool->Release();
        if (device)
            device->Release();
    }

    // The renderer names its parameters by literal strings every draw: the
    // parameter last found for a pointer is tried first (its name still
    // compared, since the text behind a pointer may change).
    struct NameHit {
        GfxHandle name = nullptr;
        uint32_t index = 0;
    };
    static constexpr size_t kNameHits = 32;
    mutable NameHit nameHits[kNameHits];

    static size_t NameHitSlot(GfxHandle h) { return (reinterpret_cast<uintptr_t>(h) >> 3) % kNameHits; }

    // --- handles ---
    const Parameter* FindParameter(GfxHandle h) const
    {
        if (!h)
            return nullptr;
        NameHit& hit = nameHits[NameHitSlot(h)];
        if (hit.name == h && hit.index < parameters.size() && parameters[hit.index].name == h)
            return &parameters[hit.index];
        const Parameter* found = nullptr;
        for (const auto& p : parameters)
            if (p.name.c_str() == h) {
                found = &p;
                break;
            }
        if (!found)
            for (const auto& p : parameters)
                if (p.name == h) {
                    found = &p;
                    break;
                }
        if (found)
            hit = {h, uint32_t(found - parameters.data())};
        return found;
    }
    Parameter* FindParameter(GfxHandle h) { return const_cast<Parameter*>(std::as_const(*this).FindParameter(h)); }

    int FindTechnique(GfxHandle h) const
    {
        if (!h)
            return -1;
        for (size_t i = 0; i < techniques.size(); ++i)
            if (techniques[i].name.c_str() == h)
                return int(i);
        for (size_t i = 0; i < techniques.size(); ++i)
            if (techniques[i].name == h)
                return int(i);
        return -1;
    }

    const Pass* FindPass(GfxHandle h) const
    {
        if (!h)
            return nullptr;
        for (const auto& t : techniques)
            for (const auto& p : t.passes)
                if (p.name.c_str() == h)
                    return &p;
        return nullptr;
    }

    // --- drawing ---
    void PushUniforms(Program& prog)
    {
        for (size_t i = 0; i < parameters.size(); ++i) {
            const Parameter& p = parameters[i];
            const GfxEffectValue& v = *p.value;
            if (p.type == GlfxType::Texture || prog.pushed[i] == v.version)
                continue;
            prog.pushed[i] = v.version;
            if (p.type == GlfxType::Int || p.type == GlfxType::Bool)
                prog.program->SetInt(p.name.c_str(), v.integer);
            else
                prog.program->SetFloats(p.name.c_str(), v.floats, uint32_t(GlfxTypeSize(p.type)));
        }
    }

    void BindTextures(const Pass& pass)
    {
        for (const auto& b : pass.textures)
            device->SetTexture(b.stage, parameters[b.parameter].value->texture);
    }

    void Save(const Technique& t, uint32_t flags)
    {
        // Cleared, not replaced: the lists keep their room from frame to frame.
        ClearSaved();
        saving = !(flags & GFXFX_DONOTSAVESTATE);
        if (!saving)
            return;
        const SavedKeys& keys = t.saved;
        for (uint32_t s : keys.render) {
            uint32_t v = 0;
            if (SUCCEEDED(device->GetRenderState(GfxRenderStateType(s), &v)))
                saved.render.push_back({s, v});
        }
        for (auto [i, type] : keys.stage) {
            uint32_t v = 0;
            if (SUCCEEDED(device->GetTextureStageState(i, GfxTextureStageStateType(type), &v)))
                saved.stage.emplace_back(i, type, v);
        }
        if (!(flags & GFXFX_DONOTSAVESAMPLERSTATE)) {
            for (auto [i, type] : keys.sampler) {
                uint32_t v = 0;
                if (SUCCEEDED(device->GetSamplerState(i, GfxSamplerStateType(type), &v)))
                    saved.sampler.emplace_back(i, type, v);
            }
            for (uint32_t s : keys.textures) {
                GfxBaseTexture* tex = nullptr;
                if (SUCCEEDED(device->GetTexture(s, &tex)))
                    saved.textures.push_back({s, tex});
            }
        }
        if (!(flags & GFXFX_DONOTSAVESHADERSTATE) && keys.anyProgram) {
            saved.program = true;
            device->GetProgram(&saved.savedProgram);
        }
    }

    void ClearSaved()
    {
        saved.render.clear();
        saved.stage.clear();
        saved.sampler.clear();
        saved.textures.clear();
        saved.program = false;
        saved.savedProgram = nullptr;
    }

    void RestoreAndForget()
    {
        if (!saving)
            return;
        saving = false;
        for (auto [s, v] : saved.render)
            device->SetRenderState(GfxRenderStateType(s), v);
        for (auto [i, type, v] : saved.stage)
            device->SetTextureStageState(i, GfxTextureStageStateType(type), v);
        for (auto [i, type, v] : saved.sampler)
            device->SetSamplerState(i, GfxSamplerStateType(type), v);
        for (auto [s, tex] : saved.textures) {
            device->SetTexture(s, tex);
            if (tex)
                tex->Release();
        }
        if (saved.program) {
            device->SetProgram(saved.savedProgram);
            if (saved.savedProgram)
                saved.savedProgram->Release();
        }
        ClearSaved();
    }
};

namespace
{

bool Fail(std::string* error, int line, const std::string& text)
{
    if (error)
        *error = "line " + std::to_string(line) + ": " + text;
    return false;
}

std::shared_ptr<GfxEffectValue> InitialValue(const GlfxParameter& p)
{
    auto v = std::make_shared<GfxEffectValue>();
    v->type = p.Type;
    for (size_t i = 0; i < p.Init.size() && i < 16; ++i)
        v->floats[i] = float(p.Init[i]);
    if ((p.Type == GlfxType::Int || p.Type == GlfxType::Bool) && !p.Init.empty())
        v->integer = p.Type == GlfxType::Bool ? (p.Init[0] != 0) : ClampToInt32(p.Init[0]);
    return v;
}

// The program source as the device compiles it: numbered from its line in the file.
std::string NumberedSource(const GlfxProgram& p) { return "#line " + std::to_string(p.Line) + "\n" + p.Source; }

struct Builder
{
    GfxDevice* device;
    GfxEffectPool* pool;
    const GlfxFile& file;
    GfxEffect::Impl& impl;
    std::string error;
    std::vector<std::pair<int, int>> programPairs; // (vertex, fragment) program indices of the file

    bool Parameters()
    {
        for (const auto& decl : file.Parameters) {
            Parameter p;
            p.name = decl.Name;
            p.type = decl.Type;
            p.shared = decl.Shared && pool;
            p.value = InitialValue(decl);
            if (p.shared) {
                p.value = pool->Share(decl, p.value);
                if (!p.value)
                    return Fail(&error, decl.Line,
                                "shared parameter '" + decl.Name + "' has another type in the pool");
            }
            impl.parameters.push_back(std::move(p));
        }
        return true;
    }

    int FindFileProgram(const std::string& name, GlfxStage stage, int line)
    {
        for (size_t i = 0; i < file.Programs.size(); ++i) {
            if (file.Programs[i].Name != name)
                continue;
            if (file.Programs[i].Stage != stage) {
                Fail(&error, line, "program '" + name + "' is not a " +
                                       (stage == GlfxStage::Vertex ? "vertex" : "fragment") + " program");
                return -2;
            }
            return int(i);
        }
        Fail(&error, line, "no program named '" + name + "'");
        return -2;
    }

    int FindTextureParameter(const std::string& name, int line)
    {
        for (size_t i = 0; i < impl.parameters.size(); ++i) {
            if (impl.parameters[i].name != name)
                continue;
            if (impl.parameters[i].type != GlfxType::Texture) {
                Fail(&error, line, "'" + name + "' is not a texture parameter");
                return -1;
            }
            return int(i);
        }
        Fail(&error, line, "no parameter named '" + name + "'");
        return -1;
    }

    bool BuildPass(const GlfxPass& source, Pass* pass)
    {
        pass->name = source.Name;
        int vertex = -1, fragment = -1;
        for (const auto& a : source.States) {
            GfxEffectStateOp op;
            std::string why;
            if (!GfxResolveEffectState(a, &op, &why))
                return Fail(&error, a.Line, why);
            switch (op.kind) {
            case GfxEffectStateOp::Kind::VertexProgram:
            case GfxEffectStateOp::Kind::FragmentProgram: {
                const bool isVertex = op.kind == GfxEffectStateOp::Kind::VertexProgram;
                int index = -1;
                if (!op.reference.empty()) {
                    index = FindFileProgram(op.reference, isVertex ? GlfxStage::Vertex : GlfxStage::Fragment, a.Line);
                    if (index < -1)
                        return false;
                }
                (isVertex ? vertex : fragment) = index;
                break;
            }
            case GfxEffectStateOp::Kind::Texture: {
                const int param = FindTextureParameter(op.reference, a.Line);
                if (param < 0)
                    return false;
                // A later assignment to the same stage wins.
                std::erase_if(pass->textures, [&](const TextureBinding& b) { return b.stage == op.index; });
                pass->textures.push_back({size_t(param), op.index});
                break;
            }
            default: pass->states.push_back(op);
            }
        }
        if (fragment >= 0) {
            // The fragment program's samplers: texture parameters not bound by
            // the pass take the free stages in declaration order.
            uint32_t next = 0;
            for (size_t i = 0; i < impl.parameters.size(); ++i) {
                if (impl.parameters[i].type != GlfxType::Texture)
                    continue;
                const bool bound = std::any_of(pass->textures.begin(), pass->textures.end(),
                                               [&](const TextureBinding& b) { return b.parameter == i; });
                if (bound)
                    continue;
                auto used = [&](uint32_t s) {
                    return std::any_of(pass->textures.begin(), pass->textures.end(),
                                       [&](const TextureBinding& b) { return b.stage == s; });
                };
                while (next < GFX_STAGE_COUNT && used(next))
                    ++next;
                if (next >= GFX_STAGE_COUNT)
                    break;
                pass->textures.push_back({i, next});
            }
        }
        if (vertex >= 0 || fragment >= 0) {
            const std::pair<int, int> pair{vertex, fragment};
            auto it = std::find(programPairs.begin(), programPairs.end(), pair);
            if (it == programPairs.end()) {
                programPairs.push_back(pair);
                it = programPairs.end() - 1;
            }
            pass->program = int(it - programPairs.begin());
        }
        return true;
    }

    bool Techniques()
    {
        for (const auto& t : file.Techniques) {
            Technique technique;
            technique.name = t.Name;
            for (const auto& p : t.Passes) {
                Pass pass;
                if (!BuildPass(p, &pass))
                    return false;
                technique.passes.push_back(std::move(pass));
            }
            technique.saved = SavedKeysOf(technique.passes);
            impl.techniques.push_back(std::move(technique));
        }
        return true;
    }

    bool Programs()
    {
        for (auto [vertex, fragment] : programPairs) {
            const std::string vs = vertex >= 0 ? NumberedSource(file.Programs[size_t(vertex)]) : std::string();
            const std::string fs = fragment >= 0 ? NumberedSource(file.Programs[size_t(fragment)]) : std::string();
            GfxProgram* program = nullptr;
            std::string log;
            HRESULT hr = device->CreateProgram(vertex >= 0 ? vs.c_str() : nullptr, fragment >= 0 ? fs.c_str() : nullptr,
                                               &program, &log);
            if (FAILED(hr) || !program) {
                const GlfxProgram& named = file.Programs[size_t(vertex >= 0 ? vertex : fragment)];
                std::string names = vertex >= 0 ? file.Programs[size_t(vertex)].Name : std::string("fixed function");
                names += " + ";
                names += fragment >= 0 ? file.Programs[size_t(fragment)].Name : std::string("fixed function");
                return Fail(&error, named.Line, "programs " + names + " do not compile or link: " + log);
            }
            Program p;
            p.program = program;
            p.pushed.assign(impl.parameters.size(), 0);
            impl.programs.push_back(std::move(p));
        }
        // Sampler uniforms name the stage their texture is bound to.
        for (const auto& t : impl.techniques)
            for (const auto& pass : t.passes)
                if (pass.program >= 0)
                    for (const auto& b : pass.textures)
                        impl.programs[size_t(pass.program)].program->SetInt(impl.parameters[b.parameter].name.c_str(),
                                                                            int32_t(b.stage));
        return true;
    }
};

} // namespace

GfxEffect::GfxEffect(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GfxEffect::~GfxEffect() = default;

HRESULT GfxCreateEffect(GfxDevice* device, const void* data, uint32_t size, const void* defines, void* include,
                        uint32_t flags, GfxEffectPool* pool, GfxEffect** effect, std::string* errors)
{
    (void)defines, (void)include, (void)flags;
    if (errors)
        errors->clear();
    if (!effect)
        return GFXERR_INVALIDCALL;
    *effect = nullptr;
    if (!device || !data) {
        if (errors)
            *errors = "no device or no effect data";
        return GFXERR_INVALIDCALL;
    }
    GlfxFile file;
    std::string error;
    const char* text = static_cast<const char*>(data);
    bool ok = GlfxParse(text, size, &file, &error);
    auto impl = std::make_unique<GfxEffect::Impl>();
    if (ok) {
        impl->device = device;
        device->AddRef();
        if (pool) {
            impl->pool = pool;
            pool->AddRef();
        }
        Builder builder{device, pool, file, *impl, {}, {}};
        ok = builder.Parameters() && builder.Techniques() && builder.Programs();
        if (!ok)
            error = builder.error;
    }
    if (!ok) {
        GfxReport(0, "Effect does not compile: %s", error.c_str());
        if (errors)
            *errors = error;
        return E_FAIL;
    }
    impl->current = impl->techniques.empty() ? -1 : 0;
    *effect = new GfxEffect(std::move(impl));
    return S_OK;
}

// --- description -------------------------------------------------------------

HRESULT GfxEffect::GetDesc(GfxEffectDesc* desc) const
{
    if (!desc)
        return GFXERR_INVALIDCALL;
    desc->Creator = "glfx";
    desc->Parameters = uint32_t(m_impl->parameters.size());
    desc->Techniques = uint32_t(m_impl->techniques.size());
    desc->Functions = uint32_t(m_impl->programs.size());
    return S_OK;
}

HRESULT GfxEffect::GetDevice(GfxDevice** device) const
{
    if (!device)
        return GFXERR_INVALIDCALL;
    *device = m_impl->device;
    m_impl->device->AddRef();
    return S_OK;
}

HRESULT GfxEffect::GetPool(GfxEffectPool** pool) const
{
    if (!pool)
        return GFXERR_INVALIDCALL;
    *pool = m_impl->pool;
    if (*pool)
        (*pool)->AddRef();
    return S_OK;
}

// --- parameters --------------------------------------------------------------

GfxHandle GfxEffect::GetParameter(GfxHandle parent, uint32_t index) const
{
    if (parent || index >= m_impl->parameters.size())
        return nullptr;
    return m_impl->parameters[index].name.c_str();
}

GfxHandle GfxEffect::GetParameterByName(GfxHandle parent, const char* name) const
{
    if (parent || !name)
        return nullptr;
    for (const auto& p : m_impl->parameters)
        if (p.name == name)
            return p.name.c_str();
    return nullptr;
}

HRESULT GfxEffect::GetParameterDesc(GfxHandle parameter, GfxParameterDesc* desc) const
{
    const Parameter* p = m_impl->FindParameter(parameter);
    if (!p || !desc)
        return GFXERR_INVALIDCALL;
    *desc = GfxParameterDesc();
    desc->Name = p->name.c_str();
    desc->Flags = p->shared ? GFX_PARAMETER_SHARED : 0;
    switch (p->type) {
    case GlfxType::Float:
    case GlfxType::Float2:
    case GlfxType::Float3:
    case GlfxType::Float4:
        desc->Class = p->type == GlfxType::Float ? GFXPC_SCALAR : GFXPC_VECTOR;
        desc->Type = GFXPARAM_FLOAT;
        desc->Rows = 1;
        desc->Columns = uint32_t(GlfxTypeSize(p->type));
        break;
    case GlfxType::Float4x4:
        desc->Class = GFXPC_MATRIX_ROWS;
        desc->Type = GFXPARAM_FLOAT;
        desc->Rows = desc->Columns = 4;
        break;
    case GlfxType::Int:
    case GlfxType::Bool:
        desc->Class = GFXPC_SCALAR;
        desc->Type = p->type == GlfxType::Int ? GFXPARAM_INT : GFXPARAM_BOOL;
        desc->Rows = desc->Columns = 1;
        break;
    case GlfxType::Texture:
        desc->Class = GFXPC_OBJECT;
        desc->Type = GFXPARAM_TEXTURE;
        desc->Rows = desc->Columns = 1;
        break;
    }
    desc->Bytes = p->type == GlfxType::Texture ? uint32_t(sizeof(void*)) : 4u * desc->Rows * desc->Columns;
    return S_OK;
}

namespace
{

bool IsNumeric(GlfxType t) { return t != GlfxType::Texture; }
bool IsInteger(GlfxType t) { return t == GlfxType::Int || t == GlfxType::Bool; }

// A float given to or read from an integer: clamped to the int32 range, with
// a report when it did not fit, so a wrong value is never silent.
int32_t IntegerOf(const Parameter& p, float value)
{
    const int32_t integer = ClampToInt32(value);
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f)
        GfxReport(0, "Effect parameter '%s': %g does not fit an int; %d is used", p.name.c_str(), double(value),
                  integer);
    return integer;
}

HRESULT SetFloats(Parameter* p, const float* values, int count)
{
    if (!p || !values || !IsNumeric(p->type))
        return GFXERR_INVALIDCALL;
    GfxEffectValue& v = *p->value;
    if (IsInteger(p->type))
        v.integer = p->type == GlfxType::Bool ? (values[0] != 0.0f) : IntegerOf(*p, values[0]);
    else
        std::copy(values, values + std::min(count, GlfxTypeSize(p->type)), v.floats);
    ++v.version;
    return S_OK;
}

HRESULT GetFloats(const Parameter* p, float* values, int count)
{
    if (!p || !values || !IsNumeric(p->type))
        return GFXERR_INVALIDCALL;
    const GfxEffectValue& v = *p->value;
    if (IsInteger(p->type)) {
        values[0] = float(v.integer);
        std::fill(values + 1, values + count, 0.0f);
    } else {
        const int n = std::min(count, GlfxTypeSize(p->type));
        std::copy(v.floats, v.floats + n, values);
        std::fill(values + n, values + count, 0.0f);
    }
    return S_OK;
}

HRESULT SetInteger(Parameter* p, int32_t value)
{
    if (!p || !IsNumeric(p->type))
        return GFXERR_INVALIDCALL;
    GfxEffectValue& v = *p->value;
    if (IsInteger(p->type))
        v.integer = p->type == GlfxType::Bool ? (value != 0) : value;
    else
        v.floats[0] = float(value);
    ++v.version;
    return S_OK;
}

HRESULT GetInteger(const Parameter* p, int32_t* value)
{
    if (!p || !value || !IsNumeric(p->type))
        return GFXERR_INVALIDCALL;
    *value = IsInteger(p->type) ? p->value->integer : IntegerOf(*p, p->value->floats[0]);
    return S_OK;
}

} // namespace

HRESULT GfxEffect::SetFloat(GfxHandle h, float value) { return SetFloats(m_impl->FindParameter(h), &value, 1); }
HRESULT GfxEffect::GetFloat(GfxHandle h, float* value) const { return GetFloats(m_impl->FindParameter(h), value, 1); }
HRESULT GfxEffect::SetVector(GfxHandle h, const VECTOR4* value)
{
    return SetFloats(m_impl->FindParameter(h), value ? &value->x : nullptr, 4);
}
HRESULT GfxEffect::GetVector(GfxHandle h, VECTOR4* value) const
{
    return GetFloats(m_impl->FindParameter(h), value ? &value->x : nullptr, 4);
}
HRESULT GfxEffect::SetMatrix(GfxHandle h, const MATRIX* value)
{
    return SetFloats(m_impl->FindParameter(h), value ? &value->m[0][0] : nullptr, 16);
}
HRESULT GfxEffect::GetMatrix(GfxHandle h, MATRIX* value) const
{
    return GetFloats(m_impl->FindParameter(h), value ? &value->m[0][0] : nullptr, 16);
}
HRESULT GfxEffect::SetInt(GfxHandle h, int32_t value) { return SetInteger(m_impl->FindParameter(h), value); }
HRESULT GfxEffect::GetInt(GfxHandle h, int32_t* value) const { return GetInteger(m_impl->FindParameter(h), value); }
HRESULT GfxEffect::SetBool(GfxHandle h, bool value) { return SetInteger(m_impl->FindParameter(h), value ? 1 : 0); }
HRESULT GfxEffect::GetBool(GfxHandle h, bool* value) const
{
    int32_t v = 0;
    HRESULT hr = GetInteger(m_impl->FindParameter(h), &v);
    if (SUCCEEDED(hr) && value)
        *value = v != 0;
    return value ? hr : GFXERR_INVALIDCALL;
}

HRESULT GfxEffect::SetTexture(GfxHandle h, GfxBaseTexture* texture)
{
    Parameter* p = m_impl->FindParameter(h);
    if (!p || p->type != GlfxType::Texture)
        return GFXERR_INVALIDCALL;
    p->value->SetTexture(texture);
    return S_OK;
}

HRESULT GfxEffect::GetTexture(GfxHandle h, GfxBaseTexture** texture) const
{
    const Parameter* p = m_impl->FindParameter(h);
    if (!p || !texture || p->type != GlfxType::Texture)
        return GFXERR_INVALIDCALL;
    *texture = p->value->texture;
    if (*texture)
        (*texture)->AddRef();
    return S_OK;
}

// --- techniques ----------------------------------------------------------------

GfxHandle GfxEffect::GetTechnique(uint32_t index) const
{
    return index < m_impl->techniques.size() ? m_impl->techniques[index].name.c_str() : nullptr;
}

GfxHandle GfxEffect::GetTechniqueByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& t : m_impl->techniques)
        if (t.name == name)
            return t.name.c_str();
    return nullptr;
}

HRESULT GfxEffect::GetTechniqueDesc(GfxHandle technique, GfxTechniqueDesc* desc) const
{
    const int i = m_impl->FindTechnique(technique);
    if (i < 0 || !desc)
        return GFXERR_INVALIDCALL;
    desc->Name = m_impl->techniques[size_t(i)].name.c_str();
    desc->Passes = uint32_t(m_impl->techniques[size_t(i)].passes.size());
    desc->Annotations = 0;
    return S_OK;
}

GfxHandle GfxEffect::GetPass(GfxHandle technique, uint32_t index) const
{
    const int i = m_impl->FindTechnique(technique);
    if (i < 0 || index >= m_impl->techniques[size_t(i)].passes.size())
        return nullptr;
    return m_impl->techniques[size_t(i)].passes[index].name.c_str();
}

HRESULT GfxEffect::GetPassDesc(GfxHandle pass, GfxPassDesc* desc) const
{
    const Pass* p = m_impl->FindPass(pass);
    if (!p || !desc)
        return GFXERR_INVALIDCALL;
    desc->Name = p->name.c_str();
    desc->Annotations = 0;
    return S_OK;
}

HRESULT GfxEffect::SetTechnique(GfxHandle technique)
{
    const int i = m_impl->FindTechnique(technique);
    if (i < 0 || m_impl->begun)
        return GFXERR_INVALIDCALL;
    m_impl->current = i;
    return S_OK;
}

bool GfxEffect::DrawsOpaque() const
{
    if (m_impl->current < 0)
        return true;
    for (const Pass& pass : m_impl->techniques[size_t(m_impl->current)].passes)
        for (const GfxEffectStateOp& op : pass.states) {
            if (op.kind != GfxEffectStateOp::Kind::Render)
                continue;
            if ((op.type == GFXRS_ALPHABLENDENABLE && op.value != 0) ||
                ((op.type == GFXRS_ZENABLE || op.type == GFXRS_ZWRITEENABLE) && op.value == 0))
                return false;
        }
    return true;
}

GfxHandle GfxEffect::GetCurrentTechnique() const
{
    return m_impl->current < 0 ? nullptr : m_impl->techniques[size_t(m_impl->current)].name.c_str();
}

HRESULT GfxEffect::ValidateTechnique(GfxHandle technique) const
{
    return m_impl->FindTechnique(technique) < 0 ? GFXERR_INVALIDCALL : S_OK;
}

HRESULT GfxEffect::FindNextValidTechnique(GfxHandle technique, GfxHandle* next) const
{
    if (!next)
        return GFXERR_INVALIDCALL;
    *next = nullptr;
    size_t from = 0;
    if (technique) {
        const int i = m_impl->FindTechnique(technique);
        if (i < 0)
            return GFXERR_INVALIDCALL;
        from = size_t(i) + 1;
    }
    if (from >= m_impl->techniques.size())
        return S_FALSE;
    *next = m_impl->techniques[from].name.c_str();
    return S_OK;
}

// --- drawing -----------------------------------------------------------------------

HRESULT GfxEffect::Begin(uint32_t* passes, uint32_t flags)
{
    Impl& d = *m_impl;
    if (d.begun || d.current < 0)
        return GFXERR_INVALIDCALL;
    d.Save(d.techniques[size_t(d.current)], flags);
    d.begun = true;
    d.activePass = -1;
    if (passes)
        *passes = uint32_t(d.techniques[size_t(d.current)].passes.size());
    return S_OK;
}

HRESULT GfxEffect::BeginPass(uint32_t index)
{
    Impl& d = *m_impl;
    if (!d.begun || d.activePass >= 0)
        return GFXERR_INVALIDCALL;
    const Technique& t = d.techniques[size_t(d.current)];
    if (index >= t.passes.size())
        return GFXERR_INVALIDCALL;
    const Pass& pass = t.passes[index];
    for (const auto& op : pass.states) {
        switch (op.kind) {
        case GfxEffectStateOp::Kind::Render: d.device->SetRenderState(GfxRenderStateType(op.type), op.value); break;
        case GfxEffectStateOp::Kind::Stage:
            d.device->SetTextureStageState(op.index, GfxTextureStageStateType(op.type), op.value);
            break;
        case GfxEffectStateOp::Kind::Sampler:
            d.device->SetSamplerState(op.index, GfxSamplerStateType(op.type), op.value);
            break;
        default: break;
        }
    }
    d.BindTextures(pass);
    if (pass.program >= 0) {
        Program& prog = d.programs[size_t(pass.program)];
        d.PushUniforms(prog);
        d.device->SetProgram(prog.program);
    } else {
        d.device->SetProgram(nullptr);
    }
    d.activePass = int(index);
    return S_OK;
}

HRESULT GfxEffect::CommitChanges()
{
    Impl& d = *m_impl;
    if (!d.begun || d.activePass < 0)
        return GFXERR_INVALIDCALL;
    const Pass& pass = d.techniques[size_t(d.current)].passes[size_t(d.activePass)];
    d.BindTextures(pass);
    if (pass.program >= 0)
        d.PushUniforms(d.programs[size_t(pass.program)]);
    return S_OK;
}

HRESULT GfxEffect::EndPass()
{
    Impl& d = *m_impl;
    if (!d.begun || d.activePass < 0)
        return GFXERR_INVALIDCALL;
    d.activePass = -1;
    return S_OK;
}

HRESULT GfxEffect::End()
{
    Impl& d = *m_impl;
    if (!d.begun)
        return GFXERR_INVALIDCALL;
    d.RestoreAndForget();
    d.begun = false;
    d.activePass = -1;
    return S_OK;
}
