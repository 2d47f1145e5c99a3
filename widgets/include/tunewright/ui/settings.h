// The program's settings file, Tunewright.conf (INI): the default FAE
// password and the access code. The defaults ship compiled in (Qt resource
// :/Tunewright.conf); a copy in the user's configuration folder overrides
// them key by key. Secrets are never logged or shown.
#pragma once

#include <QString>
#include <cstdint>

#include "tunewright/login.h"

namespace tunewright {

struct ProgramSettings {
  std::int32_t fae_password = 0;
  AccessCode access_code{};
};

// <configuration folder>/Tunewright/Tunewright.conf.
QString user_settings_file();

// The compiled-in defaults, overridden by the values of user_file that are
// valid (a bad value is named in a warning, without its content, and the
// default kept).
ProgramSettings load_program_settings(const QString& user_file = user_settings_file());

}  // namespace tunewright
