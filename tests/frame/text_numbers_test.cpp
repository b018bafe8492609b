// Whole-field number parsing: what people type, and what must be refused.
#include <gtest/gtest.h>

#include <clocale>

#include "solver/frame/text_numbers.h"

TEST(TextNumbers, Reals)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // Blanks around the number are allowed, anything else left over is not. A number too small for
    // a double becomes 0.0 and passes, while one too large is refused. The words for infinity and
    // NaN, and hexadecimal, are forms that strtod accepts, so they need a refusal of their own.
    const Case cases[] = {
        {"0.5", true, 0.5},  {" -.5\t", true, -0.5}, {"+2e3", true, 2000}, {"1E-400", true, 0.0},
        {"7", true, 7},      {"0,5", false, 0},      {"1.5x", false, 0},   {"", false, 0},
        {"  ", false, 0},    {"nan", false, 0},      {"-inf", false, 0},   {"infinity", false, 0},
        {"1e400", false, 0}, {"+-1", false, 0},      {"1 2", false, 0},    {"0x10", false, 0},
        {"1e", false, 0},    {"-", false, 0},
    };
    for (const auto &c : cases) {
        double v = -99;
        EXPECT_EQ(parse_whole_real(c.text, &v), c.ok) << "[" << c.text << "]";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "[" << c.text << "]";
        }
    }
    double three[3];
    // The list must hold exactly as many numbers as asked for: two or four fail where three are
    // wanted.
    EXPECT_TRUE(parse_real_list(" 1 \t2  3 ", three, 3));
    EXPECT_EQ(three[2], 3.0);
    EXPECT_FALSE(parse_real_list("1 2", three, 3));
    EXPECT_FALSE(parse_real_list("1 2 3 4", three, 3));
}

TEST(TextNumbers, IntegersAndLocale)
{
    std::int64_t v = 0;
    EXPECT_TRUE(parse_whole_integer(" +42 ", &v));
    EXPECT_EQ(v, 42);
    // This value needs more than 32 bits. The 20-digit number below exceeds 64 bits and must be
    // refused, not clipped.
    EXPECT_TRUE(parse_whole_integer("-9000000000", &v));
    EXPECT_EQ(v, -9000000000LL);
    for (const char *bad : {"4.0", "4x", "", "99999999999999999999", "1 2"})
        EXPECT_FALSE(parse_whole_integer(bad, &v)) << bad;
    // a decimal-comma locale of the host process changes nothing
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        double d = 0;
        EXPECT_TRUE(parse_whole_real("0.25", &d));
        EXPECT_EQ(d, 0.25);
        EXPECT_FALSE(parse_whole_real("0,25", &d));
        // The locale belongs to the whole process, so it is set back before other tests run. Where
        // the German locale is not installed, setlocale returns null and this block is skipped.
        std::setlocale(LC_NUMERIC, "C");
    }
}
