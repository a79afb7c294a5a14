#pragma once
// For tests that replace or clear the program-wide services: keeps every
// registered one and, when it ends, empties the registry and puts them all
// back, so the tests that run next in the same program find what they
// found before.
#include <utility>
#include <vector>

#include "misc/nstl/vector.h"
#include "misc/singletons.h"

namespace NKeptSingletonsTest
{
class CKeptSingletons
{
public:
	CKeptSingletons()
	{
		nstl::vector<int> ids;
		ListSingletonIds(&ids);
		for (int id : ids)
			kept.emplace_back(id, GetSingleton(id));
	}
	~CKeptSingletons()
	{
		ClearSingletons();
		for (const auto &[id, service] : kept)
			SetSingleton(service, id);
	}
	CKeptSingletons(const CKeptSingletons &) = delete;
	CKeptSingletons &operator=(const CKeptSingletons &) = delete;

private:
	std::vector<std::pair<int, CObj<CObjectBase>>> kept;
};
} // namespace NKeptSingletonsTest
