// The auto-diagnosis through the axis set-up page: buttons, timer ticks, the
// log edit, the controls it disables, and renders.
#include <QPlainTextEdit>

#include "diagnosis_fixture.h"
#include "tunewright/tuning/param_page.h"

namespace tunewright::testing {
namespace {}  // namespace
}  // namespace tunewright::testing
