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
#pragma once

#include <QDialog>
#include <QString>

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

 protected:
  virtual void OnInitDialog() = 0;

 private:
  QString title_;
  bool started_ = false;
};

class CGuideSheet : public QDialog {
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

 private:
  QTabWidget* tabs_;
  int first_page_;
};

// Button 1000 of the main window: raises the open guide, or makes one with
// its three pages, shows it and starts its first page.
CGuideSheet* open_tuning_guide(QWidget* parent);

}  // namespace tunewright
