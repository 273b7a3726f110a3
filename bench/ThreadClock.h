#pragma once
// CPU seconds of the calling thread: a figure and its reference timed in the same run compare
// fairly even when other processes share the machine.

#include <ctime>

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
