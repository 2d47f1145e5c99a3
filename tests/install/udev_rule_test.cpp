// The udev rule opens the controller to the logged-in user: it must name the
// USB identifiers the library looks for, and the stand-in the USB tests use
// must present the same device.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "usb_link.h"
#include "usb_standin.h"

namespace {

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

TEST(UdevRule, NamesTheControllersUsbIdentifiers) {
  std::ifstream in(std::string(MOVARIS_SOURCE_DIR) + "/resources/70-movaris.rules");
  ASSERT_TRUE(in);
  std::string rule;
  int rules = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    rule = line;
    ++rules;
  }
  ASSERT_EQ(rules, 1);

  std::smatch match;
  ASSERT_TRUE(std::regex_search(rule, match, std::regex(R"(ATTR\{idVendor\}=="([0-9a-f]{4})")")));
  EXPECT_EQ(match[1], hex4(movaris::sdk::kUsbVendorId));
  EXPECT_EQ(match[1], hex4(USB_STANDIN_VENDOR));
  ASSERT_TRUE(std::regex_search(rule, match, std::regex(R"(ATTR\{idProduct\}=="([0-9a-f]{4})")")));
  EXPECT_EQ(match[1], hex4(movaris::sdk::kUsbProductId));
  EXPECT_EQ(match[1], hex4(USB_STANDIN_PRODUCT));
  EXPECT_NE(rule.find(R"(TAG+="uaccess")"), std::string::npos);
}

}  // namespace
