#include "render/MaterialManager.h"

namespace
{
CPMaterialManager* g_materialManager = nullptr;
}

CPMaterialManager::CPMaterialManager() { g_materialManager = this; }

CPMaterialManager::~CPMaterialManager()
{
    if (g_materialManager == this)
        g_materialManager = nullptr;
}

void CPMaterialManager::ClearItemLists() {}

CPMaterialManager* GetMaterialManager() { return g_materialManager; }
