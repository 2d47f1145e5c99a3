/*
 * Saves the ring, bottom and coaxial light levels to the controller under the password guard. The
 * lights are switched off first, and after a pause the three levels go out as one three-byte
 * pass-through command. start runs the same sequence as a job on the worker and then hands the
 * result to the callback, if one was given.
 */
#include "tunewright/demo/light_level_save.h"

#include <array>
#include <utility>

#include "movaris/protocol/catalogue.h"
#include "tunewright/login.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"

namespace tunewright {

namespace proto = movaris::protocol;

// Builds the error notice for a failed save, with the result code appended after the fixed prefix.
Notice light_save_failure_notice(int result) {
  return {join(" 错误码:", format_int(result)), "设置失败", NoticeIcon::error};
}

int LightLevelSave::run(LightLevelSet levels, std::int32_t password) {
  return write_guarded(controller_, password, [&] {
    // Value-initialized levels switch every light off before the save; the pause follows before
    // the command is sent.
    const LightLevels off{};
    controller_.set_light(off.data());
    clock_.sleep_for(kLightsOffPause);
    // Each level is cast to one byte, which keeps only its low eight bits.
    const std::array<std::uint8_t, 3> request{static_cast<std::uint8_t>(levels.ring),
                                              static_cast<std::uint8_t>(levels.bottom),
                                              static_cast<std::uint8_t>(levels.coaxial)};
    std::array<std::uint8_t, proto::kMaxReplyPayload> reply{};
    // The command's result is what write_guarded gets back from the job; the reply buffer is
    // filled but not read here.
    return controller_.super_command(proto::pass_through_code(proto::CMD_LIGHT_SAVE_LEVELS),
                                     static_cast<int>(request.size()), 0, request.data(), reply.data());
  });
}

void LightLevelSave::start(LightLevelSet levels, std::int32_t password, std::function<void(int result)> finished) {
  worker_.start([this, levels, password, finished = std::move(finished)] {
    const int result = run(levels, password);
    // The callback is called from within the worker's job, after run returns.
    if (finished) finished(result);
  });
}

}  // namespace tunewright
