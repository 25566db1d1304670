#include "platform/gfx/GfxResources.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/gfx/GfxDevice.h"

// ---------------------------------------------------------------------------
uint32_t GfxUnknown::AddRef() { return ++m_refCount; }

uint32_t GfxUnknown::Release()
{
    if (m_refCount == 0)
        return 0;
    uint32_t left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}

// ---------------------------------------------------------------------------
GfxResource::GfxResource(GfxDevice* device, GfxResourceTracker* tracker, GfxResourceType type, GfxPool pool,
                         uint32_t usage, uint64_t byteSize, bool tracked)
    : m_device(device), m_tracker(tracker), m_type(type), m_pool(pool), m_usage(usage), m_byteSize(byteSize),
      m_tracked(tracked && device && tracker)
{
    if (m_tracked) {
        m_device->AddRef();
        m_tracker->OnResourceCreated(this);
    }
}

GfxResource::~GfxResource()
{
    m_backend.reset();
    if (m_tracked)
        m_device->Release();
}

uint32_t GfxResource::Release()
{
    if (m_refCount == 0)
        return 0;
    uint32_t left = --m_refCount;
    if (left == 0) {
        if (m_tracked)
            m_tracker->OnResourceDestroyed(this);
        delete this;
    }
    return left;
}

HRESULT GfxResource::GetDevice(GfxDevice** device) const
{
    if (!device)
        return GFXERR_INVALIDCALL;
    *device = m_device;
    if (m_device)
        m_device->AddRef();
    return m_device ? S_OK : GFXERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------
GfxBuffer::GfxBuffer(GfxDevice* device, GfxResourceTracker* tracker, GfxResourceType type, uint32_t length,
                     uint32_t usage, GfxPool pool)
    : GfxResource(device, tracker, type, pool, usage, length),
      m_data(static_cast<uint8_t*>(std::calloc(length ? length : 1, 1))),
      m_length(length),
      m_validEnd(length)
{
    if (!m_data)
        throw std::bad_alloc();
}

void GfxBuffer::FreeBytes::operator()(uint8_t* bytes) const { std::free(bytes); }

HRESULT GfxBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (!data)
        return GFXERR_INVALIDCALL;
    *data = nullptr;
    const uint32_t length = GetLength();
    if (m_locked || offset > length)
        return GFXERR_INVALIDCALL;
    if (size == 0)
        size = length - offset;
    if (size > length - offset || size == 0)
        return GFXERR_INVALIDCALL;
    m_locked = true;
    m_lockBegin = offset;
    m_lockEnd = offset + size;
    m_lockFlags = flags;
    m_discardLock = (flags & GFXLOCK_DISCARD) && (GetUsage() & GFXUSAGE_DYNAMIC);
    if (m_discardLock)
        m_discarded = true;
    *data = m_data.get() + offset;
    return S_OK;
}

HRESULT GfxBuffer::Unlock()
{
    if (!m_locked)
        return GFXERR_INVALIDCALL;
    m_locked = false;
    if (m_lockFlags & GFXLOCK_READONLY)
        return S_OK;
    uint32_t begin = m_lockBegin, end = m_lockEnd;
    if (m_discardLock) {
        // The old contents are gone: only this range is defined, and only
        // this range is uploaded into the fresh storage.
        m_validBegin = begin;
        m_validEnd = end;
        m_dirtyBegin = begin;
        m_dirtyEnd = end;
    } else {
        // A write apart from the valid range takes the gap between with it
        // (the CPU copy holds it), so the valid range stays one piece that
        // the backend holds whole.
        if (m_validBegin < m_validEnd) {
            begin = std::min(begin, m_validEnd);
            end = std::max(end, m_validBegin);
            m_validBegin = std::min(m_validBegin, begin);
            m_validEnd = std::max(m_validEnd, end);
        } else {
            m_validBegin = begin;
            m_validEnd = end;
        }
        if (m_dirtyBegin == m_dirtyEnd) {
            m_dirtyBegin = begin;
            m_dirtyEnd = end;
        } else {
            m_dirtyBegin = std::min(m_dirtyBegin, begin);
            m_dirtyEnd = std::max(m_dirtyEnd, end);
        }
    }
    OnUnlocked(begin, end);
    return S_OK;
}

