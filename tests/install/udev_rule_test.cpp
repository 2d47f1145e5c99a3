// The udev rule opens the controller to the logged-in user: it must name the
// USB identifiers the library looks for, and the stand-in the USB tests use
// must present the same device.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "usb_link.h"
#include "usb_standin.h"

namespace {

// The value the rule compares ATTR{name} with, or "" when it does not.
std::string attribute(const std::string& rule, const std::string& name) {
  const std::string key = "ATTR{" + name + "}==\"";
  const auto start = rule.find(key);
  if (start == std::string::npos) return "";
  const auto end = rule.find('"', start + key.size());
  return end == std::string::npos ? "" : rule.substr(start + key.size(), end - start - key.size());
}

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

  EXPECT_EQ(attribute(rule, "idVendor"), hex4(movaris::sdk::kUsbVendorId));
  EXPECT_EQ(attribute(rule, "idVendor"), hex4(USB_STANDIN_VENDOR));
  EXPECT_EQ(attribute(rule, "idProduct"), hex4(movaris::sdk::kUsbProductId));
  EXPECT_EQ(attribute(rule, "idProduct"), hex4(USB_STANDIN_PRODUCT));
  EXPECT_NE(rule.find(R"(TAG+="uaccess")"), std::string::npos);
}

}  // namespace
