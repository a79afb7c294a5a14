// The resources record: arithmetic, division by zero, affordability and worth.
#include <gtest/gtest.h>

#include <cstdint>

#include "world/records/resources.h"

using NWorld::SResources;

// Checks the resource record on small hand-computed amounts, each operation against a full
// expected record or a single component. The const operations write to an out parameter and also
// return the result, so one scratch record serves several checks in a row, while the compound
// operators change the record itself. The later tests cover the edges: zero divisors, the limits
// of 32 bits, and the rounding inside the worth.
TEST(Resources, AffordableCount)
{
	const SResources gold(0, 0, 0, 0, 0, 0, 7400);
	EXPECT_EQ(gold.GetAffordableCount(SResources()), 1e30f);
	EXPECT_EQ(gold.GetAffordableCount(SResources(0, 0, 0, 0, 0, 0, 2500)), 2.0f);
	// Short of one amount: 0; a negative stock gives a negative count.
	EXPECT_EQ(gold.GetAffordableCount(SResources(1, 0, 0, 0, 0, 0, 2500)), 0.0f);
	EXPECT_EQ(SResources(-10, 0, 0, 0, 0, 0, 0).GetAffordableCount(SResources(3, 0, 0, 0, 0, 0, 0)), -3.0f);
}

TEST(Resources, SubtractGoesNegativeAndClampsToZero)
{
	SResources stock(5, 5, 5, 5, 5, 5, 100);
	stock -= SResources(10, 0, 1, 0, 0, 0, 300);
	// Only the two amounts that fell below zero, -5 and -200, are raised to 0 by the clamp; the
	// others stay.
	EXPECT_EQ(stock, SResources(-5, 5, 4, 5, 5, 5, -200));
	stock.ClampToZero();
	EXPECT_EQ(stock, SResources(0, 5, 4, 5, 5, 5, 0));
}

TEST(Resources, ArithmeticTable)
{
	const SResources a(7, -7, 1, 0, 2, 3, 1000);
	SResources out;
	EXPECT_EQ(a.Add(&out, SResources(1, 1, 1, 1, 1, 1, 1)), SResources(8, -6, 2, 1, 3, 4, 1001));
	EXPECT_EQ(a.Multiply(&out, 3), SResources(21, -21, 3, 0, 6, 9, 3000));
	// Integer division truncates toward zero.
	EXPECT_EQ(a.Divide(&out, 2), SResources(3, -3, 0, 0, 1, 1, 500));
	// Real factors drop the fraction as well: 7 * 0.5 is 3.5 and gives 3, -7 * 0.5 gives -3 and
	// not -4.
	EXPECT_EQ(a.MultiplyReal(&out, 0.5f), SResources(3, -3, 0, 0, 1, 1, 500));
	EXPECT_EQ(a.DivideReal(&out, 4.0f), SResources(1, -1, 0, 0, 0, 0, 250));
	SResources b = a;
	b *= 2;
	b += a;
	// Doubling and then adding the original makes three times a, the same amounts as Multiply by 3
	// above.
	EXPECT_EQ(b, SResources(21, -21, 3, 0, 6, 9, 3000));
	EXPECT_FALSE(b.IsZero());
	EXPECT_TRUE(b.Clear().IsZero());
}

TEST(Resources, DivisionByZeroGivesTheLargestAmountEverywhere)
{
	const SResources all(2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647);
	const SResources a(1, 2, 3, 4, 5, 6, 7);
	SResources out;
	EXPECT_EQ(a.Divide(&out, 0), all);
	EXPECT_EQ(a.DivideReal(&out, 0.0f), all);
}

TEST(Resources, ExtremesWrapOrSaturateWithoutUndefinedBehaviour)
{
	const SResources low(INT32_MIN, INT32_MAX, 0, 0, 0, 0, 0);
	SResources out;
	// The true quotient is 2147483648, one more than INT32_MAX.
	EXPECT_EQ(low.Divide(&out, -1)[0], INT32_MIN); // the one quotient that leaves 32 bits wraps
	// Integer addition wraps past the maximum, whereas MultiplyReal below stops at the nearest
	// limit.
	EXPECT_EQ(low.Add(&out, SResources(0, 1, 0, 0, 0, 0, 0))[1], INT32_MIN);
	EXPECT_EQ(low.MultiplyReal(&out, 4.0f)[1], INT32_MAX);
	EXPECT_EQ(low.MultiplyReal(&out, 4.0f)[0], INT32_MIN);
}

TEST(Resources, WorthDividesGoldWoodAndOreInIntegers)
{
	// Remainders are dropped before the sum: 3 counts as 1, 5 as 2 and 399 as 1, for a total of 8.
	EXPECT_EQ(SResources(3, 5, 1, 1, 1, 1, 399).GetWorth(), 1.0f + 2.0f + 1 + 1 + 1 + 1 + 1);
	EXPECT_EQ(SResources().GetWorth(), 0.0f);
}
