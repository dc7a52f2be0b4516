// The random pool: lengths honoured, processes and threads never share
// output.
#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "../bn/bn_support.h"
#include "common/testutil.h"
#include "engine/bn/bnrandom.h"
#include "engine/rand/rand.h"

using namespace bntest;

// Draws from three generators and checks that they fill just the octets asked for and that no
// output repeats, whether between two draws in a row, between two forked children or between eight
// threads. Outputs are compared as hex strings, so one repeated block fails a test. The fork and
// thread tests both work on the generators' own state: the first copies it into child processes,
// the second has many callers use it at once.
TEST(RandomPool, EveryGeneratorDrawsExactlyTheLengthAsked) {
  struct { const char* name; int (*draw)(unsigned char*, int); } gens[] = {
      {"pool", RandBytes}, {"FIPS 186", RandFips186Bytes}, {"DES X9.17", RandX917Bytes}};
  for (const auto& g : gens) {
    for (int len : {0, 1, 8, 9, 16, 19, 20, 21, 96, 97, 1023, 1024, 5000}) {
      // Sixteen octets after the requested length keep the fill 0xA5, so a write past the end
      // shows. For len 0 the whole buffer is this guard.
      std::vector<uint8_t> buf(static_cast<size_t>(len) + 16, 0xA5);
      ASSERT_EQ(g.draw(buf.data(), len), 1) << g.name;
      for (int i = len; i < len + 16; ++i) ASSERT_EQ(buf[static_cast<size_t>(i)], 0xA5) << g.name << " " << len;
      if (len >= 20) {
        // The bound for len 20 is 20 / 8 + 4 = 6, so up to five chance matches pass; for len 5000
        // it is 629.
        int same = 0;
        for (int i = 0; i < len; ++i) same += buf[static_cast<size_t>(i)] == 0xA5;
        // A few random octets equal the fill by chance (two in twenty
        // about once in 360 draws); an unwritten buffer keeps them all.
        EXPECT_LT(same, len / 8 + 4) << g.name << " " << len;
      }
    }
    uint8_t a[20], b[20];
    ASSERT_EQ(g.draw(a, 20), 1);
    ASSERT_EQ(g.draw(b, 20), 1);
    EXPECT_NE(zdtest::toHex(a, 20), zdtest::toHex(b, 20)) << g.name;
  }
  EXPECT_EQ(RandX917Seed(), 1);
}

TEST(RandomPool, ProcessesForkedFromOneParentDrawDifferently) {
  uint8_t warm[8];
  ASSERT_EQ(RandBytes(warm, 8), 1);  // both children inherit the same pool
  std::vector<std::string> outs;
  // The parent draws nothing between the two forks, so both children start from the same inherited
  // state.
  for (int k = 0; k < 2; ++k) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      uint8_t b[32];
      int ok = RandBytes(b, 32);
      // If the draw returns 0 nothing is written, the child exits with 1, and the parent's check
      // for 32 octets fails.
      ssize_t w = write(fds[1], b, ok ? 32 : 0);
      // _exit ends the child here, without running the remaining tests or flushing stdio buffers
      // copied from the parent.
      _exit(w == 32 ? 0 : 1);
    }
    // With the parent's write end closed, read returns 0 when the child leaves without writing,
    // instead of blocking.
    close(fds[1]);
    uint8_t b[32];
    ssize_t got = read(fds[0], b, 32);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, 32);
    outs.push_back(zdtest::toHex(b, 32));
  }
  EXPECT_NE(outs[0], outs[1]);
}

TEST(RandomPool, ConcurrentDrawsStayDistinct) {
  const int threads = 8, draws = 300;
  // Sized before the threads start, and each thread appends only to its own element, so no lock is
  // needed.
  std::vector<std::vector<std::string>> got(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([t, &got] {
      for (int i = 0; i < draws; ++i) {
        uint8_t b[32];
        // The three sources take turns, 100 draws of each per thread, so repeats between different
        // generators are caught too.
        if (i % 3 == 0) {
          BigNum r;
          RandBigNum(&r, 256, 0, 0);
          BN_ToBytesFixed(b, &r, 32);
        } else if (i % 3 == 1) {
          RandX917Bytes(b, 32);
        } else {
          RandBytes(b, 32);
        }
        got[static_cast<size_t>(t)].push_back(zdtest::toHex(b, 32));
      }
    });
  }
  for (auto& th : pool) th.join();
  std::set<std::string> all;
  for (const auto& v : got) all.insert(v.begin(), v.end());
  // The set drops duplicates, so its size reaches 8 * 300 = 2400 only if every draw was different.
  EXPECT_EQ(all.size(), static_cast<size_t>(threads * draws));
}
