/*
 * Holds the inputs of the particle and rain animators and decides when their effects are out of
 * date. NeedUpdate refreshes the input nodes and compares each version with the one seen last;
 * Recalc then passes the animator to a function from the table of makers, which is shared by the
 * whole program. Descriptions take a similar path: the shared loader hands its file request to the
 * table's reader. An empty slot in the table leaves the value as it was.
 */
#include "scene/particle_animators.h"

#include "console/console_stream.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x27041142, NGScene::CParticleAnimator)
REGISTER_CLASS(0x01063120, NGScene::CRainAnimator)
REGISTER_CLASS(0x02541140, NGScene::CParticlesLoader)
DEFINE_REGISTRATION_UNIT(SceneParticleAnimators)

namespace NGScene
{
namespace
{
TParticlesShare particlesShare(PARTICLES_SHARE_CHUNK);

// Refreshes a node by the value-node rule; true when its version moved (stored in seen).
bool Moved(CVersioningBase *node, int32_t *seen)
{
	// A missing node counts as unmoved and leaves the seen version alone.
	if (!IsValid(node))
		return false;
	node->Refresh();
	// With 0 seen and the node at version 3 this gives true and stores 3; a second call without a
	// change gives false.
	const bool moved = node->GetVersion() != *seen;
	*seen = node->GetVersion();
	return moved;
}
} // namespace

TParticlesShare &GetParticlesShare() { return particlesShare; }

SParticleEffectMakers &GetParticleEffectMakers()
{
	// Built on the first call, so code that runs during static initialisation in another unit also
	// finds it ready.
	static SParticleEffectMakers makers;
	return makers;
}

CParticlesLoader *GetParticlesLoader(int32_t record) { return particlesShare.Get(record); }

void CParticlesLoader::CreateFromRequest(CFileRequest *request)
{
	if (GetParticleEffectMakers().readDescription)
	{
		pValue = GetParticleEffectMakers().readDescription(request);
		return;
	}
	// The description format belongs to the particle effects; without them
	// the description stays missing, said once.
	static bool said = false;
	if (!said)
	{
		said = true;
		GetConsoleOut() << "scene: particle descriptions cannot be read yet; particle systems stay empty" << CConsoleStream::EndLine;
	}
}

CParticleAnimator::CParticleAnimator(const SRecordRef &instance, int32_t startTime, CObjectBase *companion, CVersioningBase *time,
	CParticlesLoader *particles, CMSRNode *transform, uint8_t byte1, uint8_t byte2)
	: startTime(startTime), instance(instance), time(time), transform(transform), particles(particles), companion(companion)
{
	bytes[0] = byte1;
	bytes[1] = byte2;
}

CObjectBase *CParticleAnimator::Clone() const
{
	// The effect is not handed over: the copy starts without one, so two animators never advance
	// the same object.
	CParticleAnimator *copy = new CParticleAnimator(instance, startTime, companion.GetPtr(), time.GetPtr(), particles.GetPtr(), transform.GetPtr(), bytes[0], bytes[1]);
	copy->textures = textures;
	return copy;
}

void CParticleAnimator::Recalc()
{
	if (GetParticleEffectMakers().recalcParticles)
		GetParticleEffectMakers().recalcParticles(this);
}

bool CParticleAnimator::NeedUpdate()
{
	// All three are refreshed every time, whichever changed first.
	const bool timeMoved = Moved(time.GetPtr(), &timeVersion);
	const bool transformMoved = Moved(transform.GetPtr(), &transformVersion);
	const bool particlesMoved = Moved(particles.GetPtr(), &particlesVersion);
	// The results sit in locals because || would stop at the first true one. A skipped node would
	// keep its old seen version and cause one more recalculation later.
	return timeMoved || transformMoved || particlesMoved;
}

int CParticleAnimator::Serialize(IBinSaver &saver)
{
	// Neither the effect nor the seen versions are saved. The chunk numbers are the saved format,
	// so a new field needs a number of its own.
	saver.DataChunk(2, &startTime, 4, 1);
	saver.AddStruct(3, &instance);
	saver.AddObj(4, &time);
	saver.AddObj(5, &transform);
	saver.AddObj(6, &particles);
	saver.AddObjVector(7, &textures);
	saver.AddObj(8, &companion);
	saver.DataChunk(9, &bytes[0], 1, 1);
	saver.DataChunk(10, &bytes[1], 1, 1);
	return 0;
}

CRainAnimator::CRainAnimator(CVersioningBase *time, CCVec4 *cameraPosition, CObjectBase *companion)
	: time(time), cameraPosition(cameraPosition), companion(companion)
{
}

CObjectBase *CRainAnimator::Clone() const
{
	CRainAnimator *copy = new CRainAnimator(time.GetPtr(), cameraPosition.GetPtr(), companion.GetPtr());
	copy->textures = textures;
	// The copy goes on with the same rain; at 0 it would count as not yet started.
	copy->lastTime = lastTime;
	return copy;
}

void CRainAnimator::Recalc()
{
	if (GetParticleEffectMakers().recalcRain)
		GetParticleEffectMakers().recalcRain(this);
}

bool CRainAnimator::NeedUpdate()
{
	// Both calls are made before the ||, so a moved clock does not hide a moved camera.
	const bool timeMoved = Moved(time.GetPtr(), &timeVersion);
	const bool cameraMoved = Moved(cameraPosition.GetPtr(), &cameraVersion);
	return timeMoved || cameraMoved;
}

int CRainAnimator::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &time);
	saver.AddObj(3, &cameraPosition);
	saver.AddObj(4, &companion);
	saver.AddObjVector(5, &textures);
	saver.DataChunk(6, &lastTime, 4, 1);
	return 0;
}
} // namespace NGScene
