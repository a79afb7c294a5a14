// The game view's object creation: records turned into scene objects. The
// view asks the caches for the loaders of meshes, textures and particle
// descriptions, builds the nodes that place and move each piece, and asks
// the scene for the parts; what comes back is kept by a render node.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fileio/file_requests.h"
#include "scene/animation/animated_channel.h"
#include "scene/animation/bone_filter.h"
#include "scene/animation/skin_nodes.h"
#include "scene/lights/effect_lights.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particle_animators.h"
#include "scene/records/effect_records.h"
#include "scene/view/geometry_combiners.h"
#include "scene/records/light_records.h"
#include "scene/records/model_records.h"
#include "scene/sky/animator_textures.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"
#include "scene/view/mem_geometry.h"
#include "scene/view/model_mesh_loader.h"

namespace NGScene
{
namespace
{
// The box rain and wide particle systems are culled by.
SBound MakeWideBound()
{
	// The box spans 0 to 1000 in x and y and 0 to 50 in z. The radius is taken from the half size,
	// about 707.5, so the sphere reaches the corners of the box.
	SBound bound;
	bound.centre = CVec3(500, 500, 25);
	bound.halfSize = CVec3(500, 500, 25);
	bound.radius = Length(bound.halfSize);
	return bound;
}

// Pass bits of a particle object made by the view.
uint32_t ParticleFlags(const SCreateInfo &info, bool solid, bool optional)
{
	// The pass bits go in the upper half of the word and the caller's part flags are or-ed in
	// below. A solid, non-optional object at detail 0 gives 0x8 | 0x8000 | 0x4000 = 0xC008, so the
	// word starts as 0xC0080000.
	uint32_t pass = DetailBit(info.detail);
	if (solid)
		pass |= 0x8000;
	if (!optional)
		pass |= 0x4000;
	return (pass << 16) | info.partFlags;
}

CCVec3 *ConstantVec3(const CVec3 &value) { return new CCVec3(value); }
} // namespace

// Fills channels in step with parts, so that channel i belongs to part i. A part whose index has
// no name in the geometry keeps an empty entry instead of being left out, because leaving it out
// would shift the channels after it.
void CreateTransparencyChannels(NAnimation::CSkeletonAnimator *animator, const NDb::SModel *model, const nstl::vector<SGeometryPart> &parts,
	nstl::vector<CObj<CFuncBase<float>>> *channels)
{
	// Clearing before the resize drops channels from an earlier use of the same vector. The early
	// return below then leaves one empty entry per part.
	channels->clear();
	channels->resize(parts.size());
	const NDb::SGeometry *geometry = model ? model->Geometry.GetPtr() : nullptr;
	if (!geometry || !animator)
		return;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		const int32_t part = parts[i].partIndex;
		if (part < 0 || part >= static_cast<int32_t>(geometry->PartNames.size()))
			continue;
		const nstl::string track = geometry->PartNames[static_cast<size_t>(part)] + ".Transparency";
		(*channels)[i] = new NAnimation::COpacityChannel(animator, track, 0);
	}
}

// Turns the delay into milliseconds, cut toward zero, and adds it to the start: a start of 5000
// with a delay of 1.5 seconds gives 6500. A negative delay moves the start earlier.
int32_t AnimationStartTime(int32_t startTime, float delaySeconds)
{
	return startTime + static_cast<int32_t>(std::trunc(1000.0 * double(delaySeconds)));
}

// Details of -3 and below share bit 0; above that each step moves one bit up, so -2 gives 2, 0
// gives 8 and 10 gives 0x2000. Up to 10 the bit stays clear of 0x4000 and 0x8000, which the
// callers add for their own use.
uint16_t DetailBit(int32_t detail) { return detail <= -3 ? 1 : static_cast<uint16_t>(1u << (detail + 3)); }