bool GfxBuffer::TakeDirtyRange(uint32_t& begin, uint32_t& end, bool& discarded)
{
    discarded = m_discarded;
    begin = m_dirtyBegin;
    end = m_dirtyEnd;
    const bool any = m_dirtyBegin != m_dirtyEnd || m_discarded;
    m_dirtyBegin = m_dirtyEnd = 0;
    m_discarded = false;
    return any;
}

GfxVertexBuffer::GfxVertexBuffer(GfxDevice* device, GfxResourceTracker* tracker, uint32_t length, uint32_t usage,
                                 uint32_t fvf, GfxPool pool)
    : GfxBuffer(device, tracker, GFXRTYPE_VERTEXBUFFER, length, usage, pool), m_fvf(fvf)
{
}

HRESULT GfxVertexBuffer::GetDesc(GfxVertexBufferDesc* desc) const
{
    if (!FillDesc(desc, GFXFMT_UNKNOWN))
        return GFXERR_INVALIDCALL;
    desc->FVF = m_fvf;
    return S_OK;
}

GfxIndexBuffer::GfxIndexBuffer(GfxDevice* device, GfxResourceTracker* tracker, uint32_t length, uint32_t usage,
                               GfxFormat format, GfxPool pool)
    : GfxBuffer(device, tracker, GFXRTYPE_INDEXBUFFER, length, usage, pool), m_format(format)
{
    // A new buffer holds zeros.
    const size_t runs = (GetIndexCount() + kSummaryRun - 1) / kSummaryRun;
    m_runLowest.assign(runs, 0);
    m_runHighest.assign(runs, 0);
}

uint32_t GfxIndexBuffer::IndexAt(uint32_t i) const
{
    if (GetIndexSize() == 2) {
        uint16_t v;
        std::memcpy(&v, GetData() + size_t(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, GetData() + size_t(i) * 4, 4);
    return v;
}

void GfxIndexBuffer::OnUnlocked(uint32_t begin, uint32_t end)
{
    const uint32_t size = GetIndexSize();
    const uint32_t count = GetIndexCount();
    if (end <= begin || count == 0)
        return;
    const uint32_t firstRun = (begin / size) / kSummaryRun;
    const uint32_t lastRun = std::min((end - 1) / size, count - 1) / kSummaryRun;
    for (uint32_t run = firstRun; run <= lastRun; ++run) {
        const uint32_t from = run * kSummaryRun, to = std::min(from + kSummaryRun, count);
        uint32_t lowest = size == 2 ? 0xFFFFu : 0xFFFFFFFFu, highest = 0;
        FoldIndices(from, to, lowest, highest);
        m_runLowest[run] = lowest;
        m_runHighest[run] = highest;
    }
}

void GfxIndexBuffer::FoldIndices(uint32_t from, uint32_t to, uint32_t& lowest, uint32_t& highest) const
{
    const uint8_t* data = GetData();
    if (GetIndexSize() == 2) {
        uint32_t i = from;
#if defined(__SSE2__)
        // Eight at a time: SSE2 compares signed words, so the indices are
        // moved by 0x8000 into the signed range and back.
        if (to > i && to - i >= 16) {
            const __m128i bias = _mm_set1_epi16(int16_t(-0x8000));
            __m128i low = _mm_set1_epi16(0x7FFF), high = _mm_set1_epi16(int16_t(-0x8000));
            for (; i + 8 <= to; i += 8) {
                const __m128i v =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size_t(i) * 2)), bias);
                low = _mm_min_epi16(low, v);
                high = _mm_max_epi16(high, v);
            }
            alignas(16) uint16_t lows[8], highs[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_xor_si128(low, bias));
            _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_xor_si128(high, bias));
            for (int k = 0; k < 8; ++k) {
                lowest = std::min<uint32_t>(lowest, lows[k]);
                highest = std::max<uint32_t>(highest, highs[k]);
            }
        }
#endif
        for (; i < to; ++i) {
            uint16_t index;
            std::memcpy(&index, data + size_t(i) * 2, 2);
            lowest = std::min<uint32_t>(lowest, index);
            highest = std::max<uint32_t>(highest, index);
        }
        return;
    }
    for (uint32_t i = from; i < to; ++i) {
        uint32_t index;
        std::memcpy(&index, data + size_t(i) * 4, 4);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
}

