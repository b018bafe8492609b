// plugin/tools/element_pattern.cpp — pattern generation: the three picks,
// the counts and steps, the missing-node test, the preview and the store.
#include "plugin/tools/element_pattern.h"

#include "common/strings.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/tools/element_digitising.h"
#include "plugin/tools/element_drawing.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Asks a count until its steps fit the two picked elements.
int ask_count_with_steps(const char *prompt, int m, const std::vector<std::int32_t> &first,
                         const std::vector<std::int32_t> &last, std::int64_t &count, std::vector<std::int32_t> &steps)
{
    // The user stays in this loop until the count divides the node differences evenly or the
    // prompt itself ends. Only a successful generation_steps writes steps, so a refused count
    // leaves no partial result behind.
    for (;;) {
        const int status = ask_positive_count(count, prompt);
        if (status != RTNORM)
            return status;
        if (generation_steps(count, m, first, last, steps) == 0)
            return RTNORM;
        alert_text("Generierung mit dieser Elementzahl nicht moeglich");
    }
}

bool has_coordinates(const NodeCoorTable &table, std::int32_t highest, std::int64_t node)
{
    // Row 0 of the table is unused, hence size - 1. The node comes in as 64 bits and is compared
    // before it is narrowed, so a generated number beyond the 32-bit range is refused instead of
    // wrapping to some other node.
    const std::int64_t last = std::min<std::int64_t>(highest, static_cast<std::int64_t>(table.rows.size()) - 1);
    if (node < 1 || node > last)
        return false;
    const NodeTriple &p = table.rows[static_cast<std::size_t>(node)];
    return p[0] < kNoCoordinateBound && p[1] < kNoCoordinateBound;
}

} // namespace