// Builds the same flag word as ParticleFlags, and adds the owner and an id that tells the parts of
// one object apart.
SPartInfo MakePartInfo(const SCreateInfo &info, bool optional, bool solid, int32_t index)
{
	uint32_t pass = DetailBit(info.detail);
	if (solid)
		pass |= 0x8000;
	if (!optional)
		pass |= 0x4000;
	SPartInfo out;
	out.flags = (pass << 16) | info.partFlags;
	out.owner = info.owner;
	// The low 24 bits keep the object's id and the top 8 take the part index: id 5 with index 2
	// becomes 0x02000005. An id of 0 stays 0 for every part, whatever its index. The index is cut
	// to 8 bits, so part 256 gets the same id as part 0.
	out.id = info.id == 0 ? 0 : static_cast<int32_t>((uint32_t(info.id) & 0x00FFFFFFu) | ((uint32_t(index) & 0xFFu) << 24));
	return out;
}

const SMaterialVariantSet *GetMaterialVariantSets(int *count)
{
	// The hero flags of every faction share one prefix; the plain flags come after.
	static const SMaterialVariantSet sets[] = {
		{"Flag_Hero_", {8863, 8861, 8856, 8857, 8858, 8859, 8860, 8862, 8864}},
		{"Flag", {7892, 7890, 7885, 7886, 7887, 7888, 7889, 7891, 7893}},
	};
	*count = 2;
	// The table is static, so the pointer stays good after the call and must not be freed by the
	// caller.
	return sets;
}

// Picks the replacement material for a part by the start of its name, with case taken into
// account. Returns 0 when nothing replaces the model's own material, which is how
// CreateGeometryParts reads it.
int32_t FindVariantMaterial(const char *partName, int32_t variant)
{
	// Each set holds nine materials, so the valid variants are 0 to 8; anything else means no
	// replacement.
	if (variant < 0 || variant >= 9 || !partName)
		return 0;
	int count = 0;
	const SMaterialVariantSet *sets = GetMaterialVariantSets(&count);
	// The first matching prefix wins, so the order of the table matters: a name starting with
	// "Flag_Hero_" also starts with "Flag". With variant 2 such a name gives 8856, while another
	// name starting with "Flag" gives 7885.
	for (int i = 0; i < count; ++i)
		if (std::strncmp(partName, sets[i].name, std::strlen(sets[i].name)) == 0)
			return sets[i].materials[variant];
	return 0;
}