bool GfxIndexBuffer::FindIndexRange(uint32_t first, uint32_t count, uint32_t& lowest, uint32_t& highest) const
{
    const uint32_t size = GetIndexSize();
    const uint64_t end = uint64_t(first) + count;
    if (count == 0 || end > GetIndexCount())
        return false;
    if (uint64_t(first) * size < GetValidBegin() || end * size > GetValidEnd())
        return false;
    lowest = 0xFFFFFFFFu;
    highest = 0;
    // The whole runs from their summary, the ends index by index.
    const uint32_t last = uint32_t(end);
    const uint32_t firstWhole = (first + kSummaryRun - 1) / kSummaryRun;
    const uint32_t endWhole = last / kSummaryRun;
    if (firstWhole >= endWhole) {
        FoldIndices(first, last, lowest, highest);
        return true;
    }
    FoldIndices(first, firstWhole * kSummaryRun, lowest, highest);
    for (uint32_t run = firstWhole; run < endWhole; ++run) {
        lowest = std::min(lowest, m_runLowest[run]);
        highest = std::max(highest, m_runHighest[run]);
    }
    FoldIndices(endWhole * kSummaryRun, last, lowest, highest);
    return true;
}

HRESULT GfxIndexBuffer::GetDesc(GfxIndexBufferDesc* desc) const
{
    return FillDesc(desc, m_format) ? S_OK : GFXERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------
uint32_t GfxBaseTexture::FullChainLength(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

uint64_t GfxBaseTexture::ChainBytes(GfxFormat format, uint32_t width, uint32_t height, uint32_t levels)
{
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        bytes += GfxFormatLevelSize(format, width, height);
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return bytes;
}

static bool HoldsCpuCopy(uint32_t usage)
{
    return (usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DEPTHSTENCIL)) == 0;
}

GfxBaseTexture::GfxBaseTexture(GfxDevice* device, GfxResourceTracker* tracker, GfxResourceType type,
                               uint32_t faces, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               GfxFormat format, GfxPool pool)
    : GfxResource(device, tracker, type, pool, usage,
                  faces * ChainBytes(format, width, height, levels ? levels : FullChainLength(width, height))),
      m_format(format), m_faceCount(faces), m_levelCount(levels ? levels : FullChainLength(width, height))
{
    m_levels.resize(size_t(m_faceCount) * m_levelCount);
    m_surfaces.resize(m_levels.size());
    for (uint32_t face = 0; face < m_faceCount; ++face) {
        uint32_t w = width, h = height;
        for (uint32_t level = 0; level < m_levelCount; ++level) {
            Level& l = m_levels[size_t(face) * m_levelCount + level];
            l.width = w;
            l.height = h;
            if (HoldsCpuCopy(usage))
                l.data.assign(GfxFormatLevelSize(format, w, h), 0);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
}

GfxBaseTexture::~GfxBaseTexture() = default;

uint32_t GfxBaseTexture::SetLOD(uint32_t lod)
{
    const uint32_t previous = m_lod;
    if (GetPool() != GFXPOOL_MANAGED)
        return 0;
    m_lod = std::min(lod, m_levelCount - 1);
    if (m_lod != previous)
        m_dirty = true;
    return previous;
}

const GfxBaseTexture::Level* GfxBaseTexture::GetLevel(uint32_t face, uint32_t level) const
{
    if (face >= m_faceCount || level >= m_levelCount)
        return nullptr;
    return &m_levels[size_t(face) * m_levelCount + level];
}

GfxBaseTexture::Level* GfxBaseTexture::GetLevel(uint32_t face, uint32_t level)
{
    if (face >= m_faceCount || level >= m_levelCount)
        return nullptr;
    return &m_levels[size_t(face) * m_levelCount + level];
}

void GfxBaseTexture::ClearDirty()
{
    m_dirty = false;
    for (Level& l : m_levels)
        l.dirty = false;
}

GfxSurface* GfxBaseTexture::GetLevelSurface(uint32_t face, uint32_t level)
{
    const Level* l = GetLevel(face, level);
    if (!l)
        return nullptr;
    std::unique_ptr<GfxSurface>& slot = m_surfaces[size_t(face) * m_levelCount + level];
    if (!slot) {
        GfxSurfaceDesc desc;
        desc.Format = m_format;
        desc.Type = GFXRTYPE_SURFACE;
        desc.Usage = GetUsage();
        desc.Pool = GetPool();
        desc.Width = l->width;
        desc.Height = l->height;
        slot.reset(new GfxSurface(this, face, level, desc));
    }
    return slot.get();
}

HRESULT GfxBaseTexture::LockLevel(uint32_t face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                                  uint32_t flags)
{
    if (!locked)
        return GFXERR_INVALIDCALL;
    locked->pBits = nullptr;
    locked->Pitch = 0;
    Level* l = GetLevel(face, level);
    if (!l || l->locked || l->data.empty())
        return GFXERR_INVALIDCALL;
    if (GetPool() == GFXPOOL_DEFAULT && !(GetUsage() & GFXUSAGE_DYNAMIC))
        return GFXERR_INVALIDCALL;
    const uint32_t pitch = GfxFormatPitch(m_format, l->width);
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            uint32_t(rect->right) > l->width || uint32_t(rect->bottom) > l->height)
            return GFXERR_INVALIDCALL;
        if (GfxFormatIsCompressed(m_format)) {
            if ((rect->left % 4) || (rect->top % 4))
                return GFXERR_INVALIDCALL;
            offset = size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * BlockBytesOf(m_format);
        } else {
            offset = size_t(rect->top) * pitch + size_t(rect->left) * GfxFormatBytesPerPixel(m_format);
        }
    }
    l->locked = true;
    l->readOnlyLock = (flags & GFXLOCK_READONLY) != 0;
    locked->pBits = l->data.data() + offset;
    locked->Pitch = int32_t(pitch);
    return S_OK;
}

HRESULT GfxBaseTexture::UnlockLevel(uint32_t face, uint32_t level)
{
    Level* l = GetLevel(face, level);
    if (!l || !l->locked)
        return GFXERR_INVALIDCALL;
    l->locked = false;
    if (!l->readOnlyLock) {
        l->dirty = true;
        m_dirty = true;
    }
    return S_OK;
}

HRESULT GfxBaseTexture::LevelDesc(uint32_t level, GfxSurfaceDesc* desc) const
{
    const Level* l = GetLevel(0, level);
    if (!desc || !l)
        return GFXERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = GFXRTYPE_SURFACE;
    desc->Usage = GetUsage();
    desc->Pool = GetPool();
    desc->MultiSampleType = GFXMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = l->width;
    desc->Height = l->height;
    return S_OK;
}

uint32_t GfxBaseTexture::BlockBytesOf(GfxFormat format) { return format == GFXFMT_DXT1 ? 8 : 16; }

GfxTexture::GfxTexture(GfxDevice* device, GfxResourceTracker* tracker, uint32_t width, uint32_t height,
                       uint32_t levels, uint32_t usage, GfxFormat format, GfxPool pool)
    : GfxBaseTexture(device, tracker, GFXRTYPE_TEXTURE, 1, width, height, levels, usage, format, pool)
{
}

HRESULT GfxTexture::GetSurfaceLevel(uint32_t level, GfxSurface** surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    *surface = GetLevelSurface(0, level);
    if (!*surface)
        return GFXERR_INVALIDCALL;
    (*surface)->AddRef();
    return S_OK;
}

GfxCubeTexture::GfxCubeTexture(GfxDevice* device, GfxResourceTracker* tracker, uint32_t edge, uint32_t levels,
                               uint32_t usage, GfxFormat format, GfxPool pool)
    : GfxBaseTexture(device, tracker, GFXRTYPE_CUBETEXTURE, 6, edge, edge, levels, usage, format, pool)
{
}

HRESULT GfxCubeTexture::GetCubeMapSurface(GfxCubeMapFace face, uint32_t level, GfxSurface** surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    *surface = GetLevelSurface(face, level);
    if (!*surface)
        return GFXERR_INVALIDCALL;
    (*surface)->AddRef();
    return S_OK;
}

// ---------------------------------------------------------------------------
static uint64_t SurfaceBytes(const GfxSurfaceDesc& desc)
{
    return GfxFormatLevelSize(desc.Format, desc.Width, desc.Height);
}

GfxSurface::GfxSurface(GfxDevice* device, GfxResourceTracker* tracker, const GfxSurfaceDesc& desc)
    : GfxResource(device, tracker, GFXRTYPE_SURFACE, desc.Pool, desc.Usage, SurfaceBytes(desc)),
      m_kind(Kind::Standalone), m_desc(desc)
{
}

GfxSurface::GfxSurface(GfxBaseTexture* container, uint32_t face, uint32_t level, const GfxSurfaceDesc& desc)
    : GfxResource(container->GetOwner(), nullptr, GFXRTYPE_SURFACE, desc.Pool, desc.Usage, 0, false),
      m_kind(Kind::TextureLevel), m_desc(desc), m_container(container), m_face(face), m_level(level)
{
}

GfxSurface::GfxSurface(GfxDevice* device, const GfxSurfaceDesc& desc, bool)
    : GfxResource(device, nullptr, GFXRTYPE_SURFACE, GFXPOOL_DEFAULT, desc.Usage, SurfaceBytes(desc), false),
      m_kind(Kind::DeviceOwned), m_desc(desc)
{
    m_refCount = 0;
}

uint32_t GfxSurface::AddRef()
{
    switch (m_kind) {
    case Kind::TextureLevel:
        return m_container->AddRef();
    case Kind::DeviceOwned:
        ++m_held;
        m_device->AddRef();
        return m_held;
    case Kind::Standalone:
        break;
    }
    return GfxResource::AddRef();
}

uint32_t GfxSurface::Release()
{
    switch (m_kind) {
    case Kind::TextureLevel:
        return m_container->Release();
    case Kind::DeviceOwned: {
        if (m_held == 0)
            return 0;
        const uint32_t left = --m_held;
        m_device->Release();  // may destroy the device and this surface with it
        return left;
    }
    case Kind::Standalone:
        break;
    }
    return GfxResource::Release();
}

HRESULT GfxSurface::GetDesc(GfxSurfaceDesc* desc) const
{
    if (!desc)
        return GFXERR_INVALIDCALL;
    *desc = m_desc;
    return S_OK;
}

HRESULT GfxSurface::LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
{
    if (m_kind != Kind::TextureLevel)
        return GFXERR_INVALIDCALL;
    return m_container->LockLevel(m_face, m_level, locked, rect, flags);
}

HRESULT GfxSurface::UnlockRect()
{
    if (m_kind != Kind::TextureLevel)
        return GFXERR_INVALIDCALL;
    return m_container->UnlockLevel(m_face, m_level);
}

// ---------------------------------------------------------------------------
GfxProgram::GfxProgram(GfxDevice* device, GfxResourceTracker* tracker, std::string vertexSource,
                       std::string fragmentSource)
    : GfxResource(device, tracker, GFXRTYPE_PROGRAM, GFXPOOL_MANAGED, 0, 0),
      m_vertexSource(std::move(vertexSource)), m_fragmentSource(std::move(fragmentSource))
{
}

GfxUniformValue& GfxProgram::Uniform(const char* name)
{
    auto it = m_uniforms.find(std::string_view(name));
    if (it == m_uniforms.end())
        it = m_uniforms.emplace(name, GfxUniformValue()).first;
    return it->second;
}

void GfxProgram::SetFloats(const char* name, const float* values, uint32_t count)
{
    if (!name || (!values && count))
        return;
    GfxUniformValue& u = Uniform(name);
    u.isInt = false;
    u.ints.clear();
    u.floats.assign(values, values + count);
    ++m_version;
}

void GfxProgram::SetInts(const char* name, const int32_t* values, uint32_t count)
{
    if (!name || (!values && count))
        return;
    GfxUniformValue& u = Uniform(name);
    u.isInt = true;
    u.floats.clear();
    u.ints.assign(values, values + count);
    ++m_version;
}

const GfxUniformValue* GfxProgram::FindUniform(const std::string& name) const
{
    auto it = m_uniforms.find(name);
    return it == m_uniforms.end() ? nullptr : &it->second;
}
