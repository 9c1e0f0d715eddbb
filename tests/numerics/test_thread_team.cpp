// The thread team of a solve: every unit of every job runs once, whatever
// thread takes it (its own or another, in jobs of few units and of many); jobs follow one another
// with nothing left over; an exception leaves the team stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "numerics/thread_team.h"

namespace {

TEST(ThreadTeam, EveryUnitOfEveryJobRunsOnce) {
    for (int32_t threads : {1, 2, 3, 8, 16}) {
        std::vector<int> counts(101, 0);
        int32_t size = 0;
        ThreadTeam::run(threads, [&](ThreadTeam& team) {
            size = team.size();
            // Many short jobs one after the other: a thread still inside one
            // job when the next opens would show as a count off by one.
            for (int job = 0; job < 2000; ++job) {
                const int32_t units = 1 + job % 101;
                team.each(units, [&](int32_t u) { ++counts[static_cast<std::size_t>(u)]; });
            }
        });
        EXPECT_GE(size, 1);
        EXPECT_LE(size, threads);
        for (int32_t u = 0; u < 101; ++u) {
            int want = 0;
            for (int job = 0; job < 2000; ++job)
                want += u < 1 + job % 101;
            EXPECT_EQ(counts[static_cast<std::size_t>(u)], want)
                << threads << " threads, unit " << u;
        }
    }
}

TEST(ThreadTeam, UnitsSeeWhatTheCallerWroteAndTheCallerSeesTheirWork) {
    std::vector<long> data(1000);
    ThreadTeam::run(4, [&](ThreadTeam& team) {
        for (long round = 1; round <= 200; ++round) {
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = round; // written by this thread only
            team.each(10, [&](int32_t u) {
                for (std::size_t i = 100 * static_cast<std::size_t>(u); i < 100 * (u + 1u); ++i)
                    data[i] = data[i] * 3 + 1;
            });
            for (std::size_t i = 0; i < data.size(); ++i)
                ASSERT_EQ(data[i], round * 3 + 1) << round;
        }
    });
}

TEST(ThreadTeam, AnExceptionFromTheBodyComesOutOnceTheTeamHasStopped) {
    std::atomic<int> ran{0};
    EXPECT_THROW(ThreadTeam::run(4,
                                 [&](ThreadTeam& team) {
                                     team.each(8, [&](int32_t) { ++ran; });
                                     throw std::runtime_error("report not written");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 8);
    // The next team starts as if nothing had happened.
    ThreadTeam::run(4, [&](ThreadTeam& team) { team.each(8, [&](int32_t) { ++ran; }); });
    EXPECT_EQ(ran.load(), 16);
}

} // namespace
