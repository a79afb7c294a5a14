#include "scene/light_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x01693170, NGScene::CLightStateNode)
REGISTER_CLASS(0x02511009, NGScene::CDirectionalLight)
REGISTER_CLASS(0x01961170, NGScene::CPointLight)
REGISTER_CLASS(0x02682130, NGScene::CDynamicPointLight)
DEFINE_REGISTRATION_UNIT(SceneLightState)

namespace NGScene
{
namespace
{
int32_t lightChangeCounter = 0;
int32_t shadeMapCounter = 0;
int32_t pointLightCounter = 0;

int16_t ToFixed(float f)
{
	const float scaled = f * 16384.0f;
	if (!(scaled == scaled))
		return 0;
	const float r = std::nearbyint(scaled);
	return static_cast<int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

bool SameMap(const CArray2D<uint8_t> &a, const CArray2D<uint8_t> &b)
{
	if (a.GetSizeX() != b.GetSizeX() || a.GetSizeY() != b.GetSizeY())
		return false;
	for (int y = 0; y < a.GetSizeY(); ++y)
		if (a.GetSizeX() > 0 && std::memcmp(const_cast<CArray2D<uint8_t> &>(a)[y], const_cast<CArray2D<uint8_t> &>(b)[y], a.GetSizeX()) != 0)
			return false;
	return true;
}

SPointLightRecord MakeRecord(const CVec3 &position, float radius, const CVec3 &colour, int32_t key)
{
	SPointLightRecord record;
	record.position = position;
	record.radius = radius;
	record.colour = CVec3(colour.x * colour.x * colour.x, colour.y * colour.y * colour.y, colour.z * colour.z * colour.z);
	record.key = key;
	return record;
}
} // namespace

int32_t NextLightChange() { return ++lightChangeCounter; }

SFixed4 PackFixed(const CVec3 &v)
{
	SFixed4 r;
	r.v[0] = ToFixed(v.z);
	r.v[1] = ToFixed(v.y);
	r.v[2] = ToFixed(v.x);
	r.v[3] = 0;
	return r;
}

void SPerVertexLightState::SetDirectionalLight(const CVec3 &ambientColour, const CVec3 &diffuseColour, const CVec3 &backColour,
	const CVec3 &secondDiffuseColour, const CVec3 &towardsLight, int32_t change)
{
	ambient = PackFixed(ambientColour);
	for (int i = 0; i < 3; ++i)
		ambient.v[i] = static_cast<int16_t>((ambient.v[i] >> 2) + 8);
	diffuse = PackFixed(diffuseColour);
	backLight = PackFixed(backColour);
	secondDiffuse = PackFixed(secondDiffuseColour);
	direction = PackFixed(towardsLight);
	for (int i = 0; i < 3; ++i)
		normalBias.v[i] = static_cast<int16_t>(0x8000);
	normalBias.v[3] = 0;
	lightChange = change;
	ambientColor = ambientColour;
	diffuseColor = diffuseColour;
	lightDirection = towardsLight;
}

void SPerVertexLightState::AddDynamicPointLight(const CVec3 &position, float radius, const CVec3 &colour)
{
	dynamicLights.push_back(MakeRecord(position, radius, colour, 0));
}

void SPerVertexLightState::AddStaticPointLight(const CVec3 &position, float radius, const CVec3 &colour, int32_t key)
{
	staticLights.push_back(MakeRecord(position, radius, colour, key));
}

void SPerVertexLightState::SetShadeMap(const CArray2D<uint8_t> &map, float scale)
{
	if (SameMap(map, shadeMap))
		shadeMapUnchanged = 1;
	else
	{
		shadeMapUnchanged = 0;
		previousShadeMap = shadeMap;
		shadeMap = map;
		previousShadeMapId = shadeMapId;
		shadeMapId = ++shadeMapCounter;
	}
	if (previousShadeMap.GetSizeX() != shadeMap.GetSizeX())
	{
		previousShadeMap = shadeMap;
		previousShadeMapId = shadeMapId;
	}
	shadeMapParam = scale;
}

float SPerVertexLightState::GetShadeBlend() const
{
	if (shadeMap.GetSizeX() <= 1 || shadeMapUnchanged)
		return 1.0f;
	return shadeBlend;
}

void SPerVertexLightState::SortStaticLights()
{
	if (staticLights.size() < 2)
		return;
	// Keys are unique creation numbers; a stable sort by signed key.
	std::stable_sort(staticLights.begin(), staticLights.end(),
		[](const SPointLightRecord &a, const SPointLightRecord &b) { return a.key < b.key; });
}

// ---- lights set from values ----
CDirectionalLight::CDirectionalLight(const CVec3 &ambientColour, const CVec3 &diffuseColour, const CVec3 &lightDirection)
{
	Set(ambientColour, diffuseColour, CVec3(0, 0, 0), diffuseColour, lightDirection);
}

void CDirectionalLight::Set(const CVec3 &ambientColour, const CVec3 &diffuseColour, const CVec3 &backColour,
	const CVec3 &secondDiffuseColour, const CVec3 &lightDirection)
{
	ambient = ambientColour;
	diffuse = diffuseColour;
	back = backColour;
	secondDiffuse = secondDiffuseColour;
	direction = lightDirection;
	Normalize(&direction);
	change = NextLightChange();
	IncrementVersion();
}

void CDirectionalLight::AddToLightState(SPerVertexLightState *state)
{
	state->SetDirectionalLight(ambient, diffuse, back, secondDiffuse, -direction, change);
}

int CDirectionalLight::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &ambient, 12, 1);
	saver.DataChunk(2, &diffuse, 12, 1);
	saver.DataChunk(3, &back, 12, 1);
	saver.DataChunk(4, &secondDiffuse, 12, 1);
	saver.DataChunk(5, &direction, 12, 1);
	saver.Add(10, &shadowExtent);
	if (saver.IsReading())
		change = NextLightChange();
	return 0;
}

