#pragma once
// The device every sky drawable draws through: the renderer's device once it
// has started, unless a test or tool hands the sky a device of its own.
#include "platform/gfx/GfxDevice.h"

class VertexObject;

class SkyDevice
{
public:
    // The device in use; null before the renderer starts (nothing draws).
    static GfxDevice* Get();
    // A device used instead of the renderer's (null: the renderer's again).
    // The caller keeps it alive while it is set.
    static void Set(GfxDevice* device);

    // Draws the object's buffers as one indexed triangle list, through its
    // alternate effect when the object's flag is set, else its main effect,
    // with "tex0" set to its texture and every pass run. Without a main effect
    // it draws once with the device's own states; without the alternate
    // effect it asks for, or without a device or buffers, it draws nothing
    // and fails (E_FAIL). The result of the last draw otherwise.
    static HRESULT DrawObject(const VertexObject& object);
};
