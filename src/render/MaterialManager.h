#pragma once
// The material library: every material is made and cached here. This is its
// first form: it exists so that start-up and shut-down can create and delete
// it; materials, effects and textures join it as the renderer grows.
#include <cstddef>

class CPMaterialManager
{
public:
    CPMaterialManager();
    virtual ~CPMaterialManager();

    // Clears what every material collected for the frame (after the loop).
    void ClearItemLists();

    size_t GetMaterialCount() const { return 0; }
};

CPMaterialManager* GetMaterialManager();
