#include "tunewright/tuning/guide_sheet.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "tunewright/text_lookup.h"
#include "tunewright/tuning/more_page.h"
#include "tunewright/tuning/oscope_page.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright {

CGuidePage::CGuidePage(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title)) {}

void CGuidePage::start_once() {
  if (started_) return;
  started_ = true;
  OnInitDialog();
}

CGuideSheet::CGuideSheet(const QString& caption, QWidget* parent, int first_page)
    : ToolWindow(parent, DialogKeys::standard), tabs_(new QTabWidget(this)), first_page_(first_page) {
  // Closed by its close box or Escape, it is deleted with its pages.
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  // A page starts when it is first shown.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (CGuidePage* shown = page(index)) shown->start_once();
  });
}

CGuideSheet::~CGuideSheet() {
  if (theApp.m_pGuideSheet == this) theApp.m_pGuideSheet = nullptr;
}

void CGuideSheet::add_page(CGuidePage* page) {
  const QSignalBlocker quiet(tabs_);
  tabs_->addTab(page, page->title());
}

void CGuideSheet::OnInitDialog() {
  theApp.m_pGuideSheet = this;
  tabs_->setCurrentIndex(first_page_);
  if (CGuidePage* first = page(tabs_->currentIndex())) first->start_once();
}

void CGuideSheet::done(int result) {
  // Asked while a page waits inside a step: that page closes the sheet once
  // its step has returned.
  for (int i = 0; i < page_count(); ++i)
    if (!page(i)->ready_to_close()) return;
  for (int i = 0; i < page_count(); ++i) page(i)->sheet_closing();
  ToolWindow::done(result);
}

int CGuideSheet::page_count() const { return tabs_->count(); }

CGuidePage* CGuideSheet::page(int index) const { return qobject_cast<CGuidePage*>(tabs_->widget(index)); }

CGuideSheet* open_tuning_guide(QWidget* parent) {
  return open_or_raise<CGuideSheet>(theApp.m_pGuideSheet, [parent] {
    auto* sheet = new CGuideSheet(to_display(lookup_text("Start Page", "setting guide")), parent, 0);
    sheet->add_page(new CParamPage);
    sheet->add_page(new OscopePage);
    sheet->add_page(new CMorePage);
    // The first page starts before the sheet shows, so that the sheet opens
    // at the size its texts and values give it, placed whole on the screen.
    sheet->OnInitDialog();
    sheet->show();
    return sheet;
  });
}

}  // namespace tunewright
