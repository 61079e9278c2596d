/*
 * Asks glibc malloc, for the whole process, for thresholds of 64 MiB (mmap) and 256 MiB (trim).
 */
#include "Heap.h"

#include <malloc.h>

void KeepFrameBuffersInHeap()
{
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}
