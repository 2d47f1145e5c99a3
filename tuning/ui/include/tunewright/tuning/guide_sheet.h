// The tuning guide: a modeless sheet with three pages, in this order: axis
// set-up (CParamPage), PID (OscopePage) and further options (CMorePage).
//
// The main window opens it with open_tuning_guide; at most one is open, and
// theApp.m_pGuideSheet points to it from its start until it is destroyed. The
// sheet owns its pages (Qt children); closing it deletes it with them, so the
// next opening builds fresh pages that read the controller again. Each page
// starts (reads the controller, starts its timers) the first time it is
// shown; switching tabs hides a page without stopping it. User-interface
// thread only.
//
// Every close (its close box, Escape on a page that leaves Escape to the
// sheet, the main window's closing of the tool windows) goes through done():
// a page in the middle of a step that lets events run refuses it, ends that
// step at once and closes the sheet itself once the step has returned;
// otherwise each page ends its work (sheet_closing) before the sheet goes.
#pragma once

#include <QString>

#include "tunewright/widgets/tool_window.h"

class QTabWidget;

namespace tunewright {

// One page of the sheet: a tab title, and a start that runs once.
class CGuidePage : public QWidget {
  Q_OBJECT
 public:
  explicit CGuidePage(QString title, QWidget* parent = nullptr);

  const QString& title() const { return title_; }
  bool started() const { return started_; }
  // Runs OnInitDialog the first time.
  void start_once();

  // The sheet is asked to close. False: a step of the page is on the stack,
  // waiting with the event loop running; the page has ended it (every axis
  // stopped) and closes the sheet once it has returned.
  virtual bool ready_to_close() { return true; }
  // The sheet closes: the page ends its work now, before its window goes.
  virtual void sheet_closing() {}

 protected:
  virtual void OnInitDialog() = 0;

 private:
  QString title_;
  bool started_ = false;
};

class CGuideSheet : public ToolWindow {
  Q_OBJECT
 public:
  CGuideSheet(const QString& caption, QWidget* parent, int first_page);
  // Clears theApp.m_pGuideSheet when it points here.
  ~CGuideSheet() override;

  void add_page(CGuidePage* page);
  // Registers the sheet and starts the page shown first.
  void OnInitDialog();

  int page_count() const;
  CGuidePage* page(int index) const;
  QTabWidget* tabs() const { return tabs_; }

  // Every close ends here (Escape, the close box, close()).
  void done(int result) override;

 private:
  QTabWidget* tabs_;
  int first_page_;
};

// Button 1000 of the main window: raises the open guide, or makes one with
// its three pages, shows it and starts its first page.
CGuideSheet* open_tuning_guide(QWidget* parent);

}  // namespace tunewright
