// The AI map over a populated scene: objects described through the visitor
// seam by a synchronisation source, picking along the camera ray (a hero in
// front of a town, an object behind a crag), the oc-tree's cells, kinds and
// masks, object points, sphere tests, trackers, and skinned hulls that
// follow the demo figure's animated bones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "ai/ai_map.h"
#include "ai/skinner.h"
#include "ai/tests/convex_scene.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/records/model_records.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/animation/skin_nodes.h"
#include "world/view/mem_mesh.h"

namespace NAIMapTest
{
// A box of the given size standing on its centre's ground point; owned hulls
// pass a record, ground (anonymous) ones none.
class CShape : public NVisit::IVisObj
{
	OBJECT_NOCOPY_METHODS(CShape);

public:
	CVec3 centre;
	CVec3 size;
	bool bOwned = true;
	// Passes itself as the record, as the world's objects do.
	bool bSelfRecord = false;
	int32_t nKind = 0;
	int32_t nMask = 1;
	CObj<CObjectBase> record = new CCTime(0); // any object stands for the record

	CShape() = default;
	CShape(const CVec3 &c, const CVec3 &s, bool owned, int32_t kind = 0, int32_t mask = 1) : centre(c), size(s), bOwned(owned), nKind(kind), nMask(mask) {}

	void Visit(NVisit::IAIVisitor *visitor) override
	{
		nstl::vector<CVec3> points;
		for (int i = 0; i < 8; ++i)
			points.push_back(CVec3((i & 1) ? size.x / 2 : -size.x / 2, (i & 2) ? size.y / 2 : -size.y / 2, (i & 4) ? size.z : 0));
		const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
		nstl::vector<NWorld::SMeshTriangle> triangles;
		for (const auto &q : quads)
		{
			triangles.push_back(NWorld::SMeshTriangle{q[0], q[1], q[2]});
			triangles.push_back(NWorld::SMeshTriangle{q[0], q[2], q[3]});
		}
		CObj<NWorld::CMemObject> mesh = new NWorld::CMemObject;
		mesh->BuildFlatMesh(points, triangles);
		CObjectBase *passed = bSelfRecord ? static_cast<CObjectBase *>(this) : record.GetPtr();
		visitor->AddHullFromGeometry(mesh, SHMatrix::Translation(centre), bOwned ? passed : nullptr, nKind, nMask);
	}
	void Visit(NVisit::IRenderVisitor *) override {}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &centre);
		saver.Add(2, &size);
		saver.Add(3, &bOwned);
		saver.Add(4, &bSelfRecord);
		saver.Add(5, &nKind);
		saver.Add(6, &nMask);
		saver.AddObj(7, &record);
		return 0;
	}
};
} // namespace NAIMapTest
REGISTER_CLASS(0x7E57A1A1, NAIMapTest::CShape)
LINK_REGISTRATION_UNIT(SceneRecords)

namespace
{
using namespace NAI;
using NAIMapTest::CShape;

class AIMapTest : public testing::Test
{
protected:
	CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
	CObj<CAIMap> map = CreateAIMap();
	CAIMapSyncDst destination;
	nstl::vector<CObj<CShape>> shapes;

