// The threads of one solve, held from its first product to its last.
//
// A conjugate-gradient solve runs a parallel product, then serial vector
// passes, a thousand times over. Opened once per product, an OpenMP team
// waits between products the way the runtime is set to, by default spinning
// for milliseconds; and every product waits for every thread of the team. On
// a machine busy with anything else each product then waits for a thread
// that the system has put aside, and a solve took a hundred times longer
// than on one thread. This team is one OpenMP region for the whole solve.
// Between jobs its threads spin, yielding to anything else that is ready to
// run, and sleep after a millisecond. A job is a number of units that the
// threads claim one by one, so a thread that has not woken up yet holds up
// nothing: the others do its units. Each thread claims its own units first
// (unit u is thread u mod size's), so that a unit that does the same work
// job after job, a band of the list or a row's passes, finds its data in the
// same processor's cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ThreadTeam {
  public:
    // Runs body(team) on this thread, with up to `threads` threads in the
    // team (the OpenMP runtime may give fewer). An exception from body
    // comes out of run once the team has stopped.
    static void run(int32_t threads, const std::function<void(ThreadTeam&)>& body);

    int32_t size() const { return size_; }

    // Runs job(u) for every unit u < units, each once, on whichever threads
    // of the team claim it, and returns when all are done. Only the thread
    // that called run calls this, from inside body; job must not throw, and
    // its units must not depend on each other.
    void each(int32_t units, const std::function<void(int32_t unit)>& job);

  private:
    void serve(int32_t self); // the other threads (self: their number): join jobs until stopped
    void work(int32_t self);  // claims and runs units of the current job

    // Most units a job may have for each to have a thread of its own; the
    // units of a larger job are claimed in order.
    static constexpr int32_t max_units = 64;

    int32_t size_ = 1;
    const std::function<void(int32_t)>* job_ = nullptr;
    int32_t units_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<uint32_t> generation_{0}; // one step per job, and one to stop
    std::atomic<uint32_t> open_{0};       // the generation that may still be joined, or 0
    std::atomic<int32_t> next_{0};        // the next unit to claim, in order
    uint64_t job_number_ = 0;             // of the current job; set before it opens
    std::unique_ptr<std::atomic<uint64_t>[]> claimed_; // per unit: the last job that claimed it
    std::atomic<int32_t> inside_{0}; // threads that have joined the job and not left
};
