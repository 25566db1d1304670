#pragma once
// A material manager on a recording device, for tests that need materials
// (pass keys, effect names) but draw nothing.
#include <memory>

#include "platform/gfx/RecordingDevice.h"
#include "render/MaterialManager.h"

struct RecordingMaterials
{
    RecordingMaterials()
    {
        GfxPresentParameters parameters;
        parameters.BackBufferWidth = 64;
        parameters.BackBufferHeight = 64;
        device = GfxRecordingDevice::Create(nullptr, parameters);
        manager = std::make_unique<CPMaterialManager>();
        manager->SetDevice(device);
    }
    ~RecordingMaterials()
    {
        manager.reset();
        if (device)
            device->Release();
    }
    RecordingMaterials(const RecordingMaterials&) = delete;
    RecordingMaterials& operator=(const RecordingMaterials&) = delete;

    GfxRecordingDevice* device = nullptr;
    std::unique_ptr<CPMaterialManager> manager;
};
