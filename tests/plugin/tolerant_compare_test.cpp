// Tolerant comparisons: the outcome of every function by the difference of the operands.
#include "runtime/SeriesVar.h"
#include "runtime/TolerantCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Pins down the tolerant comparisons with tables of operands and expected answers. The difference
// of the operands decides: strictly inside plus or minus 1e-7 is equal, below -1e-7 is less, and
// the other differences in the tables, NaN and an exact -1e-7 among them, count as greater and not
// equal. The first two tests take pairs of doubles, by fixed rows and then around the band's
// edges; the last two take a single value against zero and an integer against a double.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(TolerantCompare, PairwiseOutcomesByDifference) {
    struct Case {
        std::string What;
        double A, B;
        // In each row Greater is the opposite of LessEqual, and NotEqual of Equal. A NaN
        // difference satisfies no ordered comparison, so it ends up greater.
        bool Equal, Less, LessEqual, Greater, NotEqual;
    };
    // The rows on large numbers rest on the spacing of doubles: just above 2^28 it is 2^-24, about
    // 6.0e-8 and inside the band; just above 2^29 it is 2^-23, about 1.2e-7 and outside it.
    const std::vector<Case> cases = {
        {"equal", 1.0, 1.0, true, false, true, false, false},
        {"within the band above", 1.0, 1.00000005, true, false, true, false, false},
        {"just below the band", 1.0, 1.0000002, false, true, true, false, true},
        {"difference exactly -1e-7: neither band", 0.0, 1e-7, false, false, false, true, true},
        {"difference exactly 1e-7", 1e-7, 0.0, false, false, false, true, true},
        {"clearly greater", 2.0, 1.0, false, false, false, true, true},
        {"clearly less", 1.0, 2.0, false, true, true, false, true},
        {"NaN first", NaN, 1.0, false, false, false, true, true},
        {"NaN second", 1.0, NaN, false, false, false, true, true},
        {"+inf and +inf: NaN difference", Inf, Inf, false, false, false, true, true},
        {"-inf and -inf: NaN difference", -Inf, -Inf, false, false, false, true, true},
        {"+inf and -inf", Inf, -Inf, false, false, false, true, true},
        {"-inf and +inf", -Inf, Inf, false, true, true, false, true},
        {"InvalidValue and itself", InvalidValue, InvalidValue, true, false, true, false, false},
        {"InvalidValue and a price", InvalidValue, 123.45, false, false, false, true, true},
        {"a price and InvalidValue", 123.45, InvalidValue, false, true, true, false, true},
        {"1e9 and its neighbour: apart", 1e9, std::nextafter(1e9, Inf), false, true, true, false, true},
        {"2^28 and its neighbour: equal", 268435456.0, std::nextafter(268435456.0, Inf), true, false, true,
         false, false},
        {"2^29 and its neighbour: apart", 536870912.0, std::nextafter(536870912.0, Inf), false, true, true,
         false, true},
        {"-0.0 and 0.0", -0.0, 0.0, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(DblEqual(c.A, c.B), c.Equal);
        EXPECT_EQ(DblLess(c.A, c.B), c.Less);
        EXPECT_EQ(DblLessEqual(c.A, c.B), c.LessEqual);
        EXPECT_EQ(DblGreater(c.A, c.B), c.Greater);
        EXPECT_EQ(DblNotEqual(c.A, c.B), c.NotEqual);
    }
}

// DblGreater is written apart from DblLessEqual, in fewer comparisons: it must stay its negation for
// every difference, at the band's edges and their neighbours, the extremes and NaN included.
TEST(TolerantCompare, GreaterIsTheNegationOfLessEqual) {
    std::vector<double> differences = {0.0,          -0.0,          Inf,    -Inf,   NaN,
                                       InvalidValue, -InvalidValue, 5e-324, -5e-324};
    for (const double edge : {CompareEpsilon, -CompareEpsilon}) {
        double below = edge;
        double above = edge;
        // Step 0 pushes the edge itself twice; the next three steps push its nearest doubles on
        // either side, where a strict comparison and a non-strict one part.
        for (int step = 0; step < 4; ++step) {
            differences.push_back(below);
            differences.push_back(above);
            below = std::nextafter(below, -Inf);
            above = std::nextafter(above, Inf);
        }
    }
    // The sum b + d is rounded: at 1e9 a difference of 1e-7 becomes one spacing, about 1.19e-7, so
    // the operands no longer sit on the edge.
    for (const double b : {0.0, 1.0, -3.5, 1e9}) {
        for (const double d : differences) {
            SCOPED_TRACE(std::to_string(b) + " + " + std::to_string(d));
            EXPECT_EQ(DblGreater(b + d, b), !DblLessEqual(b + d, b));
            // 0.0 + -0.0 is +0.0, so the sums above lose a negative zero; here d goes in
            // unchanged.
            EXPECT_EQ(DblGreater(d, 0.0), !DblLessEqual(d, 0.0));
        }
    }
}

TEST(TolerantCompare, SingleValueTests) {
    struct Case {
        double X;
        bool Zero, Neg;
    };
    // An exact -1e-7 is neither zero nor negative, since both tests exclude the edge.
    const std::vector<Case> cases = {
        {0.0, true, false},    {-0.0, true, false},    {1e-7, false, false},   {-1e-7, false, false},
        {9.9e-8, true, false}, {-9.9e-8, true, false}, {-1.1e-7, false, true}, {-1.0, false, true},
        {NaN, false, false},   {Inf, false, false},    {-Inf, false, true},    {5e-324, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X);
        EXPECT_EQ(DblIsZero(c.X), c.Zero);
        EXPECT_EQ(DblIsNeg(c.X), c.Neg);
    }
}

TEST(TolerantCompare, IntegerAgainstDouble) {
    struct Case {
        std::int32_t I;
        double D;
        bool Equal;
    };
    // 1 against 0.99999995 differs by 5e-8 and is equal; against 0.9999998 it differs by 2e-7 and
    // is not.
    const std::vector<Case> cases = {
        {0, 0.0, true},
        {0, 5e-8, true},
        {0, 1e-7, false},
        {1, 0.99999995, true},
        {1, 0.9999998, false},
        {0, NaN, false},
        {INT32_MAX, 2147483647.0, true},
        {INT32_MIN, -2147483648.0, true},
        {0, -0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.I) + " vs " + std::to_string(c.D));
        EXPECT_EQ(IntDblEqual(c.I, c.D), c.Equal);
    }
}
