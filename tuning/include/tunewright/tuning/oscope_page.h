// The PID page of the tuning guide: the sheet's second tab. It holds only its
// tab title for now; the ramp test and its chart live here.
#pragma once

#include "tunewright/tuning/guide_sheet.h"

namespace tunewright {

class OscopePage : public CGuidePage {
  Q_OBJECT
 public:
  explicit OscopePage(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override {}
};

}  // namespace tunewright
