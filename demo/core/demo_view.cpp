/*
 * Collects a step's display changes as lists of id and value entries, where a later entry for the
 * same id wins. append merges a later view into this one, so the later view's changes win too.
 */
#include "tunewright/demo/demo_view.h"

#include <algorithm>

namespace tunewright {

namespace {

template <class T>
std::optional<T> last_for(const std::vector<std::pair<int, T>>& entries, int id) {
  const auto found =
      std::find_if(entries.rbegin(), entries.rend(), [id](const auto& entry) { return entry.first == id; });
  if (found == entries.rend()) return std::nullopt;
  return found->second;
}

template <class T>
void add_all(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void DemoView::append(const DemoView& later) {
  add_all(texts, later.texts);
  add_all(lamps, later.lamps);
  add_all(enabled, later.enabled);
  add_all(ticks, later.ticks);
  // An input row is replaced only where the later view has a value; the loop indexes later.inputs
  // by this view's row count.
  for (std::size_t row = 0; row < inputs.size(); ++row)
    if (later.inputs[row]) inputs[row] = later.inputs[row];
  probe_log_grew = probe_log_grew || later.probe_log_grew;
  // If the later view has no last error, this view's last error is kept.
  if (later.last_error) last_error = later.last_error;
}

std::optional<std::string> DemoView::text_of(int id) const { return last_for(texts, id); }
std::optional<bool> DemoView::lamp_of(int id) const { return last_for(lamps, id); }
std::optional<bool> DemoView::enabled_of(int id) const { return last_for(enabled, id); }
std::optional<bool> DemoView::tick_of(int id) const { return last_for(ticks, id); }

}  // namespace tunewright
