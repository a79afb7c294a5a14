#pragma once
// The scene's per-vertex light state: one value node that
// gathers the sun, the ambient and the point lights of a scene into a compact
// 16-bit fixed-point record read by the per-vertex lighting.
//
// Fixed-point vectors are four int16: the third, second and first float
// component (for colours blue, green, red), each times 16384 rounded to
// nearest, then 0. The ambient colour is held in units of 1/4096 plus 8.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "scene/nodes/scene_nodes.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "misc/transform_stack.h"

namespace NGScene
{
// Four int16 lanes in the byte order of a packed ARGB colour (b, g, r, spare).
struct SFixed4
{
	int16_t v[4] = {0, 0, 0, 0};
	friend bool operator==(const SFixed4 &a, const SFixed4 &b)
	{
		return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2] && a.v[3] == b.v[3];
	}
};
// (z, y, x, 0) of v times 16384, rounded to nearest and clamped to int16.
SFixed4 PackFixed(const CVec3 &v);

// A point light as the lighting reads it: colour already cubed per component.
struct SPointLightRecord
{
	CVec3 position;
	float radius = 0;
	CVec3 colour;
	int32_t key = 0;
};
static_assert(sizeof(SPointLightRecord) == 32);

struct SPerVertexLightState
{
	SFixed4 ambient;
	SFixed4 diffuse;
	SFixed4 secondDiffuse;
	SFixed4 backLight;
	SFixed4 direction;
	SFixed4 normalBias;
	int32_t lightChange = 0;
	CArray2D<uint8_t> shadeMap;
	CArray2D<uint8_t> previousShadeMap;
	int32_t shadeMapId = 0;
	int32_t previousShadeMapId = 0;
	float shadeMapParam = 0;
	float shadeBlend = 0;
	uint8_t shadeMapUnchanged = 0;
	nstl::vector<SPointLightRecord> dynamicLights;
	nstl::vector<SPointLightRecord> staticLights;
	CVec3 ambientColor;
	CVec3 diffuseColor;
	CVec3 lightDirection;

	void SetDirectionalLight(const CVec3 &ambientColour, const CVec3 &diffuseColour, const CVec3 &backColour,
		const CVec3 &secondDiffuseColour, const CVec3 &towardsLight, int32_t change);
	void AddDynamicPointLight(const CVec3 &position, float radius, const CVec3 &colour);
	void AddStaticPointLight(const CVec3 &position, float radius, const CVec3 &colour, int32_t key);
	void SetShadeBlend(float value) { shadeBlend = value; }
	void SetShadeMap(const CArray2D<uint8_t> &map, float scale);
	float GetShadeBlend() const;
	void SortStaticLights();
};

// A light of the scene: a value node that writes itself into a light state.
class ILight : public CVersioningBase
{
public:
	virtual bool IsAffecting(const CTransformStack &volume) = 0;
	virtual void AddToLightState(SPerVertexLightState *state) = 0;
};

// The value of an animated light (the light animators of effects yield it).
class CAnimLight : public CObjectBase
{
	OBJECT_BASIC_METHODS(CAnimLight);

public:
	CVec3 position;
	CVec3 color;
	float radius = 0;
	// 1 while the local time lies in the active interval.
	uint8_t active = 0;
	// 1 once the animation, with all its loops, is over.
	uint8_t finished = 0;

	int Serialize(IBinSaver &) override { return 0; }
};

// The sun: its colours are nodes (the ambient animator, the view's
// constants), read again whenever one of them has a new version; every such
// change takes the next global light-change number. It also carries the
// shadow projection's direction and range and the moving cloud shadows (a
// texture node, held as a bare node because the device's textures live
// above this library, and the cloud mover's matrix).
class CDirectionalLight : public ILight
{
	OBJECT_BASIC_METHODS(CDirectionalLight);

public:
	CDirectionalLight();
	CDirectionalLight(CFuncBase<CVec3> *diffuse, CFuncBase<CVec3> *sunColor, const CVec3 &direction, const CVec3 &shadowDirection,
		float shadowRange, CFuncBase<CVec3> *ambient, CFuncBase<CVec3> *backLight, CFuncBase<CVec3> *secondDiffuse,
		CVersioningBase *cloudTexture, CFuncBase<SHMatrix> *cloudTransform);
	// A sun of constant colours (tools and tests): the sun colour is the
	// diffuse one, no back light, the shadow along the light, range 20.
	CDirectionalLight(const CVec3 &ambient, const CVec3 &diffuse, const CVec3 &direction);
	void Set(const CVec3 &ambient, const CVec3 &diffuse, const CVec3 &back, const CVec3 &secondDiffuse, const CVec3 &direction);

	bool NeedUpdate() override;
	bool IsAffecting(const CTransformStack &) override { return true; }
	void AddToLightState(SPerVertexLightState *state) override;
	int Serialize(IBinSaver &saver) override;

