// How much memory the program may still take. The windows and the analysis
// check a request against it before they size anything large, so that a model
// too big for the machine gets a warning instead of a failed allocation after
// minutes of work (or the whole machine's memory).
#pragma once

#include <cstdint>

// Bytes that an allocation can still get now: the system's estimate of
// available memory (MemAvailable), bounded by the process's address-space
// limit and by the memory limit of its control group when they are lower. When
// the system gives no estimate, its free pages; UINT64_MAX when nothing is
// known (nothing is then refused).
uint64_t AvailableMemory();

// True when `bytes` more can be allocated: at most 90 % of what is available
// plus what the caller will free before it allocates (`released`), so that
// the rest of the program keeps some room. A size that is not finite never fits.
bool FitsInMemory(double bytes, double released = 0);

// Tests can fix what AvailableMemory returns; nullptr restores the system's.
void SetAvailableMemoryForTesting(uint64_t (*available)());
