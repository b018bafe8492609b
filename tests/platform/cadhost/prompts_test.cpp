// Point prompts: the rubber band's base, armed keywords and the bar on empty
// input, the keyword handed out by the input function, and the arming that
// lasts for one prompt only.
#include "host_drawing.h"

namespace {

// Copies the transcript from index first to its end, so a test can compare a tail of it; 0 gives
// the whole. first must not exceed the transcript's size, or the iterator would start beyond the
// end.
std::vector<std::string> lines_from(std::size_t first)
{
    const auto &t = cadhost_transcript();
    return std::vector<std::string>(t.begin() + static_cast<long>(first), t.end());
}

} // namespace

TEST_F(FreshHost, PointPromptAnswers)
{
    struct Case {
        const char *name;
        int flags;
        const wchar_t *keywords;
        std::vector<std::pair<std::string, std::wstring>> answers;   // kind, word
        int status;
        HostPoint point;
        std::wstring keyword;   // handed out by host_get_input ("" none)
        std::size_t prompts;    // times the prompt was shown
    };
    const Case cases[] = {
        {"a point with its z", 0, nullptr, {{"point", L"1,2,3"}}, RTNORM, {1, 2, 3}, L"", 1},
        {"a point without z lies at 0", 0, nullptr, {{"point", L"-1.5,2"}}, RTNORM, {-1.5, 2, 0}, L"", 1},
        {"Enter allowed", 0, nullptr, {{"enter", L""}}, RTNONE, {}, L"", 1},
        {"ESC", kNoEmptyInput, nullptr, {{"esc", L""}}, RTCAN, {}, L"", 1},
        {"Enter barred: refused, asked again", kNoEmptyInput, nullptr, {{"enter", L""}, {"point", L"4,5"}}, RTNORM,
         {4, 5, 0}, L"", 2},
        {"an armed keyword in another case comes back as armed", 0, L"Ende  Weiter", {{"kw", L"weiter"}}, RTKWORD,
         {}, L"Weiter", 1},
        {"a word not armed: refused, asked again", 0, L"Ende", {{"kw", L"Weiter"}, {"kw", L"ENDE"}}, RTKWORD, {},
         L"Ende", 2},
        {"no keywords armed", 0, nullptr, {{"kw", L"Ende"}, {"point", L"0,0"}}, RTNORM, {0, 0, 0}, L"", 2},
    };
    for (const Case &c : cases) {
        // Each case starts from a reset host, since the answers left, the prompt count and the
        // run's status are all checked per case.
        cadhost_reset();
        host_initget(c.flags, c.keywords);
        // An empty word in the table stands for an answer without words, so enter and esc are
        // pushed with an empty list, not with a list holding one empty string.
        for (const auto &[kind, word] : c.answers)
            push_answer(kind, word.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{word});
        // Starts at 9,9,9, a value no case expects, so a point that was never written cannot pass
        // for {0, 0, 0}.
        HostPoint p{9, 9, 9};
        EXPECT_EQ(host_get_point(nullptr, L"\nPunkt: ", p), c.status) << c.name;
        // The point is compared only after RTNORM; in the other cases the table's {} is just a
        // filler.
        if (c.status == RTNORM) {
            EXPECT_TRUE(p.x == c.point.x && p.y == c.point.y && p.z == c.point.z) << c.name;
        }
        // The "x" must be gone even when host_get_input returns RTERROR: the string is emptied,
        // not left as it was.
        std::wstring keyword = L"x";
        EXPECT_EQ(host_get_input(keyword), c.keyword.empty() ? RTERROR : RTNORM) << c.name;
        EXPECT_EQ(keyword, c.keyword) << c.name;
        // The transcript writes the prompt's newline as a backslash and an n, hence the doubled
        // backslash. A refused answer shows the prompt again: Enter while barred, then 4,5 gives
        // 2.
        std::size_t prompts = 0;
        for (const std::string &l : cadhost_transcript())
            prompts += l == "prompt \\nPunkt: ";
        EXPECT_EQ(prompts, c.prompts) << c.name;
        // Refused answers are used up too, so none may be left here.
        EXPECT_EQ(cadhost_answers_left(), 0u) << c.name;
        EXPECT_EQ(cadhost_run_end(), 0) << c.name;
    }
}

TEST_F(FreshHost, PointPromptContextAndItsLifetime)
{
    // Base point, keywords and the bar are noted before the prompt.
    host_initget(kNoEmptyInput, L"A B");
    push_answer("kw", {L"b"});
    const HostPoint base{1, 2, 0};
    HostPoint p;
    ASSERT_EQ(host_get_point(&base, L"Weiter: ", p), RTKWORD);
    // The answer line keeps the word as typed, b, although the armed keyword is B.
    EXPECT_EQ(lines_from(0), (std::vector<std::string>{"note point prompt: from (1,2,0); keywords A B; no empty input",
                                                       "prompt Weiter: ", "answer kw b"}));
    // The arming held for that prompt only; a string prompt forgets the keyword.
    push_answer("enter");
    // With the bar still in force this Enter would be refused; RTNONE shows that the first prompt
    // used up the arming.
    EXPECT_EQ(host_get_point(nullptr, L"Weiter: ", p), RTNONE);
    std::wstring keyword;
    EXPECT_EQ(host_get_input(keyword), RTERROR);
    host_initget(0, L"A");
    push_answer("kw", {L"a"});
    EXPECT_EQ(host_get_point(nullptr, L"Weiter: ", p), RTKWORD);
    // The point prompt above left a keyword to fetch, so the RTERROR below can only come from the
    // string prompt in between.
    push_answer("text", {L"x"});
    std::wstring text;
    EXPECT_EQ(host_get_string(0, L"Text: ", text), RTNORM);
    EXPECT_EQ(host_get_input(keyword), RTERROR);
    EXPECT_EQ(cadhost_run_end(), 0);
}

TEST_F(FreshHost, PointPromptWithoutItsAnswerEndsTheRun)
{
    // Three ways to fail a prompt, each returning RTCAN to the caller: no answer left ends the run
    // with 3, an answer of the wrong kind or a guard missing from the prompt with 4.
    HostPoint p;
    EXPECT_EQ(host_get_point(nullptr, L"Punkt: ", p), RTCAN);
    EXPECT_EQ(cadhost_run_end(), 3);
    cadhost_reset();
    push_answer("text", {L"1,2"});
    EXPECT_EQ(host_get_point(nullptr, L"Punkt: ", p), RTCAN);
    EXPECT_EQ(cadhost_run_end(), 4);
    // A guard must occur in the prompt.
    cadhost_reset();
    push_answer("point", {L"1,2"}, L"Knoten");
    EXPECT_EQ(host_get_point(nullptr, L"Punkt: ", p), RTCAN);
    EXPECT_EQ(cadhost_run_end(), 4);
}
