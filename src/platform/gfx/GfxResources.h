#pragma once
// Counted device resources: vertex and index buffers, textures, cube textures,
// surfaces and GLSL programs. They are backend-neutral: each keeps its
// description, pool, usage and (where it can be locked) a CPU copy of its
// contents; the device that made it attaches one opaque backend object (GL
// names, for the GL device). Every resource holds a reference on its device,
// so the device lives until the last of its resources is released.
//
// Counting follows the usual rules: a creating call returns the object with
// one reference; Release at zero destroys it. A surface that is a level of a
// texture shares the texture's count. The back buffer and the automatic depth
// surface belong to the device: references to them are counted on the device
// and as "held" references, which a Reset refuses while any are held.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/GfxTypes.h"

class GfxDevice;
class GfxResource;
class GfxSurface;

// ---------------------------------------------------------------------------
class GfxUnknown
{
public:
    GfxUnknown(const GfxUnknown&) = delete;
    GfxUnknown& operator=(const GfxUnknown&) = delete;

    virtual uint32_t AddRef();
    virtual uint32_t Release();
    uint32_t GetRefCount() const { return m_refCount; }

protected:
    GfxUnknown() = default;
    virtual ~GfxUnknown() = default;

    uint32_t m_refCount = 1;
};

// Backend data attached to a resource by the device that made it.
class GfxBackendObject
{
public:
    virtual ~GfxBackendObject() = default;
};

// What a resource tells its device about its life. The device base implements it.
class GfxResourceTracker
{
public:
    virtual void OnResourceCreated(GfxResource* resource) = 0;
    // Called before the resource's backend object is destroyed: the device
    // unbinds it from every slot.
    virtual void OnResourceDestroyed(GfxResource* resource) = 0;

protected:
    ~GfxResourceTracker() = default;
};

// ---------------------------------------------------------------------------
class GfxResource : public GfxUnknown
{
public:
    // The device, with a reference added (like every getter of an object).
    HRESULT GetDevice(GfxDevice** device) const;
    // The device without a reference.
    GfxDevice* GetOwner() const { return m_device; }

    GfxResourceType GetType() const { return m_type; }
    GfxPool GetPool() const { return m_pool; }
    uint32_t GetUsage() const { return m_usage; }
    // Bytes the resource occupies on the device (for pool accounting).
    uint64_t GetByteSize() const { return m_byteSize; }

    GfxBackendObject* GetBackend() const { return m_backend.get(); }
    void SetBackend(std::unique_ptr<GfxBackendObject> backend) { m_backend = std::move(backend); }

    // At zero the device hears of it first (while the object is whole), then it is destroyed.
    uint32_t Release() override;

protected:
    // tracked: registered with the device and holding a device reference.
    // Level surfaces and the device's own surfaces are not.
    GfxResource(GfxDevice* device, GfxResourceTracker* tracker, GfxResourceType type, GfxPool pool,
                uint32_t usage, uint64_t byteSize, bool tracked = true);
    ~GfxResource() override;

    GfxDevice* m_device;
    GfxResourceTracker* m_tracker;

private:
    GfxResourceType m_type;
    GfxPool m_pool;
    uint32_t m_usage;
    uint64_t m_byteSize;
    bool m_tracked;
    std::unique_ptr<GfxBackendObject> m_backend;
};

// ---------------------------------------------------------------------------
// Vertex and index buffers: a CPU copy that Lock hands out. Unlock records the
// written range for the backend, which uploads only that. A DISCARD lock of a
// dynamic buffer drops the old contents: the backend orphans its storage, and
// only what was written since is defined (the valid range) until locks
// without DISCARD fill the rest.
class GfxBuffer : public GfxResource
{
public:
    // size 0 locks from offset to the end. A range past the end, a second
    // Lock before Unlock or a null pointer fail with INVALIDCALL (*data null).
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT Unlock();

    bool IsLocked() const { return m_locked; }
    uint32_t GetLength() const { return m_length; }
    const uint8_t* GetData() const { return m_data.get(); }

