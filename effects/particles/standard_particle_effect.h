#pragma once
// The effect of a particle file played by an animator: the emissions alive
// now (youngest first, each an age in ticks), the emitter's transform, and
// how the quads are sized, anchored, wrapped and lit. Its output walks the
// emissions and hands one camera-facing quad per visible particle to the
// particle output. Rebuilt by its animator, never saved.
#include <cstdint>
#include <vector>

#include "effects/particles/particle_file.h"
#include "effects/particles/particle_filter.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "scene/particle_animators.h"
#include "scene/particles/particle_output.h"

namespace NGScene
{
struct SParticleEmission
{
	float age = 0;
	bool first = false;
};

// What every effect of this library shares: the texture frames its
// particles choose from and the optional filter of positions.
class CTexturedParticleEffect : public CParticleEffect
{
public:
	int32_t reserved = 0;
	nstl::vector<CObj<CVersioningBase>> textures;
	CObj<CObjectBase> filter;

	IParticleFilter *GetFilter() const { return IsValid(filter) ? dynamic_cast<IParticleFilter *>(filter.GetPtr()) : nullptr; }
	// Effects are rebuilt by their animators: nothing is saved.
	int Serialize(IBinSaver &) override { return 0; }
};

class CStandardParticleEffect : public CTexturedParticleEffect
{
	OBJECT_NOCOPY_METHODS(CStandardParticleEffect);

public:
	CVec2 anchor;
	float period = 0;
	float scale = 1;
	uint8_t keepTransforms = 0;
	uint8_t lightOnce = 0;
	// Per particle record: the emitter transform of its first appearance.
	std::vector<SHMatrix> snapshots;
	std::vector<uint8_t> snapshotTaken;
	// -1: not stopped; else particles of the youngest emission born at or
	// after this tick are not shown.
	float stopTick = -1;
	int32_t repeatOverride = -1;
	SHMatrix transform;
	std::vector<SParticleEmission> emissions;
	CPtr<CParticlesLoader> infoNode;
	int32_t infoVersion = 0;
	CVec2 wrap;

	bool IsEmpty() override { return emissions.empty(); }
	void EmitQuads(IParticleOutput *output) override;
};

// The description a loader node holds (built when missing), or null.
CParticleFile *FetchParticleFile(CParticlesLoader *node);
} // namespace NGScene
