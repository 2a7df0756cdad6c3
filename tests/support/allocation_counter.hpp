#pragma once
// Counts allocations made by one thread: a test program that adds
// allocation_counter.cpp to its sources gets replaced allocation functions that
// count while the allocating thread has asked them to.
#include <atomic>

namespace quenmira::test {

// Starts or stops counting the calling thread's allocations.
void count_allocations(bool on);
// Every counted allocation of the program so far.
extern std::atomic<long> counted_allocations;

} // namespace quenmira::test
