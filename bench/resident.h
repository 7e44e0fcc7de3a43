#pragma once
// The process's resident memory, for the benchmarks' figures.

#include <cstddef>
#include <cstdio>

inline size_t residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * 4096;
}
