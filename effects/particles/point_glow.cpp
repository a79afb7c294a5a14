/*
 * Draws a light's halo as one quad in the camera plane, its size and opacity driven by a fade. The
 * animator's Recalc builds the effect, copies the light position into it and gives it a pointer
 * back to the animator. Visibility is not decided there: EmitQuads first calls UpdateVisibility,
 * which traces when due, advances the fade and writes halfSize and alpha into the effect, so that
 * call has to come before either is read.
 */
#include "effects/particles/point_glow.h"

#include <algorithm>
#include <cmath>

#include "effects/particles/rain_effect.h"
#include "effects/particles/texture_rect.h"
#include "misc/class_registry.h"
#include "misc/random_gen.h"

REGISTER_CLASS(0x114A2180, NGScene::CPointGlowEffect)
REGISTER_CLASS(0x114A2181, NGScene::CPointGlowAnimator)

namespace NGScene
{
namespace
{
template <class T> bool Moved(T *node, int32_t *seen)
{
	if (!IsValid(node))
		return false;
	node->Refresh();
	const bool moved = node->GetVersion() != *seen;
	*seen = node->GetVersion();
	return moved;
}
} // namespace

void CPointGlowEffect::EmitQuads(IParticleOutput *output)
{
	if (IsValid(animator))
		animator->UpdateVisibility();
	const SCameraFrame &camera = *output->GetCameraFrame();
	// Behind the camera or too close to it: nothing, though the fade went on.
	if (Dot(position - camera.position, camera.forward) <= 1.0f)
		return;
	const CVec3 r = camera.right * halfSize, u = camera.up * halfSize;
	const CVec3 corners[4] = {position - r - u, position + r - u, position + r + u, position - r + u};
	if (textures.empty() || !IsValid(textures[0]))
		return;
	const uint32_t colour = (uint32_t(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu;
	output->AddQuad(corners, colour, GetParticleTextureRect(textures[0].GetPtr()).corners, OVERLAY_DEPTH_KEY);
}

CPointGlowAnimator::CPointGlowAnimator()
{
	fade.fadeIn = 1.0f;
	fade.fadeOut = 1.0f;
}

CPointGlowAnimator::CPointGlowAnimator(CGScene *scene, CFuncBase<uint32_t> *time, CFuncBase<CVec3> *position, CVersioningBase *texture, float size,
	float fadeIn, float fadeOut)
	: time(time), position(position), texture(texture), scene(scene), size(size), camera(scene ? scene->GetCameraPositionNode() : nullptr)
{
	fade.fadeIn = std::max(0.001f, fadeIn);
	fade.fadeOut = std::max(0.001f, fadeOut);
}

bool CPointGlowAnimator::NeedUpdate()
{
	// Both nodes are asked before the results are joined, so both seen versions are stored; a
	// short-circuit would leave the time's change to be reported again by the next call.
	const bool positionMoved = Moved(position.GetPtr(), &positionVersion);
	const bool timeMoved = Moved(time.GetPtr(), &timeVersion);
	return positionMoved || timeMoved;
}

void CPointGlowAnimator::Recalc()
{
	CPointGlowEffect *effect = dynamic_cast<CPointGlowEffect *>(pValue.GetPtr());
	if (!IsValid(effect))
	{
		effect = new CPointGlowEffect;
		effect->textures.clear();
		effect->textures.push_back(texture);
		pValue = effect;
	}
	effect->finished = 0;
	if (IsValid(position))
	{
		position->Refresh();
		effect->position = position->GetValue();
	}
	effect->animator = this;
}

uint32_t CPointGlowAnimator::TraceWord()
{
	if (tracer)
		return tracer->GetTraceWord();
	// The scene keeps no trace word: the number of its parts stands in, so
	// that parts coming and going make the glow look again soon.
	if (!IsValid(scene))
		return 0;
	// The factor keeps opposite changes from cancelling: 10 parts and 3 dynamic ones give 781, 9
	// and 4 give 1037, where a plain sum would stay at 13.
	return uint32_t(scene->GetPartCount()) + uint32_t(scene->GetDynamicPartCount()) * 257u;
}

bool CPointGlowAnimator::TraceHidden(const CVec3 &from, const CVec3 &to)
{
	float fraction = 1.0f;
	bool hit = false;
	if (tracer)
		hit = tracer->Trace(from, to, &fraction);
	else if (IsValid(scene))
		hit = scene->TraceSolid(from, to, SSelectionMask(), &fraction);
	// A hit past the light itself does not hide it.
	return hit && !(fraction > 1.0f);
}

void CPointGlowAnimator::UpdateVisibility()
{
	CPointGlowEffect *effect = dynamic_cast<CPointGlowEffect *>(pValue.GetPtr());
	bool changed = Moved(camera.GetPtr(), &cameraVersion);
	const uint32_t word = TraceWord() & 0xFFFF;
	if (int32_t(word) != sceneWord)
	{
		changed = true;
		sceneWord = int32_t(word);
	}
	uint32_t now = 0;
	if (IsValid(time))
	{
		time->Refresh();
		now = time->GetValue();
	}
	// A change can only bring the check closer: at now = 1000 a check due at 1400 moves to 1150,
	// while one due at 1100 stays. A camera that keeps moving therefore cannot postpone the trace.
	if (changed)
		nextCheck = std::min(nextCheck, now + 150);
	if (now > nextCheck)
	{
		const CVec3 from = IsValid(camera) ? CameraPoint(camera->GetValue()) : CVec3(0, 0, 0);
		const CVec3 light = effect ? effect->position : CVec3(0, 0, 0);
		visible = TraceHidden(from, light) ? 0 : 1;
		const uint32_t r = NextRandom();
		// The short wait applies only if the change was seen in this same call. With r = 345 the
		// next check is 145 ms away after a change and 845 ms away otherwise.
		nextCheck = changed ? now + 80 + r % 70 : now + 500 + r % 500;
	}
	fade.Update(now, visible != 0);
	if (effect)
	{
		// Size and opacity share the fade value: at 0.5 the halo has half its size and alpha 128.
		effect->halfSize = size * fade.value;
		effect->alpha = static_cast<int32_t>(std::lrint(fade.value * 255.0f));
	}
}

int CPointGlowAnimator::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &time);
	saver.AddObj(3, &position);
	saver.AddObj(4, &texture);
	saver.AddPtr(5, &scene);
	saver.AddStruct(6, &fade);
	saver.DataChunk(7, &size, 4, 1);
	saver.AddObj(8, &camera);
	saver.DataChunk(9, &sceneWord, 4, 1);
	saver.DataChunk(10, &nextCheck, 4, 1);
	saver.DataChunk(11, &visible, 1, 1);
	return 0;
}
} // namespace NGScene
