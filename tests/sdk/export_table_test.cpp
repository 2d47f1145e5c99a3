// The export table of the built libmovaris.so: every one of the 155 names
// resolves through dlopen/dlsym, and the dynamic symbol table defines nothing
// else (read straight from the file's ELF .dynsym).
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace movaris::testing {
namespace {

// The working exports, then the stubs.
const char* const kExports[] = {
    "movaris_initial", "movaris_close", "movaris_super_command",
    // motion
    "movaris_go_home", "movaris_single_move_to", "movaris_XY_move_to", "movaris_XYZ_move_to",
    "movaris_single_move_to_rel", "movaris_XY_move_to_rel", "movaris_XYZ_move_to_rel", "movaris_jog_start",
    "movaris_change_speed", "movaris_jog_stop", "movaris_stop", "movaris_touch_move", "movaris_clear_status",
    "movaris_get_max_speed", "movaris_get_profile",
    // reads
    "movaris_get_motion_status", "movaris_get_count_status", "movaris_get_input", "movaris_get_axis_status",
    "movaris_get_scale", "movaris_get_all_scale", "movaris_get_pulse_count", "movaris_get_last_err",
    "movaris_get_probe_capture", "movaris_get_probe_capture_ijk", "movaris_get_time", "movaris_get_function_describe",
    "movaris_get_scale_resolution", "movaris_get_soft_limit", "movaris_get_inposition_precision", "movaris_get_output",
    // outputs, lights, joystick, probe, counters
    "movaris_set_output", "movaris_set_light", "movaris_enable_joystick", "movaris_disable_joystick",
    "movaris_get_joystick_Msg", "movaris_get_joystick_ADC", "movaris_get_joystick_touch_flag",
    "movaris_get_auto_touch_flag", "movaris_set_joystick_comeback", "movaris_get_joy_comeback_position",
    "movaris_set_motion_probe", "movaris_set_pulse_count", "movaris_set_scale", "movaris_set_scale2",
    "movaris_set_soft_limit", "movaris_set_inposition_precision", "movaris_send_coordinate_to_Pavik",
    "movaris_ums_read", "movaris_ums_write", "movaris_get_MDSP_param",
    // versions
    "movaris_get_dll_version", "movaris_get_firmware",
    // stubs
    "movaris_linear_move_to", "movaris_arc_move_xy", "movaris_arc_move_yz", "movaris_arc_move_zx",
    "movaris_clear_auto_touch_err", "movaris_reset", "movaris_clear_MDSP_param", "movaris_clear_motion_err",
    "movaris_enable_Error_Log", "movaris_enable_pulse_output", "movaris_get_INP_time", "movaris_get_INP_time_3D",
    "movaris_get_IO_config", "movaris_get_RI_mode", "movaris_get_control_panel_type", "movaris_get_count_dir",
    "movaris_get_design_max_speed", "movaris_get_err_msg", "movaris_get_follow_err", "movaris_get_joystick_ID",
    "movaris_get_joystick_calibration", "movaris_get_light_current", "movaris_get_light_property",
    "movaris_get_limit_brake_distance", "movaris_get_machine_type", "movaris_get_movaris_ID",
    "movaris_get_power_voltage", "movaris_get_probe_brake_distance", "movaris_get_pulse_dir",
    "movaris_get_trig_debounce", "movaris_set_function_describe", "movaris_set_inposition_precision_3D",
    "movaris_set_inposition_precision_3D_save", "movaris_set_inposition_precision_save", "movaris_set_joystick_ID",
    "movaris_set_lens_type", "movaris_set_machine_type", "movaris_set_measure_mode", "movaris_set_movaris_ID",
    "movaris_set_scale_resolution", "movaris_set_scale_resolution_save", "movaris_set_trig_debounce", "movaris_zoom",
    "movaris_close_loop", "movaris_get_CPLD16", "movaris_get_CPLD32", "movaris_get_GP_inport", "movaris_get_GP_outport",
    "movaris_get_PID_tunning", "movaris_get_SD_speed", "movaris_get_auto_enable", "movaris_get_controller_msg",
    "movaris_get_inposition_mode", "movaris_get_max_En", "movaris_get_offset", "movaris_get_profile_ts",
    "movaris_get_pulse_scale_map", "movaris_get_squash", "movaris_get_sum_max", "movaris_servo_enable",
    "movaris_set_CPLD16", "movaris_set_CPLD32", "movaris_set_GP_outport", "movaris_set_INP_time",
    "movaris_set_INP_time_3D", "movaris_set_INP_time_3D_save", "movaris_set_INP_time_save", "movaris_set_IO_config",
    "movaris_set_RI_function", "movaris_set_RI_mode", "movaris_set_auto_enable", "movaris_set_channel_light",
    "movaris_set_control_panel_type", "movaris_set_count_dir", "movaris_set_design_max_speed", "movaris_set_follow_err",
    "movaris_set_inposition_mode", "movaris_set_inposition_mode_save", "movaris_set_joystick_calibration",
    "movaris_set_limit_brake_distance", "movaris_set_pulse_dir", "movaris_get_MOF_capture", "movaris_get_SD_position",
    "movaris_get_footswitch_capture", "movaris_light_doubling", "movaris_set_offset", "movaris_set_output_voltage",
    "movaris_set_probe", "movaris_set_probe_brake_distance", "movaris_set_profile", "movaris_set_profile_ts",
    "movaris_set_pulse_scale_map", "movaris_set_sum_max", "movaris_get_PID", "movaris_set_SD_speed",
    "movaris_set_squash", "movaris_set_PID", "movaris_set_soft_limit_save", "movaris_set_SD_position"};

// A std::set drops duplicates, so comparing its size with the array size shows whether any name is
// listed twice.
std::set<std::string> expected_names() { return {std::begin(kExports), std::end(kExports)}; }

// Names of the symbols the file's dynamic symbol table defines (global or
// weak, not undefined references).
std::set<std::string> defined_dynamic_symbols(const char* path) {
  // If the file can't be opened, the vector stays empty and the size check below returns an empty
  // set.
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A file too short for the ELF header yields no names.
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  // Only 64-bit ELF files with the right magic bytes are parsed; anything else gives an empty set.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
  // Copies section header number index out of the table at e_shoff, stepping e_shentsize bytes per
  // entry.
  const auto section = [&](std::size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    // Only the dynamic symbol table counts, because that is what dlsym and other loaders see. The
    // full .symtab with internal symbols is skipped.
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a SHT_DYNSYM section, sh_link is the index of the string table holding its names.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // Entry 0 of an ELF symbol table is the reserved null symbol, so the loop starts at 1.
    for (std::size_t n = 1; n < symbols.sh_size / sizeof(Elf64_Sym); ++n) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + symbols.sh_offset + n * sizeof(Elf64_Sym), sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are imports the library takes from elsewhere, and local bindings are not
      // exported; neither belongs to the interface.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      // st_name is a byte offset into the string table, and the name runs up to its NUL
      // terminator.
      names.insert(file.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

TEST(ExportTable, HasOneHundredFiftyFiveDistinctNames) {
  // The first check counts the array entries, and the second shows that none of them repeats.
  EXPECT_EQ(std::size(kExports), 155u);
  EXPECT_EQ(expected_names().size(), 155u);
}

TEST(ExportTable, EveryExportResolvesByName) {
  // RTLD_NOW binds every reference at load time, so an unresolvable dependency fails here.
  // RTLD_LOCAL keeps the library's symbols out of the global namespace.
  void* library = dlopen(MOVARIS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : kExports) EXPECT_NE(dlsym(library, name), nullptr) << name;
  // A mangled C++ name from the library's internals must not resolve, which shows that internal
  // functions stay hidden.
  EXPECT_EQ(dlsym(library, "_ZN7movaris3sdk14exchange_frameEv"), nullptr);
  dlclose(library);
}

TEST(ExportTable, DynamicSymbolTableDefinesNothingElse) {
  const std::set<std::string> defined = defined_dynamic_symbols(MOVARIS_LIBRARY_FILE);
  // An empty set would let the extra-name check pass without testing anything, for example when
  // the file couldn't be parsed.
  ASSERT_FALSE(defined.empty()) << "no dynamic symbols read from " << MOVARIS_LIBRARY_FILE;
  const std::set<std::string> expected = expected_names();
  std::vector<std::string> extra, missing;
  // std::set_difference needs sorted ranges, and std::set iterates in sorted order.
  std::set_difference(defined.begin(), defined.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  std::set_difference(expected.begin(), expected.end(), defined.begin(), defined.end(), std::back_inserter(missing));
  EXPECT_TRUE(extra.empty()) << "exported but not part of the interface: " << ::testing::PrintToString(extra);
  EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace movaris::testing
