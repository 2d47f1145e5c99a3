// The benchmarks report ratios against a baseline measured in the same run:
// this reporter prints as the console one does and keeps the median of each
// benchmark for them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace movaris::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // Median of `a` over median of `b`; 0 when either is missing.
  double ratio(const std::string& a, const std::string& b) const {
    const auto x = medians_.find(a), y = medians_.find(b);
    return x != medians_.end() && y != medians_.end() && y->second > 0 ? x->second / y->second : 0.0;
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace movaris::bench
