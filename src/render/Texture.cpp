#include "render/Texture.h"

#include "core/FileReader.h"
#include "core/MemoryAccount.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "core/Tokenizer.h"
#include "platform/gfx/image/TextureLoader.h"
#include "platform/system/PathResolver.h"
#include "render/RenderError.h"
#include "render/TextureManager.h"

namespace
{
const char kFolder[] = "Data\\Textures\\";

// What a texture of the image holds once made: every level of its mipmap
// chain (a third more than the top one) as 32-bit texels, kept twice (the
// device's copy and the managed one), six faces for a cube.
uint64_t HeldBytesOf(const GfxImageInfo& info, uint32_t mipLevels, bool cube)
{
    const uint64_t top = uint64_t(info.Width) * info.Height * 4;
    const uint64_t chain = mipLevels == 1 ? top : top + top / 3;
    return chain * 2 * (cube ? 6 : 1);
}

void ReportFailure(const char* call, HRESULT hr, const std::string& path)
{
    const std::string what = std::string(call) + " of \"" + path + "\": the file is not an image it can read";
    DXError("Render\\PTexture", __LINE__, DeviceResultName(hr), what.c_str());
}
}

CPTexture::CPTexture() = default;

CPTexture::~CPTexture()
{
    // The video entries stay in the cache: their players own them.
    if (m_name != "VIDEO" && m_name != "VIDEO1")
        if (CPTextureManager* manager = GetTextureManager())
            manager->RemoveTexture(this);
    if (m_texture)
        m_texture->Release();
    if (m_cubeTexture)
        m_cubeTexture->Release();
}

GfxBaseTexture* CPTexture::GetBindable() const
{
    if (m_cube)
        return m_cubeTexture;
    return m_texture;
}

void CPTexture::SetVideoTexture(GfxTexture* texture, const std::string& name)
{
    if (texture)
        texture->AddRef();
    if (m_texture)
        m_texture->Release();
    m_texture = texture;
    m_name = name;
    m_cube = false;
    GfxSurfaceDesc desc;
    if (texture && SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
        m_width = int32_t(desc.Width);
        m_height = int32_t(desc.Height);
    }
}

std::string CPTexture::ResolveTexturePath(const std::string& fileName)
{
    if (fileName.empty())
        return "";
    const std::string path = kFolder + fileName;
    // Only a loose regular file counts here; the archives are reached only
    // under the "jpg" name.
    if (IsRegularFile(path))
        return path;
    // Names shorter than an extension have no alternative.
    if (fileName.size() < 3)
        return path;
    return kFolder + fileName.substr(0, fileName.size() - 3) + "jpg";
}

bool CPTexture::Load(const std::string& name, GfxDevice* device)
{
    CPTokenizer tokens(name, ",", true);
    std::string file;
    tokens.NextToken(file);
    const std::string path = ResolveTexturePath(file);
    m_name = name;
    m_cube = false;  // a second load (a stand-in) starts afresh
    m_refused = false;

    uint32_t mipLevels = GFX_DEFAULT;
    bool cube = false;
    for (std::string option; tokens.NextToken(option);) {
        if (option == "nomip")
            mipLevels = 1;
        else if (option == "cube")
            cube = true;
    }

    if (path.empty())
        return false;
    CPFileReader reader(path);
    if (FAILED(reader.Load()) || reader.GetDataSize() <= 0)
        return false;
    if (!device)
        return false;

    // Charged before it is decoded: a small file may hold a large picture.
    GfxImageInfo info;
    if (SUCCEEDED(GfxGetImageInfoFromFileInMemory(reader.GetData(), uint32_t(reader.GetDataSize()), &info)) &&
        !HoldCachedMemory(HeldBytesOf(info, mipLevels, cube))) {
        m_refused = true;
        return false;
    }
    const uint32_t mipFilter = GFX_FILTER_TRIANGLE | GFX_FILTER_DITHER;
    GfxSurfaceDesc desc;
    if (cube) {
        m_cube = true;
        GfxCubeTexture* texture = nullptr;
        HRESULT hr = GfxCreateCubeTextureFromFileInMemoryEx(
            device, reader.GetData(), uint32_t(reader.GetDataSize()), GFX_DEFAULT, mipLevels, 0, GFXFMT_UNKNOWN,
            GFXPOOL_MANAGED, GFX_DEFAULT, mipFilter, 0, &info, nullptr, &texture);
        if (FAILED(hr) || !texture) {
            ReportFailure("GfxCreateCubeTextureFromFileInMemoryEx", hr, path);
            return false;
        }
        m_cubeTexture = texture;
        if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
            m_width = int32_t(desc.Width);
            m_height = int32_t(desc.Height);
        }
        return true;
    }

    GfxTexture* texture = nullptr;
    HRESULT hr = GfxCreateTextureFromFileInMemoryEx(device, reader.GetData(), uint32_t(reader.GetDataSize()),
                                                    GFX_DEFAULT, GFX_DEFAULT, mipLevels, 0, GFXFMT_UNKNOWN,
                                                    GFXPOOL_MANAGED, GFX_DEFAULT, mipFilter, 0, &info, nullptr,
                                                    &texture);
    if (FAILED(hr) || !texture) {
        ReportFailure("GfxCreateTextureFromFileInMemoryEx", hr, path);
        return false;
    }
    m_texture = texture;
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
        m_width = int32_t(desc.Width);
        m_height = int32_t(desc.Height);
    }
    // texlod skips the finest levels of mipmapped textures (-1: off).
    if (mipLevels != 1 && texlod > 0)
        texture->SetLOD(uint32_t(texlod));
    return true;
}
