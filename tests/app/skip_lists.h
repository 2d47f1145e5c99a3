// The numbers the backup writes as "-1" and the numbers the import never
// writes, written out as the file format has them.
#pragma once

#include <set>

namespace tunewright::testing {

inline const std::set<unsigned> kBackupSkips = {6,  10, 13, 14, 15, 16, 17, 18, 19, 20,   21,   22,
                                                24, 27, 28, 29, 30, 39, 40, 95, 99, 1100, 1104, 1108};

// Below 2000; every number from 2000 on is skipped too.
inline const std::set<unsigned> kImportSkips = {
    0,    1,    2,    3,    4,    5,    6,    9,    10,   13,   14,   15,   16,   17,   18,   19,   20,
    21,   22,   24,   25,   26,   27,   28,   29,   30,   39,   40,   47,   48,   49,   50,   51,   93,
    95,   99,   121,  1100, 1104, 1108, 1800, 1801, 1802, 1803, 1804, 1900, 1901, 1902, 1903, 1904, 1905,
    1906, 1907, 1908, 1909, 1910, 1911, 1912, 1913, 1914, 1915, 1916, 1917, 1918, 1919};

}  // namespace tunewright::testing
