#pragma once

// Interleaved pairs: ours, then the bare library, then ours again..., so that
// whatever else the machine is doing weighs on both sides alike. Each pair
// gives one ratio; the median of the ratios is the figure, with the smallest
// and largest beside it to show the spread.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace borvik::bench {

inline double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Times one call, in seconds.
template <class Call>
double TimeOf(Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return Seconds(std::chrono::steady_clock::now() - start);
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

// The times of both sides pair by pair.
struct Pairs {
    std::vector<double> ours;
    std::vector<double> bare;

    void Add(double oursSeconds, double bareSeconds)
    {
        ours.push_back(oursSeconds);
        bare.push_back(bareSeconds);
    }
    // ours / bare for each pair: a time ratio, lower is better.
    Spread TimeRatio() const
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < ours.size(); ++i)
            r.push_back(ours[i] / bare[i]);
        return SpreadOf(r);
    }
    // bare / ours for each pair: our throughput as a fraction of the bare one.
    Spread SpeedRatio() const
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < ours.size(); ++i)
            r.push_back(bare[i] / ours[i]);
        return SpreadOf(r);
    }
    Spread Ours() const { return SpreadOf(ours); }
    Spread Bare() const { return SpreadOf(bare); }
};

}  // namespace borvik::bench