    // For the backend: the range to upload since the last call, [begin, end).
    // False when nothing was written. discarded: a DISCARD lock happened, the
    // old storage must be dropped before the range is uploaded.
    bool TakeDirtyRange(uint32_t& begin, uint32_t& end, bool& discarded);
    // The bytes whose contents are defined, [begin, end): everything at first;
    // after a DISCARD lock, what was written since.
    uint32_t GetValidBegin() const { return m_validBegin; }
    uint32_t GetValidEnd() const { return m_validEnd; }

protected:
    GfxBuffer(GfxDevice* device, GfxResourceTracker* tracker, GfxResourceType type, uint32_t length,
              uint32_t usage, GfxPool pool);
    // The bytes [begin, end) were written and unlocked.
    virtual void OnUnlocked(uint32_t begin, uint32_t end) {}

    // The fields both buffer descriptions share; false for a null desc.
    template <class Desc> bool FillDesc(Desc* desc, GfxFormat format) const
    {
        if (!desc)
            return false;
        desc->Format = format;
        desc->Type = GetType();
        desc->Usage = GetUsage();
        desc->Pool = GetPool();
        desc->Size = GetLength();
        return true;
    }

private:
    struct FreeBytes
    {
        void operator()(uint8_t* bytes) const;
    };
    // Zeroed fresh from the C heap (calloc): pages never written stay out of
    // the process's resident memory, which counts for large ring buffers.
    std::unique_ptr<uint8_t[], FreeBytes> m_data;
    uint32_t m_length = 0;
    bool m_locked = false;
    bool m_discardLock = false;
    uint32_t m_lockBegin = 0, m_lockEnd = 0, m_lockFlags = 0;
    uint32_t m_dirtyBegin = 0, m_dirtyEnd = 0;
    uint32_t m_validBegin = 0, m_validEnd = 0;
    bool m_discarded = false;
};

class GfxVertexBuffer : public GfxBuffer
{
public:
    GfxVertexBuffer(GfxDevice* device, GfxResourceTracker* tracker, uint32_t length, uint32_t usage,
                    uint32_t fvf, GfxPool pool);
    HRESULT GetDesc(GfxVertexBufferDesc* desc) const;
    uint32_t GetFVF() const { return m_fvf; }

private:
    uint32_t m_fvf;
};

// Index buffers also keep the lowest and highest index of every run of
// kSummaryRun indices, brought up to date at each Unlock, so that a draw
// finds the index range it reads without scanning all its indices.
class GfxIndexBuffer : public GfxBuffer
{
public:
    static constexpr uint32_t kSummaryRun = 256;

    GfxIndexBuffer(GfxDevice* device, GfxResourceTracker* tracker, uint32_t length, uint32_t usage,
                   GfxFormat format, GfxPool pool);
    HRESULT GetDesc(GfxIndexBufferDesc* desc) const;
    GfxFormat GetFormat() const { return m_format; }
    uint32_t GetIndexSize() const { return m_format == GFXFMT_INDEX32 ? 4 : 2; }
    uint32_t GetIndexCount() const { return GetLength() / GetIndexSize(); }
    uint32_t IndexAt(uint32_t i) const;
    // The lowest and highest of the count indices from first on. False when
    // they reach past the buffer or outside its valid range.
    bool FindIndexRange(uint32_t first, uint32_t count, uint32_t& lowest, uint32_t& highest) const;

protected:
    void OnUnlocked(uint32_t begin, uint32_t end) override;

private:
    // Folds indices [from, to) into lowest and highest.
    void FoldIndices(uint32_t from, uint32_t to, uint32_t& lowest, uint32_t& highest) const;

    GfxFormat m_format;
    std::vector<uint32_t> m_runLowest, m_runHighest;
};