	void SetUp() override { destination.Init(source, map); }
	CShape *Add(CShape *shape)
	{
		shapes.push_back(shape);
		source->Add(shape);
		return shape;
	}
	// The shapes, the map and the source written as a save holds them, and
	// read back; the size of what was written, when asked.
	CObj<CAIMap> SaveAndLoad(nstl::vector<CObj<CShape>> *loadedShapes, CObj<NWorld::CWorldSyncSrc> *loadedSource = nullptr,
		int *savedSize = nullptr)
	{
		CMemoryStream stream;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
			saver->Add(1, &shapes);
			saver->AddObj(2, &map);
			saver->AddObj(3, &source);
		}
		if (savedSize != nullptr)
			*savedSize = stream.GetSize();
		stream.Seek(0);
		CObj<CAIMap> loadedMap;
		CObj<NWorld::CWorldSyncSrc> loadedFrom;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
			saver->Add(1, loadedShapes);
			saver->AddObj(2, &loadedMap);
			saver->AddObj(3, &loadedFrom);
		}
		if (loadedSource != nullptr)
			*loadedSource = loadedFrom;
		return loadedMap;
	}
	// What a screen does under the cursor: bring the map up to date, trace
	// from the camera along the unit view direction, take the first interval
	// of an owned hull; null when the ground (an anonymous hull) comes first.
	CObjectBase *Pick(const CVec3 &camera, const CVec3 &target)
	{
		destination.Sync();
		map->Update(true);
		CVec3 direction = target - camera;
		Normalize(&direction);
		nstl::vector<STraceInterval> out;
		map->CollectAlongSegment(SSegment{camera, direction}, &out, -1, {0}, true);
		for (const STraceInterval &interval : out)
		{
			if (interval.exit.t < 0)
				continue;
			return interval.owner->owner.GetPtr();
		}
		return nullptr;
	}
};

TEST_F(AIMapTest, PickingFindsTheHeroInFrontOfTheTownAndTheCragHidesTheObjectBehindIt)
{
	CShape *town = Add(new CShape(CVec3(20, 20, 0), CVec3(6, 6, 4), true));
	CShape *hero = Add(new CShape(CVec3(20, 14, 0), CVec3(0.8f, 0.8f, 2), true));
	CShape *crag = Add(new CShape(CVec3(40, 14, 0), CVec3(4, 1, 3), false));
	CShape *chest = Add(new CShape(CVec3(40, 20, 0), CVec3(1, 1, 1), true));
	Add(new CShape(CVec3(30, 20, -0.5f), CVec3(60, 60, 0.5f), false)); // the ground
	const CVec3 camera(20, 0, 10);
	EXPECT_EQ(Pick(camera, CVec3(20, 14, 1)), hero) << "the hero stands between the camera and the town";
	EXPECT_EQ(Pick(camera, CVec3(22.5f, 17, 3)), town);
	const CVec3 eye(40, 0, 4);
	EXPECT_EQ(Pick(eye, CVec3(40, 20, 0.5f)), nullptr) << "the crag comes first";
	EXPECT_EQ(Pick(CVec3(40, 0, 12), CVec3(40, 20, 0.5f)), chest) << "over the crag";
	EXPECT_EQ(Pick(camera, CVec3(5, 40, 0)), nullptr) << "only ground";
	(void)crag;

	// Moving the hero: its hulls are made again at the next synchronisation.
	hero->centre = CVec3(10, 14, 0);
	source->Touch(2);
	EXPECT_EQ(Pick(camera, CVec3(20, 17, 2)), town);
	EXPECT_EQ(Pick(camera, CVec3(10, 14, 1)), hero);
}

// A saved AI map loads with its hulls, cells and owners: the same screen
// points pick the loaded counterparts of the same objects.
TEST_F(AIMapTest, ASavedMapPicksTheSameObjectsAfterLoading)
{
	Add(new CShape(CVec3(20, 20, 0), CVec3(6, 6, 4), true));      // 0 the town
	Add(new CShape(CVec3(20, 14, 0), CVec3(0.8f, 0.8f, 2), true)); // 1 the hero
	Add(new CShape(CVec3(40, 14, 0), CVec3(4, 1, 3), false));      // 2 a crag
	Add(new CShape(CVec3(40, 20, 0), CVec3(1, 1, 1), true));       // 3 a chest
	Add(new CShape(CVec3(30, 20, -0.5f), CVec3(60, 60, 0.5f), false));
	const CVec3 camera(20, 0, 10);
	const struct
	{
		CVec3 eye;
		CVec3 target;
		int picked; // index into the shapes, -1 for nothing
	} cases[] = {
		{camera, CVec3(20, 14, 1), 1},
		{camera, CVec3(22.5f, 17, 3), 0},
		{CVec3(40, 0, 4), CVec3(40, 20, 0.5f), -1},
		{CVec3(40, 0, 12), CVec3(40, 20, 0.5f), 3},
		{camera, CVec3(5, 40, 0), -1},
	};
	for (const auto &c : cases)
		ASSERT_EQ(Pick(c.eye, c.target), c.picked < 0 ? nullptr : shapes[size_t(c.picked)].GetPtr());

	nstl::vector<CObj<CShape>> loadedShapes;
	const CObj<CAIMap> loadedMap = SaveAndLoad(&loadedShapes);
	ASSERT_EQ(loadedShapes.size(), shapes.size());
	ASSERT_TRUE(loadedMap);
	map = loadedMap;
	for (const auto &c : cases)
	{
		map->Update(true);
		CVec3 direction = c.target - c.eye;
		Normalize(&direction);
		nstl::vector<STraceInterval> out;
		map->CollectAlongSegment(SSegment{c.eye, direction}, &out, -1, {0}, true);
		CObjectBase *picked = nullptr;
		for (const STraceInterval &interval : out)
			if (interval.exit.t >= 0)
			{
				picked = interval.owner->owner.GetPtr();
				break;
			}
		EXPECT_EQ(picked, c.picked < 0 ? nullptr : loadedShapes[size_t(c.picked)].GetPtr());
	}
}

