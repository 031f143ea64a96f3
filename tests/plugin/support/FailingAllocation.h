// Makes the n-th allocation from now fail with std::bad_alloc, to show what a failure midway leaves.
// The test program's operator new counts down only while a FailingAllocation is alive.
#pragma once

#include <cstddef>

class FailingAllocation {
public:
    // The allocation after `successes` successful ones throws.
    explicit FailingAllocation(std::size_t successes);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    bool Failed() const;
};
