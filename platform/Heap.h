#pragma once
// Heap settings for a program that allocates and frees frame-sized buffers many times a second.
// glibc returns every freed buffer above 128 KiB to the system and faults it in again at the next
// frame; keeping them in the heap removes that cost (see bench/README.md).
void KeepFrameBuffersInHeap();
