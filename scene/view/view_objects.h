#pragma once
// What the game view's object creation takes and gives: the part entries
// of a model, the caller's part info with its detail level, the bound and
// placement arguments of animated objects, and the part info the scene gets.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "scene/render_lists.h"
#include "scene/view/scene_parts.h"

namespace NAnimation
{
class CSkeletonAnimator;
}
namespace NDb
{
struct SModel;
}

namespace NGScene
{
// One drawable piece of a model: its mesh loader, its material, the part of
// the geometry it comes from, whether a skeleton deforms it and the
// geometry's second per-part flag.
struct SGeometryPart
{
	CObj<CPtrFuncBase<CObjectInfo>> mesh;
	CObj<IMaterial> material;
	int32_t partIndex = -1;
	uint8_t skinned = 1;
	uint8_t secondFlag = 0;
};

// The caller's info: part flags, a signed detail level (the view turns it
// into pass bits), the owner and the id.
struct SCreateInfo
{
	uint16_t partFlags = 0;
	int16_t detail = 0;
	CPtr<CObjectBase> owner;
	int32_t id = 0;
};

// The detail bit of a level: bit 0 for -3 or below, else bit level + 3.
uint16_t DetailBit(int32_t detail);
// The scene's part info: the pass bits (solid 0x8000, not optional 0x4000,
// the detail bit), the owner, and the caller's id (low 24 bits) with the
// index in bits 24 to 31 when the id is not 0.
SPartInfo MakePartInfo(const SCreateInfo &info, bool optional, bool solid, int32_t index);

// A bound and the node that moves it (null: it stays). A radius of 0
// without a node asks for the bound of the model's geometry.
struct SObjectBound
{
	SBound bound;
	CFuncBase<SBound> *node = nullptr;
};

// A placement value and the node that moves it (null: the parts stay at the value).
struct SFixedPlacement
{
	SFBTransform value;
	CFuncBase<SFBTransform> *node = nullptr;
};

// The model, its skeleton animator and the transparency channels (one slot per part entry).
struct SAnimatedModel
{
	const NDb::SModel *model = nullptr;
	NAnimation::CSkeletonAnimator *animator = nullptr;
	nstl::vector<CObj<CFuncBase<float>>> *channels = nullptr;
};

// The glow texture record of point glows that name none.
constexpr int32_t DEFAULT_GLOW_TEXTURE = 4282;

// One opacity channel per part entry whose part the geometry names: the
// animation track "<part name>.Transparency" of the animator, turned into
// opacity (other slots stay empty).
void CreateTransparencyChannels(NAnimation::CSkeletonAnimator *animator, const NDb::SModel *model, const nstl::vector<SGeometryPart> &parts,
	nstl::vector<CObj<CFuncBase<float>>> *channels);

// When a model instance's animation starts: the effect's start time plus the
// instance's delay in seconds, as milliseconds truncated toward zero.
int32_t AnimationStartTime(int32_t startTime, float delaySeconds);

// The material variant table: a material name matches a set when it begins
// with the set's name; a set names the material record of variants 0 to 8.
struct SMaterialVariantSet
{
	const char *name;
	int32_t materials[9];
};
// The sets in the order they are tried.
const SMaterialVariantSet *GetMaterialVariantSets(int *count);
// The material record number of a variant for a part name, or 0.
int32_t FindVariantMaterial(const char *partName, int32_t variant);
} // namespace NGScene