	const CVec3 &GetDirection() const { return direction; }
	const CVec3 &GetShadowDirection() const { return shadowDirection; }
	float GetShadowRange() const { return shadowRange; }
	const float *GetShadowParams() const { return shadowParams; }
	int32_t GetChangeNumber() const { return changeNumber; }
	CFuncBase<CVec3> *GetDiffuseNode() const { return diffuseNode.GetNode(); }
	CFuncBase<CVec3> *GetAmbientNode() const { return ambientNode.GetNode(); }
	CFuncBase<CVec3> *GetSunColorNode() const { return sunColorNode.GetNode(); }
	CFuncBase<CVec3> *GetBackLightNode() const { return backLightNode.GetNode(); }
	CFuncBase<CVec3> *GetSecondDiffuseNode() const { return secondDiffuseNode.GetNode(); }
	// The record the light pass reads: kind, sun colour, ambient, diffuse,
	// back light, second diffuse, the negated direction and 0.
	void GetPassLight(float words[20]) const;
	// The size of the shadow projection for a needed size, kept with
	// hysteresis: it shrinks only below 70 % of the current size and grows
	// to whole units.
	float GetShadowExtent(float needed);
	// False without a cloud texture; else the cloud mover's matrix (the
	// identity without one).
	bool GetCloudMatrix(SHMatrix *matrix);
	// The cloud texture node, refreshed (null without one); its value is the
	// texture.
	CVersioningBase *RefreshCloudTexture();
	CVersioningBase *GetCloudTextureNode() const { return cloudTexture.GetPtr(); }
	CFuncBase<SHMatrix> *GetCloudTransformNode() const { return cloudTransform.GetNode(); }

private:
	CNodeInput<CVec3> diffuseNode;
	CNodeInput<CVec3> sunColorNode;
	CNodeInput<CVec3> ambientNode;
	float shadowParams[4] = {0, 0, 1.0f / 20.0f, 0};
	CVec3 direction{0.707f, 0, -0.707f};
	float shadowRange = 20.0f;
	CNodeInput<CVec3> backLightNode;
	CNodeInput<CVec3> secondDiffuseNode;
	float shadowExtent = 0;
	CVec3 shadowDirection{0.707f, 0, -0.707f};
	CObj<CVersioningBase> cloudTexture;
	int32_t cloudTextureVersion = 0;
	CNodeInput<SHMatrix> cloudTransform;
	int32_t changeNumber = 0;
};

// A static point light with a creation number as its key: its bound and its
// light box (an orthographic box of the light's reach around it) are fixed
// at construction. Destroying its contents empties it and takes a new number.
class CPointLight : public ILight
{
	OBJECT_BASIC_METHODS(CPointLight);

public:
	CPointLight();
	CPointLight(const CVec3 &position, float radius, const CVec3 &colour);
	bool IsAffecting(const CTransformStack &volume) override;
	void AddToLightState(SPerVertexLightState *state) override;
	int Serialize(IBinSaver &saver) override;
	const CVec3 &GetPosition() const { return position; }
	float GetRadius() const { return radius; }
	const CVec3 &GetColour() const { return colour; }
	const SBound &GetBound() const { return bound; }
	const CTransformStack &GetVolume() const { return volume; }
	int32_t GetCreationNumber() const { return creationNumber; }

private:
	void Place();

	SBound bound;
	CVec3 position;
	float radius = 0;
	CTransformStack volume;
	CVec3 colour;
	int32_t creationNumber = 0;
};

// A point light that follows an animated light: it lights the state only
// while the animation shines and has not finished.
class CDynamicPointLight : public ILight
{
	OBJECT_BASIC_METHODS(CDynamicPointLight);

public:
	CDynamicPointLight() = default;
	explicit CDynamicPointLight(CPtrFuncBase<CAnimLight> *light) : light(light) {}
	CPtrFuncBase<CAnimLight> *GetAnimation() const { return light.GetPtr(); }
	bool IsAffecting(const CTransformStack &volume) override;
	void AddToLightState(SPerVertexLightState *state) override;
	int Serialize(IBinSaver &saver) override;

private:
	// The shining value, or null.
	const CAnimLight *GetShining();

	CObj<CPtrFuncBase<CAnimLight>> light;
	int32_t lightVersion = 0;
};

class CLightStateNode : public CFuncBase<SPerVertexLightState>
{
	OBJECT_BASIC_METHODS(CLightStateNode);

public:
	// A fresh node has no clip planes: every dynamic light passes until the
	// first draw gives it the camera's volume.
	CLightStateNode() { clipVolume.ClearClipPlanes(); }
	void SetDirectionalLight(ILight *light);
	void AddPointLight(ILight *light);
	void AddDynamicLight(ILight *light);
	void SetShadeBlend(float value);
	void SetShadeMap(const CArray2D<uint8_t> &map, float scale);
	void SetClipVolume(const CTransformStack &volume) { clipVolume = volume; }

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

	int GetStaticLightCount() const { return static_cast<int>(staticLights.size()); }
	int GetDynamicLightCount() const { return static_cast<int>(dynamicLights.size()); }

private:
	CObj<ILight> directionalLight;
	int32_t directionalVersion = 0;
	nstl::vector<CPtr<ILight>> staticLights;
	nstl::vector<CPtr<ILight>> dynamicLights;
	uint8_t reserved = 0;
	uint8_t dirty = 0;
	CTransformStack clipVolume;
};

// The global light-change number: every change of a directional light takes the next one.
int32_t NextLightChange();
int32_t GetLightChange();
} // namespace NGScene
