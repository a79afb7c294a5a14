/*
 * Computes falling streaks from the clock and the camera position alone and draws them as thin
 * quads. RecalcRainAnimator reads both nodes, has MakeRainDrops fill a scratch set, and passes the
 * result to the effect, by swapping lists or, with a filter, by copying the drops that remain.
 * EmitQuads then turns the stored lists into quads. Positions, texture indices and directions are
 * parallel lists, so whatever adds or removes a drop has to touch all three.
 */
#include "effects/particles/rain_effect.h"

#include <algorithm>
#include <cmath>

#include "effects/particles/particle_animation.h"
#include "effects/particles/texture_rect.h"

namespace NGScene
{
namespace
{
constexpr int32_t DROP_TABLE[32] = {17, 43, 456, 942, 32, 234, 865, 95, 321, 47, 909, 284, 543, 396, 193, 120,
	98, 784, 633, 10, 259, 77, 118, 66, 921, 849, 356, 80, 475, 235, 213, 826};
constexpr float PI = 3.14159265358979f;

int32_t RoundEven(double x) { return static_cast<int32_t>(std::nearbyint(x)); }
} // namespace

CVec3 CameraPoint(const CVec4 &position)
{
	if (position.w == 0)
		return CVec3(position.x, position.y, position.z) * 1000000.0f;
	return CVec3(position.x, position.y, position.z) * (1.0f / position.w);
}

void MakeRainDrops(uint32_t now, uint32_t start, const CVec3 &camera, SRainDrops *drops)
{
	drops->positions.clear();
	drops->textureIndices.clear();
	drops->directions.clear();
	// The factor is 100/1024, so the clock advances 100 units in 1024 ms and a cycle of 200 units
	// lasts 2048 ms.
	const float clock = static_cast<float>(now) * 0.09765625f;
	const uint32_t seconds = (now - start) >> 10;
	const float angle = static_cast<float>(seconds) * PI;
	const float intensity = angle <= PI ? 0.5f - 0.5f * std::cos(angle) : 1.0f;
	const int32_t density = RoundEven(intensity * 64.0f);
	if (!std::isfinite(camera.x) || !std::isfinite(camera.y) || !std::isfinite(camera.z) || std::fabs(camera.x) > 1e8f || std::fabs(camera.y) > 1e8f)
		return; // no grid around a camera at infinity
	// This is the value of within at which z0 equals the camera's height. Taking its drift off the
	// centre puts the drops at eye level around the camera: with camera.x = 10 and camera.z = 60,
	// shift is -40 and gx is 28, and slot 28 starts at 14 and drifts by -4, back to 10.
	const float shift = (camera.z - 40.0f) * -2.0f;
	const int32_t gx = RoundEven((camera.x - 0.1f * shift) * 2.0f);
	const int32_t gy = RoundEven((camera.y - 0.2f * shift) * 2.0f);
	for (int32_t r = -RAIN_GRID_REACH; r <= RAIN_GRID_REACH; ++r)
	{
		const int32_t cy = gy + r;
		for (int32_t cx = gx - RAIN_GRID_REACH; cx <= gx + RAIN_GRID_REACH; ++cx)
		{
			// 32-bit wrap-around arithmetic, as the hash was made for.
			const uint32_t ux = uint32_t(cx), uy = uint32_t(cy);
			const int32_t phase = int32_t((uint32_t(DROP_TABLE[(ux * ux + uy) & 31]) + 13u * uy + 172u * ux) & 0xFFFF);
			const float v = static_cast<float>(phase) + clock;
			// Rounding to the nearest cycle keeps within between -100 and 100, so z0 falls from 90
			// to -10. For v = 450 the cycle is 2, within is 50 and z0 is 15.
			const int32_t cycle = RoundEven(double(v) * 0.005);
			// A density of 64 lets all cycle numbers through, and 0 lets none through.
			if ((cycle & 63) >= density)
				continue;
			const float within = v - 200.0f * static_cast<float>(cycle);
			const float z0 = 40.0f - 0.5f * within;
			// Shifts the drop by whole steps of 60 to the level nearest the camera: z0 = 15 under
			// a camera at height 100 gives band 1 and height 75 before the jitter.
			const int32_t band = RoundEven((camera.z - z0) / 60.0f);
			const uint32_t uf = uint32_t(cycle);
			// The jitter depends on the cycle alone, so a slot's next streak falls in another
			// place. Each value lies in -128..127, which is about half a unit sideways and 10
			// units in height; cycle 1 gives 69, -61 and 1.
			const int32_t jx = int32_t((0u - 59u * uf) & 255) - 128;
			const int32_t jy = int32_t((67u * uf) & 255) - 128;
			const int32_t jz = int32_t((0u - 127u * uf) & 255) - 128;
			drops->positions.push_back(CVec3(0.5f * static_cast<float>(cx) + 0.1f * within + static_cast<float>(jx) / 256.0f,
				0.5f * static_cast<float>(cy) + 0.2f * within + static_cast<float>(jy) / 256.0f,
				60.0f * static_cast<float>(band) + z0 + 0.078125f * static_cast<float>(jz)));
			drops->textureIndices.push_back(static_cast<uint8_t>(cycle & 3));
			// The lean scatters around (-0.2, -0.4, 1), the reverse of the drop's own motion of
			// 0.1, 0.2 and -0.5 per clock unit, so streaks line up with their fall.
			const int32_t a = DROP_TABLE[(ux * ux) & 31] & 31;
			const int32_t b = DROP_TABLE[((ux + uy) * uy) & 31] & 31;
			drops->directions.push_back(CVec3(0.2f * static_cast<float>(a) / 31.0f - 0.3f, 0.2f * static_cast<float>(b) / 31.0f - 0.5f, 1.0f));
		}
	}
}

void RecalcRainAnimator(CRainAnimator *animator)
{
	CRainParticleEffect *effect = dynamic_cast<CRainParticleEffect *>(animator->PeekEffect());
	if (!IsValid(effect))
	{
		effect = new CRainParticleEffect;
		effect->textures = animator->GetTextures();
		animator->SetEffect(effect);
	}
	const uint32_t now = ReadTimeNode(animator->GetTimeNode());
	// Zero stands for not started; the first nonzero time read here becomes the start that later
	// calls measure from.
	if (animator->GetLastTime() == 0)
		animator->SetLastTime(static_cast<int32_t>(now));
	CVec3 camera(0, 0, 0);
	if (CCVec4 *node = animator->GetCameraNode(); IsValid(node))
	{
		node->Refresh();
		camera = CameraPoint(node->GetValue());
	}
	static SRainDrops drops;
	MakeRainDrops(now, static_cast<uint32_t>(animator->GetLastTime()), camera, &drops);
	IParticleFilter *filter = IsValid(animator->GetCompanion()) ? dynamic_cast<IParticleFilter *>(animator->GetCompanion()) : nullptr;
	if (!filter)
	{
		// The swap hands over the new drops without copying and leaves the old lists' storage for
		// the next call, where MakeRainDrops clears them.
		effect->positions.swap(drops.positions);
		effect->textureIndices.swap(drops.textureIndices);
		effect->directions.swap(drops.directions);
		return;
	}
	static std::vector<uint8_t> drop;
	drop.clear();
	filter->Filter(drops.positions, std::vector<uint8_t>(), &drop);
	effect->positions.clear();
	effect->textureIndices.clear();
	effect->directions.clear();
	for (size_t i = 0; i < drops.positions.size(); ++i)
	{
		if (i < drop.size() && drop[i] != 0)
			continue;
		effect->positions.push_back(drops.positions[i]);
		effect->textureIndices.push_back(drops.textureIndices[i]);
		effect->directions.push_back(drops.directions[i]);
	}
}

void CRainParticleEffect::EmitQuads(IParticleOutput *output)
{
	const SCameraFrame &camera = *output->GetCameraFrame();
	SParticleRect rects[4];
	const size_t textureCount = std::min<size_t>(4, textures.size());
	for (size_t t = 0; t < textureCount; ++t)
		rects[t] = GetParticleTextureRect(textures[t].GetPtr());
	for (size_t i = 0; i < positions.size(); ++i)
	{
		const uint8_t t = textureIndices[i];
		// A texture list shorter than four skips the drops it has no texture for.
		if (t >= textureCount || !IsValid(textures[t]))
			continue;
		const CVec3 &p = positions[i];
		const CVec3 &d = directions[i];
		CVec3 across = Cross(p - camera.position, CVec3(0, 0, 1));
		Normalize(&across);
		const CVec3 corners[4] = {p, p + across * 0.033f, p + across * 0.033f + d * 1.75f, p + d * 1.75f};
		output->AddQuad(corners, 0xFFFFFFFFu, rects[t].corners, Dot(p, camera.depthDirection));
	}
}
} // namespace NGScene