int generation_steps(std::int64_t n, int m, const std::vector<std::int32_t> &first,
                     const std::vector<std::int32_t> &last, std::vector<std::int32_t> &steps)
{
    // Both lists are indexed 1 to m, so each needs at least m + 1 entries.
    if (n < 1 || m < 0 || first.size() <= static_cast<std::size_t>(m) || last.size() <= static_cast<std::size_t>(m))
        return -1;
    std::vector<std::int32_t> s(static_cast<std::size_t>(m) + 1, 0);
    for (int p = 1; p <= m; ++p) {
        // The division drops a remainder, and the check after it finds that out. From 10 to 30
        // with n = 5 the step is 20 / 4 = 5 and 10 + 4 * 5 = 30 fits; with n = 4 it is 20 / 3 = 6,
        // which reaches only 28, so the result is -1. Falling node numbers give negative steps in
        // the same way.
        const std::int64_t f = first[static_cast<std::size_t>(p)], l = last[static_cast<std::size_t>(p)];
        // |(n - 1) s| never exceeds |l - f|, so nothing below overflows.
        const std::int64_t step = n == 1 ? 0 : (l - f) / (n - 1);
        if (f + (n - 1) * step != l)
            return -1;
        s[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(step);
    }
    // Assigned only after all positions have passed; on -1 the caller's steps keep their old
    // content.
    steps = s;
    return 0;
}

int ask_positive_count(std::int64_t &number, const std::string &prompt)
{
    for (;;) {
        std::string answer;
        const int status = ask_string(prompt, answer);
        // Any prompt status other than RTNORM, a cancel included, goes straight back to the
        // caller. This differs from ask_yes_no, which asks again after ESC.
        if (status != RTNORM)
            return status;
        long value = 0;
        if (scan_whole(answer.c_str(), value) && value > 0) {
            number = value;
            return RTNORM;
        }
        alert_text("Falsche Eingabe");
    }
}

int generate_element_pattern(const std::string &type_name, std::int32_t &count, std::int32_t group,
                             int nodes_per_element, const NodeCoorTable &table, std::int32_t highest,
                             std::int32_t values_per_element, std::int32_t topology_code,
                             std::int32_t element_freedoms, std::int32_t reserved, std::int32_t material,
                             std::int32_t geometric)
{
    // Up to the confirmation nothing is stored: picks, counts and checks only fill local lists and
    // the preview layers. count is both the number of elements already in the group and the
    // result, and changes only in the store loop.
    const int m = nodes_per_element;
    // Every exit after a pick has to go through this helper, or preview LINEs would stay in the
    // drawing. It hands its status back unchanged.
    auto give_up = [](int status) {
        erase_tmp_element_layers();
        return status;
    };
    // -- 1 to 4: the three elements, each shown as it is picked --
    std::vector<std::int32_t> first, last1, last2;
    std::vector<NodeTriple> first_points, last1_points, last2_points;
    std::string keyword;
    int status = pick_element_nodes(type_name, count, group, m, first, first_points, "", keyword,
                                    "erstes Elem. in Gen-Richtung 1 - ", "");
    if (status != RTNORM)
        return give_up(status);
    draw_element(type_name, first_points, 1);
    status = pick_element_nodes(type_name, count, group, m, last1, last1_points, "", keyword,
                                "letztes Elem. in Gen-Richtung 1 - ", "");
    if (status != RTNORM)
        return give_up(status);
    draw_element(type_name, last1_points, 1);
    // Only this pick offers the keyword E. RTKWORD therefore means that there is no direction 2
    // and is not a failure.
    status = pick_element_nodes(type_name, count, group, m, last2, last2_points, "E", keyword,
                                "letztes Elem. in Gen-Richtung 2 - ", "(e=keine Richtung 2)");
    const bool two_directions = status == RTNORM;
    if (status != RTNORM && status != RTKWORD)
        return give_up(status);
    if (two_directions)
        draw_element(type_name, last2_points, 1);
    // -- 5 and 6 --
    std::int64_t a = 0, b = 1;
    // b = 1 and steps of 0 are the neutral values for a pattern with one direction: the loops
    // below then run a single row and need no special case.
    std::vector<std::int32_t> s1, s2(static_cast<std::size_t>(m) + 1, 0);
    if ((status = ask_count_with_steps("Zahl der Elemente in Richtung 1:", m, first, last1, a, s1)) != RTNORM)
        return give_up(status);
    // Direction 2 is measured from the last element of direction 1, not from the first. Both
    // counts include the picked end elements, so 5 elements from first to last1 means 4 steps.
    if (two_directions &&
        (status = ask_count_with_steps("Zahl der Elemente in Richtung 2:", m, last1, last2, b, s2)) != RTNORM)
        return give_up(status);
    // -- 7: with both counts within the limit their product fits 64 bits --
    if (a > kMaxGroupElements || b > kMaxGroupElements || count + a * b > kMaxGroupElements) {
        alert_text("Maximale Elementzahl pro Gruppe ueberschritten");
        return give_up(RTERROR);
    }
    // -- 8 and 9 --
    const std::size_t elements = static_cast<std::size_t>(a * b);
    std::vector<std::vector<std::int32_t>> generated(elements + 1);
    std::int64_t missing = 0, first_missing = 0;
    for (std::int64_t i = 1; i <= b; ++i) {
        for (std::int64_t k = 1; k <= a; ++k) {
            // Elements lie row after row from index 1: with a = 4, the third element of row 2 is
            // number 4 + 3 = 7. The same order later gives the element numbers.
            std::vector<std::int32_t> &nodes = generated[static_cast<std::size_t>((i - 1) * a + k)];
            nodes.assign(static_cast<std::size_t>(m) + 1, 0);
            for (int p = 1; p <= m; ++p) {
                const std::size_t q = static_cast<std::size_t>(p);
                // Example: first node 10, s1 = 5 and s2 = 100 give 10 + 2 * 5 + 1 * 100 = 120 for
                // k = 3 in row i = 2.
                const std::int64_t node = static_cast<std::int64_t>(first[q]) + (k - 1) * s1[q] + (i - 1) * s2[q];
                // The scan goes on after a missing node so that the message can tell one from
                // several. The position stays 0 here, but such a pattern is given up below before
                // it is drawn or stored.
                if (!has_coordinates(table, highest, node)) {
                    if (missing++ == 0)
                        first_missing = node;
                    continue;
                }
                nodes[q] = static_cast<std::int32_t>(node);
            }
        }
    }
    if (missing == 1) {
        alert_text(format_text("Fuer Generierung benoetigter Knoten %lld nicht in Zeichnung",
                               static_cast<long long>(first_missing)));
        return give_up(RTERROR);
    }
    if (missing > 1) {
        alert_text(format_text("Mehrere fuer Generierung benoetigte Knoten (z.B. %lld) nicht in Zeichnung",
                               static_cast<long long>(first_missing)));
        return give_up(RTERROR);
    }
    // -- 10: the pattern replaces the picked elements in the preview --
    erase_tmp_element_layers();
    for (std::size_t j = 1; j <= elements; ++j) {
        // The node numbers can index the table without another check, since each one has passed
        // has_coordinates by now.
        std::vector<NodeTriple> points(static_cast<std::size_t>(m) + 1, NodeTriple{});
        for (int p = 1; p <= m; ++p) {
            const std::int32_t node = generated[j][static_cast<std::size_t>(p)];
            points[static_cast<std::size_t>(p)] = table.rows[static_cast<std::size_t>(node)];
        }
        draw_element(type_name, points, 1);
    }
    // Enter accepts the pattern. A no is a normal end: the preview goes, count stays as it was and
    // RTNORM is returned.
    if (!ask_yes_no("Elemente in Ordnung ?", "j"))
        return give_up(RTNORM);   // -- 12 --
    // -- 11 --
    for (std::size_t j = 1; j <= elements; ++j) {
        // The element number is count + 1, and count rises only after a successful write. The
        // numbers thus stay consecutive, and after a failure count still includes the elements
        // written before it.
        if (write_one_element(plugin_state.job_path, group, type_name, count + 1, values_per_element, topology_code,
                              element_freedoms, reserved, material, geometric, generated[j],
                              plugin_state.data_version) != 0) {
            alert_text("unerwarteter Fehler beim Speichern der Elemente");
            return give_up(RTERROR);
        }
        ++count;
    }
    // The preview becomes the final drawing only when all elements are stored. From here on
    // erase_tmp_element_layers must not run before the move.
    commit_tmp_elements();
    return RTNORM;
}
