#pragma once
// The sky's cloud drawable: it loads the cloud texture and effect when made
// and follows device loss and reset with the rest of the sky, but the frame
// never draws it.
#include "sky/VertexObject.h"

class VolumeCloud : public VertexObject
{
public:
    static constexpr const char* kTexture = "data\\textures\\cloud.tga";
    static constexpr const char* kEffect = "data\\effects\\volume_cloud.fx";

    VolumeCloud()
    {
        LoadTexture(kTexture);
        LoadEffect(kEffect);
    }
};