// Turns a model into a flat list of mesh and material pairs. Geometry without piece counts gives
// at most one entry per part; otherwise each piece gets its own entry, and several entries can
// carry the same partIndex. The list is left empty when there is no model, no geometry or no
// geometry file.
void CGameView::CreateGeometryParts(const NDb::SModel *model, nstl::vector<SGeometryPart> *parts, int32_t skinnedDefault, int32_t variant)
{
	parts->clear();
	if (!model)
		return;
	const NDb::SGeometry *geometry = model->Geometry.GetPtr();
	if (!geometry || !IsFileAvailable(GEOMETRIES_FOLDER, geometry->GetRecordNumber()))
		return;
	const NDb::SSkeleton *skeleton = model->Skeleton.GetPtr();
	const int32_t materialCount = static_cast<int32_t>(model->Materials.size());
	// A piece of -1 asks for the part as a whole. The skeleton is part of the key, so the same
	// geometry used with and without a skeleton gives two different keys.
	auto meshOf = [&](int32_t part, int32_t piece) {
		SPartAndSkeletonKey key;
		key.geometry = geometry->GetRecordNumber();
		key.part = part;
		key.piece = piece;
		key.skeleton = skeleton ? skeleton->GetRecordNumber() : -1;
		key.model = skeleton ? 0 : -1;
		return GetModelMeshShare().Get(key);
	};
	// The geometry's own per-part flag decides whether a part is skinned; skinnedDefault counts
	// just for parts beyond the end of that array.
	auto setFlags = [&](SGeometryPart *entry, int32_t part) {
		entry->partIndex = part;
		if (part < static_cast<int32_t>(geometry->SkinnedParts.size()))
			entry->skinned = geometry->SkinnedParts[static_cast<size_t>(part)] != 0 ? 1 : 0;
		else
			entry->skinned = static_cast<uint8_t>(skinnedDefault != 0 ? 1 : 0);
		if (part < static_cast<int32_t>(geometry->Values19.size()))
			entry->secondFlag = geometry->Values19[static_cast<size_t>(part)] != 0 ? 1 : 0;
	};
	// In this layout setFlags is not used: skinned comes from skinnedDefault alone, and partIndex
	// keeps its initial value.
	if (geometry->PiecesPerPart.empty())
	{
		for (int32_t p = 0; p < geometry->PartCount; ++p)
		{
			if (materialCount == 0)
				continue;
			// Parts beyond the material list share its last material: with 5 parts and 2
			// materials, part 0 takes material 0 and parts 1 to 4 take material 1. The empty list
			// is skipped above, since the index would otherwise be -1.
			const NDb::SMaterial *record = model->Materials[static_cast<size_t>(std::min(p, materialCount - 1))].GetPtr();
			if (!record)
				continue;
			SGeometryPart entry;
			entry.mesh = meshOf(p, -1);
			entry.material = GetMaterial(record);
			entry.skinned = static_cast<uint8_t>(skinnedDefault != 0 ? 1 : 0);
			parts->push_back(entry);
		}
		return;
	}
	// Counts materials over the pieces of all parts, not per part. With piece counts of 2, 0 and
	// 1, part 0 takes materials 0 and 1, part 1 takes none and part 2 takes material 2.
	int32_t m = 0;
	for (int32_t p = 0; p < geometry->PartCount; ++p)
	{
		const int32_t pieces = p < static_cast<int32_t>(geometry->PiecesPerPart.size()) ? geometry->PiecesPerPart[static_cast<size_t>(p)] : 0;
		if (pieces <= 0)
		{
			// A part without pieces is still shown, as a whole and in the red material. It uses up
			// no entry of the material list, so m stays put.
			SGeometryPart entry;
			entry.mesh = meshOf(p, -1);
			entry.material = materials.GetRedMaterial();
			setFlags(&entry, p);
			parts->push_back(entry);
			continue;
		}
		for (int32_t k = 0; k < pieces; ++k)
		{
			SGeometryPart entry;
			entry.mesh = meshOf(p, k);
			if (m < materialCount)
			{
				const NDb::SMaterial *record = nullptr;
				if (p < static_cast<int32_t>(geometry->PartNames.size()))
					if (const int32_t number = FindVariantMaterial(geometry->PartNames[static_cast<size_t>(p)].c_str(), variant))
						record = NDb::Get<NDb::SMaterial>(number);
				// Reached with no variant for this name or when the variant's record is not found;
				// the model's own material then serves.
				if (!record)
					record = model->Materials[static_cast<size_t>(m)].GetPtr();
				if (record)
					entry.material = GetMaterial(record);
				// The count moves on even when a variant replaced the material or the record was
				// null; otherwise the later pieces would take the wrong materials.
				++m;
			}
			// Covers both a material list that has run out and a null material, so the piece is
			// not skipped later by CreateAnimatedObject for want of a material.
			if (!entry.material)
				entry.material = materials.GetRedMaterial();
			setFlags(&entry, p);
			parts->push_back(entry);
		}
	}
}

// Wraps an object for fading and records the wrapper in faders. Callers must go on with the
// returned object, which is the one passed in when no wrapper was made.
CObjectBase *CGameView::MakeFaded(CObjectBase *object, CObjectBase *fader, CObjectBase *channels)
{
	// Without the faders' library linked objects are not faded.
	TFaderCreator creator = GetObjectCreators().fader;
	CObjectBase *faded = creator ? creator(object, fader, channels) : nullptr;
	if (!faded)
		return object;
	faders.push_back(faded);
	return faded;
}

