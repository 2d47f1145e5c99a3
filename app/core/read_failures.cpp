/*
 * Builds message texts about parameters that could not be read, using the "Read failures" section
 * of the language texts. Each failure is listed on its own line as number and result code, up to
 * kListedWriteFailures lines, with a final line giving the full count when more failed. The two
 * questions put that list before or after their prompt texts.
 */
#include "tunewright/read_failures.h"

#include <algorithm>

#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

namespace {

constexpr std::string_view kSection = "Read failures";

std::string text(std::string_view key) { return lookup_text(kSection, key); }

}  // namespace

std::string failed_read_lines(const UnreadParams& reads) {
  const std::vector<UnreadParam>& list = reads.list();
  std::string lines;
  // With a limit of 10 and 12 failures, 10 item lines are listed, then one "more" line showing 12.
  const std::size_t listed = std::min(list.size(), kListedWriteFailures);
  for (std::size_t i = 0; i < listed; ++i)
    lines +=
        join(i > 0 ? "\r\n" : "", fill_in(text("Read item"), {format_int(list[i].number), format_int(list[i].result)}));
  if (list.size() > listed)
    lines += join("\r\n", fill_in(lookup_text("Start Page", "List more"), {format_int(list.size())}));
  return lines;
}

Notice unread_question(const UnreadParams& reads, const std::string& caption) {
  return {join(text("Not read"), "\r\n", failed_read_lines(reads), "\r\n", text("Read again")), caption,
          NoticeIcon::question};
}

Notice unwritten_question(const UnreadParams& reads, const std::string& caption) {
  return {join(failed_read_lines(reads), "\r\n", text("Not written"), "\r\n", text("Read again")), caption,
          NoticeIcon::question};
}

}  // namespace tunewright
