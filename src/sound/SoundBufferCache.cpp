#include "sound/SoundBufferCache.h"

void CPSoundBufferCache::StopAll() {}
