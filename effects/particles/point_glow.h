#pragma once
// A point glow: a camera-facing halo at a light position that fades in
// while the light can be seen from the camera and out while the scene hides
// it. Visibility is traced from the camera to the light at randomised
// intervals (500-999 ms when nothing moves, 80-149 ms after the camera or
// the scene's traceable content changed), so that many glows spread their
// traces over frames.
#include <cstdint>

#include "effects/faders/fade_value.h"
#include "effects/particles/standard_particle_effect.h"
#include "scene/view/game_view.h"

namespace NGScene
{
class CPointGlowAnimator;

class CPointGlowEffect : public CTexturedParticleEffect
{
	OBJECT_NOCOPY_METHODS(CPointGlowEffect);

public:
	CVec3 position;
	float halfSize = 0;
	int32_t alpha = 0;
	CPtr<CPointGlowAnimator> animator;

	bool IsEmpty() override { return false; }
	void EmitQuads(IParticleOutput *output) override;
};

// What a glow traces against: the scene's own trace by default; tests give
// their own.
class IGlowTracer
{
public:
	// Low 16 bits change when the traceable content changes.
	virtual uint32_t GetTraceWord() = 0;
	// Whether something lies between from and to; the fraction of the way to the hit.
	virtual bool Trace(const CVec3 &from, const CVec3 &to, float *fraction) = 0;

protected:
	~IGlowTracer() = default;
};

class CPointGlowAnimator : public CPtrFuncBase<CParticleEffect>
{
	OBJECT_NOCOPY_METHODS(CPointGlowAnimator);

public:
	CPointGlowAnimator();
	CPointGlowAnimator(CGScene *scene, CFuncBase<uint32_t> *time, CFuncBase<CVec3> *position, CVersioningBase *texture, float size, float fadeIn,
		float fadeOut);

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

	// Run by the effect before every output: traces when due and advances the fade.
	void UpdateVisibility();
	// Replaces the scene's trace (the tracer must outlive the animator).
	void SetTracer(IGlowTracer *value) { tracer = value; }
	CVersioningBase *GetTexture() const { return texture.GetPtr(); }
	const SFadeValue &GetFade() const { return fade; }
	bool IsVisible() const { return visible != 0; }
	uint32_t GetNextCheck() const { return nextCheck; }

private:
	uint32_t TraceWord();
	bool TraceHidden(const CVec3 &from, const CVec3 &to);

	CObj<CFuncBase<uint32_t>> time;
	int32_t timeVersion = 0;
	CObj<CFuncBase<CVec3>> position;
	int32_t positionVersion = 0;
	CObj<CVersioningBase> texture;
	CPtr<CGScene> scene;
	SFadeValue fade;
	float size = 0;
	CObj<CFuncBase<CVec4>> camera;
	int32_t cameraVersion = 0;
	int32_t sceneWord = 0;
	uint32_t nextCheck = 0;
	uint8_t visible = 0;
	IGlowTracer *tracer = nullptr;
};
} // namespace NGScene