CPointLight::CPointLight(const CVec3 &lightPosition, float lightRadius, const CVec3 &lightColour)
	: position(lightPosition), radius(lightRadius), colour(lightColour), key(++pointLightCounter)
{
}

bool CPointLight::IsAffecting(const CTransformStack &volume) { return volume.IsSphereVisible(CVec4(position, radius)); }

void CPointLight::AddToLightState(SPerVertexLightState *state) { state->AddStaticPointLight(position, radius, colour, key); }

int CPointLight::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &position, 12, 1);
	saver.DataChunk(2, &radius, 4, 1);
	saver.DataChunk(3, &colour, 12, 1);
	saver.DataChunk(4, &key, 4, 1);
	if (saver.IsReading() && key > pointLightCounter)
		pointLightCounter = key;
	return 0;
}

void CDynamicPointLight::AddToLightState(SPerVertexLightState *state) { state->AddDynamicPointLight(position, radius, colour); }

// ---- the node ----
void CLightStateNode::SetDirectionalLight(ILight *light)
{
	directionalLight = light;
	directionalVersion = 0;
	dirty = 1;
}

void CLightStateNode::AddPointLight(ILight *light)
{
	staticLights.push_back(light);
	dirty = 1;
}

void CLightStateNode::AddDynamicLight(ILight *light) { dynamicLights.push_back(light); }

void CLightStateNode::SetShadeBlend(float blend)
{
	value.SetShadeBlend(blend);
	dirty = 1;
}

void CLightStateNode::SetShadeMap(const CArray2D<uint8_t> &map, float scale)
{
	value.SetShadeMap(map, scale);
	dirty = 1;
}

bool CLightStateNode::NeedUpdate()
{
	bool changed = false;
	if (IsValid(directionalLight))
	{
		directionalLight->Refresh();
		changed = directionalLight->GetVersion() != directionalVersion;
		directionalVersion = directionalLight->GetVersion();
	}
	bool removed = false;
	nstl::vector<CPtr<ILight>> kept;
	for (auto &light : staticLights)
	{
		if (IsValid(light))
			kept.push_back(light);
		else
			removed = true;
	}
	if (removed)
		staticLights.swap(kept);
	SPerVertexLightState &state = value;
	const bool hadDynamic = !state.dynamicLights.empty();
	state.dynamicLights.clear();
	for (auto &light : dynamicLights)
		if (IsValid(light) && light->IsAffecting(clipVolume))
			light->AddToLightState(&state);
	return changed || removed || dirty != 0 || hadDynamic || !state.dynamicLights.empty();
}

void CLightStateNode::Recalc()
{
	dirty = 0;
	SPerVertexLightState &state = value;
	state.staticLights.clear();
	if (IsValid(directionalLight))
		directionalLight->AddToLightState(&state);
	for (auto &light : staticLights)
		if (IsValid(light))
			light->AddToLightState(&state);
	state.SortStaticLights();
}

int CLightStateNode::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &directionalLight);
	saver.AddPtrVector(3, &staticLights);
	saver.AddPtrVector(4, &dynamicLights);
	saver.DataChunk(5, &reserved, 1, 1);
	saver.DataChunk(6, &dirty, 1, 1);
	return 0;
}
float CDirectionalLight::GetShadowExtent(float needed)
{
	if (shadowExtent * 0.7f > needed)
		shadowExtent = needed;
	if (needed > shadowExtent)
		shadowExtent = std::nearbyint(needed + 0.5f);
	return shadowExtent;
}

void CDirectionalLight::GetPassLight(float words[20]) const
{
	const CVec3 values[6] = {diffuse, ambient, diffuse, back, secondDiffuse, CVec3(-direction.x, -direction.y, -direction.z)};
	words[0] = 1;
	for (int i = 0; i < 6; ++i)
	{
		words[1 + 3 * i] = values[i].x;
		words[2 + 3 * i] = values[i].y;
		words[3 + 3 * i] = values[i].z;
	}
	words[19] = 0;
}
} // namespace NGScene
