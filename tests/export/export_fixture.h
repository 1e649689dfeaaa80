// A small school with known marks, its statistics report and weekly sheets, and a folder to save them in.
//
// 初一 has classes 1, 2 and 3, 初二 class 1 (ClassNameStyle 1: 初一(1)班 ...). In the week of 4 March 2024:
//   课间操 (per day): 初一(1)班 8 and 9 (8.50), 初一(2)班 9, 初二(1)班 10; 初一(3)班 none
//   眼保健操 (per day): 初一(1)班 9, 初一(2)班 8.5, 初一(3)班 7
//   课堂纪律 (per period): 初一(1)班 95 in period 1 and 90 in period 3 on Tuesday (92.50)
// so the totals over 课间操 and 眼保健操 are 17.50, 17.50, 7.00 (ranks 1, 1, 3) and 10.00 (rank 1).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "school/statistics_report.h"
#include "school/week_sheet.h"
#include "school_fixture.h"

namespace orvanta::test {

inline constexpr int kGrade7 = 10, kGrade8 = 11;
inline constexpr int kExercise = 1, kEyes = 2, kDiscipline = 7;

class ExportTest : public ::testing::Test {
protected:
    ExportTest();

    // The report of both categories for the week of 4 March; grade 0 is every grade.
    TStatisticsReport Report(int grade = 0);
    // The weekly sheet of a category and 初一 for Wednesday 6 March.
    TWeekSheet Sheet(int category);
    // Adds classes to 初一 until it has count.
    void FillGrade7(int count);

    TSchoolFixture School;
    TTempDir Out;
    int Classes7 = 3;
};

}  // namespace orvanta::test
