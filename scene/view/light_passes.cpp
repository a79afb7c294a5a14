#include "scene/view/light_passes.h"

#include <algorithm>
#include <cmath>

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/quads_renderer.h"
#include "gfx/quality_presets.h"
#include "gfx/render_target_sets.h"
#include "gfx/texture.h"
#include "scene/sky/cloud_shadows.h"
#include "scene/view/generated_textures.h"

namespace NGScene
{
namespace
{
CObj<NGfx::CTexture> currentShadowMap;
NGfx::SNamedTexture depthMap{CObj<NGfx::CTexture>(), nstl::string("DepthMap")};
const CVec4 OVERDRAW_COLOUR(0, 0, 0, 0);
// Every particle lighting batch points at these: lit, then unlit colour.
float particleLightColours[6] = {};

// Corner 0-7 of the box of these half sizes about the centre (bit 0 x, bit 1 y, bit 2 z).
CVec3 BoxCorner(const CVec3 &centre, const CVec3 &half, int corner)
{
	return centre + CVec3(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z);
}
} // namespace

void FitSunShadow(const SLightPassInput &input, SShadowProjection *projection, CTransformStack *shadowCamera)
{
	const SRenderLists &lists = *input.lists;
	SBound sceneBound;
	sceneBound.centre = (lists.boundMin + lists.boundMax) * 0.5f;
	sceneBound.halfSize = (lists.boundMax - lists.boundMin) * 0.5f;
	if (lists.boundMin.x > lists.boundMax.x)
		sceneBound = SBound();
	sceneBound.radius = std::sqrt(sceneBound.halfSize.x * sceneBound.halfSize.x + sceneBound.halfSize.y * sceneBound.halfSize.y +
		sceneBound.halfSize.z * sceneBound.halfSize.z);
	// The sun keeps the receivers' height with hysteresis, so the projection
	// does not jump with every small change of what is in view.
	const float top = sceneBound.centre.z + sceneBound.halfSize.z;
	const float receiverHeight = input.sun ? input.sun->GetShadowExtent(top) : top;
	FitShadowProjection(projection, shadowCamera, 10.0f, *input.view, input.shadowDirection, input.shadowRange, sceneBound, receiverHeight);
}

CTRect<int32_t> GetShadowTexelsRead(SRenderLists &lists, const CTransformStack &view, const CTRect<float> &shown,
	const SShadowProjection &projection, int32_t n)
{
	const CTRect<int32_t> none(0, 0, 0, 0), whole(0, 0, n, n);
	std::vector<CVec3> points;
	// Half a unit more on every side, as the fit takes the box.
	const CVec3 lo = lists.drawnMin - CVec3(0.5f, 0.5f, 0.5f), hi = lists.drawnMax + CVec3(0.5f, 0.5f, 0.5f);
	if (lo.x <= hi.x && shown.left < shown.right && shown.bottom < shown.top)
	{
		SConvexVolume volume;
		BuildViewVolume(&volume, view, shown.left, shown.right, shown.bottom, shown.top);
		for (int i = 0; i < 3; ++i)
		{
			CVec4 low(0, 0, 0, -(&lo.x)[i]), high(0, 0, 0, (&hi.x)[i]);
			(&low.x)[i] = 1;
			(&high.x)[i] = -1;
			ClipConvexVolume(&volume, low);
			ClipConvexVolume(&volume, high);
		}
		for (const SConvexFace &face : volume.faces)
			for (const CVec4 &p : face.points)
			{
				// A corner at infinity: the volume is not bounded, nothing is left out.
				if (p.w == 0)
					return whole;
				points.push_back(p.GetXYZ() * (1.0f / p.w));
			}
	}
	// The lit particles read the map at their particles' places, which may lie
	// outside the view while their quads reach into it.
	for (const SRenderItem &item : lists.GetBucket(0).items)
	{
		const SBound &bound = lists.GetGroup(item.group).bound;
		for (int corner = 0; corner < 8; ++corner)
			points.push_back(BoxCorner(bound.centre, bound.halfSize, corner));
	}
	if (points.empty())
		return none;
	// Texel x of a place is u n - 1/2 (the casters' clip x is 2u - 1 - 1/n), row y likewise v n - 1/2.
	float left = 1e38f, top = 1e38f, right = -1e38f, bottom = -1e38f;
	for (const CVec3 &p : points)
	{
		const CVec2 m = projection.Map(p);
		left = std::min(left, m.x);
		right = std::max(right, m.x);
		top = std::min(top, m.y);
		bottom = std::max(bottom, m.y);
	}
	const float size = static_cast<float>(n);
	const auto texel = [&](float place, float shift) {
		return static_cast<int32_t>(std::clamp(std::floor(place * size - 0.5f + shift), 0.0f, size));
	};
	const float margin = static_cast<float>(SHADOW_READ_MARGIN);
	CTRect<int32_t> rect(texel(left, -margin), texel(top, -margin), texel(right, margin + 1), texel(bottom, margin + 1));
	return rect.left < rect.right && rect.top < rect.bottom ? rect : none;
}

namespace
{
// Draws the casters into the shadow map, only over the texels what is shown
// reads; the shadow transform gets the fitted projection.
int32_t DrawShadowMap(const SLightPassInput &input, float transform[16], const SLightSetup &light, const CTRect<float> &shown)
{
	if (!input.view || !input.lists)
		return 0;
	SShadowProjection projection;
	CTransformStack shadowCamera;
	FitSunShadow(input, &projection, &shadowCamera);
	for (int i = 0; i < 4; ++i)
		transform[i] = input.shadowParams[i];
	const float fitted[12] = {projection.rowU.x, projection.rowU.y, projection.rowU.z, projection.rowU.w, projection.rowV.x, projection.rowV.y,
		projection.rowV.z, projection.rowV.w, projection.scaleU, projection.scaleV, projection.offsetU, projection.offsetV};
	std::copy(fitted, fitted + 12, transform + 4);

	NGfx::SRenderContext target;
	target.SetTargetTexture(currentShadowMap.GetPtr(), 0);
	// Depth, and the colour too: where no caster lands the map must say
	// "nothing nearer the sun" (alpha 0) and full cloud light (white), not
	// keep what an earlier frame drew there.
	NGfx::ClearTarget(target, 0x00FFFFFFu);
	SRenderLists casters;
	if (input.shadowGeometry)
		input.shadowGeometry(shadowCamera, casters);
	const int32_t n = NGfx::GetDepthTextureSize();
	const CTRect<int32_t> read = GetShadowTexelsRead(*input.lists, *input.view, shown, projection, n);
	if (read != CTRect<int32_t>(0, 0, n, n))
		target.SetScissor(read);
	static SHMatrix batchMatrix;
	batchMatrix = MakeShadowBatchMatrix(transform, n);
	std::vector<SEffectBatch> batches;
	AddBucketBatches(&batches, casters, true, 0.01f, &batchMatrix, 9, &batchMatrix, nullptr, nullptr, 0);
	SFBTransform camera;
	camera.forward = shadowCamera.Get();
	camera.backward = shadowCamera.GetBackward();
	DrawRenderLists(camera, target, batches, casters, light, nullptr);
	// The cloud light into the map's colour, over the casters' depth in its alpha.
	SCloudShadowConstants clouds;
	if (input.cloudTexture && MakeCloudShadowConstants(projection, n, input.cloudMatrix, &clouds))
		DrawCloudShadows(target, input.cloudTexture, clouds);
	return static_cast<int32_t>(batches.size());
}
// Lights the lit particles: each record's quads drawn into its block of the
// particle light target, lit or unlit by the sun's shadow map at the
// particles' world places; the unlit particles' block becomes the plain
// unlit grey.
int32_t DrawParticleLighting(const SLightPassInput &input, const float transform[16], NGfx::CTexture *shadowMap, const SLightSetup &light)
{
	if (!input.particleLight || !input.lists || input.particleLightWidth <= 0 || input.particleLightHeight <= 0)
		return 0;
	GetParticleLightColours(light, particleLightColours);
	NGfx::SRenderContext target;
	target.SetTargetTexture(input.particleLight, 0);
	// The quads' winding flips in texture space: draw both sides.
	target.SetCullMode(NGfx::CULLING_NONE);
	const float *unlit = particleLightColours + 3;
	NGfx::ClearColor(target, NGfx::PackColor(CVec4(unlit[0], unlit[1], unlit[2], 1.0f)));

	// The programs take the shadow transform in the clip-space form the
	// casters were drawn with.
	static SHMatrix matrix;
	matrix = MakeShadowBatchMatrix(transform, NGfx::GetDepthTextureSize());
	SRenderLists &lists = *input.lists;
	SRenderBucket &bucket = lists.GetBucket(0);
	std::vector<SEffectBatch> batches;
	SRenderPass request;
	request.batches = &batches;
	request.bucket = &bucket;
	request.word = bucket.word;
	request.AddBatch(8, 10, 0xB8, 0, &matrix, shadowMap, particleLightColours);
	DrawRenderLists(MakeTargetTexelCamera(input.particleLightWidth, input.particleLightHeight), target, batches, lists, light, nullptr);

	target.SetBlendMode(0);
	NGfx::SRenderContext quadsContext = target;
	quadsContext.SetBlendMode(8);
	const CVec2 screen(static_cast<float>(input.particleLightWidth), static_cast<float>(input.particleLightHeight));
	NGfx::C2DQuadsRenderer quads(quadsContext, screen, NGfx::QUADS_DEPTH_OFF | NGfx::QUADS_COLOR);
	const CTRect<float> block(0, 0, input.unlitBlockWidth, input.unlitBlockHeight);
	quads.AddRect(block, nullptr, block, NGfx::PackColor(CVec4(0.25f, 0.25f, 0.25f, 1.0f)), 1.0f);
	quads.Flush();
	return static_cast<int32_t>(batches.size());
}
} // namespace

SFBTransform MakeTargetTexelCamera(int32_t w, int32_t h)
{
	// Texel centres land on pixel centres: x = 2u - 1 - 1/w, y = 1 - 2v + 1/h.
	const float fw = static_cast<float>(std::max(w, 1)), fh = static_cast<float>(std::max(h, 1));
	SFBTransform camera;
	camera.forward = SHMatrix::Identity();
	camera.forward.m[0][0] = 2.0f;
	camera.forward.m[0][3] = -1.0f - 1.0f / fw;
	camera.forward.m[1][1] = -2.0f;
	camera.forward.m[1][3] = 1.0f + 1.0f / fh;
	camera.forward.m[2][2] = 0.0f;
	camera.backward = SHMatrix::Identity();
	camera.backward.m[0][0] = 0.5f;
	camera.backward.m[0][3] = (1.0f + 1.0f / fw) * 0.5f;
	camera.backward.m[1][1] = -0.5f;
	camera.backward.m[1][3] = (1.0f + 1.0f / fh) * 0.5f;
	return camera;
}

void GetParticleLightColours(const SLightSetup &light, float colours[6])
{
	for (int i = 0; i < 3; ++i)
	{
		colours[i] = light.words[4 + i] + light.words[7 + i];
		colours[3 + i] = light.words[4 + i] + light.words[10 + i];
	}
}

void ResetShadowTransform(float transform[16])
{
	const float start[16] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
	std::copy(start, start + 16, transform);
}

SHMatrix MakeShadowBatchMatrix(const float t[16], int32_t n)
{
	// The same four rows (parameters, row U, row V, scale and offset) with the
	// scale and offset turned from texture space to clip space.
	const float texel = 1.0f + 1.0f / static_cast<float>(std::max(n, 1));
	SHMatrix m;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			m.m[r][c] = t[4 * r + c];
	m.m[3][0] = t[12] * 2.0f;
	m.m[3][1] = t[13] * -2.0f;
	m.m[3][2] = 2.0f * t[14] - texel;
	m.m[3][3] = texel - 2.0f * t[15];
	return m;
}

NGfx::CTexture *GetCurrentShadowMap() { return currentShadowMap.GetPtr(); }

void AddMaterialBatches(std::vector<SEffectBatch> *batches, SRenderLists &lists, const SPassLighting &lighting, const CFogOfWar *fogGrid)
{
	SPassLighting clear = lighting;
	clear.fogOfWar = nullptr;
	// Per group: -1 not asked yet, 1 the fog leaves it as it is, 0 not.
	std::vector<int8_t> clearGroups(fogGrid && lighting.fogOfWar ? lists.GetGroupCount() : 0, -1);
	auto isClear = [&](const SRenderBucket &bucket) {
		if (clearGroups.empty())
			return false;
		for (const SRenderItem &item : bucket.items)
		{
			if (item.group < 0 || item.group >= static_cast<int32_t>(clearGroups.size()))
				return false;
			int8_t &known = clearGroups[item.group];
			if (known < 0)
				known = fogGrid->IsClearOver(lists.GetGroup(item.group).bound) ? 1 : 0;
			if (known == 0)
				return false;
		}
		return true;
	};
	for (int32_t b = 1; b < lists.GetBucketCount(); ++b)
	{
		if (b < static_cast<int32_t>(lists.bucketStates.size()) && lists.bucketStates[b] != 0)
			continue;
		SRenderBucket &bucket = lists.GetBucket(b);
		if (!bucket.material)
			continue;
		SRenderPass request;
		request.batches = batches;
		request.bucket = &bucket;
		request.word = bucket.word;
		bucket.material->AddBatches(request, isClear(bucket) ? clear : lighting);
	}
}

void MaskCoveredPixels(NGfx::SRenderContext &context, const std::vector<CTRect<float>> &rectangles, float depth)
{
	NGfx::ClearDepthOf(context, rectangles.data(), rectangles.size(), depth);
}

CTRect<float> GetShownClipRect(const NGfx::SRenderContext &context)
{
	const CTRect<float> whole(-1, 1, 1, -1);
	if (!context.hasScissor)
		return whole;
	float width = 0, height = 0;
	if (context.targetKind == NGfx::TARGET_TEXTURE && context.targetTexture)
		width = float(context.targetTexture->GetWidth()), height = float(context.targetTexture->GetHeight());
	else if (context.targetKind == NGfx::TARGET_BACK_BUFFER)
		NGfx::GetScreenSize(&width, &height);
	if (width <= 0 || height <= 0)
		return whole;
	const CTRect<int32_t> &r = context.scissor;
	return CTRect<float>(2 * float(r.left) / width - 1, 1 - 2 * float(r.top) / height, 2 * float(r.right) / width - 1, 1 - 2 * float(r.bottom) / height);
}

CTRect<int32_t> GetUncoveredBound(int32_t width, int32_t height, const std::vector<CTRect<float>> &covered)
{
	CTRect<float> bound(0, 0, float(width), float(height));
	// A cut can let another rectangle span what is left: again until none cuts.
	for (bool cut = true; cut;)
	{
		cut = false;
		for (const CTRect<float> &r : covered)
		{
			const bool acrossX = r.left <= bound.left && r.right >= bound.right;
			const bool acrossY = r.top <= bound.top && r.bottom >= bound.bottom;
			CTRect<float> next = bound;
			if (acrossY && r.left <= bound.left && r.right > bound.left)
				next.left = r.right;
			else if (acrossY && r.right >= bound.right && r.left < bound.right)
				next.right = r.left;
			else if (acrossX && r.top <= bound.top && r.bottom > bound.top)
				next.top = r.bottom;
			else if (acrossX && r.bottom >= bound.bottom && r.top < bound.bottom)
				next.bottom = r.top;
			if (next.right <= next.left || next.bottom <= next.top)
				return CTRect<int32_t>(0, 0, 0, 0);
			cut = cut || next != bound;
			bound = next;
		}
	}
	// Part pixels stay inside.
	return CTRect<int32_t>(int32_t(std::floor(bound.left)), int32_t(std::floor(bound.top)), int32_t(std::ceil(bound.right)), int32_t(std::ceil(bound.bottom)));
}

int32_t LeaveOutGroupsBeyond(SRenderLists &lists, const SHMatrix &viewProjection, const CTRect<float> &shown)
{
	// Four pixels of a 1024-pixel target: the groups' boxes are not pixel-exact.
	constexpr float MARGIN = 0.008f;
	const int32_t count = lists.GetGroupCount();
	int32_t leftOut = 0;
	for (int32_t g = 0; g < count; ++g)
	{
		const SBound &bound = lists.GetGroup(g).bound;
		CVec3 half = bound.halfSize;
		if (half.x <= 0 && half.y <= 0 && half.z <= 0)
			half = CVec3(bound.radius, bound.radius, bound.radius);
		float left = 1e38f, right = -1e38f, bottom = 1e38f, top = -1e38f;
		bool beside = false;
		for (int corner = 0; corner < 8 && !beside; ++corner)
		{
			const CVec3 p = BoxCorner(bound.centre, half, corner);
			const auto row = [&](int r) {
				return viewProjection.m[r][0] * p.x + viewProjection.m[r][1] * p.y + viewProjection.m[r][2] * p.z + viewProjection.m[r][3];
			};
			const float w = row(3);
			// A corner at or behind the eye: the box's picture has no bound.
			beside = !(w > 1e-6f);
			const float x = row(0) / w, y = row(1) / w;
			left = std::min(left, x);
			right = std::max(right, x);
			bottom = std::min(bottom, y);
			top = std::max(top, y);
		}
		if (beside || (right + MARGIN >= shown.left && left - MARGIN <= shown.right && top + MARGIN >= shown.bottom && bottom - MARGIN <= shown.top))
			continue;
		if (lists.groupStates.size() < size_t(count))
			lists.groupStates.resize(count, 0);
		lists.groupStates[g] = 1;
		++leftOut;
	}
	return leftOut;
}

SLightPassResult DrawLightPass(NGfx::SRenderContext &context, const SLightPassInput &input)
{
	SLightPassResult result;
	int32_t flags = input.flags;
	if (NGfx::IsNoShadows())
		flags |= 1;
	result.shadowsOff = (flags & 1) != 0;
	currentShadowMap = result.shadowsOff ? GetNoShadowTexture() : NGfx::GetNamedTexture(&depthMap);
	// Without a shadow target this mode draws as without shadows.
	if (!IsValid(currentShadowMap))
	{
		result.shadowsOff = true;
		currentShadowMap = GetNoShadowTexture();
	}
	result.shadowMap = currentShadowMap.GetPtr();

	SLightSetup light;
	if (input.sun)
		input.sun->GetPassLight(light.words);
	light.words[24] = input.shadeBlend;
	ResetShadowTransform(result.shadowTransform);
	if (!result.shadowsOff)
		result.shadowBatches = DrawShadowMap(input, result.shadowTransform, light, GetShownClipRect(context));
	// Without shadows the particles read a map with no caster and full cloud
	// light (the no-shadow map's black would leave them all unlit).
	result.particleBatches = DrawParticleLighting(input, result.shadowTransform, result.shadowsOff ? GetNoCasterTexture() : currentShadowMap.GetPtr(), light);

	if (input.clearMode == 2)
		NGfx::ClearTarget(context, input.clearColour);
	else if (input.clearMode == 1)
		NGfx::ClearDepth(context);
	if (input.clearMode != 0 && input.coveredPixels)
		MaskCoveredPixels(context, *input.coveredPixels);
	SPassLighting lighting;
	lighting.shadowTransform = result.shadowTransform;
	lighting.shadowMap = currentShadowMap.GetPtr();
	lighting.fog = input.fog;
	lighting.sceneConstants = input.sceneConstants;
	lighting.fogOfWar = input.fogOfWar;
	if (input.drawOption != 2 && input.lists)
	{
		std::vector<SEffectBatch> batches;
		AddMaterialBatches(&batches, *input.lists, lighting, input.fogOfWarGrid);
		result.materialBatches = static_cast<int32_t>(batches.size());
		// The groups the scissor rectangle would cut whole (those under the
		// interface panel) are not drawn; the lists keep them for what follows.
		const std::vector<uint8_t> states = input.lists->groupStates;
		if (context.hasScissor)
			LeaveOutGroupsBeyond(*input.lists, input.camera.forward, GetShownClipRect(context));
		DrawRenderLists(input.camera, context, batches, *input.lists, light, nullptr);
		input.lists->groupStates = states;
	}
	currentShadowMap = nullptr;
	return result;
}

int32_t DrawFixedFunctionPass(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists, int32_t drawOption)
{
	if (drawOption == 2)
		return 0;
	SPassLighting lighting;
	SLightSetup light;
	std::vector<SEffectBatch> batches;
	AddMaterialBatches(&batches, lists, lighting);
	DrawRenderLists(camera, context, batches, lists, light, nullptr);
	return static_cast<int32_t>(batches.size());
}

int32_t DrawOverdrawPass(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists)
{
	std::vector<SEffectBatch> batches;
	for (int32_t b = 0; b < lists.GetBucketCount(); ++b)
	{
		if (b < static_cast<int32_t>(lists.bucketStates.size()) && lists.bucketStates[b] != 0)
			continue;
		SRenderPass request;
		request.batches = &batches;
		request.bucket = &lists.GetBucket(b);
		request.word = lists.GetBucket(b).word;
		request.AddBatch(5, 100, 26, 0, &OVERDRAW_COLOUR, nullptr, nullptr);
	}
	DrawRenderLists(camera, context, batches, lists, SLightSetup(), nullptr);
	return static_cast<int32_t>(batches.size());
}
} // namespace NGScene

namespace NGScene
{
int32_t DrawLightmapPass(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists)
{
	std::vector<SEffectBatch> batches;
	for (int32_t b = 1; b < lists.GetBucketCount(); ++b)
	{
		if (b < static_cast<int32_t>(lists.bucketStates.size()) && lists.bucketStates[b] != 0)
			continue;
		SRenderBucket &bucket = lists.GetBucket(b);
		if (!IsValid(bucket.material) || !bucket.material->UsesLightmap())
			continue;
		CPtrFuncBase<NGfx::CTexture> *lightmap = dynamic_cast<CPtrFuncBase<NGfx::CTexture> *>(bucket.object.GetPtr());
		if (!IsValid(lightmap))
			continue;
		lightmap->Refresh();
		NGfx::CTexture *texture = lightmap->GetValue();
		if (!IsValidObject(texture))
			continue;
		SRenderPass request;
		request.batches = &batches;
		request.bucket = &bucket;
		request.word = bucket.word;
		request.AddBatch(11, 10, 0, 0, texture, nullptr, nullptr);
	}
	DrawRenderLists(camera, context, batches, lists, SLightSetup(), nullptr);
	return static_cast<int32_t>(batches.size());
}
} // namespace NGScene
