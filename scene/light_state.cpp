/*
 * Collects the sun, the static point lights and the animated point lights of a scene into one
 * SPerVertexLightState. CLightStateNode drives this in two steps: NeedUpdate refreshes the sun,
 * drops dead lights and refills the dynamic records, then Recalc writes the sun and the static
 * records. The lights write themselves into the state through AddToLightState, so the node needs
 * no knowledge of their kinds. The counters for light changes, shade maps and creation numbers are
 * plain globals shared by all scenes.
 */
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
REGISTER_CLASS(0x1206A381, NGScene::CAnimLight)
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
	// 1.0 becomes 16384, and 2.0 becomes 32768, which the clamp brings down to 32767.
	const float scaled = f * 16384.0f;
	// Only a NaN differs from itself. It has to leave here, because the clamp would let it through
	// to the integer cast.
	if (!(scaled == scaled))
		return 0;
	// The clamp comes before the cast, since casting an out-of-range float to int16 is undefined.
	const float r = std::nearbyint(scaled);
	return static_cast<int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

bool SameMap(const CArray2D<uint8_t> &a, const CArray2D<uint8_t> &b)
{
	// Two empty maps count as the same. Rows are compared one by one, and the const_cast only
	// serves to reach them.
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
	// Cubing keeps the sign and darkens values below 1: 0.5 is stored as 0.125.
	record.colour = CVec3(colour.x * colour.x * colour.x, colour.y * colour.y * colour.y, colour.z * colour.z * colour.z);
	record.key = key;
	return record;
}
} // namespace

int32_t NextLightChange() { return ++lightChangeCounter; }
int32_t GetLightChange() { return lightChangeCounter; }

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
	// An ambient of 0.25 packs to 4096, shifts down to 1024 and is stored as 1032. The spare lane
	// is left at 0.
	for (int i = 0; i < 3; ++i)
		ambient.v[i] = static_cast<int16_t>((ambient.v[i] >> 2) + 8);
	diffuse = PackFixed(diffuseColour);
	backLight = PackFixed(backColour);
	secondDiffuse = PackFixed(secondDiffuseColour);
	direction = PackFixed(towardsLight);
	// As an int16 this is -32768, the lowest value a lane can hold.
	for (int i = 0; i < 3; ++i)
		normalBias.v[i] = static_cast<int16_t>(0x8000);
	normalBias.v[3] = 0;
	lightChange = change;
	// The float copies keep the full values, without the rounding and clamping of the packed ones.
	ambientColor = ambientColour;
	diffuseColor = diffuseColour;
	lightDirection = towardsLight;
}

void SPerVertexLightState::AddDynamicPointLight(const CVec3 &position, float radius, const CVec3 &colour)
{
	// Dynamic records carry key 0, as SortStaticLights orders the static list alone.
	dynamicLights.push_back(MakeRecord(position, radius, colour, 0));
}

void SPerVertexLightState::AddStaticPointLight(const CVec3 &position, float radius, const CVec3 &colour, int32_t key)
{
	staticLights.push_back(MakeRecord(position, radius, colour, key));
}

