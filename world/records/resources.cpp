/*
 * Implements comparison, arithmetic and valuation over the seven resource amounts. The arithmetic
 * methods pass a per-amount operation to Combine, which writes to the given output and returns it;
 * integer results go through Wrap and real ones through TruncateSaturated.
 */
#include "world/records/resources.h"

#include <cmath>
#include <limits>

namespace NWorld
{
const SResources SResources::Zero;

namespace
{
constexpr int32_t DIVIDED_BY_ZERO = 2147483647;

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Truncation toward zero that saturates instead of leaving the result undefined.
int32_t TruncateSaturated(double value)
{
	if (std::isnan(value))
		return 0;
	if (value >= 2147483647.0)
		return std::numeric_limits<int32_t>::max();
	if (value <= -2147483648.0)
		return std::numeric_limits<int32_t>::min();
	return static_cast<int32_t>(value);
}

template <class TOperation> SResources &Combine(SResources *out, const SResources &a, TOperation operation)
{
	// An amount is read before the same slot is written, so out may be the source or the other
	// operand, as in a += a.
	for (int i = 0; i < SResources::COUNT; ++i)
		(*out)[i] = operation(a[i], i);
	return *out;
}
} // namespace

bool SResources::operator==(const SResources &other) const
{
	for (int i = 0; i < COUNT; ++i)
		if ((*this)[i] != other[i])
			return false;
	return true;
}

SResources &SResources::Add(SResources *out, const SResources &other) const
{
	return Combine(out, *this, [&](int32_t amount, int i) { return Wrap(int64_t(amount) + other[i]); });
}

SResources &SResources::Subtract(SResources *out, const SResources &other) const
{
	return Combine(out, *this, [&](int32_t amount, int i) { return Wrap(int64_t(amount) - other[i]); });
}

SResources &SResources::Multiply(SResources *out, int32_t n) const
{
	return Combine(out, *this, [&](int32_t amount, int) { return Wrap(int64_t(amount) * n); });
}

SResources &SResources::Divide(SResources *out, int32_t n) const
{
	// In 64 bits, so the one quotient that leaves 32 bits (INT32_MIN / -1) wraps.
	return Combine(out, *this, [&](int32_t amount, int) { return n == 0 ? DIVIDED_BY_ZERO : Wrap(int64_t(amount) / n); });
}

SResources &SResources::MultiplyReal(SResources *out, float f) const
{
	// The amount is rounded to a float first: 16777217 times 1 gives 16777216.
	return Combine(out, *this, [&](int32_t amount, int) { return TruncateSaturated(static_cast<float>(amount) * f); });
}

SResources &SResources::DivideReal(SResources *out, float f) const
{
	if (f == 0.0f)
		return Combine(out, *this, [](int32_t, int) { return DIVIDED_BY_ZERO; });
	// The inverse is a double: 10 divided by 4 is 10 * 0.25 = 2.5, truncated to 2.
	const double inverse = 1.0 / f;
	return Combine(out, *this, [&](int32_t amount, int) { return TruncateSaturated(amount * inverse); });
}

void SResources::ClampToZero()
{
	for (int i = 0; i < COUNT; ++i)
		if ((*this)[i] < 0)
			(*this)[i] = 0;
}

float SResources::GetAffordableCount(const SResources &cost) const
{
	float best = 1e30f;
	for (int i = 0; i < COUNT; ++i)
	{
		if (cost[i] == 0)
			continue;
		// The division truncates before the conversion, so a stock of 7 against a cost of 2 counts
		// as 3. The 64-bit operand keeps INT32_MIN / -1 in range.
		const float count = static_cast<float>(int64_t((*this)[i]) / cost[i]);
		if (count < best)
			best = count;
	}
	return best;
}

float SResources::GetWorth() const
{
	// The divisions truncate one by one: 199 gold adds 0 and 3 wood adds 1. The sum runs in 64
	// bits, so large stocks do not overflow it.
	const int64_t worth = int64_t(nGold / 200) + nWood / 2 + nOre / 2 + int64_t(nMercury) + nCrystal + nSulfur + nGems;
	return static_cast<float>(worth);
}
} // namespace NWorld
