/*
 * Splits a model's geometry parts into a still and a swaying group and asks the game view for one
 * object per group. Each factory function at the end makes a short-lived builder: its constructor
 * does the split, then Build or BuildAnimated creates the wind transformer, places the objects and
 * returns the new mesh. The transformer has to exist before the swaying object, because it is that
 * object's placement node. An empty group leaves its object null, and so does a null view.
 */
#include "terrain/ambience/wind_affected_mesh.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/view/game_view.h"

REGISTER_CLASS(NRender::CWindAffectedMesh::CLASS_ID, NRender::CWindAffectedMesh)

namespace NRender
{
// Saves the finished objects and the transformer but not the split itself, so a loaded mesh does
// not go through the builder again.
int CWindAffectedMesh::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pStill);
	saver.AddObj(3, &pSwaying);
	saver.AddObj(4, &pTransformer);
	return 0;
}

// Holds args by reference, so a builder must not outlive them; the factories below use it within a
// single expression.
struct SWindMeshBuilder
{
	const SWindMeshArgs &args;
	nstl::vector<NGScene::SGeometryPart> still;
	nstl::vector<NGScene::SGeometryPart> swaying;
	nstl::vector<CObj<CFuncBase<float>>> stillChannels;
	nstl::vector<CObj<CFuncBase<float>>> swayingChannels;

	// Splits the parts (and their channels) keeping their order.
	SWindMeshBuilder(const SWindMeshArgs &_args, const nstl::vector<NGScene::SGeometryPart> &parts,
		const nstl::vector<CObj<CFuncBase<float>>> *channels)
		: args(_args)
	{
		const bool windy = args.holder != nullptr && args.holder->IsMapValid();
		for (size_t i = 0; i < parts.size(); ++i)
		{
			const bool sways = windy && parts[i].secondFlag != 0;
			(sways ? swaying : still).push_back(parts[i]);
			// Every part takes a slot even when the channel list runs short: with 3 parts and 2
			// channels the third part gets an empty slot. Slot i of a group's channels therefore
			// still belongs to part i of that group.
			if (channels != nullptr)
				(sways ? swayingChannels : stillChannels).push_back(i < channels->size() ? (*channels)[i] : CObj<CFuncBase<float>>());
		}
	}

	CObjectBase *Make(const nstl::vector<NGScene::SGeometryPart> &parts, const SFBTransform &value, CFuncBase<SFBTransform> *node,
		const NGScene::SAnimatedModel *animated)
	{
		if (args.view == nullptr || parts.empty())
			return nullptr;
		NGScene::SFixedPlacement placement;
		placement.value = value;
		placement.node = node;
		// An empty bound: the view takes the geometry's.
		return args.view->CreateAnimatedObject(parts, placement, NGScene::SObjectBound(), animated, args.options, args.extra);
	}

	CWindAffectedMesh *BuildAnimated(CFuncBase<SFBTransform> *node, const NDb::SModel *model, NAnimation::CSkeletonAnimator *stillAnimator,
		bool withChannels, NAnimation::CSkeletonAnimator *swayingAnimator)
	{
		CWindAffectedMesh *mesh = new CWindAffectedMesh;
		if (!swaying.empty())
		{
			mesh->pTransformer = CreateFollowingWindTransformer(args.holder, args.clock, node, args.windParameter);
			// The animator's input and the object's placement are the same node, so the skeleton
			// and the object move together in the wind.
			if (swayingAnimator != nullptr)
				swayingAnimator->SetInputNode(mesh->pTransformer);
			// A null list tells the view that the caller gave no channels at all, which differs
			// from a list of empty slots.
			const NGScene::SAnimatedModel animated{model, swayingAnimator, withChannels ? &swayingChannels : nullptr};
			mesh->pSwaying = Make(swaying, SFBTransform(), mesh->pTransformer, &animated);
		}
		if (!still.empty())
		{
			if (stillAnimator != nullptr)
				stillAnimator->SetInputNode(node);
			const NGScene::SAnimatedModel animated{model, stillAnimator, withChannels ? &stillChannels : nullptr};
			mesh->pStill = Make(still, SFBTransform(), node, &animated);
		}
		return mesh;
	}

	// Picks the transformer by what the caller has: a world placement wins, then a node, then the
	// fixed placement. The still object uses only fixed and node, so a world placement affects the
	// swaying parts alone.
	CWindAffectedMesh *Build(const SFBTransform &fixed, CFuncBase<SFBTransform> *node, const SFBTransform *world)
	{
		CWindAffectedMesh *mesh = new CWindAffectedMesh;
		if (!swaying.empty())
		{
			if (world != nullptr)
				mesh->pTransformer = new CWindTransformer(args.holder, args.clock, nullptr, *world, args.windParameter, true);
			else if (node != nullptr)
				mesh->pTransformer = CreateFollowingWindTransformer(args.holder, args.clock, node, args.windParameter);
			else
				mesh->pTransformer = CreateWindTransformer(args.holder, args.clock, fixed, args.windParameter);
			mesh->pSwaying = Make(swaying, fixed, mesh->pTransformer, nullptr);
		}
		if (!still.empty())
			mesh->pStill = Make(still, fixed, node, nullptr);
		return mesh;
	}
};

CWindAffectedMesh *CreateWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	const SFBTransform &placement)
{
	return SWindMeshBuilder(args, parts, nullptr).Build(placement, nullptr, nullptr);
}

CWindAffectedMesh *CreatePlacedWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	const SFBTransform &placement, const SFBTransform &worldPlacement)
{
	return SWindMeshBuilder(args, parts, nullptr).Build(placement, nullptr, &worldPlacement);
}

CWindAffectedMesh *CreateFollowingWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	CFuncBase<SFBTransform> *node)
{
	return SWindMeshBuilder(args, parts, nullptr).Build(SFBTransform(), node, nullptr);
}

CWindAffectedMesh *CreateAnimatedWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	CFuncBase<SFBTransform> *node, const NDb::SModel *model, NAnimation::CSkeletonAnimator *stillAnimator,
	nstl::vector<CObj<CFuncBase<float>>> *channels, NAnimation::CSkeletonAnimator *swayingAnimator)
{
	return SWindMeshBuilder(args, parts, channels).BuildAnimated(node, model, stillAnimator, channels != nullptr, swayingAnimator);
}
} // namespace NRender