// Each hull keeps the record its object passed through a save: a database
// record comes back as the same record, an object that passed itself as its
// loaded counterpart.
TEST_F(AIMapTest, AHullsOwnerRecordComesBackAfterLoading)
{
	CShape *fromDatabase = Add(new CShape(CVec3(10, 10, 0), CVec3(1, 1, 1), true));
	NDb::SAIGeometry *record = NDb::GetOrCreate<NDb::SAIGeometry>(4711);
	ASSERT_NE(record, nullptr);
	fromDatabase->record = record;
	Add(new CShape(CVec3(20, 10, 0), CVec3(1, 1, 1), true))->bSelfRecord = true;
	destination.Sync();
	map->Update(true);

	nstl::vector<CObj<CShape>> loadedShapes;
	const CObj<CAIMap> loadedMap = SaveAndLoad(&loadedShapes);
	ASSERT_EQ(loadedShapes.size(), 2u);
	ASSERT_TRUE(loadedMap);
	nstl::vector<SHullGeometry> geometry;
	loadedMap->CollectGeometry(&geometry, -1, {});
	ASSERT_EQ(geometry.size(), 2u);
	std::vector<CObjectBase *> records;
	for (const SHullGeometry &each : geometry)
		records.push_back(each.record);
	std::sort(records.begin(), records.end());
	std::vector<CObjectBase *> expected = {record, loadedShapes[1].GetPtr()};
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(records, expected);
}

// A screen attaches its destination again to a loaded map, which then visits
// every object anew: the loaded hulls give way to the new ones instead of
// standing twice, and the loaded game saves back to the same size.
TEST_F(AIMapTest, ALoadedMapSynchronisedAgainHoldsEachHullOnceAndSavesBackToItsSize)
{
	Add(new CShape(CVec3(20, 20, 0), CVec3(6, 6, 4), true));
	Add(new CShape(CVec3(20, 14, 0), CVec3(0.8f, 0.8f, 2), true));
	Add(new CShape(CVec3(30, 20, -0.5f), CVec3(60, 60, 0.5f), false));
	destination.Sync();
	map->Update(true);
	nstl::vector<SHullGeometry> geometry;
	map->CollectGeometry(&geometry, -1, {});
	ASSERT_EQ(geometry.size(), 3u);

	int firstSize = 0;
	nstl::vector<CObj<CShape>> loadedShapes;
	CObj<NWorld::CWorldSyncSrc> loadedSource;
	map = SaveAndLoad(&loadedShapes, &loadedSource, &firstSize);
	ASSERT_TRUE(map && loadedSource);
	shapes = loadedShapes;
	source = loadedSource;
	for (int cycle = 0; cycle < 3; ++cycle)
	{
		SCOPED_TRACE(cycle);
		CAIMapSyncDst again;
		again.Init(source, map);
		again.Sync();
		map->Update(true);
		map->CollectGeometry(&geometry, -1, {});
		EXPECT_EQ(geometry.size(), 3u);
		int size = 0;
		nstl::vector<CObj<CShape>> nextShapes;
		CObj<NWorld::CWorldSyncSrc> nextSource;
		const CObj<CAIMap> next = SaveAndLoad(&nextShapes, &nextSource, &size);
		EXPECT_EQ(size, firstSize);
		map = next;
		shapes = nextShapes;
		source = nextSource;
	}
}

