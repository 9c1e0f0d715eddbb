#include "numerics/thread_team.h"

#include <chrono>
#include <exception>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// How long a thread spins before it sleeps: longer than the vector passes
// between two products of a mid-sized plate on an idle machine, short next to
// a time slice.
constexpr std::chrono::microseconds spin_time{50};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until `a` holds a value for which done(value) holds, spinning for a
// moment and then asleep; returns that value.
template <class T, class Done> T await(const std::atomic<T>& a, Done done) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 1;; ++i) {
        const T v = a.load(std::memory_order_seq_cst);
        if (done(v)) return v;
        if (i % 64 != 0)
            relax();
        else if (std::chrono::steady_clock::now() - start > spin_time)
            a.wait(v, std::memory_order_seq_cst);
    }
}

} // namespace

void ThreadTeam::run(int32_t threads, const std::function<void(ThreadTeam&)>& body) {
    ThreadTeam team;
    if (threads <= 1) {
        body(team);
        return;
    }
    std::exception_ptr error;
#pragma omp parallel num_threads(threads)
    {
#ifdef _OPENMP
        const bool master = omp_get_thread_num() == 0;
#else
        const bool master = true;
#endif
        if (master) {
#ifdef _OPENMP
            team.size_ = omp_get_num_threads();
#endif
            try {
                body(team);
            } catch (...) {
                error = std::current_exception();
            }
            team.stopping_.store(true);
            team.generation_.fetch_add(1);
            team.generation_.notify_all();
        } else {
            team.serve();
        }
    }
    if (error) std::rethrow_exception(error);
}

void ThreadTeam::work() {
    for (int32_t u; (u = next_.fetch_add(1)) < units_;)
        (*job_)(u);
}

void ThreadTeam::serve() {
    uint32_t seen = 0;
    for (;;) {
        const uint32_t old = seen;
        seen = await(generation_, [old](uint32_t g) { return g != old; });
        if (stopping_.load()) return;
        // Joined before the job is checked to be open: the master closes it
        // before it waits for the threads inside, so either this thread sees
        // it closed or the master sees this thread inside.
        inside_.fetch_add(1);
        if (open_.load() == seen) work();
        if (inside_.fetch_sub(1) == 1) inside_.notify_all();
    }
}

void ThreadTeam::each(int32_t units, const std::function<void(int32_t unit)>& job) {
    if (size_ <= 1 || units <= 1) {
        for (int32_t u = 0; u < units; ++u)
            job(u);
        return;
    }
    job_ = &job;
    units_ = units;
    next_.store(0);
    const uint32_t g = generation_.load() + 1;
    open_.store(g);
    generation_.store(g);
    generation_.notify_all();
    work();
    // Every unit is claimed now: the ones this thread did not run are still
    // running on threads inside the job. Closed, the job lets no other
    // thread in, so when the last inside has left, every unit is done (and
    // its writes are seen here) and job_ and units_ may change.
    open_.store(0);
    await(inside_, [](int32_t n) { return n == 0; });
}
