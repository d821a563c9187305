// This test program's global operator new, replaced so that a test can make one chosen
// allocation throw std::bad_alloc (every allocation before and after it succeeds) and count the
// allocations of a call. Thread-safe (atomics); the other threads' allocations count too.
#pragma once

namespace failnew {

// The n-th allocation from now throws std::bad_alloc; 0 disarms.
void FailAllocation(long n);
// Starts counting allocations from 0.
void StartCounting();
// Stops counting; returns the number of allocations since StartCounting.
long StopCounting();

}  // namespace failnew
