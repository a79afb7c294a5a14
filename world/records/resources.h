#pragma once
// The seven amounts in which prices, stocks, incomes and rewards are written.
// A plain value: no other member, no virtual operations.
#include <cstdint>

namespace NWorld
{
struct SResources
{
	int32_t nWood = 0;
	int32_t nOre = 0;
	int32_t nMercury = 0;
	int32_t nCrystal = 0;
	int32_t nSulfur = 0;
	int32_t nGems = 0;
	int32_t nGold = 0;

	static constexpr int COUNT = 7;
	static const SResources Zero;

	SResources() = default;
	SResources(int32_t wood, int32_t ore, int32_t mercury, int32_t crystal, int32_t sulfur, int32_t gems, int32_t gold)
		: nWood(wood), nOre(ore), nMercury(mercury), nCrystal(crystal), nSulfur(sulfur), nGems(gems), nGold(gold)
	{
	}

	// The amounts in their fixed order: Wood, Ore, Mercury, Crystal, Sulfur, Gems, Gold.
	int32_t &operator[](int i) { return (&nWood)[i]; }
	int32_t operator[](int i) const { return (&nWood)[i]; }

	void Assign(const SResources &other) { *this = other; }
	void Set(const SResources &other) { *this = other; }
	bool operator==(const SResources &other) const;
	bool operator!=(const SResources &other) const { return !(*this == other); }
	bool IsZero() const { return *this == Zero; }
	void Reset() { *this = Zero; }
	SResources &Clear()
	{
		*this = Zero;
		return *this;
	}

	// Arithmetic wraps around in 32 bits, the same on every machine.
	SResources &Add(SResources *out, const SResources &other) const;
	SResources &Subtract(SResources *out, const SResources &other) const;
	SResources &Multiply(SResources *out, int32_t n) const;
	// Integer division truncating toward zero; n = 0 gives 2147483647 everywhere.
	SResources &Divide(SResources *out, int32_t n) const;
	// trunc(amount * f), saturating at the 32-bit limits.
	SResources &MultiplyReal(SResources *out, float f) const;
	// f = 0 gives 2147483647 everywhere; else trunc(amount * (1.0 / f)).
	SResources &DivideReal(SResources *out, float f) const;
	SResources &operator+=(const SResources &other) { return Add(this, other); }
	SResources &operator-=(const SResources &other) { return Subtract(this, other); }
	SResources &operator*=(int32_t n) { return Multiply(this, n); }

	void ClampToZero();
	// How many times cost fits into this stock: the smallest stock / cost over
	// the amounts the cost asks for, 1e30 when it asks for nothing.
	float GetAffordableCount(const SResources &cost) const;
	// Gold / 200 + Wood / 2 + Ore / 2 + Mercury + Crystal + Sulfur + Gems.
	float GetWorth() const;
};
static_assert(sizeof(SResources) == 28, "seven 32-bit amounts and nothing else");
} // namespace NWorld