TEST_F(AIMapTest, HullsLandInTheCellsTheirRadiusChooses)
{
	Add(new CShape(CVec3(0, 0, 0), CVec3(0.2f, 0.2f, 0.2f), true));
	Add(new CShape(CVec3(300, 300, 0), CVec3(300, 300, 300), true));
	destination.Sync();
	CVolumeNode *root = map->GetRoot();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->corner, CVec3(-128, -128, -128));
	EXPECT_EQ(root->edge, 1024.0f);
	int liveInRoot = 0;
	for (const CVolumeNode::SSlot &slot : root->slots)
		liveInRoot += slot.hull ? 1 : 0;
	EXPECT_EQ(liveInRoot, 1) << "the big hull stays in the root";
	// The small one descends eight halvings to a cell of edge 4.
	CVolumeNode *cell = root;
	int depth = 0;
	while (cell->edge > 4)
	{
		CVolumeNode *next = nullptr;
		for (CObj<CVolumeNode> &child : cell->children)
			if (child)
				next = child.GetPtr();
		ASSERT_NE(next, nullptr);
		cell = next;
		++depth;
	}
	EXPECT_EQ(depth, 8);
	EXPECT_EQ(cell->slots.size(), 1u);
}

TEST_F(AIMapTest, KindsAndMasksFilterAndAKindBelowMinusThreeMatchesNothing)
{
	Add(new CShape(CVec3(0, 0, 0), CVec3(1, 1, 1), true, 0, 1));
	Add(new CShape(CVec3(5, 0, 0), CVec3(1, 1, 1), true, 2, 2));
	Add(new CShape(CVec3(10, 0, 0), CVec3(1, 1, 1), true, -3, 1));
	destination.Sync();
	map->Update(false);
	const struct
	{
		int32_t mask;
		nstl::vector<int32_t> kinds;
		size_t parts;
	} cases[] = {
		{-1, {}, 3}, {1, {}, 2}, {2, {}, 1}, {-1, {0}, 1}, {-1, {2}, 1}, {-1, {0, 2}, 2}, {-1, {-3}, 1},
		{-1, {5}, 0}, // above the largest kind
		{-1, {-4}, 0}, // below the lowest: refused
		{-1, {-100, 0}, 1},
	};
	for (const auto &c : cases)
	{
		nstl::vector<SHullGeometry> geometry;
		map->CollectGeometry(&geometry, c.mask, c.kinds);
		EXPECT_EQ(geometry.size(), c.parts) << c.mask << " " << c.kinds.size();
		for (const SHullGeometry &g : geometry)
		{
			EXPECT_EQ(g.vertices.size(), 8u);
			EXPECT_EQ(g.triangles.size(), 12u);
		}
	}
}

