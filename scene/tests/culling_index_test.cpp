// The flat culling index finds exactly the parts a test of every part finds,
// for views that see nothing, a corner, a wide area and everything; a view
// wholly around a subtree takes its parts without testing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "scene/culling_index.h"

using namespace NGScene;

namespace
{
struct SPlaced
{
	CObj<CVolumeNode> root = CreateRootCell();
	std::vector<SBound> bounds;
	// Which parts live in which cell, in placing order.
	std::vector<std::pair<CVolumeNode *, int>> homes;
};

SPlaced Place(int count)
{
	SPlaced placed;
	std::mt19937 rng(17);
	std::uniform_real_distribution<float> xy(-150, 900), z(-5, 60), r(0.2f, 40);
	for (int i = 0; i < count; ++i)
	{
		SBound b;
		b.centre = CVec3(xy(rng), xy(rng), z(rng));
		// Mostly small, a few large ones that stay in high cells.
		b.radius = i % 50 == 0 ? r(rng) : r(rng) / 20;
		const float h = b.radius / 1.7320508f;
		b.halfSize = CVec3(h, h, h);
		placed.bounds.push_back(b);
		placed.homes.push_back({placed.root->FindCell(b.centre, b.radius), i});
	}
	return placed;
}

CCullingIndex Index(SPlaced &placed)
{
	CCullingIndex index;
	index.Build(placed.root.GetPtr(), [&](CVolumeNode *cell, std::vector<SCullItem> &items) {
		for (const auto &[home, id] : placed.homes)
			if (home == cell)
			{
				SCullItem item;
				item.sphere = CVec4(placed.bounds[id].centre, placed.bounds[id].radius);
				item.halfSize = placed.bounds[id].halfSize;
				item.id = id;
				items.push_back(item);
			}
	});
	return index;
}

CTransformStack View(const CVec3 &eye, const CVec3 &direction, float farZ)
{
	CTransformStack view;
	view.SetPerspective(0.75f, 60, 1, farZ, CVec2(0, 0));
	SHMatrix placement;
	CVec3 dir = direction;
	Normalize(&dir);
	MakeMatrixLookDir(&placement, eye, dir);
	view.SetCamera(placement);
	view.BuildClipPlanes();
	return view;
}
} // namespace

TEST(CullingIndex, FindsWhatTestingEveryPartFinds)
{
	SPlaced placed = Place(3000);
	const CCullingIndex index = Index(placed);
	EXPECT_EQ(index.GetItemCount(), 3000);
	struct SCase
	{
		CVec3 eye, direction;
		float farZ;
		bool none, all;
	};
	const SCase cases[] = {
		{{300, 300, 90}, {1, 1, -1}, 250, false, false},    // the map from above
		{{-400, -400, 500}, {-1, -1, 1}, 100, true, false}, // away from everything
		{{-2000, -2000, 2000}, {1, 1, -1}, 20000, false, true}, // everything far in front
		{{880, 880, 2}, {1, 0, 0}, 60, false, false},         // a corner, low
		{{400, 400, 30}, {0.3f, -1, -0.1f}, 2000, false, false},
	};
	for (const SCase &c : cases)
	{
		CTransformStack view = View(c.eye, c.direction, c.farZ);
		std::vector<int32_t> found;
		index.Walk(view, &found);
		std::sort(found.begin(), found.end());
		std::vector<int32_t> expected;
		for (size_t i = 0; i < placed.bounds.size(); ++i)
			if (view.IsBoundVisible(placed.bounds[i]))
				expected.push_back(static_cast<int32_t>(i));
		EXPECT_EQ(found, expected) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
		if (c.none)
		{
			EXPECT_TRUE(found.empty());
		}
		if (c.all)
		{
			EXPECT_EQ(found.size(), placed.bounds.size());
		}
	}
}

TEST(CullingIndex, SubtreesLieTogetherAndAnEmptyTreeFindsNothing)
{
	SPlaced placed = Place(500);
	const CCullingIndex index = Index(placed);
	// One entry per cell of the tree.
	int cells = 0;
	std::vector<CVolumeNode *> stack{placed.root.GetPtr()};
	while (!stack.empty())
	{
		CVolumeNode *cell = stack.back();
		stack.pop_back();
		++cells;
		for (auto &child : cell->children)
			if (child)
				stack.push_back(child.GetPtr());
	}
	EXPECT_EQ(index.GetCellCount(), cells);

	CCullingIndex empty;
	empty.Build(nullptr, [](CVolumeNode *, std::vector<SCullItem> &) {});
	CTransformStack view = View({300, 300, 90}, {1, 1, -1}, 250);
	std::vector<int32_t> found;
	empty.Walk(view, &found);
	EXPECT_TRUE(found.empty());
}