// ---------------------------------------------------------------------------
// Textures: levels of CPU copies (none for render targets, whose contents live
// in the backend). One face for 2D textures, six for cube textures.
class GfxBaseTexture : public GfxResource
{
public:
    uint32_t GetLevelCount() const { return m_levelCount; }
    // Most detailed level drawn; managed textures only (others keep 0). Clamped
    // to the level count; returns the previous value.
    uint32_t SetLOD(uint32_t lod);
    uint32_t GetLOD() const { return m_lod; }
    GfxFormat GetFormat() const { return m_format; }
    uint32_t GetFaceCount() const { return m_faceCount; }
    bool IsRenderTarget() const { return (GetUsage() & GFXUSAGE_RENDERTARGET) != 0; }

    // For the backend.
    struct Level {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> data;  // empty for render targets
        bool locked = false;
        bool readOnlyLock = false;
        bool dirty = true;
    };
    const Level* GetLevel(uint32_t face, uint32_t level) const;
    Level* GetLevel(uint32_t face, uint32_t level);
    // Set on any change the backend has not taken yet (contents or LOD).
    bool IsDirty() const { return m_dirty; }
    void ClearDirty();

    // The surface of one level, made on first use; it shares this texture's count.
    GfxSurface* GetLevelSurface(uint32_t face, uint32_t level);

protected:
    GfxBaseTexture(GfxDevice* device, GfxResourceTracker* tracker, GfxResourceType type, uint32_t faces,
                   uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                   GfxPool pool);
    ~GfxBaseTexture() override;

    HRESULT LockLevel(uint32_t face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                      uint32_t flags);
    HRESULT UnlockLevel(uint32_t face, uint32_t level);
    HRESULT LevelDesc(uint32_t level, GfxSurfaceDesc* desc) const;
    static uint32_t BlockBytesOf(GfxFormat format);
    friend class GfxSurface;

private:
    GfxFormat m_format;
    uint32_t m_faceCount;
    uint32_t m_levelCount;
    uint32_t m_lod = 0;
    bool m_dirty = true;
    std::vector<Level> m_levels;                       // face * levelCount + level
    std::vector<std::unique_ptr<GfxSurface>> m_surfaces;  // same index

public:
    // Number of levels of a full chain down to 1x1.
    static uint32_t FullChainLength(uint32_t width, uint32_t height);
    // Bytes of all levels, for pool accounting.
    static uint64_t ChainBytes(GfxFormat format, uint32_t width, uint32_t height, uint32_t levels);
};

class GfxTexture : public GfxBaseTexture
{
public:
    GfxTexture(GfxDevice* device, GfxResourceTracker* tracker, uint32_t width, uint32_t height,
               uint32_t levels, uint32_t usage, GfxFormat format, GfxPool pool);

    HRESULT GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) const { return LevelDesc(level, desc); }
    // Adds a reference (to this texture).
    HRESULT GetSurfaceLevel(uint32_t level, GfxSurface** surface);
    // rect null: the whole level. Refused for render targets and for the
    // default pool without DYNAMIC usage.
    HRESULT LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
    {
        return LockLevel(0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(uint32_t level) { return UnlockLevel(0, level); }
};

class GfxCubeTexture : public GfxBaseTexture
{
public:
    GfxCubeTexture(GfxDevice* device, GfxResourceTracker* tracker, uint32_t edge, uint32_t levels,
                   uint32_t usage, GfxFormat format, GfxPool pool);

    HRESULT GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) const { return LevelDesc(level, desc); }
    HRESULT GetCubeMapSurface(GfxCubeMapFace face, uint32_t level, GfxSurface** surface);
    HRESULT LockRect(GfxCubeMapFace face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                     uint32_t flags)
    {
        return LockLevel(face, level, locked, rect, flags);
    }
    HRESULT UnlockRect(GfxCubeMapFace face, uint32_t level) { return UnlockLevel(face, level); }
};

// ---------------------------------------------------------------------------
// A surface: a level of a texture, a render target or depth surface of its
// own, or one of the device's own (back buffer, automatic depth).
class GfxSurface : public GfxResource
{
public:
    enum class Kind { TextureLevel, Standalone, DeviceOwned };

