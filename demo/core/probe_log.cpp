#include "tunewright/demo/probe_log.h"

#include "tunewright/number_text.h"
#include "tunewright/text_join.h"

namespace tunewright {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// What the data file's stream writes for a double by default.
constexpr int kStreamDigits = 6;

std::string fixed4(double value) { return format_fixed(value, 4); }

}  // namespace

void ProbeLog::add(const ProbeCapture& c) {
  const std::string number = format_int(count_);
  text_ += join("NO.", number, " X:", fixed4(c.x), " Y:", fixed4(c.y), " Z:", fixed4(c.z), " I:", fixed4(c.i),
                " J:", fixed4(c.j), " K:", fixed4(c.k), kLineEnd);
  // The field has a limit: the newest lines stay.
  while (text_.size() > kMaxText) {
    const std::size_t end = text_.find(kLineEnd);
    text_.erase(0, end == std::string::npos ? text_.size() - kMaxText : end + kLineEnd.size());
  }

  // One write per record, so the file never holds half a line.
  data_file_ << join(number, "\tX:\t", format_general(c.x, kStreamDigits), "\t", format_general(c.y, kStreamDigits),
                     "\t", format_general(c.z, kStreamDigits), kLineEnd);
  data_file_.flush();
  ++count_;
}

void ProbeLog::clear() {
  text_.clear();
  count_ = 0;
}

}  // namespace tunewright
