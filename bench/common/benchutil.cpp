/*
 * Measures how often two callables run per second and prints their rates beside each other. The
 * short measurements feed vectors of rates and per-pair ratios; medians of these go to the row
 * printers, so one disturbed slice hardly moves the result. The named comparison also obeys two
 * environment variables, and with our side alone its empty second vector yields a rate of 0, which
 * the printer takes as no counterpart.
 */
#include "common/benchutil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zdbench {

namespace {

// ZD_BENCH_ONLY=text runs only the rows whose name holds the text, and
// ZD_BENCH_OURS_ONLY times only our side: a profile of one row then shows
// our code alone.
bool rowSkipped(const std::string& what) {
  const char* only = std::getenv("ZD_BENCH_ONLY");
  // An unset or empty variable skips nothing.
  return only && *only && what.find(only) == std::string::npos;
}

// Presence alone counts, so even an empty value or "0" turns this on.
bool oursOnly() { return std::getenv("ZD_BENCH_OURS_ONLY") != nullptr; }

}  // namespace

double rate(const std::function<void()>& fn, double seconds) {
  using clk = std::chrono::steady_clock;
  fn();  // warm up
  long n = 0;
  auto start = clk::now();
  double el = 0;
  long batch = 1;
  while (el < seconds) {
    for (long i = 0; i < batch; ++i) fn();
    n += batch;
    el = std::chrono::duration<double>(clk::now() - start).count();
    // The batch doubles while less than a tenth of the time has passed, so clock reads cost little
    // beside a very short fn.
    if (el < seconds / 10) batch *= 2;
  }
  return n / el;
}

double slice(const std::function<void()>& fn, double seconds) {
  using clk = std::chrono::steady_clock;
  long n = 0;
  const auto start = clk::now();
  double el = 0;
  // The clock is read after each call, so a long fn overruns the slice by at most one call.
  while (el < seconds) {
    fn();
    ++n;
    el = std::chrono::duration<double>(clk::now() - start).count();
  }
  return n / el;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // An even count averages the middle two: {1, 2, 4, 8} gives 3.
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


Comparison compare(const std::function<void()>& ours, const std::function<void()>& theirs, double seconds,
                   double slice) {
  ours();  // warm up both
  theirs();
  std::vector<double> a, b, r;
  using clk = std::chrono::steady_clock;
  const auto end = clk::now() + std::chrono::duration<double>(seconds);
  // The second condition guarantees one pair even if the time is already up.
  while (clk::now() < end || a.empty()) {
    const double x = rate(ours, slice / 2), y = rate(theirs, slice / 2);
    a.push_back(x);
    b.push_back(y);
    r.push_back(x / y);
  }
  return {median(a), median(b), median(r)};
}

void row(const std::string& what, const Comparison& c, const std::string& unit, double scale) {
  std::printf("%-40s ours %12.1f %-6s  openssl %12.1f %-6s  ratio %.2f (median of slices)\n", what.c_str(),
              c.ours * scale, unit.c_str(), c.theirs * scale, unit.c_str(), c.ratio);
}

void row(const std::string& what, double ours, double theirs, const std::string& unit) {
  if (theirs > 0)
    std::printf("%-34s ours %12.1f %-6s  openssl %12.1f %-6s  ratio %.2f\n", what.c_str(), ours,
                unit.c_str(), theirs, unit.c_str(), ours / theirs);
  else
    std::printf("%-34s ours %12.1f %-6s\n", what.c_str(), ours, unit.c_str());
}

double compare(const std::string& what, const std::function<void()>& ours, const std::function<void()>& theirs,
               const std::string& unit, double scale, int slices, double sliceSeconds) {
  if (rowSkipped(what)) return 0;
  const bool alone = oursOnly();
  ours();  // warm up
  if (!alone) theirs();
  std::vector<double> a, b, ratio;
  for (int k = 0; k < slices; ++k) {
    a.push_back(slice(ours, sliceSeconds) * scale);
    if (alone) continue;
    b.push_back(slice(theirs, sliceSeconds) * scale);
    ratio.push_back(a.back() / b.back());
  }
  row(what, median(a), median(b), unit);
  // Without the other side there is no ratio, so 0 is returned, as for a skipped row.
  if (alone) return 0;
  std::printf("%-34s median ratio of %d alternating slices: %.2f\n", "", slices, median(ratio));
  return median(ratio);
}

}  // namespace zdbench
