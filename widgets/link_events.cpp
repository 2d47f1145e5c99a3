/*
 * One LinkEvents for the whole program, built on the first call.
 */
#include "tunewright/widgets/link_events.h"

namespace tunewright {

LinkEvents& link_events() {
  static LinkEvents events;
  return events;
}

}  // namespace tunewright
