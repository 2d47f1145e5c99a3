// Fixture of the tuning guide's tests: the program's test fixture with the
// library connected to the simulator, helpers that script and read its
// parameters, and the frames it received written as short texts
// ("read P1936", "write P104=42a00000", "CMD_APPLY_PARAMS 42") so a whole
// sequence compares as one list.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <functional>
#include <ostream>

#include "movaris/sim/journal.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright_fixture.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tunewright::testing {

class TuningTest : public TunewrightTest {
 protected:
  void SetUp() override;

  void set_word(int number, std::uint32_t word);
  void set_float(int number, float value) { set_word(number, std::bit_cast<std::uint32_t>(value)); }
  void set_int(int number, std::int32_t value) { set_word(number, static_cast<std::uint32_t>(value)); }
  std::uint32_t word(int number);
  float float_param(int number) { return std::bit_cast<float>(word(number)); }
  std::int32_t int_param(int number) { return static_cast<std::int32_t>(word(number)); }
  // The library's cached copy of a parameter.
  std::uint32_t library_register(int number);
  // A known machine for the pages' tests: X and U and the global options as
  // the tests expect them (below), then a fresh movaris_initial so the
  // library's caches hold them too.
  void script_machine();

  // Frames since the journal was last cleared, without the status polls of
  // the page's timer.
  std::vector<std::string> sent();
  static std::string describe(const movaris::sim::JournalEntry& entry);
};

// Saves the sheet, at a size that shows every page whole, as a PNG file
// under the screenshots folder.
void save_sheet_render(QWidget& sheet, const char* name);

// Tests of one page of the guide: the scripted machine, and the sheet as the
// main window opens it with that page shown.
template <class Page, int kIndex>
class GuidePageTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    script_machine();
  }
  // before_start runs once the sheet is open, before a later page starts.
  Page* open(const std::function<void()>& before_start = {}) {
    sheet = open_tuning_guide(nullptr);
    if (before_start) before_start();
    sheet->tabs()->setCurrentIndex(kIndex);
    page = qobject_cast<Page*>(sheet->page(kIndex));
    return page;
  }
  QLineEdit* field(int id) { return ctl<QLineEdit>(page, id); }
  void enter(int id, const char* value) { field(id)->setText(QString::fromUtf8(value)); }
  bool checked(int id) { return ctl(page, id)->isChecked(); }
  // The sheet as it looks, under the screenshots folder.
  void save_render(const char* name) { save_sheet_render(*sheet, name); }

  QPointer<CGuideSheet> sheet;
  Page* page = nullptr;
};

// Expected frames, as TuningTest::sent writes them.
std::string read_frame(int number);
std::string write_frame(int number, std::int32_t value);
std::string write_frame(int number, float value);
std::string command_frame(std::string_view name, std::string_view hex_payload);
std::string hex(const std::vector<std::uint8_t>& bytes);

}  // namespace tunewright::testing
