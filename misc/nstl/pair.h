/*
 * Keeps two values of independent types side by side and compares them member by member.
 */
#pragma once
// Two values, `first` then `second`.
#include "misc/nstl/fwd.h"

namespace nstl
{
template <class TFirst, class TSecond> struct pair
{
	using first_type = TFirst;
	using second_type = TSecond;
	TFirst first;
	TSecond second;

	pair() : first(), second() {}
	pair(const TFirst &a, const TSecond &b) : first(a), second(b) {}
	template <class U1, class U2> pair(const pair<U1, U2> &p) : first(p.first), second(p.second) {}

	bool operator==(const pair &o) const { return first == o.first && second == o.second; }
	bool operator!=(const pair &o) const { return !(*this == o); }
	// Orders by first, then by second when neither first is less, using just < of the member
	// types: (1, 9) < (2, 0) and (2, 0) < (2, 5).
	bool operator<(const pair &o) const { return first < o.first || (!(o.first < first) && second < o.second); }
};

template <class TFirst, class TSecond> pair<TFirst, TSecond> make_pair(const TFirst &a, const TSecond &b)
{
	return pair<TFirst, TSecond>(a, b);
}
} // namespace nstl
