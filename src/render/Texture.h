#pragma once
// One texture of the data tree, loaded once by the texture manager under the
// whole name string it was asked for ("road.tga", "sky.dds,cube",
// "font.tga,nomip"). Either a 2D texture or a cube texture.
#include <cstdint>
#include <string>

#include "core/MMObject.h"

class GfxDevice;
class GfxTexture;
class GfxCubeTexture;
class GfxBaseTexture;

class CPTexture : public IPMMObject
{
public:
    CPTexture();
    ~CPTexture() override;
    CPTexture(const CPTexture&) = delete;
    CPTexture& operator=(const CPTexture&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPTexture - " + m_name; }

    // Loads "Data\Textures\<file>" on the device: the loose file when there is
    // one, otherwise the file's "jpg" alternative (loose or archived). Options
    // after commas: "nomip" (one level), "cube" (a cube texture). False when
    // the file cannot be read or decoded (decoding errors are reported).
    bool Load(const std::string& name, GfxDevice* device);
    // True when the last Load was refused by the memory account in force
    // (core/MemoryAccount.h) before the picture was decoded.
    bool IsRefused() const { return m_refused; }
    // Takes the name of a texture that cannot be made before there is a
    // device; the manager loads it when the device comes.
    void WaitForDevice(const std::string& name) { m_name = name; }

    const std::string& GetName() const { return m_name; }
    bool IsCube() const { return m_cube; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    GfxTexture* GetTexture() const { return m_texture; }
    GfxCubeTexture* GetCubeTexture() const { return m_cubeTexture; }
    // What an effect binds: the cube texture for "cube", else the 2D one.
    GfxBaseTexture* GetBindable() const;

    // A video player hands over the texture it decodes into (null when it
    // lets it go) together with the name the entry is to carry ("VIDEO").
    // The texture is referenced while it is held here.
    void SetVideoTexture(GfxTexture* texture, const std::string& name);

    // The path that Load reads for a file name: the loose file, else the
    // "jpg" alternative; "" when there is nothing to try.
    static std::string ResolveTexturePath(const std::string& fileName);

private:
    GfxTexture* m_texture = nullptr;
    GfxCubeTexture* m_cubeTexture = nullptr;
    std::string m_name;
    bool m_cube = false;
    bool m_refused = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