// Makes one scene part per usable entry and gathers them in a render node. The result is that
// node, or its faded wrapper if there is a fader or a set of transparency channels, and null for
// an empty part list.
CObjectBase *CGameView::CreateAnimatedObject(const nstl::vector<SGeometryPart> &parts, const SFixedPlacement &placement, const SObjectBound &bound,
	const SAnimatedModel *animated, const SCreateInfo &info, CObjectBase *fader)
{
	if (parts.empty())
		return nullptr;
	const NDb::SModel *model = animated ? animated->model : nullptr;
	NAnimation::CSkeletonAnimator *animator = animated ? animated->animator : nullptr;
	SBound fixedBound = bound.bound;
	CObj<CFuncBase<SBound>> boundNode = bound.node;
	// The geometry's box is used when the caller gave neither a bound node nor a radius. Its size
	// is the full extent, so it is halved: a size of (2, 4, 4) gives a half size of (1, 2, 2) and
	// a radius of 3.
	if (!boundNode && fixedBound.radius == 0 && model && animator && model->Geometry)
	{
		const NDb::SGeometry &geometry = *model->Geometry.GetPtr();
		fixedBound.centre = geometry.Center;
		fixedBound.halfSize = geometry.Size * 0.5f;
		fixedBound.radius = Length(fixedBound.halfSize);
		boundNode = new CAnimatedBound(fixedBound, animator);
	}
	CObj<CBind> bind;
	CObj<CMMXAnimationMatrices> matrices;
	// Without an animator and a skeleton both stay null, and skinned entries are then made from
	// the placement like rigid ones.
	if (animator && model && model->Skeleton)
	{
		bind = new CBind(animator, model->Skeleton->GetRecordNumber(), 0);
		matrices = new CMMXAnimationMatrices(bind);
	}
	CRenderNode *node = new CRenderNode;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		const SGeometryPart &entry = parts[i];
		if (!entry.mesh || !entry.material)
			continue;
		// The id uses the position in the list, so a skipped entry does not change the ids of
		// those after it.
		const SPartInfo partInfo = MakePartInfo(info, false, true, static_cast<int32_t>(i));
		CObjectBase *part = nullptr;
		// Skinned entries take their position from the bone matrices and do not use the placement.
		// The others follow the placement node if there is one, and otherwise stay at the fixed
		// value.
		if (entry.skinned && matrices)
		{
			if (boundNode)
				part = scene->CreateAnimatedPart(entry.mesh, entry.material, bind, matrices, boundNode, partInfo);
			else
				part = scene->CreateStaticAnimatedPart(entry.mesh, entry.material, bind, matrices, fixedBound, partInfo);
		}
		else if (placement.node)
			part = scene->CreateDynamicPart(entry.mesh, entry.material, placement.node, partInfo);
		else
			part = scene->CreateSimplePart(entry.mesh, entry.material, placement.value, partInfo);
		node->Add(part);
	}
	frameNodes.push_back(node);
	const bool hasChannels = animated && animated->channels;
	if (fader || hasChannels)
	{
		CObjectSet<CFuncBase<float>> *channelSet = nullptr;
		if (hasChannels)
		{
			channelSet = new CObjectSet<CFuncBase<float>>;
			for (const auto &channel : *animated->channels)
				channelSet->Add(channel.GetPtr());
		}
		// Holds the new set across the call, so that it is released here if no fader takes it.
		CObj<CObjectBase> keep = channelSet;
		return MakeFaded(node, fader, channelSet);
	}
	return node;
}

// All parts share one transform and one bound, and the skinned flag is not looked at. Unlike
// CreateAnimatedObject, an empty list gives an empty node, not null.
CRenderNode *CGameView::CreateDynamicObject(const nstl::vector<SGeometryPart> &parts, CFuncBase<SFBTransform> *transform, CFuncBase<SBound> *bound,
	const SCreateInfo &info)
{
	CRenderNode *node = new CRenderNode;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		const SGeometryPart &entry = parts[i];
		if (!entry.mesh || !entry.material)
			continue;
		node->Add(scene->CreateDynamicGeometryPart(entry.mesh, transform, entry.material, bound, MakePartInfo(info, false, true, static_cast<int32_t>(i))));
	}
	frameNodes.push_back(node);
	return node;
}

// Builds the node that places one instance of an effect, under either a bone or the parent. Null
// tells the caller to skip the instance.
CFuncBase<SFBTransform> *CGameView::MakeInstancePlacement(CFuncBase<SFBTransform> *parent, CObjectBase *boneSource,
	const NAnimation::SSkeletonKey &boneFilter, int32_t bone, const CVec3 &position, const CQuat &rotation, float scale, bool parentRequired)
{
	CObj<CFuncBase<SFBTransform>> base = parent;
	// Bone 0 means that the instance hangs on no bone. Bone 3 looks up the name "Effect3", and the
	// bone's node then replaces the parent altogether.
	if (boneSource && bone != 0)
	{
		NAnimation::IGetBone *bones = dynamic_cast<NAnimation::IGetBone *>(boneSource);
		auto *pose = dynamic_cast<CFuncBase<NAnimation::SGrannySkeletonPose> *>(boneSource);
		// Both interfaces are needed, one to find the bone by name and the other to supply the
		// pose it is read from.
		if (!bones || !pose)
			return nullptr;
		char name[32];
		std::snprintf(name, sizeof(name), "Effect%d", bone);
		base = new NAnimation::CAddBoneFilter(pose, boneFilter, bones->FindBone(name));
	}
	else if (parentRequired && !IsValid(parent))
		return nullptr;
	SFBTransform local;
	MakeFBTransformQuat(&local, CVec3(scale, scale, scale), position, rotation);
	return new CMSRNode(base, new CCFBTransform(local));
}

