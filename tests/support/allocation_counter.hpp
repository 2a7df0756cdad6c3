#pragma once
// Counts allocations made by one thread: a test program that adds
// allocation_counter.cpp to its sources gets replaced allocation functions that
// count while `counting_allocations` is set on the allocating thread.
#include <atomic>

namespace quenmira::test {

extern thread_local bool counting_allocations;
// Every counted allocation of the program so far.
extern std::atomic<long> counted_allocations;

} // namespace quenmira::test
