/*
 * Tests the parameter dictionary: param_is_integer says whether a number holds an integer rather
 * than float bits, and parameter_description gives each number's text ending in CR LF LF. The four
 * per-axis blocks P100..P499 share one set of texts and types that differ only in the axis letter.
 * Numbers with no listed text get a text made by rule, and every text must encode to GBK. Two
 * written-out tables, every listed text with its type and the 159 float numbers, are checked
 * against both functions number by number.
 */
#include "tunewright/param_dictionary.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "tunewright/text_encoding.h"

namespace tunewright {
namespace {

TEST(ParamIsInteger, FoldsAxisBlocksButNotP499) {
  struct Case {
    unsigned n;
    bool integer;
  };
  // The false cases are floats: axis slots such as P100, P203, P306 and P466, the globals P33 and
  // P97, and P1800..P1804. P499, P134 and P165 are axis slots that hold integers, and P533 past
  // the four blocks, P2000 and the largest unsigned are integers too.
  for (const Case c : {Case{100, false}, Case{203, false}, Case{306, false}, Case{1800, false}, Case{1804, false},
                       Case{33, false}, Case{97, false}, Case{466, false}, Case{135, false}, Case{499, true},
                       Case{473, true}, Case{1805, true}, Case{2000, true}, Case{0, true}, Case{134, true},
                       Case{165, true}, Case{98, true}, Case{533, true}, Case{4294967295u, true}}) {
    EXPECT_EQ(param_is_integer(c.n), c.integer) << "P" << c.n;
  }
}

TEST(ParamIsInteger, ListsExactly159FloatParameters) {
  int floats = 0;
  // This count must agree with the 159-entry kFloatParameters table checked at the end of the
  // file.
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

// Unlisted globals get the undefined text followed by their number, and unlisted axis slots get
// the axis letter with the bare undefined text. P650..P1099 have no axis letter, and unlisted
// numbers from P1100 on get the undefined-parameter text with their number. The gain texts count
// P1800 as 1 through P1804 as 5. The mask texts use the number less 1810, so P1805 gives -5 and
// P1840 gives 30.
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

// For every slot k, the Y, Z and U texts are the X text with its first byte replaced by the axis
// letter. The X is one byte, so substr(1) drops exactly that letter.
TEST(Description, AxisTextsDifferOnlyInTheLetter) {
  for (unsigned k = 0; k < 100; ++k) {
    std::string x = parameter_description(100 + k);
    ASSERT_EQ(x.rfind("X", 0), 0u) << k;
    for (const auto& [block, letter] : {std::pair{2u, "Y"}, std::pair{3u, "Z"}, std::pair{4u, "U"}}) {
      EXPECT_EQ(parameter_description(block * 100 + k), letter + x.substr(1)) << "k" << k;
    }
  }
}

// Runs ten numbers past kParameterCount so the rule-made texts outside the table are encoded too.
TEST(Description, EveryTextEncodesInGbk) {
  for (unsigned n = 0; n < kParameterCount + 10; ++n) {
    const std::string text = parameter_description(n);
    ASSERT_TRUE(text.ends_with("\r\n\n")) << n;
    EXPECT_TRUE(utf8_to_gbk(text)) << "P" << n;
  }
}

TEST(Description, ListedGlobalsAreNotUndefined) {
  int listed = 0;
  // 66 of the 100 globals have a listed text, and the others start with the undefined prefix.
  for (unsigned n = 0; n < 100; ++n) listed += parameter_description(n).starts_with("未定义") ? 0 : 1;
  EXPECT_EQ(listed, 66);
  int options = 0;
  // 16 of the 24 option numbers P1921..P1944 are listed.
  for (unsigned n = 1921; n <= 1944; ++n) options += parameter_description(n).starts_with("未定义参数") ? 0 : 1;
  EXPECT_EQ(options, 16);
  int axis = 0;
  // 68 of the 100 X slots differ from the bare undefined text. P105 and P119 count among them
  // because their texts end with an extra character.
  for (unsigned k = 0; k < 100; ++k) axis += parameter_description(100 + k) == "X轴未定义\r\n\n" ? 0 : 1;
  EXPECT_EQ(axis, 68);
}

// Every text the dictionary lists, each with its type, as the file format
// shows them: globals P0..P99, the per-axis formats (as X, P100..P199), the
// options P1921..P1944, and examples of the texts made by rule.
enum ValueType { integer, real };

struct DictionaryRow {
  unsigned n;
  ValueType type;
  const char* text;
};

// Each row gives a number, its value type and its text without the line ending. The last eight
// rows are rule-made examples, so P105 appears twice with the same text.
constexpr DictionaryRow kDictionary[] = {
    {22, integer, "软件登录使能"},
    {23, integer, "飞拍使能"},
    {24, integer, "保留"},
    {25, integer, "最后一次参数修改日期"},
    {26, integer, "最后一次参数修改时间"},
    {30, integer, "动态密码启用"},
    {31, integer, "按键蜂鸣时间ms"},
    {32, integer, "电机上电自动使能"},
    {33, real, "2D Inp time, 单位:秒"},
    {34, integer, "光栅尺单位,-1_mm, 1_inch"},
    {35, integer, "U步进电流设置,1-0.08A,2-0.15A,4-0.30A,6-0.45A,10-0.75A,15-1.15A"},
    {38, integer, "探针采点回退延时ms"},
    {39, integer, "探针触发深度"},
    {41, integer, "测座A轴步距角"},
    {42, integer, "测座B轴步距角"},
    {43, integer, "变倍解决方案"},
    {44, integer, "Jog运动加速度调节，范围9~45，默认25"},
    {45, integer, "Pavik LCD休眠亮度"},
    {46, integer, "摇杆休眠时间ms"},
    {47, integer, "操纵杆非线性处理系数,2-10"},
    {48, integer, "U轴定格个数"},
    {49, integer, "U轴单位"},
    {50, real, "插补频率"},
    {51, integer, "PWM频率"},
    {52, real, "3D Inp time"},
    {53, integer, "驱动器总电流Offset"},
    {54, integer, "摇杆上电使能策略， 1:上电自动使能  -1:上电不自动使能"},
    {55, integer,
     "电机上电策略，Jox6/Jox7急停直接控制，Pavik1/"
     "Pavik2由该参数控制。0-上电不使能，1-上电使能一次，2-急停不触发就上电使能电机电源。"},
    {56, integer, "光栅回零标记，1:不会被清零,-1:会被清零（默认值）"},
    {57, integer, "Pavik LCD亮度, 10-255"},
    {59, integer, "微距定位实时闭环功能，-1关闭1开启"},
    {60, integer, "表面光亮度等级,1-16"},
    {61, integer, "底光亮度等级,1-16"},
    {62, integer, "同轴光亮度等级,1-16"},
    {63, integer, "光源解决方案,0-Lumivar,1-Velunar,2-Castiva,3-Orlumen,4-Solvane"},
    {64, integer, "操纵杆解决方案,6-Jox6(无急停功能),7-Pavik3,8-Pavik1,9-Pavik2"},
    {65, integer, "Pavik2键盘蜂鸣频率设置,单位Hz"},
    {66, integer, "探针触发蜂鸣频率设置,单位Hz"},
    {67, integer, "小功率底光电流补偿,默认320.设置范围0-1000.高度调为1时亮度过亮减小该值,调到5以上还不亮,加大该值."},
    {68, integer, "大功率底光电流补偿,默认20.设置范围0-1000.高度调为1时亮度过亮减小该值,调到5以上还不亮,加大该值."},
    {69, integer, "同轴光电流补偿,默认30.设置范围0-1000.高度调为1时亮度过亮减小该值,调到5以上还不亮,加大该值."},
    {70, integer, "摇杆低速，即设定最大速度的2%"},
    {71, integer, "摇杆中速，即设定最大速度的20%"},
    {72, integer, "摇杆高速，即设定最大速度的50%"},
    {78, integer, "探针有效触发时间"},
    {79, integer, "探针去抖动时间"},
    {80, real, "探针刹车距离"},
    {81, real, "自动采点速度"},
    {82, real, "自动回退速度"},
    {83, real, "接近距离"},
    {84, real, "回退距离"},
    {85, real, "搜索范围"},
    {86, real, "摇杆回退速度"},
    {87, real, "摇杆回退距离"},
    {88, integer, "双Y轴补偿系数"},
    {89, integer, "归位超时时间"},
    {90, integer, "探针蜂鸣时间"},
    {91, real, "触发深度"},
    {92, integer, "温度补偿方案"},
    {93, integer, "DLL版本号"},
    {94, integer, "运行日志，0关闭1开启"},
    {95, integer, "线程周期"},
    {96, real, "飞行半径"},
    {97, real, "匹配半径"},
    {98, integer, "默认请求"},
    {99, integer, "IAP请求"},
    {100, real, "X轴光学尺分辨率"},
    {101, integer, "X轴光学尺计数方向，0取反，1不取反。"},
    {102, integer, "X轴回零方向,0-先到负限位,1-先到正限位"},
    {103, real, "X轴坐标映射系数"},
    {104, real, "X轴加速度"},
    {105, integer, "X轴未定义1"},
    {106, real, "X轴最大运行速度"},
    {107, integer, "X轴S段比例,3-100"},
    {108, integer, "X轴指令格式。0-脉冲方向，1-双脉冲"},
    {109, integer, "X轴电机运转方向设置,-1取反,1不取反"},
    {110, real, "X轴位置环比例参数Kp"},
    {111, real, "X轴位置环积分参数Ki"},
    {112, real, "X轴位置环微分参数Kd"},
    {113, real, "X轴位置环速度前馈Kvff"},
    {114, real, "X轴位置加速度前馈Kaff"},
    {115, integer, "X轴位置环积分饱和限制"},
    {116, integer, "X轴小距离运动加速度调节系数"},
    {117, integer, "X轴驱动器指令信号格式,0-方向+脉冲开环,1-方向+脉冲闭环,2-0-10V模拟量,3-数字控制"},
    {118, real, "X轴跟随误差超限值,单位光栅计数"},
    {119, integer, "X轴未定义,"},
    {120, real, "X轴电机转动一圈载荷移动距离"},
    {121, integer, "X轴允许最大行程,不可修改"},
    {122, integer, "X轴正负限位开关对调,0-不对调,1-对调;对调后必须重新诊断方可使用"},
    {123, real, "X轴定位完成窗口"},
    {124, integer, "X轴摇杆校正值 最大值"},
    {125, integer, "X轴摇杆校正值 最小值"},
    {126, integer, "X轴摇杆校正值 最中间值"},
    {127, integer, "X轴摇杆校正值 操作方向反向,1-不反向,-1-反向"},
    {128, integer, "X轴摇杆校正值 死区百分比,1-10"},
    {129, real, "X轴摇杆操作高速度最大值"},
    {130, real, "X轴摇杆操作低速度最大值"},
    {132, real, "X轴回原点速度"},
    {133, real, "X轴步进电机效率提高参数，可设置为0.5-5.0mm/s， 默认是0"},
    {134, integer, "X轴IO信号逻辑设置，12常闭，15常开。"},
    {135, real, "X轴电限位触发刹车距离"},
    {136, integer, "X轴正方向软件限位"},
    {137, integer, "X轴负方向软件限位"},
    {138, integer, "X轴回原点偏移量，光栅计数脉冲数=偏移位置/光栅分辨率。"},
    {141, real, "X轴诊断速度"},
    {142, real, "X轴电机额定电压"},
    {143, real, "X轴电机额定转速"},
    {144, integer, "X轴诊断成功标记"},
    {145, integer, "X轴坐标显示，2:无光栅尺计数显示  -1:有光栅尺计数显示"},
    {146, integer, "X轴测速计最大速度ADC"},
    {147, integer, "X轴手脉反向，1-反向，其他值-不反向。"},
    {148, integer, "X轴手脉分辨率，默认100线，手轮控制可支持512/1000/2500线编码器。"},
    {150, integer, "X轴电流放大器增益ID"},
    {151, real, "X轴电机直流阻抗"},
    {152, real, "X轴电机额定电流"},
    {153, real, "X轴反电动势常数"},
    {154, real, "X轴电流转换常数"},
    {155, real, "X轴电流积分饱和限制"},
    {156, real, "X轴电流环Kp"},
    {157, real, "X轴电流环Ki"},
    {159, real, "X轴电机电流过载系数"},
    {160, real, "X轴速度环积分饱和限制"},
    {161, real, "X轴速度环比例增益Kp"},
    {162, real, "X轴速度环积分增益Ki"},
    {163, real, "X轴速度环微分增益Kd"},
    {164, real, "X轴速度环电流前馈"},
    {165, integer, "X轴测速发电机增益ID"},
    {166, real, "X轴测速转换系数,负值表示测速计反向"},
    {167, integer, "X轴电流积分时间常数"},
    {168, integer, "X轴电流传感器偏移量"},
    {169, integer, "X轴速度传感器偏移量"},
    {170, integer, "X轴回原点模式设置。0-参考光栅RI信号，1-参考限位信号。"},
    {171, integer, "X轴线性补偿实际值,若线性补偿实际值与线性补偿名义值为1表示不启用线性补偿功能。"},
    {172, integer, "X轴线性补偿名义值,若线性补偿实际值与线性补偿名义值为1表示不启用线性补偿功能。"},
    {1921, integer, "IJK矢量反向，1-反向，其他-不反向"},
    {1925, integer, "手脉低档倍率。"},
    {1926, integer, "手脉中档倍率。"},
    {1927, integer, "手脉高档倍率。"},
    {1930, integer, "碰限位自动反弹功能，1-启用，其他值禁用。"},
    {1932, integer, "Y轴双光栅功能，1-具备，其他-不具备。"},
    {1933, integer, "摇杆加速度调节系数，范围9~45，默认25."},
    {1934, integer, "速度比例旋钮控制摇杆操作速度,1-启用，其他-不启用"},
    {1935, integer, "Pavik3摇杆F1键使能/禁止摇杆, 1:使能 -1:禁止"},
    {1936, integer, "回原点速度限制，1:不回原点也不限制运动速度，其他值-不回原点限制最大运动速度为最大速度的1/4"},
    {1939, integer,
     "网络连接方式，-1 "
     "默认不要求电脑与机器开电顺序，电脑没开前摇杆不能控制机台，0-"
     "要求先开电脑进入桌面再开机器电源，不连接网线摇杆可控制机台"},
    {1940, integer, "VelunarPro压力检测灵敏度设置，范围0-100,0关闭压力检测(永不触发),100特别灵敏"},
    {1941, integer,
     "光源自动休眠设置，机台不运动,不操作摇杆，设定时间后光源睡眠，防止用户忘关环形灯，默认永不休眠，单位为秒"},
    {1942, integer,
     "抑制小距离移动反弹，-1默认不启用小距离移动反弹抑制，1启用（前提是伺服驱动器已减小指令滤波系数），移动距离0-"
     "25mm抑制比例2.5~1"},
    {1943, integer,
     "传动机构反向间隙补偿，-1默认相对定位方式，移动方向改变时补偿，其他-"
     "绝对定位方式，每次运动都会补偿（173、273、373、473反向间隙补偿值，浮点数，单位mm, 默认为0）"},
    {1944, integer,
     "气缸方式压板玻璃控制功能， -1默认DI123+ "
     "DO1作通用DIDO用途，测量软件可操作，1默认上述DIO用作压板控制，测量软件禁止对DO1操作"},
    // Described by rule.
    {7, integer, "未定义7"},
    {105, integer, "X轴未定义1"},
    {131, real, "X轴未定义"},
    {1800, real, "可编程电流放大器,增益1倍数"},
    {1804, real, "可编程电流放大器,增益5倍数"},
    {1805, integer, "错误代码屏蔽标记-5"},
    {1840, integer, "错误代码屏蔽标记30"},
    {1922, integer, "未定义参数1922"},
};

// Each row's text must match with the CR LF LF ending added, and its type must match
// param_is_integer.
TEST(Dictionary, EveryListedTextAndItsType) {
  for (const DictionaryRow& row : kDictionary) {
    EXPECT_EQ(parameter_description(row.n), std::string(row.text) + "\r\n\n") << "P" << row.n;
    EXPECT_EQ(param_is_integer(row.n), row.type == integer) << "P" << row.n;
  }
  // Fixes the row count, so a row dropped from or added to the table fails the test.
  EXPECT_EQ(std::size(kDictionary), 150u + 8u);
}

// The 159 parameters that hold float bits, written out.
constexpr unsigned kFloatParameters[] = {
    33,  50,  52,  80,  81,  82,  83,  84,  85,  86,  87,  91,  96,  97,  100,  103,  104,  106,  110, 111,
    112, 113, 114, 118, 120, 123, 129, 130, 131, 132, 133, 135, 141, 142, 143,  151,  152,  153,  154, 155,
    156, 157, 159, 160, 161, 162, 163, 164, 166, 200, 203, 204, 206, 210, 211,  212,  213,  214,  218, 220,
    223, 229, 230, 231, 232, 233, 235, 241, 242, 243, 251, 252, 253, 254, 255,  256,  257,  259,  260, 261,
    262, 263, 264, 266, 300, 303, 304, 306, 310, 311, 312, 313, 314, 318, 320,  323,  329,  330,  331, 332,
    333, 335, 341, 342, 343, 351, 352, 353, 354, 355, 356, 357, 359, 360, 361,  362,  363,  364,  366, 400,
    403, 404, 406, 410, 411, 412, 413, 414, 418, 420, 423, 429, 430, 431, 432,  433,  435,  441,  442, 443,
    451, 452, 453, 454, 455, 456, 457, 459, 460, 461, 462, 463, 464, 466, 1800, 1801, 1802, 1803, 1804};

TEST(Dictionary, ExactlyTheWrittenOutParametersHoldFloats) {
  // 14 globals, 35 slots in each of the four axis blocks, and P1800..P1804 give 14 + 4 × 35 + 5 =
  // 159.
  static_assert(std::size(kFloatParameters) == 159);
  const std::set<unsigned> floats(std::begin(kFloatParameters), std::end(kFloatParameters));
  // Runs to 2099, past the table, where every number must be an integer.
  for (unsigned n = 0; n < 2100; ++n) EXPECT_EQ(param_is_integer(n), !floats.contains(n)) << "P" << n;
}

}  // namespace
}  // namespace tunewright
