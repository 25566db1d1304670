#pragma once
// The cache of loaded sound buffers, shared by sounds of the same file.
// First form: empty; StopAll is what shut-down calls.
class CPSoundBufferCache
{
public:
    // Stops every cached buffer and empties the cache.
    static void StopAll();
};
