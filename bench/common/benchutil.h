// Timing helpers for the benchmark programs.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zdbench {

// Runs fn repeatedly for about `seconds` and returns calls per second.
double rate(const std::function<void()>& fn, double seconds = 0.5);

// Calls of fn per second over one slice of about `seconds` (no warm-up):
// the unit of runs that alternate two sides in short slices.
double slice(const std::function<void()>& fn, double seconds);
double median(std::vector<double> v);

// Prints one comparison row: what, our rate, OpenSSL's rate (or 0), unit, and the ratio.
void row(const std::string& what, double ours, double theirs, const std::string& unit);

// Both sides timed in alternating slices of about `slice` seconds within
// `seconds` in all, so that a slow phase of the host hits both alike: the
// median rate of each side and the median of the per-slice ratios.
struct Comparison {
  double ours, theirs, ratio;
};
Comparison compare(const std::function<void()>& ours, const std::function<void()>& theirs, double seconds = 2.0,
                   double slice = 0.05);

// One row of a comparison; `scale` turns calls per second into the unit.
void row(const std::string& what, const Comparison& c, const std::string& unit, double scale = 1.0);

// Rates both sides over `slices` alternating short slices (rates scaled
// by `scale`) and prints the row with the medians and, below it, the median
// of the slices' ratios; returns that median ratio.
double compare(const std::string& what, const std::function<void()>& ours, const std::function<void()>& theirs,
               const std::string& unit, double scale = 1.0, int slices = 7, double sliceSeconds = 0.25);

}  // namespace zdbench
