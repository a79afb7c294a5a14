#pragma once
// The saved side of the scene's particle systems: the two animators (value
// nodes whose value is the particle effect they own) and the loader of
// particle descriptions. What they hold, when they ask to be recalculated
// and how they are saved lives here; building and advancing the effects
// themselves, and reading the "Effects" description files, come with the
// particle effects library, which installs its makers below when linked.
// Without them an animator's value stays empty and a description is never
// built.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/resource_loaders.h"

namespace NGScene
{
class IParticleOutput;

// The effect object an animator owns (made by the particle effects). Its
// first field is 0 while it runs and non-zero once it has finished; a
// particle set whose effect finished leaves the scene.
class CParticleEffect : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CParticleEffect);

public:
	uint8_t finished = 0;

	// Whether there is nothing to draw now.
	virtual bool IsEmpty() { return true; }
	// Hands the quads to draw now to the output.
	virtual void EmitQuads(IParticleOutput *output) { (void)output; }
};

// A particle description read from an "Effects" file.
class CParticlesInfo : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CParticlesInfo);
};

class CFileRequest;
class CParticleAnimator;
class CRainAnimator;

// What the particle effects library installs: the reader of a description
// file (null for a damaged one, said on the console) and the recalculation
// of each kind of animator.
struct SParticleEffectMakers
{
	CParticlesInfo *(*readDescription)(CFileRequest *request) = nullptr;
	void (*recalcParticles)(CParticleAnimator *animator) = nullptr;
	void (*recalcRain)(CRainAnimator *animator) = nullptr;
};
SParticleEffectMakers &GetParticleEffectMakers();

// A reference to a record: its class id and record number (0 for none).
struct SRecordRef
{
	int32_t classId = 0;
	int32_t number = 0;
	int Serialize(IBinSaver &saver)
	{
		saver.DataChunk(1, &classId, 4, 1);
		saver.DataChunk(2, &number, 4, 1);
		return 0;
	}
};

// The particle descriptions of cache 109, keyed by record number; lazy.
class CParticlesLoader : public CLazyResourceLoader<int32_t, CParticlesInfo>
{
	OBJECT_NOCOPY_METHODS(CParticlesLoader);

protected:
	CFileRequest *CreateRequest() override { return CreateFileRequest("Effects", key); }
	void CreateFromRequest(CFileRequest *request) override;
};

// The shared loaders of particle descriptions, by particle record number.
using TParticlesShare = CResourceShare<int32_t, CParticlesLoader>;
TParticlesShare &GetParticlesShare();
CParticlesLoader *GetParticlesLoader(int32_t record);

// The animator of one particle instance placed in the world.
class CParticleAnimator : public CPtrFuncBase<CParticleEffect>
{
	OBJECT_NOCOPY_METHODS(CParticleAnimator);

public:
	CParticleAnimator() = default;
	CParticleAnimator(const SRecordRef &instance, int32_t startTime, CObjectBase *companion, CVersioningBase *time, CParticlesLoader *particles,
		CMSRNode *transform, uint8_t byte1, uint8_t byte2);
	// Shares every referenced object; the seen versions start again at 0.
	CObjectBase *Clone() const override;
	// Time, transform and description are refreshed every time; true when any changed.
	bool NeedUpdate() override;
	int Serialize(IBinSaver &saver) override;

	// The installed maker's, when there is one.
	void Recalc() override;

	int32_t GetStartTime() const { return startTime; }
	const SRecordRef &GetInstance() const { return instance; }
	nstl::vector<CObj<CVersioningBase>> &GetTextures() { return textures; }
	CVersioningBase *GetTimeNode() const { return time.GetPtr(); }
	CMSRNode *GetTransformNode() const { return transform.GetPtr(); }
	CParticlesLoader *GetParticlesNode() const { return particles.GetPtr(); }
	// The filter of particle positions (may be null).
	CObjectBase *GetCompanion() const { return companion.GetPtr(); }
	uint8_t GetKeepTransforms() const { return bytes[0]; }
	uint8_t GetPerParticleLighting() const { return bytes[1]; }
	// The effect as it is, without making one.
	CParticleEffect *PeekEffect() const { return pValue.GetPtr(); }
	void SetEffect(CParticleEffect *effect) { pValue = effect; }

private:
	int32_t startTime = 0;
	SRecordRef instance;
	CObj<CVersioningBase> time;
	int32_t timeVersion = 0;
	CObj<CMSRNode> transform;
	int32_t transformVersion = 0;
	CObj<CParticlesLoader> particles;
	int32_t particlesVersion = 0;
	nstl::vector<CObj<CVersioningBase>> textures;
	CObj<CObjectBase> companion;
	uint8_t bytes[2] = {0, 0};
};

// The animator of the weather's rain.
class CRainAnimator : public CPtrFuncBase<CParticleEffect>
{
	OBJECT_NOCOPY_METHODS(CRainAnimator);

public:
	CRainAnimator() = default;
	CRainAnimator(CVersioningBase *time, CCVec4 *cameraPosition, CObjectBase *companion);
	// Shares every referenced object and keeps the last time value; seen versions start at 0.
	CObjectBase *Clone() const override;
	// Time and camera position are refreshed every time; true when either changed.
	bool NeedUpdate() override;
	int Serialize(IBinSaver &saver) override;

	// The installed maker's, when there is one.
	void Recalc() override;

	nstl::vector<CObj<CVersioningBase>> &GetTextures() { return textures; }
	// When the rain started (0: not yet; the first recalculation sets it).
	int32_t GetLastTime() const { return lastTime; }
	void SetLastTime(int32_t time) { lastTime = time; }
	CVersioningBase *GetTimeNode() const { return time.GetPtr(); }
	CCVec4 *GetCameraNode() const { return cameraPosition.GetPtr(); }
	CObjectBase *GetCompanion() const { return companion.GetPtr(); }
	CParticleEffect *PeekEffect() const { return pValue.GetPtr(); }
	void SetEffect(CParticleEffect *effect) { pValue = effect; }

private:
	CObj<CVersioningBase> time;
	int32_t timeVersion = 0;
	CObj<CCVec4> cameraPosition;
	int32_t cameraVersion = 0;
	CObj<CObjectBase> companion;
	nstl::vector<CObj<CVersioningBase>> textures;
	int32_t lastTime = 0;
};
} // namespace NGScene
