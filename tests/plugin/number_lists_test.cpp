// Number lists: the generator's forms and refusals, and the list prompt.
#include "plugin_fixture.h"

#include "plugin/frame/number_lists.h"

namespace {

// The values of text, or {-1} when gener3 refuses it.
std::vector<std::int64_t> generated(const char *text)
{
    if (gener3(text) != 0)
        return {-1};
    std::vector<std::int64_t> out;
    std::int64_t v = 0;
    while (gener3_next(v))
        out.push_back(v);
    return out;
}

} // namespace

TEST(NumberLists, GeneratorForms)
{
    using V = std::vector<std::int64_t>;
    const struct {
        const char *text;
        V values;
    } cases[] = {
        {"3-7", {3, 4, 5, 6, 7}},
        {"7-3", {-1}},
        {"0-4", {-1}},
        {"-4", {-1}},
        {"5", {5}},
        {"5,5", {5}},   // the start piece is read, its rest ignored
        {"10/3,2/2,100", {10, 12, 14, 110, 112, 114}},
        {"20/4,,-5", {20, 15, 10, 5}},
        {"1 / 5 , 1", {1, 2, 3, 4, 5}},
        {"1/2,\t3", {1, 4}},
        {"5/0,1", {-1}},          // a count below 1 yields nothing: refused
        {"5/3,1/0,4", {-1}},
        {"1/100000,1/100000,1/100000,1", {-1}},   // more than 2147483647 values
        {"2147483647-2147483647", {2147483647}},
        {"1-2147483648", {-1}},   // beyond int32
        {"1/3", {-1}},            // a count without its step
        {"1/3,1/", {-1}},         // an empty level
        {"1/3,1x", {-1}},
        {"", {-1}},
        {"a", {-1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(generated(c.text), c.values) << '"' << c.text << '"';

    // Four levels; the fifth pair is ignored.
    const V nested = generated("1/2,3/4,5/6,7/8,9/10,11");
    ASSERT_EQ(nested.size(), 384u);
    EXPECT_EQ(V(nested.begin(), nested.begin() + 5), (V{1, 4, 6, 9, 11}));
    EXPECT_EQ(nested.back(), 1 + 3 + 3 * 5 + 5 * 7 + 7 * 9);

    // Values of -1 and -2 do not end the list early.
    EXPECT_EQ(generated("1/5,-1"), (V{1, 0, -1, -2, -3}));
    // The plain interface: -2 after the last value, and a new text restarts.
    ASSERT_EQ(gener3("8/2,1"), 0);
    EXPECT_EQ(gener3(nullptr), 8);
    EXPECT_EQ(gener3(nullptr), 9);
    EXPECT_EQ(gener3(nullptr), -2);
    EXPECT_EQ(gener3(nullptr), -2);
}

TEST_F(PluginHost, GeneratorRefusesLongTextsWithItsAlert)
{
    start();
    const std::string long_text(301, '1');
    EXPECT_EQ(gener3(long_text.c_str()), -1);
    EXPECT_TRUE(has_line("alert unexpected error"));
    EXPECT_EQ(gener3(std::string(300, '1').substr(0, 9).c_str()), 0);
}

TEST_F(PluginHost, NumberListPrompt)
{
    start();
    const std::string prompt = "prompt Knotennummern  einzeln oder von-bis oder generieren   e=Ende (max=10):";
    // Out-of-range values are dropped; repeats and order do not matter.
    answer("text", {"8/5,1"});
    std::int32_t count = 0;
    EXPECT_EQ(ask_number_list(10, count, "Knotennummern"), (std::vector<std::int32_t>{0, 8, 9, 10}));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(has_line(prompt));
    // ESC and Enter read as empty, a wrong text too: each alerted, then asked again.
    cadhost_clear_transcript();
    answer("esc");
    answer("enter");
    answer("text", {"x"});
    answer("text", {"7,1/3,-3"});
    EXPECT_EQ(ask_number_list(10, count, "Knotennummern"), (std::vector<std::int32_t>{0, 1, 4, 7}));
    EXPECT_EQ(count_prefix("alert Falsche Eingabe"), 3u);
    EXPECT_EQ(count_prefix("prompt Knotennummern"), 4u);
    // Blanks inside the answer are allowed; "E" ends.
    answer("text", {"2 - 3"});
    EXPECT_EQ(ask_number_list(10, count, "Knotennummern"), (std::vector<std::int32_t>{0, 2, 3}));
    answer("text", {"E"});
    EXPECT_TRUE(ask_number_list(10, count, "Gruppennummern").empty());
    EXPECT_EQ(count, -1);
    // A list of nothing within max: count 0.
    answer("text", {"20-30"});
    EXPECT_EQ(ask_number_list(10, count, "Knotennummern"), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(count, 0);
}
