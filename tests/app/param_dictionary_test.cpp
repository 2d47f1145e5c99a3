#include "tunewright/param_dictionary.h"

#include <gtest/gtest.h>

#include "tunewright/text_encoding.h"

namespace tunewright {
namespace {

TEST(ParamIsInteger, FoldsAxisBlocksButNotP499) {
  struct Case {
    unsigned n;
    bool integer;
  };
  for (const Case c : {Case{100, false}, Case{203, false}, Case{306, false}, Case{1800, false}, Case{1804, false},
                       Case{33, false}, Case{97, false}, Case{466, false}, Case{135, false}, Case{499, true},
                       Case{473, true}, Case{1805, true}, Case{2000, true}, Case{0, true}, Case{134, true},
                       Case{165, true}, Case{98, true}, Case{533, true}, Case{4294967295u, true}}) {
    EXPECT_EQ(param_is_integer(c.n), c.integer) << "P" << c.n;
  }
}

TEST(ParamIsInteger, ListsExactly159FloatParameters) {
  int floats = 0;
  for (unsigned n = 0; n < kParameterCount; ++n) floats += param_is_integer(n) ? 0 : 1;
  EXPECT_EQ(floats, 159);
}

struct DescriptionCase {
  unsigned n;
  const char* text;
};

class Description : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(Description, EndsWithCrLfLf) {
  EXPECT_EQ(parameter_description(GetParam().n), std::string(GetParam().text) + "\r\n\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Description,
    ::testing::Values(DescriptionCase{7, "未定义7"}, DescriptionCase{0, "未定义0"}, DescriptionCase{22, "软件登录使能"},
                      DescriptionCase{70, "摇杆低速，即设定最大速度的2%"}, DescriptionCase{99, "IAP请求"},
                      DescriptionCase{100, "X轴光学尺分辨率"}, DescriptionCase{203, "Y轴坐标映射系数"},
                      DescriptionCase{105, "X轴未定义1"}, DescriptionCase{119, "X轴未定义,"},
                      DescriptionCase{331, "Z轴未定义"},
                      DescriptionCase{472,
                                      "U轴线性补偿名义值,若线性补偿实际值与线性补偿名义值为1"
                                      "表示不启用线性补偿功能。"},
                      DescriptionCase{499, "U轴未定义"}, DescriptionCase{650, "未定义轴未定义"},
                      DescriptionCase{1099, "未定义轴未定义"}, DescriptionCase{1100, "未定义参数1100"},
                      DescriptionCase{1800, "可编程电流放大器,增益1倍数"},
                      DescriptionCase{1804, "可编程电流放大器,增益5倍数"}, DescriptionCase{1805, "错误代码屏蔽标记-5"},
                      DescriptionCase{1807, "错误代码屏蔽标记-3"}, DescriptionCase{1840, "错误代码屏蔽标记30"},
                      DescriptionCase{1921, "IJK矢量反向，1-反向，其他-不反向"},
                      DescriptionCase{1922, "未定义参数1922"},
                      DescriptionCase{1944,
                                      "气缸方式压板玻璃控制功能， -1默认DI123+ "
                                      "DO1作通用DIDO用途，测量软件可操作，1默认上述DIO"
                                      "用作压板控制，测量软件禁止对DO1操作"},
                      DescriptionCase{2005, "未定义参数2005"}));

TEST(Description, AxisTextsDifferOnlyInTheLetter) {
  for (unsigned k = 0; k < 100; ++k) {
    std::string x = parameter_description(100 + k);
    ASSERT_EQ(x.rfind("X", 0), 0u) << k;
    for (const auto& [block, letter] : {std::pair{2u, "Y"}, std::pair{3u, "Z"}, std::pair{4u, "U"}}) {
      EXPECT_EQ(parameter_description(block * 100 + k), letter + x.substr(1)) << "k" << k;
    }
  }
}

TEST(Description, EveryTextEncodesInGbk) {
  for (unsigned n = 0; n < kParameterCount + 10; ++n) {
    const std::string text = parameter_description(n);
    ASSERT_TRUE(text.ends_with("\r\n\n")) << n;
    EXPECT_TRUE(utf8_to_gbk(text)) << "P" << n;
  }
}

TEST(Description, ListedGlobalsAreNotUndefined) {
  int listed = 0;
  for (unsigned n = 0; n < 100; ++n) listed += parameter_description(n).starts_with("未定义") ? 0 : 1;
  EXPECT_EQ(listed, 66);
  int options = 0;
  for (unsigned n = 1921; n <= 1944; ++n) options += parameter_description(n).starts_with("未定义参数") ? 0 : 1;
  EXPECT_EQ(options, 16);
  int axis = 0;
  for (unsigned k = 0; k < 100; ++k) axis += parameter_description(100 + k) == "X轴未定义\r\n\n" ? 0 : 1;
  EXPECT_EQ(axis, 68);
}

}  // namespace
}  // namespace tunewright
