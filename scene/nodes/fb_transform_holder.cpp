/*
 * Saves a transform pair as raw bytes and combines pairs into placements: GetDirectedPlacement
 * turns a base and applies a parent, both through MultiplyTransforms.
 */
#include "scene/nodes/fb_transform_holder.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x025A1130, CFBTransform)
DEFINE_REGISTRATION_UNIT(SceneFBTransform)

static_assert(sizeof(SFBTransform) == 128, "a pair is saved as its 128 bytes");

int CFBTransform::Serialize(IBinSaver &saver)
{
	saver.DataChunk(2, &value, sizeof(value), 1);
	return 0;
}

namespace NGScene
{
namespace
{
// The local static is built on first call, so start-up code elsewhere may call this early.
const CObj<CFBTransform> &IdentityHolder()
{
	static const CObj<CFBTransform> identity = new CFBTransform;
	return identity;
}
// Made at start-up, not at the first decal.
[[maybe_unused]] const bool identityMade = IsValid(IdentityHolder());
} // namespace

const SFBTransform &GetObjectTransform(const CObjectBase *object)
{
	// The cast also gives null for a null object, which therefore gets the identity pair.
	if (const CFBTransform *own = dynamic_cast<const CFBTransform *>(object))
		return own->GetValue();
	return IdentityHolder()->GetValue();
}

SFBTransform MultiplyTransforms(const SFBTransform &a, const SFBTransform &b)
{
	SFBTransform result;
	MultiplyMatrix(&result.forward, a.forward, b.forward);
	// The inverse of a product is the product of the inverses in reverse order.
	MultiplyMatrix(&result.backward, b.backward, a.backward);
	return result;
}

SFBTransform GetDirectedPlacement(const SFBTransform &base, int32_t direction, const CFBTransform *parent)
{
	SFBTransform placement = base;
	if (direction >= 1 && direction <= 3)
	{
		// Multiplied on the right, the turn acts first, in the base's own frame.
		SFBTransform turn;
		MakeFBTransformDegrees(&turn, CVec3(0, 0, 0), 90 * direction);
		placement = MultiplyTransforms(base, turn);
	}
	if (parent)
		placement = MultiplyTransforms(parent->GetValue(), placement);
	return placement;
}
} // namespace NGScene
