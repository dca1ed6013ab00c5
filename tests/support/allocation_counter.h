// Counting the program's heap allocations, for the tests that check that a
// frame allocates nothing. Every test program links allocation_counter.cpp,
// which replaces all the global allocation and release functions.
#pragma once

namespace test_support {

// Counts the allocations made through operator new (every form, on every
// thread) from its construction until its destruction. One at a time.
class AllocationCounter {
public:
    AllocationCounter();   // starts counting from zero
    ~AllocationCounter();  // stops counting
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // The allocations counted so far.
    long Count() const;
};

// Makes the non-throwing forms of operator new fail (return null) from the
// n-th such allocation after its construction on (n = 1: the first), until
// its destruction, so that out-of-memory paths can be tested. The throwing
// forms are not affected. One at a time.
class FailingNothrowAllocations {
public:
    explicit FailingNothrowAllocations(long n);
    ~FailingNothrowAllocations();
    FailingNothrowAllocations(const FailingNothrowAllocations&) = delete;
    FailingNothrowAllocations& operator=(const FailingNothrowAllocations&) = delete;

    // The non-throwing allocations that failed so far.
    long Failed() const;
};

}  // namespace test_support
