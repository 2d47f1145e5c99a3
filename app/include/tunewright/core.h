// Tunewright's maintenance core: the program's work without its windows.
//
// What is here: the one text lookup (Language.ini), reading and writing
// controller parameters, the parameter dictionary, the raw accessory
// commands, the flash store, the report of failed writes, the controller
// report, login and password reset, the error-poll rules, setting the link
// up again after an outage, and the long sequences: parameter backup,
// import, factory defaults and firmware update.
//
// Ownership and threads: every function talks to the controller through the
// Controller its caller passes first (library_controller() in the program) and
// takes wall time and waits from a Clock (system_clock()). Nothing keeps state
// between calls except the sequence objects, which a window owns while they
// run. The sequences run on their own worker (start) or on the caller's thread
// (run); their callbacks run on the worker and touch no window: a window posts
// what it shows back to its own thread. Texts for message boxes come back as
// Notices; the window shows them.
#pragma once

#include "tunewright/accessory_commands.h"
#include "tunewright/backup_file.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/controller_report.h"
#include "tunewright/controller_session.h"
#include "tunewright/error_poll.h"
#include "tunewright/factory_defaults.h"
#include "tunewright/firmware_update.h"
#include "tunewright/flash_save.h"
#include "tunewright/link_recovery.h"
#include "tunewright/login.h"
#include "tunewright/monitor_block.h"
#include "tunewright/notice.h"
#include "tunewright/param_access.h"
#include "tunewright/param_dictionary.h"
#include "tunewright/param_import.h"
#include "tunewright/text_lookup.h"
#include "tunewright/write_outcome.h"
