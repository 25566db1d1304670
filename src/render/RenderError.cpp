#include "render/RenderError.h"

#include <cstdio>
#include <string>

#include "core/MessageLog.h"
#include "platform/gfx/GfxTypes.h"

namespace
{
struct ResultText {
    HRESULT result;
    const char* name;
    const char* description;
};

const ResultText kResults[] = {
    {S_OK, "S_OK", "no error"},
    {E_FAIL, "E_FAIL", "the call failed"},
    {GFXERR_INVALIDCALL, "INVALIDCALL", "the call was not valid in this state or with these arguments"},
    {GFXERR_DEVICELOST, "DEVICELOST", "the device is lost and cannot be reset yet"},
    {GFXERR_DEVICENOTRESET, "DEVICENOTRESET", "the device is lost and can be reset"},
    {GFXERR_NOTAVAILABLE, "NOTAVAILABLE", "the format or mode is not available"},
    {GFXERR_OUTOFVIDEOMEMORY, "OUTOFVIDEOMEMORY", "not enough video memory"},
    {GFXERR_NOTFOUND, "NOTFOUND", "the item was not found"},
    {GFXERR_WRONGTEXTUREFORMAT, "WRONGTEXTUREFORMAT", "the texture format cannot be used"},
};

const ResultText* Find(HRESULT result)
{
    for (const ResultText& r : kResults)
        if (r.result == result)
            return &r;
    return nullptr;
}
}

const char* DeviceResultName(HRESULT result)
{
    if (const ResultText* r = Find(result))
        return r->name;
    static thread_local char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

void ReportDeviceError(const char* sourceFile, int line, const char* call, HRESULT result)
{
    const ResultText* r = Find(result);
    std::string name = std::string(call) + ": " + DeviceResultName(result);
    DXError(sourceFile, line, name.c_str(), r ? r->description : "unknown result code");
}