// Keeps the current and the previous map as a pair of equal width. In a fresh program the first
// map gets id 1 and, as the widths differ, also becomes the previous map. A second map of that
// width gets id 2 and leaves id 1 as the previous one.
void SPerVertexLightState::SetShadeMap(const CArray2D<uint8_t> &map, float scale)
{
	if (SameMap(map, shadeMap))
		shadeMapUnchanged = 1;
	else
	{
		shadeMapUnchanged = 0;
		// The old map and its id must move over before the new ones overwrite them.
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

// Setting an identical map again makes this return 1 without touching the stored shadeBlend, which
// counts again once a different map is set.
float SPerVertexLightState::GetShadeBlend() const
{
	if (shadeMap.GetSizeX() <= 1 || shadeMapUnchanged)
		return 1.0f;
	return shadeBlend;
}

// Makes the record order follow the creation of the lights, whatever order they were added to the
// node in.
void SPerVertexLightState::SortStaticLights()
{
	if (staticLights.size() < 2)
		return;
	// Keys are unique creation numbers; a stable sort by signed key.
	std::stable_sort(staticLights.begin(), staticLights.end(),
		[](const SPointLightRecord &a, const SPointLightRecord &b) { return a.key < b.key; });
}

// ---- the sun ----
CDirectionalLight::CDirectionalLight() : CDirectionalLight(CVec3(0.25f, 0.25f, 0.25f), CVec3(0.25f, 0.25f, 0.25f), CVec3(0.707f, 0, -0.707f)) {}

CDirectionalLight::CDirectionalLight(CFuncBase<CVec3> *diffuse, CFuncBase<CVec3> *sunColor, const CVec3 &lightDirection,
	const CVec3 &lightShadowDirection, float lightShadowRange, CFuncBase<CVec3> *ambient, CFuncBase<CVec3> *backLight,
	CFuncBase<CVec3> *secondDiffuse, CVersioningBase *cloudTextureNode, CFuncBase<SHMatrix> *cloudTransformNode)
	: diffuseNode(diffuse), sunColorNode(sunColor), ambientNode(ambient), direction(lightDirection), shadowRange(lightShadowRange),
	  backLightNode(backLight), secondDiffuseNode(secondDiffuse), shadowDirection(lightShadowDirection), cloudTexture(cloudTextureNode),
	  cloudTransform(cloudTransformNode)
{
	// Holds the reciprocal of the range, so a range of 40 gives 0.025; the range passed in must
	// not be zero. The member defaults pair 20 with 1/20 in the same way.
	shadowParams[2] = 1.0f / shadowRange;
}

CDirectionalLight::CDirectionalLight(const CVec3 &ambientColour, const CVec3 &diffuseColour, const CVec3 &lightDirection)
{
	Set(ambientColour, diffuseColour, CVec3(0, 0, 0), diffuseColour, lightDirection);
}

// Replaces the five colour inputs with constant nodes and turns the shadow along with the light.
// The shadow range and the cloud inputs stay as they were.
void CDirectionalLight::Set(const CVec3 &ambientColour, const CVec3 &diffuseColour, const CVec3 &backColour,
	const CVec3 &secondDiffuseColour, const CVec3 &lightDirection)
{
	diffuseNode.Set(new CCVec3(diffuseColour));
	sunColorNode.Set(new CCVec3(diffuseColour));
	ambientNode.Set(new CCVec3(ambientColour));
	backLightNode.Set(new CCVec3(backColour));
	secondDiffuseNode.Set(new CCVec3(secondDiffuseColour));
	direction = lightDirection;
	shadowDirection = lightDirection;
	// The directions are plain members that NeedUpdate does not watch, so the version is raised by
	// hand for CLightStateNode to notice the change.
	IncrementVersion();
	changeNumber = NextLightChange();
}

bool CDirectionalLight::NeedUpdate()
{
	// Every node is looked at, also after one has already changed.
	bool changed = diffuseNode.Refresh();
	// Refresh stands left of the || so that short-circuit evaluation cannot skip it.
	changed = ambientNode.Refresh() || changed;
	changed = backLightNode.Refresh() || changed;
	changed = secondDiffuseNode.Refresh() || changed;
	changed = sunColorNode.Refresh() || changed;
	if (changed)
		changeNumber = NextLightChange();
	return changed;
}

// Reads the node values without refreshing them, so the light must have been refreshed first, as
// CLightStateNode::NeedUpdate does. The state receives the global change number, not this light's
// own, and the direction is negated to point towards the light.
void CDirectionalLight::AddToLightState(SPerVertexLightState *state)
{
	state->SetDirectionalLight(ambientNode.GetValue(), diffuseNode.GetValue(), backLightNode.GetValue(), secondDiffuseNode.GetValue(), -direction,
		GetLightChange());
}

// On false the matrix is left unwritten, so the caller must check the result before using it.
bool CDirectionalLight::GetCloudMatrix(SHMatrix *matrix)
{
	if (!IsValid(cloudTexture))
		return false;
	*matrix = SHMatrix::Identity();
	if (CFuncBase<SHMatrix> *node = cloudTransform.GetNode(); IsValid(node))
	{
		cloudTransform.Refresh();
		*matrix = node->GetValue();
	}
	return true;
}

CVersioningBase *CDirectionalLight::RefreshCloudTexture()
{
	if (!IsValid(cloudTexture))
		return nullptr;
	cloudTexture->Refresh();
	cloudTextureVersion = cloudTexture->GetVersion();
	return cloudTexture.GetPtr();
}

int CDirectionalLight::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the saved format and must keep their meaning. The change number and
	// the cloud texture version are not saved.
	diffuseNode.Serialize(saver, 2);
	sunColorNode.Serialize(saver, 3);
	ambientNode.Serialize(saver, 4);
	saver.DataChunk(5, shadowParams, sizeof(shadowParams), 1);
	saver.DataChunk(6, &direction, 12, 1);
	saver.Add(7, &shadowRange);
	backLightNode.Serialize(saver, 8);
	secondDiffuseNode.Serialize(saver, 9);
	saver.Add(10, &shadowExtent);
	saver.DataChunk(11, &shadowDirection, 12, 1);
	saver.AddObj(12, &cloudTexture);
	cloudTransform.Serialize(saver, 13);
	return 0;
}

// ---- point lights ----
CPointLight::CPointLight() : creationNumber(++pointLightCounter) {}

CPointLight::CPointLight(const CVec3 &lightPosition, float lightRadius, const CVec3 &lightColour)
	: position(lightPosition), radius(lightRadius), colour(lightColour), creationNumber(++pointLightCounter)
{
	Place();
}

// Derives the bound and the light box from position and radius, so it must run again whenever
// either changes.
void CPointLight::Place()
{
	bound.centre = position;
	bound.radius = radius;
	bound.halfSize = CVec3(radius, radius, radius);
	// The box of the light's reach: seen from the light looking along +z, as
	// wide and high as its diameter and as deep.
	SHMatrix placement = SHMatrix::Identity();
	// Column 1 now holds +z and column 2 holds -y, a quarter turn about x: the local point (0, 1,
	// 0) lands one unit above the light in z.
	placement.m[1][1] = 0;
	placement.m[2][1] = 1;
	placement.m[1][2] = -1;
	placement.m[2][2] = 0;
	placement.m[0][3] = position.x;
	placement.m[1][3] = position.y;
	placement.m[2][3] = position.z;
	// Starts from a fresh stack, so a light without reach keeps no box from an earlier placement
	// and no projection of zero width is set up.
	volume = CTransformStack();
	if (radius > 0)
	{
		volume.SetOrthographic(2 * radius, 2 * radius, -radius, radius);
		volume.SetCamera(placement);
		volume.BuildClipPlanes();
	}
}

// CLightStateNode asks this of its dynamic lights only; Recalc adds the static ones whether or not
// they are in view.
bool CPointLight::IsAffecting(const CTransformStack &view) { return view.IsBoundVisible(bound); }

void CPointLight::AddToLightState(SPerVertexLightState *state) { state->AddStaticPointLight(position, radius, colour, creationNumber); }

int CPointLight::Serialize(IBinSaver &saver)
{
	// The bound is still stored, but on reading Place replaces it. The creation number is not
	// stored, so a loaded light sorts by the number it took when constructed.
	saver.DataChunk(2, &bound, 28, 1);
	saver.DataChunk(3, &position, 12, 1);
	saver.Add(4, &radius);
	saver.DataChunk(6, &colour, 12, 1);
	// The light box is made again from the position and the radius rather
	// than read as a memory image.
	if (saver.IsReading())
	{
		// One sum tests all three components, as a NaN or an infinity in any of them makes the sum
		// non-finite. Such a light gets radius 0 and therefore no box.
		if (!std::isfinite(radius) || !std::isfinite(position.x + position.y + position.z))
			radius = 0;
		Place();
	}
	return 0;
}

// ---- lights that follow an animated light ----
const CAnimLight *CDynamicPointLight::GetShining()
{
	if (!IsValid(light))
		return nullptr;
	// The animator must be refreshed before its value is read, or the light would show an earlier
	// moment.
	light->Refresh();
	lightVersion = light->GetVersion();
	const CAnimLight *value = light->GetValue();
	if (!value || !value->active || value->finished)
		return nullptr;
	return value;
}

bool CDynamicPointLight::IsAffecting(const CTransformStack &view)
{
	const CAnimLight *value = GetShining();
	return value && view.IsSphereVisible(CVec4(value->position.x, value->position.y, value->position.z, value->radius));
}

void CDynamicPointLight::AddToLightState(SPerVertexLightState *state)
{
	// A light of no reach lights nothing.
	if (const CAnimLight *value = GetShining(); value && value->radius > 0)
		state->AddDynamicPointLight(value->position, value->radius, value->color);
}

int CDynamicPointLight::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &light);
	return 0;
}

