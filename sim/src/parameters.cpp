/*
 * ParameterStore keeps working parameters, a flash copy and a separate area 1; area_ picks which
 * one read and write use, and a restart reloads the working set from flash.
 */
#include "movaris/sim/parameters.h"

namespace movaris::sim {

ParameterStore::ParameterStore(std::uint32_t admin_password) : working_(default_parameters()), flash_(working_) {
  area1_[protocol::param::kAdminPassword] = admin_password;
}

std::uint32_t ParameterStore::read(int number) const { return area_ == 1 ? area1_[number] : working_[number]; }

void ParameterStore::write(int number, std::uint32_t value) {
  if (area_ == 1)
    area1_[number] = value;
  else
    working_[number] = value;
}

// Every restart goes back to the working area; it returns true only when flash held the factory
// request and was reset to defaults with the flag cleared.
bool ParameterStore::reload_at_restart() {
  area_ = 0;
  if (flash_[protocol::param::kFactoryFlag] == kFactoryDefaultsRequest) {
    flash_ = default_parameters();
    flash_[protocol::param::kFactoryFlag] = 0;
    working_ = flash_;
    return true;
  }
  working_ = flash_;
  return false;
}

}  // namespace movaris::sim
