#pragma once
// Test pieces of parts whose geometry is still loading: a material that
// draws nothing of its own, and a box whose file arrives when the test says.
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

namespace NGScene::NTest
{
class CPlainMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CPlainMaterial);
};

// A geometry node that has no object until the test says its file arrived;
// it counts how often it was asked to build.
class CArrivingBox : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CArrivingBox);

public:
	bool arrived = false;
	float half = 1;
	int asked = 0;
	void Recalc() override
	{
		++asked;
		if (!arrived)
			return;
		CObj<CShapeGeometry> shape = new CShapeGeometry(CShapeGeometry::BOX, CVec3(half, half, half));
		pValue = shape->GetValue();
	}
};
} // namespace NGScene::NTest
