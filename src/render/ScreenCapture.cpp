#include "render/ScreenCapture.h"

#include <cstdlib>
#include <vector>

#include <stb_image_write.h>

#include "core/MessageLog.h"
#include "platform/gfx/GfxDevice.h"

bool FindScreenCaptureRequest(const char* variable, int number, std::string& path)
{
    const char* request = std::getenv(variable);
    if (!request)
        return false;
    const std::string text(request);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t colon = item.find(':');
        char* numberEnd = nullptr;
        const long wanted = std::strtol(item.c_str(), &numberEnd, 10);
        if (colon != std::string::npos && colon > 0 && numberEnd == item.c_str() + colon && wanted == number &&
            colon + 1 < item.size()) {
            path = item.substr(colon + 1);
            return true;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool SaveBackBuffer(GfxDevice* device, const std::string& path, const char* what)
{
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
    if (!device || FAILED(device->ReadBackBuffer(argb, &width, &height)) || argb.size() != size_t(width) * height) {
        GetMessageLog()->Print(0, "Render: %s could not be read back for \"%s\"\n", what, path.c_str());
        return false;
    }
    std::vector<unsigned char> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgba[i * 4 + 0] = (argb[i] >> 16) & 0xff;
        rgba[i * 4 + 1] = (argb[i] >> 8) & 0xff;
        rgba[i * 4 + 2] = argb[i] & 0xff;
        rgba[i * 4 + 3] = (argb[i] >> 24) & 0xff;
    }
    if (!stbi_write_png(path.c_str(), int(width), int(height), 4, rgba.data(), int(width * 4))) {
        GetMessageLog()->Print(0, "Render: %s could not be written to \"%s\"\n", what, path.c_str());
        return false;
    }
    return true;
}