TEST_F(AIMapTest, ObjectPointsAreInWorldSpaceAndSphereTestsTouchSurfaces)
{
	CShape *box = Add(new CShape(CVec3(50, 60, 2), CVec3(2, 2, 2), true));
	destination.Sync();
	CVec3 point;
	ASSERT_TRUE(map->GetObjectPoint(&point, box, -1));
	EXPECT_NEAR(Length(point - CVec3(50, 60, 3)), 0, 1e-4f) << "the part's centre, placed";
	ASSERT_TRUE(map->GetObjectPoint(&point, box, 77));
	EXPECT_NEAR(Length(point - CVec3(50, 60, 3)), 0, 1e-4f) << "the bound's centre for a part it lacks";
	ASSERT_TRUE(map->GetObjectPoint(&point, box, OBJECT_SURFACE_PART));
	// A point near the surface of the placed box.
	const CVec3 local = point - CVec3(50, 60, 3);
	const float outside = std::max(std::fabs(local.x), std::max(std::fabs(local.y), std::fabs(local.z)));
	EXPECT_NEAR(outside, 1.0f, 0.06f) << point.x << " " << point.y << " " << point.z;
	CObj<CShape> stranger = new CShape;
	EXPECT_FALSE(map->GetObjectPoint(&point, stranger, -1));
	EXPECT_EQ(point, CVec3(0, 0, 0));

	nstl::vector<int32_t> near;
	map->GetObjectPartsNear(&near, CVec3(50, 60, 3.5f), box, 1);
	EXPECT_EQ(near.size(), 1u);
	map->GetObjectPartsNear(&near, CVec3(50, 60, 9), box, 1);
	EXPECT_TRUE(near.empty());

	EXPECT_TRUE(map->TestSphere(CVec3(51.2f, 60, 3), 0.3f, -1, nullptr));
	EXPECT_FALSE(map->TestSphere(CVec3(51.4f, 60, 3), 0.3f, -1, nullptr));
	EXPECT_FALSE(map->TestSphere(CVec3(51.2f, 60, 3), 0.3f, -1, box)) << "its own hulls excluded";
	EXPECT_FALSE(map->TestSphere(CVec3(51.2f, 60, 3), 0.3f, 2, nullptr)) << "mask";
}

class CCountingTracker : public IAIMapTracker
{
	OBJECT_NOCOPY_METHODS(CCountingTracker);

public:
	int nCalls = 0;
	void OnAreaChanged() override { ++nCalls; }
	CObjectBase *Clone() const override { return nullptr; }
	int Serialize(IBinSaver &) override { return 0; }
};

TEST_F(AIMapTest, TrackersHearOfChangesInTheirRegionOnly)
{
	CShape *near = Add(new CShape(CVec3(10, 10, 0), CVec3(1, 1, 1), true));
	CShape *far = Add(new CShape(CVec3(200, 200, 0), CVec3(1, 1, 1), true));
	destination.Sync();
	map->Update(true);
	CObj<CCountingTracker> tracker = new CCountingTracker;
	SBound region;
	region.centre = CVec3(10, 10, 0);
	region.radius = 5;
	region.halfSize = CVec3(5, 5, 5);
	map->AddTracker(tracker, region, -1, 0);
	map->Update(true);
	EXPECT_EQ(tracker->nCalls, 0);
	far->centre = CVec3(210, 200, 0);
	source->Touch(2);
	destination.Sync();
	map->Update(true);
	EXPECT_EQ(tracker->nCalls, 0) << "far away";
	near->centre = CVec3(11, 10, 0);
	source->Touch(1);
	destination.Sync();
	map->Update(true);
	EXPECT_EQ(tracker->nCalls, 1);
}

// ---- Skinned hulls on the demo figure

constexpr int32_t FIGURE_SKELETON = 15001;
constexpr int32_t FIGURE_IDLE = 15101;

// Skin points that hang a small box on every bone, rigidly.
class CBoxPerBone : public CPtrFuncBase<CFileSkinPoints>
{
	OBJECT_NOCOPY_METHODS(CBoxPerBone);

public:
	nstl::vector<CVec3> restPositions; // world rest position of each bone

