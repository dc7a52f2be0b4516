// The committed cipher tables are exactly what the generator derives, so no
// table can be edited by hand.
#include <gtest/gtest.h>

#include "common/testutil.h"

TEST(CipherTables, CommittedHeadersMatchTheGenerator) {
    const std::string out = zdtest::scratchDir() + "/tables";
    const std::string src = ZD_SOURCE_DIR;
    std::string log;
    ASSERT_EQ(zdtest::run("python3 " + zdtest::shellQuote(src + "/tools/gen/nes_neat_tables.py") +
                              " --out " + zdtest::shellQuote(out) + " 2>&1",
                          &log),
              0)
        << log;
    for (const char* name : {"nes_tables.h", "neat_tables.h"}) {
        EXPECT_TRUE(zdtest::readFile(out + "/" + name) ==
                    zdtest::readFile(src + "/engine/cipher/" + name))
            << name << " differs from the generator's output";
    }
}
