// How much memory the program may still take. The windows and the analysis
// check a request against it before they size anything large, so that a model
// too big for the machine gets a warning instead of a failed allocation after
// minutes of work (or the whole machine's memory).
#pragma once

#include <cstdint>

// Bytes that an allocation can still get now: the system's estimate of
// available memory (MemAvailable), bounded by MemoryLimitRoom when it is
// lower. When the system gives no estimate, its free pages; UINT64_MAX when
// nothing is known (nothing is then refused).
uint64_t AvailableMemory();

// True when `bytes` more can be allocated: at most 90 % of what is available
// plus what the caller will free before it allocates (`released`), so that
// the rest of the program keeps some room. A size that is not finite never fits.
bool FitsInMemory(double bytes, double released = 0);

// Bytes that the process may still take under the limits set on it: its
// address-space limit (RLIMIT_AS, ulimit -v) less its present size, and the
// memory limit of its control group (memory.max; version 1's limit) less the
// group's use; UINT64_MAX when no limit is set. The machine's free memory
// does not count: it changes under the program, and where no limit is set the
// system makes room (caches, swap) as the program grows. For what is bounded
// by its input anyway (a file read), this is the one thing that can refuse it.
uint64_t MemoryLimitRoom();

// True when `bytes` more fit in 90 % of MemoryLimitRoom. A size that is not
// finite never fits.
bool FitsUnderMemoryLimit(double bytes);

// Tests can fix what AvailableMemory returns; nullptr restores the system's.
void SetAvailableMemoryForTesting(uint64_t (*available)());
// Tests can fix what MemoryLimitRoom returns (and so bound AvailableMemory);
// nullptr restores the system's.
void SetMemoryLimitForTesting(uint64_t (*room)());
