#pragma once
// A slice of the scene, its frame drawing and the game view: a scene keeps
// static parts in its oc-tree with one light-state node (a sun with its
// ambient, and point lights), and draws a frame by advancing the frame stamp, walking the
// visible cells, rebuilding the combined parts whose lights or parts changed
// and drawing them lit per vertex (vertex program 7, pixel program 24). The
// game view owns one scene, sets its ambient and draws it for a request.
#include <cstdint>

#include "gfx/render_context.h"
#include "misc/transform_stack.h"
#include "scene/light_state.h"
#include "scene/view/scene_parts.h"
#include "scene/volume_node.h"

namespace NGScene
{
// The vertex program of geometry lit per vertex (format 5): the colours of
// the two lit colours blended by the shade (previous to current shade map by
// the shade blend in vertex constant 21.x), colour 2 in full shadow.
constexpr int32_t VERTEX_PROGRAM_LIT_GEOMETRY = 7;
constexpr int32_t PROGRAM_VERTEX_COLOUR = 24;
constexpr uint32_t SHADE_BLEND_REGISTER = 21;

class CGScene : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGScene);

public:
	CGScene();
	// The sun: ambient, diffuse and shadowed colours and the direction the light travels.
	void SetSun(const CVec3 &ambient, const CVec3 &diffuse, const CVec3 &shadowed, const CVec3 &direction);
	CPointLight *AddPointLight(const CVec3 &position, float radius, const CVec3 &colour);
	// Places the part in the oc-tree cell its bound chooses, in a combined part with room.
	void AddStaticPart(CStaticPart *part);
	void SetShadeMap(const CArray2D<uint8_t> &map, float cellsPerUnit) { lightState->SetShadeMap(map, cellsPerUnit); }

	// One frame: the frame stamp advances once, then the visible cells are drawn.
	void Draw(NGfx::SRenderContext &context, CTransformStack &view);

	CVolumeNode *GetRoot() const { return root.GetPtr(); }
	CLightStateNode *GetLightState() const { return lightState.GetPtr(); }
	int GetPartCount() const { return static_cast<int>(parts.size()); }
	// Combined parts drawn by the last frame.
	int GetDrawnCombinedParts() const { return drawnCombined; }
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CVolumeNode> root;
	CObj<CLightStateNode> lightState;
	CObj<CDirectionalLight> sun;
	nstl::vector<CObj<CPointLight>> lights;
	nstl::vector<CObj<CStaticPart>> parts;
	int drawnCombined = 0;
};

// What a frame is drawn with: the camera placement (world habit: x right,
// y forward, z up), the horizontal field of view, the depth range, the
// target size and the clear colour.
struct SDrawRequest
{
	SHMatrix camera = SHMatrix::Identity();
	float fovDegrees = 60;
	float nearZ = 1;
	float farZ = 1000;
	CVec2 screen{320, 240};
	uint32_t clearColour = 0xFF000000u;
};

class CGameView : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGameView);

public:
	CGameView();
	CGScene *GetScene() const { return scene.GetPtr(); }
	// The ambient of an NDb::SAmbientLight record, given as values.
	void SetAmbient(const CVec3 &ambient, const CVec3 &sunColour, const CVec3 &sunDirection);
	// A shape at a placement in one colour; the scene keeps the part.
	CStaticPart *CreateShape(int32_t kind, const CVec3 &size, const SFBTransform &placement, uint32_t colour);
	void Draw(const SDrawRequest &request);
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CGScene> scene;
};
} // namespace NGScene
