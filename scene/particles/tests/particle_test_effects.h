#pragma once
// A particle effect of fixed quads for the tests: each quad a square of a
// half-size around its centre facing the camera, with its colour and its
// depth key (the camera's depth of the centre unless given).
#include <cmath>
#include <vector>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "scene/particle_animators.h"
#include "scene/particles/particle_output.h"

namespace NGScene::NTest
{
struct STestQuad
{
	CVec3 centre;
	float halfSize = 1.0f;
	uint32_t colour = 0xFFFFFFFFu;
	// NaN: the depth of the centre.
	float key = NAN;
};

class CTestEffect : public CParticleEffect
{
	OBJECT_NOCOPY_METHODS(CTestEffect);

public:
	std::vector<STestQuad> quads;
	// Texture coordinates of corners 1 and 3 (11 fractional bits).
	SQuadUV uvMin{0, 0};
	SQuadUV uvMax{2048, 2048};

	bool IsEmpty() override { return quads.empty(); }
	void EmitQuads(IParticleOutput *output) override
	{
		const SCameraFrame *frame = output->GetCameraFrame();
		for (const STestQuad &q : quads)
		{
			const CVec3 r = frame->right * q.halfSize, u = frame->up * q.halfSize;
			const CVec3 corners[4] = {q.centre - r + u, q.centre + r + u, q.centre + r - u, q.centre - r - u};
			const SQuadUV uv[4] = {{uvMin.u, uvMin.v}, {uvMax.u, uvMin.v}, {uvMax.u, uvMax.v}, {uvMin.u, uvMax.v}};
			const float key = std::isnan(q.key) ? Dot(frame->depthDirection, q.centre) : q.key;
			output->AddQuad(corners, q.colour, uv, key);
		}
	}
	int Serialize(IBinSaver &saver) override
	{
		nstl::vector<STestQuad> saved;
		for (const STestQuad &q : quads)
			saved.push_back(q);
		saver.Add(1, &saved);
		saver.Add(2, &uvMin);
		saver.Add(3, &uvMax);
		saver.Add(4, &finished);
		if (saver.IsReading())
			quads.assign(saved.begin(), saved.end());
		return 0;
	}
};

// The node that yields the effect (never recalculated: the test sets it).
class CTestEffectNode : public CPtrFuncBase<CParticleEffect>
{
	OBJECT_NOCOPY_METHODS(CTestEffectNode);

public:
	CTestEffectNode() = default;
	explicit CTestEffectNode(CParticleEffect *effect) { pValue = effect; }
	void Recalc() override {}
	CParticleEffect *Peek() const { return pValue.GetPtr(); }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddObj(1, &pValue);
		return 0;
	}
};
} // namespace NGScene::NTest
