#pragma once
// Mean, median and 99th percentile of a run of step times, as the physics
// benchmarks report them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

struct Window
{
    double mean = 0, p50 = 0, p99 = 0;
};

inline Window Summarise(std::vector<double> v)
{
    Window w;
    if (v.empty())
        return w;
    double sum = 0;
    for (double x : v)
        sum += x;
    w.mean = sum / double(v.size());
    std::sort(v.begin(), v.end());
    w.p50 = v[v.size() / 2];
    w.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    return w;
}