	void Recalc() override
	{
		pValue = new CFileSkinPoints;
		for (size_t bone = 0; bone < restPositions.size(); ++bone)
		{
			SSkinPart &part = pValue->parts[int32_t(bone)];
			const float h = 0.05f;
			for (int i = 0; i < 8; ++i)
				part.vertices.push_back(restPositions[bone] + CVec3((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h));
			const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
			nstl::vector<STriangle> triangles;
			for (const auto &q : quads)
			{
				triangles.push_back(STriangle(q[0], q[1], q[2]));
				triangles.push_back(STriangle(q[0], q[2], q[3]));
			}
			BuildConvexModel(&part.model, triangles, part.vertices);
			part.weights.resize(8);
			for (SSkinWeights &w : part.weights)
			{
				w.weights[0] = 1;
				w.bones[0] = uint8_t(bone);
			}
		}
	}
	CObjectBase *Clone() const override { return nullptr; }
	int Serialize(IBinSaver &) override { return 0; }
};

TEST(SkinnedHulls, FollowTheAnimatedFiguresBones)
{
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	{
		CObj<CCTime> clock = new CCTime(0);
		CObj<NAnimation::CSkeletonAnimator> animator = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{FIGURE_SKELETON, 0}, clock);
		ASSERT_TRUE(animator);
		ASSERT_EQ(animator->PlayAnimation(0, NAnimation::SAnimationKey{FIGURE_IDLE, 0}, true, 1, 1, -1), 0);
		AdvanceFrameRing();
		animator->Refresh();
		const char *names[] = {"Bm_J_1", "Bm_J_2", "Bm_J_3", "Bm_J_4"};
		CObj<CBoxPerBone> skin = new CBoxPerBone;
		nstl::vector<int32_t> bones;
		for (const char *name : names)
		{
			const int32_t bone = animator->FindBone(name);
			ASSERT_GE(bone, 0) << name;
			bones.push_back(bone);
		}
		// Rest positions at time 0, where the idle stands upright.
		skin->restPositions.resize(size_t(*std::max_element(bones.begin(), bones.end()) + 1));
		for (size_t i = 0; i < bones.size(); ++i)
			ASSERT_TRUE(animator->GetBonePositionByName(names[i], &skin->restPositions[size_t(bones[i])]));
		CObj<NGScene::CBind> bind = new NGScene::CBind(animator, FIGURE_SKELETON, 0);
		CObj<CSkinner> skinner = new CSkinner(skin, bind);
		for (uint32_t ms : {0u, 500u, 1500u})
		{
			clock->SetValue(ms);
			clock->IncrementVersion();
			AdvanceFrameRing();
			skinner->Refresh();
			const CGeometryInfo *posed = skinner->GetValue();
			ASSERT_NE(posed, nullptr);
			for (size_t i = 0; i < bones.size(); ++i)
			{
				CVec3 bone;
				ASSERT_TRUE(animator->GetBonePositionByName(names[i], &bone));
				const SGeometryPart *part = posed->FindPart(bones[i]);
				ASSERT_NE(part, nullptr);
				EXPECT_NEAR(Length(GetBoxCentre(part->vertices) - bone), 0, 1e-4f) << names[i] << " at " << ms;
				EXPECT_TRUE(IsModelClosed(part->model));
			}
		}
		// The head's box moves with the nod: at 500 ms it has left its rest place.
		const SGeometryPart *head = skinner->GetValue()->FindPart(bones[2]);
		EXPECT_GT(Length(GetBoxCentre(head->vertices) - skin->restPositions[size_t(bones[2])]), 0.01f);
	}
	NDataStorage::Shutdown();
}

TEST(SkinnedHulls, AVertexWhoseFirstWeightIsZeroStaysAtTheOriginAndHalfWeightsBlend)
{
	CObj<CFileSkinPoints> skin = new CFileSkinPoints;
	SSkinPart &part = skin->parts[0];
	part.vertices = {CVec3(1, 1, 1), CVec3(1, 1, 1)};
	part.weights.resize(2);
	part.weights[0].weights[1] = 1; // first slot empty: ends the list at once
	part.weights[0].bones[1] = 1;
	part.weights[1].weights[0] = 0.5f;
	part.weights[1].weights[1] = 0.5f;
	part.weights[1].bones[0] = 0;
	part.weights[1].bones[1] = 1;
	nstl::vector<SHMatrix> bones = {SHMatrix::Translation(CVec3(2, 0, 0)), SHMatrix::Translation(CVec3(0, 2, 0))};
	CObj<CGeometryInfo> geometry = new CGeometryInfo;
	PoseSkinPoints(*skin, bones, geometry);
	EXPECT_EQ(geometry->parts[0].vertices[0], CVec3(0, 0, 0));
	EXPECT_EQ(geometry->parts[0].vertices[1], CVec3(2, 2, 1));
	// A bone beyond the matrices is left out rather than read past them.
	skin->parts[0].weights[1].bones[1] = 9;
	PoseSkinPoints(*skin, bones, geometry);
	EXPECT_EQ(geometry->parts[0].vertices[1], CVec3(1.5f, 0.5f, 0.5f));
}
} // namespace

