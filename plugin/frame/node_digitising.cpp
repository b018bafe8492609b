// plugin/frame/node_digitising.cpp — node input and its prompts, and the
// handler of the four functions that only act as keywords during node
// input.
#include "plugin/frame/node_digitising.h"

#include <string>

#include "common/strings.h"
#include "plugin/frame/command_prologue.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/frame/node_editing.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "platform/cadhost/cadhost.h"

namespace {

// The words armed at the point prompt, spelled exactly as TRAVODLLdiginodes compares them. A word
// added here needs its own branch there, because the last branch ends the input for every keyword
// not tested before it.
const wchar_t *const kNodeInputKeywords =
    L"TRAVODLLdigiend TRAVODLLsetstartnode TRAVODLLsetthirdval TRAVODLLsetnodeincr TRAVODLLnodenumon "
    L"TRAVODLLnodenumoff";

// A whole number in 1..2147483647 at prompt, the empty answer taking
// default_text.
int ask_positive(const std::string &prompt, const std::string &default_text, std::int32_t &number)
{
    // The number is written only when an answer is accepted, so a cancelled prompt leaves the
    // caller's value as it was. That lets the loop below pass its running increment both as
    // default and as target.
    return ask_until_accepted(prompt, default_text, [&number](std::string &answer) {
        long value = 0;
        if (!scan_whole(answer.c_str(), value) || !valid_number(value))
            return false;
        number = static_cast<std::int32_t>(value);
        return true;
    });
}

} // namespace

// "c:TRAVODLLsetstartnode", "c:TRAVODLLsetthirdval", "c:TRAVODLLsetnodeincr"
// and "c:TRAVODLLdigiend" called as functions, outside the point prompt.
int node_input_menu_stub()
{
    host_alert(L"Dieses Menüfeld ist nur während der Knoteneingabe aktiv");
    host_ret_void();
    return RTNORM;
}

int ask_start_node(std::int32_t &number, std::int64_t highest)
{
    // The sum is formed in 64 bits, so a highest number of 2147483647 shows 2147483648 as default,
    // not a negative number.
    const std::string default_text = format_text("%lld", static_cast<long long>(highest) + 1);
    return ask_positive("\nErste Knotennummer: <" + default_text + ">", default_text, number);
}

int ask_node_increment(std::int32_t &increment, std::int32_t default_increment)
{
    const std::string default_text = whole_text(default_increment);
    return ask_positive("\nKnotennummernschritt: <" + default_text + ">", default_text, increment);
}

int ask_third_coordinate(double &value, std::int32_t dimension, double default_value)
{
    if (dimension == 1 || dimension == 2) {
        value = 0.0;
        return RTNORM;
    }
    // The empty answer is read back from this text and so takes its rounding: a default of
    // 1.234567 becomes 1.23457, and 0.000001 becomes 0.
    const std::string default_text = real_text("%.5f", default_value);
    const std::string prompt =
        plugin_state.view_axes.kind == "L"
            ? "\n3. Koordinatenwert (Abst. von x'y'-Ebene) fuer die folgenden Knoten: <" + default_text + ">"
            : "\n3. Koordinatenwert fuer die folgenden Knoten: <" + default_text + ">";
    return ask_until_accepted(prompt, default_text, [&value](std::string &answer) {
        double v = 0.0;
        if (!scan_real(answer.c_str(), v) || !usable_real(v))
            return false;
        value = v;
        return true;
    });
}

// The third coordinate, start number and increment are asked once, then each picked point is
// numbered, drawn and stored before the next prompt. A keyword changes one of these values or the
// number display and returns to the same loop. Once the model is open, every way out goes through
// finish.
int TRAVODLLdiginodes()
{
    // -- 1 and 2: the drawing aids stay as the user set them --
    auto finish = [](int status) {
        HandleCurrentLayer(2);
        return status;
    };
    std::int32_t glv[101] = {};
    int status = open_model_command(glv, 0, 0, "unexpected error, TRAVODLLdiginodes");
    if (status != RTNORM)
        return status;
    const std::int32_t dimension = glv[24];
    const std::int32_t d = coordinates_per_node(dimension);
    // -- 3 --
    double third = 0.0;
    std::int32_t start = 0, increment = 1;
    // Starts at the model's highest node and is raised with each stored node, so a later start
    // number prompt offers a free number: after nodes 13 and 18 it offers 19.
    std::int64_t highest = glv[1];
    if ((status = ask_third_coordinate(third, dimension, 0.0)) != RTNORM ||
        (status = ask_start_node(start, highest)) != RTNORM || (status = ask_node_increment(increment, 1)) != RTNORM)
        return finish(status);
    // -- 4: numbers are formed in 64 bits, so that one past 2147483647 is refused, not wrapped --
    std::int64_t current = start;
    bool first_point = true;
    for (;;) {
        // Armed in every round, because the prompts run by a keyword come between two point
        // prompts.
        status = host_initget(0, kNodeInputKeywords);
        if (status != RTNORM)
            return finish(status);
        HostPoint picked;
        status = host_get_point(nullptr, L"\nPunkt anklicken (ESC = Ende)", picked);
        if (status == RTNORM) {
            // The increment is added just before a number is used, not after. With start 10 and
            // increment 1 the points become 10 and 11; an increment changed to 5 then gives 16 for
            // the next point.
            if (!first_point)
                current += increment;
            first_point = false;
            if (!valid_number(static_cast<long>(current))) {
                alert_text("ungueltige Knotennummer");   // the number stays consumed
                continue;
            }
            const double point[3] = {picked.x, picked.y, third};
            const auto node = static_cast<std::int32_t>(current);
            // Drawn first, then stored, so a refused insert ends the command before the model is
            // changed.
            if ((status = set_travonode(node, point, L"TRAVONODE")) != RTNORM ||
                (status = write_travonode(node, d, point)) != RTNORM)
                return finish(status);
            highest = std::max<std::int64_t>(highest, node);
            continue;
        }
        if (status == RTNONE)
            continue;
        if (status == RTCAN) {
            host_ret_void();
            return finish(RTCAN);
        }
        if (status != RTKWORD)
            return finish(status);
        std::wstring wide;
        status = host_get_input(wide);
        if (status != RTNORM)
            return finish(status);
        std::string keyword;
        to_narrow(keyword, wide.c_str());
        if (keyword == "TRAVODLLnodenumon" || keyword == "TRAVODLLnodenumoff") {
            // Called directly, since TRAVODLLnodenumon and TRAVODLLnodenumoff also set the
            // function's return value, while this command is still running.
            switch_node_numbers(keyword == "TRAVODLLnodenumon" ? 1 : 0);
        } else if (keyword == "TRAVODLLsetstartnode") {
            if ((status = ask_start_node(start, highest)) != RTNORM)
                return finish(status);
            current = start;
            // The next point takes the new start number itself, without the increment.
            first_point = true;
        } else if (keyword == "TRAVODLLsetnodeincr") {
            if ((status = ask_node_increment(increment, increment)) != RTNORM)
                return finish(status);
        } else if (keyword == "TRAVODLLsetthirdval") {
            if ((status = ask_third_coordinate(third, dimension, third)) != RTNORM)
                return finish(status);
        } else {
            host_ret_void();   // TRAVODLLdigiend
            return finish(RTNORM);
        }
    }
}
