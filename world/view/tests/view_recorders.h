#pragma once
// Shared by the tests of the world's visual objects: a render visitor and an
// AI visitor that record what the objects hand them, and a view that follows
// a synchronisation source as the render world and the AI map do.
#include <cstdint>
#include <vector>

#include "misc/matrix.h"
#include "world/state/sync_source.h"
#include "world/view/mem_mesh.h"
#include "world/view/render_visitor.h"
#include "world/view/terrain_region.h"

namespace NViewTest
{
struct SPatch
{
	int32_t x = 0;
	int32_t y = 0;
	NVisit::CCTerrainInfo *info = nullptr;
};

// Records the models of render nodes and the terrain patches; commands,
// sounds and effects are only counted.
class CRecordingRenderVisitor : public NVisit::IRenderVisitor
{
public:
	std::vector<NDb::SModel *> renderNodes;
	std::vector<SPatch> patches;
	int commands = 0;
	int others = 0;

	CObjectBase *CreateRenderNode(NDb::SModel *model) override
	{
		renderNodes.push_back(model);
		return nullptr;
	}
	void AddRenderCmd(NVisit::CRenderCmd *) override { ++commands; }
	void AddSound3D(uint32_t, NDb::SSound *, CFuncBase<CVec3> *) override { ++others; }
	void AddWindModel(uint32_t, NDb::SEffect *, int32_t, const SFBTransform &) override { ++others; }
	void UpdateTerrain(int32_t x, int32_t y, NVisit::CCTerrainInfo *info) override { patches.push_back(SPatch{x, y, info}); }
};

struct SHull
{
	CObj<NWorld::CMemObject> mesh;
	SHMatrix placement;
	CObjectBase *owner = nullptr;
	int32_t kind = 0;
	int32_t mask = 0;
};

class CRecordingAIVisitor : public NVisit::IAIVisitor
{
public:
	std::vector<SHull> hulls;
	int geometries = 0;

	CObjectBase *AddHullFromGeometry(CObjectBase *mesh, const SHMatrix &placement, CObjectBase *owner, int32_t kind, int32_t mask) override
	{
		hulls.push_back(SHull{dynamic_cast<NWorld::CMemObject *>(mesh), placement, owner, kind, mask});
		return nullptr;
	}
	CObjectBase *AddAIGeometry(NDb::SAIGeometry *, const SHMatrix &, CObjectBase *, int32_t, int32_t) override
	{
		++geometries;
		return nullptr;
	}
};

// A view of one source: remembers the last stamp it saw and reads what changed since.
class CFollowingView
{
public:
	int32_t lastStamp = 0;

	// The objects changed since the last read, newest first (dropped entries left out).
	std::vector<NVisit::IVisObj *> ReadChanges(CSyncSrc<NVisit::IVisObj> *source)
	{
		std::vector<NVisit::IVisObj *> changed;
		source->ReadChanges(&lastStamp, [&](int32_t, NVisit::IVisObj *object) {
			if (object != nullptr)
				changed.push_back(object);
		});
		return changed;
	}
};
} // namespace NViewTest