// Shared by CreatePlacedObject and CreateObject: turns each particle, light and model instance of
// the effect into a member of one render node. Instances with missing records or no placement are
// skipped, so the node can come back empty; null is returned when the effect lists no instances at
// all.
CObjectBase *CGameView::RunObjectRoad(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *placement,
	const SCreateInfo &info, CObjectBase *fader, CObjectBase *boneSource, const NAnimation::SSkeletonKey &boneFilter, CObjectBase *particleFilter,
	bool moving)
{
	if (!effect || (effect->ParticleInstances.empty() && effect->LightInstances.empty() && effect->ModelInstances.empty()))
		return nullptr;
	// Keeps the placement alive while the instances are built, even if the caller holds no
	// reference of its own.
	CObj<CFuncBase<SFBTransform>> keepPlacement = placement;
	CRenderNode *node = new CRenderNode;
	// Particle instances: an animator over the particle description, placed by the instance.
	for (const auto &ref : effect->ParticleInstances)
	{
		const NDb::SParticleInstance *instance = ref.GetPtr();
		if (!instance || !instance->Particle)
			continue;
		const NDb::SParticle *particle = instance->Particle.GetPtr();
		CObj<CFuncBase<SFBTransform>> place =
			MakeInstancePlacement(placement, boneSource, boneFilter, instance->Bone, instance->Position, instance->Rotation, instance->Scale, true);
		if (!place)
			continue;
		SParticlesRequest request;
		request.bound = particle->Value3A != 0 ? MakeWideBound() : particle->Bound;
		SRecordRef instanceRef;
		instanceRef.classId = static_cast<int32_t>(NDb::SParticleInstance::typeID);
		instanceRef.number = instance->GetRecordNumber();
		// MakeInstancePlacement returns a CMSRNode whenever it returns anything, so this cast
		// succeeds.
		CParticleAnimator *animator = new CParticleAnimator(instanceRef, startTime, particleFilter, time, GetParticlesLoader(particle->GetRecordNumber()),
			dynamic_cast<CMSRNode *>(place.GetPtr()), instance->Flag31, particle->Flag5);
		CObj<CParticleAnimator> keepAnimator = animator;
		SetAnimatorTextures(animator, *instance);
		// The kind is 0 or 2 by the instance, plus 4 for moving objects or when Value26 is set,
		// which gives 0, 2, 4 or 6. CreateRain writes the last two directly.
		request.kind = instance->Value20 == 1 ? 2 : 0;
		if (instance->Value26 != 0 || moving)
			request.kind += 4;
		request.animator = animator;
		request.placement = place;
		request.flags = ParticleFlags(info, instance->Flag17 != 0, instance->Flag23 != 0);
		CObjectBase *particles = scene->CreateParticles(request);
		if (particles && fader)
			particles = MakeFaded(particles, fader, nullptr);
		// A refused particle object stays a null member.
		node->Add(particles);
	}
	// Light instances: an animated point light each, placed by the instance;
	// the render node holds it, so the light goes with the object.
	for (const auto &ref : effect->LightInstances)
	{
		const NDb::SLightInstance *instance = ref.GetPtr();
		if (!instance || !instance->AnimLight)
			continue;
		// Unlike particles, lights and models are still made when the parent placement is missing.
		CObj<CFuncBase<SFBTransform>> place =
			MakeInstancePlacement(placement, boneSource, boneFilter, instance->Bone, instance->Position, instance->Rotation, instance->Scale, false);
		if (!place)
			continue;
		const SEffectLight light = CreateInstanceLight(instance, time, place, static_cast<uint32_t>(startTime));
		node->Add(scene->AddAnimatedLight(light.light));
	}
	// Model instances: animated by their skeleton, or placed as they are.
	for (const auto &ref : effect->ModelInstances)
	{
		const NDb::SModelInstance *instance = ref.GetPtr();
		if (!instance || !instance->Model || !instance->Animation)
			continue;
		CObj<CFuncBase<SFBTransform>> place =
			MakeInstancePlacement(placement, boneSource, boneFilter, instance->Bone, instance->Position, instance->Rotation, instance->Scale, false);
		if (!place)
			continue;
		const NDb::SModel *model = instance->Model.GetPtr();
		// Copies just the flags and the detail; the owner and id of the whole object are not
		// passed on to the parts of its models.
		SCreateInfo sub;
		sub.partFlags = info.partFlags;
		sub.detail = info.detail;
		nstl::vector<SGeometryPart> parts;
		CObjectBase *made = nullptr;
		if (model->Skeleton)
		{
			CreateGeometryParts(model, &parts, 1, 0);
			CObj<NAnimation::CSkeletonAnimator> animator =
				NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, time);
			const int32_t start = AnimationStartTime(startTime, instance->Delay);
			const int index = animator->PlayAnimation(static_cast<uint32_t>(start), NAnimation::SAnimationKey{instance->Animation->GetRecordNumber(), 0}, false, 1.0f, 1.0f, -1);
			// The loop count is set on the index PlayAnimation returned, so the animation has to
			// be started first.
			animator->SetLoopCount(index, static_cast<int32_t>(instance->Value2));
			// The placement enters through the animator, which is why the fixed placement handed
			// to CreateAnimatedObject below is empty.
			animator->SetInputNode(place);
			nstl::vector<CObj<CFuncBase<float>>> channels;
			CreateTransparencyChannels(animator, model, parts, &channels);
			SAnimatedModel animated;
			animated.model = model;
			animated.animator = animator;
			// This points at a local list. CreateAnimatedObject reads it before it returns, so the
			// list need not live longer.
			animated.channels = &channels;
			made = CreateAnimatedObject(parts, SFixedPlacement(), SObjectBound(), &animated, sub, fader);
		}
		else
		{
			CreateGeometryParts(model, &parts, 0, 0);
			SFixedPlacement fixed;
			fixed.node = place;
			made = CreateAnimatedObject(parts, fixed, SObjectBound(), nullptr, sub, fader);
		}
		// A model that yields no parts gives null, which is added like a refused particle object.
		node->Add(made);
	}
	frameNodes.push_back(node);
	return node;
}