namespace
{
// Every interval of a line through every live hull, traced one by one:
// what a segment query must find, whatever its cells look like.
std::vector<std::pair<float, const CObjectBase *>> TraceEveryHull(const nstl::vector<CObj<CObjectBase>> &hulls, const SSegment &line)
{
	nstl::vector<SHullPartRef> owned, anonymous;
	for (const CObj<CObjectBase> &hull : hulls)
		if (hull)
			static_cast<CConvexHull *>(hull.GetPtr())->GatherParts(&owned, &anonymous);
	nstl::vector<STraceInterval> out;
	CTracer tracer(line.start, line.vector, &out);
	for (const SHullPartRef &part : owned)
		TraceSegment(tracer, part, false);
	std::vector<std::pair<float, const CObjectBase *>> result;
	for (const STraceInterval &interval : out)
		result.emplace_back(interval.entry.t, interval.owner->owner.GetPtr());
	std::sort(result.begin(), result.end());
	return result;
}

std::vector<std::pair<float, const CObjectBase *>> Query(CAIMap *map, const SSegment &line)
{
	nstl::vector<STraceInterval> out;
	map->CollectAlongSegment(line, &out, -1, {}, true);
	std::vector<std::pair<float, const CObjectBase *>> result;
	for (const STraceInterval &interval : out)
		result.emplace_back(interval.entry.t, interval.owner->owner.GetPtr());
	std::sort(result.begin(), result.end());
	return result;
}
} // namespace

// Segment queries see the hulls as they are at the query: after hulls are
// added or removed between two queries, every line finds exactly
// what tracing every live hull one by one finds.
TEST(AIMapSegments, QueriesFollowHullsAddedAndRemovedBetweenThem)
{
	using namespace NConvexScene;
	const std::vector<SShape> shapes = MakeShapes();
	CObj<CAIMap> map = CreateAIMap();
	std::vector<CObj<CObjectBase>> owners;
	nstl::vector<CObj<CObjectBase>> hulls;
	FillMap(map, shapes, PlaceShapes(400, 64, 6, 0.5f, 2.5f, 21), &owners, &hulls);

	std::mt19937 random(4);
	std::uniform_real_distribution<float> unit(0, 1);
	const auto check = [&](const char *stage) {
		int crossings = 0;
		for (int i = 0; i < 300; ++i)
		{
			const CVec3 start(unit(random) * 64, unit(random) * 64, 20);
			CVec3 direction = CVec3(unit(random) * 64, unit(random) * 64, 0) - start;
			Normalize(&direction);
			const SSegment line{start, direction};
			const auto expected = TraceEveryHull(hulls, line);
			crossings += int(expected.size());
			ASSERT_EQ(Query(map, line), expected) << stage << " ray " << i;
		}
		EXPECT_GT(crossings, 50) << stage;
	};
	check("filled");
	for (size_t i = 0; i < hulls.size(); i += 3)
		hulls[i] = nullptr; // the hull leaves its cell
	check("a third removed");
	FillMap(map, shapes, PlaceShapes(150, 64, 6, 0.5f, 2.5f, 22), &owners, &hulls);
	check("more added");
	// A moving object's hulls are made again by the synchronisation: some leave, others come.
	for (size_t i = 1; i < hulls.size(); i += 4)
		hulls[i] = nullptr;
	FillMap(map, shapes, PlaceShapes(100, 64, 6, 0.5f, 2.5f, 23), &owners, &hulls);
	check("moved");
}
