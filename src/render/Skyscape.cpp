#include "render/Skyscape.h"

namespace
{
SkyscapeFactory g_factory = nullptr;
}

void SetSkyscapeFactory(SkyscapeFactory factory) { g_factory = factory; }

SkyscapeFactory GetSkyscapeFactory() { return g_factory; }