CObjectBase *CGameView::CreatePlacedObject(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time, const SFBTransform &placement,
	const SCreateInfo &info, CObjectBase *fader, CObjectBase *particleFilter)
{
	CObj<CFuncBase<SFBTransform>> fixed = new CCFBTransform(placement);
	// The placement is wrapped in a constant node and moving is false, so particles get the extra
	// 4 in their kind just when their instance asks for it.
	return RunObjectRoad(effect, startTime, time, fixed, info, fader, nullptr, NAnimation::SSkeletonKey(), particleFilter, false);
}

CObjectBase *CGameView::CreateObject(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *placement,
	const SCreateInfo &info, CObjectBase *fader, CObjectBase *boneSource, const NAnimation::SSkeletonKey &boneFilter, CObjectBase *particleFilter)
{
	// The placement is a node that may change, so all particles are made as moving ones.
	return RunObjectRoad(effect, startTime, time, placement, info, fader, boneSource, boneFilter, particleFilter, true);
}

// Rain runs on the time and the camera position, not on a start time. The instance supplies
// textures and flags; its particle record must exist, but is not read further.
CObjectBase *CGameView::CreateRain(const NDb::SParticleInstance *instance, CFuncBase<uint32_t> *time, CObjectBase *animatorArgument, const SCreateInfo &info)
{
	if (!instance || !instance->Particle)
		return nullptr;
	CCVec4 *camera = dynamic_cast<CCVec4 *>(scene->GetCameraPositionNode());
	CRainAnimator *animator = new CRainAnimator(time, camera, animatorArgument);
	CObj<CRainAnimator> keep = animator;
	SetAnimatorTextures(animator, *instance);
	SParticlesRequest request;
	request.animator = animator;
	request.placement = fixedPlacement;
	request.bound = MakeWideBound();
	request.flags = ParticleFlags(info, instance->Flag17 != 0, instance->Flag23 != 0);
	request.kind = instance->Value20 == 1 ? 6 : 4;
	return scene->CreateParticles(request);
}

