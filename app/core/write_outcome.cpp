/*
 * Collects the non-zero results of a write sequence's steps and turns them into the text of an
 * error notice. Every recording method passes its result through note, which keeps only failures
 * in call order and hands the result back to the caller. flash_save records both flash results and
 * sets the stored flag from the store result alone. write_failure_lines lists at most
 * kListedWriteFailures failures, adds a count line when more were recorded, and ends with whether
 * the rest was stored; write_failures_notice puts a heading above those lines.
 */
#include "tunewright/write_outcome.h"

#include <algorithm>

#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace {

constexpr std::string_view kSection = "Write failures";

std::string text(std::string_view key) { return lookup_text(kSection, key); }

// Parameter steps name the parameter as "P" plus its number, so number 12 with result -3 fills
// {"P12", "-3"} into the item text; the other steps fill in only the result.
std::string line_of(const WriteFailure& failure) {
  const std::string result = format_int(failure.result);
  const std::string param = join("P", format_int(failure.number));
  switch (failure.step) {
    case WriteStep::param_write:
      return fill_in(text("Write item"), {param, result});
    case WriteStep::library_register:
      return fill_in(text("Register item"), {param, result});
    case WriteStep::apply_params:
      return fill_in(text("Apply item"), {result});
    case WriteStep::long_op_time:
      return fill_in(text("Long op item"), {result});
    case WriteStep::store_flash:
      return fill_in(text("Store item"), {result});
  }
  // Reached only for a step value outside the listed enumerators, which gives an empty line.
  return {};
}

}  // namespace

// Result 0 counts as success and is not recorded; the result is returned unchanged, so a call can
// wrap the library call and still be tested by its caller.
int WriteOutcome::note(WriteStep step, int number, int result) {
  if (result != 0) failures_.push_back({step, number, result});
  return result;
}

int WriteOutcome::param_write(int number, int result) { return note(WriteStep::param_write, number, result); }

int WriteOutcome::library_register(int number, int result) { return note(WriteStep::library_register, number, result); }

int WriteOutcome::apply_params(int result) { return note(WriteStep::apply_params, 0, result); }

void WriteOutcome::flash_save(const FlashSaveResult& save) {
  note(WriteStep::long_op_time, 0, save.long_op_result);
  note(WriteStep::store_flash, 0, save.store_result);
  // The store itself answered: the long-operation time only lengthens its wait.
  stored_ = save.store_result == 0;
}

// Only param_write failures match; a failed library_register for the same number is not counted
// here.
bool WriteOutcome::write_failed(int number) const {
  return std::any_of(failures_.begin(), failures_.end(), [number](const WriteFailure& failure) {
    return failure.step == WriteStep::param_write && failure.number == number;
  });
}

std::string write_failure_lines(const WriteOutcome& outcome) {
  const std::vector<WriteFailure>& failures = outcome.failures();
  std::string lines;
  const std::size_t listed = std::min(failures.size(), kListedWriteFailures);
  // Lines are separated by CR LF, with no separator before the first one.
  for (std::size_t i = 0; i < listed; ++i) lines += join(i > 0 ? "\r\n" : "", line_of(failures[i]));
  // The number filled in is the total recorded, not the count left out of the list.
  if (failures.size() > listed)
    lines += join("\r\n", fill_in(lookup_text("Start Page", "List more"), {format_int(failures.size())}));
  // Only a confirmed store counts as saved.
  lines += join("\r\n", text(outcome.stored() ? "Rest stored" : "Not stored"));
  return lines;
}

Notice write_failures_notice(const WriteOutcome& outcome, const std::string& caption) {
  // The heading comes first, then the lines, and the notice carries the error icon.
  return {join(text("Not saved"), "\r\n", write_failure_lines(outcome)), caption, NoticeIcon::error};
}

}  // namespace tunewright
