/*
 * Gives the PID page its tab title, looked up in the step-two section and made display text.
 */
#include "tunewright/tuning/oscope_page.h"

#include "tunewright/text_lookup.h"
#include "tunewright/ui/display_text.h"

namespace tunewright {

OscopePage::OscopePage(QWidget* parent)
    : CGuidePage(to_display(lookup_text("Setting guide step2", "Setting guide step2 title")), parent) {}

}  // namespace tunewright
