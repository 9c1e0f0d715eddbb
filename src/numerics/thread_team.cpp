#include "numerics/thread_team.h"

#include <chrono>
#include <exception>
#include <thread>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// How a thread waits for the next job or for the last thread of a job: it
// spins for a few microseconds, then yields its processor to anything else
// that is ready to run (on an idle machine that is again spinning), and
// sleeps after a millisecond. Waking a sleeping thread takes tens to
// hundreds of microseconds, on a virtual machine most of all; the vector
// passes between two products of a large plate take up to a millisecond.
constexpr std::chrono::microseconds spin_time{20};
constexpr std::chrono::microseconds yield_time{1000};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until `a` holds a value for which done(value) holds; returns it.
template <class T, class Done> T await(const std::atomic<T>& a, Done done) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 1;; ++i) {
        const T v = a.load(std::memory_order_seq_cst);
        if (done(v)) return v;
        if (i % 64 != 0) {
            relax();
            continue;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > yield_time)
            a.wait(v, std::memory_order_seq_cst);
        else if (waited > spin_time)
            std::this_thread::yield();
    }
}

} // namespace

void ThreadTeam::run(int32_t threads, const std::function<void(ThreadTeam&)>& body) {
    ThreadTeam team;
    team.claimed_.reset(new std::atomic<uint64_t>[max_units]);
    for (int32_t u = 0; u < max_units; ++u)
        team.claimed_[u].store(0);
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
#ifdef _OPENMP
            team.serve(omp_get_thread_num());
#else
            team.serve(1);
#endif
        }
    }
    if (error) std::rethrow_exception(error);
}

void ThreadTeam::work(int32_t self) {
    if (units_ > max_units) {
        for (int32_t u; (u = next_.fetch_add(1)) < units_;)
            (*job_)(u);
        return;
    }
    // Unit u is thread u % size's: run in the same place job after job, its
    // data stays in that processor's cache. A unit whose thread has not come
    // yet is taken by whichever thread is free first.
    const uint64_t job = job_number_;
    auto claim = [&](int32_t u) {
        std::atomic<uint64_t>& c = claimed_[u];
        return c.load(std::memory_order_relaxed) != job && c.exchange(job) != job;
    };
    for (int32_t u = self; u < units_; u += size_)
        if (claim(u)) (*job_)(u);
    for (int32_t u = 0; u < units_; ++u)
        if (u % size_ != self && claim(u)) (*job_)(u);
}

void ThreadTeam::serve(int32_t self) {
    uint32_t seen = 0;
    for (;;) {
        const uint32_t old = seen;
        seen = await(generation_, [old](uint32_t g) { return g != old; });
        if (stopping_.load()) return;
        // Joined before the job is checked to be open: the master closes it
        // before it waits for the threads inside, so either this thread sees
        // it closed or the master sees this thread inside.
        inside_.fetch_add(1);
        if (open_.load() == seen) work(self);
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
    ++job_number_;
    const uint32_t g = generation_.load() + 1;
    open_.store(g);
    generation_.store(g);
    generation_.notify_all();
    work(0);
    // Every unit is claimed now: the ones this thread did not run are still
    // running on threads inside the job. Closed, the job lets no other
    // thread in, so when the last inside has left, every unit is done (and
    // its writes are seen here) and job_ and units_ may change.
    open_.store(0);
    await(inside_, [](int32_t n) { return n == 0; });
}