// ---- the node ----
void CLightStateNode::SetDirectionalLight(ILight *light)
{
	directionalLight = light;
	// The version 0 belongs to no particular light; dirty forces the update even if the new
	// light's version is also 0.
	directionalVersion = 0;
	dirty = 1;
}

void CLightStateNode::AddPointLight(ILight *light)
{
	staticLights.push_back(light);
	dirty = 1;
}

// No dirty mark is needed, because NeedUpdate walks the dynamic lights on every call.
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

// Does more than test: it prunes both light lists and refills the dynamic records in place, culled
// against the clip volume set last.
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
	// Must be read before the clear. It reports one more change after the last dynamic light has
	// gone out, so that readers see the emptied list.
	const bool hadDynamic = !state.dynamicLights.empty();
	state.dynamicLights.clear();
	// Lights their holders let go leave the list.
	for (size_t i = 0; i < dynamicLights.size();)
	{
		if (!IsValid(dynamicLights[i]))
		{
			dynamicLights.erase(dynamicLights.begin() + static_cast<long>(i));
			// After the erase the next light sits at index i, so i must not advance.
			continue;
		}
		if (dynamicLights[i]->IsAffecting(clipVolume))
			dynamicLights[i]->AddToLightState(&state);
		++i;
	}
	return changed || removed || dirty != 0 || hadDynamic || !state.dynamicLights.empty();
}

