// Timing and memory readings for the benchmark: medians of repeated runs, resident memory.
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double seconds(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

// Median of `runs` timings after one untimed run that warms the caches; `prepare` runs
// untimed before each.
inline double median(int runs, const std::function<void()>& f, const std::function<void()>& prepare = {})
{
    if (prepare)
        prepare();
    f();
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        v.push_back(seconds(f));
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timings {
    double app = 0;
    double base = 0;
};

// The application and its baseline in alternation, `runs` times each after one warm-up of
// each, so that a slower stretch of a shared machine weighs on both alike; each function
// returns the seconds it counts. Medians.
inline Timings alternate(int runs, const std::function<double()>& app, const std::function<double()>& base)
{
    app();
    base();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            a.push_back(app());
            b.push_back(base());
        } else {
            b.push_back(base());
            a.push_back(app());
        }
    }
    return {medianOf(a), medianOf(b)};
}

// The same for whole calls; `prepare` runs untimed before every application run.
inline Timings compare(int runs, const std::function<void()>& app, const std::function<void()>& base,
                       const std::function<void()>& prepare = {})
{
    return alternate(runs, [&] {
        if (prepare)
            prepare();
        return seconds(app);
    }, [&] { return seconds(base); });
}

// Resident memory of this process, in bytes.
inline long long residentBytes()
{
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4096;
}

inline void report(const char* workload, long long rows, double app, double base, const char* extra = "")
{
    std::printf("%s rows=%lld app=%.4f base=%.4f ratio=%.3f%s\n", workload, rows, app, base, base > 0 ? app / base : 0.0, extra);
    std::fflush(stdout);
}

} // namespace bench