CPolyline *CGameView::CreatePolyline(const nstl::vector<CVec3> &points, const std::vector<int16_t> &indices, const CVec4 &colour, uint8_t depthTest)
{
	CObj<CMemGeometry> geometry = new CMemGeometry(points);
	return scene->CreatePolyline(geometry, indices, colour, depthTest);
}

// Collects the model's meshes for loading ahead of use. The group is also listed in
// precacheGroups, where DropReadyPrecacheGroups steps it until it is ready.
CRenderNode *CGameView::CreatePrecacheGroup(const NDb::SModel *model)
{
	nstl::vector<SGeometryPart> parts;
	CreateGeometryParts(model, &parts, 0, 0);
	CRenderNode *node = new CRenderNode;
	for (const SGeometryPart &entry : parts)
		if (entry.mesh)
			node->Add(new CResourcePrecache<CPtrFuncBase<CObjectInfo>>(entry.mesh));
	precacheGroups.push_back(node);
	return node;
}

void CGameView::DropReadyPrecacheGroups()
{
	for (size_t i = 0; i < precacheGroups.size();)
	{
		CRenderNode *group = precacheGroups[i].GetPtr();
		// Groups that are gone or hold nothing have no work left, so they are dropped at once.
		bool ready = !IsValid(group) || group->GetCount() == 0;
		if (!ready)
		{
			ready = true;
			// Stops at the first member that is not ready: if the second of three is not, the
			// third is not stepped in this call. The next call starts again from the first member.
			// Members without the precache interface count as ready.
			for (int m = 0; m < group->GetCount() && ready; ++m)
				if (IPrecache *precache = dynamic_cast<IPrecache *>(group->Get(m)))
					ready = precache->Step();
		}
		// After an erase the next group moves into slot i, so the index must not advance.
		if (ready)
			precacheGroups.erase(precacheGroups.begin() + static_cast<long>(i));
		else
			++i;
	}
}

CObjectBase *CGameView::CreatePointGlow(CFuncBase<CVec3> *position, CFuncBase<uint32_t> *time, int32_t detail, float size, const NDb::STexture *texture,
	float valueA, float valueB)
{
	// Written as a negated test so that a size that is not a number is refused too.
	if (!(size > 0) || !time)
		return nullptr;
	// Glows come with the particle effects' library.
	TGlowAnimatorCreator creator = GetObjectCreators().pointGlow;
	if (!creator)
		return nullptr;
	SGlowRequest glow;
	glow.scene = scene;
	glow.position = position;
	glow.time = time;
	CObj<CFileTexture> textureNode =
		texture ? GetTextureLoader(texture, TEXTURE_KEY_SECOND_PAGE) : GetTextureLoader(STextureKey{DEFAULT_GLOW_TEXTURE, TEXTURE_KEY_SECOND_PAGE});
	glow.texture = textureNode;
	glow.size = CVec2(size, size);
	glow.valueA = valueA;
	glow.valueB = valueB;
	CObj<CPtrFuncBase<CParticleEffect>> animator = creator(glow);
	SParticlesRequest request;
	request.animator = animator;
	// The glow follows its position node through this placement, so the bound below needs a size
	// but no position.
	CObj<CMNode> placement = new CMNode(fixedPlacement, position);
	request.placement = placement;
	request.bound.radius = size;
	request.bound.halfSize = CVec3(size, size, size);
	// No part flags are taken, so the lower half stays zero; detail 0 gives 0x4008 in the upper
	// half, 0x40080000 in all.
	request.flags = uint32_t(0x4000u | DetailBit(static_cast<int16_t>(detail & 0xFFFF))) << 16;
	request.kind = 4;
	return scene->CreateParticles(request);
}