// Rebuilds the static records and the sun. The dynamic records must not be cleared here, as
// NeedUpdate has just filled them.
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
	// The gathered state and the clip volume are not saved, only the lights and the two flag
	// bytes.
	saver.AddObj(2, &directionalLight);
	saver.AddPtrVector(3, &staticLights);
	saver.AddPtrVector(4, &dynamicLights);
	saver.DataChunk(5, &reserved, 1, 1);
	saver.DataChunk(6, &dirty, 1, 1);
	return 0;
}
// With a current size of 10, a need of 8 keeps 10, a need of 6 shrinks to exactly 6, and a need of
// 10.2 grows to 11. The size starts at 0, so the first positive need sets it.
float CDirectionalLight::GetShadowExtent(float needed)
{
	if (shadowExtent * 0.7f > needed)
		shadowExtent = needed;
	if (needed > shadowExtent)
		shadowExtent = std::nearbyint(needed + 0.5f);
	return shadowExtent;
}

// Fills all 20 floats from the values last refreshed. The six vectors take words 1 to 18, so the
// ambient starts at word 4 and the negated direction at word 16.
void CDirectionalLight::GetPassLight(float words[20]) const
{
	const CVec3 values[6] = {sunColorNode.GetValue(), ambientNode.GetValue(), diffuseNode.GetValue(), backLightNode.GetValue(),
		secondDiffuseNode.GetValue(), CVec3(-direction.x, -direction.y, -direction.z)};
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
