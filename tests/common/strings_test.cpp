// Trim, unquote, search and blank removal as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/strings.h"
#include "common/vec3.h"

namespace {
struct Case {
    const char *in;
    const char *out;
};

// The functions change their text in place, so the literal is first copied to a writable buffer.
// Inputs may have at most 63 characters.
std::string apply(void (*f)(char *), const char *in)
{
    char buf[64];
    std::strcpy(buf, in);
    f(buf);
    return buf;
}
} // namespace

TEST(Strings, TrimBlanks)
{
    // Leading tabs go together with blanks if text follows, as in " \tx". Trailing tabs stay, and
    // so does a tab that is all that is left.
    const Case cases[] = {
        {" ", ""},        {"\t", "\t"},      {" \t", "\t"},     {"a\t", "a\t"},
        {"  ab  ", "ab"}, {"\t a b ", "a b"}, {"", ""},         {"x", "x"},
        {"   ", ""},      {" \tx", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(apply(trim_blanks, c.in), c.out) << "[" << c.in << "]";
}

TEST(Strings, Unquote)
{
    // One quote is taken off at each end independently, and a lone quote must not be counted for
    // both ends.
    const Case cases[] = {
        {"\"abc\"", "abc"}, {"abc\"", "abc"}, {"\"abc", "abc"}, {"\"", ""}, {"\"\"", ""}, {"a\"b", "a\"b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(apply(unquote, c.in), c.out) << "[" << c.in << "]";
}

TEST(Strings, CaseBlanksAndSearch)
{
    // The byte B0 lies outside ASCII and must pass unchanged.
    EXPECT_EQ(apply(to_upper, "abz-AZ\xB0"), "ABZ-AZ\xB0");
    EXPECT_EQ(apply(to_lower, "ABZ-az"), "abz-az");
    EXPECT_EQ(apply(remove_blanks, " a\tb c "), "abc");
    const char *t = "hello world";
    EXPECT_EQ(find_substring(t, "wor"), t + 6);
    // An empty pattern finds nothing, unlike strstr, which would return the start of the text.
    EXPECT_EQ(find_substring(t, ""), nullptr);
    EXPECT_EQ(find_substring(nullptr, "a"), nullptr);
    EXPECT_EQ(find_substring(t, "xyz"), nullptr);
    char buf[16] = "xxabc";
    // Source and target overlap, so the copy has to run from the front, or characters would be
    // overwritten before they are read.
    copy_string(buf, buf + 2);   // overlapping shift to the left
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(length_of_string("abc"), 3u);
}

TEST(Vec3, CrossDotNormalize)
{
    double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3];
    cross3(a, b, c);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 0.0);
    EXPECT_EQ(c[2], 1.0);
    double v[3] = {3, 4, 12};
    EXPECT_DOUBLE_EQ(dot3(v, v), 169.0);
    // The root of 9 + 16 + 144 = 169 is 13. The old length is returned while the vector is scaled
    // in place.
    EXPECT_DOUBLE_EQ(normalize3(v), 13.0);
    EXPECT_DOUBLE_EQ(v[2], 12.0 / 13.0);
    double z[3] = {0, 0, 0};
    // A zero vector is left as it is, because dividing by its length would give NaN.
    EXPECT_EQ(normalize3(z), 0.0);
    EXPECT_EQ(z[0], 0.0);
}
