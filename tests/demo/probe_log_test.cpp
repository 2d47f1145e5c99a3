// The probe-capture log on its own: its lines, its records in the data file
// and its limit, at which the oldest lines make way.
#include <gtest/gtest.h>

#include <sstream>

#include "tunewright/demo/probe_log.h"

namespace tunewright::testing {
namespace {

TEST(ProbeLog, LinesAndRecordsOfACapture) {
  std::ostringstream data;
  ProbeLog log(data);
  log.add({123456.789, -0.00001, 1e-7, 0.70710678, -0.5, 0.0});
  EXPECT_EQ(log.text(), "NO.0 X:123456.7890 Y:-0.0000 Z:0.0000 I:0.7071 J:-0.5000 K:0.0000\r\n");
  // Six significant digits, as the stream writes a double by default.
  EXPECT_EQ(data.str(), "0\tX:\t123457\t-1e-05\t1e-07\r\n");
  log.add({1, 2, 3, 0, 0, 1});
  EXPECT_EQ(data.str(), "0\tX:\t123457\t-1e-05\t1e-07\r\n1\tX:\t1\t2\t3\r\n");
  EXPECT_EQ(log.count(), 2);

  log.clear();
  EXPECT_EQ(log.text(), "");
  log.add({4, 5, 6, 0, 0, 1});
  EXPECT_TRUE(log.text().starts_with("NO.0 X:4.0000")) << "numbering starts again";
  EXPECT_TRUE(data.str().ends_with("1\tX:\t1\t2\t3\r\n0\tX:\t4\t5\t6\r\n")) << "the file keeps its lines";
}

TEST(ProbeLog, AtItsLimitTheNewestLinesStay) {
  std::ostringstream data;
  ProbeLog log(data);
  int added = 0;
  while (log.text().size() + 100 < ProbeLog::kMaxText) log.add({static_cast<double>(added++), 0, 0, 0, 0, 0});
  for (int more = 0; more < 50; ++more) log.add({static_cast<double>(added++), 0, 0, 0, 0, 0});

  const std::string& text = log.text();
  EXPECT_LE(text.size(), ProbeLog::kMaxText);
  EXPECT_GT(text.size(), ProbeLog::kMaxText - 200);
  EXPECT_TRUE(text.starts_with("NO.")) << "whole lines only";
  EXPECT_FALSE(text.starts_with("NO.0 ")) << "the oldest went first";
  const std::string newest = "NO." + std::to_string(added - 1) + " X:" + std::to_string(added - 1) + ".0000";
  EXPECT_NE(text.find(newest), std::string::npos);
  EXPECT_TRUE(text.ends_with("K:0.0000\r\n"));
  EXPECT_EQ(log.count(), added);

  // Every capture has its record.
  const std::string records = data.str();
  EXPECT_EQ(static_cast<int>(std::count(records.begin(), records.end(), '\n')), added);
}

}  // namespace
}  // namespace tunewright::testing
