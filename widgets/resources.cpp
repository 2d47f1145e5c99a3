#include "tunewright/widgets/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void register_resources() { Q_INIT_RESOURCE(tunewright); }

namespace tunewright {

void init_tunewright_resources() {
  static const bool registered = (register_resources(), true);
  (void)registered;
}

}  // namespace tunewright
