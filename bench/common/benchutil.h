// Timing helpers for the benchmark programs.
#pragma once
#include <functional>
#include <string>

namespace zdbench {

// Runs fn repeatedly for about `seconds` and returns calls per second.
double rate(const std::function<void()>& fn, double seconds = 0.5);

// Prints one comparison row: what, our rate, OpenSSL's rate (or 0), unit, and the ratio.
void row(const std::string& what, double ours, double theirs, const std::string& unit);

}  // namespace zdbench