CObjectBase *CGameView::CreateSprite(CFuncBase<CVec3> *position, CFuncBase<CVec3> *axis, const CVec2 *size, const NDb::STexture *texture, int32_t detail)
{
	if (!size || !texture)
		return nullptr;
	// The diagonal serves as the bounding radius, so a size of (3, 4) gives 5. A size close to
	// zero is refused, as nothing could be seen of it.
	const float s = std::sqrt(size->x * size->x + size->y * size->y);
	if (s < 1e-12f)
		return nullptr;
	TGlowAnimatorCreator creator = GetObjectCreators().sprite;
	if (!creator)
		return nullptr;
	SGlowRequest sprite;
	sprite.scene = scene;
	sprite.position = position;
	sprite.axis = axis;
	CObj<CFileTexture> textureNode = GetTextureLoader(texture, TEXTURE_KEY_SECOND_PAGE);
	sprite.texture = textureNode;
	sprite.size = *size;
	CObj<CPtrFuncBase<CParticleEffect>> animator = creator(sprite);
	SParticlesRequest request;
	request.animator = animator;
	CObj<CMNode> placement = new CMNode(fixedPlacement, position);
	request.placement = placement;
	request.bound.radius = s;
	request.bound.halfSize = CVec3(s, s, s);
	request.flags = uint32_t(0x4000u | DetailBit(static_cast<int16_t>(detail & 0xFFFF))) << 16;
	request.kind = 4;
	return scene->CreateParticles(request);
}

// Makes a binder for each part of the objects and returns them in a new node. Parts for which the
// scene gives no binder are left out. The node is not added to frameNodes, so the caller has to
// hold it.
CRenderNode *CGameView::ApplyPostProcess(const nstl::vector<CObj<CObjectBase>> &objects, IPostProcess *postProcess)
{
	nstl::vector<CPtr<CObjectBase>> parts;
	CollectRenderNodeParts(objects, &parts);
	CRenderNode *node = new CRenderNode;
	for (const auto &part : parts)
		if (CObjectBase *binder = scene->CreatePostProcess(part.GetPtr(), postProcess))
			node->Add(binder);
	return node;
}

CObjectBase *CGameView::AddLight(const CVec3 &position, const CVec4 &values, const NDb::STexture *texture, float last)
{
	// The scene takes these inputs and lets them go; no light is made.
	CObj<CCVec3> positionNode = ConstantVec3(position);
	CObj<CFileTexture> textureNode = texture ? GetTextureLoader(texture) : nullptr;
	(void)values;
	(void)last;
	return nullptr;
}

void CGameView::SetLightAnimator(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time)
{
	// An effect without lights clears the scene's light animator, so passing null is the way to
	// switch it off.
	if (!effect || effect->LightInstances.empty())
	{
		scene->SetLightAnimator(nullptr);
		return;
	}
	// Just the first light instance counts. If it lacks its record or its animated light, the
	// scene keeps the animator it has.
	const NDb::SLightInstance *instance = effect->LightInstances[0].GetPtr();
	if (!instance || !instance->AnimLight)
		return;
	SFBTransform local;
	MakeFBTransformQuat(&local, CVec3(instance->Scale, instance->Scale, instance->Scale), instance->Position, instance->Rotation);
	CObj<CCFBTransform> placement = new CCFBTransform(local);
	// The scene receives the animator alone; the light made with it is not added here, unlike in
	// RunObjectRoad.
	scene->SetLightAnimator(CreateInstanceLight(instance, time, placement, static_cast<uint32_t>(startTime)).animator);
}

// Appends to parts without clearing it. Render nodes are opened one level deep, so a node inside a
// node is added as it stands, and so is any object that is not a valid render node, null included.
void CollectRenderNodeParts(const nstl::vector<CObj<CObjectBase>> &objects, nstl::vector<CPtr<CObjectBase>> *parts)
{
	for (const auto &object : objects)
	{
		CRenderNode *node = dynamic_cast<CRenderNode *>(object.GetPtr());
		if (node && IsValid(node))
		{
			for (int i = 0; i < node->GetCount(); ++i)
				parts->push_back(node->Get(i));
		}
		else
			parts->push_back(object.GetPtr());
	}
}
} // namespace NGScene
