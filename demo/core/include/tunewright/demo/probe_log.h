// The probe-capture log: one numbered line per capture in the window's log
// text, and one record per capture in "data.txt". The window owns it; the
// poll adds to it on the user-interface thread.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace tunewright {

struct ProbeCapture {
  double x = 0, y = 0, z = 0;
  double i = 0, j = 0, k = 0;
};

class ProbeLog {
 public:
  // The log field holds at most this many characters; older lines go first.
  static constexpr std::size_t kMaxText = 65535;

  // data_file: where the records go ("data.txt").
  explicit ProbeLog(std::ostream& data_file) : data_file_(data_file) {}

  // Appends "NO.<n> X:%.4f Y:%.4f Z:%.4f I:%.4f J:%.4f K:%.4f" to the text,
  // writes "<n>\tX:\t<x>\t<y>\t<z>" (six significant digits) as one flushed
  // line to the data file, and counts the capture.
  void add(const ProbeCapture& capture);
  // Empties the text and restarts the numbering; the data file keeps its lines.
  void clear();

  const std::string& text() const { return text_; }
  int count() const { return count_; }

 private:
  std::ostream& data_file_;
  std::string text_;
  int count_ = 0;
};

}  // namespace tunewright
