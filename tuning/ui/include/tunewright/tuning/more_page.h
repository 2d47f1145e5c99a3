// The tuning guide's options page (template 164): machine options kept in
// global controller parameters, the backlash of the four axes, and a box that
// reads or writes any parameter by its number.
//
// The page reads its options when first shown and on Refresh; Save writes
// them all and stores them in flash behind the wait dialog (refused while the
// last read failed), then tells what failed, if anything. Values as read are
// written back as read and never block Save. The reserve box writes at once,
// without a store. No timer. User-interface thread only; the controller is
// theApp's.
#pragma once

#include <memory>

#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/more_options.h"

namespace Ui {
class CMorePage;
}

namespace tunewright {

class CMorePage : public CGuidePage {
  Q_OBJECT
 public:
  explicit CMorePage(QWidget* parent = nullptr);
  ~CMorePage() override;

  void set_texts();
  // Button 1540 and the start.
  void read_options();
  // Button 1544.
  void on_save();
  // Buttons 1069 and 1068.
  void on_reserve_read();
  void on_reserve_set();

  const MoreOptions& options() const { return options_; }
  // The value edit the user left last, or changed last.
  ReserveKind reserve_kind() const { return reserve_kind_; }

 protected:
  void OnInitDialog() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_options();
  bool take_options();
  // Of the parameters the last read missed: those the engineer has not given
  // since (none of them is written), and the customer code, which is only
  // shown (left out of the writes).
  UnreadParams ungiven() const;
  std::vector<int> left_out() const;

  std::unique_ptr<Ui::CMorePage> ui_;
  MoreOptions options_;
  UnreadParams unread_;
  ReserveKind reserve_kind_ = ReserveKind::integer;
};

}  // namespace tunewright
