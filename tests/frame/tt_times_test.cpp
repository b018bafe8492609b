// TT_TIMES: valid tables with comments and program names, and every refusal
// with its message.
#include <gtest/gtest.h>

#include <string>

#include "solver/frame/tt_times.h"
#include "support/text_block.h"

// Six entries are taken by position: time step, output interval, start time, run length,
// pre-program and post-program. Comments and blank lines do not count as positions.
TEST(TtTimes, ValidTables)
{
    struct Case {
        const char *name;
        std::string text;
        double v[4];
        const char *pre, *post;
    };
    // In the second row 2.5e1 is read as 25, the start time may be negative, and 1e19 is still
    // accepted. The word null in either spelling gives an empty name, and the seventh entry,
    // extra, is ignored.
    const Case cases[] = {
        {"plain", "0.5\n10\n0\n100\npre.exe\npost.exe\n", {0.5, 10, 0, 100}, "pre.exe", "post.exe"},
        {"comments, blanks, CR LF", "# time table\r\n  0.5 # step\r\n\t2.5e1\r\n\r\n-3\r\n1e19\r\nnull\r\nNull\r\nextra\r\n",
         {0.5, 25, -3, 1e19}, "", ""},
        {"case kept, plus sign", "+1\n1\n0\n1\nPreProg\nNULL\n", {1, 1, 0, 1}, "PreProg", ""},
    };
    for (const auto &c : cases) {
        TextBlock tb(c.text);
        TimeTableRecord r;
        // The record is captured by reference, so the values parsed inside the lambda are there
        // for the checks below. The text "<no stop>" means the parser returned normally; without
        // it the fields would hold nothing worth comparing.
        ASSERT_EQ(stop_message([&] { r = parse_tt_times(tb.block, tb.used); }), "<no stop>") << c.name;
        EXPECT_EQ(r.time_step, c.v[0]) << c.name;
        EXPECT_EQ(r.output_interval, c.v[1]) << c.name;
        EXPECT_EQ(r.start_time, c.v[2]) << c.name;
        EXPECT_EQ(r.run_length, c.v[3]) << c.name;
        EXPECT_EQ(r.pre_program, c.pre) << c.name;
        EXPECT_EQ(r.post_program, c.post) << c.name;
    }
}

TEST(TtTimes, Refusals)
{
    // Malformed, out-of-range and missing entries share this message. A step or interval that is a
    // proper number but not positive has its own, as has a program name that is too long.
    const std::string bad = "Unexpected error in TT_TIMES 'read_tt_times'";
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    // Bad numbers are tried in different positions, so the checks cannot be limited to the first
    // entry. The value 1e400 overflows a double, and 2e19 is finite but above the limit. The long
    // names have 1001 and 1007 characters, one more than each limit.
    const Case cases[] = {
        {"letters", "abc\n1\n0\n1\na\nb\n", bad},
        {"decimal comma", "0,5\n1\n0\n1\na\nb\n", bad},
        {"trailing text", "0.5s\n1\n0\n1\na\nb\n", bad},
        {"two numbers", "0.5 1\n1\n0\n1\na\nb\n", bad},
        {"nan", "0.5\nnan\n0\n1\na\nb\n", bad},
        {"infinity", "0.5\n1\ninf\n1\na\nb\n", bad},
        {"above 1e19", "0.5\n1\n0\n2e19\na\nb\n", bad},
        {"overflow", "0.5\n1\n0\n1e400\na\nb\n", bad},
        {"only five lines", "0.5\n1\n0\n1\na\n", bad},
        {"empty file", "", bad},
        {"zero step", "0\n1\n0\n1\na\nb\n", "time step in TT_TIMES must be greater than 0 'read_tt_times'"},
        {"negative step", "-0.1\n1\n0\n1\na\nb\n", "time step in TT_TIMES must be greater than 0 'read_tt_times'"},
        {"zero interval", "0.1\n0\n0\n1\na\nb\n",
         "output interval in TT_TIMES must be greater than 0 'read_tt_times'"},
        {"long pre-program", "1\n1\n0\n1\n" + std::string(1001, 'p') + "\nb\n",
         "program name too long in TT_TIMES 'read_tt_times'"},
        {"long post-program", "1\n1\n0\n1\na\n" + std::string(1007, 'p') + "\n",
         "program name too long in TT_TIMES 'read_tt_times'"},
    };
    for (const auto &c : cases) {
        TextBlock tb(c.text);
        EXPECT_EQ(stop_message([&] { parse_tt_times(tb.block, tb.used); }), c.message) << c.name;
    }
    // the longest names fit
    TextBlock tb("1\n1\n0\n1\n" + std::string(1000, 'p') + "\n" + std::string(1006, 'q') + "\n");
    // The two limits differ, 1000 characters for the pre-program and 1006 for the post-program, so
    // they cannot share one constant.
    TimeTableRecord r = parse_tt_times(tb.block, tb.used);
    EXPECT_EQ(r.pre_program.size(), 1000u);
    EXPECT_EQ(r.post_program.size(), 1006u);
}
