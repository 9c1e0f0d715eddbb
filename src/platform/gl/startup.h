// Floating-point environment of the run.
#pragma once

// Masks all six floating-point exceptions (invalid operation, denormal operand, division
// by zero, overflow, underflow, inexact result) in the calling thread, for SSE (MXCSR)
// and the x87 unit alike, and clears their pending flags. A division by zero then gives
// an infinity, an invalid operation a NaN, and nothing traps. Threads started afterwards
// inherit the masks. Called once at start-up, before any window exists.
void MaskFloatingPointExceptions();

// True when all six exceptions are masked in the calling thread (both units on x86).
bool FloatingPointExceptionsMasked();
