/*
 * Turns the living emissions of a particle file into lit, camera-facing quads. For each emission
 * EmitQuads first collects the records alive at its age, evaluates, wraps and transforms their
 * positions, and lets the filter drop some. Only then does it ask for lighting, once for the
 * remaining list, and evaluate colour, rotation, size and frame per particle. The scratch lists
 * carry the data between these passes and are refilled for the next emission.
 */
#include "effects/particles/standard_particle_effect.h"

#include <cmath>

#include "effects/particles/particle_tracks.h"
#include "effects/particles/texture_rect.h"

namespace NGScene
{
namespace
{
// Depth offsets of the corners along the view, so that crossing quads of
// one system do not flicker in their order.
constexpr float DEPTH_JITTER[8] = {0.02f, -0.05f, 0.07f, -0.12f, 0.0f, 0.03f, 0.08f, -0.04f};

// Scratch lists reused by every effect from frame to frame (main thread only).
std::vector<CVec3> scratchPositions;
// Indexed by particle record, while the positions, drop flags and shown list are indexed by place
// among the particles collected; scratchShown leads from that place back to the record.
std::vector<uint8_t> scratchHidden;
std::vector<float> scratchLights;
std::vector<uint8_t> scratchDrop;
std::vector<int32_t> scratchShown;
std::vector<SParticleRect> scratchRects;

float RoundEven(float x) { return std::nearbyint(x); }
} // namespace

CParticleFile *FetchParticleFile(CParticlesLoader *node)
{
	if (!IsValid(node))
		return nullptr;
	node->Refresh();
	return dynamic_cast<CParticleFile *>(node->GetValue());
}

void CStandardParticleEffect::EmitQuads(IParticleOutput *output)
{
	CParticleFile *file = FetchParticleFile(infoNode.GetPtr());
	if (!file)
		return;
	infoVersion = infoNode->GetVersion();
	const int32_t count = file->GetCount();
	// The lists only grow, and new entries start as not taken, so transforms already captured
	// survive a file with more particles.
	if (keepTransforms && static_cast<int32_t>(snapshots.size()) < count)
	{
		snapshots.resize(size_t(count));
		snapshotTaken.resize(size_t(count), 0);
	}
	const SCameraFrame &camera = *output->GetCameraFrame();
	scratchRects.clear();
	for (const CObj<CVersioningBase> &texture : textures)
		scratchRects.push_back(GetParticleTextureRect(texture.GetPtr()));
	const int32_t frameCount = static_cast<int32_t>(scratchRects.size());

	// The ground point the camera looks at: wrapped particles stay around it.
	float cx = 0, cy = 0;
	if (wrap.x != 0)
	{
		cx = camera.position.x;
		cy = camera.position.y;
		if (camera.forward.z != 0)
		{
			// Follows the view line to height 0: a camera at height 30 with forward.z = -0.5 gives
			// along = -60, so the centre moves 60 times forward.x and forward.y. A level view
			// keeps the point under the camera.
			const float along = camera.position.z / camera.forward.z;
			cx -= along * camera.forward.x;
			cy -= along * camera.forward.y;
		}
	}
	const float ageLimit = file->ticksPerSecond * period;
	const float half = scale * 0.5f;
	IParticleFilter *positionFilter = GetFilter();

	for (size_t k = 0; k < emissions.size(); ++k)
	{
		const float a = emissions[k].age;
		const bool first = emissions[k].first;
		scratchPositions.clear();
		scratchShown.clear();
		scratchHidden.assign(size_t(count), 1);
		for (int32_t i = 0; i < count; ++i)
		{
			const SParticleRecord &record = file->records[size_t(i)];
			if (!(record.birth <= a && a < record.death))
				continue;
			// Older emissions leave out particles born after one period: at 30 ticks per second
			// and a period of 2, those born after tick 60 appear only in the youngest emission.
			if (!first && !(record.birth <= ageLimit))
				continue;
			if (stopTick >= 0 && first && record.birth >= stopTick)
				continue;
			CVec3 p = EvaluatePosition(*file, record, a);
			if (wrap.x != 0)
			{
				// Moves the particle by whole wrap lengths to the copy nearest the centre: with cx
				// = 100, p.x = 7 and a wrap of 20, 4.65 rounds to 5 and p.x becomes 107. A zero
				// wrap.x turns off both axes.
				p.x += RoundEven((cx - p.x) / wrap.x) * wrap.x;
				if (wrap.y != 0)
					p.y += RoundEven((cy - p.y) / wrap.y) * wrap.y;
			}
			if (keepTransforms)
			{
				if (!snapshotTaken[size_t(i)])
				{
					// Later frames reuse this transform, so a particle stays where it was emitted
					// while the emitter moves on.
					snapshots[size_t(i)] = transform;
					snapshotTaken[size_t(i)] = 1;
				}
				p = snapshots[size_t(i)].TransformPoint(p).GetXYZ();
			}
			else
				p = transform.TransformPoint(p).GetXYZ();
			scratchHidden[size_t(i)] = 0;
			scratchShown.push_back(i);
			scratchPositions.push_back(p);
		}
		if (positionFilter && !scratchPositions.empty())
		{
			scratchDrop.clear();
			positionFilter->Filter(scratchPositions, scratchHidden, &scratchDrop);
			size_t kept = 0;
			for (size_t j = 0; j < scratchPositions.size(); ++j)
			{
				if (j < scratchDrop.size() && scratchDrop[j] != 0)
				{
					scratchHidden[size_t(scratchShown[j])] = 1;
					continue;
				}
				// Compacts in place; kept never passes j, so no entry is overwritten before it has
				// been read. Both lists move together to stay matched.
				scratchPositions[kept] = scratchPositions[j];
				scratchShown[kept] = scratchShown[j];
				++kept;
			}
			scratchPositions.resize(kept);
			scratchShown.resize(kept);
		}
		if (scratchPositions.empty())
			continue;

		// One light for the whole system at the emitter, or one per particle.
		scratchLights.clear();
		if (lightOnce)
		{
			const std::vector<CVec3> origin{CVec3(transform.m[0][3], transform.m[1][3], transform.m[2][3])};
			output->GetPointLighting(origin, &scratchLights);
		}
		else
			output->GetPointLighting(scratchPositions, &scratchLights);

		for (size_t j = 0; j < scratchShown.size(); ++j)
		{
			const int32_t i = scratchShown[j];
			const SParticleRecord &record = file->records[size_t(i)];
			const CVec3 &p = scratchPositions[j];
			float light = 1.0f;
			if (!scratchLights.empty())
				light = lightOnce ? scratchLights[0] : (j < scratchLights.size() ? scratchLights[j] : 1.0f);
			const uint32_t colour = EvaluateColour(*file, record, a, light);
			if (colour == 0)
				continue;
			const float angle = EvaluateRotation(*file, record, a);
			const CVec2 size = EvaluateSize(*file, record, a);
			const int32_t frame = EvaluateFrame(*file, record, a);
			if (frame < 0 || frame >= frameCount)
				continue;
			const float sx = size.x * half, sy = size.y * half;
			float s = 0, c = 1;
			TableSinCos(angle, &s, &c);
			// The anchor counts in half sizes and turns with the quad. Zero centres the quad on p;
			// with sx = 2, anchor.x = 1 and no rotation it spans -4 to 0, putting p on its right
			// edge.
			const float A = -sx * anchor.x, B = -sy * anchor.y;
			const CVec2 offset(A * c - B * s, A * s + B * c);
			const CVec2 xAxis(sx * c, sx * s), yAxis(-sy * s, sy * c);
			const CVec2 plane[4] = {offset - xAxis - yAxis, offset + xAxis - yAxis, offset + xAxis + yAxis, offset - xAxis + yAxis};
			const float depthSpan = half * (std::fabs(size.x) + std::fabs(size.y));
			// The step added per corner is odd, so the four corners take four different table
			// entries: particle 3 of emission 0 uses entries 1, 4, 7 and 2.
			uint32_t jitter = uint32_t(i) * uint32_t(i) + uint32_t(k);
			CVec3 corners[4];
			for (int n = 0; n < 4; ++n)
			{
				const float z = depthSpan * DEPTH_JITTER[jitter & 7];
				corners[n] = p + camera.right * plane[n].x + camera.up * plane[n].y + camera.forward * z;
				jitter += uint32_t(i) | 1u;
			}
			output->AddQuad(corners, colour, scratchRects[size_t(frame)].corners, Dot(p, camera.depthDirection));
		}
	}
}
} // namespace NGScene