    // Standalone render target or depth surface.
    GfxSurface(GfxDevice* device, GfxResourceTracker* tracker, const GfxSurfaceDesc& desc);
    // A level of a texture.
    GfxSurface(GfxBaseTexture* container, uint32_t face, uint32_t level, const GfxSurfaceDesc& desc);
    // The device's own; it starts with no reference held.
    GfxSurface(GfxDevice* device, const GfxSurfaceDesc& desc, bool deviceOwned);

    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT GetDesc(GfxSurfaceDesc* desc) const;
    const GfxSurfaceDesc& Desc() const { return m_desc; }
    Kind GetKind() const { return m_kind; }
    GfxBaseTexture* GetContainer() const { return m_container; }
    uint32_t GetFace() const { return m_face; }
    uint32_t GetLevelIndex() const { return m_level; }
    // References callers hold on a device-owned surface.
    uint32_t GetHeldCount() const { return m_held; }
    bool IsDepth() const { return GfxFormatIsDepth(m_desc.Format); }

    // Texture levels only: forwards to the container.
    HRESULT LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags);
    HRESULT UnlockRect();

    // The device resizes its own surfaces on Reset.
    void ResetDesc(const GfxSurfaceDesc& desc) { m_desc = desc; }

    // Public for the owners that destroy level and device surfaces directly;
    // everyone else calls Release.
    ~GfxSurface() override = default;

private:

    Kind m_kind;
    GfxSurfaceDesc m_desc;
    GfxBaseTexture* m_container = nullptr;
    uint32_t m_face = 0;
    uint32_t m_level = 0;
    uint32_t m_held = 0;
};

// ---------------------------------------------------------------------------
// A GLSL program made by GfxDevice::CreateProgram. Either stage may be absent:
// the fixed-function emulation generates it from the device state at draw.
// Uniform values are kept here and uploaded whenever the program draws, so
// they may be set at any time (also before the program is current).
struct GfxUniformValue {
    bool isInt = false;
    std::vector<float> floats;
    std::vector<int32_t> ints;
};

class GfxProgram : public GfxResource
{
public:
    GfxProgram(GfxDevice* device, GfxResourceTracker* tracker, std::string vertexSource,
               std::string fragmentSource);

    const std::string& GetVertexSource() const { return m_vertexSource; }
    const std::string& GetFragmentSource() const { return m_fragmentSource; }
    bool HasVertexStage() const { return !m_vertexSource.empty(); }
    bool HasFragmentStage() const { return !m_fragmentSource.empty(); }

    // float, vec2-4, arrays of them: count floats in declaration order.
    void SetFloats(const char* name, const float* values, uint32_t count);
    void SetFloat(const char* name, float value) { SetFloats(name, &value, 1); }
    void SetVector(const char* name, const VECTOR4& value) { SetFloats(name, &value.x, 4); }
    // A mat4 as the engine stores it; in GLSL `m * v` then equals v * M.
    void SetMatrix(const char* name, const MATRIX& value) { SetFloats(name, &value.m[0][0], 16); }
    // int, bool, ivecN and sampler uniforms (the value is the sampler's stage).
    void SetInts(const char* name, const int32_t* values, uint32_t count);
    void SetInt(const char* name, int32_t value) { SetInts(name, &value, 1); }

    const GfxUniformValue* FindUniform(const std::string& name) const;
    // Ordered by name; looked up without making a string, so setting a
    // uniform the program already has allocates nothing.
    using UniformMap = std::map<std::string, GfxUniformValue, std::less<>>;
    const UniformMap& GetUniforms() const { return m_uniforms; }
    // Grows on every set: a backend uploads again when it differs.
    uint64_t GetValuesVersion() const { return m_version; }

private:
    std::string m_vertexSource;
    std::string m_fragmentSource;
    // The value of the name, made empty on first use.
    GfxUniformValue& Uniform(const char* name);

    UniformMap m_uniforms;
    uint64_t m_version = 1;
};
