// The main window's word to the tool windows about the controller link.
//
// The main window alone sets the link up again after an outage (and
// connects at last when the program started without a controller); when the
// controller answers again it says so here, after it has shown the report
// and enabled the tool windows again. A tool window whose poll stopped at a
// failed read connects to controller_back and polls again, as if it had been
// opened anew. User-interface thread only.
#pragma once

#include <QObject>

namespace tunewright {

class LinkEvents : public QObject {
  Q_OBJECT
 signals:
  // The controller answers again; the program is in the connected state.
  void controller_back();
};

// The program's one instance.
LinkEvents& link_events();

}  // namespace tunewright
