// The 3DBEAM orientation node reaches the element record only from a row of
// seven values; other row lengths are refused instead of mis-read.
#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "solver/equations/skyline_setup.h"
#include "support/static_models.h"

TEST_F(SetupJob, BeamRowsOfOtherLengthsAreRefused)
{
    for (int q : {6, 8}) {
        SCOPED_TRACE(q);
        StaticJob j = cantilever_3DBEAM_job(2, 2.0, 1.0);
        ModelGroup &g = j.model.groups[0];
        g.values_per_element = q;
        for (auto &row : g.elements)
            row.resize(static_cast<std::size_t>(q), 0);
        write_job(j.model, j.glv);
        EXPECT_EQ(STOP_MESSAGE(setup(job.c_str(), 0, 10, 0, 1)),
                  "wrong number of values per element " + std::to_string(q) +
                      " for element type '3DBEAM' in group 1");
    }
    StaticJob j = cantilever_3DBEAM_job(2, 2.0, 1.0);
    write_job(j.model, j.glv);
    setup(job.c_str(), 0, 10, 0, 1);
}
