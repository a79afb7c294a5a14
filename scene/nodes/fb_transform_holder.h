#pragma once
// A saved holder of one transform pair, which decal geometry keeps for the
// objects it is laid on, and the pair arithmetic the decal code builds
// placements with.
#include <cstdint>

#include "misc/matrix.h"
#include "misc/object_base.h"

class CFBTransform : public CObjectBase
{
	OBJECT_BASIC_METHODS(CFBTransform);

public:
	CFBTransform() = default;
	explicit CFBTransform(const SFBTransform &value) : value(value) {}
	const SFBTransform &GetValue() const { return value; }
	// Chunk 2 the 128 bytes of the pair.
	int Serialize(IBinSaver &saver) override;

private:
	SFBTransform value;
};

namespace NGScene
{
// The object's own pair when it is a CFBTransform, else the identity pair
// of the one global holder made at start-up.
const SFBTransform &GetObjectTransform(const CObjectBase *object);
// forward = a.forward x b.forward, backward = b.backward x a.backward.
SFBTransform MultiplyTransforms(const SFBTransform &a, const SFBTransform &b);
// The base placement turned about its vertical axis by 90 x direction
// degrees (direction 1 to 3; 0 and 4 keep it), then placed under the
// parent's pair (parent x placement) when a parent is given. Other
// directions keep the base as well.
SFBTransform GetDirectedPlacement(const SFBTransform &base, int32_t direction, const CFBTransform *parent);
} // namespace NGScene
