#pragma once
// Room for a list that is filled again and again (every frame, say): when
// it must grow it takes half as much again as it needs (at least `least`,
// at most `most`), so that a list a little longer than the ones before it
// takes no new room, and one whose length creeps up reaches its longest in
// a few steps.
#include <algorithm>
#include <cstddef>
#include <limits>

template <class List> void GrowByHalves(List& list, size_t needed, size_t least, size_t most)
{
    list.reserve(std::max(needed, std::min(std::max(needed + needed / 2, least), most)));
}

template <class List>
inline void ReserveByHalves(List& list, size_t needed, size_t least = 0,
                            size_t most = std::numeric_limits<size_t>::max())
{
    if (list.capacity() < needed)
        GrowByHalves(list, needed, least, most);
}
