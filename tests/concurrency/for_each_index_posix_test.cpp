// A system that gives no more threads: the address space a process may use is set so low, in a child
// process, that no further thread's stack fits.
#include <concurrency/ForEachIndex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

TEST(ForEachIndex, DoesTheWorkWhenNoThreadCanBeStarted) {
    if (Sanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than this test leaves";
    }
    // The limit binds a whole process, and a lowered hard limit cannot in general be raised again,
    // so only a child is restricted. It reports by exit code: 0 for the right sum, 1 for a wrong
    // one, 2 when the limit could not be set.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // Current address space plus 4 MiB: enough for small allocations, too little for a usual
        // thread stack.
        const auto room =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (4u << 20);
        const rlimit limit{room, room};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(2);
        }
        std::atomic<std::size_t> sum{0};
        // Sixteen threads are asked for, yet all indices must still run, giving 499500.
        ForEachIndex(1000, 16, [&](std::size_t i, unsigned) { sum += i; });
        ::_exit(sum == 999 * 1000 / 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
